// Drive data over the drive information record (0x02020000) and the drive commands.
#include "raid/PdDataOzm.h"
#include "ctrl/System.h"

#include <cstring>
#include <ctime>
#include <new>

#include "raid/Adapter.h"
#include "raid/Array.h"
#include "ctrl/Controller.h"
#include "ctrl/DataProvider.h"
#include "ctrl/Dcmd.h"
#include "ctrl/DpParams.h"
#include "raid/PdInfoText.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "ctrl/StatusHolder.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/OzmData.h"

namespace {

// Firmware statuses of a drive still spinning up.
constexpr int kSpinUpBusy1 = 85;
constexpr int kSpinUpBusy2 = 86;
// Tries of a spin-up request before the last status is answered.
constexpr int kSpinUpTries = 12;
// Firmware status of an unknown device.
constexpr int kNoDevice = 12;

}  // namespace

// Shared with OzmData::spinUpDrives, which pauses once per request. In spinUp twelve tries have
// eleven pauses between them, so at 5 seconds a busy drive can hold the caller for about 55
// seconds.
unsigned PdDataOzm::spinUpPauseSeconds = 5;

// A null `info` means the drive record has not been read yet; loadInfo fetches it on first use.
PdDataOzm::PdDataOzm(Controller* controller, PdIdOzm* idArg)
    : PdData(controller, idArg), pdId_(idArg), info(nullptr), allowedOps(0), stateOverride(0xFFFF), outdated(0) {}

// The record is owned here, so pointers handed out by getSasAddresses and getInquiryData end with
// this object.
PdDataOzm::~PdDataOzm() { delete info; }

// Reads the drive record once and serves it from `info` afterwards. Nearly every method below
// starts here, and may use `info` only after a 0. Failures are not remembered, except for an empty
// row, so a later call asks the firmware again.
int PdDataOzm::loadInfo() {
    if (!pdId_) return -1;
    if (info) return 0;
    if (emptyRowStatus_ != 0) return emptyRowStatus_;
    PdInfo* rec = new (std::nothrow) PdInfo;
    if (!rec) return -1;
    memset(rec, 0, sizeof(*rec));
    int st = sendDcmd(controller_, OPC_PD_INFO, rec, 0, pdId_->getDeviceId());
    if (st != 0) {
        delete rec;
        // No drive takes an empty row's device id: the firmware is asked once.
        if (pdId_->getDeviceId() == 0xFFFF) emptyRowStatus_ = st;
        return st;
    }
    // The record is published only after the command succeeded, so a non-null `info` is never a
    // half-read one.
    info = rec;
    return 0;
}

// Fills the cache from a record read elsewhere, which spares loadInfo its command. An existing
// record is overwritten in place, so pointers into it stay valid but show the new data. If memory
// runs out, the drive simply stays unread.
void PdDataOzm::setInfo(const PdInfo& record) {
    if (!info) info = new (std::nothrow) PdInfo;
    if (info) *info = record;
}

int PdDataOzm::getAdapter(Adapter** out) {
    RaidManager* rm = RaidManager::getInstance(controller_);
    if (!rm) return -1;
    return rm->getAdapter(out);
}

// ---- field getters ----

#define PD_GET(name, type, expr) \
    int PdDataOzm::name(type* out) { \
        int st = loadInfo(); \
        if (st != 0) return st; \
        *out = static_cast<type>(expr); \
        return 0; \
    }

// The getters made by this macro leave *out untouched when the record cannot be read. Single flags
// are shifted down and masked to give 0 or 1, and getInterfaceType takes the high four bits of its
// byte, so 0x21 gives 2.
PD_GET(getEnclosureIndex, uint8_t, info->enclosureIndex)
PD_GET(getEnclosureId, uint16_t, info->enclosureId)
PD_GET(getSlotNumber, uint8_t, info->slotNumber)
PD_GET(getSequenceNumber, uint16_t, info->sequenceNumber)
PD_GET(getDeviceId, uint16_t, info->deviceId)
PD_GET(getMediaErrorCount, uint32_t, info->mediaErrorCount)
PD_GET(getOtherErrorCount, uint32_t, info->otherErrorCount)
PD_GET(getPredictiveFailureCount, uint32_t, info->predictiveFailureCount)
PD_GET(getLastPredictiveFailureSeq, uint32_t, info->lastPredictiveFailureSeq)
PD_GET(getRawSize, uint64_t, info->rawSize)
PD_GET(getNonCoercedSize, uint64_t, info->nonCoercedSize)
PD_GET(getCoercedSize, uint64_t, info->coercedSize)
PD_GET(getState, uint16_t, info->fwState)
PD_GET(getScsiDeviceType, uint8_t, info->scsiDeviceType)
PD_GET(getInterfaceType, uint8_t, info->interfaceCode >> 4)
PD_GET(getMediaType, uint8_t, info->mediaType)
PD_GET(getDeviceSpeed, uint8_t, info->deviceSpeed)
PD_GET(getLinkSpeed, uint8_t, info->linkSpeed)
PD_GET(isNotCertified, uint8_t, info->notCertified)
PD_GET(isNotSupported, uint8_t, info->notSupported)
PD_GET(isForeign, uint8_t, (info->ddfFlags >> 4) & 1)
PD_GET(getDeviceRef, uint32_t, info->deviceId | (static_cast<uint32_t>(info->sequenceNumber) << 16))
PD_GET(getPowerState, uint16_t, info->powerState)
PD_GET(isFdeCapable, uint16_t, info->security & 1)
PD_GET(isSecured, uint16_t, (info->security >> 2) & 1)
PD_GET(isSasSataBridge, uint8_t, info->sasSataBridge != 0)
PD_GET(needsEkmAttention, uint8_t, (info->security >> 5) & 1)
PD_GET(isPiEligible, uint16_t, (info->piFlags >> 4) & 1)
PD_GET(getPiType, uint16_t, info->piFlags & 7)
PD_GET(getTemperature, uint8_t, info->temperature)
PD_GET(isReplaceMemberAllowed, uint8_t, (info->flags361 >> 6) & 1)
PD_GET(isInfoFlag361Bit7, uint8_t, (info->flags361 >> 7) & 1)
PD_GET(isInstantEraseCapable, uint8_t, (info->flags362 >> 1) & 1)
PD_GET(isInfoFlag362Bit2, uint8_t, (info->flags362 >> 2) & 1)
PD_GET(isRebuildSuspendAllowed, uint8_t, (info->flags362 >> 4) & 1)
PD_GET(isRebuildResumeAllowed, uint8_t, (info->flags362 >> 5) & 1)
PD_GET(isCopybackSuspendAllowed, uint8_t, (info->flags362 >> 6) & 1)
PD_GET(isCopybackResumeAllowed, uint8_t, (info->flags362 >> 7) & 1)
PD_GET(getWidePortCapable, uint8_t, (info->pathFlags >> 7) & 1)

