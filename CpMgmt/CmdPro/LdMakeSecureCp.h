// Secure existing virtual drives (-LDMakeSecure).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Processor whose process() handles the chosen drives within one call; isComplete() answers true
// whatever status that call returned.
class LdMakeSecureCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdMakeSecureCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    bool isComplete() override { return true; }
};
