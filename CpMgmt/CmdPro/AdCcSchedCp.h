// Consistency-check schedule processor (-AdpCcSched).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Declares the command processor that shows a controller's consistency-check schedule or changes
// its mode, start time or delay, with process taking the parsed command and the manager and
// adapter pointers starting out null.
class AdpCCSchedParsedObject;
class Adapter;
class RaidManager;

class AdpCCSchedulingCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;

    int showSchedule(CpController* cp);
    int setMode(CpController* cp, AdpCCSchedParsedObject* po);
    int setStartTime(CpController* cp, AdpCCSchedParsedObject* po);
    int setDelay(CpController* cp, AdpCCSchedParsedObject* po);

private:
    RaidManager* rm_ = nullptr;
    Adapter* ad_ = nullptr;
};
