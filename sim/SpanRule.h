// The span rule: whether a virtual drive still holds its data, judged span by span by
// its level, and whether an array's members may be rebuilt.
#pragma once

#include "sim/SimCore.h"

namespace simpd {

// The state a span (one array of a virtual drive of `level`) is in by its members'
// states: 3 optimal, 2 degraded, 1 partially degraded, 0 offline. Mirror sets are
// judged by pairs (a pair that lost both copies is lost), parity by its count (one
// for RAID 5, two for RAID 6: one lost of two is partially degraded), a stripe set
// loses everything with one drive.
int spanState(const sim::Json& controller, const sim::Json& array, int level);

// Whether the array's members may be rebuilt: no virtual drive on it lost its data (every
// span of each, on this array or another, is not offline by spanState). A rebuild starts,
// runs and completes, and a spare is taken, only on such an array.
bool rebuildable(const sim::Json& controller, const sim::Json& array);

}  // namespace simpd
