// Consistency-check schedule processor: shows the schedule, or sets its mode, excluded
// virtual drives, start time and delay.
#include "CpMgmt/CmdPro/AdCcSchedCp.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "parsers/AdpCcSched.h"
#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"
#include "raid/VirtualDisk.h"

namespace {
// Shows or changes the adapter's consistency-check schedule. process() stores the refreshed RAID
// manager and adapter in rm_ and ad_, checks that the adapter supports scheduling, and hands over
// to one step according to the parsed action. The steps rely on those two members, so they can't
// be called before process() has set them. Delays are hours in the command and in the output but
// seconds at the adapter, and excluded drives are given as drive numbers but passed on as target
// ids.
CpRegistration<AdpCCSchedulingCp> adpCcSchedulingCpRegistration;

// The last text of each table is the fallback for codes beyond the known ones: a mode above 2 uses
// index 3 and a state above 3 uses index 4.
const char* const kModes[] = {"Disabled", "Sequential", "Concurrent", "Invalid"};
const char* const kStates[] = {"Stopped", "Ready", "Active", "Aborted", "Unknown"};

// The target ids of the excluded virtual-drive numbers; false after printing why not.
bool excludedTargets(RaidManager* rm, int adapter, ArrayList<unsigned char>* lds, ArrayList<unsigned short>* out) {
    uint8_t count = 0;
    if (rm->getVdCount(&count) != 0) {
        printMessage(kMsgVdCount, adapter);
        return false;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    // With a count of 0 the drive list isn't requested at all, and a failed or empty-handed
    // request gives the same message.
    if (count == 0 || rm->getVds(&vds) != 0 || !vds) {
        printMessage(kMsgAdapterNoVirtualDrive, adapter);
        return false;
    }
    for (unsigned i = 0; i < lds->count(); ++i) {
        unsigned char n = lds->get(static_cast<unsigned char>(i));
        VdId* found = nullptr;
        if (rm->vdExists(n, 0)) {
            for (unsigned k = 0; k < vds->count() && !found; ++k) {
                VirtualDisk* vd = vds->get(static_cast<unsigned char>(k));
                VdId* id = vd ? static_cast<VdId*>(vd->getId()) : nullptr;
                // The number typed by the user is matched against the drive's number, because its
                // target id can differ and is what the schedule takes.
                if (id && id->getNumber() == n) found = id;
            }
        }
        // One unknown number rejects the whole request. Targets found earlier are already in the
        // output list by then, so the caller must discard it.
        if (!found) {
            printMessage(kMsgVdMissing, adapter, n);
            return false;
        }
        out->add(found->getTargetId());
    }
    return true;
}
}  // namespace

CommandProcessor* AdpCCSchedulingCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpCCSchedulingCp : nullptr;
}

ArrayList<unsigned short>* AdpCCSchedulingCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_CC_SCHEDULING});
}

// The steps work on the RAID manager and adapter that process() refreshed once.
int AdpCCSchedulingCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    if (adapterAfterRefresh(cp, &rm_, &ad_) != 0) return -1;
    if (!ad_->isScheduledCcSupported()) {
        printMessage(kMsgAdapterScheduledChceckConsistency, adapter);
        return -1;
    }
    AdpCCSchedParsedObject* po = static_cast<AdpCCSchedParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpCCSchedParsedObject *");
        return -1;
    }
    switch (po->getAction()) {
    case AdpCCSchedParser::kShow: return showSchedule(cp);
    case AdpCCSchedParser::kSetMode: return setMode(cp, po);
    case AdpCCSchedParser::kSetStart: return setStartTime(cp, po);
    case AdpCCSchedParser::kSetDelay: return setDelay(cp, po);
    default: return -1;
    }
}

