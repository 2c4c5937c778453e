// Drive state rules of the simulated firmware shared by the drive handlers and
// the clock: virtual-drive states follow their members, a failed member is
// replaced by a hot spare that starts rebuilding.
#pragma once

#include <cstdint>

#include "SimCore.h"

namespace simpd {

// Firmware drive states.
enum : int { kUnconfiguredGood = 0, kUnconfiguredBad = 1, kHotSpare = 2, kOffline = 16, kRebuild = 20,
             kOnline = 24, kJbod = 64 };

// Rebuild length on the virtual clock when the controller names none ("rebuildSeconds").
constexpr uint64_t kDefaultRebuildSeconds = 3600;

// Recomputes each virtual drive's state from its members' states
// (3 optimal, 2 degraded, 1 partially degraded, 0 offline).
void refreshVdStates(sim::Json& system, sim::Json& controller);

// The array (in the controller's configuration) that holds the drive as a member, or null.
sim::Json* arrayOf(sim::Json& controller, uint16_t deviceId);

// Starts a rebuild of the drive (state 20 and a background operation).
void startRebuild(sim::Json& system, sim::Json& controller, sim::Json& drive, uint64_t now);

// A completed copyback: the destination takes the source's row and the
// source leaves the array (unconfigured good). The clock sets the
// destination online.
void finishCopyback(sim::Json& controller, const sim::Json& op);

}  // namespace simpd
