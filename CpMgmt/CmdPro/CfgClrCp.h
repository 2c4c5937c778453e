// Configuration clear (-CfgClr [-Force]).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Turns one parsed clear record into one clear request for the adapter that the record names.
class AdpCfgClrCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~AdpCfgClrCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
};
