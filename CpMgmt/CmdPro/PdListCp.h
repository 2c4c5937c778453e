// Drive list processor (-PDList): every drive of the controller, sorted by
// enclosure and slot.
#pragma once
#include "CpMgmt/CommandProcessor.h"

class PdListCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    ~PdListCp() override {}
};

// Sort order of the drive list: enclosure id, then slot; no enclosure last.
int compareDrives(const void* a, const void* b);
