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

#include "sim/Carried.h"
#include "sim/ConfigState.h"
#include "sim/RowRule.h"
#include "sim/SimCore.h"

namespace simcfg {

// Writes the whole configuration record into `out` (bytes past its end are not written).
// `own`: the configuration is the controller's own (its virtual drives show the
// preserved cache the controller keeps for them), not a foreign or a mirror's one.
std::vector<uint8_t> configRecord(sim::Json& controller, const sim::Json& config, bool own = false);

// Writes the 32-byte properties and 32-byte parameters of a virtual drive at `at`.
void putLdHead(sim::Request& rq, size_t at, const Vd& vd);

// A member whose array goes (its virtual drives deleted, the configuration cleared):
// unconfigured good, or unconfigured bad when it had failed, that change logged.
void leaveArray(sim::Json& system, sim::Json& controller, sim::Json& drive);

// False while a foreign configuration's drives are locked by a key the controller lacks.
bool foreignUnlocked(const sim::Json& controller, const sim::Json& foreign);

// Whether the cache drives of the foreign configuration `foreign` (as it would be imported)
// fit the room the adapter reports for the cache beside those of the configuration, as a
// creation's are held to it: sim::kStOk; simctrl::kStUnsupported where the adapter makes no
// cache drives, kStInvalidParameter when they do not fit (the import is refused whole).
int cacheRoomRefusal(sim::Json& controller, const sim::Json& foreign);

// Strip size code (64 KiB) of a virtual drive that names none.
constexpr unsigned kDefaultStripCode = 7;

// What the configuration record holds: drives of an array, spans of a virtual drive.
constexpr unsigned kArrayRecordDrives = 32, kVdRecordSpans = 8;
// Whether `added` (the new arrays, virtual drives and spares of a configuration
// request or of an import; a span may name an array of `config`) may join the
// controller's configuration `config`: kStOk; kStInvalidParameter when the two together
// pass a limit of limitsOf; the table's refusal (simops::Op::kAddVd: 0x1D while a
// reconstruction or an expansion changes an array a new virtual drive spans);
// kStInvalidParameter when a new virtual drive on the configuration's arrays alone mixes
// drives as driveMix does not allow; simctrl::kStUnsupported for a kind of hot spare the
// controller does not make. The rows of new arrays ask the row rule (simrole::mayTakeRows).
int checkAddition(sim::Json& controller, const sim::Json& config, const sim::Json& added);

}  // namespace simcfg
