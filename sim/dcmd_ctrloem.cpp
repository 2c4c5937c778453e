// OEM information (0x010E8481, 24 bytes), manufacturing defaults (0x010E0201 read,
// 0x010E0202 write, 72 bytes) and the PCI identity (0x010E0100, 8 bytes).
#include <cstring>

#include "sim/CtrlProperties.h"
#include "sim/SimCore.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/events.h"

namespace {

using simctrl::kMfcFields;
using simctrl::MfcField;

int getOemInfo(sim::Request& rq) {
    const sim::Json oem = rq.controller().value("oem", sim::Json::object());
    rq.put8(0, oem.value("oemId", 0));
    rq.put8(1, oem.value("clusterDisabled", 0));
    rq.put8(2, oem.value("sasDisabled", 0));
    rq.put8(3, oem.value("maxDisks", 0));
    rq.put8(4, oem.value("raid6Enabled", 1));
    rq.put8(5, oem.value("wideCacheDisabled", 0));
    rq.put8(6, oem.value("raid5Disabled", 0));
    rq.put8(7, oem.value("securityEnabled", 1));
    rq.put8(9, oem.value("ctioEnabled", 0));
    rq.put8(10, oem.value("snapshot", 0));
    rq.put8(11, simctrl::lumidexFeature(rq.controller()));
    rq.put8(12, oem.value("reducedFeatureSet", 0));
    rq.put8(13, oem.value("cacheOffload", 0));
    rq.put8(14, oem.value("lumidexWriteBack", 0));
    return sim::kStOk;
}

// Manufacturing defaults in the firmware's encodings: write policy 0 write through,
// 1 write back, 2 adaptive; read policy 0 none, 1 read-ahead, 2 adaptive; cached IO 1.
// Every byte field can also be set by its record name (simctrl::kMfcFields), the SAS
// address by "sasAddress" (default: the controller's), the bit fields of bytes 64
// and 65 by "flags64" and "flags65".
int getMfgDefaults(sim::Request& rq) {
    const sim::Json& c = rq.controller();
    const sim::Json m = c.value("manufacturing", sim::Json::object());
    const sim::Json info = c.value("info", sim::Json::object());
    for (const MfcField& f : kMfcFields) rq.put8(f.offset, m.value(f.name, f.def));
    rq.put64(0, m.value("sasAddress", info.value("sasAddress", uint64_t(0))));
    rq.put8(10, m.value("stripCode", 7));
    rq.put8(12, m.value("writePolicy", 1));
    rq.put8(13, m.value("readPolicy", 1));
    rq.put8(14, m.value("cachedBadBbu", 0));
    rq.put8(15, m.value("cachedIo", 0));
    rq.put8(49, m.value("uncertifiedHddPolicy", 0));
    rq.put8(50, m.value("treatR1eAsR10", 0));
    rq.put8(51, m.value("maxLdsPerArray", 0));
    rq.put8(55, m.value("powerSavingOptions", 0));
    rq.put16(56, m.value("spinDownTime", 30));
    rq.put8(64, static_cast<uint8_t>(m.value("flags64", 0) | (m.value("joinMirrorDisabled", false) ? 0x10 : 0x00)));
    return sim::kStOk;
}

// Stores a whole record under the names the read answers from. The layout level
// (byte 62) belongs to the firmware and is kept; bytes no field names are dropped.
// Refused unchanged: a short record, rates or cache policies out of range, a strip
// size code outside the controller's.
int setMfgDefaults(sim::Request& rq) {
    if (rq.length() < 72) return sim::kStInvalidParameter;
    sim::Json& c = rq.controller();
    const sim::Json info = c.value("info", sim::Json::object());
    uint8_t strip = rq.get8(10);
    if (rq.get8(9) > 100 || rq.get8(12) > 2 || rq.get8(13) > 2 || strip < info.value("minStripCode", 3) ||
        strip > info.value("maxStripCode", 11))
        return sim::kStInvalidParameter;
    sim::Json& m = c["manufacturing"];
    if (!m.is_object()) m = sim::Json::object();
    for (const MfcField& f : kMfcFields)
        if (f.offset != 62) m[f.name] = rq.get8(f.offset);
    m["sasAddress"] = rq.get64(0);
    m["stripCode"] = strip;
    m["writePolicy"] = rq.get8(12);
    m["readPolicy"] = rq.get8(13);
    m["cachedBadBbu"] = rq.get8(14);
    m["cachedIo"] = rq.get8(15);
    m["uncertifiedHddPolicy"] = rq.get8(49);
    m["treatR1eAsR10"] = rq.get8(50);
    m["maxLdsPerArray"] = rq.get8(51);
    m["powerSavingOptions"] = rq.get8(55);
    m["spinDownTime"] = rq.get16(56);
    m["flags64"] = rq.get8(64) & ~0x10;
    m["joinMirrorDisabled"] = (rq.get8(64) & 0x10) != 0;
    sim::logEvent(rq.system(), c, sim::Event::kMfgDefaults);
    rq.markDirty();
    return sim::kStOk;
}

int getPciData(sim::Request& rq) {
    const sim::Json pci = rq.controller().value("pci", sim::Json::object());
    rq.put16(0, pci.value("subVendorId", 0));
    rq.put16(2, pci.value("subDeviceId", 0));
    rq.put16(4, pci.value("vendorId", 0));
    rq.put16(6, pci.value("deviceId", 0));
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x010E8481, getOemInfo);
SIM_DCMD(0x010E0201, getMfgDefaults);
SIM_DCMD(0x010E0202, setMfgDefaults);
SIM_DCMD(0x010E0100, getPciData);
