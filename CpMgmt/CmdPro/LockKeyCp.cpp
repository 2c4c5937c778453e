// Security key create, change and verify. The key texts live only in the record and
// in this processor, and are zeroed with them; no message shows them.
#include "CpMgmt/CmdPro/LockKeyCp.h"

#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "raid/RaidManager.h"
#include "parsers/SecKey.h"
#include "parsers/SecretText.h"

namespace {
// Creates, changes or verifies the security key of an adapter, or switches to external key
// management. process() fetches the adapter, refuses bad combinations of inputs, compares the
// request with the adapter's key state and then chooses one path. The helper methods take no key
// arguments: they read the members adapter, keyText, passphrase and keyId, so process() and
// validateKeys() have to fill these first. A change takes two steps, sending the new key and then
// confirming it.
CpRegistration<LockKeyCp> lockKeyCpRegistration;

// With this OEM id the passphrase text of the record serves as the key, and a separate security
// key text is refused.
const uint32_t kPassphraseOem = 2;
// Mode numbers passed to the adapter. The external pair is the local pair plus 16: 0 becomes 16
// and 4 becomes 20.
const uint8_t kModeCreate = 0;
const uint8_t kModeChange = 4;
const uint8_t kModeEkmsCreate = 16;
const uint8_t kModeEkmsChange = 20;
const uint8_t kBindingNoKey = 4;
// Longest key id: 256 characters fill its 256-byte field, sent unterminated.
const int kMaxKeyId = 256;
// Longest key text of the 104-byte key blocks.
const int kMaxKeyText = 103;

const char* kInvalidInput = "Invalid input\n";
}  // namespace

// Returns 1 for a valid text and 0 after a message, unlike the status codes elsewhere in these
// commands. A valid text has 8 to 32 characters with at least one digit, one lower-case letter,
// one upper-case letter and one special character. A space or a byte above 126 counts towards the
// length but towards none of the four kinds; bytes from 128 up are negative as signed char.
int isValidSecurityKey(const string& text, const char* name) {
    int n = text.length();
    bool digit = false, lower = false, upper = false, special = false;
    for (int k = 0; k < n; ++k) {
        signed char ch = static_cast<signed char>(text[k]);
        if (ch >= '0' && ch <= '9') digit = true;
        else if (ch >= 'a' && ch <= 'z') lower = true;
        else if (ch >= 'A' && ch <= 'Z') upper = true;
        else if (ch >= 33 && ch <= 126) special = true;
    }
    if (n >= 8 && n <= 32 && digit && lower && upper && special) return 1;
    printMessage(kMsgWeakKey, name);
    return 0;
}

CommandProcessor* LockKeyCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LockKeyCp : nullptr;
}

ArrayList<unsigned short>* LockKeyCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_CREATESECURITYKEY, TOKEN_CHANGESECURITYKEY, TOKEN_VERIFYSECURITYKEY});
}

LockKeyCp::~LockKeyCp() {
    wipeText(keyText);
    wipeText(passphrase);
}

int LockKeyCp::process(CpController* cp, ParsedObject* parsed) {
    int adapterNo = adapterNumber(cp);
    auto* record = parsedRecord<LockKeyParsedObject>(parsed, adapterNo, "LockKeyParsedObject *");
    if (!record) return -1;
    RaidManager* rm = nullptr;
    // Fills the member adapter, which every helper below uses without a check of its own.
    if (adapterAfterRefresh(cp, &rm, &adapter) != 0) return -1;
    unsigned short command = record->getCommandToken();
    uint32_t oem = 0;
    adapter->getOemId(&oem);
    const bool oem2 = oem == kPassphraseOem;
    const string& key = record->securityKeyText();
    const string& phrase = record->passphraseText();
    const bool hasKey = key.length() > 0, hasPhrase = phrase.length() > 0;

    // The input rules are collected in one flag, so a request that breaks several of them prints a
    // single message, and this happens before the key state is queried.
    bool invalid = false;
    if (command == TOKEN_CREATESECURITYKEY && hasPhrase && (oem2 ? hasKey : !hasKey)) invalid = true;
    if (oem2 && hasKey) invalid = true;
    if (command == TOKEN_CHANGESECURITYKEY) {
        if (!oem2 && record->getOldIsPassphrase()) invalid = true;
        // For this OEM a change must bring a passphrase, mark the old key as a passphrase or use
        // external management.
        if (oem2 && !record->getOldIsPassphrase() && !hasPhrase && !record->getUseEkms()) invalid = true;
    }
    // The texts that go into the 104-byte blocks unchecked otherwise must fit them.
    if (command == TOKEN_VERIFYSECURITYKEY && (oem2 ? phrase : key).length() > kMaxKeyText) invalid = true;
    // The old key text goes to the adapter when the change is confirmed, so its length is tested
    // here, before the new key is sent.
    if (command == TOKEN_CHANGESECURITYKEY && record->oldKeyText().length() > kMaxKeyText) invalid = true;
    if (invalid) {
        printMessage(kMsgText, kInvalidInput);
        return -1;
    }

    uint8_t supported = 0;
    adapter->isEncryptionSupported(&supported);
    if (!supported) {
        printMessage(kMsgEncryptionDisabled, adapterNo);
        return -1;
    }
    uint8_t assigned = 0;
    adapter->isSecurityKeyAssigned(&assigned);
    // Create needs an adapter without a key, whereas change and verify need one that has a key.
    if (command == TOKEN_CREATESECURITYKEY && assigned) {
        printMessage(kMsgKeyExists);
        return -1;
    }
    if (command != TOKEN_CREATESECURITYKEY && !assigned) {
        printMessage(kMsgNoSecurityKey);
        return -1;
    }
    keyText = oem2 ? phrase : key;

    // Leaves before validateKeys(), so the strength rules do not apply to external management.
    // Verify ignores the external flag and always tests the given text.
    if (command != TOKEN_VERIFYSECURITYKEY && record->getUseEkms()) return useExternalKeyMgmt(cp, record);

    int status;
    if (command == TOKEN_VERIFYSECURITYKEY) {
        status = verifyKey();
        if (status != 0) printMessage(kMsgVerifyFailed, adapterNo);
        else printMessage(kMsgVerified, adapterNo);
        return status;
    }
    if (validateKeys(record, oem) == -1) return -1;
    status = command == TOKEN_CREATESECURITYKEY ? createKey() : changeKey(record);
    if (status != 0) printMessage(kMsgSecurityKeyOperationFailed, adapterNo);
    else printMessage(kMsgDone, adapterNo);
    return status;
}

