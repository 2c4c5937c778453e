// Mirror view and join (-LDViewMirror, -LDJoinMirror); -LDBreakMirror is refused.
#pragma once
#include "CommandProcessor.h"

class RaidManager;

class LdMirrorCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdMirrorCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    // Prints the configuration of one mirror image; the model's own configuration is untouched.
    int showMirror(RaidManager* rm, void* image);
};
