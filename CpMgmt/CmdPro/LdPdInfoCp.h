// Virtual drives with their spans and drives (-LdPdInfo).
#pragma once
#include "CpMgmt/CommandProcessor.h"

class LdPdInfoCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdPdInfoCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
};
