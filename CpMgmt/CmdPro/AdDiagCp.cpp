// Controller diagnostic processor: runs the firmware's diagnostic for a number of seconds
// (at most 180) and reports whether it completed.
#include "CpMgmt/CmdPro/AdDiagCp.h"

#include <new>

#include "parsers/AdpDiag.h"
#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"

namespace {
// Registers a processor for TOKEN_ADPDIAG that checks the requested duration, refreshes the
// adapter and then has it run the diagnostic. The limit is tested first, so a rejected request
// never reaches the adapter.
CpRegistration<AdpDiagCp> adpDiagCpRegistration;

const unsigned kMaxSeconds = 180;
}  // namespace

CommandProcessor* AdpDiagCp::create(unsigned short oemId) {
    // Null means either an OEM other than 0 or a failed allocation.
    return oemId == 0 ? new (std::nothrow) AdpDiagCp : nullptr;
}

ArrayList<unsigned short>* AdpDiagCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPDIAG}); }

int AdpDiagCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    AdpDiagParsedObject* po = static_cast<AdpDiagParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpDiagParsedObject");
        return -1;
    }
    // Should a negative duration arrive, the cast wraps it to a huge number, so the one upper
    // limit rejects it too: -1 becomes 4294967295, while 0 and 180 both pass.
    unsigned seconds = static_cast<unsigned>(po->getSeconds());
    if (seconds > kMaxSeconds) {
        printMessage(kMsgRunningDiagnosticsControllerMore, adapter);
        printMessage(kMsgFailedStartDiagnosticController, adapter);
        return -1;
    }
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    if (adapterAfterRefresh(cp, &rm, &ad) != 0) return -1;
    printMessage(kMsgPerformingDiagnosticControllerWill, adapter, static_cast<long>(seconds));
    int st = ad->runDiagnostic(seconds);
    printMessage(st == 0 ? kMsgDiagnosticCompletedController : kMsgErrorOccuredWhenPerforming, adapter);
    return st;
}
