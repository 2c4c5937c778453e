// Virtual-drive background operations: start, abort, progress, suspend and resume of the
// consistency check, initialisation and background initialisation.
#include "CpMgmt/CmdPro/LdOpCp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "parsers/LdOps.h"
#include "CpMgmt/CmdPro/LdVisit.h"
#include "ctrl/PlatformAccess.h"
#include "CpMgmt/CmdPro/ProgressDisplays.h"
#include "raid/RaidManager.h"
#include "raid/VirtualDisk.h"

namespace {
// Runs the background operations of virtual drives for three commands that share one processor.
// process() sends the live display off first, then checks the controller and walks the selected
// drives, passing each to operate(). There the operation token picks the action, and the command
// token picks which background task it applies to. abort() and showProgress() both refill the
// shared progress_ record from the drive before testing its running bits, so neither depends on an
// earlier call. Suspend and resume need support from the adapter as well as permission from the
// drive.
CpRegistration<LdOperationCp> ldOperationCpRegistration;

// Bits of progress_.running, one for each kind of task. Several can be set together: 0x05 means a
// consistency check and an initialisation, but no background initialisation.
const uint32_t kRunCc = 0x01, kRunBgi = 0x02, kRunInit = 0x04;

// Scales the 16-bit progress value so that 65535 is 100 percent. The division rounds down: 32768
// gives 3276800 / 65535 = 50, and 65534 still gives 99.
int percent(uint16_t progress) { return (int)((uint32_t)progress * 100u / 65535u); }
// Whole minutes, rounded down: 150 seconds shows as 2 and anything below 60 as 0.
int minutes(uint16_t seconds) { return seconds / 60; }

void outcome(int status) { printMessage(status != 0 ? kMsgFailed : kMsgSuccess); }

// "text - VD " and, for a failure, the firmware status, on one line.
void printOpResult(const char* text, int number, int status, bool failed) {
    // snprintf cuts longer text to fit the buffer. The line carries no newline of its own, so one
    // is printed as a separate message afterwards.
    char line[100];
    if (failed) snprintf(line, sizeof line, "%s - %u retCode = 0x%X", text, (unsigned)number, (unsigned)status);
    else snprintf(line, sizeof line, "%s - %u ", text, (unsigned)number);
    printMessage(kMsgText, line);
    printMessage(kMsgText, "\n");
}
}  // namespace

CommandProcessor* LdOperationCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdOperationCp : nullptr;
}

ArrayList<unsigned short>* LdOperationCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_LDCC, TOKEN_LDINIT, TOKEN_LDBI});
}

