// Controller clock processor: shows or sets the controller's date and time.
#include "AdTimeCp.h"

#include <cstring>
#include <new>

#include "AdpTime.h"
#include "Controller.h"
#include "ControllerTime.h"
#include "CpController.h"
#include "DpParams.h"
#include "TokenIds.h"

namespace {
CpRegistration<AdpSetGetTimeCp> adpSetGetTimeCpRegistration;

int sendDcmd(uint32_t opcode, void* buffer, CpController* cp) {
    DcmdOzmDpParams p(opcode, 0, 0, 0, buffer, 0, 0, 0);
    return cp->getController()->processCommand(&p);
}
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
    memset(&clock, 0, sizeof clock);
    if (po->getCommandToken() == TOKEN_GETTIME) {
        int st = sendDcmd(OPC_CTRL_TIME_GET, &clock, cp);
        if (st != 0) {
            printMessage(kMsgFailedGetDataAdapter, adapter);
        } else {
            printMessage(kMsgAdapterDateTime, adapter, clock.month, clock.day, clock.year, clock.hour, clock.minute,
                         clock.second);
        }
        return st;
    }
    po->getDateTime(&clock);
    int st = sendDcmd(OPC_CTRL_TIME_SET, &clock, cp);
    if (st != 0) {
        printMessage(kMsgFailedSetDataAdapter, adapter);
    } else {
        printMessage(kMsgNewDateTimeSet, adapter);
    }
    return st;
}
