// Controller clock processor: shows or sets the controller's date and time.
#include "CpMgmt/CmdPro/AdTimeCp.h"

#include <cstring>
#include <new>

#include "parsers/AdpTime.h"
#include "ctrl/Controller.h"
#include "raid/ControllerTime.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"

namespace {
// Shows or sets the controller clock with a single firmware command per run. The process method
// picks the direction from the command token and uses one ControllerTime record as the buffer
// either way: filled by the firmware for a get, by the parsed record for a set. The firmware
// status is returned unchanged after the matching message.
CpRegistration<AdpSetGetTimeCp> adpSetGetTimeCpRegistration;
}  // namespace

CommandProcessor* AdpSetGetTimeCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpSetGetTimeCp : nullptr;
}

ArrayList<unsigned short>* AdpSetGetTimeCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_SETTIME, TOKEN_GETTIME});
}

int AdpSetGetTimeCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    AdpTimeParsedObject* po = static_cast<AdpTimeParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpTimeParsedObject *");
        return -1;
    }
    ControllerTime clock;
    // Zeroed first, so a field that getDateTime leaves alone is sent as 0 and not as stack
    // garbage.
    memset(&clock, 0, sizeof clock);
    if (po->getCommandToken() == TOKEN_GETTIME) {
        int st = sendDcmd(cp->getController(), OPC_CTRL_TIME_GET, &clock);
        if (st != 0) {
            printMessage(kMsgFailedGetDataAdapter, adapter);
        } else {
            printMessage(kMsgAdapterDateTime, adapter, clock.month, clock.day, clock.year, clock.hour, clock.minute,
                         clock.second);
        }
        return st;
    }
    // Reached for every token other than TOKEN_GETTIME; of the two registered codes that leaves
    // TOKEN_SETTIME.
    po->getDateTime(&clock);
    int st = sendDcmd(cp->getController(), OPC_CTRL_TIME_SET, &clock);
    if (st != 0) {
        printMessage(kMsgFailedSetDataAdapter, adapter);
    } else {
        printMessage(kMsgNewDateTimeSet, adapter);
    }
    return st;
}
