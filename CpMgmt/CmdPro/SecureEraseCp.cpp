// Secure erase: start, stop and progress of the overwriting erase of unconfigured
// drives or of virtual drives.
#include "CpMgmt/CmdPro/SecureEraseCp.h"

#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "util/EnclSlotId.h"
#include "util/NumText.h"
#include "parsers/PdParsedObjects.h"
#include "raid/PhysicalDevice.h"
#include "ctrl/PlatformAccess.h"
#include "CpMgmt/CmdPro/ProgressDisplays.h"
#include "raid/RaidManager.h"
#include "parsers/SecErase.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include "CpMgmt/CmdPro/LdVisit.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"

namespace {
CpRegistration<SecureEraseCp> secureEraseCpRegistration;

// Tested in the running mask of both the drive and the virtual-drive progress records.
const uint32_t kEraseRunning = 0x10;
const uint8_t kDefaultPatternA = 0xAA;
const uint8_t kDefaultPatternB = 0x55;

// The full scale of 65535 stands for 100 percent and the division rounds down: 32768 gives 50,
// 65534 still gives 99, and only 65535 gives 100. The largest product, 6553500, fits an unsigned
// int.
int percentOf(uint16_t progress) { return static_cast<int>(progress * 100u / 65535u); }

// The patterns to send: a typed pattern as typed (0 included), else the default.
void patternsOf(SecureErasePo* record, uint8_t* a, uint8_t* b) {
    *a = record->getPatternsGiven() >= 1 || record->getPatternA() != 0 ? record->getPatternA() : kDefaultPatternA;
    *b = record->getPatternsGiven() >= 2 || record->getPatternB() != 0 ? record->getPatternB() : kDefaultPatternB;
}
}  // namespace

unsigned char eraseModeOf(unsigned short eraseType) {
    // Every token other than these two ends up as 0, not just the one for Simple.
    return eraseType == TOKEN_THOROUGH ? 2 : eraseType == TOKEN_NORMAL ? 1 : 0;
}

CommandProcessor* SecureEraseCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) SecureEraseCp : nullptr;
}

ArrayList<unsigned short>* SecureEraseCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_SECUREERASE}); }

SecureEraseCp::SecureEraseCp() { memset(&ldProgress, 0, sizeof ldProgress); }

int SecureEraseCp::process(CpController* cp, ParsedObject* parsed) {
    int adapterNo = adapterNumber(cp);
    auto* record = parsedRecord<SecureErasePo>(parsed, adapterNo, "SecureErasePo *");
    if (!record) return -1;
    // Taken before the adapter is looked up, because the live display is given the processor and
    // cp and needs neither pointer from here.
    if (record->getAction() == TOKEN_PROGDSPLY) return displayProgress(cp, record);
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &adapter) != 0) return -1;
    // The number of virtual drives in the record chooses the kind of target: with none, the
    // physical drive list is used.
    if (record->getLdCount() == 0) return eraseDrives(cp, rm, record, adapterNo);
    return eraseVds(rm, record, adapterNo);
}

int SecureEraseCp::displayProgress(CpController* cp, SecureErasePo* record) {
    ProgressDisplays* displays = platformProgressDisplays();
    return displays ? displays->secureErase(this, cp, record, &ldProgress) : 0;
}

int SecureEraseCp::eraseDrives(CpController* cp, RaidManager* rm, SecureErasePo* record, int adapter) {
    // Handles one drive for the walk. A drive that is skipped with a message also answers 0, so a
    // nonzero status stands for a failed request. The lambda captures by reference and must not
    // outlive this call.
    auto erase = [&](PhysicalDevice* pd, unsigned short encl, int slot) {
        int st = 0;
        const char* enclText = formatEnclosureId(encl);
        PdProgress progress;
        // The stop case does not look at the status of getProgress(). With the record cleared, a
        // read that fills nothing in leaves the running bit at 0, and the drive is reported as not
        // running.
        memset(&progress, 0, sizeof progress);
        switch (record->getAction()) {
        case TOKEN_START: {
            // Only state 0 may be erased. The start value differs from it, so a state that cannot
            // be read makes the drive fail the test below.
            uint16_t state = 0xFFFF;
            pd->getState(&state);
            if (state != 0) {
                printMessage(kMsgPdWrongState, adapter, enclText, slot);
                return 0;
            }
            uint8_t a, b;
            patternsOf(record, &a, &b);
            st = pd->startSecureEraseWithPatterns(eraseModeOf(record->getEraseType()), a, b);
            if (st != 0) {
                printMessage(kMsgPdStartFailed, adapter, enclText, slot);
                return st;
            }
            printMessage(kMsgPdStarted, adapter, enclText, slot);
            break;
        }
        case TOKEN_STOP:
            pd->getProgress(&progress);
            // The running test comes before the question whether a stop is allowed, so an idle
            // drive is reported as not running and not as one that cannot be stopped.
            if (!(progress.running & kEraseRunning)) {
                printMessage(kMsgPdNotRunning, enclText, slot);
                return 0;
            }
            if (pd->isSecureEraseStopAllowed() != 1) {
                printMessage(kMsgPdCannotStop, adapter, enclText, slot);
                return 0;
            }
            st = pd->stopSecureErase();
            if (st != 0) {
                printMessage(kMsgPdStopFailed, adapter, enclText, slot);
                return st;
            }
            printMessage(kMsgPdStopped, adapter, enclText, slot);
            break;
        case TOKEN_SHOWPROG:
            // Here the status does matter, since the figures of the record are about to be
            // printed.
            if (pd->getProgress(&progress) != 0) {
                printMessage(kMsgPdProgressFailed, adapter, enclText, slot);
                return -1;
            }
            if (!(progress.running & kEraseRunning)) {
                printMessage(kMsgPdNotRunning, enclText, slot);
                return 0;
            }
            // The erase has its own running bit, but its figures are taken from the clear entry of
            // the record. Elapsed time is divided by 60 and rounded down: 125 is shown as 2.
            printMessage(kMsgPdProgress, enclText, slot, percentOf(progress.clear.progress),
                         (int)(progress.clear.elapsed / 60));
            break;
        default: break;
        }
        return 0;
    };
    return walkDrivesOf(this, cp, rm, enclSlotItems(record->getPdList()), erase,
                        missingDriveEnds(adapter, kMsgDriveNotFound));
}

