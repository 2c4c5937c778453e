// Configuration save and restore (-CfgSave, -CfgRestore).
#pragma once
#include "CpMgmt/CommandProcessor.h"

class CfgSaveRestorePo;

// Both operations fetch and refresh the RAID manager themselves, so neither relies on the other
// having run; process calls one of them per record.
class CfgSaveRestoreCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~CfgSaveRestoreCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    int save(CpController* cp, CfgSaveRestorePo* record);
    int restore(CpController* cp, CfgSaveRestorePo* record);
};
