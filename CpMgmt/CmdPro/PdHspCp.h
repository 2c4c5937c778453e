// Hot-spare processor (-PDHSP, 47): checks each drive against the firmware's
// drive list and configuration, then makes or removes the spare.
#pragma once
#include "CpMgmt/CommandProcessor.h"

class PdHspCp : public CommandProcessor {
public:
    // A spare record names at most this many arrays.
    static const unsigned kMaxSpareArrays = 16;
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
