// The table of background operations (sim/Operations.h) and the rules that read it.
#include "sim/Operations.h"

#include <string>
#include <utility>
#include <vector>

#include "sim/Roles.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_ldprops.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/dcmd_pdstate.h"
#include "sim/dcmd_pr.h"
#include "sim/security.h"

namespace simops {
namespace {

using sim::Event;
using sim::Json;

constexpr int kStCcRunning = 0x17;
constexpr int kStInitRunning = 0x18;
constexpr int kStReconRunning = 0x1D;
constexpr int kStCopybackRunning = 0x3F;
constexpr int kNoDrive = 0xFFFF;
constexpr uint32_t kLearnFailedBit = 0x80;  // of the battery's firmware status

// What each operation needs and the events that end it. A drive operation's needs of
// its own drive's state stay with its start request, which reads them first.
const Row kRows[] = {
    {Op::kRebuild, "rebuild", On::kDrive, VdNeed::kAny, VdNeed::kAny, false, Event::kRebuildFailed,
     Event::kRebuildAborted, Event::kRebuildStarted, Event::kRebuildStopped},
    {Op::kCopyback, "copyback", On::kDrive, VdNeed::kNotOffline, VdNeed::kNotOffline, false, Event::kCopybackFailed,
     Event::kCopybackAborted, Event::kCopybackStarted, Event::kCopybackStopped},
    {Op::kCheck, "cc", On::kVd, VdNeed::kOptimal, VdNeed::kOptimal, true, Event::kCcFailed, Event::kCcAborted,
     Event::kCcStarted, Event::kCcAborted},
    {Op::kInit, "init", On::kVd, VdNeed::kNotOffline, VdNeed::kNotOffline, false, Event::kInitFailed,
     Event::kInitAborted, Event::kFastInitStarted, Event::kInitAborted},
    {Op::kBgi, "bgi", On::kVd, VdNeed::kOptimal, VdNeed::kOptimal, true, Event::kBgiFailed, Event::kBgiAborted,
     Event::kBgiStarted, Event::kBgiAborted},
    {Op::kReconstruct, "reconstruct", On::kVd, VdNeed::kOptimal, VdNeed::kNotOffline, false, Event::kReconFailed,
     Event::kReconFailed, Event::kReconStarted, Event::kReconFailed},
    {Op::kPatrol, "patrol", On::kController, VdNeed::kOptimal, VdNeed::kAny, false, Event::kPatrolReadStopped,
     Event::kPatrolReadStopped, Event::kPatrolReadStarted, Event::kPatrolReadStopped},
    {Op::kLearn, "learn", On::kController, VdNeed::kAny, VdNeed::kAny, false, Event::kRelearnFailed,
     Event::kRelearnFailed, Event::kRelearnStarted, Event::kRelearnFailed},
    {Op::kClear, "clear", On::kDrive, VdNeed::kAny, VdNeed::kAny, false, Event::kClearFailed, Event::kClearAborted,
     Event::kClearStarted, Event::kClearAborted},
    {Op::kErase, "erase", On::kDrive, VdNeed::kAny, VdNeed::kAny, false, Event::kPdEraseAborted, Event::kPdEraseAborted,
     Event::kPdEraseStarted, Event::kPdEraseAborted},
    {Op::kVdErase, "vdErase", On::kVd, VdNeed::kAny, VdNeed::kAny, false, Event::kVdEraseAborted,
     Event::kVdEraseAborted, Event::kVdEraseStarted, Event::kVdEraseAborted},
    {Op::kDeleteVd, nullptr, On::kVd, VdNeed::kAny, VdNeed::kAny, false, Event::kVdDeleted, Event::kVdDeleted,
     Event::kVdDeleted, Event::kVdDeleted},
    {Op::kClearConfig, nullptr, On::kController, VdNeed::kAny, VdNeed::kAny, false, Event::kConfigCleared,
     Event::kConfigCleared, Event::kConfigCleared, Event::kConfigCleared},
};

// What may not start beside what: the starting operation, the running one, whether
// they meet on a common drive only (else on a common virtual drive or drive), and
// the status of the refusal.
struct Clash {
    Op starting;
    Op running;
    bool sameDrive;
    int status;
};
const Clash kClashes[] = {
    {Op::kCheck, Op::kCheck, false, kStCcRunning},
    {Op::kCheck, Op::kBgi, false, kStInitRunning},
    {Op::kCheck, Op::kInit, false, kStInitRunning},
    {Op::kCheck, Op::kReconstruct, false, kStReconRunning},
    {Op::kCheck, Op::kCopyback, false, kStCopybackRunning},
    {Op::kCheck, Op::kVdErase, false, sim::kStWrongState},
    {Op::kInit, Op::kCheck, false, kStCcRunning},
    {Op::kInit, Op::kInit, false, kStInitRunning},
    {Op::kInit, Op::kReconstruct, false, kStReconRunning},
    {Op::kInit, Op::kRebuild, false, sim::kStWrongState},
    {Op::kInit, Op::kCopyback, false, kStCopybackRunning},
    {Op::kInit, Op::kVdErase, false, sim::kStWrongState},
    {Op::kBgi, Op::kCheck, false, kStCcRunning},
    {Op::kBgi, Op::kBgi, false, kStInitRunning},
    {Op::kBgi, Op::kInit, false, kStInitRunning},
    {Op::kBgi, Op::kReconstruct, false, kStReconRunning},
    {Op::kBgi, Op::kRebuild, false, sim::kStWrongState},
    {Op::kBgi, Op::kCopyback, false, kStCopybackRunning},
    {Op::kBgi, Op::kVdErase, false, sim::kStWrongState},
    {Op::kReconstruct, Op::kReconstruct, false, kStReconRunning},
    {Op::kReconstruct, Op::kRebuild, false, sim::kStWrongState},
    {Op::kReconstruct, Op::kCheck, false, kStCcRunning},
    {Op::kReconstruct, Op::kInit, false, kStInitRunning},
    {Op::kReconstruct, Op::kCopyback, false, kStCopybackRunning},
    {Op::kReconstruct, Op::kVdErase, false, sim::kStWrongState},
    {Op::kRebuild, Op::kReconstruct, false, kStReconRunning},
    {Op::kRebuild, Op::kVdErase, false, sim::kStWrongState},
    {Op::kCopyback, Op::kCopyback, true, sim::kStWrongState},
    {Op::kCopyback, Op::kCheck, false, kStCcRunning},
    {Op::kCopyback, Op::kInit, false, kStInitRunning},
    {Op::kCopyback, Op::kBgi, false, kStInitRunning},
    {Op::kCopyback, Op::kReconstruct, false, kStReconRunning},
    {Op::kCopyback, Op::kClear, true, sim::kStClearRunning},
    {Op::kCopyback, Op::kVdErase, false, sim::kStWrongState},
    {Op::kVdErase, Op::kVdErase, false, sim::kStWrongState},
    {Op::kVdErase, Op::kCheck, false, kStCcRunning},
    {Op::kVdErase, Op::kInit, false, kStInitRunning},
    {Op::kVdErase, Op::kBgi, false, kStInitRunning},
    {Op::kVdErase, Op::kReconstruct, false, kStReconRunning},
    {Op::kVdErase, Op::kCopyback, false, kStCopybackRunning},
    {Op::kVdErase, Op::kRebuild, false, sim::kStWrongState},
    {Op::kPatrol, Op::kCheck, false, kStCcRunning},
    {Op::kPatrol, Op::kInit, false, kStInitRunning},
    {Op::kPatrol, Op::kBgi, false, kStInitRunning},
    {Op::kClear, Op::kClear, true, sim::kStWrongState},
    {Op::kClear, Op::kErase, true, sim::kStWrongState},
    {Op::kErase, Op::kErase, true, sim::kStWrongState},
    {Op::kErase, Op::kClear, true, sim::kStClearRunning},
    {Op::kLearn, Op::kLearn, false, sim::kStResourceBusy},
    {Op::kDeleteVd, Op::kReconstruct, false, kStReconRunning},
    {Op::kClearConfig, Op::kReconstruct, false, kStReconRunning},
};

// What gives way: the running operation ends, aborted, when the starting one starts
// (work on a virtual drive ends before a request takes the drive away).
const std::pair<Op, Op> kGivesWay[] = {
    {Op::kInit, Op::kBgi},          {Op::kReconstruct, Op::kBgi},
    {Op::kDeleteVd, Op::kCheck},    {Op::kDeleteVd, Op::kInit},
    {Op::kDeleteVd, Op::kBgi},      {Op::kDeleteVd, Op::kVdErase},
    {Op::kClearConfig, Op::kCheck}, {Op::kClearConfig, Op::kInit},
    {Op::kClearConfig, Op::kBgi},   {Op::kClearConfig, Op::kVdErase},
};

// The controller's configuration as it is, without making any of its members.
const Json& configIn(const Json& c) {
    static const Json none = Json::object();
    auto cfg = c.find("config");
    return cfg != c.end() && cfg->is_object() ? *cfg : none;
}

// The virtual drives with a span on the array `ref`.
void addArrayVds(const Json& c, int ref, Subject& s) {
    for (const auto& v : simcfg::arr(configIn(c), "virtualDrives"))
        for (const auto& r : simcfg::arr(v, "arrays"))
            if (r == ref) s.vds.insert(v.value("targetId", -1));
}

Json& opsOf(Json& c) {
    Json& ops = c["backgroundOps"];
    if (!ops.is_array()) ops = Json::array();
    return ops;
}

Json* driveById(Json& c, int id) {
    return id >= 0 && id < kNoDrive ? sim::findDrive(c, static_cast<uint16_t>(id)) : nullptr;
}

bool meets(const Subject& a, const Subject& b, bool sameDrive) {
    for (int d : a.drives)
        if (b.drives.count(d)) return true;
    if (sameDrive) return false;
    for (int v : a.vds)
        if (b.vds.count(v)) return true;
    return false;
}

bool meetsNeed(int vdState, VdNeed need) {
    switch (need) {
    case VdNeed::kOptimal: return vdState == 3;
    case VdNeed::kNotOffline: return vdState != 0;
    case VdNeed::kAny: break;
    }
    return true;
}

// An event of a virtual drive's operation (a text without "%s" leaves the number out).
void ldEvent(Json& system, Json& c, Event event, int target) {
    sim::logEvent(system, c, event, sim::ldEventArg(static_cast<uint8_t>(target)), {std::to_string(target)});
}

bool onDrive(Op op) { return row(op).on == On::kDrive; }

// An event of the operation, on its subject: its drive, its virtual drive or the controller.
void opEvent(Json& system, Json& c, const Row& r, Event event, int target) {
    if (onDrive(r.op)) {
        if (const Json* d = target >= 0 && target < kNoDrive ? sim::findDrive(c, static_cast<uint16_t>(target))
                                                             : nullptr)
            simpd::driveOperationEvent(system, c, *d, event);
    } else if (r.on == On::kController) {
        sim::logEvent(system, c, event);
    } else {
        ldEvent(system, c, event, target);
    }
}

void setDriveState(Json& system, Json& c, Json& d, int to, int8_t cls = sim::kEvInfo) {
    const int from = d.value("state", 0);
    if (from == to) return;
    d["state"] = to;
    simpd::stateChangeEvent(system, c, d, from, to, cls);
}

// A copyback's target that holds no row: unconfigured good again.
void releaseCopybackTarget(Json& system, Json& c, const Json& op) {
    Json* t = driveById(c, op.value("target", -1));
    if (t && t->value("state", 0) == simpd::kCopyback && !simpd::arrayOf(c, static_cast<uint16_t>(op["target"])))
        simrole::take(system, c, *t, simrole::Take{});
}

// The slot of a drive in its slot or pulled from it, as {"enclosureId", "slot"}; null when unknown.
Json slotOf(Json& c, int id) {
    for (const char* list : {"drives", "pulledDrives"}) {
        auto all = c.find(list);
        if (all == c.end() || !all->is_array()) continue;
        for (const auto& d : *all)
            if (d.is_object() && d.value("deviceId", -1) == id)
                return Json{{"enclosureId", d.value("enclosureId", 0xFFFF)}, {"slot", d.value("slot", 0)}};
    }
    return Json();
}

// A revertible spare's copy back (its record in the operation) that did not complete is
// tried again once a good drive is back in the slot: the member remembers it again.
void revertLater(Json& c, const Json& op) {
    const Json spare = op.value("spare", Json());
    Json* source = driveById(c, op.value("source", -1));
    const Json* array = source ? simpd::arrayOf(c, static_cast<uint16_t>(op.value("source", kNoDrive))) : nullptr;
    Json slot = slotOf(c, op.value("target", -1));
    if (!spare.is_object() || !array || !slot.is_object() || source->value("state", 0) != simpd::kOnline) return;
    slot["array"] = array->value("ref", 0);
    slot["spare"] = spare;
    (*source)["revertTo"] = slot;
}

// The drives a reconstruction held that joined no array are free again.
void releaseHeldDrives(Json& system, Json& c, const Json& op) {
    for (const auto& id : op.value("addDrives", Json::array())) {
        Json* d = id.is_number_integer() ? driveById(c, id.get<int>()) : nullptr;
        if (d && !simpd::arrayOf(c, id.get<uint16_t>()) && d->value("state", 0) == simpd::kOnline)
            simrole::take(system, c, *d, simrole::Take{});
    }
}

// How a running operation stands against the state.
enum class Verdict { kRuns, kDrop, kAbort, kFail };

// Whether every virtual drive of a subject meets the need (those gone are not asked).
bool allMeet(Json& c, const Subject& s, VdNeed need) {
    for (int t : s.vds) {
        const Json* v = sim::findVirtualDrive(c, static_cast<uint8_t>(t));
        if (v && !meetsNeed(v->value("state", 3), need)) return false;
    }
    return true;
}

// Whether a reconstruction's new layout holds the virtual drive's data as the drives
// stand: every drive it adds still online, and the new level bears the members lost.
bool layoutHolds(Json& c, const Json& op, const Json& vd) {
    const Json& refs = simcfg::arr(vd, "arrays");
    const Json* array = nullptr;
    for (const auto& a : simcfg::arr(configIn(c), "arrays"))
        if (!refs.empty() && a.value("ref", -1) == refs[0]) array = &a;
    if (!array) return true;
    std::set<int> leaving;
    for (const auto& id : simcfg::arr(op, "removeDrives"))
        if (id.is_number_integer()) leaving.insert(id.get<int>());
    Json after = Json{{"drives", Json::array()}};
    for (const auto& id : simcfg::arr(*array, "drives"))
        if (!id.is_number_integer() || !leaving.count(id.get<int>())) after["drives"].push_back(id);
    for (const auto& id : simcfg::arr(op, "addDrives")) {
        const Json* d = id.is_number_integer() ? driveById(c, id.get<int>()) : nullptr;
        if (!d || d->value("state", 0) != simpd::kOnline) return false;
        after["drives"].push_back(id);
    }
    return simpd::spanState(c, after, op.value("newLevel", vd.value("raidLevel", 0))) != 0;
}

Verdict judge(Json& c, const Json& op, const Row& r, const std::set<int>& members, const std::set<int>& spares) {
    const int target = op.value("target", -1);
    auto memberIn = [&](int id, int state) {
        const Json* d = driveById(c, id);
        return d && members.count(id) && d->value("state", 0) == state;
    };
    switch (r.op) {
    case Op::kRebuild: {
        if (!memberIn(target, simpd::kRebuild)) return Verdict::kAbort;
        const Json* array = simpd::arrayOf(c, static_cast<uint16_t>(target));
        return array && simpd::rebuildable(c, *array) ? Verdict::kRuns : Verdict::kFail;
    }
    case Op::kCopyback: {
        if (members.count(target) || spares.count(target)) return Verdict::kAbort;
        const Json* t = driveById(c, target);
        const int ts = t ? t->value("state", 0) : -1;
        if (ts != simpd::kCopyback && ts != simpd::kUnconfiguredGood) return Verdict::kAbort;
        // A source that failed or was pulled (driveLost) or an array that lost its data
        // fails the copy; a source that left its row or went out of service ends it.
        const int source = op.value("source", -1);
        if (op.value("sourceLost", false)) return Verdict::kFail;
        if (!memberIn(source, simpd::kOnline)) return Verdict::kAbort;
        return allMeet(c, driveSubject(c, source), r.toRun) ? Verdict::kRuns : Verdict::kFail;
    }
    case Op::kCheck:
    case Op::kInit:
    case Op::kBgi:
    case Op::kReconstruct:
    case Op::kVdErase: {
        const Json* v = sim::findVirtualDrive(c, static_cast<uint8_t>(target));
        if (!v) return Verdict::kDrop;
        // A reconstruction fails when a drive it adds is gone or when the layout it
        // makes could no longer hold the data with the members lost so far.
        if (r.op == Op::kReconstruct && !layoutHolds(c, op, *v)) return Verdict::kFail;
        const int st = v->value("state", 3);
        if (meetsNeed(st, r.toRun)) return Verdict::kRuns;
        return st == 0 ? Verdict::kFail : Verdict::kAbort;
    }
    case Op::kPatrol: return members.count(target) ? Verdict::kRuns : Verdict::kDrop;
    case Op::kClear:
    case Op::kErase: {
        const Json* d = driveById(c, target);
        if (!d) return Verdict::kDrop;
        const int st = d->value("state", 0);
        const bool free = !members.count(target) && !spares.count(target) &&
                          (st == simpd::kUnconfiguredGood || (r.op == Op::kClear && st == simpd::kUnconfiguredBad));
        return free ? Verdict::kRuns : Verdict::kAbort;
    }
    default: return Verdict::kRuns;
    }
}

// Ends one operation already taken out of the list: its event, then what it held.
void endOne(Json& system, Json& c, const Json& op, const Row& r, Verdict v) {
    if (v == Verdict::kDrop) {
        if (r.op == Op::kReconstruct) releaseHeldDrives(system, c, op);
        return;
    }
    const Event event = v == Verdict::kFail ? r.failed : r.aborted;
    const int target = op.value("target", -1);
    // A learn the pack could not finish says so in the battery's status word.
    if (r.op == Op::kLearn && v == Verdict::kFail) {
        auto b = c.find("battery");
        if (b != c.end() && b->is_object()) (*b)["fwStatus"] = b->value("fwStatus", 0u) | kLearnFailedBit;
    }
    switch (r.op) {
    case Op::kRebuild:
    case Op::kCopyback:
    case Op::kClear:
    case Op::kErase: {
        Json* d = driveById(c, target);
        if (!d) return;
        // A rebuild with nothing left to rebuild from leaves its drive offline in its row.
        if (r.op == Op::kRebuild && v == Verdict::kFail) {
            simpd::failRebuild(system, c, *d);
            return;
        }
        simpd::driveOperationEvent(system, c, *d, event);
        if (r.op == Op::kCopyback) {
            releaseCopybackTarget(system, c, op);
            revertLater(c, op);
        }
        return;
    }
    default:
        opEvent(system, c, r, event, target);
        if (r.op == Op::kReconstruct) releaseHeldDrives(system, c, op);
        return;
    }
}

// What a starting operation holds: a rebuild's drive rebuilds, a copyback's target is
// held in Copyback (through the role door) so that no one takes it. (The drives a
// reconstruction adds its request holds through the role door.)
void hold(Json& system, Json& c, const Row& r, const Json& record) {
    Json* d = onDrive(r.op) ? driveById(c, record.value("target", -1)) : nullptr;
    if (!d) return;
    // A rebuilding member is made by the role door (simrole::take), which starts its rebuild.
    if (r.op == Op::kRebuild) {
        d->erase("rebuildDue");
        setDriveState(system, c, *d, simpd::kRebuild);
    }
    if (r.op == Op::kCopyback) {
        simrole::Take t(simrole::Role::kCopyTarget,
                        simpd::arrayOf(c, static_cast<uint16_t>(record.value("source", kNoDrive))));
        simrole::take(system, c, *d, t);
    }
}

// An operation whose time is up makes its change, with its events.
void done(Json& system, Json& c, const Json& op, const Row& r) {
    const int target = op.value("target", -1);
    switch (r.op) {
    case Op::kRebuild: simpd::finishRebuild(system, c, op); return;
    case Op::kCopyback:
        // Only a copyback whose source is still a member takes its row.
        if (!simpd::finishCopyback(system, c, op)) endOne(system, c, op, r, Verdict::kAbort);
        return;
    case Op::kClear: opEvent(system, c, r, Event::kClearComplete, target); return;
    case Op::kCheck:
    case Op::kInit:
    case Op::kBgi:
        // A finished check or initialisation leaves the virtual drive consistent.
        if (Json* v = sim::findVirtualDrive(c, static_cast<uint8_t>(target))) {
            (*v)["consistent"] = true;
            if (r.op == Op::kCheck) simpr::checkCompleted(c, static_cast<uint8_t>(target));
            ldEvent(system, c,
                    r.op == Op::kCheck ? Event::kCcComplete
                    : r.op == Op::kBgi ? Event::kBgiComplete
                                       : Event::kInitComplete,
                    target);
        }
        return;
    case Op::kErase:
    case Op::kVdErase: simsec::finishErase(system, c, op); return;
    case Op::kReconstruct: simcfg::finishReconstruction(system, c, op); return;
    case Op::kLearn:
        sim::logEvent(system, c, Event::kRelearnComplete);
        simld::refreshCachePolicies(system, c);
        return;
    default: return;
    }
}

// An operation a request stopped: its stop event, then what it held is let go.
void stopped(Json& system, Json& c, const Json& op, const Row& r) {
    const int target = op.value("target", -1);
    // A stopped background initialisation does not start again by itself.
    if (r.op == Op::kBgi)
        if (Json* v = sim::findVirtualDrive(c, static_cast<uint8_t>(target))) (*v)["bgiHeld"] = true;
    opEvent(system, c, r, r.stopped, target);
    // A stopped rebuild leaves its drive offline in its row, the change logged after the stop.
    if (r.op == Op::kRebuild)
        if (Json* d = driveById(c, target)) setDriveState(system, c, *d, simpd::kOffline);
    if (r.op == Op::kCopyback) releaseCopybackTarget(system, c, op);
    if (r.op == Op::kReconstruct) releaseHeldDrives(system, c, op);
}

// A hot spare that may take a row of the array: dedicated to it first, then a global
// one, each a drive the row rule accepts.
Json* spareFor(Json& c, Json& array, size_t* index) {
    Json& spares = simcfg::configOf(c)["spares"];
    const int ref = array.value("ref", -1);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < spares.size(); ++k) {
            const Json& to = simcfg::arr(spares[k], "dedicatedTo");
            bool dedicated = false;
            for (const auto& r : to) dedicated = dedicated || (r.is_number_integer() && r.get<int>() == ref);
            if (!(pass == 0 ? dedicated : to.empty())) continue;
            Json* d = driveById(c, spares[k].value("deviceId", -1));
            if (!d || d->value("state", 0) != simpd::kHotSpare || simcfg::mayTakeRow(c, array, *d) != sim::kStOk)
                continue;
            *index = k;
            return d;
        }
    return nullptr;
}

// The pulled drive whose slot left the row empty, or null.
const Json* pulledFrom(const Json& c, int ref, size_t row) {
    auto pulled = c.find("pulledDrives");
    if (pulled == c.end() || !pulled->is_array()) return nullptr;
    for (const auto& d : *pulled) {
        const Json m = d.value("missingFrom", Json());
        if (m.is_object() && m.value("array", -1) == ref && m.value("row", size_t(0) - 1) == row) return &d;
    }
    return nullptr;
}

}  // namespace