int SecureEraseCp::eraseVds(RaidManager* rm, SecureErasePo* record, int adapter) {
    const VdPreamble how = {0, kMsgOperationFailed, "LD", 0, kMsgNoVd, nullptr, -1, false};
    return withVirtualDrivesOf(
        rm, adapter, how, [&](RaidManager*, uint8_t configured, ArrayList<VirtualDisk*>* vds) -> int {
            // Only the first entry is compared with the marker for all drives.
            const bool all = record->getLdNumber(0) == LdParsedObject::kAll;
            // With all drives chosen, the typed count says nothing about how many there are, so
            // the configured count sets the number of passes.
            unsigned passes = all ? configured : record->getLdCount();
            for (unsigned i = 0; i < passes; ++i) {
                uint8_t number;
                if (all) {
                    // The configured count and the list are two separate answers. With 5
                    // configured and 3 listed, the loop ends at i = 3 instead of reading past the
                    // list.
                    if (!vds || i >= vds->count()) break;
                    // The number comes from the drive's id; i is only its position in the list.
                    number = static_cast<VdId*>(vds->get(static_cast<unsigned char>(i))->getId())->getNumber();
                } else {
                    number = record->getLdNumber(static_cast<unsigned char>(i));
                    // Typed numbers may name no drive, so they are checked here; a missing one is
                    // reported and the rest still get their turn.
                    if (!rm->vdExists(number, 0)) {
                        printMessage(kMsgVdMissing, adapter, (int)number);
                        continue;
                    }
                }
                VdIdOzm id(number, number, VdIdOzm::SEQUENCE_UNKNOWN);
                VirtualDisk* vd = nullptr;
                if (rm->getVd(&id, &vd) != 0 || !vd) {
                    printMessage(kMsgFailedToGet, "VD object");
                    continue;
                }
                int st;
                // The record is a member shared by all passes. Clearing it keeps the running bit
                // of the previous drive from being read as this one's when getProgress() stores
                // nothing.
                memset(&ldProgress, 0, sizeof ldProgress);
                switch (record->getAction()) {
                case TOKEN_START: {
                    // State 0 is refused here, the reverse of the physical drives, where it is
                    // required. Starting at 0 makes a state that cannot be read count as refused
                    // too.
                    uint8_t state = 0;
                    vd->getState(&state);
                    if (state == 0) {
                        printMessage(kMsgVdWrongState, adapter, (int)number);
                        // Inside the switch, continue goes on to the next virtual drive, while
                        // break only leaves the switch.
                        continue;
                    }
                    if (vd->canStartSecureErase() != 1) {
                        printMessage(kMsgVdCannotStart, adapter, (int)number);
                        continue;
                    }
                    uint8_t a, b;
                    patternsOf(record, &a, &b);
                    st = vd->startSecureEraseWithPatterns(eraseModeOf(record->getEraseType()), record->getDeleteVd(), a,
                                                          b);
                    if (st != 0) {
                        printMessage(kMsgVdStartFailed, adapter, (int)number);
                        // A failed request ends the whole command, unlike the refusals above:
                        // later drives are not tried, and erases already started are not undone.
                        return st;
                    }
                    printMessage(kMsgVdStarted, adapter, (int)number);
                    break;
                }
                case TOKEN_STOP:
                    vd->getProgress(&ldProgress);
                    // Relies on the clearing above, because the status of the read just before is
                    // not examined.
                    if (!(ldProgress.running & kEraseRunning)) {
                        printMessage(kMsgVdNotRunning, (int)number);
                        continue;
                    }
                    if (vd->canStopSecureErase() != 1) {
                        printMessage(kMsgVdCannotStop, adapter, (int)number);
                        continue;
                    }
                    st = vd->stopSecureErase();
                    if (st != 0) {
                        printMessage(kMsgVdStopFailed, adapter, (int)number);
                        return st;
                    }
                    printMessage(kMsgVdStopped, adapter, (int)number);
                    break;
                case TOKEN_SHOWPROG:
                    if (vd->getProgress(&ldProgress) != 0) {
                        printMessage(kMsgVdProgressFailed, adapter, (int)number);
                        return -1;
                    }
                    if (!(ldProgress.running & kEraseRunning)) {
                        printMessage(kMsgVdNotRunning, (int)number);
                        continue;
                    }
                    // The figures come from the cc entry of the record, although the erase bit
                    // decided that an erase is running.
                    printMessage(kMsgVdProgress, (int)number, (int)id.getTargetId(), percentOf(ldProgress.cc.progress),
                                 (int)(ldProgress.cc.elapsed / 60));
                    break;
                default: break;
                }
            }
            return 0;
        });
}
