// Configuration clear: one clear request per adapter, forced or not.
#include "CpMgmt/CmdPro/CfgClrCp.h"

#include <new>

#include "TokenIds.h"

#include "parsers/CfgClr.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "raid/RaidManager.h"

namespace {
// Clears the configuration of one adapter: process takes the adapter number from the parsed
// record, finds its RaidManager and sends a single clearConfig request, whose status decides both
// the message and the return value.
CpRegistration<AdpCfgClrCp> cfgClrCpRegistration;
// The controller refuses while a cache drive still holds data of a virtual drive.
const int kStCachedData = 102;
}  // namespace

CommandProcessor* AdpCfgClrCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) AdpCfgClrCp : nullptr;
}

ArrayList<unsigned short>* AdpCfgClrCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPCFGCLR}); }

int AdpCfgClrCp::process(CpController* cp, ParsedObject* parsed) {
    AdpCfgClrParsedObject* record = static_cast<AdpCfgClrParsedObject*>(parsed);
    if (!record) {
        printMessage(kMsgDynamicCast, adapterNumber(cp), "AdpCfgClrParsedObject *");
        return -1;
    }
    int adapter = record->getAdapter();
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    int st;
    // Only a force value of exactly 1 asks for the forced clear. Without it, status 102 first
    // prints the hint about force and then still goes through the general failure branch below, so
    // 102 is returned.
    if (record->force == 1) {
        st = rm->clearConfig(1);
    } else {
        st = rm->clearConfig(0);
        if (st == kStCachedData) printMessage(kMsgNeedForce);
        printMessage(kMsgNewline);
    }
    if (st != 0 && st != -2) {
        printMessage(kMsgAdapterFailedClearConfiguration, adapter);
        return st;
    }
    // Kept apart from other failures: -2 prints its own message instead of the cleared one.
    if (st == -2) {
        printMessage(kMsgOsFailed);
        return -2;
    }
    printMessage(kMsgAdapterConfigurationCleared, adapter);
    return 0;
}
