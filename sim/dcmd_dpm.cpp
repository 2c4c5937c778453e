// Drive performance monitor: its configuration (0x0A010000, 16 bytes) and control
// (0x0A030000: mailbox byte 0 = 0 off, 1 on, 2 clear; word 1 = the clear mask).
// State: the controller's "dpm" object {enabled, maxCommands, maxLatencyCommands,
// unitsPerSecond, clearedMask}.
#include "SimCore.h"
#include "events.h"

namespace {

// Event codes of the monitor's state changes.
constexpr uint32_t kEvDpmEnabled = 0x0005;
constexpr uint32_t kEvDpmCleared = 0x0006;
// Statistics a clear may name: longest commands, histogram, running averages, extended.
constexpr uint32_t kDpmClearMask = 30;

int getDpmConfig(sim::Request& rq) {
    const sim::Json dpm = rq.controller().value("dpm", sim::Json::object());
    rq.zero();
    rq.put8(0, dpm.value("enabled", false) ? 1 : 0);
    rq.put16(2, dpm.value("maxCommands", 32));
    rq.put16(4, dpm.value("maxLatencyCommands", 16));
    rq.put32(8, dpm.value("unitsPerSecond", 1000000));
    return sim::kStOk;
}

int controlDpm(sim::Request& rq) {
    uint8_t action = rq.mboxByte(0);
    sim::Json& c = rq.controller();
    if (action > 2) return sim::kStInvalidParameter;
    if (action == 2) {
        uint32_t mask = rq.mbox[1];
        if (mask == 0 || (mask & ~kDpmClearMask)) return sim::kStInvalidParameter;
        c["dpm"]["clearedMask"] = mask;
        sim::logEvent(rq.system(), c, kEvDpmCleared, sim::kEvInfo, sim::kLocCtrl,
                      "Drive performance statistics cleared");
    } else {
        bool on = action == 1;
        bool was = c.value("dpm", sim::Json::object()).value("enabled", false);
        c["dpm"]["enabled"] = on;
        if (on != was)
            sim::logEvent(rq.system(), c, kEvDpmEnabled, sim::kEvInfo, sim::kLocCtrl,
                          on ? "Drive performance monitor enabled" : "Drive performance monitor disabled");
    }
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x0A010000, getDpmConfig);
SIM_DCMD(0x0A030000, controlDpm);
