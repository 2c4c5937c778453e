// Firmware terminal log processor (-FwTermLog).
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

// readLogBlock takes its length as 16 bits and its offset as 32, so one call can ask for at most
// 65,535 bytes.
class AdpTTYLogCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    int runAction(CpController* cp, uint8_t action);
    int readLogBlock(uint16_t length, uint32_t offset, uint8_t* buffer, CpController* cp);
};
