// Controller shutdown processor (-AdpShutDown).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Holds no state; process turns one parsed record into one shutdown request and returns its
// status.
class AdpShutDownCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
