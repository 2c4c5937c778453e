// Virtual-drive information (-LDInfo).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Plugs one command into the CommandProcessor interface: static members identify and build the
// processor, and process() runs it.
class LdInfoCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdInfoCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
};