#undef PD_GET

int PdDataOzm::getSasAddresses(uint64_t** out) {
    // Hands out the array inside the cached record rather than a copy.
    int st = loadInfo();
    if (st != 0) return st;
    *out = info->sasAddress;
    return 0;
}

int PdDataOzm::getInquiryData(uint8_t** out) {
    int st = loadInfo();
    if (st != 0) return st;
    *out = info->inquiry;
    return 0;
}

int PdDataOzm::isSecuredByForeignKey(uint8_t* out) {
    if (loadInfo() != 0) return 1;
    *out = (info->security >> 4) & 1;
    return 0;
}

int PdDataOzm::isLocked(uint8_t* out) {
    if (loadInfo() != 0) return 1;
    *out = (info->security >> 3) & 1;
    return 0;
}

// The four methods here fold a failed read into 0, so a caller cannot tell "no" from "unreadable".
// Use isForeign or getWidePortCapable where the status matters.
int PdDataOzm::getForeignFlag() { return loadInfo() == 0 ? (info->ddfFlags >> 4) & 1 : 0; }
int PdDataOzm::isCommissionedSpare() { return loadInfo() == 0 ? (info->piFlags >> 7) & 1 : 0; }
int PdDataOzm::isInfoFlag409Bit0() { return loadInfo() == 0 ? info->flags409 & 1 : 0; }
int PdDataOzm::isWidePortCapable() { return loadInfo() == 0 ? (info->pathFlags >> 7) & 1 : 0; }

int PdDataOzm::isForeignPreviewCandidate() {
    if (loadInfo() != 0) return 0;
    // Bit 13 is taken from `allowedOps` as the last loadAllowedOps left it; no query is made here.
    // Before the first query the word is 0, so the bit counts as clear and the foreign flag alone
    // decides.
    return getForeignFlag() == 1 && !(allowedOps & (1u << 13)) ? 1 : 0;
}

int PdDataOzm::setStateOverride(uint16_t state) {
    stateOverride = state;
    return 0;
}
int PdDataOzm::getStateOverride(uint16_t* out) {
    *out = stateOverride;
    return 0;
}
int PdDataOzm::isDataOutdated() { return outdated; }
int PdDataOzm::markDataOutdated() {
    // loadInfo does not look at this flag: the cached record goes on being served, and the caller
    // has to act on isDataOutdated.
    outdated = 1;
    return 0;
}

// ---- drive commands ----

int PdDataOzm::simpleCommand(uint32_t opcode, bool needInfo) {
    // Either value of `needInfo` ends with a loaded record, because loadInfo returns at once when
    // there is one.
    if (needInfo || !info) {
        int st = loadInfo();
        if (st != 0) return st;
    }
    // The firmware addresses the drive by id and sequence number together. The sequence number is
    // the one in the cached record and is no newer than that.
    uint32_t ref = info->deviceId | (static_cast<uint32_t>(info->sequenceNumber) << 16);
    return sendDcmd(controller_, opcode, nullptr, 0, ref);
}

