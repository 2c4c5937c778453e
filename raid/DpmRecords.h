// Firmware records of the drive performance monitor: its configuration and a drive's
// statistics summary. Little-endian, packed.
#pragma once
#include "raid/RecordView.h"
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Monitor configuration, 16 bytes.
struct DpmConfig {
    uint8_t enabled;  // 0
    uint8_t reserved1;
    uint16_t maxAveragingCommands;  // 2
    uint16_t maxLatencyCommands;    // 4
    uint8_t reserved6[2];
    uint32_t unitsPerSecond;  // 8: the time unit of the statistics
    uint8_t reserved12[4];
};

// A drive's statistics summary, 56 bytes.
struct DpmSummary {
    uint32_t iops;               // 0
    uint32_t transferRate;       // 4: 1/1024 MB/s
    uint32_t responseTime;       // 8: time units
    uint32_t queueDepth;         // 12
    uint64_t sectorsRead;        // 16
    uint64_t sectorsWritten;     // 24
    uint64_t sectorsWrittenFua;  // 32
    uint32_t commands[3];        // 40: read, write, write FUA; 0xFFFFFFFF not available
    uint32_t flushCommands;      // 52
};

#pragma pack(pop)

static_assert(sizeof(DpmConfig) == 16 && offsetof(DpmConfig, unitsPerSecond) == 8, "DPM configuration");
static_assert(sizeof(DpmSummary) == 56 && offsetof(DpmSummary, sectorsRead) == 16 &&
                  offsetof(DpmSummary, commands) == 40 && offsetof(DpmSummary, flushCommands) == 52,
              "DPM summary");