namespace {

// The row goes to `drive`, which rebuilds it: the member it replaces, if any, leaves as
// unconfigured bad. A revertible spare (`record`) remembers where it came from and what
// it was, for the copyback.
void handRow(Json& system, Json& c, Json& array, size_t row, Json& drive, const Json& record) {
    Json& rows = array["drives"];
    Json* failed = driveById(c, rows[row].is_number_integer() ? rows[row].get<int>() : -1);
    const Json* slotOf = failed ? failed : pulledFrom(c, array.value("ref", -1), row);
    if (record.value("revertible", false) && slotOf)
        drive["revertTo"] = Json{{"array", array.value("ref", 0)},
                                 {"enclosureId", slotOf->value("enclosureId", 0xFFFF)},
                                 {"slot", slotOf->value("slot", 0)},
                                 {"spare", record}};
    rows[row] = kNoDrive;
    if (failed) simrole::take(system, c, *failed, simrole::Take(simrole::Role::kUnconfiguredBad));
    simrole::Take t(simrole::Role::kMember, &array, row);
    t.state = simpd::kRebuild;
    simrole::take(system, c, drive, t);
}

// With emergency spares of unconfigured good drives on (controller properties byte 34
// bit 3), the first unconfigured good drive the row rule lets take the row, carrying
// nothing of another array; null when there is none.
Json* emergencySpare(Json& c, const Json& array) {
    uint8_t props[64];
    simctrl::encodeProperties(c.value("properties", Json::object()), props);
    if (!(props[34] & 0x08)) return nullptr;
    const Json& cfg = configIn(c);
    for (Json& d : c["drives"]) {
        const int id = d.value("deviceId", kNoDrive);
        if (d.value("state", 0) != simpd::kUnconfiguredGood || d.contains("onDisk") ||
            simcfg::isConfigured(cfg, static_cast<uint16_t>(id)) ||
            simrole::mayTake(c, d, simrole::Take(simrole::Role::kMember, const_cast<Json*>(&array))) != sim::kStOk)
            continue;
        return &d;
    }
    return nullptr;
}

// The stale member of the array's row put back into its slot (unconfigured good, carrying
// the array's identity and the row), or null.
Json* staleMember(Json& c, const Json& array, size_t row) {
    if (!array.contains("guid")) return nullptr;
    for (Json& d : c["drives"]) {
        auto onDisk = d.find("onDisk");
        if (onDisk != d.end() && onDisk->is_object() && !d.value("foreign", false) &&
            d.value("state", 0) == simpd::kUnconfiguredGood && onDisk->value("arrayGuid", Json()) == array["guid"] &&
            onDisk->value("row", simrole::kNoRow) == row)
            return &d;
    }
    return nullptr;
}

}  // namespace

