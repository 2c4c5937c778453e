// Drive information processor (-pdInfo): the block of each named drive, in
// the order typed.
#pragma once
#include "CpMgmt/CommandProcessor.h"

class PdInfoCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    ~PdInfoCp() override {}
};
