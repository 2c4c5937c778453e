// One RAID 0 virtual drive per configurable drive (-CfgEachDskRaid0).
#pragma once
#include "CpMgmt/CmdPro/LdAddCp.h"

// Gives suitable unconfigured drives a RAID 0 virtual drive each; process runs the loop, and the
// two helpers deal with one drive, waking it when needed.
class CfgEachDiskCp : public ConfigurationCp {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~CfgEachDiskCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    int createRaid0OnDrive(CpController* cp, CfgAddParsedObject* record, RaidManager* rm, PhysicalDevice* pd);
    int spinUpDrive(PhysicalDevice* pd);
};
