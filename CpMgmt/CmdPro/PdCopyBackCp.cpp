/*
 * Handles two drive commands. PdCopyBackCp runs one copyback operation on a drive: it checks the
 * number of addresses against the operation, passes the live display on to the platform, and for
 * the rest obtains the RAID manager and adapter, finds the drive and calls it. PdMappingCp reads
 * the controller's manufacturing defaults, then shows one byte or changes it and writes the whole
 * record back. The two share no state; suspend and resume report their outcome in text only, while
 * start and stop return the drive's status.
 */
#include "CpMgmt/CmdPro/PdCopyBackCp.h"
#include "util/NumText.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "raid/PdRecords.h"
#include "raid/MfcDefaults.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"
#include "CpMgmt/CmdPro/PdFwRecords.h"
#include "parsers/PdMapping.h"
#include "parsers/PdRbld.h"
#include "ctrl/PlatformAccess.h"
#include "CpMgmt/CmdPro/ProgressDisplays.h"
#include "ctrl/Dcmd.h"

namespace {
CpRegistration<PdCopyBackCp> pdCopyBackCpRegistration;
CpRegistration<PdMappingCp> pdMappingCpRegistration;
// Taken from the record's layout, since process() holds the record as plain bytes.
const size_t kDirectMappingByte = offsetof(MfcDefaultsRecord, directPdMapping);

// One suspend or resume line, without a line end.
void suspendResume(PhysicalDevice* pd, bool suspend, uint16_t deviceId) {
    char line[100];
    uint8_t allowed = 0;
    // The drive is asked first whether the step is allowed; a failed query, a refusal and the
    // outcome of the step each give one line. The caller gets no status back.
    int st = suspend ? pd->isCopybackSuspendAllowed(&allowed) : pd->isCopybackResumeAllowed(&allowed);
    if (st != 0) {
        snprintf(line, sizeof line, "%s %d retCode = 0x%X",
                 suspend ? "Failed to get copyback suspend allowed. pdid = "
                         : "Failed to get copyback resume allowed. pdid = ",
                 deviceId, st);
    } else if (!allowed) {
        snprintf(line, sizeof line, "%s %d",
                 suspend ? "PD Copy Back Suspend Operation is not allowed. PDID="
                         : "PD Copy Back Resume Operation is not allowed. PDID=",
                 deviceId);
    } else {
        st = suspend ? pd->suspendCopyback() : pd->resumeCopyback();
        if (st != 0)
            snprintf(line, sizeof line, "%s %d retCode = 0x%X",
                     suspend ? "Suspend Copy Back Operation Failed. PdId = "
                             : "Resume Copy Back Operation Failed. PdId = ",
                     deviceId, st);
        else
            snprintf(line, sizeof line, "%s %d",
                     suspend ? "Suspend Copy Back Operation Successfull. PdId = "
                             : "Resume Copy Back Operation Successfull. PdId = ",
                     deviceId);
    }
    printMessage(kMsgText, line);
}
}  // namespace

CommandProcessor* PdCopyBackCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PdCopyBackCp : nullptr;
}
ArrayList<unsigned short>* PdCopyBackCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDCPYBK}); }

