// Patrol read processor: mode, runs, schedule and information of the controller's
// patrol read.
#include "CpMgmt/CmdPro/AdPrCp.h"

#include <cstdio>
#include <new>

#include "parsers/AdpPr.h"
#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "raid/PhysicalDevice.h"
#include "raid/PdRecords.h"
#include "raid/RaidManager.h"
#include "raid/ScheduleRecords.h"
#include "TokenIds.h"

namespace {
// Runs one patrol read option on a controller's adapter: sets the mode or schedule, starts, stops,
// suspends or resumes a run, or prints the current information. process() takes the option and its
// value from the parsed record, gets the adapter through adapterAfterRefresh and then branches.
// Suspend and resume are taken out before the switch, because the adapter must first confirm that
// it allows them. Each adapter operation's status is both turned into a printed line and returned,
// with 0 as success.
CpRegistration<AdpPatrolReadCp> adpPatrolReadCpRegistration;

// The start call's status that gets a message of its own instead of the general failure line.
const int kStNoPatrolDrives = 88;
// Stopping with this status prints the same "stopped" line as success, while the status itself is
// still returned.
const int kStPatrolDisabled = 39;
const uint16_t kOnline = 24;

// The name is used in the success line alone; the mode number is what reaches the adapter and must
// match the order of kModes in showInfo (0 auto, 1 manual, 2 disabled).
int setMode(Adapter* ad, int adapter, uint8_t mode, const char* name) {
    int s = ad->setPatrolReadMode(mode);
    if (s != 0) printMessage(kMsgAdapterFailedSetPatrol, adapter);
    else printMessage(kMsgAdapterPatrolReadMode, adapter, name);
    return s;
}

int suspendOrResume(Adapter* ad, bool resume) {
    int s = resume ? ad->resumePatrolRead() : ad->suspendPatrolRead();
    if (s != 0) {
        printMessage(kMsgText,
                     resume ? "Patrol Read Resume Fail retCode = 0x" : "Patrol Read Suspend Fail retCode = 0x");
        // The failure text ends in "0x", so the status has to follow directly as hex digits; the
        // new-line below closes both outcomes.
        printMessage(kMsgHex4, s);
    } else {
        printMessage(kMsgText, resume ? "Patrol Read Resume Successfull." : "Patrol Read Suspend Successfull.");
    }
    printMessage(kMsgNewline);
    return s;
}

// True when an online drive reports a suspended patrol read.
bool patrolSuspendedOnDrive(RaidManager* rm) {
    PdList* pds = nullptr;
    if (rm->getAllPds(&pds) != 0 || !pds) return false;
    for (unsigned i = 0; i < pds->count(); ++i) {
        PhysicalDevice* pd = pds->get(static_cast<unsigned char>(i));
        // Starts at a value other than kOnline, so a drive whose state is not filled in is
        // skipped.
        uint16_t state = 255;
        if (!pd || pd->getState(&state) != 0 || state != kOnline) continue;
        // Zeroed because the status of getProgress is not looked at: if nothing is written,
        // neither mask has the bit and the drive does not count as suspended.
        PdProgress progress = {};
        pd->getProgress(&progress);
        // Both masks must carry the patrol read bit: running alone is an active patrol, and one
        // suspended drive is enough to answer for the adapter.
        if ((progress.running & PD_OP_PATROL_READ) && (progress.paused & PD_OP_PATROL_READ)) return true;
    }
    return false;
}
}  // namespace

CommandProcessor* AdpPatrolReadCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpPatrolReadCp : nullptr;
}

ArrayList<unsigned short>* AdpPatrolReadCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPPR}); }

// Returns 0, or -1 when the mode or the delay is unknown; even then the remaining lines are still
// printed.
int AdpPatrolReadCp::showInfo(Adapter* ad, int adapter) {
    int result = 0;
    printMessage(kMsgAdapterPatrolReadInformation, adapter);
    static const char* const kModes[] = {"Auto", "Manual", "Disabled"};
    int mode = ad->getPatrolReadMode();
    if (mode >= 0 && mode <= 2) {
        printMessage(kMsgPatrolReadMode, kModes[mode]);
    } else {
        printMessage(kMsgPatrolReadMode, "Unknown");
        result = -1;
    }
    uint32_t delay = 0;
    ad->getPatrolReadDelay(&delay);
    // The status of the read is not kept: a delay still at 0 means no usable answer. It cannot be
    // confused with continuous running, which has its own value, SCHEDULE_CONTINUOUS.
    if (delay == 0) {
        printMessage(kMsgPatrolReadExecutionDelay, "Unknown");
        result = -1;
    } else if (delay == SCHEDULE_CONTINUOUS) {
        printMessage(kMsgPatrolReadExecutionDelay, "Continuous");
    } else {
        // The delay is held in seconds, so 604800 is shown as 168 hours.
        printMessage(kMsgPatrolReadExecutionDelayHours, delay / 3600);
    }
    uint32_t iterations = 0;
    ad->getPatrolReadIterations(&iterations);
    printMessage(kMsgNumberIterationsCompleted, static_cast<unsigned long>(iterations));
    int state = ad->getPatrolReadState();
    bool known = state == 0 || state == 1 || state == 2 || state == 255;
    RaidManager* rm = RaidManager::getInstance(ad->getController());
    // The drives are asked only when the adapter's state is none of the four known ones, which
    // keeps the drive scan out of the usual path.
    if (!known && rm && patrolSuspendedOnDrive(rm)) {
        printMessage(kMsgCurrentState, "Suspend");
    } else {
        const char* name = state == 0     ? "Stopped"
                           : state == 1   ? "Ready"
                           : state == 2   ? "Active"
                           : state == 255 ? "Aborted"
                                          : "Unknown";
        printMessage(kMsgCurrentState, name);
        if (state == 2) printMessage(kMsgAdapterNumberPdsCompleted, adapter, ad->getPatrolReadPdsCompleted());
    }
    uint8_t onSsd = 0;
    if (ad->getPatrolReadOnSsd(&onSsd) == 0) printMessage(kMsgPatrolReadSsdDevices, onSsd ? "Enabled" : "Disabled");
    return result;
}

int AdpPatrolReadCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    AdpPrParsedObject* po = static_cast<AdpPrParsedObject*>(record);
    // The cast keeps a null record null, so this test ends the command before the record is read.
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpPrParsedObject *");
        return -1;
    }
    unsigned short option = po->getOption();
    unsigned short value = po->getValue();
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    if (adapterAfterRefresh(cp, &rm, &ad) != 0) return -1;
    if (option == TOKEN_SUSPEND || option == TOKEN_RESUME) {
        uint8_t allowed = 0;
        int s = ad->isSuspendResumeSupported(&allowed);
        if (s != 0) return s;
        if (!allowed) {
            printMessage(kMsgText, "FW Not Allowed Suspend-Resume on BG Operations.\n");
            return -1;
        }
        return suspendOrResume(ad, option == TOKEN_RESUME);
    }
    int s = 0;
    switch (option) {
    case TOKEN_PRENABLEAUTO: return setMode(ad, adapter, 0, "AUTO");
    case TOKEN_PRENABLEMANUAL: return setMode(ad, adapter, 1, "MANUAL");
    case TOKEN_DISABLE: return setMode(ad, adapter, 2, "DISABLED");
    case TOKEN_START:
        s = ad->startPatrolRead();
        if (s == 0) printMessage(kMsgAdapterPatrolReadStarted, adapter);
        else if (s == kStNoPatrolDrives) printMessage(kMsgAdapterPatrolReadCant, adapter);
        else printMessage(kMsgAdapterFailedStartPatrol, adapter);
        return s;
    case TOKEN_STOP:
        // Nothing is sent when the state is already 0 (stopped), and this counts as success.
        if (ad->getPatrolReadState() == 0) {
            printMessage(kMsgText, "No Patrol Read is in progress\n");
            return 0;
        }
        s = ad->stopPatrolRead();
        printMessage(s == 0 || s == kStPatrolDisabled ? kMsgAdapterPatrolReadStopped : kMsgAdapterFailedStopPatrol,
                     adapter);
        return s;
    case TOKEN_PR_SSD_ENABLE:
    case TOKEN_PR_SSD_DISABLE: {
        bool on = option == TOKEN_PR_SSD_ENABLE;
        s = ad->setPatrolReadOnSsd(on ? 1 : 0);
        if (s != 0) printMessage(kMsgAdapterFailedSetPatrolReadSsd, adapter);
        else printMessage(kMsgAdapterPatrolReadSsd, adapter, on ? "ENABLED" : "DISABLED");
        return s;
    }
    case TOKEN_PRSETDELAY: {
        // Hours become seconds: 24 gives 86400, while 0 asks for continuous running. The largest
        // 16-bit value, 65535 hours, is 235926000 seconds and still fits 32 bits.
        uint32_t delay = value == 0 ? SCHEDULE_CONTINUOUS : static_cast<uint32_t>(value) * 3600u;
        s = ad->setPatrolReadDelay(delay);
        if (s != 0) {
            printMessage(kMsgAdapterFailedSetPatrolRead, adapter);
        } else if (delay == SCHEDULE_CONTINUOUS) {
            printMessage(kMsgAdapterPatrolReadExecution, adapter, "Immediate");
        } else {
            char text[32];
            snprintf(text, sizeof text, "%d hours", static_cast<int>(delay / 3600));
            printMessage(kMsgAdapterPatrolReadExecution, adapter, text);
        }
        return s;
    }
    case TOKEN_MAXCONCURRENT_PD:
        s = ad->setPatrolReadMaxConcurrentPds(static_cast<uint8_t>(value));
        printMessage(s != 0 ? kMsgAdapterFailedSetMax : kMsgAdapterMaxConcurrentPd, adapter);
        return s;
    case TOKEN_START_TIME:
        s = ad->setPatrolReadStartTime(po->getStartTime());
        printMessage(s != 0 ? kMsgAdapterFailedSetPatrolReadStart : kMsgAdapterPatrolReadStart, adapter);
        return s;
    case TOKEN_PRINFO: return showInfo(ad, adapter);
    default: printMessage(kMsgInvalidOption); return -1;
    }
}
