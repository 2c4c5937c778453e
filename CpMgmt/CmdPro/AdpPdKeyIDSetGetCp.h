// Key ids: -GetKeyID of the controller or of drives, -SetKeyID of the controller.
#pragma once
#include "CpMgmt/CommandProcessor.h"

class AdpPdKeyIDSetGetCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~AdpPdKeyIDSetGetCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    bool isComplete() override { return true; }
};
