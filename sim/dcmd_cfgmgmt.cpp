// Configuration management: clear configuration (0x04030000, mailbox byte 0 = 1 forced),
// reconstruction and expansion (0x03070100, a 136-byte request) as a background operation
// that changes the virtual drive when the virtual clock completes it, and its suspend and
// resume (0x03120100, mailbox byte 4 = 0 suspend, 1 resume); array size change
// (0x04060000, the 288-byte array record); mirror of a virtual drive: its configuration
// (0x03110200, a two-call read of a configuration record) and the join (0x03110300,
// mailbox byte 4 = the data source, 0 or 1).
//
// State keys used besides those of dcmd_cfg.h:
//   virtual drive "cachedData": true on a cache drive that still holds data of a virtual
//       drive; an unforced clear is then refused with 0x66
//   backgroundOps entry of kind "reconstruct": "newLevel", "addDrives" / "removeDrives"
//       [deviceId...] (added drives are held in state 24 while it runs), "removeRows" [row...]
//       (the rows a removal takes out), "newBlocksPerDrive"
//       (expansion), "blocksPerDriveAfter" (the drives that stay after a removal take more
//       of the data); controller "reconstructSeconds" (default 3600): its duration
//   virtual drive "mirror": { "config": { same shape as "config" } }: a split mirror; its
//       drives are held (not unconfigured good) until the join, which frees them
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sim/Carried.h"
#include "sim/Operations.h"
#include "sim/Roles.h"
#include "sim/SimCore.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/dcmd_pdstate.h"
#include "sim/dcmd_pr.h"
#include "sim/events.h"
#include "sim/pinned_cache.h"

