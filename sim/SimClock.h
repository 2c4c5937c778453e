// A virtual clock that follows the wall clock. `quarnsim clock run` stores an
// anchor in the state:
//   "clockRun": { "wallUsec": wall clock at the anchor (microseconds, Unix time),
//                 "virtual": the virtual clock at the anchor, "speed": factor }
// and every library request and quarnsim command then moves the virtual clock
// to virtual + (wall now - wallUsec) * speed, never backwards, through
// sim::advanceClock, so that background operations progress while someone
// watches. Nothing runs between requests.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace sim {

// Event and operation times are 32-bit on the controller.
constexpr uint64_t kClockMax = 0xFFFFFFFFull;
// The fastest a running clock may go.
constexpr double kClockMaxSpeed = 1e6;

// Moves the virtual clock to where the running clock stands now. True when
// the state changed (the clock moved, or the anchor had to be renewed).
bool followWallClock(Json& state);
// Starts the running clock at `speed` from the virtual clock's present value
// (a running clock is anchored anew).
void runClock(Json& state, double speed);
void stopClock(Json& state);
// True while the clock runs; its speed in `speed`.
bool clockRunning(const Json& state, double* speed = nullptr);

}  // namespace sim
