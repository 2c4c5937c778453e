// What the firmware works out from its battery (sim/dcmd_bbu.cpp).
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simbbu {

// The status word the battery reports at the clock's moment `now`: the stored one with
// the learn-active and discharging bits while a learn cycle runs. False without a
// battery; its type in `type` otherwise.
bool reportedStatus(const sim::Json& controller, uint64_t now, uint32_t& status, int& type);

// Whether the battery can back a write-back cache at `now`: one is present, needs no
// replacing, is not low on capacity and (but for the BBU type) runs no learn cycle.
bool backsWriteCache(const sim::Json& controller, uint64_t now);

// Whether a learn cycle may start on the battery at `now`, as a request or the schedule
// starts one: sim::kStOk, or the firmware's refusal: 0x22 without a battery, 0x32 for a
// pack that sleeps, is sealed or must be replaced (it cannot be discharged and charged),
// 0x0B while a learn cycle runs.
int learnRefusal(const sim::Json& controller, uint64_t now);
bool learnAllowed(const sim::Json& controller, uint64_t now);

// The learn schedule on the virtual clock (through simpr's scheduled work): the moment the
// scheduled learn is due, in `at` (its scheduled time and the learn delay); false when none is
// scheduled (no battery, the automatic learn mode not on, a period of 0).
bool nextLearnChange(const sim::Json& controller, uint64_t& at);
// The due learn, the clock standing at its moment: it starts when learnAllowed, and the
// schedule moves on by whole periods to the next learn due after it (after the running
// learn's end, or after `until`, the end of the clock's move, for a pack that cannot learn).
void makeLearnChange(sim::Json& system, sim::Json& controller, uint64_t until);

// The next learn is scheduled for the virtual clock's moment `at`.
void scheduleLearn(sim::Json& controller, uint64_t at);

// Before the controller's clock is set: a scheduled learn the state holds as a virtual
// clock time ("nextLearnTime") is held at the controller time it stands at, as every
// schedule is, so that the setting does not move it.
void keepLearnTime(sim::Json& controller);
// After the controller's clock is set, at `now`: a scheduled learn held at the clock's end
// is scheduled a period on, as a new pack's is.
void releaseHeldLearn(sim::Json& controller, uint64_t now);

}  // namespace simbbu
