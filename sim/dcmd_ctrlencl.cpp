// Enclosure list (0x09010000): a 32-bit count, then one 144-byte entry per enclosure.
#include "sim/SimCore.h"

namespace {

// The count fills only the first four of these bytes. Entries start at 8, so the second one is at
// 8 + 144 * 1 = 152.
constexpr size_t kEnclHeader = 8;
constexpr size_t kEntry = 144;
constexpr size_t kMaxEntries = 32;

// Walks the whole drive list on each call. A drive with no "enclosureId" reads as 0xFFFF, so it
// does not count towards an enclosure with an ordinary id, 0 included.
int drivesIn(const sim::Json& c, int deviceId) {
    int n = 0;
    for (const auto& d : c.value("drives", sim::Json::array()))
        if (d.value("enclosureId", 0xFFFF) == deviceId) ++n;
    return n;
}

int getEnclosureList(sim::Request& rq) {
    const sim::Json& c = rq.controller();
    const sim::Json encls = c.value("enclosures", sim::Json::array());
    // Caps both the reported count and the loop: with 40 enclosures configured, the record says 32
    // and holds the first 32.
    size_t n = encls.size() < kMaxEntries ? encls.size() : kMaxEntries;
    rq.put32(0, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const sim::Json& e = encls[i];
        size_t at = kEnclHeader + kEntry * i;
        int id = e.value("deviceId", 0);
        rq.put16(at + 0, static_cast<uint16_t>(id));
        rq.put8(at + 3, e.value("slots", 0));
        rq.put8(at + 4, e.value("powerSupplies", 0));
        rq.put8(at + 5, e.value("fans", 0));
        rq.put8(at + 6, e.value("temperatureSensors", 0));
        rq.put8(at + 7, e.value("alarms", 0));
        rq.put8(at + 8, e.value("simModules", 1));
        rq.put8(at + 9, e.value("faulty", false) ? 1 : 0);
        rq.put8(at + 10, e.value("kind", 2));
        rq.put8(at + 12, e.value("position", 1));
        rq.put8(at + 13, e.value("port", 0));
        // Counted from the drive list, not read from the enclosure's own members, so it follows
        // the drives' current "enclosureId" values.
        rq.put8(at + 15, drivesIn(c, id));
    }
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x09010000, getEnclosureList);
