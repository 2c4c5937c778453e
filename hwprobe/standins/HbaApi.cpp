// Stand-in for the vendor's Fibre Channel HBA library, driven by the
// simulated system state:
//   "hba": {"version": 2, "adapters": [
//     {"name": "fc0", "nameStatus": 0, "open": true, "attrStatus": 0,
//      "manufacturer": "...", "serial": "...", "model": "...", "description": "...",
//      "nodeWWN": "20:00:00:00:00:00:00:01", "symbolicName": "...", "hardware": "...",
//      "driver": "...", "optionRom": "...", "firmware": "...", "driverName": "...",
//      "throw": true (the attribute query raises an exception),
//      "ports": [{"status": 0, "portWWN": "...", "nodeWWN": "...", "fcId": 1, "type": 5,
//                 "state": 2, "cos": 8, "symbolicName": "...", "osDevice": "...",
//                 "supportedSpeed": 4, "speed": 4, "maxFrame": 2048, "fabric": "...",
//                 "discovered": [{"status": 0, ...port fields...,
//                                 "inquiryStatus": 0, "vendor": "ACME    ",
//                                 "product": "...", "revision": "..."}]}]}]}
// Adapter handles are the adapter index + 1.
#include "hwprobe/HbaApi.h"
#include "platform/linux/simstate.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

// Answers the adapter library's C calls from the simulated state. No data is kept between calls:
// the lookups load the state afresh, so a change to it shows in the next query. A handle leads to
// an adapter object, a port index to one of its ports, and a further index to a port discovered
// there. A lookup that finds nothing yields an empty JSON object, which the port queries turn into
// status 1. The fill helpers then copy JSON fields into the structure the caller supplies.
#define HBA_EXPORT extern "C" __attribute__((visibility("default")))

// A refused state has no adapters (the refusal is reported).
static nlohmann::json adapters() {
    nlohmann::json state;
    plat::simLoad(state);
    // On a null or otherwise non-object state, find returns end(), so such a state ends in the
    // empty list and raises no exception.
    auto h = state.find("hba");
    if (h == state.end() || !h->is_object()) return nlohmann::json::array();
    auto a = h->find("adapters");
    // The list is returned as a copy because state is destroyed when this function ends.
    return a != h->end() && a->is_array() ? *a : nlohmann::json::array();
}

static nlohmann::json adapterFor(HBA_HANDLE h) {
    nlohmann::json list = adapters();
    // Handle 1 selects list[0]. Handle 0, or 3 with two adapters, gives an empty object rather
    // than null, because value() throws on anything but an object and callers use it unchecked.
    return h >= 1 && h <= list.size() ? list[h - 1] : nlohmann::json::object();
}

// Copies only the characters of the text. The rest of the field keeps what the caller had in it,
// so "fc0" changes three bytes and is terminated only if the structure was zeroed beforehand.
static void text(char* dst, size_t size, const nlohmann::json& obj, const char* key) {
    std::string t = obj.value(key, "");
    size_t n = t.size() < size ? t.size() : size;  // unterminated when it fills the field
    memcpy(dst, t.data(), n);
}

