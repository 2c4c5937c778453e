// Configuration display (-CfgDsply, -CfgLumidexDsply).
#pragma once
#include "CpMgmt/CommandProcessor.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/RaidManager.h"

class Array;

class CfgDsplyCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    CfgDsplyCp();
    ~CfgDsplyCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    int printControllerHeader(int adapter, CpController* cp);

private:
    int printDrives(Array* array);
    int fullDisplay(ArrayList<DiskGroup*>* groups);
    int lumidexDisplay(ArrayList<DiskGroup*>* groups);
    ControllerInfo info_;
    int adapter_ = 0;
    int driveFailure_ = 0;  // status of the first drive whose record could not be read
};