int AdpCCSchedulingCp::showSchedule(CpController* cp) {
    int adapter = adapterNumber(cp);
    uint8_t mode = 0, state = 0, completed = 0;
    uint32_t delay = 0, iterations = 0;
    struct tm start = {};
    ArrayList<unsigned short> excluded;
    // All values are read before the first line is printed, so a failed read never leaves a
    // partial schedule on the screen. The chain stops at the first failure.
    if (ad_->getCcMode(&mode) != 0 || ad_->getCcDelay(&delay) != 0 || ad_->getCcStartTime(&start) != 0 ||
        ad_->getCcState(&state) != 0 || ad_->getCcIterations(&iterations) != 0 ||
        ad_->getCcVdsCompleted(&completed) != 0 || ad_->getCcExcludedVds(&excluded) != 0) {
        printMessage(kMsgAdapterFailedGetScheduled, adapter);
        return -1;
    }
    printMessage(kMsgAdapterHeader, adapter);
    printMessage(kMsgOperationMode, kModes[mode > 2 ? 3 : mode]);
    char hours[24];
    // The division drops part hours: 7200 seconds give "2" and 5400 give "1". A delay of exactly 0
    // is printed as "Continuous" instead of this text.
    snprintf(hours, sizeof hours, "%lu", static_cast<unsigned long>(delay / 3600));
    printMessage(kMsgExecutionDelay, delay == 0 ? "Continuous" : hours);
    // struct tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 125 are printed
    // as month 1 of 2025.
    printMessage(kMsgNextStartTime, start.tm_mon + 1, start.tm_mday, start.tm_year + 1900, start.tm_hour);
    printMessage(kMsgScheduledCcState, kStates[state > 3 ? 4 : state]);
    printMessage(kMsgNumberIterations, static_cast<unsigned long>(iterations));
    printMessage(kMsgNumberVdCompleted, completed);
    printMessage(kMsgExcludedVds);
    if (excluded.count() == 0) {
        printMessage(kMsgText, "None");
    } else {
        for (unsigned i = 0; i < excluded.count(); ++i) {
            // The separator precedes each entry except the first, so none trails the list.
            if (i) printMessage(kMsgText, ", ");
            printMessage(kMsgNumber, excluded.get(static_cast<unsigned char>(i)));
        }
        printMessage(kMsgNewline);
    }
    return 0;
}

int AdpCCSchedulingCp::setMode(CpController* cp, AdpCCSchedParsedObject* po) {
    int adapter = adapterNumber(cp);
    int mode = po->getMode();
    // This check must stay ahead of the narrowing to uint8_t and of the kModes lookup below, which
    // has no fallback of its own.
    if (mode < 0 || mode > 2) {
        printMessage(kMsgInputModeInvalid);
        return -1;
    }
    ArrayList<unsigned short>* targets = nullptr;
    // Disabling the schedule ignores any excluded drives. In that case, or when no list was given,
    // the adapter receives a null pointer and not an empty list.
    if (mode != 0 && po->getExcludedLds()) {
        targets = new (std::nothrow) ArrayList<unsigned short>(po->getExcludedLds()->count());
        if (!targets) return -1;
        if (!excludedTargets(rm_, adapter, po->getExcludedLds(), targets)) {
            // excludedTargets() has already printed the reason, and this early return bypasses the
            // delete at the end.
            delete targets;
            return -1;
        }
    }
    // A negative delay is passed as all one bits and is not multiplied; otherwise hours become
    // seconds, so 24 turns into 86400.
    uint32_t delay = po->getDelay() < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(po->getDelay()) * 3600u;
    int s = ad_->setCcSchedule(static_cast<uint8_t>(mode), targets, po->getStartTime(), delay);
    if (s != 0) printMessage(kMsgAdapterFailedSetScheduled, adapter);
    else printMessage(kMsgAdapterScheduledCcMode, adapter, kModes[mode]);
    // The list belongs to this method and is freed after success and failure alike; deleting the
    // null pointer of the other cases does nothing.
    delete targets;
    return s;
}

int AdpCCSchedulingCp::setStartTime(CpController* cp, AdpCCSchedParsedObject* po) {
    int adapter = adapterNumber(cp);
    int s = ad_->setCcStartTime(po->getStartTime());
    // The status picks the message and is then returned as it came from the adapter, not turned
    // into -1.
    printMessage(s != 0 ? kMsgAdapterFailedSetScheduledCc : kMsgAdapterScheduledCcStart, adapter);
    return s;
}

int AdpCCSchedulingCp::setDelay(CpController* cp, AdpCCSchedParsedObject* po) {
    int adapter = adapterNumber(cp);
    // The message below divides this value back into hours, so a delay of 24 is sent as 86400 and
    // reported as "24 hours", while 0 is reported as "Continuous".
    uint32_t seconds = static_cast<uint32_t>(po->getDelay()) * 3600u;
    int s = ad_->setCcDelay(seconds);
    if (s != 0) {
        printMessage(kMsgAdapterFailedSetScheduledCcExecution, adapter);
    } else if (seconds == 0) {
        printMessage(kMsgAdapterScheduledCcExecution, adapter, "Continuous");
    } else {
        char text[32];
        snprintf(text, sizeof text, "%d hours", static_cast<int>(seconds / 3600));
        printMessage(kMsgAdapterScheduledCcExecution, adapter, text);
    }
    return s;
}
