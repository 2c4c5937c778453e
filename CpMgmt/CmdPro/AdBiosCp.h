// Adapter BIOS processor (-AdpBIOS): works on the BIOS record directly.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

class AdpBiosCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    AdpBiosCp();
    int process(CpController* cp, ParsedObject* record) override;
    // One direct command with the 64-byte record; the write sets the checksum first.
    int transferBiosData(uint32_t opcode, uint8_t* buffer, CpController* cp);

private:
    uint8_t biosData[64];
};
