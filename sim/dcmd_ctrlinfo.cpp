// Controller information record (0x01010000, 2,048 bytes), also the answer of the
// library's controller-information request. Written by the record's offsets from the
// controller's "info", "pci", "properties" and "security" objects; the devices present
// are counted from the state at each read, the back-end ports come from the PHY list.
//
// "info" members read besides those of SimState.h: "supported": {NAME: false} turns
// off one operation of kOperations, its bit and what the handlers carry out
// (simctrl::supports); "maxArms", "maxArrays", "maxLdsPerArray" (see
// simcfg::Limits); "maxParallelCommands", "maxSgeCount", "maxTransferSectors",
// "maxStripsPerIo"; "nvramKB", "flashMB".
#include <algorithm>
#include <cstring>

#include "sim/SimCore.h"
#include "sim/StateCheck.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/dcmd_sasphy.h"
#include "sim/DriveState.h"
#include "sim/pinned_cache.h"

namespace simphy {
sim::Json phys(const sim::Json& controller);
}
namespace simctrl {
// The drive members the controller information reads (the counts here, the PHY list):
// the library reads a controller not parsed yet with its drives holding only these.
extern const char* const kInfoDriveMembers[];
const char* const kInfoDriveMembers[] = {"state",        "predictiveFailures", "enclosureId", "ports",
                                         "sasAddresses", "interface",          "linkSpeed",   nullptr};
}  // namespace simctrl

