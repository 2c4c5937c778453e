// Security key destroy: the form accepted depends on the OEM; -Force is required.
#include "CpMgmt/CmdPro/DestroyLockKeyCp.h"

#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "raid/RaidManager.h"
#include "parsers/SecKey.h"

namespace {
CpRegistration<DestroyLockKeyCp> destroyLockKeyCpRegistration;

// The status of destroySecurityKey that gets the message about secure VDs instead of the general
// failure text.
const int kStSecureVdsPresent = 75;
}  // namespace

CommandProcessor* DestroyLockKeyCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) DestroyLockKeyCp : nullptr;
}

ArrayList<unsigned short>* DestroyLockKeyCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_DESTROYSECURITYKEY});
}

// Each check returns -1 before the key is touched, and destroySecurityKey runs only after all have
// passed. Its status is returned unchanged.
int DestroyLockKeyCp::process(CpController* cp, ParsedObject* parsed) {
    int adapterNo = adapterNumber(cp);
    auto* record = parsedRecord<DestroyLockKeyParsedObject>(parsed, adapterNo, "DestroyLockKeyParsedObject *");
    if (!record) return -1;
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    if (adapterAfterRefresh(cp, &rm, &adapter) != 0) return -1;
    uint32_t oem = 0;
    adapter->getOemId(&oem);
    // OEM 2 needs a nonzero delete form and every other OEM needs form 0. OEM 2 with form 0
    // compares true with false and is refused; OEM 1 with form 0 compares false with false and
    // passes.
    if ((oem == 2) != (record->getDeleteForm() != 0)) {
        printMessage(kMsgText, "Invalid input\n");
        return -1;
    }
    // Starts at 0, so an answer that is never filled in counts as no support.
    uint8_t supported = 0;
    adapter->isEncryptionSupported(&supported);
    if (!supported) {
        printMessage(kMsgEncryptionDisabled, adapterNo);
        return -1;
    }
    uint8_t assigned = 0;
    adapter->isSecurityKeyAssigned(&assigned);
    if (!assigned) {
        printMessage(kMsgSecurityKeyNotAssigned);
        return -1;
    }
    // Asked last, so the request for -Force appears only when a key exists that could be
    // destroyed.
    if (!record->getForce()) {
        printMessage(kMsgNeedForce);
        return -1;
    }
    int status = adapter->destroySecurityKey();
    if (status == kStSecureVdsPresent) printMessage(kMsgSecureVds);
    else if (status != 0) printMessage(kMsgDestroyFailed, adapterNo);
    else printMessage(kMsgDestroyed, adapterNo);
    return status;
}