bool takeRow(Json& system, Json& c, Json& array, size_t row) {
    // The spare's rebuild starts only beside what the table lets it.
    Subject arrayVds;
    addArrayVds(c, array.value("ref", -1), arrayVds);
    if (admit(c, Op::kRebuild, arrayVds) != sim::kStOk) return false;
    size_t index = 0;
    Json* spare = spareFor(c, array, &index);
    if (spare) {
        const Json record = simcfg::configOf(c)["spares"][index];
        handRow(system, c, array, row, *spare, record);
        return true;
    }
    Json* emergency = emergencySpare(c, array);
    if (!emergency) return false;
    handRow(system, c, array, row, *emergency, Json::object());
    return true;
}

namespace {

// Whether the row waits for a drive: its drive is gone, failed or put offline (not one
// placed there to be rebuilt by hand, nor one whose rebuild waits for the table).
bool rowLost(Json& c, const Json& id) {
    if (!id.is_number_integer() || id.get<int>() == kNoDrive) return true;
    const Json* d = driveById(c, id.get<int>());
    if (!d) return true;
    const int state = d->value("state", 0);
    return state == simpd::kFailed ||
           (state == simpd::kOffline && !d->value("awaitsRebuild", false) && !d->value("rebuildDue", false));
}

void bringSparesIn(Json& system, Json& c) {
    if (!autoRebuild(c) || simcfg::arr(configIn(c), "arrays").empty()) return;
    Json& cfg = simcfg::configOf(c);
    for (auto& a : cfg["arrays"]) {
        if (!a.contains("drives") || !a["drives"].is_array() || !simpd::rebuildable(c, a)) continue;
        for (size_t row = 0; row < a["drives"].size(); ++row) {
            if (!rowLost(c, a["drives"][row])) continue;
            Subject s;
            addArrayVds(c, a.value("ref", -1), s);
            if (admit(c, Op::kRebuild, s) != sim::kStOk) break;
            // A stale member put back waits for its own row; a spare serves another.
            if (Json* stale = a["drives"][row] == kNoDrive ? staleMember(c, a, row) : nullptr) {
                simpd::rebuildInto(system, c, *stale, a, row);
                continue;
            }
            if (!takeRow(system, c, a, row)) break;
        }
    }
}

// A background initialisation is due on a new parity virtual drive of five or more
// drives a span (seven for RAID 6) whose data is not consistent yet, unless it is
// turned off for the drive or was stopped or replaced by an initialisation.
bool bgiDue(Json& c, const Json& v) {
    const int level = v.value("raidLevel", 0);
    if ((level != 5 && level != 6) || v.value("bgiDisabled", 0) != 0 || v.value("consistent", true) ||
        v.value("bgiHeld", false) || v.value("lumidex", false) || v.value("state", 3) != 3)
        return false;
    const Json& refs = simcfg::arr(v, "arrays");
    if (refs.empty()) return false;
    for (const auto& a : simcfg::arr(configIn(c), "arrays"))
        if (a.value("ref", -1) == refs[0]) return simcfg::arr(a, "drives").size() >= (level == 5 ? 5u : 7u);
    return false;
}

// A member whose rebuild the firmware wanted while the table refused it starts once
// the table lets it, while it still waits offline in a rebuildable array.
void startDueRebuilds(Json& system, Json& c) {
    if (!c.contains("drives") || !c["drives"].is_array()) return;
    for (Json& d : c["drives"]) {
        if (!d.is_object() || !d.value("rebuildDue", false)) continue;
        Json* array = simpd::arrayOf(c, static_cast<uint16_t>(d.value("deviceId", kNoDrive)));
        if (!array || d.value("state", 0) != simpd::kOffline || !simpd::rebuildable(c, *array)) {
            d.erase("rebuildDue");
            continue;
        }
        if (!autoRebuild(c) || !rebuildAdmitted(c, d)) continue;
        simrole::Take t(simrole::Role::kMember, array);
        t.state = simpd::kRebuild;
        simrole::take(system, c, d, t);
    }
}

void startDueBgis(Json& system, Json& c) {
    for (const auto& v : simcfg::arr(configIn(c), "virtualDrives")) {
        if (!bgiDue(c, v)) continue;
        const int target = v.value("targetId", -1);
        const Json seconds = c.value("ldOpSeconds", Json::object());
        Work work;
        work.target = target;
        work.seconds = seconds.is_object() ? seconds.value("bgi", kDefaultBgiSeconds) : kDefaultBgiSeconds;
        start(system, c, Op::kBgi, vdSubject(c, target), work);
    }
}

}  // namespace