namespace {

constexpr size_t kComponents = 184;
constexpr size_t kComponentSize = 72;
constexpr size_t kPropertiesCopy = 1536;
constexpr size_t kLimits = 1888;

void putComponent(sim::Request& rq, unsigned index, const char* name, const std::string& version) {
    size_t at = kComponents + kComponentSize * index;
    rq.putText(at, 8, name);
    rq.putText(at + 8, 32, version);
}

uint8_t flag(const sim::Json& o, const char* key, bool def, unsigned bit) {
    return o.value(key, def) ? static_cast<uint8_t>(1u << bit) : 0;
}

using simctrl::Op;

// The alarm and battery bits also need the alarm and the battery present.
void putOperations(sim::Request& rq, const sim::Json& c, const sim::Json& info, bool battery) {
    for (const simctrl::Operation& op : simctrl::kOperations) {
        bool on = simctrl::supports(c, op.op);
        if (op.op == Op::kAlarmControl) on = on && info.value("alarmPresent", true);
        if (op.op == Op::kBbu) on = on && battery;
        if (on) rq.put8(op.offset, static_cast<uint8_t>(rq.get8(op.offset) | 1u << op.bit));
    }
}

// Devices present, counted at each read: virtual drives (degraded: partially or wholly;
// offline), physical devices (drives and enclosures), drives, drives that predict a
// failure and drives that failed (failed or unconfigured bad).
void putDevicesPresent(sim::Request& rq, const sim::Json& c) {
    unsigned vds = 0, degraded = 0, offline = 0, disks = 0, critical = 0, failed = 0;
    static const sim::Json kNoConfig = sim::Json::object();
    const auto found = c.find("config");
    const sim::Json& config = found != c.end() ? *found : kNoConfig;
    for (const auto& v : simcfg::arr(config, "virtualDrives")) {
        int state = v.value("state", 3);
        ++vds;
        degraded += state == 1 || state == 2 ? 1 : 0;
        offline += state == 0 ? 1 : 0;
    }
    for (const auto& d : simcfg::arr(c, "drives")) {
        int state = d.value("state", 0);
        ++disks;
        if (state == simpd::kFailed || state == simpd::kUnconfiguredBad) ++failed;
        else if (d.value("predictiveFailures", 0u) > 0) ++critical;
    }
    rq.put16(1472, static_cast<uint16_t>(vds));
    rq.put16(1474, static_cast<uint16_t>(degraded));
    rq.put16(1476, static_cast<uint16_t>(offline));
    rq.put16(1478, static_cast<uint16_t>(disks + simcfg::arr(c, "enclosures").size()));
    rq.put16(1480, static_cast<uint16_t>(disks));
    rq.put16(1482, static_cast<uint16_t>(critical));
    rq.put16(1484, static_cast<uint16_t>(failed));
}

// Back-end port addresses, ports 0 to 7 at 112 and 8 to 15 at 1696: the address each PHY
// is attached to.
void putPortAddresses(sim::Request& rq, const sim::Json& c) {
    const sim::Json phys = simphy::phys(c);
    for (size_t i = 0; i < phys.size() && i < 16; ++i)
        rq.put64(i < 8 ? 112 + 8 * i : 1696 + 8 * (i - 8), phys[i].value("sasAddress", uint64_t(0)));
}

// A drive-limit word: minimum drives in bits 0-3, maximum in bits 4-15 (at most 32 drives
// in each of 8 spans: the state check holds the limits to what the record can carry).
uint16_t limit(unsigned min, unsigned max) { return static_cast<uint16_t>((min & 0x0F) | (max << 4)); }

// Further components ("images": [{"name","version"}], after the built-in ones), the
// pending-image list ("pendingImages"), the image signature the controller accepts
// ("imageSignature", four characters) and the chip revision ("chipRevision", two).
void putImageExtras(sim::Request& rq, const sim::Json& info) {
    unsigned n = rq.get32(180);
    const sim::Json images = info.value("images", sim::Json::array());
    const sim::Json pending = info.value("pendingImages", sim::Json::array());
    for (const auto& img : images) {
        if (n >= 8) break;
        putComponent(rq, n++, img.value("name", "").c_str(), img.value("version", ""));
    }
    rq.put32(180, n);
    unsigned p = 0;
    for (const auto& img : pending) {
        if (p >= 8) break;
        size_t at = 764 + kComponentSize * p++;
        rq.putText(at, 8, img.value("name", ""));
        rq.putText(at + 8, 32, img.value("version", ""));
    }
    rq.put32(760, p);
    std::string sig = info.value("imageSignature", std::string("CV94"));
    sig.resize(4, '\0');
    rq.putBytes(176, sig.data(), 4);
    rq.putText(10, 2, info.value("chipRevision", std::string("B1")));
}

// Raw bytes written last, for records no named setting reaches: {"OFFSET": [bytes...]}.
// A member that is not an offset of the record and a list of bytes is passed over.
void putRawBytes(sim::Request& rq, const sim::Json& info) {
    auto raw = info.find("rawBytes");
    if (raw == info.end() || !raw->is_object()) return;
    for (auto it = raw->begin(); it != raw->end(); ++it) {
        uint64_t at;
        if (!sim::indexName(it.key(), rq.length() ? rq.length() - 1 : 0, at) || !it.value().is_array()) continue;
        uint8_t v;
        for (const auto& b : it.value()) {
            if (sim::byteOf(b, v)) rq.put8(at, v);
            ++at;
        }
    }
}

int getCtrlInfo(sim::Request& rq) {
    const sim::Json& c = rq.controller();
    const sim::Json pci = c.value("pci", sim::Json::object());
    const sim::Json info = c.value("info", sim::Json::object());
    const sim::Json sec = c.value("security", sim::Json::object());

    rq.put16(0, pci.value("vendorId", 0));
    rq.put16(2, pci.value("deviceId", 0));
    rq.put16(4, pci.value("subVendorId", 0));
    rq.put16(6, pci.value("subDeviceId", 0));
    rq.put8(32, 0x02);          // PCI Express host interface
    rq.put8(104, 0x0E | 0x10);  // SAS 3G/6G, SATA 1.5G/3G devices
    rq.put8(111, info.value("backEndPorts", 8));

    unsigned n = 0;
    putComponent(rq, n++, "APP", info.value("firmwareVersion", ""));
    if (info.contains("biosVersion")) putComponent(rq, n++, "BIOS", info.value("biosVersion", ""));
    if (info.contains("bootBlockVersion")) putComponent(rq, n++, "BTBL", info.value("bootBlockVersion", ""));
    rq.put32(180, n);
    putImageExtras(rq, info);

    const simcfg::Limits limits = simcfg::limitsOf(c);
    rq.put8(1340, static_cast<uint8_t>(limits.maxArms));
    rq.put8(1341, static_cast<uint8_t>(limits.maxSpans));
    rq.put8(1342, static_cast<uint8_t>(limits.maxArrays));
    rq.put8(1343, static_cast<uint8_t>(limits.maxLds));
    rq.putText(1344, 80, info.value("productName", ""));
    rq.putText(1424, 32, info.value("serialNumber", ""));

    bool battery = c.contains("battery") && c["battery"].is_object() && c["battery"].value("present", false);
    rq.put8(1456, static_cast<uint8_t>((battery ? 0x01 : 0) | flag(info, "alarmPresent", true, 1) |
                                       flag(info, "nvramPresent", true, 2) | flag(info, "memoryPresent", true, 4) |
                                       flag(info, "flashPresent", true, 5)));
    rq.put8(1457, static_cast<uint8_t>(flag(info, "rocTemperatureSensor", true, 2) |
                                       flag(info, "controllerTemperatureSensor", false, 3)));
    rq.put16(1464, info.value("maxParallelCommands", 1008));
    rq.put16(1466, info.value("maxSgeCount", 60));
    rq.put32(1468, info.value("maxTransferSectors", 128));  // 64 KiB, the largest drive-firmware chunk taken
    putDevicesPresent(rq, c);
    rq.put16(1486, info.value("nvramKB", 32));
    rq.put16(1488, info.value("memoryMB", 0));
    rq.put16(1490, info.value("flashMB", 64));
    rq.put16(1498, info.value("maxStripsPerIo", 42));
    rq.put16(1494, info.value("memoryUncorrectableErrors", 0));

    uint8_t levels = 0;
    for (const auto& l : info.value("raidLevels", sim::Json::array())) {
        int level = l.get<int>();
        levels |= level == 0 ? 0x01 : level == 1 ? 0x02 : level == 5 ? 0x04 : level == 6 ? 0x10 : 0;
    }
    bool spanning = info.value("spanning", false);
    if (spanning)
        levels |= static_cast<uint8_t>(((levels & 0x02) ? 0x20 : 0) | ((levels & 0x04) ? 0x40 : 0) |
                                       ((levels & 0x10) ? 0x80 : 0));
    rq.put8(1500, levels);
    rq.put8(1505, static_cast<uint8_t>((spanning ? 0x01 : 0) | flag(info, "revertibleHotSpares", true, 2)));
    rq.put8(1506,
            static_cast<uint8_t>(flag(info, "foreignImportAll", true, 4) | flag(info, "sasConnectorInfo", false, 5) |
                                 flag(info, "allowedOpsQuery", false, 6)));
    rq.put8(1507, static_cast<uint8_t>(flag(info, "driveSecurity", true, 2) | flag(info, "morePhys", false, 3) |
                                       flag(info, "expansionWithoutDrives", false, 4)));
    rq.put8(1507, static_cast<uint8_t>(rq.get8(1507) | flag(info, "externalKeyMgmt", false, 5)));
    rq.put8(1930, static_cast<uint8_t>(sec.value("lockKeyBinding", 0)));
    rq.put8(1508, flag(info, "diskCachePolicy", true, 4));
    rq.put8(1509, static_cast<uint8_t>(flag(info, "badBlockTable", true, 1) | flag(info, "perfMon", true, 3) |
                                       flag(info, "powerSaving", true, 4)));
    rq.put8(1509, static_cast<uint8_t>(rq.get8(1509) | flag(info, "maxPowerSavingWithoutCaching", false, 5)));
    rq.put8(1509, static_cast<uint8_t>(rq.get8(1509) | flag(info, "breakMirror", false, 6)));
    rq.put8(1512, static_cast<uint8_t>(limits.minStrip));
    rq.put8(1513, static_cast<uint8_t>(limits.maxStrip));
    rq.put8(1517, static_cast<uint8_t>(flag(info, "spinDown", true, 0) | flag(info, "spinUpBeforeConfig", false, 1) |
                                       flag(info, "pdTemperature", true, 3)));
    rq.put8(1520, simcfg::driveMix(c));
    putOperations(rq, c, info, battery);
    putPortAddresses(rq, c);
    rq.put16(1524, info.value("eccBucketCount", 255));
    rq.put8(1528, static_cast<uint8_t>(flag(sec, "keyAssigned", false, 1) | flag(sec, "keyFailed", false, 2) |
                                       flag(sec, "rebootRequired", false, 6) | (simcache::anyKept(c) ? 0x20 : 0)));
    // Compatibility levels: 0 means this firmware fits every tool.
    rq.put16(1532, info.value("forwardCompatibility", 0));
    rq.put16(1534, info.value("backwardCompatibility", 0));

    uint8_t props[64];
    simctrl::encodeProperties(c.value("properties", sim::Json::object()), props);
    rq.putBytes(kPropertiesCopy, props, sizeof props);

    rq.putText(1600, 96, info.value("packageVersion", ""));

    // Drives per RAID level: spanned levels take a span's arms in each span.
    const unsigned arms = limits.maxArms, spanned = limits.maxArms * limits.maxSpans;
    rq.put16(kLimits + 0, limit(1, arms));
    rq.put16(kLimits + 2, limit(2, arms));
    rq.put16(kLimits + 4, limit(3, arms));
    rq.put16(kLimits + 8, limit(3, arms));
    rq.put16(kLimits + 10, limit(4, spanned));
    rq.put16(kLimits + 12, limit(6, spanned));
    rq.put16(kLimits + 14, limit(6, spanned));
    rq.put16(kLimits + 16, limit(2, arms));
    rq.put16(kLimits + 18, limit(4, spanned));
    rq.put8(1928, static_cast<uint8_t>(limits.maxLdsPerArray));
    // No room for cache drives without the OEM record's feature.
    rq.put16(1936, static_cast<uint16_t>(simctrl::maxLumidexGB(c)));
    // The cache drives' size, a part of a GB counted whole.
    const uint64_t cacheGb = (simcfg::cacheBlocks(rq.controller()) + (1u << simctrl::kGbShift) - 1) >>
                             simctrl::kGbShift;
    rq.put16(1938, info.value("lumidexGB", static_cast<uint16_t>(std::min<uint64_t>(cacheGb, 0xFFFF))));
    rq.put8(1510, static_cast<uint8_t>(flag(info, "lumidexManualAssociation", false, 0)));
    rq.put8(1956,
            static_cast<uint8_t>(flag(info, "protectionInformation", false, 0) | flag(info, "suspendResume", true, 7)));
    rq.put8(1957, static_cast<uint8_t>(flag(info, "emergencySpareInfo", true, 0) |
                                       flag(info, "realTimeScheduling", true, 7)));
    rq.put8(1957, static_cast<uint8_t>(rq.get8(1957) | flag(info, "perfTuning", true, 5) |
                                       flag(info, "ssdPatrolReadSupported", true, 6)));
    rq.put8(1993, info.value("rocTemperatureC", 58));
    rq.put8(1994, info.value("controllerTemperatureC", 41));
    putRawBytes(rq, info);
    return sim::kStOk;
}

}  // namespace

namespace simctrl {

uint8_t lumidexFeature(const sim::Json& controller) {
    return controller.value("oem", sim::Json::object()).value("lumidex", uint8_t(0));
}

unsigned maxLumidexGB(const sim::Json& controller) {
    return supportsLumidex(controller) ? controller.value("info", sim::Json::object()).value("maxLumidexGB", 512u) : 0;
}

}  // namespace simctrl

SIM_DCMD(0x01010000, getCtrlInfo);