int PdDataOzm::startRebuild() { return simpleCommand(OPC_PD_REBUILD_START, true); }
int PdDataOzm::stopRebuild() { return simpleCommand(OPC_PD_REBUILD_STOP, true); }
int PdDataOzm::startClear() { return simpleCommand(OPC_PD_CLEAR_START, true); }
int PdDataOzm::stopClear() { return simpleCommand(OPC_PD_CLEAR_STOP, true); }
int PdDataOzm::markMissing() { return simpleCommand(OPC_PD_MARK_MISSING, true); }
int PdDataOzm::prepareForRemoval() { return simpleCommand(OPC_PD_PREPARE_REMOVAL, true); }
int PdDataOzm::undoPrepareForRemoval() { return simpleCommand(OPC_PD_UNDO_PREPARE_REMOVAL, true); }
int PdDataOzm::removeHotSpare() { return simpleCommand(OPC_HSP_REMOVE, false); }
int PdDataOzm::stopCopyback() { return simpleCommand(OPC_PD_COPYBACK_STOP, true); }
int PdDataOzm::instantSecureErase() { return simpleCommand(OPC_PD_INSTANT_ERASE, true); }
int PdDataOzm::reprovision() { return simpleCommand(OPC_PD_REPROVISION, false); }
int PdDataOzm::stopSecureErase() { return simpleCommand(OPC_PD_ERASE_STOP, false); }
// Fails without asking the firmware.
int PdDataOzm::reservedOperation() { return -1; }

int PdDataOzm::startLocate(uint16_t param) {
    int st = loadInfo();
    if (st != 0) return st;
    // `param` takes the place the sequence number has in other commands: device 5 with param 2
    // sends 0x00020005.
    return sendDcmd(controller_, OPC_PD_LOCATE_START, nullptr, 0,
                    info->deviceId | (static_cast<uint32_t>(param) << 16));
}

int PdDataOzm::stopLocate() {
    int st = loadInfo();
    if (st != 0) return st;
    // The device id goes alone, with the high half zero, unlike the reference simpleCommand sends.
    return sendDcmd(controller_, OPC_PD_LOCATE_STOP, nullptr, 0, info->deviceId);
}

int PdDataOzm::startCopyback(PhysicalDevice* other) {
    int st = loadInfo();
    if (st != 0) return st;
    if (!other) return -1;
    uint32_t otherRef = 0;
    st = other->getDeviceRef(&otherRef);
    if (st != 0) return st;
    uint32_t ref = info->deviceId | (static_cast<uint32_t>(info->sequenceNumber) << 16);
    // The other drive goes in the first mailbox word and this one in the second. The order is all
    // that tells the firmware which drive is which, so it must not be swapped.
    return sendDcmd(controller_, OPC_PD_COPYBACK_START, nullptr, 0, otherRef, ref);
}

int PdDataOzm::startSecureErase(uint8_t mode, uint8_t patternA, uint8_t patternB) {
    if (!info) {
        int st = loadInfo();
        if (st != 0) return st;
    }
    // The defaults are bitwise complements of each other, so the two patterns together set every
    // bit both ways. A caller that really wants zeros has to use startSecureEraseWithPatterns.
    if (patternA == 0) patternA = 0xAA;
    if (patternB == 0) patternB = 0x55;
    return startSecureEraseWithPatterns(mode, patternA, patternB);
}

int PdDataOzm::startSecureEraseWithPatterns(uint8_t mode, uint8_t patternA, uint8_t patternB) {
    if (!info) {
        int st = loadInfo();
        if (st != 0) return st;
    }
    uint32_t ref = info->deviceId | (static_cast<uint32_t>(info->sequenceNumber) << 16);
    // Mode in the low byte, then the patterns: mode 2 with 0xAA and 0x55 gives 0x0055AA02.
    uint32_t word1 = mode | (static_cast<uint32_t>(patternA) << 8) | (static_cast<uint32_t>(patternB) << 16);
    return sendDcmd(controller_, OPC_PD_ERASE_START, nullptr, 0, ref, word1);
}

// Suspend and resume share one opcode; `value` in the second mailbox word tells them apart, 0 to
// suspend and 1 to resume.
int PdDataOzm::suspendResume(uint32_t opcode, uint8_t value) {
    uint32_t ref = 0;
    int st = getDeviceRef(&ref);
    if (st != 0) return st;
    return sendDcmd(controller_, opcode, nullptr, 0, ref, value);
}

int PdDataOzm::suspendRebuild() { return suspendResume(OPC_PD_SUSPEND_REBUILD, 0); }
int PdDataOzm::resumeRebuild() { return suspendResume(OPC_PD_SUSPEND_REBUILD, 1); }
int PdDataOzm::suspendCopyback() { return suspendResume(OPC_PD_SUSPEND_COPYBACK, 0); }
int PdDataOzm::resumeCopyback() { return suspendResume(OPC_PD_SUSPEND_COPYBACK, 1); }

// A refused state change answers the firmware's status.
int PdDataOzm::setState(uint8_t state) {
    int st = loadInfo();
    if (st != 0) return st;
    // A change to the state the drive already has is refused here and no command is sent.
    if (info->fwState == state) return -1;
    uint32_t ref = info->deviceId | (static_cast<uint32_t>(info->sequenceNumber) << 16);
    st = sendDcmd(controller_, OPC_PD_SET_STATE, nullptr, 0, ref, state);
    if (st != 0) return st;
    // Keeps the cached record in step, so that getState, isConfigurable and the check above see
    // the new state without another read.
    info->fwState = state;
    return 0;
}