namespace {

constexpr int kStCachedData = 0x66;

int clearConfig(sim::Request& rq) {
    sim::Json& c = rq.controller();
    const sim::Json config = c.value("config", sim::Json::object());
    bool force = rq.mboxByte(0) == 1;
    if (!force)
        for (const auto& v : simcfg::arr(config, "virtualDrives"))
            if (v.value("lumidex", false) && v.value("cachedData", false)) return kStCachedData;
    simops::Subject every;
    for (const auto& v : simcfg::arr(config, "virtualDrives")) every.vds.insert(v.value("targetId", -1));
    const int running = simops::admit(c, simops::Op::kClearConfig, every);
    if (running != sim::kStOk) return running;
    // The work on the virtual drives ends first, each with its event.
    std::vector<uint16_t> members;
    for (const auto& a : simcfg::arr(config, "arrays"))
        for (const auto& id : simcfg::arr(a, "drives"))
            if (id.is_number_integer()) members.push_back(id.get<uint16_t>());
    simops::takeAway(rq.system(), c, simops::Op::kClearConfig, every, members);
    simcache::discardAll(rq.system(), c);
    sim::Json& cleared = simcfg::configOf(c);
    // The roles as the ended work left them: an aborted copyback gave its target back as
    // the spare it was, or to the lost row, and the clear takes that too.
    const sim::Json left = cleared;
    cleared["virtualDrives"] = sim::Json::array();
    for (const auto& v : simcfg::arr(left, "virtualDrives")) simpr::vdGone(c, v.value("targetId", uint8_t(0)));
    sim::logEvent(rq.system(), c, sim::Event::kConfigCleared);
    // The spares and the members leave through the role door, each change logged; then
    // the arrays, which no row names any more, go.
    for (const auto& s : simcfg::arr(left, "spares"))
        if (sim::Json* d = sim::findDrive(c, s.value("deviceId", 0xFFFF)))
            simrole::leave(rq.system(), c, *d, simrole::Leave(simrole::Role::kUnconfiguredGood));
    // Dedicated spares pulled from their slots lose their arrays too.
    std::set<uint16_t> refs;
    for (const auto& a : simcfg::arr(left, "arrays")) refs.insert(a.value("ref", uint16_t(0)));
    simrole::arraysGone(rq.system(), c, refs);
    for (const auto& a : simcfg::arr(left, "arrays"))
        for (const auto& id : simcfg::arr(a, "drives"))
            if (sim::Json* d = sim::findDrive(c, id.get<uint16_t>())) simcfg::leaveArray(rq.system(), c, *d);
    cleared["arrays"] = sim::Json::array();
    cleared["spares"] = sim::Json::array();
    simcfg::arraysDeleted(c, simcfg::arr(left, "arrays"));
    rq.markDirty();
    return sim::kStOk;
}

bool levelOffered(const sim::Json& c, uint8_t level) {
    const sim::Json info = c.value("info", sim::Json::object());
    for (const auto& l : info.value("raidLevels", sim::Json::array()))
        if (l.is_number() && l.get<int>() == level) return true;
    return false;
}

// The level a virtual drive of `n` drives gets when `level` is asked (RAID 1 over more
// than two drives is kept as 17), or -1 when the count does not suit the level.
int levelFor(uint8_t level, size_t n) {
    switch (level) {
    case 0: return n >= 1 ? 0 : -1;
    case 1: return n == 2 ? 1 : (n >= 4 && n % 2 == 0 ? 17 : -1);
    case 5: return n >= 3 ? 5 : -1;
    case 6: return n >= 3 ? 6 : -1;
    default: return -1;
    }
}

int startReconstruction(sim::Request& rq) {
    sim::Json& c = rq.controller();
    if (rq.length() < 136) return sim::kStInvalidParameter;
    uint8_t target = rq.mboxByte(0);
    sim::Json* vdJson = sim::findVirtualDrive(c, target);
    if (!vdJson) return sim::kStNotExist;
    if (vdJson->value("sequence", 1) != rq.mboxU16(2) && rq.mboxU16(2) != 0xFFFF) return sim::kStInvalidParameter;
    const uint8_t mode = rq.get8(4), level = rq.get8(5), count = rq.get8(6), extra = rq.get8(7);
    const bool expansion = mode == 0 && extra != 0;
    if (!expansion && !simctrl::supports(c, simctrl::Op::kReconstruction)) return simctrl::kStUnsupported;
    if (count > 32 || mode > 2) return sim::kStWrongState;
    // Only an optimal virtual drive is reconstructed, and not beside the work the table names.
    const simops::Subject subject = simops::vdSubject(c, target);
    if (const int admitted = simops::admit(c, simops::Op::kReconstruct, subject)) return admitted;
    sim::Json& cfg = c["config"];
    std::vector<simcfg::Vd> vds = simcfg::virtualDrives(c, cfg);
    const simcfg::Vd* vd = nullptr;
    for (const simcfg::Vd& v : vds)
        if (v.targetId == target) vd = &v;
    if (!vd || vd->spans.empty()) return sim::kStNotExist;
    const uint16_t ref = vd->spans[0].arrayRef;
    sim::Json* array = nullptr;
    for (auto& a : cfg["arrays"])
        if (a.value("ref", -1) == ref) array = &a;
    if (!array) return sim::kStNotExist;
    std::vector<uint16_t> members;
    for (const auto& id : simcfg::arr(*array, "drives")) members.push_back(id.get<uint16_t>());
    std::vector<uint16_t> named;
    for (unsigned i = 0; i < count; ++i) {
        uint16_t id = rq.get16(8 + 4 * i);
        sim::Json* d = sim::findDrive(c, id);
        if (!d || d->value("sequence", 1) != rq.get16(10 + 4 * i)) return sim::kStNoDevice;
        if (std::find(named.begin(), named.end(), id) != named.end()) return sim::kStInvalidParameter;
        named.push_back(id);
    }
    sim::Json op = sim::Json::object();
    if (expansion) {
        // Grows the virtual drive into the free space after it on its arrays, by `extra` percent.
        if (extra > 100 || (level != vd->level && !(level == 1 && vd->level == 17))) return sim::kStInvalidParameter;
        uint64_t room = UINT64_MAX;
        for (const simcfg::Span& s : vd->spans) {
            uint64_t end = 0;
            for (const auto& a : cfg["arrays"])
                if (a.value("ref", -1) == s.arrayRef) end = simcfg::arraySize(c, a);
            uint64_t limit = end;
            for (const simcfg::Vd& o : vds)
                for (const simcfg::Span& os : o.spans)
                    if (os.arrayRef == s.arrayRef && os.start > s.start && os.start < limit) limit = os.start;
            uint64_t free = limit > s.start + s.blocks ? limit - s.start - s.blocks : 0;
            room = std::min(room, free);
        }
        uint64_t grow = room * extra / 100 / 128 * 128;
        if (grow == 0) return sim::kStInvalidCmd;
        op["newBlocksPerDrive"] = vd->spans[0].blocks + grow;
        op["newLevel"] = vd->level;
    } else {
        // Migration and drive changes need the array to itself and one span.
        if (vd->spans.size() != 1) return sim::kStInvalidCmd;
        for (const simcfg::Vd& o : vds)
            if (o.targetId != target)
                for (const simcfg::Span& os : o.spans)
                    if (os.arrayRef == ref) return sim::kStInvalidCmd;
        if (!levelOffered(c, level)) return sim::kStInvalidParameter;
        std::vector<uint16_t> after = members;
        if (mode == 1) {
            if (named.empty()) return sim::kStInvalidParameter;
            // Each drive joins the array as it will be with the ones named before it.
            sim::Json grown = *array;
            for (uint16_t id : named) {
                sim::Json* d = sim::findDrive(c, id);
                if (d->value("state", 0) != 0 || simcfg::isConfigured(cfg, id)) return sim::kStWrongState;
                simrole::Take t;
                t.role = simrole::Role::kMember;
                t.array = &grown;
                if (const int why = simrole::mayTake(c, *d, t); why != sim::kStOk) return why;
                grown["drives"].push_back(id);
                after.push_back(id);
            }
            op["addDrives"] = named;
        } else if (mode == 2) {
            // One drive leaves at a time. The row goes, whatever becomes of its drive meanwhile.
            if (named.size() != 1) return sim::kStInvalidParameter;
            auto at = std::find(after.begin(), after.end(), named[0]);
            if (at == after.end()) return sim::kStInvalidParameter;
            op["removeRows"] = sim::Json::array({at - after.begin()});
            after.erase(at);
            op["removeDrives"] = named;
        } else if (!named.empty()) {
            return sim::kStInvalidParameter;
        }
        if (after.size() > simcfg::limitsOf(c).maxArms) return sim::kStInvalidParameter;
        int newLevel = levelFor(level, after.size());
        if (newLevel < 0) return sim::kStInvalidParameter;
        // The data must still fit: the new layout may not hold less than the old one. Drives
        // that stay take more of the data when one leaves, as far as the array reaches.
        const uint64_t per = vd->spans[0].blocks;
        const uint64_t dataDrives = newLevel == 0   ? after.size()
                                    : newLevel == 5 ? after.size() - 1
                                    : newLevel == 6 ? after.size() - 2
                                                    : after.size() / 2;
        if (dataDrives * per < vd->size) {
            if (mode != 2) return sim::kStInvalidParameter;
            // Whole strips on each drive that stays.
            const uint64_t strip = uint64_t(1) << vd->json.value("stripCode", simcfg::kDefaultStripCode);
            const uint64_t need = (vd->size + dataDrives * strip - 1) / (dataDrives * strip) * strip;
            if (vd->spans[0].start + need > simcfg::arraySize(c, *array)) return sim::kStNoCapacity;
            op["blocksPerDriveAfter"] = need;
        }
        op["newLevel"] = newLevel;
        // A cache drive stays within the adapter's cache room beside the others, as an import does.
        if (vd->json.value("lumidex", false)) {
            const uint64_t grownTo = dataDrives * op.value("blocksPerDriveAfter", per);
            const uint64_t room = simctrl::cacheRoomBlocks(c);
            if (simcfg::cacheBlocks(c) - vd->size + grownTo > room) return sim::kStInvalidParameter;
        }
    }
    for (uint16_t id : named)
        if (mode == 1) {
            // Held online for the array it joins when the reconstruction completes.
            simrole::Take t;
            t.role = simrole::Role::kMember;
            t.array = array;
            // Asked above for each drive, against the array as it grows.
            static_cast<void>(simrole::take(rq.system(), c, *sim::findDrive(c, id), t));
        }
    simops::Work work;
    work.target = target;
    work.seconds = c.value("reconstructSeconds", uint64_t(3600));
    work.more = op;
    if (expansion) work.started = sim::Event::kExpansionStarted;
    const int started = simops::start(rq.system(), c, simops::Op::kReconstruct, subject, work);
    if (started != sim::kStOk) return started;
    rq.markDirty();
    return sim::kStOk;
}

int suspendResumeReconstruction(sim::Request& rq) {
    sim::Json& c = rq.controller();
    uint8_t target = rq.mboxByte(0);
    if (!sim::findVirtualDrive(c, target)) return sim::kStNotExist;
    const long at = simops::find(c, simops::Op::kReconstruct, target);
    const sim::Json* op = at >= 0 ? &c["backgroundOps"][static_cast<size_t>(at)] : nullptr;
    if (!op || sim::operationProgress(*op, rq.now()) == 0xFFFF) return sim::kStWrongState;
    bool resume = rq.mboxByte(4) == 1;
    if (op->value("paused", false) == !resume) return sim::kStWrongState;
    simops::pause(c, static_cast<size_t>(at), !resume);
    sim::logEvent(rq.system(), c, resume ? sim::Event::kReconResumed : sim::Event::kReconSuspended,
                  sim::ldEventArg(target));
    rq.markDirty();
    return sim::kStOk;
}

// Grows (or shrinks) an array to the size of its record, within its smallest drive and
// beyond the last virtual drive on it.
int setArraySize(sim::Request& rq) {
    sim::Json& c = rq.controller();
    if (rq.length() < 288) return sim::kStInvalidParameter;
    const uint64_t size = rq.get64(0);
    const uint16_t ref = rq.get16(10);
    sim::Json* array = nullptr;
    if (c.contains("config") && c["config"].is_object())
        for (auto& a : c["config"]["arrays"])
            if (a.value("ref", -1) == ref) array = &a;
    if (!array) return sim::kStNotExist;
    uint64_t smallest = 0;
    for (const auto& id : simcfg::arr(*array, "drives")) {
        const sim::Json* d = sim::findDrive(c, id.get<uint16_t>());
        uint64_t s = d ? d->value("coercedBlocks", uint64_t(0)) : 0;
        if (smallest == 0 || s < smallest) smallest = s;
    }
    uint64_t used = 0;
    for (const simcfg::Vd& v : simcfg::virtualDrives(c, c["config"]))
        for (const simcfg::Span& s : v.spans)
            if (s.arrayRef == ref) used = std::max(used, s.start + s.blocks);
    if (size == 0 || size > smallest || size < used) return sim::kStInvalidParameter;
    if ((*array).value("sizeBlocks", uint64_t(0)) != size) {
        // Virtual drives that took the rest of the array by default keep their size.
        for (auto& v : c["config"]["virtualDrives"]) {
            bool onArray = false;
            for (const auto& r : simcfg::arr(v, "arrays")) onArray |= r.get<int>() == ref;
            if (!onArray || v.contains("blocksPerDrive")) continue;
            for (const simcfg::Vd& vd : simcfg::virtualDrives(c, c["config"]))
                if (vd.targetId == v.value("targetId", -1) && !vd.spans.empty())
                    v["blocksPerDrive"] = vd.spans[0].blocks;
        }
        (*array)["sizeBlocks"] = size;
        sim::logEvent(rq.system(), c, sim::Event::kArraySize);
        rq.markDirty();
    }
    return sim::kStOk;
}

int getMirrorInfo(sim::Request& rq) {
    sim::Json& c = rq.controller();
    sim::Json* vd = sim::findVirtualDrive(c, rq.mboxByte(0));
    if (!vd) return sim::kStNotExist;
    if (!vd->contains("mirror")) return sim::kStInvalidCmd;
    const sim::Json cfg = (*vd)["mirror"].value("config", sim::Json::object());
    std::vector<uint8_t> rec = simcfg::configRecord(c, cfg);
    rq.putBytes(0, rec.data(), std::min<size_t>(rec.size(), rq.length()));
    return sim::kStOk;
}

int joinMirror(sim::Request& rq) {
    sim::Json& c = rq.controller();
    uint8_t target = rq.mboxByte(0);
    sim::Json* vd = sim::findVirtualDrive(c, target);
    if (!vd) return sim::kStNotExist;
    if (!vd->contains("mirror")) return sim::kStInvalidCmd;
    if (rq.mboxByte(4) > 1) return sim::kStInvalidParameter;
    const sim::Json cfg = (*vd)["mirror"].value("config", sim::Json::object());
    vd->erase("mirror");
    sim::logEvent(rq.system(), c, rq.mboxByte(4) == 1 ? sim::Event::kMirrorJoinedFromDrives : sim::Event::kMirrorJoined,
                  sim::ldEventArg(target));
    // Only the drives still the split mirror's (online outside the configuration) come
    // back, through the door, after the join's event; a drive put to another use since keeps it.
    for (const auto& a : simcfg::arr(cfg, "arrays"))
        for (const auto& id : simcfg::arr(a, "drives"))
            if (sim::Json* d = id.is_number_integer() ? sim::findDrive(c, id.get<uint16_t>()) : nullptr)
                if (d->value("state", 0) == simpd::kOnline &&
                    !simcfg::isConfigured(simcfg::configIn(c), id.get<uint16_t>()))
                    simrole::leave(rq.system(), c, *d, simrole::Leave{});
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x04030000, clearConfig);
SIM_DCMD(0x03070100, startReconstruction);
SIM_DCMD(0x03120100, suspendResumeReconstruction);
SIM_DCMD(0x04060000, setArraySize);
SIM_DCMD(0x03110200, getMirrorInfo);
SIM_DCMD(0x03110300, joinMirror);
