// Advanced event capture processor (-AdpAEC).
#pragma once
#include "CpMgmt/CommandProcessor.h"
#include "util/CppStr.h"

// Runs one capture action per call to process; dump handles the copy into a file, for the adapter
// that process has looked up.
class Adapter;
class RaidManager;

class AdAECCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;

private:
    int dump(Adapter* ad, int adapter, const string& fileName);
    RaidManager* rm_ = nullptr;
};