int PdDataOzm::getKeyId(string& out) {
    uint16_t idLocal = 0;
    int st = getDeviceId(&idLocal);
    if (st != 0) return st;
    // One byte more than the firmware may fill: the last stays 0 and ends the string even when all
    // 256 are used.
    char reply[257];
    memset(reply, 0, sizeof(reply));
    st = sendDcmd(controller_, OPC_KEY_ID_GET, reply, 256, idLocal);
    if (st == 0) out = string(reply);
    return st;
}

int PdDataOzm::getProgress(void* out) {
    int st = loadInfo();
    if (st != 0) return st;
    // The reply lands in a local buffer first, so `out` is written only when the command
    // succeeded. getDpmStats and getDpmStatData do the same.
    PdProgress p;
    memset(&p, 0, sizeof(p));
    st = sendDcmd(controller_, OPC_PD_PROGRESS, &p, 0, info->deviceId);
    if (st == 0) memcpy(out, &p, sizeof(p));
    return st;
}

int PdDataOzm::getDpmStats(uint32_t page, void* out) {
    int st = loadInfo();
    if (st != 0) return st;
    uint32_t ref = info->deviceId | (static_cast<uint32_t>(info->sequenceNumber) << 16);
    uint8_t buf[56];
    memset(buf, 0, sizeof(buf));
    // The first mailbox word carries the drive reference and the second the page; all the DPM
    // readers share this opcode and differ in page and length.
    st = sendDcmd(controller_, OPC_DPM_STATS, buf, sizeof(buf), ref, page);
    if (st == 0) memcpy(out, buf, sizeof(buf));
    return st;
}

int PdDataOzm::getDpmStatData(uint32_t page, void* out) {
    int st = loadInfo();
    if (st != 0) return st;
    uint32_t ref = info->deviceId | (static_cast<uint32_t>(info->sequenceNumber) << 16);
    // Only page 2 has the long reply. The buffer is sized for it, and just `len` bytes are copied
    // out, so callers asking for other pages need no more than 40.
    uint32_t len = page == 2 ? 400 : 40;
    uint8_t buf[400];
    memset(buf, 0, sizeof(buf));
    st = sendDcmd(controller_, OPC_DPM_STATS, buf, len, ref, page);
    if (st == 0) memcpy(out, buf, len);
    return st;
}

int PdDataOzm::getDpmHistogram(void* out) {
    // Cleared before anything can fail, so the caller gets zeros if the drive cannot be read. The
    // reply then goes straight into `out`, with the page fixed at 3.
    memset(out, 0, 152);
    int st = loadInfo();
    if (st != 0) return st;
    uint32_t ref = info->deviceId | (static_cast<uint32_t>(info->sequenceNumber) << 16);
    return sendDcmd(controller_, OPC_DPM_STATS, out, 152, ref, 3);
}

int PdDataOzm::isInfoUnavailable(uint8_t* out) {
    int st = loadInfo();
    *out = st != 0 ? 1 : 0;
    // A drive the firmware no longer knows must not become the run's firmware error.
    if (st == kNoDevice) lastFirmwareStatus();
    return 0;
}

int PdDataOzm::isConfigurable(uint8_t* out) {
    int st = loadInfo();
    if (st != 0) return st;
    // Mask 0x1E covers bits 1 to 4 of the DDF flags. Bit 4 is the one isForeign reports, so a
    // foreign drive (0x10) is not configurable. What remains must be in state 0 and be a disk,
    // SCSI device type 0.
    if (info->notSupported || info->fwState != 0 || (info->ddfFlags & 0x1E)) *out = 0;
    else *out = info->scsiDeviceType == 0 ? 1 : 0;
    return 0;
}

int PdDataOzm::makeHotSpare(ArrayList<Array*>* arrays, uint8_t revertible, uint8_t enclAffinity) {
    Adapter* adapter = nullptr;
    RaidManager* rm = RaidManager::getInstance(controller_);
    if (!rm) return -1;
    int st = rm->getAdapter(&adapter);
    if (st != 0) return st;
    // Whether the controller supports revertible spares decides below if the caller's wish is
    // passed on or silently dropped.
    uint16_t revertibleSupported = 1;
    st = adapter->isRevertibleHotSpareSupported(&revertibleSupported);
    if (st != 0) return st;
    st = loadInfo();
    if (st != 0) return st;
    // Sixteen references are what the record holds: they start at byte 8 and take two bytes each,
    // and 8 + 2 * 16 = 40. The check must stay ahead of the loop that writes them.
    if (arrays && arrays->count() > 16) return -1;
    uint8_t rec[40];
    memset(rec, 0, sizeof(rec));
    // Multi-byte fields are stored low byte first, whatever the host's byte order: device 0x0123
    // becomes 0x23, 0x01.
    rec[0] = static_cast<uint8_t>(info->deviceId);
    rec[1] = static_cast<uint8_t>(info->deviceId >> 8);
    rec[2] = static_cast<uint8_t>(info->sequenceNumber);
    rec[3] = static_cast<uint8_t>(info->sequenceNumber >> 8);
    // Bit 0 ties the spare to the listed arrays, bit 1 makes it revertible and bit 2 gives it
    // enclosure affinity. With arrays and both wishes set the byte is 7, or 5 where revertible
    // spares are not supported.
    uint8_t flags = arrays ? 1 : 0;
    if (revertibleSupported) flags |= (revertible & 1) << 1;
    flags |= (enclAffinity & 1) << 2;
    rec[4] = flags;
    if (arrays) {
        // The number of references precedes them. The third array (i = 2) goes to bytes 12 and 13.
        rec[7] = arrays->count();
        for (uint8_t i = 0; i < arrays->count(); ++i) {
            uint16_t ref = 0;
            arrays->get(i)->getArrayRef(&ref);
            rec[8 + 2 * i] = static_cast<uint8_t>(ref);
            rec[9 + 2 * i] = static_cast<uint8_t>(ref >> 8);
        }
    }
    return sendDcmd(controller_, OPC_HSP_MAKE, rec);
}

