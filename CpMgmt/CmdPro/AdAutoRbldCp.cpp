// Adapter auto rebuild processor: the controller property that disables the automatic
// rebuild of a failed drive onto a spare.
#include "CpMgmt/CmdPro/AdAutoRbldCp.h"

#include <new>

#include "parsers/AdpBios.h"
#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "raid/RaidManager.h"
#include "TokenIds.h"

namespace {
// Sets or shows the controller property that turns automatic rebuild off. The processor resolves
// the adapter, then branches on the option token: enable and disable store a flag, display reads
// it back. The flag has inverted sense, 1 meaning disabled, and both branches print the same
// message from it.
CpRegistration<AdpAutoRbldCp> adpAutoRbldCpRegistration;
}  // namespace

CommandProcessor* AdpAutoRbldCp::create(unsigned short oemId) {
    // Other OEM ids get a null pointer, and so does a failed allocation, because new is the
    // nothrow form.
    return oemId == 0 ? new (std::nothrow) AdpAutoRbldCp : nullptr;
}

ArrayList<unsigned short>* AdpAutoRbldCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPAUTORBLD}); }

int AdpAutoRbldCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    AdpAutoRbldParsedObject* po = static_cast<AdpAutoRbldParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, adapter, "AdpAutoRbldCp::process(): PoPtr...");
        return -1;
    }
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    // The pointer ad is used below without a null test, so a nonzero result has to end the command
    // here.
    if (adapterWithoutRefresh(cp, &rm, &ad) != 0) return -1;
    unsigned short option = po->getOption();
    if (option == TOKEN_ENABLE || option == TOKEN_DISABLE) {
        // TOKEN_DISABLE gives 1 and TOKEN_ENABLE gives 0.
        uint8_t disabled = option == TOKEN_DISABLE ? 1 : 0;
        if (ad->setAutoRebuildDisabled(&disabled) != 0 || ad->loadProperties() != 0 || ad->commitProperties() != 0) {
            printMessage(kMsgFailedSetDataAdapter, adapter);
            return -1;
        }
        printMessage(kMsgAdapterAutorebuild, adapter, disabled ? "Disabled" : "Enabled");
        return 0;
    }
    if (option == TOKEN_DISPLAY) {
        uint8_t disabled = 0;
        if (ad->getAutoRebuildDisabled(&disabled) != 0) {
            printMessage(kMsgFailedGetDataAdapter, adapter);
            return -1;
        }
        printMessage(kMsgAdapterAutorebuild, adapter, disabled ? "Disabled" : "Enabled");
        return 0;
    }
    // Reached for a token that is none of the three handled above.
    printMessage(kMsgInvalidOption);
    return -1;
}
