// The firmware's configuration record: a header, then the array, LD and
// spare sections. Little-endian, packed.
#pragma once
#include "raid/RecordView.h"
#include "raid/LdRecords.h"

#pragma pack(push, 1)

struct ConfigRecord {
    uint32_t size;  // total bytes, header included
    uint16_t arrayCount;
    uint16_t arrayRecordSize;  // 288
    uint16_t ldCount;
    uint16_t ldRecordSize;  // 256
    uint16_t spareCount;
    uint16_t spareRecordSize;  // 40
    uint8_t reserved[16];
};

struct ArrayDriveEntry {
    uint16_t deviceId;  // 0xFFFF: empty position
    uint16_t sequence;
    uint16_t fwState;
    uint8_t reserved[2];
};

struct ArrayRecord {
    uint64_t size;       // blocks per drive
    uint8_t driveCount;  // at most 32
    uint8_t reserved9;
    uint16_t arrayRef;
    uint8_t reserved12[20];
    ArrayDriveEntry drives[32];
};

struct LdRecord {
    LdProperties properties;
    LdParameters parameters;
    SpanRecord spans[8];
};

struct SpareRecord {
    uint16_t deviceId;
    uint16_t sequence;
    uint8_t flags;  // bit 0 dedicated, bit 1 revertible, bit 2 enclosure affinity
    uint8_t reserved[2];
    uint8_t arrayCount;  // at most 16
    uint16_t arrayRefs[16];
};

// Reply of the foreign-configuration scan, 196 bytes.
struct ForeignScanRecord {
    uint32_t count;
    uint8_t rest[192];
};

#pragma pack(pop)

static_assert(sizeof(ConfigRecord) == 32, "ConfigRecord header size");
static_assert(sizeof(ArrayRecord) == 288, "ArrayRecord size");
static_assert(sizeof(LdRecord) == 256, "LdRecord size");
static_assert(sizeof(SpareRecord) == 40, "SpareRecord size");
static_assert(sizeof(ForeignScanRecord) == 196, "ForeignScanRecord size");

// Section access by the header's size fields.
inline uint8_t* cfgArraySection(ConfigRecord* c) { return reinterpret_cast<uint8_t*>(c) + 32; }
inline uint8_t* cfgLdSection(ConfigRecord* c) {
    return cfgArraySection(c) + static_cast<uint32_t>(c->arrayCount) * c->arrayRecordSize;
}
inline uint8_t* cfgSpareSection(ConfigRecord* c) {
    return cfgLdSection(c) + static_cast<uint32_t>(c->ldCount) * c->ldRecordSize;
}
inline ArrayRecord* cfgArray(ConfigRecord* c, unsigned i) {
    return reinterpret_cast<ArrayRecord*>(cfgArraySection(c) + i * 288u);
}
inline LdRecord* cfgLd(ConfigRecord* c, unsigned i) { return reinterpret_cast<LdRecord*>(cfgLdSection(c) + i * 256u); }
inline SpareRecord* cfgSpare(ConfigRecord* c, unsigned i) {
    return reinterpret_cast<SpareRecord*>(cfgSpareSection(c) + i * 40u);
}
// Size of a well-formed record with the given counts.
inline uint32_t cfgRecordSize(uint32_t arrays, uint32_t lds, uint32_t spares) {
    return 32 + 288 * arrays + 256 * lds + 40 * spares;
}
// True when every section the header names lies within `size` bytes.
inline bool cfgRecordFits(const ConfigRecord* c, uint32_t size) {
    if (size < 32) return false;
    uint64_t lds = 32 + static_cast<uint64_t>(c->arrayCount) * c->arrayRecordSize;
    uint64_t spares = lds + static_cast<uint64_t>(c->ldCount) * c->ldRecordSize;
    return 32 + static_cast<uint64_t>(c->arrayCount) * 288 <= size &&
           lds + static_cast<uint64_t>(c->ldCount) * 256 <= size &&
           spares + static_cast<uint64_t>(c->spareCount) * 40 <= size;
}