// Retries while the drive is still spinning up, at most kSpinUpTries times.
int PdDataOzm::spinUp() {
    ControllerInfo ci;
    int st = readControllerInfo(controller_, &ci);
    if (st != 0) return st;
    uint8_t flags = ci.pdOps[1];
    // The same controller bit as in RmDataOzm::spinUpDrives. Without it there is nothing to do
    // before configuring, which counts as success.
    if (!(flags & 0x02)) return 0;
    uint16_t power = 0;
    st = getPowerState(&power);
    if (st != 0) return st;
    // Power state 0 needs no spin-up.
    if (power == 0) return 0;
    uint16_t idLocal = 0;
    st = getDeviceId(&idLocal);
    if (st != 0) return st;
    // A spin-up request for one drive, laid out as OzmData::spinUpDrives builds it: size 12, count
    // 1, then at byte 10 the device id, low byte first.
    uint8_t copy[12] = {
        12, 0, 0, 0, 1, 0, 0, 0, 0, 0, static_cast<uint8_t>(idLocal), static_cast<uint8_t>(idLocal >> 8)};
    uint8_t req[12];
    for (int tries = 1;; ++tries) {
        // The firmware answers into the same buffer and replaces the count, so each try needs a
        // fresh copy of the request.
        memcpy(req, copy, sizeof(req));
        st = sendDcmd(controller_, OPC_SPIN_UP, req, sizeof(req));
        // Only the two busy statuses are worth another try. The limit is tested before the pause,
        // so the last failure returns without waiting.
        if ((st != kSpinUpBusy1 && st != kSpinUpBusy2) || tries >= kSpinUpTries) break;
        pauseSeconds(spinUpPauseSeconds);
    }
    if (st != 0) return st;
    uint32_t count = rdU32(req + SPIN_UP_COUNT);
    // The command can succeed without starting the drive; an answered count of 0 is reported as a
    // failure.
    return count == 0 ? -1 : 0;
}

// ---- allowed operations ----

int PdDataOzm::loadAllowedOps(uint8_t* supported) {
    // Asks the controller whether it supports the query before sending it. Callers must look at
    // *supported as well as the status: 0 with *supported 0 means `allowedOps` was not refreshed.
    Adapter* adapter = nullptr;
    RaidManager* rm = RaidManager::getInstance(controller_);
    if (!rm) return -1;
    if (rm->getAdapter(&adapter) != 0 || !adapter) return -1;
    int st = adapter->isAllowedOpsQuerySupported(supported);
    if (st != 0) return st;
    if (!*supported) return 0;
    // Cleared first, so that bits of an earlier query do not survive if the device id cannot be
    // read.
    allowedOps = 0;
    uint16_t idLocal = 0;
    st = getDeviceId(&idLocal);
    if (st != 0) return st;
    return sendDcmd(controller_, OPC_PD_ALLOWED_OPS, &allowedOps, 0, idLocal);
}

int PdDataOzm::allowedOpBit(unsigned bit, uint8_t* out) {
    // The word is loaded anew on each call, since what is allowed changes with the drive's state.
    // A controller without the query gets 1; a failed one leaves *out alone.
    uint8_t supported = 0;
    int st = loadAllowedOps(&supported);
    if (st == 0) *out = supported ? (allowedOps >> bit) & 1 : 1;
    return st;
}

int PdDataOzm::isAllowedOpBit0(uint8_t* out) { return allowedOpBit(0, out); }
int PdDataOzm::isAllowedOpBit1(uint8_t* out) { return allowedOpBit(1, out); }
int PdDataOzm::isAllowedOpBit2(uint8_t* out) { return allowedOpBit(2, out); }
int PdDataOzm::isAllowedOpBit3(uint8_t* out) { return allowedOpBit(3, out); }
int PdDataOzm::isAllowedOpBit4(uint8_t* out) { return allowedOpBit(4, out); }
int PdDataOzm::isAllowedOpBit5(uint8_t* out) { return allowedOpBit(5, out); }
int PdDataOzm::isAllowedOpBit6(uint8_t* out) { return allowedOpBit(6, out); }
int PdDataOzm::isAllowedOpBit7(uint8_t* out) { return allowedOpBit(7, out); }
int PdDataOzm::isAllowedOpBit8(uint8_t* out) { return allowedOpBit(8, out); }
int PdDataOzm::isAllowedOpBit9(uint8_t* out) { return allowedOpBit(9, out); }
int PdDataOzm::isAllowedOpBit10(uint8_t* out) { return allowedOpBit(10, out); }
int PdDataOzm::isAllowedOpBit11(uint8_t* out) { return allowedOpBit(11, out); }
int PdDataOzm::isAllowedOpBit12(uint8_t* out) { return allowedOpBit(12, out); }

