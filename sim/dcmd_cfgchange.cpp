// Configuration changes: add configuration (0x04020000), delete virtual drive
// (0x03090000), make hot spare (0x04040000), spin-up (0x020D0200) and cache
// association write (0x03100100). Each request is validated whole before the
// state changes.
//
// State keys used besides those of dcmd_cfg.h:
//   controller "nextVdSequence": sequence number of the next virtual drive (from 1)
//   controller "spinUpBusyPolls" / "spinUpOtherPolls": spin-up polls still answered
//       85 (spin-up under way) / 86 (another set is spinning up)
//   virtual drive "secondaryLevel", "encryption", "pi", "associations": [target ids]
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/Carried.h"
#include "sim/ConfigState.h"
#include "sim/Operations.h"
#include "sim/Roles.h"
#include "sim/SimCore.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/dcmd_ldprops.h"
#include "sim/dcmd_pdstate.h"
#include "sim/dcmd_pr.h"
#include "sim/events.h"
#include "sim/pinned_cache.h"
#include "sim/security.h"

namespace {

constexpr int kStSpinUpBusy = 85;
constexpr int kStSpinUpOther = 86;

sim::Json* findArrayRef(sim::Json& cfg, uint16_t ref) {
    for (auto& a : cfg["arrays"])
        if (a.value("ref", -1) == ref) return &a;
    return nullptr;
}

bool levelSupported(const sim::Json& c, uint8_t level) {
    uint8_t base = level == 17 ? 1 : level;
    const sim::Json info = c.value("info", sim::Json::object());
    for (const auto& l : info.value("raidLevels", sim::Json::array()))
        if (l.is_number() && l.get<int>() == base) return true;
    return false;
}

bool driveCountFits(uint8_t level, unsigned n) {
    switch (level) {
    case 0: return n >= 1;
    case 1: return n == 2;
    case 17: return n >= 4 && n % 2 == 0;
    case 5: return n >= 3;
    case 6: return n >= 3;
    default: return false;
    }
}

void event(sim::Request& rq, sim::Event event, const std::vector<uint8_t>& args) {
    sim::logEvent(rq.system(), rq.controller(), event, args);
}

struct NewSpan {
    uint16_t ref;
    uint64_t start;
    uint64_t blocks;
};

struct NewArray {
    uint16_t ref;
    uint64_t size;
    std::vector<uint16_t> drives;
    bool exists;
};

// A new array's member takes its row in the state the request gives it, as far as its data
// allows: a restored configuration names the states its members had. A drive that had failed
// stays out of the array (its row missing), one that was offline comes back offline, one
// that was rebuilding rebuilds again; any other comes online.
enum class Restored { kOnline, kOffline, kRebuild, kOut };
Restored restoredAs(uint16_t state) {
    switch (state) {
    case simpd::kFailed: return Restored::kOut;
    case simpd::kOffline: return Restored::kOffline;
    case simpd::kRebuild: return Restored::kRebuild;
    default: return Restored::kOnline;
    }
}
constexpr uint16_t kNoChangeDrive = 0xFFFF;

// A cache drive is held to the room the adapter reports for the cache, of which the cache
// drives take `cacheBlocks` (a new one's added): its spans are cut to fit. False when no
// strip is left for it.
bool holdToCacheRoom(sim::Json& c, uint8_t level, uint8_t dps, uint64_t stripBlocks, std::vector<NewSpan>& spans,
                     uint64_t& cacheBlocks) {
    const uint64_t room = simctrl::cacheRoomBlocks(c);
    // The drives that hold data, at least one for each level driveCountFits lets by.
    const uint64_t data = simcfg::userSize(level, dps, 1) * spans.size();
    uint64_t most = room > cacheBlocks ? (room - cacheBlocks) / data : 0;
    most -= most % stripBlocks;
    if (most == 0) return false;
    for (NewSpan& sp : spans) sp.blocks = std::min(sp.blocks, most);
    cacheBlocks += simcfg::userSize(level, dps, spans[0].blocks) * spans.size();
    return true;
}

// A dedicated spare is made only for arrays it could serve: each array `refs` names, of
// the configuration or of `added` (a new configuration's arrays and virtual drives), must
// pass simcfg::mayCover. kStOk or its refusal; an array neither has is the caller's to refuse.
int mayServe(sim::Json& c, const sim::Json& added, const std::vector<uint16_t>& refs, const sim::Json& drive) {
    sim::Json& cfg = simcfg::configOf(c);
    for (uint16_t ref : refs) {
        const sim::Json* array = findArrayRef(cfg, ref);
        for (const auto& a : simcfg::arr(added, "arrays"))
            if (!array && a.value("ref", -1) == ref) array = &a;
        if (!array) continue;
        int level = simcfg::firstLevelOn(simcfg::arr(cfg, "virtualDrives"), ref);
        if (level < 0) level = simcfg::firstLevelOn(simcfg::arr(added, "virtualDrives"), ref);
        if (const int why = simcfg::mayCover(c, *array, level, drive); why != sim::kStOk) return why;
    }
    return sim::kStOk;
}

// A new configuration's spare: the role door's terms for a spare, then the arrays it could
// serve (mayServe).
int newSpareRefusal(sim::Json& c, const sim::Json& added, const std::vector<uint16_t>& refs, const sim::Json& drive) {
    if (const int why = simrole::mayTake(c, drive, simrole::Take(simrole::Role::kHotSpare)); why != sim::kStOk)
        return why;
    return mayServe(c, added, refs, drive);
}

// The request's `count` spare records from `at`, checked and added to `added`'s spares: a
// drive unconfigured good, in no array of the configuration nor of the request (`taken`).
int readSpares(sim::Request& rq, size_t at, unsigned count, const std::set<uint16_t>& taken, sim::Json& added) {
    sim::Json& c = rq.controller();
    const sim::Json& cfg = simcfg::configOf(c);
    for (unsigned i = 0; i < count; ++i, at += 40) {
        uint16_t id = rq.get16(at);
        sim::Json* d = sim::findDrive(c, id);
        if (!d || d->value("sequence", 1) != rq.get16(at + 2) || d->value("state", 0) != 0 ||
            simcfg::isConfigured(cfg, id) || taken.count(id))
            return sim::kStWrongState;
        std::vector<uint16_t> to;
        for (unsigned k = 0; k < rq.get8(at + 7); ++k) to.push_back(rq.get16(at + 8 + 2 * k));
        sim::Json spare;
        if (const int shape = simcfg::spareRecord(id, rq.get8(at + 4), to, spare); shape != sim::kStOk) return shape;
        if (const int why = newSpareRefusal(c, added, to, *d); why != sim::kStOk) return why;
        added["spares"].push_back(std::move(spare));
    }
    return sim::kStOk;
}

// The request is checked whole, then its new arrays, virtual drives and spares are
// held to the controller's limits together with the configuration (simcfg::checkAddition).
int addConfig(sim::Request& rq) {
    sim::Json& c = rq.controller();
    const uint32_t len = rq.length();
    if (len < 32) return sim::kStInvalidParameter;
    const uint32_t size = rq.get32(0);
    const unsigned na = rq.get16(4), nl = rq.get16(8), ns = rq.get16(12);
    if (size > len || (na && rq.get16(6) != 288) || (nl && rq.get16(10) != 256) || (ns && rq.get16(14) != 40) ||
        size != 32 + 288u * na + 256u * nl + 40u * ns || nl == 0 || na == 0)
        return sim::kStInvalidParameter;
    if (const int st = simcache::newConfigRefusal(c); st != sim::kStOk) return st;
    sim::Json& cfg = simcfg::configOf(c);
    const std::vector<simcfg::Vd> existing = simcfg::virtualDrives(c, cfg);
    sim::Json added = {{"arrays", sim::Json::array()},
                       {"virtualDrives", sim::Json::array()},
                       {"spares", sim::Json::array()}};

    // Arrays: existing references keep their drive set; new ones take unconfigured drives.
    std::vector<NewArray> arrays;
    std::set<uint16_t> taken;
    std::map<uint16_t, Restored> restored;  // members of new arrays that do not come online
    for (unsigned i = 0; i < na; ++i) {
        size_t at = 32 + 288u * i;
        NewArray a;
        a.size = rq.get64(at);
        unsigned n = rq.get8(at + 8);
        a.ref = rq.get16(at + 10);
        if (n == 0 || n > simcfg::kArrayRecordDrives || a.size == 0) return sim::kStInvalidParameter;
        for (const NewArray& b : arrays)
            if (b.ref == a.ref) return sim::kStInvalidParameter;
        sim::Json* old = findArrayRef(cfg, a.ref);
        a.exists = old != nullptr;
        uint64_t smallest = 0;
        bool member = false;
        for (unsigned k = 0; k < n; ++k) {
            uint16_t id = rq.get16(at + 32 + 8 * k);
            uint16_t seq = rq.get16(at + 34 + 8 * k);
            const Restored as = a.exists ? Restored::kOnline : restoredAs(rq.get16(at + 36 + 8 * k));
            // A restored row may be empty, or hold a failed drive that stays out: a missing row.
            if (!a.exists && id == kNoChangeDrive) {
                a.drives.push_back(kNoChangeDrive);
                continue;
            }
            sim::Json* d = sim::findDrive(c, id);
            if (!d || d->value("sequence", 1) != seq) return sim::kStNoDevice;
            if (!a.exists) {
                const int state = d->value("state", 0);
                const bool free = state == simpd::kUnconfiguredGood ||
                                  (as == Restored::kOut && state == simpd::kUnconfiguredBad);
                if (!free || simcfg::isConfigured(cfg, id) || !taken.insert(id).second) return sim::kStWrongState;
                if (as == Restored::kOut) {
                    a.drives.push_back(kNoChangeDrive);
                    continue;
                }
                if (as != Restored::kOnline) restored[id] = as;
            }
            uint64_t s = d->value("coercedBlocks", uint64_t(0));
            if (!member || s < smallest) smallest = s;
            member = true;
            a.drives.push_back(id);
        }
        if (!member) return sim::kStInvalidParameter;
        if (a.exists) {
            std::set<uint16_t> was, now(a.drives.begin(), a.drives.end());
            for (const auto& id : simcfg::arr(*old, "drives")) was.insert(id.get<uint16_t>());
            if (was != now || a.size != simcfg::arraySize(c, *old)) return sim::kStInvalidParameter;
        } else if (a.size > smallest) {
            return sim::kStInvalidParameter;
        } else {
            added["arrays"].push_back(sim::Json{{"ref", a.ref}, {"drives", a.drives}, {"sizeBlocks", a.size}});
        }
        arrays.push_back(a);
    }

    // Virtual drives: unique target ids, spans inside their arrays and free.
    std::set<uint8_t> targets;
    for (const simcfg::Vd& v : existing) targets.insert(v.targetId);
    std::vector<std::vector<NewSpan>> spansOf(nl);
    uint64_t cacheBlocks = simcfg::cacheBlocks(c);
    for (unsigned l = 0; l < nl; ++l) {
        size_t at = 32 + 288u * na + 256u * l;
        uint8_t target = rq.get8(at);
        uint8_t level = rq.get8(at + 32), strip = rq.get8(at + 35), dps = rq.get8(at + 36), depth = rq.get8(at + 37);
        if (!targets.insert(target).second) return sim::kStInvalidParameter;
        if (!levelSupported(c, level) || !driveCountFits(level, dps)) return sim::kStInvalidParameter;
        if (rq.get8(at + 47) != 0 && !simctrl::supportsLumidex(c)) return simctrl::kStUnsupported;
        if (depth == 0 || depth > simcfg::kVdRecordSpans || strip >= 64) return sim::kStInvalidParameter;
        uint64_t stripBlocks = uint64_t(1) << strip;
        for (unsigned s = 0; s < depth; ++s) {
            size_t sp = at + 64 + 24u * s;
            NewSpan span{rq.get16(sp + 16), rq.get64(sp), rq.get64(sp + 8)};
            const NewArray* a = nullptr;
            for (const NewArray& x : arrays)
                if (x.ref == span.ref) a = &x;
            if (!a || a->drives.size() != dps || span.blocks == 0 || span.blocks % stripBlocks != 0 ||
                span.start % stripBlocks != 0 || span.start > a->size || span.blocks > a->size - span.start)
                return sim::kStInvalidParameter;
            // Must not overlap a virtual drive already on the array, nor another new span.
            for (const simcfg::Vd& v : existing)
                for (const simcfg::Span& o : v.spans)
                    if (o.arrayRef == span.ref && span.start < o.start + o.blocks && o.start < span.start + span.blocks)
                        return sim::kStInvalidParameter;
            for (unsigned m = 0; m < l; ++m)
                for (const NewSpan& o : spansOf[m])
                    if (o.ref == span.ref && span.start < o.start + o.blocks && o.start < span.start + span.blocks)
                        return sim::kStInvalidParameter;
            spansOf[l].push_back(span);
        }
        if (rq.get8(at + 47) != 0 && !holdToCacheRoom(c, level, dps, stripBlocks, spansOf[l], cacheBlocks))
            return sim::kStInvalidParameter;
        sim::Json refs = sim::Json::array();
        for (const NewSpan& sp : spansOf[l]) refs.push_back(sp.ref);
        added["virtualDrives"].push_back(sim::Json{{"targetId", target},
                                                   {"name", rq.getText(at + 4, 15)},
                                                   {"raidLevel", level},
                                                   {"secondaryLevel", rq.get8(at + 34)},
                                                   {"arrays", refs},
                                                   {"start", spansOf[l][0].start},
                                                   {"blocksPerDrive", spansOf[l][0].blocks},
                                                   {"state", 3},
                                                   {"stripCode", strip},
                                                   {"defaultCache", rq.get8(at + 20)},
                                                   {"currentCache", rq.get8(at + 23)},
                                                   {"access", rq.get8(at + 21)},
                                                   {"diskCache", rq.get8(at + 22)},
                                                   {"consistent", false},
                                                   {"powerPolicy", rq.get8(at + 26)},
                                                   {"encryption", rq.get8(at + 42)},
                                                   {"pi", rq.get8(at + 49)},
                                                   {"lumidex", rq.get8(at + 47) != 0}});
        // A virtual drive made with background initialisation off never starts one.
        if (const uint8_t noBgi = rq.get8(at + 24)) added["virtualDrives"].back()["bgiDisabled"] = noBgi;
    }
    // Every new array must carry a span.
    for (const NewArray& a : arrays) {
        bool used = a.exists;
        for (const auto& list : spansOf)
            for (const NewSpan& s : list) used = used || s.ref == a.ref;
        if (!used) return sim::kStInvalidParameter;
    }
    if (const int why = readSpares(rq, 32 + 288u * na + 256u * nl, ns, taken, added); why != sim::kStOk) return why;
    const int st = simcfg::checkAddition(c, cfg, added);
    if (st != sim::kStOk) return st;
    // Every new row as the row rule judges it, all of them before anything changes.
    if (const int rows = simrole::mayTakeRows(c, added); rows != sim::kStOk) return rows;
    const int secure = simsec::secureNewVds(c, added);
    if (secure != sim::kStOk) return secure;

    // Apply. The new arrays stand with their rows empty and the virtual drives beside them
    // before each member takes its row through the door, which knows then whether it is secure.
    const size_t firstNew = cfg["arrays"].size();
    for (const auto& a : added["arrays"]) {
        cfg["arrays"].push_back(a);
        for (auto& row : cfg["arrays"].back()["drives"]) row = kNoChangeDrive;
    }
    uint32_t nextSeq = c.value("nextVdSequence", 1u);
    for (auto& vd : added["virtualDrives"]) {
        uint16_t seq = static_cast<uint16_t>(nextSeq++);
        if (seq == 0 || seq == 0xFFFF) seq = 1, nextSeq = 2;
        vd["sequence"] = seq;
        cfg["virtualDrives"].push_back(vd);
    }
    c["nextVdSequence"] = nextSeq;
    for (size_t i = firstNew; i < cfg["arrays"].size(); ++i) {
        const sim::Json& rows = added["arrays"][i - firstNew]["drives"];
        for (size_t row = 0; row < rows.size(); ++row) {
            const uint16_t id = rows[row].get<uint16_t>();
            if (id == kNoChangeDrive) continue;
            simrole::Take t(simrole::Role::kMember, &cfg["arrays"][i], row);
            t.state = restored.count(id) ? simpd::kOffline : simpd::kOnline;
            // Asked for every new row above (mayTakeRows): not refused.
            static_cast<void>(simrole::take(rq.system(), c, *sim::findDrive(c, id), t));
        }
    }
    for (const auto& vd : added["virtualDrives"])
        event(rq, sim::Event::kVdCreated, sim::ldEventArg(vd["targetId"].get<uint8_t>()));
    // The new virtual drives take the states their members give them.
    simpd::refreshVdStates(rq.system(), c);
    simld::refreshCachePolicies(rq.system(), c);
    for (const auto& s : added["spares"]) {
        sim::Json& d = *sim::findDrive(c, s["deviceId"].get<uint16_t>());
        simrole::Take t(simrole::Role::kHotSpare);
        t.spare = s;
        // readSpares asked the door for every new spare before anything changed.
        static_cast<void>(simrole::take(rq.system(), c, d, t));
        event(rq, sim::Event::kSpareCreated, sim::spareEventArg(d, s));
    }
    for (const auto& r : restored) {
        sim::Json* d = sim::findDrive(c, r.first);
        const sim::Json* array = simcfg::arrayOf(c, r.first);
        if (r.second == Restored::kRebuild && d && array && simpd::rebuildable(c, *array))
            simpd::startRebuild(rq.system(), c, *d);
    }
    rq.markDirty();
    return sim::kStOk;
}

// Array references that some virtual drive still uses.
std::set<uint16_t> usedRefs(const sim::Json& cfg) {
    std::set<uint16_t> used;
    for (const auto& v : simcfg::arr(cfg, "virtualDrives"))
        for (const auto& r : simcfg::arr(v, "arrays")) used.insert(r.get<uint16_t>());
    return used;
}

// A cache drive's associations end with the virtual drive they name: a new one of that
// target id is not cached.
void uncache(sim::Json& cfg, uint8_t target) {
    for (auto& v : cfg["virtualDrives"]) {
        auto ids = v.find("associations");
        if (ids == v.end() || !ids->is_array()) continue;
        sim::Json kept = sim::Json::array();
        for (const auto& t : *ids)
            if (t != target) kept.push_back(t);
        *ids = std::move(kept);
    }
}

int deleteLd(sim::Request& rq) {
    sim::Json& c = rq.controller();
    sim::Json& cfg = simcfg::configOf(c);
    uint8_t target = rq.mboxByte(0);
    uint16_t seq = rq.mboxU16(2);
    sim::Json& vds = cfg["virtualDrives"];
    size_t index = vds.size();
    for (size_t i = 0; i < vds.size(); ++i)
        if (vds[i].value("targetId", -1) == target) index = i;
    if (index == vds.size()) return sim::kStNotExist;
    if (vds[index].value("sequence", 1) != seq) return sim::kStInvalidParameter;
    const simops::Subject subject = simops::vdSubject(c, target);
    const int running = simops::admit(c, simops::Op::kDeleteVd, subject);
    if (running != sim::kStOk) return running;
    vds.erase(vds.begin() + static_cast<long>(index));
    simcache::forget(c, target);
    simpr::vdGone(c, target);
    uncache(cfg, target);
    // Arrays no virtual drive uses any more go; their drives are unconfigured again.
    std::set<uint16_t> used = usedRefs(cfg);
    std::set<uint16_t> gone;
    std::vector<uint16_t> leaving;
    for (auto& a : cfg["arrays"]) {
        uint16_t ref = a.value("ref", 0);
        if (used.count(ref)) continue;
        gone.insert(ref);
        for (const auto& id : simcfg::arr(a, "drives")) leaving.push_back(id.get<uint16_t>());
    }
    simops::takeAway(rq.system(), c, simops::Op::kDeleteVd, subject, leaving);
    event(rq, sim::Event::kVdDeleted, sim::ldEventArg(target));
    // Dedicated spares lose the arrays that went; one left with none returns to unconfigured good.
    simrole::arraysGone(rq.system(), c, gone);
    // The drives leave their rows through the role door; then the arrays, which no row
    // names any more, go.
    for (uint16_t id : leaving)
        if (sim::Json* d = sim::findDrive(c, id)) simcfg::leaveArray(rq.system(), c, *d);
    sim::Json& arrays = cfg["arrays"];
    sim::Json deleted = sim::Json::array();
    for (size_t k = 0; k < arrays.size(); ++k)
        if (gone.count(arrays[k].value("ref", uint16_t(0)))) {
            deleted.push_back(std::move(arrays[k]));
            arrays.erase(k--);
        }
    simcfg::arraysDeleted(c, deleted);
    rq.markDirty();
    return sim::kStOk;
}

int makeHotSpare(sim::Request& rq) {
    sim::Json& c = rq.controller();
    sim::Json& cfg = simcfg::configOf(c);
    if (rq.length() < 40) return sim::kStInvalidParameter;
    const uint16_t id = rq.get16(0);
    std::vector<uint16_t> to;
    for (unsigned k = 0; k < rq.get8(7); ++k) to.push_back(rq.get16(8 + 2 * k));
    sim::Json spare;
    const int shape = simcfg::spareRecord(id, rq.get8(4), to, spare);
    if (shape != sim::kStOk) return shape;
    if (!simctrl::supports(c, simcfg::dedicatedSpare(spare) ? simctrl::Op::kDedicatedHotSpare
                                                            : simctrl::Op::kGlobalHotSpare))
        return simctrl::kStUnsupported;
    sim::Json* d = sim::findDrive(c, id);
    if (!d || d->value("sequence", 1) != rq.get16(2)) return sim::kStNoDevice;
    simrole::Take t;
    t.role = simrole::Role::kHotSpare;
    t.spare = std::move(spare);
    if (simcfg::isConfigured(cfg, id)) return sim::kStWrongState;
    if (const int why = simrole::mayTake(c, *d, t); why != sim::kStOk) return why;
    for (uint16_t ref : to)
        if (!findArrayRef(cfg, ref)) return sim::kStNotExist;
    if (const int why = mayServe(c, sim::Json::object(), to, *d); why != sim::kStOk) return why;
    // A drive repurposed on its way is erased before it is the spare.
    if (const int why = simrole::take(rq.system(), c, *d, t); why != sim::kStOk) return why;
    event(rq, sim::Event::kSpareCreated, sim::spareEventArg(*d, t.spare));
    rq.markDirty();
    return sim::kStOk;
}

// Spins up the listed drives; while polls are set the request answers busy.
int spinUp(sim::Request& rq) {
    sim::Json& c = rq.controller();
    if (rq.length() < 10) return sim::kStInvalidParameter;
    uint32_t count = rq.get32(4);
    if (count > (rq.length() - 10) / 2) return sim::kStInvalidParameter;
    for (const char* key : {"spinUpOtherPolls", "spinUpBusyPolls"}) {
        int polls = c.value(key, 0);
        if (polls > 0) {
            c[key] = polls - 1;
            rq.markDirty();
            rq.put32(4, 0);  // none spun up yet
            return std::string(key) == "spinUpBusyPolls" ? kStSpinUpBusy : kStSpinUpOther;
        }
    }
    uint32_t up = 0;
    for (uint32_t i = 0; i < count; ++i) {
        sim::Json* d = sim::findDrive(c, rq.get16(10 + 2 * i));
        if (!d) continue;
        if (!d->value("spunUp", true)) {
            (*d)["spunUp"] = true;
            event(rq, sim::Event::kSpunUp, sim::pdEventArg(*d));
            rq.markDirty();
        }
        ++up;
    }
    rq.put32(4, up);
    return sim::kStOk;
}

// Sets the virtual drives that the first cache drive caches.
int setCacheAssociations(sim::Request& rq) {
    sim::Json& c = rq.controller();
    sim::Json& cfg = simcfg::configOf(c);
    if (rq.length() < 11) return sim::kStInvalidParameter;
    uint32_t n = rq.get32(4);
    if (n > rq.length() - 11) return sim::kStInvalidParameter;
    sim::Json* cacheVd = nullptr;
    for (auto& v : cfg["virtualDrives"])
        if (!cacheVd && v.value("lumidex", false)) cacheVd = &v;
    if (!cacheVd) return sim::kStNotExist;
    sim::Json ids = sim::Json::array();
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t t = rq.get8(11 + i);
        if (!simcfg::findVirtualDrive(c, t)) return sim::kStNotExist;
        ids.push_back(t);
    }
    (*cacheVd)["associations"] = ids;
    event(rq, sim::Event::kCacheAssociations, sim::ldEventArg(static_cast<uint8_t>(cacheVd->value("targetId", 0))));
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x04020000, addConfig);
SIM_DCMD(0x03090000, deleteLd);
SIM_DCMD(0x04040000, makeHotSpare);
SIM_DCMD(0x020D0200, spinUp);
SIM_DCMD(0x03100100, setCacheAssociations);
