// -Snapshot processor: snapshots of virtual drives, their views and the
// information displays.
#pragma once
#include <cstdint>

#include "CpMgmt/CommandProcessor.h"

class SnapShotCp : public CommandProcessor {
public:
    static CommandProcessor* create(unsigned short key);
    static ArrayList<unsigned short>* commandCodes();
    int process(CpController* cp, ParsedObject* record) override;
    // Takes the snapshot with each listed disk's volume locked and flushed
    // around it; the take-snapshot status.
    static int flushDiskCache(CpController* cp, uint32_t mbox0, uint8_t* blocks, int length,
                              const char* const* diskNumbers, int diskCount);
};
