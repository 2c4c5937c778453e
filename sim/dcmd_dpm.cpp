// Drive performance monitor: its configuration (0x0A010000, 16 bytes), control
// (0x0A030000: mailbox byte 0 = 0 off, 1 on, 2 clear; word 1 = the clear mask) and the
// drives' statistics pages (0x0A020000).
// State: the controller's "dpm" object {enabled, maxCommands, maxLatencyCommands,
// unitsPerSecond, clearedMask}.
//
// Statistics pages: mailbox word 0 = the drive's device id with its sequence number in
// the high half, word 1 = the page. A 56-byte read is the page's summary (page 4: running
// averages and extended counters), a 400-byte read of page 2 the ten longest commands, a
// 152-byte read of page 3 the response-time histogram; other reads are answered with
// zeros. Each drive's "dpm" object may hold "averages", "extended", "longest" (array of
// { "start", "end", "stamp", "cdb" hex }) and "histogram" (38 counts); a missing part has
// values derived from the device id, a cleared part (empty) reads as zeros.
#include <string>

#include "sim/SimCore.h"
#include "sim/StateCheck.h"
#include "sim/events.h"

namespace {

// Statistics a clear may name: longest commands, histogram, running averages, extended.
constexpr uint32_t kDpmClearMask = 30;

int getDpmConfig(sim::Request& rq) {
    const sim::Json dpm = rq.controller().value("dpm", sim::Json::object());
    rq.zero();
    rq.put8(0, dpm.value("enabled", false) ? 1 : 0);
    rq.put16(2, dpm.value("maxCommands", 100));
    rq.put16(4, dpm.value("maxLatencyCommands", 10));
    rq.put32(8, dpm.value("unitsPerSecond", 1000));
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
        static const struct {
            uint32_t bit;
            const char* key;
        } kParts[] = {{2, "longest"}, {4, "histogram"}, {8, "averages"}, {16, "extended"}};
        for (sim::Json& drive : c["drives"])
            for (const auto& part : kParts)
                if (mask & part.bit) drive["dpm"][part.key] = part.bit <= 4 ? sim::Json::array() : sim::Json::object();
        sim::logEvent(rq.system(), c, sim::Event::kDpmCleared);
    } else {
        bool on = action == 1;
        bool was = c.value("dpm", sim::Json::object()).value("enabled", false);
        c["dpm"]["enabled"] = on;
        if (on != was) sim::logEvent(rq.system(), c, on ? sim::Event::kDpmEnabled : sim::Event::kDpmDisabled);
    }
    rq.markDirty();
    return sim::kStOk;
}

using sim::Json;

// The part of a drive's statistics: its stored object, or the defaults when absent.
Json part(const Json& drive, const char* key, const Json& defaults) {
    auto dpm = drive.find("dpm");
    if (dpm == drive.end() || !dpm->contains(key)) return defaults;
    return (*dpm)[key];
}

void summary(sim::Request& rq, const Json& d) {
    uint32_t id = d.value("deviceId", 0u);
    Json avg = part(d, "averages",
                    {{"iops", 100 + id},
                     {"rateKBs", 2048 * (id + 1)},
                     {"responseUnits", 5 * (id + 1)},
                     {"queueDepth", id % 4 + 1}});
    Json ext = part(d, "extended",
                    {{"readSectors", 1000 * id + 1},
                     {"writeSectors", 500 * id},
                     {"fuaSectors", 7},
                     {"readCommands", 10 * id},
                     {"writeCommands", 5 * id},
                     {"fuaCommands", 1},
                     {"flushCommands", 2}});
    rq.put32(0, avg.value("iops", 0u));
    rq.put32(4, avg.value("rateKBs", 0u));
    rq.put32(8, avg.value("responseUnits", 0u));
    rq.put32(12, avg.value("queueDepth", 0u));
    rq.put64(16, ext.value("readSectors", uint64_t(0)));
    rq.put64(24, ext.value("writeSectors", uint64_t(0)));
    rq.put64(32, ext.value("fuaSectors", uint64_t(0)));
    rq.put32(40, ext.value("readCommands", 0u));
    rq.put32(44, ext.value("writeCommands", 0u));
    rq.put32(48, ext.value("fuaCommands", 0u));
    rq.put32(52, ext.value("flushCommands", 0u));
}

void longest(sim::Request& rq, const Json& d) {
    Json def = Json::array({{{"start", 100}, {"end", 350}, {"stamp", 5184000}, {"cdb", "2A000000100000000800"}}});
    Json list = part(d, "longest", def);
    if (!list.is_array()) return;
    for (unsigned n = 0; n < list.size() && n < 10; ++n) {
        const Json& e = list[n];
        rq.put32(12 + 40 * n, e.value("start", 0u));
        rq.put32(16 + 40 * n, e.value("end", 0u));
        rq.put32(20 + 40 * n, e.value("stamp", 0u));
        std::string hex = e.value("cdb", std::string());
        uint8_t high, low;
        for (unsigned i = 0; i < 16 && 2 * i + 1 < hex.size(); ++i) {
            if (!sim::hexDigit(hex[2 * i], high) || !sim::hexDigit(hex[2 * i + 1], low)) break;
            rq.put8(24 + 40 * n + i, static_cast<uint8_t>(high << 4 | low));
        }
    }
}

void histogram(sim::Request& rq, const Json& d) {
    uint32_t id = d.value("deviceId", 0u);
    Json def = Json::array();
    for (uint32_t b = 0; b < 38; ++b) def.push_back(b < 12 ? (b + 1) * (id + 1) : 0);
    Json counts = part(d, "histogram", def);
    if (!counts.is_array()) return;
    for (unsigned b = 0; b < counts.size() && b < 38; ++b) rq.put32(4 * b, counts[b].get<uint32_t>());
}

int getDpmStats(sim::Request& rq) {
    Json* d = sim::findDrive(rq.controller(), static_cast<uint16_t>(rq.mbox[0] & 0xFFFF));
    if (!d) return sim::kStNoDevice;
    uint32_t page = rq.mbox[1];
    rq.zero();
    if (page == 4 && rq.length() == 56) summary(rq, *d);
    else if (page == 2 && rq.length() == 400) longest(rq, *d);
    else if (page == 3 && rq.length() == 152) histogram(rq, *d);
    else if (page < 1 || page > 4) return sim::kStInvalidParameter;
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x0A010000, getDpmConfig);
SIM_DCMD(0x0A030000, controlDpm);
SIM_DCMD(0x0A020000, getDpmStats);
