// The one spare finder: which drive takes a row of an array that lost one, for a spare's
// rebuild (simops::takeRow) and for a S.M.A.R.T copyback (sim/pd_smart.cpp).
#pragma once

#include <cstdint>
#include <set>

#include "sim/SimCore.h"

namespace simcfg {

// What kind of spare may serve: for a copy off a drive with a S.M.A.R.T alert, only a hot
// spare without one (a flagged destination would serve no alert).
enum class SpareKinds { kCleanHotSpares, kHotOrEmergency };

// The drive chosen and, for a hot spare, its index in the spare list (-1 for an
// emergency spare).
struct SpareChoice {
    sim::Json* drive = nullptr;
    long spare = -1;
};

constexpr uint16_t kNoEnclosure = 0xFFFF;

// The spare that takes a row of `array` whose drive sat in enclosure `enclosure`
// (kNoEnclosure: unknown). The candidates: the hot spares dedicated to the array or
// global, each in state Hot Spare with no work running on it, that the row rule
// (simcfg::mayTakeRow) lets take the array's row; with kHotOrEmergency and emergency
// spares on (controller properties byte 34 bit 3), also the unconfigured good drives the
// row rule accepts that carry nothing of another array. The choice among them: a
// drive with no standing S.M.A.R.T alert (smartFlagged) before a flagged one (none with
// kCleanHotSpares); then a
// dedicated spare first, then a global one, then an emergency spare; of each kind the one
// that fits the row best: a hot spare with enclosure affinity in the row's enclosure, then
// the smallest drive (the larger ones are kept for the rows that need them), then the
// first in list order. No drive when there is none.
SpareChoice findSpare(sim::Json& controller, const sim::Json& array, SpareKinds kinds, uint16_t enclosure);

// Whether the drive has a standing S.M.A.R.T alert (a predictive failure reported): it is
// the destination of a virtual drive's data only when no clean drive can serve.
bool smartFlagged(const sim::Json& drive);

// The arrays of the configuration that the dedicated spare (its record in the spare list)
// can no longer serve as they now are (after a migration, a change of security, an
// expansion): those simcfg::mayCover refuses it for their level, its size, its kind or
// their security. What concerns the drive alone (its state, its work) does not count.
std::set<uint16_t> unservedArrays(sim::Json& controller, const sim::Json& spare);

}  // namespace simcfg