int PdDataOzm::isFwDownloadBlocked(uint8_t* out) {
    uint8_t supported = 0;
    int st = loadAllowedOps(&supported);
    // There is no default of 1 here, unlike allowedOpBit: without support for the query the answer
    // comes from `allowedOps` as it stands, which is 0 if no query has filled it.
    if (st == 0) *out = (allowedOps >> 16) & 1;
    return st;
}

int PdDataOzm::isSecureEraseStartAllowed() {
    uint8_t supported = 0;
    // The status is not passed on, because the return value is the answer itself. A controller
    // that does not support the query, or could not be asked about it, leaves `supported` at 0 and
    // the answer is 1.
    loadAllowedOps(&supported);
    return supported ? (allowedOps >> 24) & 1 : 1;
}

int PdDataOzm::isSecureEraseStopAllowed() {
    uint8_t supported = 0;
    loadAllowedOps(&supported);
    return supported ? (allowedOps >> 25) & 1 : 1;
}

// ---- location ----

int PdDataOzm::hasConnectorInfo() {
    if (loadInfo() != 0) return 0;
    // 0xFFFF stands for a drive in no enclosure.
    if (info->enclosureId == 0xFFFF) return 0;
    if (isOwnEnclosure()) return 1;
    Adapter* adapter = nullptr;
    // From here on, a question that cannot be answered leaves the answer at 1. Only a port known
    // to lie outside the connector list turns it into 0.
    if (getAdapter(&adapter) != 0 || !adapter) return 1;
    uint8_t supported = 0;
    if (adapter->isSasConnectorInfoSupported(&supported) != 0 || supported != 1) return 1;
    RaidManager* rm = RaidManager::getInstance(controller_);
    PhysicalDevice* encl = rm ? rm->getPdByDeviceId(info->enclosureId) : nullptr;
    if (!encl) return 1;
    // The preset matters: getPortNumber can succeed without finding a port. 255 then fails the
    // comparison at the end, as 255 < 2 does with two connectors.
    uint8_t port = 255;
    if (encl->getPortNumber(&port) != 0) return 1;
    uint8_t count = 0;
    if (adapter->getSasConnectorCount(&count) != 0) return 1;
    return port < count ? 1 : 0;
}

int PdDataOzm::connectorPreconditions() {
    // hasConnectorInfo also answers 1 when support is unknown, so support is asked again here and
    // anything but a clear yes is a failure. After a 0 from this method `info` is loaded and its
    // enclosure id is not 0xFFFF.
    if (hasConnectorInfo() != 1) return -1;
    Adapter* adapter = nullptr;
    if (getAdapter(&adapter) != 0 || !adapter) return -1;
    uint8_t supported = 0;
    if (adapter->isSasConnectorInfoSupported(&supported) != 0 || supported != 1) return -1;
    return loadInfo();
}

int PdDataOzm::getEnclosurePosition(uint8_t* out) {
    int st = connectorPreconditions();
    if (st != 0) return st;
    if (isOwnEnclosure()) {
        *out = info->enclosurePosition;
        return 0;
    }
    // The position belongs to the enclosure, so the enclosure's own device is asked. Its failures
    // are all reported as -1.
    RaidManager* rm = RaidManager::getInstance(controller_);
    PhysicalDevice* encl = rm ? rm->getPdByDeviceId(info->enclosureId) : nullptr;
    if (!encl) return -1;
    return encl->getEnclosurePosition(out) == 0 ? 0 : -1;
}

int PdDataOzm::getPortNumber(uint8_t* out) {
    int st = connectorPreconditions();
    if (st != 0) return st;
    if (isOwnEnclosure()) {
        // The record is searched for at most two paths, even if it counts more.
        unsigned paths = info->pathCount < 2 ? info->pathCount : 2;
        for (unsigned i = 0; i < paths; ++i) {
            // A path is skipped when its bit in the path flags is set or its port reads 255. With
            // two paths, flags 0x01 and ports 0 and 3, the answer is 3.
            if (info->pathFlags & (1u << i)) continue;
            if (info->portNumber[i] == 255) continue;
            *out = info->portNumber[i];
            return 0;
        }
        // No usable path still counts as success and *out is not written; connectorPort and
        // hasConnectorInfo preset 255 for this case.
        return 0;
    }
    RaidManager* rm = RaidManager::getInstance(controller_);
    PhysicalDevice* encl = rm ? rm->getPdByDeviceId(info->enclosureId) : nullptr;
    if (!encl) return -1;
    return encl->getPortNumber(out);
}

int PdDataOzm::connectorPort(uint8_t* port) {
    *port = 255;
    // Any failure becomes -1. A 0 with *port still 255 means no usable path was found, and the
    // adapter is then asked for port 255.
    return getPortNumber(port) == 0 ? 0 : -1;
}

