// Drive performance statistics pages (0x0A020000): mailbox word 0 = the drive's device id
// with its sequence number in the high half, word 1 = the page. A 56-byte read is the
// page's summary (page 4: running averages and extended counters), a 400-byte read of
// page 2 the ten longest commands, a 152-byte read of page 3 the response-time histogram;
// other reads are answered with zeros. Each drive's "dpm" object may hold "averages",
// "extended", "longest" (array of { "start", "end", "stamp", "cdb" hex }) and "histogram"
// (38 counts); a missing part has values derived from the device id, a cleared part
// (empty) reads as zeros.
#include <string>

#include "SimCore.h"

namespace {

using sim::Json;

// The part of a drive's statistics: its stored object, or the defaults when absent.
Json part(const Json& drive, const char* key, const Json& defaults) {
    auto dpm = drive.find("dpm");
    if (dpm == drive.end() || !dpm->contains(key)) return defaults;
    return (*dpm)[key];
}

void summary(sim::Request& rq, const Json& d) {
    uint32_t id = d.value("deviceId", 0u);
    Json avg = part(d, "averages", {{"iops", 100 + id}, {"rateKBs", 2048 * (id + 1)}, {"responseUnits", 5 * (id + 1)},
                                    {"queueDepth", id % 4 + 1}});
    Json ext = part(d, "extended", {{"readSectors", 1000 * id + 1}, {"writeSectors", 500 * id}, {"fuaSectors", 7},
                                    {"readCommands", 10 * id}, {"writeCommands", 5 * id}, {"fuaCommands", 1},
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
        for (unsigned i = 0; i < 16 && 2 * i + 1 < hex.size(); ++i)
            rq.put8(24 + 40 * n + i, static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16)));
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

SIM_DCMD(0x0A020000, getDpmStats);
