// BIOS settings and boot device: the 64-byte record read with 0x010C0100 and written
// with 0x010C0200. The controller's "bios" object holds the named fields; the record's
// other bytes live in "rawBytes" (offset -> value) so that a write keeps what it carried.
// A write must carry a valid checksum (all 64 bytes sum to 0 modulo 256) and a boot
// target that exists (or none: 0xFFFF, 0x00FF).
#include <cstdint>
#include <string>

#include "sim/ConfigState.h"
#include "sim/SimCore.h"
#include "sim/StateCheck.h"
#include "sim/events.h"

namespace {

using sim::Json;

constexpr uint32_t kBiosRecordSize = 64;
constexpr uint16_t kNoTarget = 0xFFFF;
constexpr uint16_t kNoTargetRead = 0x00FF;

Json& biosState(Json& c) {
    Json& b = c["bios"];
    if (!b.is_object()) b = Json::object();
    return b;
}

// Offsets the named fields cover.
bool namedOffset(unsigned off) { return off <= 3 || off == 8 || off == 9 || off == 10 || off == 63; }

bool driveExists(const Json& c, uint16_t deviceId) {
    auto d = c.find("drives");
    if (d == c.end()) return false;
    for (const Json& drive : *d)
        if (drive.value("deviceId", -1) == deviceId) return true;
    return false;
}

int getBiosData(sim::Request& rq) {
    if (rq.length() < kBiosRecordSize) return sim::kStInvalidParameter;
    const Json& b = biosState(rq.controller());
    rq.zero();
    auto raw = b.find("rawBytes");
    if (raw != b.end() && raw->is_object())
        for (auto it = raw->begin(); it != raw->end(); ++it) {
            uint64_t off;
            uint8_t v;
            if (sim::indexName(it.key(), kBiosRecordSize - 1, off) && !namedOffset(static_cast<unsigned>(off)) &&
                sim::byteOf(it.value(), v))
                rq.put8(off, v);
        }
    rq.put16(0, b.value("bootTarget", kNoTarget));
    rq.put8(2, b.value("disabled", 0));
    rq.put8(3, b.value("continueOnError", 0));
    rq.put8(8, b.value("bootIsDrive", 0));
    rq.put8(9, b.value("keyAgentFlags", 0));
    rq.put8(10, b.value("autoSelectBoot", 0));
    uint8_t sum = 0;
    for (unsigned i = 0; i < kBiosRecordSize - 1; ++i) sum = static_cast<uint8_t>(sum + rq.get8(i));
    rq.put8(63, static_cast<uint8_t>(-sum));
    return sim::kStOk;
}

int setBiosData(sim::Request& rq) {
    if (rq.length() < kBiosRecordSize) return sim::kStInvalidParameter;
    uint8_t sum = 0;
    for (unsigned i = 0; i < kBiosRecordSize; ++i) sum = static_cast<uint8_t>(sum + rq.get8(i));
    if (sum != 0) return sim::kStInvalidParameter;
    Json& c = rq.controller();
    uint16_t target = rq.get16(0);
    uint8_t isDrive = rq.get8(8);
    if (isDrive > 1) return sim::kStInvalidParameter;
    if (target != kNoTarget && target != kNoTargetRead) {
        if (isDrive && !driveExists(c, target)) return sim::kStNoDevice;
        if (!isDrive && !simcfg::virtualDriveExists(c, target)) return sim::kStNotExist;
    }
    Json& b = biosState(c);
    Json raw = Json::object();
    for (unsigned i = 0; i < kBiosRecordSize; ++i)
        if (!namedOffset(i) && rq.get8(i) != 0) raw[std::to_string(i)] = rq.get8(i);
    b["rawBytes"] = raw;
    b["bootTarget"] = target;
    b["disabled"] = rq.get8(2);
    b["continueOnError"] = rq.get8(3);
    b["bootIsDrive"] = isDrive;
    b["keyAgentFlags"] = rq.get8(9);
    b["autoSelectBoot"] = rq.get8(10);
    sim::logEvent(rq.system(), c, sim::Event::kBios);
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x010C0100, getBiosData);
SIM_DCMD(0x010C0200, setBiosData);
