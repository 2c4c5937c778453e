// Virtual-drive power-saving policy (-LDSetPowerPolicy).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Checks that the controller allows power saving per drive, then applies one policy to the
// selected virtual drives.
class LdPowerPolicyCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdPowerPolicyCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
};
