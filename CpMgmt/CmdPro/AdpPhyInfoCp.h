// Processor of the PHY information command.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

class AdpPhyInfoCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();

    AdpPhyInfoCp();
    // 0, -1 for an invalid PHY or a missing record, or the status of the PHY list read.
    int process(CpController* cp, ParsedObject* record) override;
    ~AdpPhyInfoCp() override {}

    // Texts of a PHY entry's link rate code and attached-device bytes.
    static const char* linkSpeedText(uint8_t rateCode);
    static const char* deviceTypeText(uint8_t deviceBits, uint8_t targetBits);

private:
    uint8_t phyList_[264];
};