static void wwn(uint8_t* dst, const nlohmann::json& obj, const char* key) {
    std::string t = obj.value(key, "");
    unsigned b[8] = {};
    // All eight hexadecimal parts must parse before dst is touched; a missing or malformed name
    // leaves it as it was. "20:00:00:00:00:00:00:01" gives b[0] = 0x20 and b[7] = 1. The parts go
    // through unsigned variables because %x stores an unsigned int, not a byte.
    if (sscanf(t.c_str(), "%x:%x:%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]) == 8)
        for (int i = 0; i < 8; ++i) dst[i] = uint8_t(b[i]);
}

static HBA_STATUS fillPort(const nlohmann::json& p, HbaPortAttributes* a) {
    HBA_STATUS st = p.value("status", 0u);
    // A simulated failure returns before the first write, so the caller's structure is unchanged.
    if (st) return st;
    wwn(a->NodeWWN, p, "nodeWWN");
    wwn(a->PortWWN, p, "portWWN");
    a->PortFcId = p.value("fcId", 0u);
    a->PortType = p.value("type", 0u);
    a->PortState = p.value("state", 0u);
    a->PortSupportedClassofService = p.value("cos", 0u);
    text(a->PortSymbolicName, sizeof a->PortSymbolicName, p, "symbolicName");
    text(a->OSDeviceName, sizeof a->OSDeviceName, p, "osDevice");
    a->PortSupportedSpeed = p.value("supportedSpeed", 0u);
    a->PortSpeed = p.value("speed", 0u);
    a->PortMaxFrameSize = p.value("maxFrame", 0u);
    wwn(a->FabricName, p, "fabric");
    // This count is the upper bound for the index that discoveredOf accepts on the same port.
    a->NumberofDiscoveredPorts = p.contains("discovered") ? uint32_t(p["discovered"].size()) : 0u;
    return 0;
}

static nlohmann::json portOf(HBA_HANDLE h, uint32_t port) {
    nlohmann::json a = adapterFor(h);
    // The contains test comes first because an unknown handle arrives here as an empty object, and
    // indexing a const or missing "ports" would not be a bounds check.
    if (!a.contains("ports") || port >= a["ports"].size()) return nlohmann::json::object();
    return a["ports"][port];
}

HBA_EXPORT uint32_t HBA_GetVersion() {
    nlohmann::json state;
    plat::simLoad(state);
    // Version 2 is the answer both when there is no "hba" section and when the section has no
    // version.
    return state.contains("hba") ? state["hba"].value("version", 2u) : 2u;
}
HBA_EXPORT uint32_t HBA_GetNumberOfAdapters() { return uint32_t(adapters().size()); }
HBA_EXPORT void HBA_RefreshAdapterConfiguration() {}
HBA_EXPORT void HBA_RefreshInformation(HBA_HANDLE) {}
HBA_EXPORT void HBA_CloseAdapter(HBA_HANDLE) {}

HBA_EXPORT HBA_STATUS HBA_GetAdapterName(uint32_t index, char* name) {
    nlohmann::json list = adapters();
    if (index >= list.size()) return 1;
    std::string n = list[index].value("name", "");
    // The buffer must hold 256 bytes: at most 255 characters are written, plus the terminator. The
    // name is stored before the status is returned, so a nonzero nameStatus still comes with a
    // name.
    snprintf(name, 256, "%s", n.c_str());
    return list[index].value("nameStatus", 0u);
}

HBA_EXPORT HBA_HANDLE HBA_OpenAdapter(char* name) {
    nlohmann::json list = adapters();
    // An adapter whose "open" is false is passed over and the search goes on, so a later one of
    // the same name can still match. Adding 1 to the index keeps 0 free to mean failure.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].value("name", "") == name && list[i].value("open", true)) return HBA_HANDLE(i + 1);
    return 0;
}

HBA_EXPORT HBA_STATUS HBA_GetAdapterAttributes(HBA_HANDLE h, HbaAdapterAttributes* a) {
    nlohmann::json ad = adapterFor(h);
    // Tested before attrStatus, so the exception wins when an adapter has both. It leaves through
    // a C entry point, and the caller must be able to catch it.
    if (ad.value("throw", false)) throw std::runtime_error("adapter fault");
    HBA_STATUS st = ad.value("attrStatus", 0u);
    if (st) return st;
    text(a->Manufacturer, sizeof a->Manufacturer, ad, "manufacturer");
    text(a->SerialNumber, sizeof a->SerialNumber, ad, "serial");
    text(a->Model, sizeof a->Model, ad, "model");
    text(a->ModelDescription, sizeof a->ModelDescription, ad, "description");
    wwn(a->NodeWWN, ad, "nodeWWN");
    text(a->NodeSymbolicName, sizeof a->NodeSymbolicName, ad, "symbolicName");
    text(a->HardwareVersion, sizeof a->HardwareVersion, ad, "hardware");
    text(a->DriverVersion, sizeof a->DriverVersion, ad, "driver");
    text(a->OptionROMVersion, sizeof a->OptionROMVersion, ad, "optionRom");
    text(a->FirmwareVersion, sizeof a->FirmwareVersion, ad, "firmware");
    text(a->DriverName, sizeof a->DriverName, ad, "driverName");
    a->NumberOfPorts = ad.contains("ports") ? uint32_t(ad["ports"].size()) : 0u;
    return 0;
}

HBA_EXPORT HBA_STATUS HBA_GetAdapterPortAttributes(HBA_HANDLE h, uint32_t port, HbaPortAttributes* a) {
    nlohmann::json p = portOf(h, port);
    // A port listed as an empty object counts as absent, just like an index past the end.
    return p.empty() ? 1 : fillPort(p, a);
}

static nlohmann::json discoveredOf(HBA_HANDLE h, uint32_t port, uint32_t index) {
    nlohmann::json p = portOf(h, port);
    if (!p.contains("discovered") || index >= p["discovered"].size()) return nlohmann::json::object();
    return p["discovered"][index];
}

HBA_EXPORT HBA_STATUS HBA_GetDiscoveredPortAttributes(HBA_HANDLE h, uint32_t port, uint32_t index,
                                                      HbaPortAttributes* a) {
    nlohmann::json d = discoveredOf(h, port, index);
    // Discovered ports use the same field names as the adapter's own ports, so one fill routine
    // serves both.
    return d.empty() ? 1 : fillPort(d, a);
}

// Reports success without touching the buffer.
HBA_EXPORT HBA_STATUS HBA_GetRNIDMgmtInfo(HBA_HANDLE, void*) { return 0; }

// The discovered port is found by its port name on any port of the adapter;
// the all-zero name names no port.
HBA_EXPORT HBA_STATUS HBA_SendScsiInquiry(HBA_HANDLE h, HbaWwn portWWN, uint64_t, uint8_t, uint32_t, void* answer,
                                          uint32_t answerSize, void*, uint32_t) {
    nlohmann::json ad = adapterFor(h);
    static const uint8_t kNoName[8] = {};
    // The zero name must be refused up front: a discovered port without a readable name keeps
    // zeros in w below and would otherwise match it.
    if (!ad.contains("ports") || memcmp(portWWN.wwn, kNoName, 8) == 0) return 1;  // no such port
    for (const auto& p : ad["ports"]) {
        if (!p.contains("discovered")) continue;
        for (const auto& d : p["discovered"]) {
            uint8_t w[8] = {};
            wwn(w, d, "portWWN");
            if (memcmp(w, portWWN.wwn, 8) != 0) continue;
            HBA_STATUS st = d.value("inquiryStatus", 0u);
            // A simulated inquiry error takes precedence over the size check. With inquiryStatus
            // 0, an answerSize of 35 returns 1 and writes nothing.
            if (st || answerSize < 36) return st ? st : 1;
            auto* a = static_cast<char*>(answer);
            // Bytes 0 to 7 stay zero; vendor fills 8 to 15, product 16 to 31 and revision 32 to
            // 35, which makes 36. Shorter texts are padded with zeros, so any blanks must be part
            // of the configured text.
            memset(a, 0, 36);
            std::string v = d.value("vendor", ""), pr = d.value("product", ""), r = d.value("revision", "");
            memcpy(a + 8, v.data(), v.size() < 8 ? v.size() : 8);
            memcpy(a + 16, pr.data(), pr.size() < 16 ? pr.size() : 16);
            memcpy(a + 32, r.data(), r.size() < 4 ? r.size() : 4);
            return 0;
        }
    }
    return 1;
}
