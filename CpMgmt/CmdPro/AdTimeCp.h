// Controller clock processor (-AdpGetTime, -AdpSetTime).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Serves both clock commands through one process method, which tells them apart by the record's
// command token.
class AdpSetGetTimeCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    ~AdpSetGetTimeCp() override {}
};
