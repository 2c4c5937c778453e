// The row rule (sim/RowRule.h).
#include "sim/RowRule.h"

#include <algorithm>
#include <set>
#include <vector>

#include "sim/Carried.h"
#include "sim/ConfigState.h"
#include "sim/CtrlProperties.h"
#include "sim/DriveSecurity.h"

namespace simcfg {

// Builds the byte from the controller's manufacturing bytes and its "info" object. An
// allowedDeviceTypes of 0 gives 0x03, 2 gives 0x02 and any other value 0x01.
uint8_t driveMix(const sim::Json& c) {
    const sim::Json info = c.value("info", sim::Json::object());
    const unsigned types = simctrl::mfgByte(c, "allowedDeviceTypes");  // 0 both, 2 SATA only, else SAS only
    // The manufacturing byte is only the default: an "info" entry wins both ways, so it can clear
    // a bit as well as set it. Bits passed with nullptr have no such entry.
    auto bit = [&](const char* infoKey, const char* mfgKey, uint8_t value) -> uint8_t {
        bool on = simctrl::mfgByte(c, mfgKey) != 0;
        if (infoKey) on = info.value(infoKey, on);
        return on ? value : 0;
    };
    return static_cast<uint8_t>(
        (types != 2 ? 0x01 : 0) | (types == 0 || types == 2 ? 0x02 : 0) | bit(nullptr, "allowMixInEnclosure", 0x04) |
        bit("hddSasSataMix", "allowMixInLD", kMixHddSasSata) | bit(nullptr, "allowSataInCluster", 0x10) |
        bit("ssdSasSataMix", "allowSSDMixInLD", kMixSsdSasSata) | bit("ssdHddMix", "allowMixSSDHDDInLD", kMixSsdHdd));
}

// Notes which kinds are present, then refuses each forbidden pair. SAS and SATA are compared
// within one medium only: a SAS HDD beside a SATA SSD needs just kMixSsdHdd (0x40). An empty list
// is allowed; the pointers must not be null.
bool mixAllowed(uint8_t mix, const std::vector<const sim::Json*>& drives) {
    bool hdd = false, ssd = false, sasHdd = false, sataHdd = false, sasSsd = false, sataSsd = false;
    for (const sim::Json* d : drives) {
        // A drive that names no medium counts as an HDD, one that names no interface as SAS.
        bool isSsd = d->value("media", "HDD") == "SSD", isSata = d->value("interface", "SAS") == "SATA";
        (isSsd ? ssd : hdd) = true;
        (isSsd ? (isSata ? sataSsd : sasSsd) : (isSata ? sataHdd : sasHdd)) = true;
    }
    if (hdd && ssd && !(mix & kMixSsdHdd)) return false;
    if (sasHdd && sataHdd && !(mix & kMixHddSasSata)) return false;
    return !(sasSsd && sataSsd && !(mix & kMixSsdSasSata));
}

namespace {

bool runs(const sim::Json& controller, const char* kind, int deviceId) {
    for (const auto& op : arr(controller, "backgroundOps"))
        if (op.value("kind", "") == kind && op.value("target", -1) == deviceId) return true;
    return false;
}

bool canEncrypt(const sim::Json& drive) {
    return drive.value("security", sim::Json::object()).value("fdeCapable", false);
}

}  // namespace

int driveAtWork(const sim::Json& controller, const sim::Json& drive) {
    const int id = drive.value("deviceId", 0xFFFF);
    if (runs(controller, "clear", id)) return sim::kStClearRunning;
    if (runs(controller, "erase", id) || drive.value("preparedForRemoval", false)) return sim::kStWrongState;
    return sim::kStOk;
}

int mayTakeRow(sim::Json& controller, const sim::Json& array, const sim::Json& drive, bool imported) {
    const int state = drive.value("state", 0);
    // A free drive or a hot spare takes a row; an offline member takes its own back; a
    // foreign drive (or one set aside from a foreign configuration) only the row an import
    // gives it.
    if ((state != 0 && state != 2 && state != 16) ||
        ((drive.value("foreign", false) || setAside(controller, drive)) && !imported))
        return sim::kStWrongState;
    if (const int work = driveAtWork(controller, drive); work != sim::kStOk) return work;
    if (simsec::driveLocked(drive)) return simsec::kStDriveLocked;
    if (drive.value("coercedBlocks", uint64_t(0)) < arraySize(controller, array)) return sim::kStNoCapacity;
    // The row's virtual drives: secure or not, and the drives of every array they span.
    static const sim::Json none = sim::Json::object();
    const auto at = controller.find("config");
    const sim::Json& config = at != controller.end() ? *at : none;
    const int ref = array.value("ref", -1);
    std::set<int> refs;
    bool secure = false;
    // Collects the other arrays reached through virtual drives on this one. If one spans arrays 0
    // and 1 and another 0 and 2, asking for array 0 leaves refs {1, 2}; a virtual drive on 1 and 3
    // alone is skipped, so 3 stays out.
    for (const auto& v : arr(config, "virtualDrives")) {
        bool here = false;
        for (const auto& r : arr(v, "arrays")) here = here || r == ref;
        if (!here) continue;
        secure = secure || v.value("encryption", 0) != 0;
        for (const auto& r : arr(v, "arrays"))
            if (r.is_number_integer() && r != ref) refs.insert(r.get<int>());
    }
    if (secure && !canEncrypt(drive)) return sim::kStPlainDrive;
    // The candidate is judged together with the members. An offline member taking its row back is
    // listed twice, which changes nothing, as mixAllowed only notes the kinds present.
    std::vector<const sim::Json*> drives = {&drive};
    auto take = [&](const sim::Json& a) {
        for (const auto& m : arr(a, "drives"))
            if (const sim::Json* d = m.is_number_integer() ? sim::findDrive(controller, m.get<uint16_t>()) : nullptr)
                drives.push_back(d);
    };
    // The array's own members count even when no virtual drive is on it.
    take(array);
    for (const auto& a : arr(config, "arrays"))
        if (refs.count(a.value("ref", -1))) take(a);
    return mixAllowed(driveMix(controller), drives) ? sim::kStOk : sim::kStInvalidParameter;
}

// A virtual drive with no recorded level answers 0, which stays distinct from the -1 for none
// found; a vds that is not an array holds none.
int firstLevelOn(const sim::Json& vds, int ref) {
    for (const auto& v : vds.is_array() ? vds : sim::Json::array()) {
        const sim::Json& refs = arr(v, "arrays");
        if (std::find(refs.begin(), refs.end(), sim::Json(ref)) != refs.end()) return v.value("raidLevel", 0);
    }
    return -1;
}

int mayCover(sim::Json& controller, const sim::Json& array, int level, const sim::Json& drive) {
    // Redundant: RAID 1 (17 is a mirror of more than two drives, a RAID 1 as well), 5, 6.
    if (level != 1 && level != 17 && level != 5 && level != 6) return sim::kStInvalidParameter;
    // The import exception is left off, so a foreign drive or one set aside is refused here.
    const int why = mayTakeRow(controller, array, drive);
    // Past the row's size, a spare must be as large as the array's smallest member.
    if (why != sim::kStOk && why != sim::kStPlainDrive && why != sim::kStInvalidParameter) return why;
    // The two refusals let through above give way to the size check. With a per-drive size of 800
    // blocks and a smallest member of 1000, a 900-block drive that cannot encrypt passes the row's
    // size but gets kStNoCapacity here, not kStPlainDrive.
    return drive.value("coercedBlocks", uint64_t(0)) < smallestMember(controller, array) ? sim::kStNoCapacity : why;
}

bool secureArray(const sim::Json& controller, int ref) {
    auto cfg = controller.find("config");
    if (cfg == controller.end()) return false;
    for (const auto& v : arr(*cfg, "virtualDrives"))
        for (const auto& r : arr(v, "arrays"))
            if (r == ref && v.value("encryption", 0) != 0) return true;
    return false;
}

}  // namespace simcfg
