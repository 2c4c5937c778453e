// The controller's external side: PHY list (0x07010000), connector modes (0x07020100 get,
// 0x07020200 set), SAS connector list (0x07030000) and configuration pages (0x07040000).
//
// State, all optional (derived from the enclosures and direct-attached drives when absent):
//   "phys": [{"sasAddress", "phyId", "deviceBits", "targetBits", "linkRate", "disabled",
//             "errors": {"invalidDword", "disparity", "lossOfSync", "resetProblem"}}]
//   "phyCount": the count the firmware reports (defaults to the entries given)
//   "connectors": [{"name", "kind", "mode"}]
#include "sim/dcmd_sasphy.h"

#include <string>

#include "sim/events.h"

namespace {

constexpr size_t kPhyHeader = 8;
constexpr size_t kPhyEntry = 16;
constexpr size_t kPhyRoom = 16;
constexpr size_t kConnectorRoom = 8;
constexpr size_t kConnectorEntry = 20;
constexpr size_t kModeRoom = 4;
using simphy::kDefaultPhys;
using simphy::kPhysPerPort;

// Link rate codes of a PHY entry.
constexpr uint8_t kRate3G = 2;
constexpr uint8_t kRate6G = 4;

// Attached-device bits: device type in bits 0-2, SATA bit 3, SMP target bit 7.
constexpr uint8_t kEndDevice = 0x01;
constexpr uint8_t kEdgeExpander = 0x02;
constexpr uint8_t kSata = 0x08;
constexpr uint8_t kSmpTarget = 0x80;
constexpr uint8_t kStpTarget = 0x01;
constexpr uint8_t kSspTarget = 0x02;

// The PHYs as the firmware sees them, one device on each: each drive outside an
// enclosure on its port's first PHY (the first drive listed there keeps it), each
// enclosure's expander on the other PHYs of its wide port.
sim::Json defaultPhys(const sim::Json& c) {
    const sim::Json none = {{"sasAddress", 0}, {"phyId", 0}, {"deviceBits", 0}, {"targetBits", 0}, {"linkRate", 0}};
    sim::Json phys = sim::Json::array();
    for (unsigned i = 0; i < kDefaultPhys; ++i) phys.push_back(none);
    bool taken[kDefaultPhys] = {};
    for (const auto& d : c.value("drives", sim::Json::array())) {
        if (d.value("enclosureId", 0xFFFF) != 0xFFFF) continue;
        const sim::Json ports = d.value("ports", sim::Json::array());
        const sim::Json addrs = d.value("sasAddresses", sim::Json::array());
        if (ports.empty() || !ports[0].is_number()) continue;
        unsigned phy = ports[0].get<unsigned>();
        if (phy >= kDefaultPhys || taken[phy]) continue;
        taken[phy] = true;
        bool sata = d.value("interface", "SAS") == "SATA";
        phys[phy] = {{"sasAddress", addrs.empty() ? uint64_t(0) : addrs[0].get<uint64_t>()},
                     {"phyId", 0},
                     {"deviceBits", kEndDevice | (sata ? kSata : 0)},
                     {"targetBits", sata ? kStpTarget : kSspTarget},
                     {"linkRate", d.value("linkSpeed", 3) >= 4 ? kRate6G : kRate3G}};
    }
    for (const auto& e : c.value("enclosures", sim::Json::array())) {
        unsigned port = e.value("port", 0u);
        for (unsigned k = 0; k < kPhysPerPort; ++k) {
            unsigned phy = port * kPhysPerPort + k;
            if (phy >= kDefaultPhys) break;
            if (taken[phy]) continue;
            taken[phy] = true;
            phys[phy] = {{"sasAddress", e.value("sasAddress", uint64_t(0))},
                         {"phyId", k},
                         {"deviceBits", kEdgeExpander | kSmpTarget},
                         {"targetBits", 0},
                         {"linkRate", kRate6G}};
        }
    }
    return phys;
}

sim::Json phyList(const sim::Json& c) {
    return c.contains("phys") && c["phys"].is_array() ? c["phys"] : defaultPhys(c);
}

sim::Json defaultConnectors() {
    return sim::Json::array(
        {{{"name", "Port 0 - 3"}, {"kind", 2}, {"mode", 1}}, {{"name", "Port 4 - 7"}, {"kind", 2}, {"mode", 1}}});
}

sim::Json connectors(const sim::Json& c) {
    return c.contains("connectors") && c["connectors"].is_array() ? c["connectors"] : defaultConnectors();
}

int getPhyList(sim::Request& rq) {
    const sim::Json phys = phyList(rq.controller());
    rq.put32(0, rq.controller().value("phyCount", static_cast<uint32_t>(phys.size())));
    for (size_t i = 0; i < phys.size() && i < kPhyRoom; ++i) {
        const sim::Json& p = phys[i];
        size_t at = kPhyHeader + kPhyEntry * i;
        rq.put64(at, p.value("sasAddress", uint64_t(0)));
        rq.put8(at + 8, p.value("phyId", 0));
        rq.put8(at + 11, p.value("disabled", false) ? 0xFF : 0);
        rq.put8(at + 12, p.value("deviceBits", 0));
        rq.put8(at + 13, p.value("targetBits", 0));
        rq.put8(at + 14, static_cast<uint8_t>(p.value("linkRate", 0) << 2));
    }
    return sim::kStOk;
}

int getConnectorModes(sim::Request& rq) {
    const sim::Json list = connectors(rq.controller());
    size_t n = list.size() < kModeRoom ? list.size() : kModeRoom;
    rq.put8(0, static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) rq.put8(1 + i, list[i].value("mode", 0));
    return sim::kStOk;
}

// Validates the whole record before changing anything: the count must match, every mode
// lies in 0..3, a connector that cannot be set (mode 0) stays 0 and a settable one gets a mode.
int setConnectorModes(sim::Request& rq) {
    sim::Json& c = rq.controller();
    sim::Json list = connectors(c);
    size_t n = list.size() < kModeRoom ? list.size() : kModeRoom;
    if (rq.get8(0) != n) return sim::kStInvalidParameter;
    bool changed = false;
    for (size_t i = 0; i < n; ++i) {
        uint8_t mode = rq.get8(1 + i);
        int current = list[i].value("mode", 0);
        if (mode > 3 || (current == 0) != (mode == 0)) return sim::kStInvalidParameter;
        changed |= current != mode;
    }
    if (!changed) return sim::kStOk;
    for (size_t i = 0; i < n; ++i) list[i]["mode"] = rq.get8(1 + i);
    c["connectors"] = list;
    sim::logEvent(rq.system(), c, sim::Event::kConnectorMode);
    rq.markDirty();
    return sim::kStOk;
}

int getSasConnectors(sim::Request& rq) {
    const sim::Json list = connectors(rq.controller());
    size_t n = list.size() < kConnectorRoom ? list.size() : kConnectorRoom;
    rq.put32(0, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        size_t at = 8 + kConnectorEntry * i;
        rq.put8(at, list[i].value("kind", 0));
        rq.putText(at + 4, 16, list[i].value("name", ""));
    }
    return sim::kStOk;
}

// Configuration-page request: a 31-byte header, then the page data. The controller
// serves the PHY error-counter page (extended page 19, page 1) for reading.
constexpr size_t kPageHeader = 31;
constexpr uint16_t kPhyErrorPageLength = 28;

int configPage(sim::Request& rq) {
    if (rq.length() < kPageHeader) return sim::kStInvalidParameter;
    uint8_t action = rq.get8(0);
    uint16_t length = rq.get16(4);
    if (kPageHeader + length > rq.length()) return sim::kStInvalidParameter;
    if (action != 0 && action != 1 && action != 6) return sim::kStInvalidParameter;
    if (rq.get8(23) != 15 || rq.get8(6) != 19 || rq.get8(22) != 1) return sim::kStInvalidParameter;
    if (action == 0) {
        rq.put16(4, kPhyErrorPageLength);
        return sim::kStOk;
    }
    if (length < kPhyErrorPageLength) return sim::kStInvalidParameter;
    uint32_t phy = rq.get32(24);
    if (rq.get8(1) == 0 && rq.get8(28) == 1) phy += 8;
    const sim::Json phys = phyList(rq.controller());
    uint32_t count = rq.controller().value("phyCount", static_cast<uint32_t>(phys.size()));
    if (phy >= count || phy >= phys.size()) return sim::kStInvalidParameter;
    const sim::Json errors = phys[phy].value("errors", sim::Json::object());
    size_t at = kPageHeader;
    rq.put32(at + 12, errors.value("invalidDword", 0u));
    rq.put32(at + 16, errors.value("disparity", 0u));
    rq.put32(at + 20, errors.value("lossOfSync", 0u));
    rq.put32(at + 24, errors.value("resetProblem", 0u));
    return sim::kStOk;
}

}  // namespace

namespace simphy {
sim::Json phys(const sim::Json& controller) { return phyList(controller); }
}  // namespace simphy

SIM_DCMD(0x07010000, getPhyList);
SIM_DCMD(0x07020100, getConnectorModes);
SIM_DCMD(0x07020200, setConnectorModes);
SIM_DCMD(0x07030000, getSasConnectors);
SIM_DCMD(0x07040000, configPage);