const Row& row(Op op) {
    for (const Row& r : kRows)
        if (r.op == op) return r;
    return kRows[0];
}

const Row* rowOfKind(const std::string& kind) {
    for (const Row& r : kRows)
        if (r.kind && kind == r.kind) return &r;
    return nullptr;
}

Subject vdSubject(Json&, int targetId) {
    Subject s;
    s.vds.insert(targetId);
    return s;
}

Subject driveSubject(Json& c, int deviceId) {
    Subject s;
    s.drives.insert(deviceId);
    const Json* array = deviceId >= 0 && deviceId < kNoDrive ? simpd::arrayOf(c, static_cast<uint16_t>(deviceId))
                                                             : nullptr;
    if (!array) return s;
    addArrayVds(c, array->value("ref", -1), s);
    return s;
}

Subject subjectOf(Json& c, const Json& op) {
    const Row* r = rowOfKind(op.value("kind", ""));
    const int target = op.value("target", -1);
    if (!r) return Subject();
    switch (r->on) {
    case On::kDrive: {
        // A copyback runs on its source's array and its target.
        if (r->op != Op::kCopyback) return driveSubject(c, target);
        Subject s = driveSubject(c, op.value("source", -1));
        s.drives.insert(target);
        return s;
    }
    case On::kVd: return vdSubject(c, target);
    case On::kController: break;
    }
    return Subject();
}

