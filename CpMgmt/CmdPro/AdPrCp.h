// Patrol read processor (-AdpPR).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Declares the patrol read processor; process() handles each option and passes the information
// request on to showInfo().
class Adapter;

class AdpPatrolReadCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;

private:
    int showInfo(Adapter* ad, int adapter);
};
