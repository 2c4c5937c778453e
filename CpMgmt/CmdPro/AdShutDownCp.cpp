// Controller shutdown processor: asks the firmware to shut the controller down.
#include "CpMgmt/CmdPro/AdShutDownCp.h"

#include <new>

#include "raid/Adapter.h"
#include "parsers/AdpMaint.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"

namespace {
CpRegistration<AdpShutDownCp> adpShutDownCpRegistration;
const uint8_t kShutDownMode = 1;
}  // namespace

CommandProcessor* AdpShutDownCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpShutDownCp : nullptr;
}

ArrayList<unsigned short>* AdpShutDownCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPSHUTDOWN}); }

int AdpShutDownCp::process(CpController* cp, ParsedObject* record) {
    AdpShutDownParsedObject* po = static_cast<AdpShutDownParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapterNumber(cp), "AdpShutDownParsedObject *");
        return -1;
    }
    int adapter = po->getAdapter();
    // The dispatcher refreshed the model just before: no second refresh, whose reads
    // would only repeat its own.
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    Adapter* a = nullptr;
    if (rm->getAdapter(&a) != 0 || !a) {
        printMessage(kMsgNoAdapter, adapter);
        return -1;
    }
    int st = a->shutDown(kShutDownMode);
    if (st != 0) {
        printMessage(kMsgShutDownFailed, adapter);
        return st;
    }
    printMessage(kMsgShutDown, adapter);
    return 0;
}