int admit(Json& c, Op op, const Subject& subject) {
    const Row& r = row(op);
    for (int t : subject.vds) {
        const Json* v = sim::findVirtualDrive(c, static_cast<uint8_t>(t));
        if (!v) continue;
        if (!meetsNeed(v->value("state", 3), r.toStart) || (r.redundant && v->value("raidLevel", 0) == 0))
            return sim::kStWrongState;
    }
    auto ops = c.find("backgroundOps");
    if (ops == c.end() || !ops->is_array()) return sim::kStOk;
    for (const auto& running : *ops) {
        const Row* rr = running.is_object() ? rowOfKind(running.value("kind", "")) : nullptr;
        if (!rr) continue;
        for (const Clash& k : kClashes) {
            if (k.starting != op || k.running != rr->op) continue;
            // A learn cycle is the controller's own: one at a time.
            if (op == Op::kLearn || meets(subject, subjectOf(c, running), k.sameDrive)) return k.status;
        }
    }
    return sim::kStOk;
}

void makeWay(Json& system, Json& c, Op op, const Subject& subject) {
    Json& ops = opsOf(c);
    std::vector<std::pair<Json, const Row*>> ended;
    Json kept = Json::array();
    for (auto& running : ops) {
        const Row* rr = rowOfKind(running.value("kind", ""));
        bool yields = false;
        for (const auto& w : kGivesWay) yields = yields || (rr && w.first == op && w.second == rr->op);
        if (yields && meets(subject, subjectOf(c, running), false)) ended.push_back({running, rr});
        else kept.push_back(running);
    }
    ops = std::move(kept);
    for (const auto& e : ended) endOne(system, c, e.first, *e.second, Verdict::kAbort);
}

