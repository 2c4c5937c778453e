// Free-space information of every disk group and span (-CfgFreeSpaceinfo).
#pragma once
#include "CpMgmt/CommandProcessor.h"

class FreeSpaceInfoCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~FreeSpaceInfoCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
};
