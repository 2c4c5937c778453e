// PHY link speed (0x07050000): mailbox byte 0 the PHY, byte 1 the speed code (0 no limit,
// 1 1.5 Gb/s, 2 3 Gb/s, 4 6 Gb/s, 8 when the controller information announces it). The
// controller's "phyCount" (default 8) bounds the PHY; "phyLinkSpeeds" keeps the codes.
#include <string>

#include "sim/SimCore.h"
#include "sim/events.h"

namespace {

int setPhyLinkSpeed(sim::Request& rq) {
    sim::Json& c = rq.controller();
    uint8_t phy = rq.mboxByte(0), speed = rq.mboxByte(1);
    if (phy >= c.value("phyCount", 8)) return sim::kStInvalidParameter;
    if (speed != 0 && speed != 1 && speed != 2 && speed != 4 && speed != 8) return sim::kStInvalidParameter;
    sim::Json& speeds = c["phyLinkSpeeds"];
    if (!speeds.is_object()) speeds = sim::Json::object();
    speeds[std::to_string(phy)] = speed;
    sim::logEvent(rq.system(), c, sim::Event::kPhySpeedLimit, {}, {std::to_string(phy)});
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x07050000, setPhyLinkSpeed);