bool endDisallowed(Json& system, Json& c) {
    auto all = c.find("backgroundOps");
    if (all == c.end() || !all->is_array() || all->empty()) return false;
    std::set<int> members, spares;
    auto cfg = c.find("config");
    if (cfg != c.end() && cfg->is_object()) {
        for (const auto& a : cfg->value("arrays", Json::array()))
            for (const auto& m : a.value("drives", Json::array()))
                if (m.is_number_integer()) members.insert(m.get<int>());
        for (const auto& sp : cfg->value("spares", Json::array())) spares.insert(sp.value("deviceId", -1));
    }
    std::vector<std::pair<Json, std::pair<const Row*, Verdict>>> ended;
    Json kept = Json::array();
    for (auto& op : *all) {
        const Row* r = op.is_object() ? rowOfKind(op.value("kind", "")) : nullptr;
        const Verdict v = r ? judge(c, op, *r, members, spares) : Verdict::kRuns;
        if (v == Verdict::kRuns) kept.push_back(op);
        else ended.push_back({op, {r, v}});
    }
    if (ended.empty()) return false;
    *all = std::move(kept);
    for (const auto& e : ended) endOne(system, c, e.first, *e.second.first, e.second.second);
    return true;
}

bool rebuildAdmitted(Json& c, const Json& drive) {
    return admit(c, Op::kRebuild, driveSubject(c, drive.value("deviceId", -1))) == sim::kStOk;
}

