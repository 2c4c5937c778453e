// The clock step: the virtual clock moves, and the work that ends within the time ends
// through the operations door (sim/Operations.h), the firmware's scheduled changes (patrol
// read, check schedule, learn, S.M.A.R.T copyback: sim/dcmd_pr.h) among them.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace sim {

// Moves the virtual clock and completes the background operations that end within
// the time, one by one in the order they end, the clock standing at each one's end
// while what it changes is done and logged; patrol read runs end and start among
// them (sim/dcmd_pr.h).
void advanceClock(Json& state, uint64_t seconds);

// Moves the virtual clock to where the running clock stands now (sim/SimClock.h). True
// when the state changed (the clock moved, or the anchor had to be renewed).
bool followWallClock(Json& state);

}  // namespace sim
