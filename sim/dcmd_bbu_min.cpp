// Battery status (0x05010000) and design information (0x05030000), 64 bytes each, as far
// as the summary report reads them. A controller without a battery answers 0x22.
//
// State: "battery": {"present", "typeCode" (default 2), "typeDetail", "type" (device name),
// "statusBits", "learnCycleActive", "voltageMv", "currentMa", "temperatureC"}.
#include "SimCore.h"

namespace {

constexpr int kStNoBattery = 0x22;
constexpr uint32_t kLearnActive = 1u << 6;

const sim::Json* battery(sim::Request& rq) {
    const sim::Json& c = rq.controller();
    if (!c.contains("battery") || !c["battery"].is_object()) return nullptr;
    const sim::Json& b = c["battery"];
    return b.value("present", false) ? &b : nullptr;
}

int getBbuStatus(sim::Request& rq) {
    const sim::Json* b = battery(rq);
    if (!b) return kStNoBattery;
    rq.put8(0, b->value("typeCode", 2));
    rq.put8(1, b->value("typeDetail", 0));
    rq.put16(2, b->value("voltageMv", 0));
    rq.put16(4, static_cast<uint16_t>(b->value("currentMa", 0)));
    rq.put16(6, b->value("temperatureC", 0));
    uint32_t bits = b->value("statusBits", 0u);
    if (b->value("learnCycleActive", false)) bits |= kLearnActive;
    rq.put32(8, bits);
    return sim::kStOk;
}

int getBbuDesignInfo(sim::Request& rq) {
    const sim::Json* b = battery(rq);
    if (!b) return kStNoBattery;
    rq.putText(26, 8, b->value("type", ""));
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x05010000, getBbuStatus);
SIM_DCMD(0x05030000, getBbuDesignInfo);
