// How a rebuild whose time is up ends, by its drive and its array as they stand.
#pragma once

#include "sim/SimCore.h"

namespace simpd {

// Complete when the drive still rebuilds a row of an array whose members may be rebuilt
// (simpd::rebuildable): it comes online. Failed when that array has nothing left to
// rebuild from: the drive stays in its row offline. Else aborted: the drive no longer
// rebuilds a row.
enum class RebuildEnd { kAborted, kFailed, kComplete };
RebuildEnd rebuildEnd(sim::Json& controller, const sim::Json& drive);

}  // namespace simpd
