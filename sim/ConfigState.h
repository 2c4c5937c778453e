// The controller's configuration as the state holds it:
//   "arrays": [ { "ref", "drives": [deviceId...], "sizeBlocks" (per drive; default:
//                 smallest coerced size of the members), "guid" (its identity, given
//                 when a member first leaves it or a record names it), "revertTo": [ {
//                 "row", "holder" (the revertible spare's serial), "enclosureId", "slot",
//                 "spare", "arrays" (spareNamed) }: the copy backs its rows owe ] } ]
//   "virtualDrives": [ { "targetId", "raidLevel", "arrays": [ref...], ... } ] (sim/dcmd_cfg.h)
//   "spares": [ { "deviceId", "dedicatedTo": [ref...], "revertible", "affinity" } ]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimCore.h"

namespace simcfg {

// The array under `key` of an object, or an empty one; a reference, never a copy.
const sim::Json& arr(const sim::Json& j, const char* key);

// The controller's configuration, its "arrays", "virtualDrives" and "spares" made
// arrays where they are missing or of another kind.
sim::Json& configOf(sim::Json& controller);

// One span of a virtual drive, per drive of its array.
struct Span {
    uint16_t arrayRef;
    uint64_t start;
    uint64_t blocks;
};

struct Vd {
    sim::Json json;  // the virtual drive's own entry
    uint8_t targetId;
    uint16_t sequence;
    uint8_t level;
    uint8_t drivesPerSpan;
    std::vector<Span> spans;
    uint64_t size;  // user blocks
};

// Virtual drives of a configuration with their spans and sizes, in configuration order.
std::vector<Vd> virtualDrives(sim::Json& controller, const sim::Json& config);

// The user blocks of a span of `n` drives of `perDrive` blocks each at the RAID level.
uint64_t userSize(uint8_t level, uint8_t n, uint64_t perDrive);

// The user blocks of the controller's SSD cache drives.
uint64_t cacheBlocks(sim::Json& controller);

// The limits the controller reports in its information record and holds every new
// configuration to, from its "info": "maxArms" (drives per span), "maxSpans" (per
// virtual drive), "maxArrays", "maxLds", "maxLdsPerArray" (0: 16), "minStripCode",
// "maxStripCode".
struct Limits {
    unsigned maxArms, maxSpans, maxArrays, maxLds, maxLdsPerArray, minStrip, maxStrip;
    // Virtual drives an array may carry: the record's byte, 16 when it is 0.
    unsigned ldsPerArray() const { return maxLdsPerArray ? maxLdsPerArray : 16; }
};
Limits limitsOf(const sim::Json& controller);

// The controller's configuration as it is, without making any of its members.
const sim::Json& configIn(const sim::Json& controller);

// The array (in the controller's configuration) that holds the drive as a member, or null.
sim::Json* arrayOf(sim::Json& controller, uint16_t deviceId);
// The virtual drive of that target id, or null.
sim::Json* findVirtualDrive(sim::Json& controller, uint8_t targetId);
// Whether the controller has the virtual drive of that target id.
bool virtualDriveExists(const sim::Json& controller, uint16_t targetId);

// Configured device ids of a configuration (array members and spares).
bool isConfigured(const sim::Json& config, uint16_t deviceId);

// Per-drive size of an array.
uint64_t arraySize(sim::Json& controller, const sim::Json& array);
// The smallest coerced size among the array's members present (0: none).
uint64_t smallestMember(sim::Json& controller, const sim::Json& array);

// The cache policy (write back, adaptive read ahead, direct) of a virtual drive that names none.
constexpr uint8_t kDefaultCachePolicy = 0x0D;
// The cache policy in effect on a virtual drive: as created, its default one.
inline uint8_t currentCacheOf(const sim::Json& vd) {
    return vd.value("currentCache", vd.value("defaultCache", kDefaultCachePolicy));
}

// A hot spare's record, built from a request: the drive, the flags byte (bit 0 dedicated,
// bit 1 revertible, bit 2 enclosure affinity) and the arrays it is for. A spare is dedicated
// when bit 0 is set or it names arrays, and a dedicated one names 1 to 16 of them:
// kStInvalidParameter, with `out` untouched, for another shape.
int spareRecord(uint16_t deviceId, uint8_t flags, const std::vector<uint16_t>& arrays, sim::Json& out);
// Whether a spare's record is of a dedicated spare (one that names arrays).
bool dedicatedSpare(const sim::Json& spare);

// An array's identity ("guid"), which it takes when first needed: the controller's library
// id and a count, so that no other array, here or on another controller, has it.
std::string guidOf(sim::Json& controller, sim::Json& array);

// A spare's record kept while the drive is no spare (a copy back's source, a copy's
// destination, a spare moved away): {"spare": the record, "arrays": the identities of the
// arrays it is dedicated to}, which outlast their numbers.
sim::Json spareNamed(sim::Json& controller, const sim::Json& spare);
// The spare's record `named` (spareNamed) read afresh: its arrays as they stand now; null
// when it was dedicated and none of its arrays is left.
sim::Json spareRead(const sim::Json& controller, const sim::Json& named);

}  // namespace simcfg
