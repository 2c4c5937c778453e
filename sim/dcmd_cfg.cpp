// Configuration record (0x04010000) and foreign configurations (0x040601xx).
#include "sim/dcmd_cfg.h"
#include "sim/Carried.h"
#include "sim/ConfigState.h"
#include "sim/Roles.h"
#include "sim/CtrlSupport.h"
#include "sim/dcmd_ldprops.h"
#include "sim/DriveState.h"
#include "sim/Operations.h"
#include "sim/SpanRule.h"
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

namespace simcfg {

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
    // The virtual drives already on the arrays the new ones span: the table keeps a new one
    // off what their work changes.
    simops::Subject onArrays;
    for (const auto& v : newVds)
        for (const auto& ref : arr(v, "arrays"))
            simops::addArrayVds(controller, static_cast<int>(refOf(ref)), onArrays);
    if (const int running = simops::admit(controller, simops::Op::kAddVd, onArrays); running != sim::kStOk)
        return running;
    const uint8_t mix = driveMix(controller);
    auto isNew = [&](const sim::Json& ref) {
        for (const auto& a : newArrays)
            if (refOf(a.value("ref", sim::Json())) == refOf(ref)) return true;
        return false;
    };
    for (const auto& v : newVds) {
        const sim::Json& refs = arr(v, "arrays");
        const unsigned strip = v.value("stripCode", kDefaultStripCode);
        if (v.value("targetId", 0u) >= limits.maxLds || refs.empty() || refs.size() > limits.maxSpans ||
            strip < limits.minStrip || strip > limits.maxStrip)
            return sim::kStInvalidParameter;
        // One with a new array: its new rows ask the row rule (simrole::mayTakeRows). One on
        // the configuration's arrays alone: their members must still mix.
        if (std::any_of(refs.begin(), refs.end(), isNew)) continue;
        std::vector<const sim::Json*> members;
        for (const auto& ref : refs)
            for (const auto& a : arrays)
                if (refOf(a.value("ref", sim::Json())) == refOf(ref))
                    for (const auto& id : arr(a, "drives"))
                        if (const sim::Json* d = id.is_number_integer() ? sim::findDrive(controller, id.get<uint16_t>())
                                                                        : nullptr)
                            members.push_back(d);
        if (!mixAllowed(mix, members)) return sim::kStInvalidParameter;
    }
    for (const auto& sp : arr(added, "spares")) {
        if (!simctrl::supports(controller,
                               dedicatedSpare(sp) ? simctrl::Op::kDedicatedHotSpare : simctrl::Op::kGlobalHotSpare))
            return simctrl::kStUnsupported;
    }
    return sim::kStOk;
}

