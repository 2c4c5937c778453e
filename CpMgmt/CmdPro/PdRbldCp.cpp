/*
 * Runs the rebuild and clear commands on the drives named in the parsed record. Each process
 * method picks the operation, hands the live progress display to the platform's ProgressDisplays,
 * and otherwise walks the drives with a callback that acts and prints one result per drive. The
 * two report differently: the rebuild callback returns 0 and keeps its status in a captured
 * variable, while the clear callback returns its status to the walk.
 */
#include "CpMgmt/CmdPro/PdRbldCp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/PdRecords.h"
#include "raid/Adapter.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"
#include "parsers/PdParsedObjects.h"
#include "parsers/PdState.h"
#include "ctrl/PlatformAccess.h"
#include "CpMgmt/CmdPro/ProgressDisplays.h"

namespace {
CpRegistration<PdRbldCp> pdRbldCpRegistration;
CpRegistration<PdClrCp> pdClrCpRegistration;

// Maps 0..65535 to 0..100, rounding down: 32768 gives 50, 65534 still gives 99, and only 65535
// gives 100.
int percent(uint16_t progress) { return static_cast<int>(progress * 100u / 65535u); }
// Whole minutes, rounded down: 119 seconds show as 1.
int minutes(uint16_t seconds) { return seconds / 60; }

// One suspend or resume line, without a line end.
void suspendResume(PhysicalDevice* pd, bool suspend, uint16_t deviceId) {
    const char* what = suspend ? "Suspend" : "Resume";
    // The longest text fits: a 56-character prefix, a space, a 5-digit id, the 13 characters of
    // the retCode label and 8 hex digits make 83. Longer wording would be cut by snprintf, not
    // overflow.
    char line[100];
    uint8_t allowed = 0;
    // The drive is asked first whether the operation is allowed, and the command is sent only on a
    // yes. The outcome is printed and not returned, so the caller never learns of a failure.
    int st = suspend ? pd->isRebuildSuspendAllowed(&allowed) : pd->isRebuildResumeAllowed(&allowed);
    char prefix[64];
    if (st != 0) {
        snprintf(prefix, sizeof prefix, "Failed to Get PD Rebuild %s Allowed Operation PDID=", what);
        snprintf(line, sizeof line, "%s %d retCode = 0x%X", prefix, deviceId, st);
    } else if (!allowed) {
        snprintf(prefix, sizeof prefix, "PD Rebuild %s Operation is not allowed. PDID=", what);
        snprintf(line, sizeof line, "%s %d", prefix, deviceId);
    } else {
        st = suspend ? pd->suspendRebuild() : pd->resumeRebuild();
        if (st != 0) {
            snprintf(prefix, sizeof prefix, "PD Rebuild %s Operation is Failed. PDID=", what);
            snprintf(line, sizeof line, "%s %d retCode = 0x%X", prefix, deviceId, st);
        } else {
            snprintf(prefix, sizeof prefix, "PD Rebuild %s Operation is Successfull. PDID=", what);
            snprintf(line, sizeof line, "%s %d", prefix, deviceId);
        }
    }
    printMessage(kMsgText, line);
}
}  // namespace

CommandProcessor* PdRbldCp::create(unsigned short oemId) { return oemId == 0 ? new (std::nothrow) PdRbldCp : nullptr; }
ArrayList<unsigned short>* PdRbldCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDRBLD}); }

