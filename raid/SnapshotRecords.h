// Snapshot information record of one source drive (direct command 0x030F0800): a header,
// then the snapshot entries, then the view entries; the view list (0x030F0A00) and the
// view record (0x030F0900). Little-endian, packed.
#pragma once
#include "raid/RecordView.h"
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Time stamp, 8 bytes.
struct SnapshotTimeStamp {
    uint16_t year;   // 0
    uint8_t month;   // 2
    uint8_t day;     // 3
    uint8_t hour;    // 4
    uint8_t minute;  // 5
    uint8_t second;  // 6
    uint8_t reserved7;
};

struct SnapshotInfoHeader {
    uint8_t reserved0[16];
    uint64_t sourceSize;         // 16: sectors
    uint8_t repositoryTargetId;  // 24
    uint8_t reserved25[7];
    uint8_t snapshotCount;    // 32
    uint8_t viewCount;        // 33
    uint8_t state;            // 34: 0 operational
    uint8_t sourceTargetId;   // 35
    uint16_t repositoryLeft;  // 36: fraction of 65535
    uint8_t reserved38[18];
};

struct SnapshotEntry {
    uint8_t reserved0[4];
    SnapshotTimeStamp time;  // 4
    uint8_t name[16];        // 12
    uint8_t reserved28[44];
    uint16_t rollbackProgress;  // 72: fraction of 65535
    uint8_t reserved74[2];
    uint8_t status;      // 76: 0 offline, 1 partially degraded, 2 degraded, else optimal
    uint8_t state;       // 77: 0 normal, else rollback
    uint16_t spaceUsed;  // 78: fraction of 65535
    uint8_t reserved80[8];
};

// A view entry of the record; also the view record of the view list.
struct SnapshotView {
    uint8_t reserved0[4];
    SnapshotTimeStamp snapshotTime;  // 4
    uint8_t snapshotName[16];        // 12
    uint8_t reserved28[4];
    uint64_t capacity;          // 32: sectors
    uint8_t name[16];           // 40
    SnapshotTimeStamp created;  // 56
    uint8_t accessPolicy;       // 64: 0 read/write, 2 read-only, 3 blocked
    uint8_t targetId;           // 65
    uint8_t reserved66[6];
    uint8_t deviceIdImage[64];  // 72: image of the view's device identification page (view record)
    uint8_t reserved136;
    uint8_t status;      // 137
    uint16_t spaceUsed;  // 138: fraction of 65535
    uint8_t reserved140[4];
};

// The header of the view list: the count, then from 8 the view records.
struct ViewListHeader {
    uint8_t reserved0[4];
    uint32_t count;  // 4
};

#pragma pack(pop)

static_assert(sizeof(SnapshotTimeStamp) == 8 && offsetof(SnapshotTimeStamp, month) == 2 &&
                  offsetof(SnapshotTimeStamp, second) == 6,
              "SnapshotTimeStamp layout");
static_assert(sizeof(SnapshotInfoHeader) == 56, "SnapshotInfoHeader size");
static_assert(offsetof(SnapshotInfoHeader, snapshotCount) == 32, "SnapshotInfoHeader counts");
static_assert(sizeof(SnapshotEntry) == 88, "SnapshotEntry size");
static_assert(offsetof(SnapshotEntry, time) == 4, "SnapshotEntry time");
static_assert(offsetof(SnapshotEntry, rollbackProgress) == 72, "SnapshotEntry progress");
static_assert(sizeof(SnapshotView) == 144, "SnapshotView size");
static_assert(offsetof(SnapshotView, snapshotTime) == 4 && offsetof(SnapshotView, created) == 56, "SnapshotView times");
static_assert(offsetof(SnapshotView, accessPolicy) == 64, "SnapshotView policy");
static_assert(offsetof(SnapshotView, deviceIdImage) == 72, "SnapshotView image");
static_assert(offsetof(SnapshotView, status) == 137, "SnapshotView status");
static_assert(sizeof(ViewListHeader) == 8 && offsetof(ViewListHeader, count) == 4, "ViewListHeader layout");

// The entry tables that follow the header of a record.
inline const SnapshotEntry* snapshotEntries(const uint8_t* record) {
    return reinterpret_cast<const SnapshotEntry*>(record + sizeof(SnapshotInfoHeader));
}
inline const SnapshotView* snapshotViews(const uint8_t* record) {
    return reinterpret_cast<const SnapshotView*>(record + sizeof(SnapshotInfoHeader) +
                                                 sizeof(SnapshotEntry) *
                                                     recordAt<SnapshotInfoHeader>(record).snapshotCount);
}
