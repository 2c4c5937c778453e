// Drive performance statistics processor (-DpmStat).
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"
#include "util/CppStr.h"

class PhysicalDevice;

class DpmStatCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short oemId);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;

    // Table writers: 0, or -1 when the drive's statistics cannot be read. unitsPerSecond
    // turns response-time counts into seconds.
    int showRunningAverages(PhysicalDevice* pd, uint16_t enclosureId, uint8_t slot, uint32_t unitsPerSecond);
    int showLongestCommands(PhysicalDevice* pd, uint32_t unitsPerSecond);
    int showHistogram(PhysicalDevice* pd);
    int showExtended(PhysicalDevice* pd);
};

// Orders drives by enclosure id, then slot; unreadable values compare equal.
int comparePdByLocation(PhysicalDevice* a, PhysicalDevice* b);
// "yy-mm-dd,hh:mm:ss " of a time stamp in seconds since 2000-01-01.
string formatDpmTime(uint32_t stamp);