// Besides checking, this stores keyId and passphrase for createKey() and changeKey(), so it must
// run before them. A key id of 256 characters passes and one of 257 is refused. An empty
// passphrase is accepted; for the passphrase OEM the member is left alone, because the text is
// already in keyText.
int LockKeyCp::validateKeys(LockKeyParsedObject* record, uint32_t oemId) {
    keyId = record->getKeyId();
    if (keyId.length() > kMaxKeyId) {
        printMessage(kMsgKeyIdTooLong);
        return -1;
    }
    if (!isValidSecurityKey(keyText, "Security Key")) return -1;
    if (oemId != kPassphraseOem) {
        passphrase = record->passphraseText();
        if (passphrase.length() > 0 && !isValidSecurityKey(passphrase, "Passphrase")) return -1;
    }
    return 0;
}

int LockKeyCp::createKey() { return adapter->createSecurityKey(keyText, passphrase, keyId, kModeCreate); }

int LockKeyCp::changeKey(LockKeyParsedObject* record) {
    // Read before the new key is sent, so that the choice of confirmation rests on the state
    // before the change.
    uint8_t binding = 0;
    adapter->getLockKeyBinding(&binding);
    int status = adapter->createSecurityKey(keyText, passphrase, keyId, kModeChange);
    if (status != 0) return status;
    if (binding == kBindingNoKey) return adapter->confirmSecurityKeyChangeNoKey();
    return adapter->confirmSecurityKeyChange(record->oldKeyText());
}

int LockKeyCp::verifyKey() { return adapter->verifySecurityKey(keyText, 0); }

int LockKeyCp::useExternalKeyMgmt(CpController* cp, LockKeyParsedObject* record) {
    int adapterNo = adapterNumber(cp);
    uint8_t supported = 0;
    adapter->isExternalKeyMgmtSupported(&supported);
    if (!supported) {
        printMessage(kMsgNoEkms);
        return -1;
    }
    uint8_t agents = 0;
    adapter->getKeyMgmtAgentFlags(&agents);
    // Either bit, 0x01 or 0x10, is enough: flags of 0x10 pass, flags of 0x02 do not.
    if ((agents & 0x11) == 0) {
        printMessage(kMsgNoEkmsAgent);
        return -1;
    }
    int status;
    if (record->getCommandToken() == TOKEN_CREATESECURITYKEY) {
        status = adapter->setExternalKeyMgmt(kModeEkmsCreate);
    } else {
        // A change needs the same confirmation as in changeKey(), with the binding again read
        // first. If the switch itself fails, the method returns before confirming anything.
        uint8_t binding = 0;
        adapter->getLockKeyBinding(&binding);
        status = adapter->setExternalKeyMgmt(kModeEkmsChange);
        if (status != 0) {
            printMessage(kMsgSecurityKeyOperationFailed, adapterNo);
            return status;
        }
        status = binding == kBindingNoKey ? adapter->confirmSecurityKeyChangeNoKey()
                                          : adapter->confirmSecurityKeyChange(record->oldKeyText());
    }
    if (status != 0) {
        printMessage(kMsgSecurityKeyOperationFailed, adapterNo);
        return status;
    }
    // Asked after the operation has succeeded; the answer selects the closing message and leaves
    // the status at 0.
    uint8_t reboot = 0;
    adapter->isRebootRequired(&reboot);
    printMessage(reboot ? kMsgReboot : kMsgDone, adapterNo);
    return status;
}