int PdRbldCp::process(CpController* cp, ParsedObject* record) {
    auto* po = parsedRecord<PdRebuildParsedObject>(record, record ? record->getAdapter() : 255,
                                                   "PdRebuildParsedObject *");
    if (!po) return -1;
    unsigned short operation = po->getOperation();
    // Leaves before the RAID manager and adapter are looked up; the display gets the processor and
    // the parsed record instead.
    if (operation == TOKEN_PROGDSPLY) return displayProgress(cp, po);
    int adapter = po->getAdapter();
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    Adapter* ad = nullptr;
    int st = rm->getAdapter(&ad);
    if (st != 0) {
        printMessage(kMsgText, "Fail To Get Adapter.");
        return st;
    }
    // Only suspend and resume depend on this adapter capability; start, stop and show skip the
    // query.
    bool suspendOrResume = operation == TOKEN_SUSPEND || operation == TOKEN_RESUME;
    if (suspendOrResume) {
        uint8_t supported = 0;
        st = ad->isSuspendResumeSupported(&supported);
        if (st != 0) {
            printMessage(kMsgText, "Fail To Get Adapter allowed  Operations.");
            return st;
        }
        // Lack of support is reported as a message, yet the command ends with 0; only a failed
        // query returns an error.
        if (!supported) {
            printMessage(kMsgText, "FW not Supported BG Suspend Resume Operations.");
            return 0;
        }
    }
    // Shared with the callback by reference. Show, start and stop overwrite it for each drive, so
    // after the walk it holds the status of the last one handled.
    int last = 0;
    st = walkDrives(this, cp, adapter, pdIdItems(po->pdList),
                    [&last, adapter, operation](PhysicalDevice* pd, const char* encl, int slot) {
                        uint16_t deviceId = 0;
                        // The id is used only in the suspend and resume text, so a failed read
                        // puts 65535 there and does not stop the operation.
                        if (pd->getDeviceId(&deviceId) != 0) deviceId = 65535;
                        switch (operation) {
                        case TOKEN_SHOWPROG: {
                            PdProgress p;
                            // Cleared first, so that fields getProgress leaves untouched read as
                            // no operation running.
                            memset(&p, 0, sizeof p);
                            last = pd->getProgress(&p);
                            if (last != 0) break;
                            // The running bit is tested before the paused bit: a rebuild counts as
                            // suspended only when both are set, and a paused bit alone is shown as
                            // idle.
                            if (!(p.running & PD_OP_REBUILD)) printMessage(kMsgRebuildIdle, encl, slot);
                            else if (p.paused & PD_OP_REBUILD)
                                printMessage(kMsgText, "PD-Rebuild is in Suspend Stage\n");
                            else
                                printMessage(kMsgRebuildProgress, encl, slot, percent(p.rebuild.progress),
                                             minutes(p.rebuild.elapsed));
                            break;
                        }
                        case TOKEN_SUSPEND:
                        case TOKEN_RESUME: suspendResume(pd, operation == TOKEN_SUSPEND, deviceId); break;
                        // Any operation not named above lands here, and all but TOKEN_START are
                        // carried out as a stop.
                        default: {
                            bool start = operation == TOKEN_START;
                            last = start ? pd->startRebuild() : pd->stopRebuild();
                            // Statuses 4 and 12 have messages of their own, so they must be tested
                            // before the general failure branch.
                            if (last == 4) printMessage(kMsgBadSequence);
                            else if (last == 12) printMessage(kMsgDriveNotFound, adapter, encl, slot);
                            // Any other refusal takes the operation's failure line: only
                            // a success says the rebuild started or stopped.
                            else if (last != 0) printMessage(start ? kMsgCannotRebuild : kMsgNotRebuilding, encl, slot);
                            else printMessage(start ? kMsgRebuildStarted : kMsgRebuildStopped, encl, slot);
                            break;
                        }
                        }
                        // The result is 0 whatever happened to this drive; its status travels
                        // through last.
                        return 0;
                    });
    if (st != 0) return st;
    // For suspend and resume the result is 0 once the walk succeeds, because suspendResume only
    // prints its outcome.
    return suspendOrResume ? 0 : last;
}

int PdRbldCp::displayProgress(CpController* cp, PdRebuildParsedObject* record) {
    ProgressDisplays* displays = platformProgressDisplays();
    // Without a display object for the platform nothing is shown, and the result is 0.
    return displays ? displays->pdRebuild(this, cp, record) : 0;
}

CommandProcessor* PdClrCp::create(unsigned short oemId) { return oemId == 0 ? new (std::nothrow) PdClrCp : nullptr; }
ArrayList<unsigned short>* PdClrCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDCLEAR}); }

int PdClrCp::process(CpController* cp, ParsedObject* record) {
    auto* po = parsedRecord<PdClrParsedObject>(record, record ? record->getAdapter() : 255, "PdClrParsedObject *");
    if (!po) return -1;
    int adapter = po->getAdapter();
    unsigned char operation = po->operation;
    // Only the presence of the manager matters here; the pointer is not kept. The test also covers
    // the progress display below.
    if (!RaidManager::getInstance(cp->getController())) {
        printMessage(kMsgNoRaidManager, adapter);
        return -1;
    }
    // The operation codes are 0 start, 1 stop, 2 show once and 3 live display; 3 never reaches the
    // walk.
    if (operation == 3) return displayProgress(cp, po->getPdList(), adapter);
    return walkDrives(
        this, cp, adapter, enclSlotItems(po->getPdList()),
        [adapter, operation](PhysicalDevice* pd, const char* encl, int slot) {
            int st = 0;
            switch (operation) {
            case 2: {
                PdProgress p;
                // Zeroed for the same reason as in the rebuild case: an unset running mask must
                // read as idle.
                memset(&p, 0, sizeof p);
                st = pd->getProgress(&p);
                if (st != 0) {
                    printMessage(kMsgOperationFailed, adapter, "to get progress on PD");
                    return st;
                }
                // Only the running bit is looked at, so a paused clear has no text of its own.
                if (p.running & PD_OP_CLEAR)
                    printMessage(kMsgClearProgress, encl, slot, percent(p.clear.progress), minutes(p.clear.elapsed));
                else printMessage(kMsgClearIdle, encl, slot);
                return 0;
            }
            case 0:
                st = pd->startClear();
                // The status picks the message and is then returned, so a refused start is both
                // printed and passed to the walk.
                printMessage(st == 0 ? kMsgClearStarted : kMsgClearStartFailed, encl, slot);
                return st;
            case 1:
                st = pd->stopClear();
                printMessage(st == 0 ? kMsgClearStopped : kMsgClearStopFailed, encl, slot);
                return st;
            // An unknown code fails without a message, and no command is sent to the drive.
            default: return -1;
            }
        },
        true);
}

int PdClrCp::displayProgress(CpController* cp, ArrayList<EnclSlotId*>* drives, int adapter) {
    ProgressDisplays* displays = platformProgressDisplays();
    // As with the rebuild display, a platform that has none gives 0 and prints nothing.
    return displays ? displays->pdClear(this, cp, drives, adapter) : 0;
}
