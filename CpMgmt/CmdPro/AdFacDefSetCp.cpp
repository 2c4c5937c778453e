// Factory defaults processor: restores the controller's factory settings, which take
// effect at the next boot.
#include "CpMgmt/CmdPro/AdFacDefSetCp.h"

#include <new>

#include "parsers/AdpMaint.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "raid/EventLog.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"

namespace {
// Sends the controller a single factory-defaults command without a data buffer and reports the
// outcome. A nonzero status is returned to the caller as it came, and the reboot message follows
// only a success.
CpRegistration<AdpFacDefSetCp> adpFacDefSetCpRegistration;
}  // namespace

CommandProcessor* AdpFacDefSetCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpFacDefSetCp : nullptr;
}

ArrayList<unsigned short>* AdpFacDefSetCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPFACDEFSET}); }

int AdpFacDefSetCp::process(CpController* cp, ParsedObject* record) {
    Controller* controller = cp->getController();
    AdpFacDefSetPo* po = static_cast<AdpFacDefSetPo*>(record);
    // static_cast does not verify the record's type, so this catches a null record only; the
    // adapter number then comes from cp, as po cannot supply it.
    if (!po) {
        printMessage(kMsgDynamicCast, adapterNumber(cp), "AdpFacDefSetPo *");
        return -1;
    }
    int adapter = po->getAdapter();
    int st = sendDcmd(controller, OPC_FACTORY_DEFAULTS, nullptr);
    if (st != 0) {
        printMessage(kMsgDefaultsFailed, adapter);
        return st;
    }
    printMessage(kMsgDefaultsSet, adapter);
    printMessage(kMsgReboot);
    return 0;
}
