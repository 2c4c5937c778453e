// Mirror view and join (-LDViewMirror, -LDJoinMirror); -LDBreakMirror is refused.
#pragma once
#include "CpMgmt/CommandProcessor.h"

class RaidManager;

class LdMirrorCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdMirrorCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    // Prints the configuration of one mirror image; the model's own configuration is untouched.
    // A drive whose record cannot be read is reported (adapter number `adapter`) and its
    // status kept in `*driveFailure` unless one is there already.
    int showMirror(RaidManager* rm, void* image, int adapter, int* driveFailure);
};
