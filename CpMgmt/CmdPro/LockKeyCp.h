// Create, change and verify the controller's security key (-CreateSecurityKey,
// -ChangeSecurityKey, -VerifySecurityKey), also through external key management.
#pragma once
#include "CpMgmt/CommandProcessor.h"
#include "util/CppStr.h"

#include <cstdint>

class Adapter;
class LockKeyParsedObject;

class LockKeyCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    LockKeyCp() : adapter(nullptr) {}
    ~LockKeyCp() override;
    int process(CpController* cp, ParsedObject* record) override;
    bool isComplete() override { return true; }

    int validateKeys(LockKeyParsedObject* record, uint32_t oemId);
    int createKey();
    int changeKey(LockKeyParsedObject* record);
    int verifyKey();
    int useExternalKeyMgmt(CpController* cp, LockKeyParsedObject* record);

private:
    string keyText;
    Adapter* adapter;
    string passphrase;
    string keyId;
};

// 1 when the text is 8 to 32 characters with a digit, a lower-case and an upper-case
// letter and a special character; else 0 after the message naming `name`.
int isValidSecurityKey(const string& text, const char* name);
