// Spin-down of idle drives on the virtual clock. With the controller property
// "spinDownUnconfigured" on (and spin-down supported: info "spinDown"), an unconfigured
// good drive, and a hot spare unless "hotSpareSpinDownDisabled" is on, that stays idle
// (no operation of its own) for "spinDownTime" minutes (default 30) spins down, logged.
// Drive key "idleSince": the moment the clock first found the drive idle. A spun-down
// drive taken into use (online, rebuilding, a copyback's, JBOD) spins up again.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simpower {

// The clock moves from `now` to `until` with nothing else happening in between: the
// controller's drives that are due spin down, each logged at its moment (the clock
// stands there meanwhile); drives idle from now on are noted.
void spinDownIdle(sim::Json& system, sim::Json& controller, uint64_t now, uint64_t until);

}  // namespace simpower
