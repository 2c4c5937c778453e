// The patrol read on the virtual clock: its run ends, and an automatic run starts,
// at their own moments while sim::advanceClock moves the clock, like the background
// operations do.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simpr {

// The moment the controller's patrol read next changes by itself, in `at`: the end of
// its run (unless suspended), or the start of an automatic run that is due while there
// are online drives to read. False when it waits for nothing.
bool nextPatrolChange(const sim::Json& controller, uint64_t& at);

// Makes that change, the clock standing at its moment, and logs it: a run that ends
// counts an iteration and sets the next start by the delay; a run that starts
// begins now.
void changePatrol(sim::Json& system, sim::Json& controller);

}  // namespace simpr
