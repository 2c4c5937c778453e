// Prepare for removal (-PdPrpRmv, 46) and replace missing drive
// (-PdReplaceMissing, 44) processors.
#pragma once
#include "CpMgmt/CmdPro/PdInfoCp.h"

// The undo flag in the record turns the operation round, so one command code serves both
// directions.
class PdPrpForRmvCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};

// Fills a row only while the configuration shows it without a drive; an occupied row yields -1.
class PdReplaceMissingCp : public PdInfoCp {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