bool holds(const Json& c, int deviceId) {
    auto ops = c.find("backgroundOps");
    if (ops == c.end() || !ops->is_array()) return false;
    for (const auto& op : *ops)
        if (op.is_object() && op.value("kind", "") == row(Op::kReconstruct).kind)
            for (const auto& a : simcfg::arr(op, "addDrives"))
                if (a.is_number_integer() && a.get<int>() == deviceId) return true;
    return false;
}

void driveLost(Json& system, Json& c, const Json& drive) {
    const int id = drive.value("deviceId", -1);
    Json& ops = opsOf(c);
    std::vector<std::pair<Json, const Row*>> ended;
    Json kept = Json::array();
    for (auto& op : ops) {
        const Row* r = rowOfKind(op.value("kind", ""));
        if (r && onDrive(r->op) && op.value("target", -1) == id) {
            ended.push_back({op, r});
            continue;
        }
        // A copyback it fed fails at the settle that follows the drive's own change.
        if (r && r->op == Op::kCopyback && op.value("source", -1) == id) op["sourceLost"] = true;
        kept.push_back(op);
    }
    ops = std::move(kept);
    // The lost drive's own state is the caller's; a reconstruction that adds it fails at
    // the settle too (its added drive is no longer online).
    for (const auto& e : ended) {
        if (Json* d = driveById(c, e.first.value("target", -1)))
            simpd::driveOperationEvent(system, c, *d, e.second->failed);
        if (e.second->op == Op::kCopyback) revertLater(c, e.first);
    }
}

