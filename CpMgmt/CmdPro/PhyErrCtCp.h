// PHY error counter processor (-PhyErrorCounters).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Declares the processor whose process() receives the parsed record, with static functions that
// give an instance and its codes.
class AdpPhyErrorCtsCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
