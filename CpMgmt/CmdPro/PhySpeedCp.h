// PHY link speed processor (-PhySetLinkSpeed).
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

class AdpPhySetLinkSpeedCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    // The direct command with the PHY in mailbox byte 0 and the speed in byte 1.
    int sendSetLinkSpeed(uint32_t opcode, void* buffer, uint8_t phy, uint8_t speed, CpController* cp);
};