int start(Json& system, Json& c, Op op, const Subject& subject, const Work& work) {
    const Row& r = row(op);
    if (!r.kind) return sim::kStInvalidParameter;
    const int admitted = admit(c, op, subject);
    if (admitted != sim::kStOk) return admitted;
    makeWay(system, c, op, subject);
    Json record = {{"kind", r.kind},
                   {"target", work.target},
                   {"startedAt", system.value("clock", uint64_t(0))},
                   {"durationSec", work.seconds},
                   {"paused", false}};
    if (work.more.is_object())
        for (const auto& kv : work.more.items()) record[kv.key()] = kv.value();
    hold(system, c, r, record);
    opsOf(c).push_back(record);
    opEvent(system, c, r, work.started.value_or(r.started), work.target);
    // A learn turns off the write caches the battery no longer backs.
    if (op == Op::kLearn) simld::refreshCachePolicies(system, c);
    return sim::kStOk;
}

void finish(Json& system, Json& c, size_t index, Ending how) {
    Json& ops = opsOf(c);
    if (index >= ops.size()) return;
    const Json op = ops[index];
    ops.erase(index);
    const Row* r = rowOfKind(op.value("kind", ""));
    if (!r) return;
    switch (how) {
    case Ending::kDone: done(system, c, op, *r); return;
    case Ending::kStopped: stopped(system, c, op, *r); return;
    case Ending::kAborted: endOne(system, c, op, *r, Verdict::kAbort); return;
    case Ending::kFailed: endOne(system, c, op, *r, Verdict::kFail); return;
    }
}

long find(const Json& c, Op op, int target) {
    const Row& r = row(op);
    auto ops = c.find("backgroundOps");
    if (!r.kind || ops == c.end() || !ops->is_array()) return -1;
    for (size_t k = 0; k < ops->size(); ++k) {
        const Json& o = (*ops)[k];
        if (o.is_object() && o.value("kind", "") == r.kind &&
            (o.value("target", -1) == target || (op == Op::kCopyback && o.value("source", -1) == target)))
            return static_cast<long>(k);
    }
    return -1;
}

bool autoRebuild(const Json& c) { return sim::propertyOn(c, "autoRebuild", true); }

void settle(Json& system, Json& c) {
    auto cfg = c.find("config");
    if (cfg == c.end() || !cfg->is_object()) {
        endDisallowed(system, c);
        return;
    }
    // A rebuild a spare starts leaves the states as they are, and a background
    // initialisation starts only on an optimal drive, so one pass settles.
    simpd::refreshVdStates(system, c);
    startDueRebuilds(system, c);
    bringSparesIn(system, c);
    startDueBgis(system, c);
}

}  // namespace simops
