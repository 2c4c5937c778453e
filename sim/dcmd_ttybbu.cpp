// Whether the battery keeps the firmware terminal log's memory (the TTY history):
// 0x010A0100 reads the controller's "ttyBattery" (0 off, 1 on, 2 off for this boot),
// 0x010A0200 / 0x010A0300 / 0x010A0400 set it off, on, off for this boot.
#include "sim/SimCore.h"
#include "sim/events.h"

namespace {

int getTtyBattery(sim::Request& rq) {
    if (rq.length() < 1) return sim::kStInvalidParameter;
    rq.put8(0, static_cast<uint8_t>(rq.controller().value("ttyBattery", 1)));
    return sim::kStOk;
}

int setTtyBattery(sim::Request& rq, int value, sim::Event event) {
    sim::Json& c = rq.controller();
    if (c.value("ttyBattery", 1) == value) return sim::kStOk;
    c["ttyBattery"] = value;
    sim::logEvent(rq.system(), c, event);
    rq.markDirty();
    return sim::kStOk;
}

int ttyBatteryOff(sim::Request& rq) { return setTtyBattery(rq, 0, sim::Event::kTtyBatteryOff); }
int ttyBatteryOn(sim::Request& rq) { return setTtyBattery(rq, 1, sim::Event::kTtyBatteryOn); }
int ttyBatteryOffTemp(sim::Request& rq) { return setTtyBattery(rq, 2, sim::Event::kTtyBatteryOffTemp); }

}  // namespace

SIM_DCMD(0x010A0100, getTtyBattery);
SIM_DCMD(0x010A0200, ttyBatteryOff);
SIM_DCMD(0x010A0300, ttyBatteryOn);
SIM_DCMD(0x010A0400, ttyBatteryOffTemp);
