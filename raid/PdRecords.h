// Firmware records of a physical drive: the drive information record, its
// progress record and the shared progress entry. Little-endian, packed.
#pragma once
#include "raid/RecordView.h"
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Progress of one background operation: 65535 = complete.
struct ProgressEntry {
    uint16_t progress;
    uint16_t elapsed;  // seconds
};

// Drive information (direct command 0x02020000), 512 bytes.
struct PdInfo {
    uint16_t deviceId;                  // 0
    uint16_t sequenceNumber;            // 2
    uint8_t inquiry[96];                // 4: standard inquiry data
    uint8_t vpd83First[64];             // 100: device identification page, first part
    uint8_t notSupported;               // 164
    uint8_t scsiDeviceType;             // 165: 0 disk, 1 tape
    uint8_t connectedPort;              // 166
    uint8_t deviceSpeed;                // 167
    uint32_t mediaErrorCount;           // 168
    uint32_t otherErrorCount;           // 172
    uint32_t predictiveFailureCount;    // 176
    uint32_t lastPredictiveFailureSeq;  // 180
    uint16_t fwState;                   // 184
    uint8_t reserved186;
    uint8_t linkSpeed;      // 187: active path (path 0 when none is passive)
    uint8_t ddfFlags;       // 188: bits 1-4 unusable, bit 4 foreign, bit 2 spare test
    uint8_t interfaceCode;  // 189: high nibble
    uint8_t reserved190[2];
    uint8_t pathCount;      // 192
    uint8_t pathFlags;      // 193: low nibble passive paths, bit 7 wide port
    uint8_t portNumber[2];  // 194
    uint8_t reserved196[4];
    uint64_t sasAddress[4];   // 200: per path; the drives here use the first two
    uint64_t rawSize;         // 232
    uint64_t nonCoercedSize;  // 240
    uint64_t coercedSize;     // 248
    uint16_t enclosureId;     // 256: 0xFFFF none
    uint8_t enclosureIndex;   // 258
    uint8_t slotNumber;       // 259
    uint8_t runningOps;       // 260: bit 0 rebuild, 1 patrol read, 2 clear
    uint8_t reserved261[3];
    ProgressEntry progress[3];  // 264: rebuild, patrol read, clear
    uint8_t reserved276[18];
    uint8_t vpd83Second[64];    // 294
    uint8_t powerState;         // 358: 0 spun up, 255 transition
    uint8_t enclosurePosition;  // 359
    uint8_t reserved360;
    uint8_t flags361;  // 361
    uint8_t flags362;  // 362
    uint8_t reserved363;
    uint16_t relatedDeviceId;  // 364
    uint16_t partnerDeviceId;  // 366
    uint8_t security;          // 368
    uint8_t reserved369;
    uint8_t mediaType;            // 370: 0 hard disk
    uint8_t notCertified;         // 371
    uint8_t bridgeVendor[8];      // 372
    uint8_t bridgeProductId[16];  // 380
    uint8_t bridgeRevision[4];    // 396
    uint8_t sasSataBridge;        // 400
    uint8_t idInterfaceCode;      // 401: 2 SAS, 3 SATA
    uint8_t temperature;          // 402: 255 not reported
    uint8_t reserved403;
    uint16_t userDataPerLba;  // 404
    uint8_t reserved406[2];
    uint8_t piFlags;   // 408
    uint8_t flags409;  // 409
    uint8_t reserved410[2];
    uint16_t diagYear;  // 412
    uint8_t diagMonth;  // 414: 0 never
    uint8_t diagDay;
    uint8_t diagHour;
    uint8_t diagMinute;
    uint8_t diagSecond;
    uint8_t reserved419;
    uint8_t shieldCounter;   // 420
    uint8_t otherLinkSpeed;  // 421
    uint8_t reserved422[90];
};

// Operation bits of the progress record's running and paused words.
enum : uint32_t {
    PD_OP_REBUILD = 1u << 0,
    PD_OP_PATROL_READ = 1u << 1,
    PD_OP_CLEAR = 1u << 2,
    PD_OP_COPYBACK = 1u << 3,
    PD_OP_ERASE = 1u << 4,
};

// Drive progress (direct command 0x02060000), 32 bytes.
struct PdProgress {
    uint32_t running;          // bit 0 rebuild, 1 patrol read, 2 clear, 3 copyback, 4 erase
    ProgressEntry rebuild;     // 4: rebuild or copyback
    ProgressEntry patrolRead;  // 8
    ProgressEntry clear;       // 12: clear or secure erase
    uint32_t paused;           // 16
    uint8_t reserved20[12];
};

#pragma pack(pop)

static_assert(sizeof(PdInfo) == 512, "PdInfo size");
static_assert(offsetof(PdInfo, fwState) == 184, "PdInfo state");
static_assert(offsetof(PdInfo, sasAddress) == 200, "PdInfo sas");
static_assert(offsetof(PdInfo, enclosureId) == 256, "PdInfo enclosure");
static_assert(offsetof(PdInfo, runningOps) == 260 && offsetof(PdInfo, progress) == 264, "PdInfo progress");
static_assert(offsetof(PdInfo, vpd83Second) == 294, "PdInfo vpd");
static_assert(offsetof(PdInfo, security) == 368, "PdInfo security");
static_assert(offsetof(PdInfo, sasSataBridge) == 400, "PdInfo bridge");
static_assert(offsetof(PdInfo, piFlags) == 408, "PdInfo pi");
static_assert(offsetof(PdInfo, diagMonth) == 414, "PdInfo diag");
static_assert(offsetof(PdInfo, otherLinkSpeed) == 421, "PdInfo link");
static_assert(sizeof(PdProgress) == 32, "PdProgress size");
static_assert(offsetof(PdProgress, paused) == 16, "PdProgress paused");

// The records over the bytes of a buffer the controller filled.
// The drive's reference in a mailbox: device id, then sequence number.
inline uint32_t pdRefOf(const PdInfo& info) { return info.deviceId | static_cast<uint32_t>(info.sequenceNumber) << 16; }
