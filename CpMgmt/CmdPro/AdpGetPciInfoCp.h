// Processor of the PCI information command.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

class AdpGetPciInfoCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();

    AdpGetPciInfoCp();
    // 0, or the status of the PCI information request.
    int process(CpController* cp, ParsedObject* record) override;
    ~AdpGetPciInfoCp() override {}

private:
    uint8_t pciInfo_[112];
};
