// Foreign configurations (-CfgForeign): scan, show, preview, import, clear.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

class RmCfg;

class ForeignCfgCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~ForeignCfgCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
    // Prints one foreign configuration; with check 1 also the import warnings.
    int showForeignConfig(RmCfg* cfg, CpController* cp, uint8_t check);
    // The check before an import: *pi = 1 when a virtual drive has PI enabled.
    int checkImportConfig(RmCfg* cfg, CpController* cp, uint8_t* pi);
};
