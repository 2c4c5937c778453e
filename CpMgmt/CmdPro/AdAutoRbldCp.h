// Adapter auto rebuild processor (-AdpAutoRbld).
#pragma once
#include "CpMgmt/CommandProcessor.h"

// Handles one command code; process both changes and displays the setting, chosen by the parsed
// option.
class AdpAutoRbldCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
};