// Connector names and kinds come from the adapter's SAS connector list, by the drive's port.
int PdDataOzm::getConnectorName(string** out) {
    uint8_t port = 255;
    if (connectorPort(&port) != 0) return -1;
    Adapter* adapter = nullptr;
    if (getAdapter(&adapter) != 0 || !adapter) return -1;
    return adapter->getSasConnectorName(port, out) == 0 ? 0 : -1;
}

int PdDataOzm::getConnectorType(uint8_t* out) {
    uint8_t port = 255;
    if (connectorPort(&port) != 0) return -1;
    Adapter* adapter = nullptr;
    if (getAdapter(&adapter) != 0 || !adapter) return -1;
    return adapter->getSasConnectorKind(port, out) == 0 ? 0 : -1;
}

int PdDataOzm::getPartnerDeviceId(uint16_t* out) {
    Adapter* adapter = nullptr;
    if (getAdapter(&adapter) != 0 || !adapter) return -1;
    // The partner id in the drive record is used only if the adapter states that it supports the
    // field; otherwise the answer is -1 and the record is not read.
    uint8_t supported = 0;
    if (adapter->isPartnerDeviceIdSupported(&supported) != 0 || supported != 1) return -1;
    int st = loadInfo();
    if (st != 0) return st;
    *out = info->partnerDeviceId;
    return 0;
}

int PdDataOzm::getRelatedPd(PhysicalDevice** out) {
    int st = loadInfo();
    if (st != 0) return st;
    RaidManager* rm = RaidManager::getInstance(controller_);
    // 0xFFFF means no related drive.
    if (!rm || info->relatedDeviceId == 0xFFFF) return -1;
    *out = rm->getPdByDeviceId(info->relatedDeviceId);
    return 0;
}

int PdDataOzm::isEnclosureTypeNone() {
    if (loadInfo() != 0) return 0;
    RaidManager* rm = RaidManager::getInstance(controller_);
    if (!rm) return 0;
    uint8_t type = 255;
    // The type must both be read successfully and be 255. The preset alone proves nothing, because
    // a failed lookup leaves it in place.
    return rm->getEnclosureType(info->enclosureId, &type) == 0 && type == 255 ? 1 : 0;
}

// ---- SCSI commands to the drive ----

int PdDataOzm::getAtaIdentifyData(void* out) {
    int st = loadInfo();
    if (st != 0) return st;
    // Without a data provider there is no way to reach the drive with a SCSI command, so it is
    // checked before the command is built.
    if (!getOzmDataProvider(255)) return -1;
    // ATA PASS-THROUGH (12) carrying IDENTIFY DEVICE, 0xEC in the ATA command byte. The reply is
    // 512 bytes and is written straight into `out`.
    uint8_t cdb[12] = {0xA1, 0x08, 0x0B, 0, 0, 0, 0, 0, 0, 0xEC, 0, 0};
    DcdbOzmDpParams p(OZM_FRAME_PD_SCSI, info->deviceId, 0, sizeof(cdb), cdb, 512, out, DIR_FROM_CTRL, 0, nullptr, 0,
                      0);
    return controller_->processCommand(&p);
}

int PdDataOzm::inquiry(uint8_t evpd, uint8_t page, uint8_t* out) {
    // SCSI INQUIRY. `evpd` 1 selects the vital product data page `page`; with 0 the standard data
    // is returned. The drive is asked for 255 bytes, but the transfer is set up for 256, so `out`
    // must hold 256. `info` must be loaded, since its device id addresses the drive.
    uint8_t cdb[6] = {0x12, evpd, page, 0, 255, 0};
    DcdbOzmDpParams p(OZM_FRAME_PD_SCSI, info->deviceId, 0, sizeof(cdb), cdb, 256, out, DIR_FROM_CTRL, 0, nullptr, 0,
                      0);
    return controller_->processCommand(&p);
}

int PdDataOzm::getFruCruCode(uint8_t* present, void* out) {
    *present = 0;
    if (loadInfo() != 0) return -1;
    if (!getOzmDataProvider(255)) return -1;
    uint8_t buf[256];
    memset(buf, 0, sizeof(buf));
    int st = inquiry(0, 0, buf);
    if (st != 0) return st;
    // Bytes 8 to 15 of standard inquiry data name the vendor. For another vendor the call still
    // succeeds, with *present 0 and `out` untouched.
    if (memcmp(buf + 8, "IBM-ESXS", 8) == 0) {
        *present = 1;
        memcpy(out, buf + 114, 12);
    }
    return st;
}

namespace {
// A field cut of leading and trailing white space.
void trimmed(const uint8_t* p, size_t n, char* out) {
    // Zero bytes count as white space here. `out` needs n + 1 bytes, hence the sizes 9 and 17 used
    // below. A field of blanks only moves `b` up to `n` and gives an empty string.
    size_t b = 0, e = n;
    while (b < e && (p[b] == ' ' || p[b] == '\t' || p[b] == 0)) ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\t' || p[e - 1] == 0)) --e;
    memcpy(out, p + b, e - b);
    out[e - b] = '\0';
}
}  // namespace