int PdCopyBackCp::process(CpController* cp, ParsedObject* record) {
    auto* po = parsedRecord<PdCopyBackParsedObject>(record, record ? record->getAdapter() : 255,
                                                    "PdCopyBackParsedObject *");
    if (!po) return -1;
    int adapter = po->getAdapter();
    unsigned short operation = po->getOperation();
    PdItems items = pdIdItems(po->getPdList());
    // A start needs source and destination, in that order; each other operation takes one drive.
    // Null list entries were dropped by pdIdItems(), so they do not count.
    if (items.size() != (operation == TOKEN_START ? 2u : 1u)) {
        printMessage(kMsgBadDrives);
        return -1;
    }
    // Leaves before the RAID manager is fetched; the display works from cp and the record.
    if (operation == TOKEN_PROGDSPLY) return displayProgress(cp, po);
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    Adapter* ad = nullptr;
    if (rm->getAdapter(&ad) != 0) {
        printMessage(kMsgNoAdapter, adapter);
        return -1;
    }
    if (operation == TOKEN_SUSPEND || operation == TOKEN_RESUME) {
        uint8_t supported = 0;
        int st = ad->isSuspendResumeSupported(&supported);
        if (st != 0) return st;
        if (!supported) {
            printMessage(kMsgText, "FW Not Allowed Suspend-Resume on BG Operations.\n");
            return -1;
        }
    }
    // Resolves and finds one drive; not found: 0x33005.
    auto find = [&](size_t index, PhysicalDevice** out, unsigned short* encl) -> int {
        // A failed enclosure lookup has printed its own line; a drive that is simply absent comes
        // back as 0 with a null pointer and is reported here, with the resolved enclosure id
        // rather than the typed one.
        int st = findDrive(this, cp, rm, items[index].first, items[index].second, out, encl);
        if (st != 0) return st;
        if (!*out) {
            printMessage(kMsgDriveNotFound, adapter, formatEnclosureId(*encl), static_cast<int>(items[index].second));
            return -1;
        }
        return 0;
    };
    PhysicalDevice* pd = nullptr;
    unsigned short encl = 0;
    int st = find(0, &pd, &encl);
    if (st != 0) return st;
    uint16_t deviceId = 0;
    // The id serves only the suspend and resume lines, so a failure puts 65535 there instead of
    // ending the command.
    if (pd->getDeviceId(&deviceId) != 0) deviceId = 65535;
    switch (operation) {
    case TOKEN_START: {
        PhysicalDevice* destination = nullptr;
        unsigned short destEncl = 0;
        st = find(1, &destination, &destEncl);
        if (st != 0) return st;
        st = pd->startCopyback(destination);
        printMessage(st == 0 ? kMsgStartedCopybackOperationSuccessfully : kMsgCannotStart);
        return st;
    }
    case TOKEN_STOP:
        st = pd->stopCopyback();
        printMessage(st == 0 ? kMsgStopped : kMsgNotInCopyback);
        return st;
    case TOKEN_SHOWPROG: {
        PdProgress p = {};
        st = pd->getProgress(&p);
        if (st != 0) return st;
        // The running bit is tested before the paused one. Progress is a share of 65535 and is
        // multiplied first: 32768 * 100 / 65535 gives 50, while dividing first would give 0 until
        // the very end. Elapsed time is cut to whole units of 60.
        if (!(p.running & PD_OP_COPYBACK)) printMessage(kMsgNotInCopyback);
        else if (p.paused & PD_OP_COPYBACK) printMessage(kMsgText, "PD-Copyback is in Suspend Stage\n");
        else
            printMessage(kMsgCopybackProgress, formatEnclosureId(encl), static_cast<int>(items[0].second),
                         static_cast<int>(p.rebuild.progress * 100u / 65535u), p.rebuild.elapsed / 60);
        return 0;
    }
    default: suspendResume(pd, operation == TOKEN_SUSPEND, deviceId); return 0;
    }
}

int PdCopyBackCp::displayProgress(CpController* cp, PdCopyBackParsedObject* record) {
    ProgressDisplays* displays = platformProgressDisplays();
    return displays ? displays->pdCopyback(this, cp, record) : 0;
}

CommandProcessor* PdMappingCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PdMappingCp : nullptr;
}
ArrayList<unsigned short>* PdMappingCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_DIRECTPDMAPPING}); }

int PdMappingCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    auto* po = parsedRecord<PdMappingParsedObject>(record, adapter, "PdMappingParsedObject *");
    if (!po) return -1;
    // The set command sends all 72 bytes, so the record is read first and only the mapping byte
    // changed; a record started from zeros would clear the other defaults.
    uint8_t mfc[72] = {};
    if (sendDcmd(controller, OPC_MFG_DEFAULTS_GET, mfc) != 0) {
        printMessage(kMsgFailedGetDataAdapter, adapter);
        return -1;
    }
    if (po->getOperation() == TOKEN_DISPLAY) {
        printMessage(kMsgMappingIs, adapter, mfc[kDirectMappingByte] ? "Enabled" : "Disabled");
        return 0;
    }
    // Enable writes 1; any operation other than display and enable writes 0.
    mfc[kDirectMappingByte] = po->getOperation() == TOKEN_ENABLE ? 1 : 0;
    if (sendDcmd(controller, OPC_MFG_DEFAULTS_SET, mfc) != 0) {
        printMessage(kMsgFailedSetDataAdapter, adapter);
        return -1;
    }
    printMessage(kMsgMappingSet, adapter);
    printMessage(kMsgChangeRequiresReboot);
    return 0;
}
