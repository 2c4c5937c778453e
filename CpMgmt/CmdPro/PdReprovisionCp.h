// Instant secure erase of self-encrypting drives (-PDInstantSecureErase); the older
// -PDReprovision is refused as deprecated.
#pragma once
#include "CpMgmt/CommandProcessor.h"

class PdReprovisionCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~PdReprovisionCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    bool isComplete() override { return true; }
};
