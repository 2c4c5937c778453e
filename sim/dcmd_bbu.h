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

}  // namespace simbbu
