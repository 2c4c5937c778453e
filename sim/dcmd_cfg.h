// Configuration of the simulated controller as firmware records.
//
// State keys read (controller["config"] or a foreign configuration's "config"):
//   "arrays": [ { "ref", "drives": [deviceId...], "sizeBlocks" (per drive; default:
//                 smallest coerced size of the members), "guid" (its identity, given
//                 when a member first leaves it) } ]
//   "virtualDrives": [ { "targetId", "sequence", "name", "raidLevel" (0, 1, 5, 6),
//                 "arrays": [ref...] (one span per array), "start" (first block of each
//                 span; default: after the virtual drives before it on that array),
//                 "blocksPerDrive" (default: the rest of the array), "state" (3 optimal),
//                 "stripCode" (7), "defaultCache", "currentCache", "access",
//                 "diskCache", "consistent", "powerPolicy", "lumidex" } ]
//   "spares": [ { "deviceId", "dedicatedTo": [ref...], "revertible", "affinity" } ]
#pragma once

#include <cstdint>
#include <vector>

#include "sim/SimCore.h"

namespace simcfg {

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

// The array under `key` of an object, or an empty one; a reference, never a copy.
const sim::Json& arr(const sim::Json& j, const char* key);

// The controller's configuration, its "arrays", "virtualDrives" and "spares" made
// arrays where they are missing or of another kind.
sim::Json& configOf(sim::Json& controller);

// Virtual drives of a configuration with their spans and sizes, in configuration order.
std::vector<Vd> virtualDrives(sim::Json& controller, const sim::Json& config);

// The user blocks of a span of `n` drives of `perDrive` blocks each at the RAID level.
uint64_t userSize(uint8_t level, uint8_t n, uint64_t perDrive);

// The user blocks of the controller's SSD cache drives.
uint64_t cacheBlocks(sim::Json& controller);

// Per-drive size of an array.
uint64_t arraySize(sim::Json& controller, const sim::Json& array);

// Writes the whole configuration record into `out` (bytes past its end are not written).
// `own`: the configuration is the controller's own (its virtual drives show the
// preserved cache the controller keeps for them), not a foreign or a mirror's one.
std::vector<uint8_t> configRecord(sim::Json& controller, const sim::Json& config, bool own = false);

// Writes the 32-byte properties and 32-byte parameters of a virtual drive at `at`.
void putLdHead(sim::Request& rq, size_t at, const Vd& vd);

// Configured device ids of a configuration (array members and spares).
bool isConfigured(const sim::Json& config, uint16_t deviceId);

// Applies a reconstruction or expansion that the virtual clock completed.
void finishReconstruction(sim::Json& system, sim::Json& controller, const sim::Json& op);

// What a drive that left its array carries on its disk ("onDisk", on the drive):
//   "guid": the configuration it belongs to (the same for every drive of the arrays
//       that share virtual drives), "arrayGuid": its array's identity (the array's "guid"),
//   "array", "row": its place, "state": the state it left in, "current": whether its
//       data was current when it left (its virtual drives offline, so nothing could be
//       written after), "leftAt": the sequence number of its removal event on this
//       controller (none once it moved to another),
//   "config": the arrays and virtual drives of that configuration as they were.
// Whether the drive's data is still current: it was when it left and none of its virtual
// drives came back into use since (a state change to other than offline in the event log).
bool dataCurrent(const sim::Json& controller, const sim::Json& onDisk);
// A drive whose configuration is not the controller's comes up foreign: it takes its row
// in the foreign configuration of its "guid" (made, rows empty, by its first drive).
void offerForeign(sim::Json& controller, sim::Json& drive, sim::Json onDisk);
// A foreign drive that leaves: its row of its foreign configuration is empty again, and a
// foreign configuration left without drives goes.
void withdrawForeign(sim::Json& controller, sim::Json& drive);

// A member whose array goes (its virtual drives deleted, the configuration cleared):
// unconfigured good, or unconfigured bad when it had failed, that change logged.
void leaveArray(sim::Json& system, sim::Json& controller, sim::Json& drive);

// False while a foreign configuration's drives are locked by a key the controller lacks.
bool foreignUnlocked(const sim::Json& controller, const sim::Json& foreign);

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

// What the configuration record holds: drives of an array, spans of a virtual drive.
constexpr unsigned kArrayRecordDrives = 32, kVdRecordSpans = 8;
// Strip size code (64 KiB) and cache policy (write back, adaptive read ahead, direct) of a virtual drive
// that names none.
constexpr unsigned kDefaultStripCode = 7;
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

// Whether `added` (the new arrays, virtual drives and spares of a configuration
// request or of an import; a span may name an array of `config`) may join the
// controller's configuration `config`: kStOk; kStInvalidParameter when the two together
// pass a limit of limitsOf or a virtual drive mixes drives as driveMix does not allow;
// simctrl::kStUnsupported for a kind of hot spare the controller does not make; then the
// status of driveAtWork for the first drive of a new array that is at work.
int checkAddition(sim::Json& controller, const sim::Json& config, const sim::Json& added);

// The drive kinds the controller holds and the mixes it allows, as the record's mix byte:
// bit 0 SAS, 1 SATA, 2 mix in an enclosure, 3 HDD SAS/SATA in a virtual drive, 4 SATA in
// a cluster, 5 SSD SAS/SATA in a virtual drive, 6 SSD/HDD in a virtual drive. From the
// manufacturing defaults; "info" "hddSasSataMix", "ssdSasSataMix", "ssdHddMix" override.
uint8_t driveMix(const sim::Json& controller);
constexpr uint8_t kMixHddSasSata = 0x08, kMixSsdSasSata = 0x20, kMixSsdHdd = 0x40;

// Whether drives of these kinds may share a virtual drive under the mix byte.
bool mixAllowed(uint8_t mix, const std::vector<const sim::Json*>& drives);

// Whether the drive is at work so that it may join no array: sim::kStClearRunning while it is
// cleared, kStWrongState while it is securely erased or prepared for removal; else kStOk.
int driveAtWork(const sim::Json& controller, const sim::Json& drive);

// Whether `drive` may take a row of `array` (asked by simrole::mayTake for every way into a
// row): kStOk, or the firmware status of the refusal, in this order: kStWrongState unless
// the drive is unconfigured good, a hot spare or offline (a member of the array, as its
// callers see to) and not foreign; that of driveAtWork; simsec::kStDriveLocked for a locked
// drive; sim::kStNoCapacity when it is smaller than the array's
// per-drive size; sim::kStPlainDrive when a virtual drive on the array is secure and the drive
// cannot encrypt; kStInvalidParameter when driveMix does not let it share the array's
// virtual drives with their other drives (the members of every array they span).
int mayTakeRow(sim::Json& controller, const sim::Json& array, const sim::Json& drive);

// The RAID level of the first of the virtual drives `vds` that spans the array `ref`, or -1.
int firstLevelOn(const sim::Json& vds, int ref);

// Whether `drive` may be a hot spare dedicated to `array`, whose first virtual drive has
// the RAID level `level`: one that could serve it. kStOk, or kStInvalidParameter when the
// array bears no loss (not RAID 1, 5 or 6), else the refusal of mayTakeRow.
int mayCover(sim::Json& controller, const sim::Json& array, int level, const sim::Json& drive);

// Whether a virtual drive on the array `ref` of the controller's configuration is secure.
bool secureArray(const sim::Json& controller, int ref);

}  // namespace simcfg
