// The controller's PHYs, shared by the PHY list and the systems quarnsim generates.
#pragma once

#include "sim/SimCore.h"

namespace simphy {

// The PHYs of a controller whose state lists none ("phys"): two connectors of four.
constexpr unsigned kDefaultPhys = 8;
// An enclosure's expander is attached through a wide port of up to four PHYs: those of
// its "port" (port * 4 onwards) that no drive outside an enclosure takes ("ports"[0]).
constexpr unsigned kPhysPerPort = 4;

// The PHY list as the firmware reports it; the information record takes its port
// addresses from it.
sim::Json phys(const sim::Json& controller);

}  // namespace simphy
