// Configuration record (0x04010000) and foreign configurations (0x040601xx).
#include "sim/dcmd_cfg.h"
#include "sim/Roles.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/dcmd_ldprops.h"
#include "sim/dcmd_pdstate.h"
#include "sim/dcmd_snapshot.h"
#include "sim/events.h"
#include "sim/pinned_cache.h"
#include "sim/security.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace simctrl {
unsigned mfgByte(const sim::Json& controller, const char* name);
}

namespace simcfg {

const sim::Json& arr(const sim::Json& j, const char* key) {
    static const sim::Json empty = sim::Json::array();
    if (!j.is_object()) return empty;
    auto it = j.find(key);
    return it != j.end() && it->is_array() ? *it : empty;
}

sim::Json& configOf(sim::Json& c) {
    if (!c.contains("config") || !c["config"].is_object()) c["config"] = sim::Json::object();
    sim::Json& cfg = c["config"];
    for (const char* k : {"arrays", "virtualDrives", "spares"})
        if (!cfg.contains(k) || !cfg[k].is_array()) cfg[k] = sim::Json::array();
    return cfg;
}

Limits limitsOf(const sim::Json& c) {
    const sim::Json info = c.value("info", sim::Json::object());
    return Limits{info.value("maxArms", 32u),     info.value("maxSpans", 8u),        info.value("maxArrays", 128u),
                  info.value("maxLds", 64u),      info.value("maxLdsPerArray", 16u), info.value("minStripCode", 3u),
                  info.value("maxStripCode", 11u)};
}

uint8_t driveMix(const sim::Json& c) {
    const sim::Json info = c.value("info", sim::Json::object());
    const unsigned types = simctrl::mfgByte(c, "allowedDeviceTypes");  // 0 both, 2 SATA only, else SAS only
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

bool mixAllowed(uint8_t mix, const std::vector<const sim::Json*>& drives) {
    bool hdd = false, ssd = false, sasHdd = false, sataHdd = false, sasSsd = false, sataSsd = false;
    for (const sim::Json* d : drives) {
        bool isSsd = d->value("media", "HDD") == "SSD", isSata = d->value("interface", "SAS") == "SATA";
        (isSsd ? ssd : hdd) = true;
        (isSsd ? (isSata ? sataSsd : sasSsd) : (isSata ? sataHdd : sasHdd)) = true;
    }
    if (hdd && ssd && !(mix & kMixSsdHdd)) return false;
    if (sasHdd && sataHdd && !(mix & kMixHddSasSata)) return false;
    return !(sasSsd && sataSsd && !(mix & kMixSsdSasSata));
}

int spareRecord(uint16_t deviceId, uint8_t flags, const std::vector<uint16_t>& arrays, sim::Json& out) {
    if (arrays.size() > 16 || ((flags & 1) && arrays.empty())) return sim::kStInvalidParameter;
    sim::Json to = sim::Json::array();
    for (uint16_t ref : arrays) to.push_back(ref);
    out = sim::Json{{"deviceId", deviceId},
                    {"dedicatedTo", to},
                    {"revertible", (flags & 2) != 0},
                    {"affinity", (flags & 4) != 0}};
    return sim::kStOk;
}

bool dedicatedSpare(const sim::Json& spare) { return !arr(spare, "dedicatedTo").empty(); }

int checkAddition(sim::Json& controller, const sim::Json& config, const sim::Json& added) {
    const Limits limits = limitsOf(controller);
    const sim::Json& arrays = arr(config, "arrays");
    const sim::Json& newArrays = arr(added, "arrays");
    const sim::Json& newVds = arr(added, "virtualDrives");
    if (!newArrays.empty() && arrays.size() + newArrays.size() > limits.maxArrays) return sim::kStInvalidParameter;
    for (const auto& a : newArrays) {
        const size_t n = arr(a, "drives").size();
        if (n == 0 || n > limits.maxArms) return sim::kStInvalidParameter;
    }
    if (arr(config, "virtualDrives").size() + newVds.size() > limits.maxLds) return sim::kStInvalidParameter;
    auto refOf = [](const sim::Json& ref) { return ref.is_number_integer() ? ref.get<int64_t>() : -1; };
    // Virtual drives on each array a new one spans: those there and the new ones.
    std::map<int64_t, unsigned> perArray;
    for (const auto& v : newVds)
        for (const auto& ref : arr(v, "arrays")) perArray[refOf(ref)] = 0;
    for (const sim::Json* vds : {&arr(config, "virtualDrives"), &newVds})
        for (const auto& v : *vds)
            for (const auto& ref : arr(v, "arrays")) {
                auto at = perArray.find(refOf(ref));
                if (at != perArray.end() && ++at->second > limits.ldsPerArray()) return sim::kStInvalidParameter;
            }
    const uint8_t mix = driveMix(controller);
    for (const auto& v : newVds) {
        const sim::Json& refs = arr(v, "arrays");
        const unsigned strip = v.value("stripCode", kDefaultStripCode);
        if (v.value("targetId", 0u) >= limits.maxLds || refs.empty() || refs.size() > limits.maxSpans ||
            strip < limits.minStrip || strip > limits.maxStrip)
            return sim::kStInvalidParameter;
        std::vector<const sim::Json*> members;
        for (const auto& ref : refs)
            for (const sim::Json* list : {&newArrays, &arrays})
                for (const auto& a : *list)
                    if (refOf(a.value("ref", sim::Json())) == refOf(ref))
                        for (const auto& id : arr(a, "drives"))
                            if (const sim::Json* d = id.is_number_integer()
                                                         ? sim::findDrive(controller, id.get<uint16_t>())
                                                         : nullptr)
                                members.push_back(d);
        if (!mixAllowed(mix, members)) return sim::kStInvalidParameter;
    }
    for (const auto& sp : arr(added, "spares")) {
        if (!simctrl::supports(controller,
                               dedicatedSpare(sp) ? simctrl::Op::kDedicatedHotSpare : simctrl::Op::kGlobalHotSpare))
            return simctrl::kStUnsupported;
    }
    for (const auto& a : newArrays)
        for (const auto& id : arr(a, "drives"))
            if (const sim::Json* d = id.is_number_integer() ? sim::findDrive(controller, id.get<uint16_t>()) : nullptr)
                if (const int work = driveAtWork(controller, *d); work != sim::kStOk) return work;
    return sim::kStOk;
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

int mayTakeRow(sim::Json& controller, const sim::Json& array, const sim::Json& drive) {
    const int state = drive.value("state", 0);
    // A free drive or a hot spare takes a row; an offline member takes its own back.
    if ((state != 0 && state != 2 && state != 16) || drive.value("foreign", false)) return sim::kStWrongState;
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
    for (const auto& v : arr(config, "virtualDrives")) {
        bool here = false;
        for (const auto& r : arr(v, "arrays")) here = here || r == ref;
        if (!here) continue;
        secure = secure || v.value("encryption", 0) != 0;
        for (const auto& r : arr(v, "arrays"))
            if (r.is_number_integer() && r != ref) refs.insert(r.get<int>());
    }
    if (secure && !canEncrypt(drive)) return sim::kStPlainDrive;
    std::vector<const sim::Json*> drives = {&drive};
    auto take = [&](const sim::Json& a) {
        for (const auto& m : arr(a, "drives"))
            if (const sim::Json* d = m.is_number_integer() ? sim::findDrive(controller, m.get<uint16_t>()) : nullptr)
                drives.push_back(d);
    };
    take(array);
    for (const auto& a : arr(config, "arrays"))
        if (refs.count(a.value("ref", -1))) take(a);
    return mixAllowed(driveMix(controller), drives) ? sim::kStOk : sim::kStInvalidParameter;
}

bool secureArray(const sim::Json& controller, int ref) {
    auto cfg = controller.find("config");
    if (cfg == controller.end()) return false;
    for (const auto& v : arr(*cfg, "virtualDrives"))
        for (const auto& r : arr(v, "arrays"))
            if (r == ref && v.value("encryption", 0) != 0) return true;
    return false;
}

namespace {

void le(std::vector<uint8_t>& d, size_t off, uint64_t v, size_t width) {
    for (size_t i = 0; i < width && off + i < d.size(); ++i) d[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

const sim::Json* findArray(const sim::Json& config, uint16_t ref) {
    for (const auto& a : arr(config, "arrays"))
        if (a.value("ref", -1) == ref) return &a;
    return nullptr;
}

uint64_t userSize(uint8_t level, uint8_t n, uint64_t perDrive) {
    switch (level) {
    case 0: return n * perDrive;
    case 1:
    case 17: return n * perDrive / 2;
    case 5: return n > 1 ? (n - 1) * perDrive : 0;
    case 6: return n > 2 ? (n - 2) * perDrive : 0;
    default: return 0;
    }
}

}  // namespace

uint64_t arraySize(sim::Json& controller, const sim::Json& array) {
    if (array.contains("sizeBlocks")) return array["sizeBlocks"].get<uint64_t>();
    uint64_t smallest = 0;
    for (const auto& id : arr(array, "drives")) {
        sim::Json* d = sim::findDrive(controller, id.get<uint16_t>());
        if (!d) continue;
        uint64_t s = d->value("coercedBlocks", uint64_t(0));
        if (smallest == 0 || s < smallest) smallest = s;
    }
    return smallest;
}

std::vector<Vd> virtualDrives(sim::Json& controller, const sim::Json& config) {
    std::vector<Vd> out;
    for (const auto& v : arr(config, "virtualDrives")) {
        Vd vd;
        vd.json = v;
        vd.targetId = v.value("targetId", 0);
        vd.sequence = v.value("sequence", 1);
        vd.level = v.value("raidLevel", 0);
        vd.drivesPerSpan = 0;
        vd.size = 0;
        for (const auto& r : arr(v, "arrays")) {
            uint16_t ref = r.get<uint16_t>();
            const sim::Json* a = findArray(config, ref);
            uint64_t asize = a ? arraySize(controller, *a) : 0;
            uint8_t n = a ? static_cast<uint8_t>(arr(*a, "drives").size()) : 0;
            if (vd.drivesPerSpan == 0) vd.drivesPerSpan = n;
            // Default start: after the spans of earlier virtual drives on this array.
            uint64_t start = 0;
            for (const Vd& before : out)
                for (const Span& s : before.spans)
                    if (s.arrayRef == ref && s.start + s.blocks > start) start = s.start + s.blocks;
            if (v.contains("start")) start = v["start"].get<uint64_t>();
            uint64_t blocks = v.contains("blocksPerDrive") ? v["blocksPerDrive"].get<uint64_t>()
                                                           : (asize > start ? asize - start : 0);
            vd.spans.push_back(Span{ref, start, blocks});
            vd.size += userSize(vd.level, n, blocks);
        }
        out.push_back(vd);
    }
    return out;
}

bool isConfigured(const sim::Json& config, uint16_t deviceId) {
    for (const auto& a : arr(config, "arrays"))
        for (const auto& id : arr(a, "drives"))
            if (id.get<uint16_t>() == deviceId) return true;
    for (const auto& s : arr(config, "spares"))
        if (s.value("deviceId", -1) == deviceId) return true;
    return false;
}

// LD properties and parameters into a byte vector at `at`.
// `preserved`: the controller keeps preserved cache of the virtual drive.
static void ldHead(std::vector<uint8_t>& d, size_t at, const Vd& vd, bool preserved) {
    const sim::Json& v = vd.json;
    le(d, at + 0, vd.targetId, 1);
    le(d, at + 2, vd.sequence, 2);
    std::string name = v.value("name", "");
    for (size_t i = 0; i < 15 && i < name.size(); ++i) le(d, at + 4 + i, static_cast<uint8_t>(name[i]), 1);
    le(d, at + 20, v.value("defaultCache", kDefaultCachePolicy), 1);
    le(d, at + 21, v.value("access", 0), 1);
    le(d, at + 22, v.value("diskCache", 0), 1);
    le(d, at + 23, currentCacheOf(v), 1);
    le(d, at + 26, v.value("powerPolicy", 0), 1);
    le(d, at + 27, v.value("powerPolicy", 0), 1);
    le(d, at + 25, simsnap::snapshotFlags(v), 1);
    size_t p = at + 32;
    le(d, p + 0, vd.level, 1);
    le(d, p + 1, (vd.level == 5 || vd.level == 6) ? 3 : 0, 1);
    le(d, p + 2, v.value("secondaryLevel", vd.spans.size() > 1 ? 3 : 0), 1);
    le(d, p + 3, v.value("stripCode", kDefaultStripCode), 1);
    le(d, p + 4, vd.drivesPerSpan, 1);
    le(d, p + 5, vd.spans.size(), 1);
    le(d, p + 6, v.value("state", 3), 1);
    le(d, p + 8, v.value("consistent", true) ? 1 : 0, 1);
    le(d, p + 10, v.value("encryption", 0), 1);
    le(d, p + 11, preserved ? 1 : 0, 1);
    le(d, p + 17, v.value("pi", 0), 1);
    le(d, p + 15, v.value("lumidex", false) ? 1 : 0, 1);
    le(d, p + 13, simsnap::snapshotEnabled(v) ? 1 : 0, 1);
    le(d, p + 19, v.value("access", 0), 1);
    le(d, at + 24, v.value("bgiDisabled", 0), 1);
    le(d, at + 27, v.value("currentPowerPolicy", v.value("powerPolicy", 0)), 1);
    const sim::Json bad = v.value("badBlocks", sim::Json::object());
    le(d, p + 12, bad.value("corrected", 0) + bad.value("uncorrected", 0) > 0 ? 1 : 0, 1);
    le(d, p + 18, v.value("sscdOffline", false) ? 1 : 0, 1);
    le(d, p + 19, v.value("currentAccess", v.value("access", 0)), 1);
}

void putLdHead(sim::Request& rq, size_t at, const Vd& vd) {
    std::vector<uint8_t> d(64, 0);
    ldHead(d, 0, vd, simcache::kept(rq.controller(), vd.targetId));
    rq.putBytes(at, d.data(), d.size());
}

std::vector<uint8_t> configRecord(sim::Json& controller, const sim::Json& config, bool own) {
    const sim::Json arrays = arr(config, "arrays");
    const sim::Json spares = arr(config, "spares");
    std::vector<Vd> vds = virtualDrives(controller, config);
    size_t size = 32 + 288 * arrays.size() + 256 * vds.size() + 40 * spares.size();
    std::vector<uint8_t> d(size, 0);
    le(d, 0, size, 4);
    le(d, 4, arrays.size(), 2);
    le(d, 6, 288, 2);
    le(d, 8, vds.size(), 2);
    le(d, 10, 256, 2);
    le(d, 12, spares.size(), 2);
    le(d, 14, 40, 2);
    size_t at = 32;
    for (const auto& a : arrays) {
        const sim::Json members = arr(a, "drives");
        le(d, at, arraySize(controller, a), 8);
        le(d, at + 8, std::min<size_t>(members.size(), kArrayRecordDrives), 1);
        le(d, at + 10, a.value("ref", 0), 2);
        for (size_t i = 0; i < members.size() && i < kArrayRecordDrives; ++i) {
            uint16_t id = members[i].get<uint16_t>();
            sim::Json* drv = sim::findDrive(controller, id);
            size_t e = at + 32 + 8 * i;
            le(d, e, id, 2);
            le(d, e + 2, drv ? drv->value("sequence", 1) : 0, 2);
            le(d, e + 4, drv ? drv->value("state", 24) : 24, 2);
        }
        at += 288;
    }
    for (const Vd& vd : vds) {
        // A foreign configuration's virtual drives have no cache on this controller.
        ldHead(d, at, vd, own && simcache::kept(controller, vd.targetId));
        for (size_t j = 0; j < vd.spans.size() && j < kVdRecordSpans; ++j) {
            size_t s = at + 64 + 24 * j;
            le(d, s, vd.spans[j].start, 8);
            le(d, s + 8, vd.spans[j].blocks, 8);
            le(d, s + 16, vd.spans[j].arrayRef, 2);
        }
        at += 256;
    }
    for (const auto& s : spares) {
        uint16_t id = s.value("deviceId", 0xFFFF);
        sim::Json* drv = sim::findDrive(controller, id);
        const sim::Json to = arr(s, "dedicatedTo");
        le(d, at, id, 2);
        le(d, at + 2, drv ? drv->value("sequence", 1) : 0, 2);
        uint8_t flags = (to.empty() ? 0 : 1) | (s.value("revertible", false) ? 2 : 0) |
                        (s.value("affinity", false) ? 4 : 0);
        le(d, at + 4, flags, 1);
        le(d, at + 7, to.size() > 16 ? 16 : to.size(), 1);
        for (size_t k = 0; k < to.size() && k < 16; ++k) le(d, at + 8 + 2 * k, to[k].get<uint16_t>(), 2);
        at += 40;
    }
    return d;
}

namespace {

constexpr uint16_t kMissingRow = 0xFFFF;
constexpr uint32_t kVdStateChangeCode = 0x0051;
constexpr size_t kVdStateArgBytes = 12;  // target id, 3 bytes, previous state, new state

sim::Json& foreignListOf(sim::Json& c) {
    if (!c.contains("foreignConfigs") || !c["foreignConfigs"].is_array()) c["foreignConfigs"] = sim::Json::array();
    return c["foreignConfigs"];
}

// The argument bytes of a logged event (its hexadecimal text), as far as they read.
std::vector<uint8_t> argBytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) {
        const std::string two = hex.substr(at, 2);
        if (two.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) break;
        out.push_back(static_cast<uint8_t>(std::stoul(two, nullptr, 16)));
    }
    return out;
}

}  // namespace

void leaveArray(sim::Json& system, sim::Json& c, sim::Json& drive) {
    const bool failed = drive.value("state", 0) == simpd::kFailed;
    simrole::Take t(failed ? simrole::Role::kUnconfiguredBad : simrole::Role::kUnconfiguredGood);
    simrole::take(system, c, drive, t);
}

bool dataCurrent(const sim::Json& c, const sim::Json& onDisk) {
    if (!onDisk.is_object() || !onDisk.value("current", false)) return false;
    if (!onDisk.contains("leftAt")) return true;
    const uint32_t leftAt = onDisk.value("leftAt", 0u);
    std::set<int> targets;
    auto config = onDisk.find("config");
    if (config != onDisk.end())
        for (const auto& v : arr(*config, "virtualDrives")) {
            const sim::Json target = v.value("targetId", sim::Json());
            if (target.is_number_integer()) targets.insert(target.get<int>());
        }
    auto events = c.find("events");
    if (events == c.end()) return false;
    const sim::Json& log = arr(*events, "log");
    // A log that no longer reaches back to the drive's removal tells nothing: not current.
    if (log.empty() || log[0].value("seq", 0u) > leftAt) return false;
    for (const auto& e : log) {
        if (e.value("seq", 0u) <= leftAt || e.value("code", 0u) != kVdStateChangeCode) continue;
        // The virtual drive and its new state; one whose new state does not read came back too.
        const std::vector<uint8_t> args = argBytes(e.value("args", ""));
        if (args.empty() || !targets.count(args[0])) continue;
        if (args.size() < kVdStateArgBytes || (args[8] | args[9] | args[10] | args[11]) != 0) return false;
    }
    return true;
}

void offerForeign(sim::Json& c, sim::Json& drive, sim::Json onDisk) {
    const uint16_t id = drive.value("deviceId", kMissingRow);
    onDisk["current"] = dataCurrent(c, onDisk);
    onDisk.erase("leftAt");
    sim::Json& list = foreignListOf(c);
    sim::Json* fc = nullptr;
    for (auto& f : list)
        if (f.value("guid", "") == onDisk.value("guid", "")) fc = &f;
    if (!fc) {
        sim::Json config = onDisk.value("config", sim::Json::object());
        for (auto& a : config["arrays"])
            for (auto& row : a["drives"]) row = kMissingRow;
        list.push_back(sim::Json{{"guid", onDisk.value("guid", "")}, {"config", std::move(config)}});
        fc = &list.back();
    }
    const sim::Json where = onDisk["row"];
    for (auto& a : (*fc)["config"]["arrays"]) {
        if (a["ref"] != onDisk["array"]) continue;
        sim::Json& rows = a["drives"];
        // A second copy of a row that a drive already holds is no member.
        if (!where.is_number_unsigned() || where.get<size_t>() >= rows.size() ||
            rows[where.get<size_t>()] != kMissingRow)
            return;
        const size_t row = where.get<size_t>();
        rows[row] = id;
        drive["foreign"] = true;
        drive["onDisk"] = std::move(onDisk);
        return;
    }
}

void withdrawForeign(sim::Json& c, sim::Json& drive) {
    if (!drive.contains("onDisk")) return;
    const uint16_t id = drive.value("deviceId", kMissingRow);
    sim::Json& list = foreignListOf(c);
    const std::string guid = drive["onDisk"].value("guid", "");
    for (size_t f = 0; f < list.size(); ++f) {
        if (list[f].value("guid", "") != guid) continue;
        bool held = false;
        for (auto& a : list[f]["config"]["arrays"])
            for (auto& row : a["drives"]) {
                if (row == id) row = kMissingRow;
                held = held || row != kMissingRow;
            }
        if (!held) list.erase(list.begin() + static_cast<std::ptrdiff_t>(f--));
    }
    drive["foreign"] = false;
}

}  // namespace simcfg

namespace {

constexpr int kStTooManyLds = 0x1A;         // the controller holds its maximum of virtual drives
constexpr int kStIncompleteForeign = 0x3B;  // the foreign drives do not form a complete configuration

// A record answer: as much as the caller's buffer holds (two-call reads).
int answerRecord(sim::Request& rq, const std::vector<uint8_t>& rec) {
    size_t n = rec.size() < rq.length() ? rec.size() : rq.length();
    rq.putBytes(0, rec.data(), n);
    return sim::kStOk;
}

int getConfig(sim::Request& rq) {
    sim::Json& c = rq.controller();
    const sim::Json config = c.value("config", sim::Json::object());
    return answerRecord(rq, simcfg::configRecord(c, config, true));
}

sim::Json& foreignList(sim::Request& rq) {
    sim::Json& c = rq.controller();
    if (!c.contains("foreignConfigs") || !c["foreignConfigs"].is_array()) c["foreignConfigs"] = sim::Json::array();
    return c["foreignConfigs"];
}

int scanForeign(sim::Request& rq) {
    rq.put32(0, static_cast<uint32_t>(foreignList(rq).size()));
    return sim::kStOk;
}

// A target id or array reference in the state; -1 when it is none.
long idOf(const sim::Json& id) {
    if (!id.is_number_integer()) return -1;
    int64_t v = id.get<int64_t>();
    return v >= 0 && v <= 0xFFFF ? static_cast<long>(v) : -1;
}

// A foreign configuration as it joins a configuration that uses the target
// ids `targets` and array references `refs`: each of its virtual drives keeps
// its target id while that is free and below the controller's maximum, else
// takes the lowest free one; each array the same with its reference, and the
// spans and dedicated spares follow their arrays. Marks what it takes as used.
// False when no free target id or reference is left.
bool placeForeign(sim::Json& fc, unsigned maxLds, std::set<long>& targets, std::set<long>& refs) {
    auto list = [&fc](const char* key) -> sim::Json* {
        auto it = fc.find(key);
        return it != fc.end() && it->is_array() ? &*it : nullptr;
    };
    // Gives the entries of `entries` free numbers under `key`; notes the moves.
    auto place = [](sim::Json* entries, const char* key, long limit, std::set<long>& used,
                    std::map<long, long>& moved) {
        if (!entries) return true;
        std::vector<sim::Json*> homeless;
        std::set<long> kept;
        for (sim::Json& e : *entries) {
            if (!e.is_object()) continue;
            long id = idOf(e.value(key, sim::Json()));
            if (id >= 0 && id < limit && used.insert(id).second) kept.insert(id);
            else homeless.push_back(&e);
        }
        long next = 0;
        for (sim::Json* e : homeless) {
            while (next < limit && used.count(next)) ++next;
            if (next >= limit) return false;
            long id = idOf(e->value(key, sim::Json()));
            if (id >= 0 && !kept.count(id)) moved.emplace(id, next);
            (*e)[key] = next;
            used.insert(next);
        }
        return true;
    };
    auto follow = [](sim::Json& owner, const char* key, const std::map<long, long>& moved) {
        auto it = owner.find(key);
        if (it == owner.end() || !it->is_array()) return;
        for (sim::Json& id : *it) {
            auto to = moved.find(idOf(id));
            if (to != moved.end()) id = to->second;
        }
    };
    if (!fc.is_object()) return true;
    std::map<long, long> movedRefs, movedTargets;
    if (!place(list("arrays"), "ref", 0xFFFF, refs, movedRefs) ||
        !place(list("virtualDrives"), "targetId", maxLds, targets, movedTargets))
        return false;
    if (sim::Json* vds = list("virtualDrives"))
        for (sim::Json& v : *vds) {
            if (!v.is_object()) continue;
            follow(v, "arrays", movedRefs);
            follow(v, "associations", movedTargets);
        }
    if (sim::Json* spares = list("spares"))
        for (sim::Json& sp : *spares)
            if (sp.is_object()) follow(sp, "dedicatedTo", movedRefs);
    return true;
}

// Foreign configurations `index` (255: all, in turn) as they would join the
// controller's configuration, or as they are without `placed`; none when the
// index names none. Empty, with `full` set, when they would not fit: no free
// target id or array reference left.
std::vector<sim::Json> foreignConfigs(sim::Request& rq, uint8_t index, bool placed, bool& full) {
    sim::Json& list = foreignList(rq);
    full = false;
    std::vector<sim::Json> out;
    if (index == 255) {
        for (const auto& f : list) out.push_back(f.value("config", sim::Json::object()));
    } else if (index < list.size()) {
        out.push_back(list[index].value("config", sim::Json::object()));
    }
    if (!placed) return out;
    sim::Json& c = rq.controller();
    const sim::Json cfg = c.value("config", sim::Json::object());
    std::set<long> targets, refs;
    for (const auto& v : simcfg::arr(cfg, "virtualDrives")) targets.insert(idOf(v.value("targetId", sim::Json())));
    for (const auto& a : simcfg::arr(cfg, "arrays")) refs.insert(idOf(a.value("ref", sim::Json())));
    const unsigned maxLds = simcfg::limitsOf(c).maxLds;
    for (sim::Json& fc : out)
        if (!placeForeign(fc, maxLds, targets, refs)) {
            full = true;
            out.clear();
            break;
        }
    return out;
}

// What a row of a foreign configuration holds: no member (no drive, or one that is not
// foreign), a member whose data is stale (it missed writes before it left), or a current one.
enum class Member { kAbsent, kStale, kCurrent };

Member memberIn(sim::Json& c, const sim::Json& id) {
    const sim::Json* d = id.is_number_integer() ? sim::findDrive(c, id.get<uint16_t>()) : nullptr;
    if (!d || !d->value("foreign", false)) return Member::kAbsent;
    auto onDisk = d->find("onDisk");
    if (onDisk == d->end()) return Member::kCurrent;
    return simcfg::dataCurrent(c, *onDisk) ? Member::kCurrent : Member::kStale;
}

// A foreign configuration's virtual drives take the states their members give them, by the
// controller's own rule: a current member counts as online, any other as lost.
void judgeForeign(sim::Json& c, sim::Json& fc) {
    if (!fc.is_object() || !fc.contains("virtualDrives")) return;
    sim::Json probe = {{"drives", sim::Json::array()}, {"config", fc}};
    for (const auto& a : simcfg::arr(fc, "arrays"))
        for (const auto& id : simcfg::arr(a, "drives")) {
            const Member m = memberIn(c, id);
            if (m != Member::kAbsent)
                probe["drives"].push_back(sim::Json{{"deviceId", id}, {"state", m == Member::kCurrent ? 24 : 16}});
        }
    sim::Json system = sim::Json::object();  // what the probe logs is thrown away
    simpd::refreshVdStates(system, probe);
    sim::Json& vds = fc["virtualDrives"];
    const sim::Json& judged = probe["config"]["virtualDrives"];
    for (size_t i = 0; i < vds.size() && i < judged.size(); ++i)
        if (vds[i].is_object()) vds[i]["state"] = judged[i].value("state", 3);
}

// Index 255: every foreign configuration merged into one.
sim::Json merged(const std::vector<sim::Json>& configs) {
    if (configs.size() == 1) return configs[0];
    sim::Json all = {{"arrays", sim::Json::array()},
                     {"virtualDrives", sim::Json::array()},
                     {"spares", sim::Json::array()}};
    for (const auto& cfg : configs)
        for (const char* k : {"arrays", "virtualDrives", "spares"})
            for (const auto& e : cfg.value(k, sim::Json::array())) all[k].push_back(e);
    return all;
}

// 0x04060200 shows foreign configurations as they are, 0x04060300 as they
// would be after an import (as they are when they would not fit: the import
// itself is refused then).
int readForeign(sim::Request& rq) {
    uint8_t index = rq.mboxByte(0);
    if (index != 255 && index >= foreignList(rq).size()) return sim::kStInvalidParameter;
    bool full = false;
    std::vector<sim::Json> configs = foreignConfigs(rq, index, rq.opcode() == 0x04060300, full);
    if (full) configs = foreignConfigs(rq, index, false, full);
    for (sim::Json& fc : configs) judgeForeign(rq.controller(), fc);
    return answerRecord(rq, simcfg::configRecord(rq.controller(), merged(configs)));
}

// The foreign configuration (judged) joins the configuration: a current member comes
// online, a stale one offline (noted in `stale`), and a row without a member is missing.
// Each member takes its row through the role door, its change logged.
void importOne(sim::Request& rq, sim::Json fc, std::vector<uint16_t>& stale) {
    sim::Json& c = rq.controller();
    std::vector<std::pair<uint16_t, Member>> members;
    for (auto& a : fc["arrays"])
        for (auto& id : a["drives"]) {
            const Member m = memberIn(c, id);
            if (m == Member::kAbsent) id = 0xFFFF;
            else members.push_back({id.get<uint16_t>(), m});
        }
    sim::Json& cfg = simcfg::configOf(c);
    for (const char* k : {"arrays", "virtualDrives"})
        for (const auto& e : fc.value(k, sim::Json::array())) cfg[k].push_back(e);
    for (const auto& [id, m] : members) {
        simrole::Take t(simrole::Role::kMember, simpd::arrayOf(c, id));
        t.state = m == Member::kCurrent ? simpd::kOnline : simpd::kOffline;
        simrole::take(rq.system(), c, *sim::findDrive(c, id), t);
        if (m == Member::kStale) stale.push_back(id);
    }
    for (const auto& s : simcfg::arr(fc, "spares"))
        if (sim::Json* d = sim::findDrive(c, s.value("deviceId", 0xFFFF))) {
            simrole::Take t(simrole::Role::kHotSpare);
            t.spare = s;
            simrole::take(rq.system(), c, *d, t);
        }
}

void forgetDrives(sim::Request& rq, const sim::Json& f) {
    sim::Json& c = rq.controller();
    const sim::Json fc = f.value("config", sim::Json::object());
    for (const auto& a : simcfg::arr(fc, "arrays"))
        for (const auto& id : simcfg::arr(a, "drives"))
            if (sim::Json* d = id.is_number_integer() ? sim::findDrive(c, id.get<uint16_t>()) : nullptr) {
                (*d)["foreign"] = false;
                d->erase("onDisk");
            }
    for (const auto& s : simcfg::arr(fc, "spares"))
        if (sim::Json* d = sim::findDrive(c, s.value("deviceId", 0xFFFF))) (*d)["foreign"] = false;
}

// Imported virtual drives and arrays take target ids and references the
// configuration does not use; with none left the import is refused whole, as it is
// when the configuration and the imported ones together pass a limit a new
// configuration is held to.
int importForeign(sim::Request& rq) {
    if (!simctrl::supports(rq.controller(), simctrl::Op::kForeignConfigImport)) return simctrl::kStUnsupported;
    if (const int st = simcache::newConfigRefusal(rq.controller()); st != sim::kStOk) return st;
    sim::Json& list = foreignList(rq);
    uint8_t index = rq.mboxByte(0);
    if (index == 255 ? list.empty() : index >= list.size()) return sim::kStInvalidParameter;
    if (index == 255) {
        for (const auto& f : list)
            if (!simcfg::foreignUnlocked(rq.controller(), f)) return sim::kStWrongState;
    } else if (!simcfg::foreignUnlocked(rq.controller(), list[index])) {
        return sim::kStWrongState;
    }
    bool full = false;
    std::vector<sim::Json> configs = foreignConfigs(rq, index, true, full);
    // A secure foreign virtual drive joins only a controller holding a key, as a new one does.
    for (const sim::Json& fc : configs)
        if (const int st = simsec::keyForSecureVds(rq.controller(), fc); st != sim::kStOk) return st;
    if (full) return kStTooManyLds;
    // A virtual drive whose members no longer hold its data is no configuration to import.
    for (sim::Json& fc : configs) {
        judgeForeign(rq.controller(), fc);
        for (const auto& v : simcfg::arr(fc, "virtualDrives"))
            if (v.value("state", 3) == 0) return kStIncompleteForeign;
    }
    const int st = simcfg::checkAddition(rq.controller(), rq.controller().value("config", sim::Json::object()),
                                         merged(configs));
    if (st != sim::kStOk) return st;
    // The foreign configurations are the controller's now: their drives give up nothing more.
    if (index == 255) list = sim::Json::array();
    else list.erase(list.begin() + index);
    sim::logEvent(rq.system(), rq.controller(), sim::Event::kForeignImported);
    std::vector<uint16_t> stale;
    for (const auto& fc : configs) importOne(rq, fc, stale);
    simld::refreshCachePolicies(rq.system(), rq.controller());
    // A stale member is rebuilt from the others, as a drive put back into its row is.
    sim::Json& c = rq.controller();
    const sim::Json props = c.value("properties", sim::Json::object());
    const sim::Json automatic = props.value("autoRebuild", sim::Json(true));
    if (automatic.is_boolean() ? automatic.get<bool>() : !automatic.is_number() || automatic.get<int>() != 0)
        for (uint16_t id : stale) {
            sim::Json* d = sim::findDrive(c, id);
            sim::Json* a = simpd::arrayOf(c, id);
            if (!d || !a || !simpd::rebuildable(c, *a)) continue;
            simrole::Take t(simrole::Role::kMember, a);
            t.state = simpd::kRebuild;
            simrole::take(rq.system(), c, *d, t);
        }
    rq.markDirty();
    return sim::kStOk;
}

int clearForeign(sim::Request& rq) {
    sim::Json& list = foreignList(rq);
    uint8_t index = rq.mboxByte(0);
    if (index >= list.size()) return sim::kStInvalidParameter;
    forgetDrives(rq, list[index]);
    list.erase(list.begin() + index);
    sim::logEvent(rq.system(), rq.controller(), sim::Event::kForeignCleared);
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x04010000, getConfig);
SIM_DCMD(0x04060100, scanForeign);
SIM_DCMD(0x04060200, readForeign);
SIM_DCMD(0x04060300, readForeign);
SIM_DCMD(0x04060400, importForeign);
SIM_DCMD(0x04060500, clearForeign);
