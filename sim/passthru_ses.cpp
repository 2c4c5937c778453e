// Enclosure services of the simulated enclosures: RECEIVE DIAGNOSTIC RESULTS
// (SCSI 0x1C) for the configuration page (1) and the enclosure status page (2).
//
// Elements come from the enclosure's counts ("slots", "powerSupplies", "fans",
// "temperatureSensors", "alarms", "simModules" (1), "voltageSensors" (2), one
// chassis element). Optional enclosure keys:
//   "slotElementType": 23 (array device slots, default) or 1 (device slots);
//   "bothSlotTypes": true lists both slot element types (array device slots
//                    first, their statuses under "arraySlot");
//   "ses": { "slot"|"arraySlot"|"powerSupply"|"fan"|"temperature"|"alarm"|"sim"|"chassis"|
//            "voltage": [ [b0, b1, b2, b3], ... ] } status elements by index
//            (missing ones take their default: a slot without a drive "Not Installed",
//            one with a failed or bad drive "Critical", every other element healthy).
#include <string>
#include <vector>

#include "sim/SimCore.h"

namespace {


constexpr uint8_t kSesCritical = 0x02;
constexpr uint8_t kSesNotInstalled = 0x05;

struct ElementType {
    uint8_t code;
    const char* key;  // status overrides in "ses"
    int count;
    std::vector<uint8_t> healthy;
    bool slots = false;  // one element per drive slot
};

// The status code of each slot of the enclosure by the drive in it.
std::vector<uint8_t> slotStatuses(const sim::Json& controller, const sim::Json& e, int slots) {
    std::vector<uint8_t> status(slots > 0 ? size_t(slots) : 0, kSesNotInstalled);
    const int id = e.value("deviceId", -1);
    const auto drives = controller.find("drives");
    if (drives == controller.end() || !drives->is_array()) return status;
    for (const auto& d : *drives) {
        const int slot = d.value("slot", -1);
        if (d.value("enclosureId", -2) != id || slot < 0 || slot >= slots) continue;
        const int state = d.value("state", 0);
        status[size_t(slot)] = state == 17 || state == 1 ? kSesCritical : 0x01;  // failed, unconfigured bad
    }
    return status;
}

std::vector<ElementType> elementTypes(const sim::Json& e) {
    std::vector<ElementType> types;
    int slots = e.value("slots", 0);
    int slotType = e.value("slotElementType", 23);
    if (e.value("bothSlotTypes", false)) {
        types.push_back({23, "arraySlot", slots, {0x01, 0, 0, 0}, true});
        types.push_back({1, "slot", slots, {0x01, 0, 0, 0}, true});
    } else {
        types.push_back({static_cast<uint8_t>(slotType == 1 ? 1 : 23), "slot", slots, {0x01, 0, 0, 0}, true});
    }
    types.push_back({2, "powerSupply", e.value("powerSupplies", 0), {0x01, 0, 0, 0}});
    types.push_back({3, "fan", e.value("fans", 0), {0x01, 0, 0, 0x04}});
    types.push_back({4, "temperature", e.value("temperatureSensors", 0), {0x01, 0, 45, 0}});
    types.push_back({6, "alarm", e.value("alarms", 0), {0x01, 0, 0, 0}});
    types.push_back({7, "sim", e.value("simModules", 1), {0x01, 0, 0, 0}});
    types.push_back({14, "chassis", 1, {0x01, 0, 0, 0}});
    types.push_back({18, "voltage", e.value("voltageSensors", 2), {0x01, 0, 0x04, 0xB0}});
    return types;
}

int receiveDiagnostic(sim::Request& rq) {
    const sim::Json* e = sim::findEnclosure(rq.controller(), rq.deviceId());
    const uint8_t* cdb = rq.cdb();
    if (!e || !(cdb[1] & 0x01)) return sim::refuseScsi(rq);
    uint8_t page = cdb[2];
    std::vector<uint8_t> out;
    std::vector<ElementType> types = elementTypes(*e);
    if (page == 1) {
        out.assign(48, 0);
        out[0] = 1;
        out[10] = static_cast<uint8_t>(types.size());
        out[11] = 36;
        uint64_t sas = e->value("sasAddress", uint64_t(0));
        for (int i = 0; i < 8; ++i) out[12 + i] = static_cast<uint8_t>(sas >> (56 - 8 * i));
        auto text = [&out](size_t at, size_t width, const std::string& s) {
            for (size_t i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(i < s.size() ? s[i] : ' ');
        };
        text(20, 8, e->value("vendor", ""));
        text(28, 16, e->value("product", ""));
        text(44, 4, e->value("revision", ""));
        for (const auto& t : types) {
            out.push_back(t.code);
            out.push_back(static_cast<uint8_t>(t.count));
            out.push_back(0);
            out.push_back(0);
        }
    } else if (page == 2) {
        out.assign(8, 0);
        out[0] = 2;
        const sim::Json ses = e->value("ses", sim::Json::object());
        const std::vector<uint8_t> slots = slotStatuses(rq.controller(), *e, e->value("slots", 0));
        for (const auto& t : types) {
            out.insert(out.end(), {0, 0, 0, 0});  // overall status element
            const sim::Json given = ses.value(t.key, sim::Json::array());
            for (int i = 0; i < t.count; ++i) {
                std::vector<uint8_t> element = t.healthy;
                if (t.slots && static_cast<size_t>(i) < slots.size()) element[0] = slots[size_t(i)];
                if (static_cast<size_t>(i) < given.size() && given[i].is_array())
                    for (size_t b = 0; b < 4 && b < given[i].size(); ++b) element[b] = given[i][b].get<uint8_t>();
                out.insert(out.end(), element.begin(), element.end());
            }
        }
    } else {
        return sim::refuseScsi(rq);
    }
    size_t length = out.size() - 4;
    out[2] = static_cast<uint8_t>(length >> 8);
    out[3] = static_cast<uint8_t>(length);
    uint32_t alloc = static_cast<uint32_t>(cdb[3] << 8 | cdb[4]);
    rq.zero();
    uint32_t n = static_cast<uint32_t>(out.size());
    if (n > alloc) n = alloc;
    rq.putBytes(0, out.data(), n < rq.length() ? n : rq.length());
    rq.setTransferred(n);
    return sim::kStOk;
}

}  // namespace

SIM_PASSTHROUGH(0x1C, receiveDiagnostic);
