// A drive's SMART alert (a predictive failure) and the copyback the firmware starts for it
// when copyback on SMART error is on (sim/pd_smart.cpp).
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simsmart {

// The drive has just reported a predictive failure: when it is an online array member and
// copyback on SMART error is on for it, the firmware's next poll of the drives' SMART
// status, the controller's predictive fail poll interval from now, acts on it.
void alert(sim::Json& system, sim::Json& controller, sim::Json& drive);

// The moment the first copyback for a SMART alert is due, in `at`: an online array member
// whose alert a poll has seen or will see, while copyback on SMART error is on for its
// kind (the SSD setting for a solid-state drive), copyback is not disabled, no copyback
// runs from it and a usable hot spare waits: one dedicated to its array, else a global
// one, of the same media and at least its size. False when none may start.
bool nextCopyback(const sim::Json& controller, uint64_t& at);

// Starts that copyback, the clock standing at its moment: the spare leaves the spares as
// the copyback's destination and the member's data is copied onto it (the operation marked
// "smart"); when the copyback completes the spare takes the member's row and the alert is
// served. A copyback that fails leaves the alert standing.
void startCopyback(sim::Json& system, sim::Json& controller);

}  // namespace simsmart