namespace {

void le(std::vector<uint8_t>& d, size_t off, uint64_t v, size_t width) {
    for (size_t i = 0; i < width && off + i < d.size(); ++i) d[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace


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

void leaveArray(sim::Json& system, sim::Json& c, sim::Json& drive) {
    const bool failed = drive.value("state", 0) == simpd::kFailed;
    simrole::leave(system, c, drive,
                   simrole::Leave(failed ? simrole::Role::kUnconfiguredBad : simrole::Role::kUnconfiguredGood));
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
// foreign), a member whose data is stale (it carries no number, or one older than `newest`,
// the newest its array's drives carry), or a current one.
enum class Member { kAbsent, kStale, kCurrent };

Member memberIn(sim::Json& c, const sim::Json& id, uint32_t newest) {
    const sim::Json* d = id.is_number_integer() ? sim::findDrive(c, id.get<uint16_t>()) : nullptr;
    if (!d || !d->value("foreign", false)) return Member::kAbsent;
    auto onDisk = d->find("onDisk");
    if (onDisk == d->end()) return Member::kCurrent;
    const uint32_t seq = simcfg::carriedSeq(*onDisk);
    return seq != 0 && seq == newest ? Member::kCurrent : Member::kStale;
}

// A foreign configuration's virtual drives take the states their members give them, by the
// controller's own rule: a current member counts as online, any other as lost. One its drives
// left in the middle of a reconstruction lies in two layouts and is not brought in: offline.
void judgeForeign(sim::Json& c, sim::Json& fc) {
    if (!fc.is_object() || !fc.contains("virtualDrives")) return;
    sim::Json probe = {{"drives", sim::Json::array()}, {"config", fc}};
    for (const auto& a : simcfg::arr(fc, "arrays"))
        for (const auto& id : simcfg::arr(a, "drives")) {
            const Member m = memberIn(c, id, simcfg::newestCarried(c, a));
            if (m != Member::kAbsent)
                probe["drives"].push_back(sim::Json{{"deviceId", id}, {"state", m == Member::kCurrent ? 24 : 16}});
        }
    sim::Json system = sim::Json::object();  // what the probe logs is thrown away
    simpd::refreshVdStates(system, probe);
    sim::Json& vds = fc["virtualDrives"];
    const sim::Json& judged = probe["config"]["virtualDrives"];
    for (size_t i = 0; i < vds.size() && i < judged.size(); ++i)
        if (vds[i].is_object())
            vds[i]["state"] = vds[i].value("reconstructing", false) ? 0 : judged[i].value("state", 3);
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
// The arrays stand with their rows empty and each member takes its row through the role
// door, its change logged.
void importOne(sim::Request& rq, sim::Json fc, std::vector<uint16_t>& stale) {
    sim::Json& c = rq.controller();
    struct Row {
        size_t array, row;
        uint16_t id;
        Member m;
    };
    std::vector<Row> members;
    // The controller writes the configuration to its drives as its own: an array whose
    // identity ("LIBRARYID-N", given as a member first leaves: sim/SimDrills.cpp) another
    // controller gave takes one of this controller's, so that the controller it came from
    // finds its drives foreign, never its members. Its own configuration imported back
    // keeps its identity.
    const std::string own = std::to_string(c.value("libraryId", 0u)) + "-";
    for (auto& a : fc["arrays"])
        if (a.is_object() && a.value("guid", std::string()).compare(0, own.size(), own) != 0) a.erase("guid");
    sim::Json& cfg = simcfg::configOf(c);
    const size_t first = cfg["arrays"].size();
    for (size_t i = 0; i < fc["arrays"].size(); ++i) {
        sim::Json& a = fc["arrays"][i];
        const uint32_t newest = simcfg::newestCarried(c, a);
        // The controller writes the array anew to its members: a number past any they carry.
        a["seq"] = std::max(newest, simcfg::arraySeq(a)) + 1;
        sim::Json& rows = a["drives"];
        for (size_t row = 0; row < rows.size(); ++row) {
            const Member m = memberIn(c, rows[row], newest);
            if (m != Member::kAbsent) members.push_back({first + i, row, rows[row].get<uint16_t>(), m});
            rows[row] = 0xFFFF;
        }
    }
    for (const char* k : {"arrays", "virtualDrives"})
        for (const auto& e : fc.value(k, sim::Json::array())) cfg[k].push_back(e);
    for (const Row& r : members) {
        simrole::Take t(simrole::Role::kMember, &cfg["arrays"][r.array], r.row);
        t.state = r.m == Member::kCurrent ? simpd::kOnline : simpd::kOffline;
        t.imported = true;
        // Asked for every member before anything changed (simrole::mayTakeRows): not refused.
        static_cast<void>(simrole::take(rq.system(), c, *sim::findDrive(c, r.id), t));
        if (r.m == Member::kStale) stale.push_back(r.id);
    }
    for (const auto& s : simcfg::arr(fc, "spares"))
        if (sim::Json* d = sim::findDrive(c, s.value("deviceId", 0xFFFF))) {
            // Its configuration is the controller's now: it carries nothing foreign.
            simrole::dropCarried(c, *d);
            simrole::Take t(simrole::Role::kHotSpare);
            t.spare = s;
            // Asked with the rows before anything changed (simrole::mayTakeRows): not refused.
            static_cast<void>(simrole::take(rq.system(), c, *d, t));
        }
}

void forgetDrives(sim::Request& rq, const sim::Json& f) {
    sim::Json& c = rq.controller();
    // A drive set aside carries the configuration too.
    simcfg::forgetForeign(c, f.value("guid", ""));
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
    const sim::Json all = merged(configs);
    const int st = simcfg::checkAddition(rq.controller(), rq.controller().value("config", sim::Json::object()), all);
    if (st != sim::kStOk) return st;
    // Every member's row as the row rule judges it, all of them before anything changes.
    if (const int rows = simrole::mayTakeRows(rq.controller(), all, true); rows != sim::kStOk) return rows;
    if (const int room = simcfg::cacheRoomRefusal(rq.controller(), all); room != sim::kStOk) return room;
    // The foreign configurations are the controller's now: their drives give up nothing more.
    const sim::Json imported = index == 255 ? list : sim::Json::array({list[index]});
    if (index == 255) list = sim::Json::array();
    else list.erase(list.begin() + index);
    sim::logEvent(rq.system(), rq.controller(), sim::Event::kForeignImported);
    std::vector<uint16_t> stale;
    for (const auto& fc : configs) importOne(rq, fc, stale);
    // The drives set aside for rows their newer holders brought in carry nothing now.
    for (const auto& f : imported) simcfg::forgetForeign(rq.controller(), f.value("guid", ""));
    simld::refreshCachePolicies(rq.system(), rq.controller());
    // A stale member is rebuilt from the others, as a drive put back into its row is: at
    // once, or, while automatic rebuild is off or the array cannot be rebuilt yet, it waits
    // in its row for its own rebuild (simops::settle starts it), no spare taking the row.
    sim::Json& c = rq.controller();
    for (uint16_t id : stale) {
        sim::Json* d = sim::findDrive(c, id);
        sim::Json* a = simcfg::arrayOf(c, id);
        if (!d || !a) continue;
        if (simops::autoRebuild(c) && simpd::rebuildable(c, *a))
            simpd::placeForRebuild(rq.system(), c, *d, simrole::Take(simrole::Role::kMember, a));
        else (*d)["rebuildDue"] = true;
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