int LdOperationCp::process(CpController* cp, ParsedObject* parsed) {
    int adapter = adapterNumber(cp);
    auto* record = parsedRecord<LdOperationParsedObject>(parsed, adapter, "LdOperationParsedObject");
    if (!record) return -1;
    unsigned short operation = record->getOperation();
    unsigned count = record->getLdCount();
    // Taken before the RAID manager is fetched, so the display path runs none of the checks below,
    // and its return value becomes the result of the command.
    if (operation == TOKEN_PROGDSPLY) return displayProgress(cp, record);
    RaidManager* rm = raidManagerOf(cp);
    if (!rm) return -1;
    uint8_t configured = 0;
    if (rm->getVdCount(&configured) != 0) {
        printMessage(kMsgOperationFailed, adapter, "LD");
        return -1;
    }
    bool all = record->getLdNumber(0) == LdParsedObject::kAll;
    // With kAll the record's own count does not describe the drives to visit, so the configured
    // count replaces it.
    if (all) count = configured;
    // Support is a property of the adapter, so it is asked once here, before any drive is touched.
    // The flag starts at 0, and a failed query returns its own status.
    if (operation == TOKEN_SUSPEND || operation == TOKEN_RESUME) {
        Adapter* adapterObj = nullptr;
        int st = rm->getAdapter(&adapterObj);
        if (st != 0 || !adapterObj) {
            printMessage(kMsgText, "Failed To Get Adapter.\n");
            // A null adapter with status 0 is still an error, so -1 stands in for the missing
            // status.
            return st != 0 ? st : -1;
        }
        uint8_t supported = 0;
        st = adapterObj->isSuspendResumeSupported(&supported);
        if (st != 0) return st;
        if (!supported) {
            printMessage(kMsgText, "FW Not Allowed Suspend-Resume on BG Operations.\n");
            return -1;
        }
    }
    if (configured == 0) {
        printMessage(kMsgNoVd, adapter);
        return -1;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    // The list is sorted before the walk because drives are picked from it by position i. A failed
    // read does not stop the command here; the list pointer is passed on as it is.
    if (rm->getVds(&vds) == 0 && vds) rm->sortVds(vds);
    int status = 0;
    for (unsigned i = 0; i < count; ++i) {
        uint8_t number = 0;
        if (!ldvisit::number(rm, record, all, vds, i, adapter, &number)) {
            status = -1;
            // A number that cannot be resolved, or a drive that cannot be looked up, does not stop
            // the walk; the next one is still tried.
            continue;
        }
        VdIdOzm id(number, number, VdIdOzm::SEQUENCE_UNKNOWN);
        VirtualDisk* vd = nullptr;
        int st = ldvisit::lookup(rm, &id, &vd);
        if (st != 0) {
            printMessage(kMsgFailedToGet, "VD object");
            status = st;
            continue;
        }
        status = operate(record, vd, adapter, number);
    }
    return status;
}

int LdOperationCp::displayProgress(CpController* cp, LdOperationParsedObject* record) {
    ProgressDisplays* displays = platformProgressDisplays();
    return displays ? displays->ldOperation(cp, record, &progress_) : 0;
}

// Dispatches on the operation for one drive. Messages are printed here or in the helper called,
// and the return value is the drive's status, or -1 for a refusal without a status of its own and
// for an unknown operation.
int LdOperationCp::operate(LdOperationParsedObject* record, VirtualDisk* vd, int adapter, int number) {
    unsigned short command = record->getCommandToken();
    unsigned short operation = record->getOperation();
    int target = ldvisit::targetOf(vd);
    int st = 0;
    switch (operation) {
    case TOKEN_START:
        if (command == TOKEN_LDCC) {
            uint8_t possible = 0;
            st = vd->canStartConsistencyCheck(&possible);
            if (st != 0 || !possible) {
                // A refused check is a failure of the command.
                printMessage(kMsgCcNotPossible, adapter, number);
                return st != 0 ? st : -1;
            }
            uint8_t consistent = 0;
            st = vd->getConsistent(&consistent);
            // A drive read as not consistent is refused unless the user forced the check. With
            // force equal to 1 the check is started even on such a drive.
            if (st == 0 && consistent == 0 && record->force != 1) {
                printMessage(kMsgNotInitialised);
                return -1;
            }
            st = vd->startConsistencyCheck();
            printMessage(kMsgStartCc, number, target);
        } else {
            // Every command other than TOKEN_LDCC lands here. The record's full flag chooses
            // between the full and the ordinary initialisation.
            st = record->full == 1 ? vd->startFullInit() : vd->startInit();
            printMessage(kMsgStartInit, number, target);
        }
        // The start message above is printed whatever the status was; this line tells the user
        // whether the start succeeded.
        outcome(st);
        return st;
    case TOKEN_STOP: return abort(command, vd, number, target);
    case TOKEN_SHOWPROG: return showProgress(command, vd, number, target);
    case TOKEN_ENABLE:
    case TOKEN_DISABLE: {
        bool disable = operation == TOKEN_DISABLE;
        // The setting is changed between beginUpdate() and endUpdate(). The setter's own result is
        // not used, so success is judged by endUpdate().
        st = vd->beginUpdate();
        if (st != 0) {
            printMessage(kMsgVdData, adapter, number);
            return st;
        }
        // The stored flag is inverted with respect to the user's words: enabling writes 0 and
        // disabling writes 1. TOKEN_GETSETTING reads it back the same way.
        vd->setBgiDisabled(disable ? 1 : 0);
        st = vd->endUpdate();
        if (st != 0) printMessage(kMsgBgiSetFailed, disable ? "Disable" : "Enable", number, adapter);
        else printMessage(kMsgBgiSet, disable ? "Disabled" : "Enabled", number, target, adapter);
        return st;
    }
    case TOKEN_GETSETTING: {
        uint8_t disabled = 0;
        st = vd->getBgiDisabled(&disabled);
        if (st != 0) printMessage(kMsgVdData, adapter, number);
        else printMessage(kMsgBgiSetting, disabled ? "Disabled" : "Enabled", number, target, adapter);
        return st;
    }
    case TOKEN_SUSPEND:
    case TOKEN_RESUME: return suspendResume(command, operation, vd, number);
    default: return -1;
    }
}

// Stops the task that belongs to the command, but only if the drive reports it as running. An idle
// task is reported and returns the 0 left by getProgress(), so having nothing to stop is not a
// failure.
int LdOperationCp::abort(unsigned short command, VirtualDisk* vd, int number, int target) {
    // Cleared first so that no running bits from a previously visited drive remain in the shared
    // record.
    memset(&progress_, 0, sizeof progress_);
    int st = vd->getProgress(&progress_);
    if (st != 0) {
        printMessage(kMsgNoProgress, number);
        outcome(st);
        return st;
    }
    if (command == TOKEN_LDCC) {
        if (!(progress_.running & kRunCc)) {
            printMessage(kMsgCcIdle, number);
            return st;
        }
        st = vd->abortConsistencyCheck();
        printMessage(kMsgAbortCc, number, target);
    } else if (command == TOKEN_LDBI) {
        if (!(progress_.running & kRunBgi)) {
            printMessage(kMsgBgiIdle, number);
            return st;
        }
        // The consistency-check abort also stops a background initialisation.
        st = vd->abortConsistencyCheck();
        printMessage(kMsgAbortBgi, number, target);
    } else {
        if (!(progress_.running & kRunInit)) {
            printMessage(kMsgInitIdle, number);
            return st;
        }
        st = vd->abortInit();
        printMessage(kMsgAbortInit, number, target);
    }
    outcome(st);
    return st;
}

// Prints the state of the one task the command stands for: idle, suspended, or percent and
// minutes. Being idle or suspended is a normal answer and returns 0; only a failed progress read
// returns an error.
int LdOperationCp::showProgress(unsigned short command, VirtualDisk* vd, int number, int target) {
    memset(&progress_, 0, sizeof progress_);
    int st = vd->getProgress(&progress_);
    if (st != 0) {
        printMessage(kMsgNoProgress, number);
        return st;
    }
    // Bit 0x01 marks a paused consistency check and 0x02 a paused background initialisation. They
    // are tested only after the running bit, so a task that is not running shows as idle even if
    // its pause bit is set.
    uint8_t suspended = static_cast<uint8_t>(progress_.paused);
    if (command == TOKEN_LDCC) {
        if (!(progress_.running & kRunCc)) printMessage(kMsgCcIdle, number);
        else if (suspended & 0x01) printMessage(kMsgText, "LD-CC is in Suspend Stage\n");
        else
            printMessage(kMsgCcProgress, number, target, percent(progress_.cc.progress), minutes(progress_.cc.elapsed));
    } else if (command == TOKEN_LDINIT) {
        if (progress_.running & kRunInit)
            printMessage(kMsgInitProgress, number, target, percent(progress_.fgi.progress),
                         minutes(progress_.fgi.elapsed));
        else printMessage(kMsgInitIdle, number);
    } else {
        if (!(progress_.running & kRunBgi)) printMessage(kMsgBgiIdle, number);
        else if (suspended & 0x02) printMessage(kMsgText, "LD-BGI is in Suspend Stage\n");
        else
            printMessage(kMsgBgiProgress, number, target, percent(progress_.bgi.progress),
                         minutes(progress_.bgi.elapsed));
    }
    return st;
}

int LdOperationCp::suspendResume(unsigned short command, unsigned short operation, VirtualDisk* vd, int number) {
    // A controller that does not report allowed operations leaves the word as preset:
    // everything allowed, as for the other allowed-operation checks, and the firmware decides.
    uint32_t allowed = 0xFFFFFFFFu;
    int st = vd->getAllowedOps(&allowed);
    if (st != 0) {
        printMessage(kMsgText, "Fail to Get VD Allowed operation. VD = ");
        printMessage(kMsgNumber, number);
        printMessage(kMsgText, "\n");
        return st;
    }
    // Suspend and resume cover the consistency check and background initialisation only, so for an
    // initialisation command nothing is sent and the status stays 0.
    if (command == TOKEN_LDINIT) return st;
    if (operation == TOKEN_SUSPEND) {
        // Bit 17 (0x20000) permits suspend and bit 18 (0x40000) permits resume. They are
        // independent: a mask of 0x40000 refuses a suspend but lets a resume through.
        if (!(allowed & (1u << 17))) {
            printMessage(kMsgText, "CC/BGI Suspend not allowed operation on this VD = ");
            printMessage(kMsgNumber, number);
            printMessage(kMsgText, "\n");
            return st;
        }
        st = vd->suspendCcBgi();
        if (st != 0) printOpResult("CC/BGI Suspend operation failed on VD", number, st, true);
        else printOpResult("CC/BGI Suspend operation successful on VD", number, st, false);
        return st;
    }
    if (!(allowed & (1u << 18))) {
        printMessage(kMsgText, "CC/BGI Resume not allowed operation on this VD = ");
        printMessage(kMsgNumber, number);
        printMessage(kMsgText, "\n");
        return st;
    }
    st = vd->resumeCcBgi();
    if (st != 0) printOpResult("CC/BGI Resume operation failed on VD", number, st, true);
    else printOpResult("CC/BGI Resume operation successful on VD", number, st, false);
    return st;
}
