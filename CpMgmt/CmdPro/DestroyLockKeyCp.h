// Destroy the controller's security key (-DestroySecurityKey, -DeleteSecurityKey).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Keeps no state of its own; isComplete() returns true from construction on, so the answer does
// not depend on process() having run.
class DestroyLockKeyCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~DestroyLockKeyCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    bool isComplete() override { return true; }
};
