// The argument area of an event record (96 bytes at offset 32), one layout per argument
// type. Offsets below are from the start of the area. Little-endian, packed.
#pragma once
#include "raid/RecordView.h"
#include <cstddef>
#include <cstdint>

#include "raid/EventLog.h"

#pragma pack(push, 1)

// A drive as an event names it.
struct EventPdRef {
    uint16_t deviceId;
    uint8_t enclosureIndex;
    uint8_t slotNumber;
};

// A virtual drive as an event names it: the target id with the byte after it.
struct EventLdRef {
    uint16_t targetId;
    uint16_t sequence;
};

// The properties of a virtual drive as an event carries them.
struct EventLdProps {
    char name[16];
    uint8_t defaultCachePolicy;  // 16
    uint8_t accessPolicy;        // 17
    uint8_t diskCachePolicy;     // 18
    uint8_t currentCachePolicy;  // 19
    uint8_t bgiDisabled;         // 20
    uint8_t reserved21[11];
};

// Type 1: a drive's CDB and sense data.
struct EventArgCdbSense {
    EventPdRef pd;
    uint8_t cdbLength;    // 4
    uint8_t senseLength;  // 5
    uint8_t reserved6[2];
    uint8_t cdb[16];    // 8
    uint8_t sense[64];  // 24
};

// Types 2, 3, 5 and 8: a virtual drive, then one or two values.
struct EventArgLd {
    EventLdRef ld;
    uint32_t value;   // 4: count (3), previous owner (5), previous state (8)
    uint32_t value2;  // 8: new owner (5), new state (8)
};

// Types 4 and 9: a block of a virtual drive.
struct EventArgLdBlock {
    uint64_t block;  // LBA (4), strip (9)
    EventLdRef ld;   // 8
};

// Type 6: a block of a virtual drive on one of its drives.
struct EventArgLdPdBlock {
    uint64_t vdLba;
    uint64_t pdLba;  // 8
    EventLdRef ld;   // 16
    EventPdRef pd;   // 20
};

// Types 10, 11, 15, 23 and 28: a drive, then one or two values.
struct EventArgPd {
    EventPdRef pd;
    uint32_t value;   // 4: error (11), previous state (15), index (23), array (28)
    uint32_t value2;  // 8: new state (15), row (28)
};

// Types 12 and 13: a block of a drive (and its virtual drive).
struct EventArgPdBlock {
    uint64_t lba;
    EventPdRef pd;  // 8
    EventLdRef ld;  // 12: type 13
};

// Type 16: PCI identifiers.
struct EventArgPci {
    uint16_t vendorId;
    uint16_t deviceId;
    uint16_t subVendorId;
    uint16_t subDeviceId;
};

// Types 17, 19, 20, 27 and 34: one or two values, then text.
struct EventArgValues {
    uint32_t value;   // rate (17), time (19), ECAR register (20), port (27)
    uint32_t value2;  // 4: power-on seconds (19), ELOG register (20), PHY (27), redundant path (34)
    char text[88];    // 8: description (20)
};

// Type 24: a diagnostic.
struct EventArgDiag {
    uint32_t passCount;
    char name[92];  // 4
};

// Type 25: a diagnostic's failure.
struct EventArgDiagFailure {
    uint32_t passCount;
    uint32_t failureOffset;  // 4
    uint8_t goodData;        // 8
    uint8_t badData;         // 9
    uint8_t reserved10[2];
    char name[84];  // 12
};

// Type 21: a virtual drive's properties before and after a change.
struct EventArgLdProps {
    EventLdRef ld;
    uint8_t reserved4[4];
    EventLdProps before;  // 8
    EventLdProps after;   // 40
};

// Type 22: a hot spare.
struct EventArgSpare {
    EventPdRef pd;
    uint8_t reserved4[4];
    uint8_t spareType;  // 8: bit 0 dedicated, 1 revertible, 2 enclosure affinity
    uint8_t reserved9[2];
    uint8_t arrayCount;   // 11
    uint16_t arrays[42];  // 12: to the end of the area
};

// Type 26: a bad block of a drive and where it went.
struct EventArgBadLba {
    uint64_t badLba;
    uint64_t remappedLba;  // 8
    EventPdRef pd;         // 16
};

// Type 29: a SAS device.
struct EventArgSasDevice {
    uint16_t deviceId;
    uint16_t enclosureId;    // 2
    uint8_t enclosureIndex;  // 4
    uint8_t slotNumber;      // 5
    uint8_t reserved6[2];
    uint64_t sasAddress;   // 8
    uint64_t sasAddress2;  // 16
};

#pragma pack(pop)

static_assert(sizeof(EventLdProps) == 32, "event virtual-drive properties");
static_assert(sizeof(EventArgCdbSense) == 88 && offsetof(EventArgCdbSense, sense) == 24, "event CDB and sense");
static_assert(offsetof(EventArgLdPdBlock, pd) == 20, "event block of a virtual drive on a drive");
static_assert(offsetof(EventArgPdBlock, ld) == 12, "event block of a drive");
static_assert(sizeof(EventArgValues) == 96, "event values");
static_assert(sizeof(EventArgDiag) == 96 && sizeof(EventArgDiagFailure) == 96, "event diagnostics");
static_assert(sizeof(EventArgLdProps) == 72, "event virtual-drive properties change");
static_assert(sizeof(EventArgSpare) == 96 && offsetof(EventArgSpare, spareType) == 8 &&
                  offsetof(EventArgSpare, arrays) == 12,
              "event hot spare");
static_assert(offsetof(EventArgSasDevice, sasAddress2) == 16, "event SAS device");
static_assert(offsetof(EventRecord, args) == 32, "event argument area");

// The argument area of an event read as the layout of its type.
template <typename Args>
inline const Args& eventArgs(const EventRecord& event) {
    static_assert(sizeof(Args) <= sizeof event.args, "event arguments");
    return recordAt<Args>(event.args);
}