int PdDataOzm::getEnclosureFruInfo(uint8_t* valid, uint8_t* p, uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) {
    *valid = 0;
    // The drive record is not loaded here: a caller must have read it before, or the answer is -1.
    if (!info || !getOzmDataProvider(255)) return -1;
    uint8_t buf[256];
    memset(buf, 0, sizeof(buf));
    int st = inquiry(0, 0, buf);
    if (st != 0) return st;
    char vendor[9], product[17];
    trimmed(buf + 8, 8, vendor);
    trimmed(buf + 16, 16, product);
    // Only the listed enclosure models keep the data at these offsets. For others the call
    // succeeds with *valid 0 and no field written.
    if (strcmp(vendor, "IBM") != 0 || (strcmp(product, "EXP2512") != 0 && strcmp(product, "EXP2524") != 0)) return 0;
    memcpy(p, buf + 36, 8);
    // Cleared between the inquiries, so that a short reply cannot show bytes of the previous page.
    memset(buf, 0, sizeof(buf));
    st = inquiry(1, 0x01, buf);
    if (st != 0) return st;
    *valid = 1;
    memcpy(a, buf + 5, 3);
    memcpy(b, buf + 8, 8);
    memcpy(c, buf + 26, 6);
    memset(buf, 0, sizeof(buf));
    st = inquiry(1, 0xC3, buf);
    // *valid is already 1 at this point, so a failure of the last page shows only in the status,
    // and `d` is then not written.
    if (st != 0) return st;
    memcpy(d, buf + 8, 4);
    return 0;
}

int PdDataOzm::readTemperatureLog(uint8_t* out) {
    int st = loadInfo();
    if (st != 0) return st;
    // LOG SENSE. In byte 2 the top two bits choose current values and the low six the page: 0x40 |
    // 0x0D gives 0x4D, the temperature page. The length of 32 in byte 8 must match the transfer
    // size, and `out` must hold as much.
    uint8_t cdb[10] = {0x4D, 0, 0x4D, 0, 0, 0, 0, 0, 32, 0};
    DcdbOzmDpParams p(OZM_FRAME_PD_SCSI, info->deviceId, 0, sizeof(cdb), cdb, 32, out, DIR_FROM_CTRL, 0, nullptr, 0, 0);
    return controller_->processCommand(&p);
}

int PdDataOzm::readBridgeLog(uint8_t* out, uint16_t deviceId) {
    // LOG SENSE for page 0x35 with the same current-values bits, 0x40 | 0x35 = 0x75. The length
    // 158 appears both in the command and as the transfer size; change them together.
    uint8_t cdb[10] = {0x4D, 0, 0x75, 0, 0, 0, 0, 0, 158, 0};
    // Sense data is received into a local buffer and goes no further; the caller sees only the
    // status.
    uint8_t sense[32];
    memset(sense, 0, sizeof(sense));
    DcdbOzmDpParams p(OZM_FRAME_PD_SCSI, deviceId, 0, sizeof(cdb), cdb, 158, out, DIR_FROM_CTRL, sizeof(sense), sense,
                      0, 0);
    // Only the low byte of the status is kept, so -1 comes back as 255. The device id is the
    // caller's, and this drive's own record is not needed.
    return controller_->processCommand(&p) & 0xFF;
}

int PdDataOzm::getIdentifyText(char* out) {
    uint8_t idLocal[512];
    memset(idLocal, 0, sizeof(idLocal));
    int st = getAtaIdentifyData(idLocal);
    // The text is made only from a successful reply, so `out` is untouched otherwise.
    if (st == 0) pdIdentifyToText(idLocal, out);
    return st;
}

// Disk group, span and arm of this drive in the controller's configuration.
int PdDataOzm::findDrivePosition(uint8_t* dgOut, uint8_t* spanOut, uint8_t* armOut) {
    RaidManager* rm = RaidManager::getInstance(controller_);
    // Failures here come back as positive values: 255 for not found or not searchable, else the
    // low byte of the status. A caller testing for negative numbers would miss them.
    if (!rm || !pdId_) return 255;
    ArrayList<DiskGroup*>* groups = nullptr;
    int st = rm->getDiskGroups(&groups);
    if (st != 0) return st & 0xFF;
    if (!groups) return 255;
    for (uint8_t g = 0; g < groups->count(); ++g) {
        ArrayList<Array*>* arrays = nullptr;
        if (groups->get(g)->getArrays(&arrays) != 0 || !arrays) continue;
        for (uint8_t s = 0; s < arrays->count(); ++s) {
            Array* a = arrays->get(s);
            // A missing array ends the whole search, whereas lists or drives that cannot be read
            // are only skipped.
            if (!a) return 255;
            ArrayList<PhysicalDevice*>* pds = nullptr;
            if (a->getPds(&pds) != 0 || !pds) continue;
            for (uint8_t m = 0; m < pds->count(); ++m) {
                uint16_t idLocal = 0;
                if (pds->get(m)->getDeviceId(&idLocal) != 0) continue;
                // Compared with the id this object was made with, so the search works without this
                // drive's own record. Positions count from 0 in list order: the third drive of the
                // first group's second array gives 0, 1 and 2.
                if (idLocal == pdId_->getDeviceId()) {
                    *dgOut = g;
                    *spanOut = s;
                    *armOut = m;
                    return 0;
                }
            }
        }
    }
    return 255;
}
