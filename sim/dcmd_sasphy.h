// The controller's PHYs, as the PHY list reports them. Their default count and ports,
// shared with the systems quarnsim generates, are the state's (sim/SimState.h: simphy).
#pragma once

#include "sim/SimCore.h"
#include "sim/SimState.h"

namespace simphy {

// The PHY list as the firmware reports it; the information record takes its port
// addresses from it.
sim::Json phys(const sim::Json& controller);

}  // namespace simphy
