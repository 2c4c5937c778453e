// Expansion of virtual drives into free space (-LdExpansion) and its information
// (-GetLdExpansionInfo).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Two stateless processors cover expansion; this one changes the configuration, resizing arrays
// unless told not to and starting reconstructions.
class LdExpansionCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdExpansionCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
};

// Queries and prints only: process() resizes no array and starts no reconstruction.
class LdExpansionInfoCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdExpansionInfoCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
};
