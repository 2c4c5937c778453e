// Bad-block table counts of virtual drives (-GetBbtEntries).
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

class VirtualDisk;

class LdBbtEntriesCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdBbtEntriesCp() override {}
    int process(CpController* cp, ParsedObject* record) override;

    // One drive's counts (firmware command 0x030E0100), printed; the firmware status.
    static int getBbtEntry(CpController* cp, uint32_t vdRef);
    // All drives' counts (firmware command 0x030E0200), printed; the firmware status.
    static int getBbtList(CpController* cp, ArrayList<VirtualDisk*>* sorted);
    static void printBbtEntry(const uint8_t* data, int number);
    static void printBbtList(const uint8_t* data, ArrayList<VirtualDisk*>* sorted);
};

class LdBBMClearCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short variant);
    static ArrayList<unsigned short>* commandCodes();
    ~LdBBMClearCp() override {}
    int process(CpController* cp, ParsedObject* record) override;
};
