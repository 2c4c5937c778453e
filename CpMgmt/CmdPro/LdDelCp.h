// Virtual-drive deletion (-CfgLdDel, -CfgLumidexDel).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Stateless processor shared by both delete commands; process() takes everything it needs from its
// two arguments.
class LdDelCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdDelCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    bool isComplete() override { return true; }
};
