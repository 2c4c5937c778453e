// The results block of the performance monitor: the cache metrics (a header, then the
// per-drive cache records and the SSD-cache records), and at the offset the block's
// first word names, the overall metrics (a header, then the per-drive records).
// Little-endian, packed.
#pragma once
#include "raid/RecordView.h"
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Command counts by size: up to 512 bytes, 4 KB, 16 KB, 64 KB, 256 KB and above.
struct PerfSizeCounts {
    uint32_t count[6];
};

// Command counts by randomness: sequential, up to 64 KB, 512 KB, 16 MB, 256 MB, 1 GB and above.
struct PerfRandomCounts {
    uint32_t count[7];
};

// SSD-cache window counts by accesses: none, up to 100, 500, 1K, 5K, 10K, 50K, 100K, 500K, 1M and above.
struct PerfAccessCounts {
    int32_t count[11];
};

struct PerfCacheHeader {
    uint32_t overallOffset;         // 0: where the overall metrics begin
    uint32_t collectionPeriod;      // 4: seconds; 0 none to report
    uint32_t avgDirtyCache;         // 8: percent of the cache
    uint32_t avgCacheUsed;          // 12: percent of the cache
    uint32_t readAheadCache;        // 16: MB
    uint32_t readAheadSsc;          // 20: MB
    uint32_t unusedReadAheadCache;  // 24: MB
    uint32_t unusedReadAheadSsc;    // 28: MB
    uint32_t flushBlockTime;        // 32: ms
    uint16_t sscCount;              // 36: SSD-cache records
    uint16_t cacheCount;            // 38: cache records, which come first
};

struct PerfCacheRecord {
    uint8_t targetId;
    uint8_t reserved1[7];
    PerfSizeCounts cacheReads;   // 8
    PerfSizeCounts cacheWrites;  // 32
    PerfSizeCounts sscReads;     // 56
    PerfSizeCounts sscWrites;    // 80
};

struct PerfSscRecord {
    uint8_t targetId;
    uint8_t reserved1[3];
    int32_t windowsAllocated;  // 4
    int32_t newWindows;        // 8: in this collection period
    uint8_t cacheLinesInUse;   // 12
    uint8_t reserved13[3];
    int32_t windowsWithLines;        // 16
    int32_t reads;                   // 20
    int32_t writes;                  // 24
    PerfAccessCounts readAccesses;   // 28
    PerfAccessCounts writeAccesses;  // 72
};

struct PerfOverallHeader {
    uint32_t bytes;             // 0: of the records that follow
    uint32_t collectionPeriod;  // 4: seconds; 0 none to report
};

struct PerfOverallRecord {
    uint8_t targetId;
    uint8_t reserved1;
    uint16_t idleTime;  // 2: seconds
    uint8_t reserved4[4];
    uint32_t readMb;                   // 8
    uint32_t writeMb;                  // 12
    PerfSizeCounts readSizes;          // 16
    PerfSizeCounts writeSizes;         // 40
    PerfRandomCounts readRandomness;   // 64
    PerfRandomCounts writeRandomness;  // 92
};

#pragma pack(pop)

static_assert(sizeof(PerfCacheHeader) == 40 && offsetof(PerfCacheHeader, sscCount) == 36, "cache metrics header");
static_assert(sizeof(PerfCacheRecord) == 104 && offsetof(PerfCacheRecord, sscWrites) == 80, "cache record");
static_assert(sizeof(PerfSscRecord) == 116 && offsetof(PerfSscRecord, readAccesses) == 28 &&
                  offsetof(PerfSscRecord, writeAccesses) == 72,
              "SSD-cache record");
static_assert(sizeof(PerfOverallHeader) == 8, "overall metrics header");
static_assert(sizeof(PerfOverallRecord) == 120 && offsetof(PerfOverallRecord, readRandomness) == 64 &&
                  offsetof(PerfOverallRecord, writeRandomness) == 92,
              "overall record");
