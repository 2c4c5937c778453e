// The drive-state requests (sim/dcmd_pdstate.cpp) and what they share with the drills:
// a member that went offline or failed is replaced by a hot spare. The drive states, the
// span rule and the rebuild's start live beneath (sim/DriveState.h, sim/SpanRule.h,
// sim/Operations.h), included here for the handlers that read them with these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/DriveState.h"
#include "sim/Operations.h"
#include "sim/SimCore.h"
#include "sim/SpanRule.h"
#include "sim/events.h"

namespace simpd {

// A member went offline or failed: the virtual drives take their new states, then,
// with automatic rebuild on, a hot spare takes its row and starts rebuilding
// (simops::takeRow); the member leaves the array as unconfigured bad. False when no
// spare could take the row.
bool replaceWithSpare(sim::Json& system, sim::Json& controller, sim::Json& array, sim::Json& failed);

}  // namespace simpd
