// Firmware records of a virtual drive. Little-endian, packed.
#pragma once
#include "raid/RecordView.h"
#include "raid/PdRecords.h"

#pragma pack(push, 1)

// First 32 bytes of LdInfo and of a configuration LD record.
struct LdProperties {
    uint8_t targetId;  // 0
    uint8_t reserved1;
    uint16_t sequence;           // 2
    char name[16];               // 4
    uint8_t defaultCachePolicy;  // 20
    uint8_t accessPolicy;        // 21: 0 RW, 2 RO, 3 blocked
    uint8_t diskCachePolicy;     // 22
    uint8_t currentCachePolicy;  // 23
    uint8_t bgiDisabled;         // 24
    uint8_t snapshotFlags;       // 25: bit 0 auto snapshot, bit 1 delete oldest
    uint8_t defaultPowerPolicy;  // 26
    uint8_t currentPowerPolicy;  // 27
    uint8_t reserved28[4];
};

// Bytes 32 to 63 of LdInfo and of a configuration LD record.
struct LdParameters {
    uint8_t primaryRaidLevel;    // 0
    uint8_t raidQualifier;       // 1
    uint8_t secondaryRaidLevel;  // 2
    uint8_t stripSize;           // 3
    uint8_t drivesPerSpan;       // 4
    uint8_t spanDepth;           // 5
    uint8_t state;               // 6: 0 offline, 1 partially degraded, 2 degraded, 3 optimal
    uint8_t initState;           // 7
    uint8_t consistent;          // 8
    uint8_t reserved9;
    uint8_t encryptionType;    // 10
    uint8_t preservedCache;    // 11
    uint8_t badBlocksExist;    // 12
    uint8_t snapshotsEnabled;  // 13
    uint8_t reserved14;
    uint8_t isSscd;               // 15
    uint8_t powerCaps;            // 16
    uint8_t piType;               // 17
    uint8_t sscdOffline;          // 18
    uint8_t currentAccessPolicy;  // 19
    uint8_t reserved20[12];
};

// One span of a virtual drive, 24 bytes.
struct SpanRecord {
    uint64_t startBlock;
    uint64_t blockCount;
    uint16_t arrayRef;
    uint8_t reserved[6];
};

// Operation bits of the running and paused words of the records below.
enum : uint32_t {
    LD_OP_CC = 1u << 0,
    LD_OP_BGI = 1u << 1,
    LD_OP_FGI = 1u << 2,
    LD_OP_RECONSTRUCTION = 1u << 3,
    LD_OP_ERASE = 1u << 4,
};

// Virtual-drive information (direct command 0x03020000), 384 bytes.
struct LdInfo {
    static constexpr unsigned SPANS = 8;

    LdProperties properties;       // 0
    LdParameters parameters;       // 32
    SpanRecord spans[SPANS];       // 64
    uint64_t size;                 // 256
    uint32_t running;              // 264: LD_OP_ bits CC, BGI, FGI, reconstruction
    ProgressEntry cc;              // 268
    ProgressEntry bgi;             // 272
    ProgressEntry fgi;             // 276
    ProgressEntry reconstruction;  // 280
    uint8_t reserved284[16];
    uint16_t ownerDeviceId;  // 300
    uint8_t reserved302;
    uint8_t flags303;           // 303: bit 0 snapshot repository
    uint8_t deviceIdImage[64];  // 304: image of the drive's device identification page
    uint8_t reserved368[16];
};

// Virtual-drive progress (direct command 0x03080000), 36 bytes.
struct LdProgress {
    uint32_t running;              // LD_OP_ bits: CC, BGI, FGI, reconstruction, secure erase
    ProgressEntry cc;              // 4: CC or secure erase
    ProgressEntry bgi;             // 8
    ProgressEntry fgi;             // 12
    ProgressEntry reconstruction;  // 16
    uint8_t reserved20[4];
    uint32_t paused;  // 24
    uint8_t reserved28[8];
};

// Reconstruction request (direct command 0x03070100), 136 bytes.
struct ReconstructionRequest {
    uint32_t vdRef;
    uint8_t mode;
    uint8_t newRaidLevel;
    uint8_t driveCount;
    uint8_t extra;
    struct {
        uint16_t deviceId;
        uint16_t sequence;
    } drives[32];
};

#pragma pack(pop)

static_assert(sizeof(LdProperties) == 32, "LdProperties size");
static_assert(sizeof(LdParameters) == 32, "LdParameters size");
static_assert(sizeof(LdInfo) == 384, "LdInfo size");
static_assert(offsetof(LdInfo, size) == 256, "LdInfo size field");
static_assert(offsetof(LdInfo, running) == 264 && offsetof(LdInfo, cc) == 268, "LdInfo progress");
static_assert(offsetof(LdInfo, ownerDeviceId) == 300, "LdInfo owner");
static_assert(offsetof(LdInfo, flags303) == 303, "LdInfo flags");
static_assert(offsetof(LdInfo, deviceIdImage) == 304 && offsetof(LdInfo, reserved368) == 368, "LdInfo image");
static_assert(sizeof(SpanRecord) == 24, "SpanRecord size");
static_assert(sizeof(LdProgress) == 36, "LdProgress size");
static_assert(offsetof(LdProgress, reconstruction) == 16 && offsetof(LdProgress, paused) == 24, "LdProgress fields");
static_assert(sizeof(ReconstructionRequest) == 136, "ReconstructionRequest size");

// The records over the bytes of a buffer the controller filled.
