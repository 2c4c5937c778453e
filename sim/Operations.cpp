// The operations door (sim/Operations.h): work starts, ends and settles here.
#include "sim/Operations.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/Carried.h"
#include "sim/ConfigState.h"
#include "sim/CopybackEnd.h"
#include "sim/CtrlProperties.h"
#include "sim/DriveState.h"
#include "sim/RebuildEnd.h"
#include "sim/ReconstructionEnd.h"
#include "sim/Roles.h"
#include "sim/RowRule.h"
#include "sim/SpanRule.h"
#include "sim/SpareFinder.h"
#include "sim/pinned_cache.h"
#include "sim/DriveSecurity.h"

namespace simops {
namespace {

using sim::Event;
using sim::Json;
using simcfg::configIn;
using simpd::driveById;
using simpd::setDriveState;

constexpr int kNoOpDrive = 0xFFFF;
constexpr size_t kNoRow = static_cast<size_t>(-1);
constexpr uint32_t kLearnFailedBit = 0x80;  // of the battery's firmware status

// The controller's configuration as it is, without making any of its members.


Json& opsOf(Json& c) {
    Json& ops = c["backgroundOps"];
    if (!ops.is_array()) ops = Json::array();
    return ops;
}


// The copy back row `row` of `array` owes (the array's "revertTo" entry for it), or null.
Json* owedBy(Json& array, size_t row) {
    auto list = array.find("revertTo");
    if (list == array.end() || !list->is_array()) return nullptr;
    for (Json& owed : *list)
        if (owed.value("row", kNoRow) == row) return &owed;
    return nullptr;
}

// The row owes nothing any more.
void forgetOwed(Json& array, size_t row) {
    auto list = array.find("revertTo");
    if (list == array.end() || !list->is_array()) return;
    for (size_t k = 0; k < list->size(); ++k)
        if ((*list)[k].value("row", kNoRow) == row) list->erase(k--);
    if (list->empty()) array.erase("revertTo");
}

// The row owes a copy back from `holder`, the revertible spare it rebuilt, onto the drive in
// `slot` ({"enclosureId", "slot"}); `named` is the spare's record to be again
// (simcfg::spareNamed).
void owe(Json& array, size_t row, const Json& holder, const Json& slot, const Json& named) {
    Json owed = named;
    owed["row"] = row;
    owed["holder"] = holder.value("serial", std::string());
    owed["enclosureId"] = slot.value("enclosureId", 0xFFFF);
    owed["slot"] = slot.value("slot", 0);
    // `slot` may be the entry it replaces.
    forgetOwed(array, row);
    array["revertTo"].push_back(std::move(owed));
}

// The row of the array that names the drive, or kNoRow.
size_t rowIn(const Json& array, int id) {
    const Json& rows = simcfg::arr(array, "drives");
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row] == id) return row;
    return kNoRow;
}

// An event of a virtual drive's operation (a text without "%s" leaves the number out).
void ldEvent(Json& system, Json& c, Event event, int target) {
    sim::logEvent(system, c, event, sim::ldEventArg(static_cast<uint8_t>(target)), {std::to_string(target)});
}

bool onDrive(Op op) { return row(op).on == On::kDrive; }

// An event of the operation, on its subject: its drive, its virtual drive or the controller.
void operationEvent(Json& system, Json& c, const Row& r, Event event, int target) {
    if (onDrive(r.op)) {
        if (const Json* d = target >= 0 && target < kNoOpDrive ? sim::findDrive(c, static_cast<uint16_t>(target))
                                                               : nullptr)
            simpd::driveOperationEvent(system, c, *d, event);
    } else if (r.on == On::kController) {
        sim::logEvent(system, c, event);
    } else {
        ldEvent(system, c, event, target);
    }
}


void handRow(Json& system, Json& c, Json& array, size_t row, Json& drive, const Json& record);

// A copyback's target held in Copyback that took no row, or null.
Json* heldCopyTarget(Json& c, const Json& op) {
    Json* t = driveById(c, op.value("target", -1));
    const bool held = t && t->value("state", 0) == simpd::kCopyback &&
                      !simcfg::arrayOf(c, static_cast<uint16_t>(op.value("target", kNoOpDrive)));
    return held ? t : nullptr;
}

// The row the copy's source lost (it failed in it or was taken offline in it, or left it
// empty when pulled), in `array` and `row`; false while the source holds it online.
bool lostSourceRow(Json& c, const Json& op, Json*& array, size_t& row) {
    const int source = op.value("source", -1);
    if (const Json* from = driveById(c, source)) {
        array = simcfg::arrayOf(c, static_cast<uint16_t>(source));
        const int state = from->value("state", 0);
        if (!array || (state != simpd::kFailed && state != simpd::kOffline)) return false;
        const Json& rows = (*array)["drives"];
        for (row = 0; row < rows.size() && rows[row] != source; ++row) {
        }
        return row < rows.size();
    }
    for (const auto& p : simcfg::arr(c, "pulledDrives")) {
        const Json m = p.value("missingFrom", Json());
        if (p.value("deviceId", -1) != source || !m.is_object()) continue;
        for (Json& a : simcfg::configOf(c)["arrays"]) {
            row = m.value("row", kNoRow);
            if (a.value("ref", -1) == m.value("array", -2) && row < a["drives"].size() &&
                a["drives"][row] == kNoOpDrive) {
                array = &a;
                return true;
            }
        }
    }
    return false;
}

// A copyback that failed, was aborted or was stopped gives its target back to what it was
// a moment before: the hot spare it was (global or dedicated as it was; the settle brings it to
// the lost row), or, for a revertible spare's copy back onto a new drive in the slot of
// the row the spare rebuilt, that drive, which takes the row its source lost and
// rebuilds it; else it is unconfigured good again.
void giveBackCopybackTarget(Json& system, Json& c, const Json& op) {
    Json* t = heldCopyTarget(c, op);
    if (!t) return;
    // The spare's record is read afresh: its arrays as they stand now (one dedicated to
    // arrays all gone is no spare).
    if (const Json was = op.value("targetSpare", Json()); was.is_object()) {
        const Json spare = simcfg::spareRead(c, was);
        simrole::Leave back(spare.is_object() ? simrole::Role::kHotSpare : simrole::Role::kUnconfiguredGood);
        back.spare = spare;
        simrole::leave(system, c, *t, back);
        return;
    }
    Json* array = nullptr;
    size_t row = kNoRow;
    if (op.value("spare", Json()).is_object() && autoRebuild(c) && lostSourceRow(c, op, array, row) &&
        simpd::rebuildable(c, *array)) {
        handRow(system, c, *array, row, *t, Json::object());
        return;
    }
    simrole::leave(system, c, *t, simrole::Leave{});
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

// A revertible spare's copy back (its spare's record in the operation) that did not
// complete is tried again once a good drive is back in the slot: the row owes it again.
void revertLater(Json& c, const Json& op) {
    const Json spare = op.value("spare", Json());
    Json* source = driveById(c, op.value("source", -1));
    Json* array = source ? simcfg::arrayOf(c, static_cast<uint16_t>(op.value("source", kNoOpDrive))) : nullptr;
    const Json slot = slotOf(c, op.value("target", -1));
    if (!spare.is_object() || !array || !slot.is_object() || source->value("state", 0) != simpd::kOnline) return;
    owe(*array, rowIn(*array, op.value("source", -1)), *source, slot, spare);
}

// The drives a reconstruction held that joined no array are free again: unconfigured
// good, or bad when they failed meanwhile.
void releaseHeldDrives(Json& system, Json& c, const Json& op) {
    for (const auto& id : op.value("addDrives", Json::array())) {
        Json* d = id.is_number_integer() ? driveById(c, id.get<int>()) : nullptr;
        const int state = d ? d->value("state", 0) : -1;
        if (!d || simcfg::arrayOf(c, id.get<uint16_t>())) continue;
        if (state == simpd::kFailed) simrole::leave(system, c, *d, simrole::Leave(simrole::Role::kUnconfiguredBad));
        else if (state == simpd::kOnline || state == simpd::kOffline) simrole::leave(system, c, *d, simrole::Leave{});
    }
}

// A rebuild with nothing left to rebuild from fails: logged, its drive stays in its row
// offline, due to be rebuilt once the array can be rebuilt again (simops::settle).
void failRebuild(Json& system, Json& c, Json& drive) {
    simpd::driveOperationEvent(system, c, drive, Event::kRebuildFailed);
    if (drive.value("state", 0) != simpd::kRebuild) return;
    setDriveState(system, c, drive, simpd::kOffline, sim::kEvWarning);
    drive["rebuildDue"] = true;
}

// A rebuild whose time is up ends as simpd::rebuildEnd says: complete, the drive online
// (and a copy back its spare record asks for starts), failed or aborted.
void finishRebuild(Json& system, Json& c, const Json& op) {
    Json* d = driveById(c, op.value("target", -1));
    if (!d) return;
    switch (simpd::rebuildEnd(c, *d)) {
    case simpd::RebuildEnd::kAborted: simpd::driveOperationEvent(system, c, *d, Event::kRebuildAborted); return;
    case simpd::RebuildEnd::kFailed: failRebuild(system, c, *d); return;
    case simpd::RebuildEnd::kComplete:
        simpd::driveOperationEvent(system, c, *d, Event::kRebuildComplete);
        setDriveState(system, c, *d, simpd::kOnline);
        // The virtual drive is whole again before the copy back begins.
        simpd::refreshVdStates(system, c);
        simpd::startRevertCopyback(system, c, *d);
        return;
    }
}

// A completed copyback: the destination takes the source's row online and the source
// leaves the array, unconfigured good or, when the operation carries a spare's record
// ("spare"), a hot spare again, each change logged. False, with nothing changed or
// logged, when the copy takes no row (simpd::copybackEnd).
bool finishCopyback(Json& system, Json& c, const Json& op) {
    simpd::CopybackEnd end;
    if (!simpd::copybackEnd(c, op, end)) return false;
    // The member's data is off it: its S.M.A.R.T alert is served.
    end.source->erase("smartCopybackAt");
    simpd::driveOperationEvent(system, c, *end.destination, Event::kCopybackComplete);
    // A revertible spare goes back to being the spare it was, its record read afresh.
    const Json named = op.value("spare", Json());
    const Json spare = named.is_object() ? simcfg::spareRead(c, named) : Json();
    simrole::Leave leaves;
    if (spare.is_object()) {
        leaves.to = simrole::Role::kHotSpare;
        leaves.spare = spare;
    }
    simrole::leave(system, c, *end.source, leaves);
    simrole::Take joins;
    joins.role = simrole::Role::kMember;
    joins.array = end.array;
    joins.row = end.row;
    // A copyback's destination taking its source's row needs no rule: never refused.
    static_cast<void>(simrole::take(system, c, *end.destination, joins));
    return true;
}

// What the rows of an array owe follows their drives into the new layout `rows`; a row
// that goes takes what it owes with it.
void followLayout(Json& array, const Json& rows) {
    auto list = array.find("revertTo");
    if (list == array.end() || !list->is_array()) return;
    const Json& old = simcfg::arr(array, "drives");
    const Json after{{"drives", rows}};
    Json kept = Json::array();
    for (Json owed : *list) {
        const size_t row = owed.value("row", kNoRow);
        const size_t now = row < old.size() && old[row] != kNoOpDrive ? rowIn(after, old[row].get<int>()) : kNoRow;
        if (now == kNoRow) continue;
        owed["row"] = now;
        kept.push_back(std::move(owed));
    }
    if (kept.empty()) array.erase("revertTo");
    else *list = std::move(kept);
}

// A reconstruction or an expansion the clock completed takes its new layout
// (simcfg::newLayout): a drive that leaves is unconfigured good, or bad when it failed
// meanwhile.
void finishReconstruction(Json& system, Json& c, const Json& op) {
    simcfg::NewLayout layout;
    if (!simcfg::newLayout(c, op, layout)) return;
    if (layout.expansion) {
        (*layout.vd)["blocksPerDrive"] = op["newBlocksPerDrive"];
    } else if (layout.array) {
        for (uint16_t id : layout.leaving)
            if (Json* d = sim::findDrive(c, id)) {
                const int from = d->value("state", 0);
                const bool bad = from == simpd::kFailed || from == simpd::kUnconfiguredBad;
                simrole::leave(system, c, *d,
                               simrole::Leave(bad ? simrole::Role::kUnconfiguredBad
                                                  : simrole::Role::kUnconfiguredGood));
            }
        simcfg::rowsTakenOut(c, *layout.array, layout.gone);
        followLayout(*layout.array, layout.rows);
        (*layout.array)["drives"] = layout.rows;
        (*layout.vd)["raidLevel"] = layout.level;
        if (op.contains("blocksPerDriveAfter")) (*layout.vd)["blocksPerDrive"] = op["blocksPerDriveAfter"];
    }
    sim::logEvent(system, c, Event::kReconComplete, sim::ldEventArg(static_cast<uint8_t>(op.value("target", 0))));
}

// The followers registered for work of a kind at a moment (SIM_AFTER_WORK).
struct FollowerRow {
    Op op;
    Moment when;
    Follower fn;
};
constexpr size_t kMaxFollowers = 8;
FollowerRow g_followers[kMaxFollowers];
size_t g_followerCount = 0;

void follow(Json& system, Json& c, Op op, Moment when, const Json& record) {
    for (size_t k = 0; k < g_followerCount; ++k)
        if (g_followers[k].op == op && g_followers[k].when == when) g_followers[k].fn(system, c, record);
}

// How a running operation stands against the state.
enum class Verdict { kRuns, kDrop, kAbort, kFail };

// Whether every virtual drive of a subject meets the need (those gone are not asked).
bool allMeet(Json& c, const Subject& s, VdNeed need) {
    for (int t : s.vds) {
        const Json* v = simcfg::findVirtualDrive(c, static_cast<uint8_t>(t));
        if (v && !meetsNeed(v->value("state", 3), need)) return false;
    }
    return true;
}

// A drive a reconstruction adds that waits in its row of the new layout as a lost member
// does: failed, or back in its slot and offline until it can be rebuilt.
bool waitsInRow(const Json& d) {
    const int state = d.value("state", 0);
    return state == simpd::kFailed || (state == simpd::kOffline && d.value("rebuildDue", false));
}

// Whether a reconstruction's new layout holds the virtual drive's data as the drives
// stand. Before any data moved, every drive it adds must still be online and the new
// level bear the members lost; once data moved, a drive it adds that is gone leaves its
// row of the new layout empty (in `op`), one that waits in it keeps it, and the rewritten
// part holds while the new level bears its losses.
bool layoutHolds(Json& c, Json& op, uint64_t now) {
    const bool progressed = simcfg::movedData(op, now);
    auto adds = op.find("addDrives");
    if (adds != op.end() && adds->is_array())
        for (auto& id : *adds) {
            const Json* d = id.is_number_integer() ? driveById(c, id.get<int>()) : nullptr;
            if (d && d->value("state", 0) == simpd::kOnline) continue;
            if (!progressed) return false;
            if (!d || !waitsInRow(*d)) id = kNoOpDrive;
        }
    // An expansion lays out no rows anew: nothing it holds can be lost.
    simcfg::NewLayout layout;
    simcfg::newLayout(c, op, layout);
    return simpd::spanState(c, Json{{"drives", layout.rows}}, layout.level) != 0;
}

// Whether a running copy's destination may still hold the copied array's data: one that
// cannot encrypt holds none of a secure virtual drive's, and one flagged by a S.M.A.R.T
// alert none that the firmware itself moves (a revertible spare's copy back, a S.M.A.R.T
// copy): the spare that holds the row keeps it.
bool destinationFits(Json& c, const Json& op, const Json& destination) {
    const Json* array = simcfg::arrayOf(c, static_cast<uint16_t>(op.value("source", kNoOpDrive)));
    const bool canEncrypt = destination.value("security", Json::object()).value("fdeCapable", false);
    if (array && !canEncrypt && simcfg::secureArray(c, array->value("ref", -1))) return false;
    const bool firmwares = op.value("spare", Json()).is_object() || op.value("smart", false);
    return !firmwares || !simcfg::smartFlagged(destination);
}

Verdict judge(Json& c, Json& op, const Row& r, const std::set<int>& members, const std::set<int>& spares,
              uint64_t now) {
    const int target = op.value("target", -1);
    auto memberIn = [&](int id, int state) {
        const Json* d = driveById(c, id);
        return d && members.count(id) && d->value("state", 0) == state;
    };
    switch (r.op) {
    case Op::kRebuild: {
        if (!memberIn(target, simpd::kRebuild)) return Verdict::kAbort;
        const Json* array = simcfg::arrayOf(c, static_cast<uint16_t>(target));
        return array && simpd::rebuildable(c, *array) ? Verdict::kRuns : Verdict::kFail;
    }
    case Op::kCopyback: {
        if (members.count(target) || spares.count(target)) return Verdict::kAbort;
        const Json* t = driveById(c, target);
        const int ts = t ? t->value("state", 0) : -1;
        if (ts != simpd::kCopyback && ts != simpd::kUnconfiguredGood) return Verdict::kAbort;
        // A source that failed or was pulled or an array that lost its data fails the
        // copy; a source that left its row or went out of service ends it.
        const int source = op.value("source", -1);
        const Json* from = driveById(c, source);
        if (!from || from->value("state", 0) == simpd::kFailed) return Verdict::kFail;
        if (!memberIn(source, simpd::kOnline)) return Verdict::kAbort;
        if (!allMeet(c, driveSubject(c, source), r.toRun)) return Verdict::kFail;
        return destinationFits(c, op, *t) ? Verdict::kRuns : Verdict::kAbort;
    }
    case Op::kCheck:
    case Op::kInit:
    case Op::kBgi:
    case Op::kReconstruct:
    case Op::kVdErase: {
        const Json* v = simcfg::findVirtualDrive(c, static_cast<uint8_t>(target));
        if (!v) return Verdict::kDrop;
        // A reconstruction fails when a drive it adds is gone or when the layout it
        // makes could no longer hold the data with the members lost so far.
        if (r.op == Op::kReconstruct && !layoutHolds(c, op, now)) return Verdict::kFail;
        const int st = v->value("state", 3);
        if (meetsNeed(st, r.toRun)) return Verdict::kRuns;
        return st == 0 ? Verdict::kFail : Verdict::kAbort;
    }
    // The patrol read reads what it may as it goes (sim/PatrolScope.h): its schedule or a
    // request ends it.
    case Op::kPatrol: return Verdict::kRuns;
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
            failRebuild(system, c, *d);
            return;
        }
        simpd::driveOperationEvent(system, c, *d, event);
        if (r.op == Op::kCopyback) {
            giveBackCopybackTarget(system, c, op);
            revertLater(c, op);
        }
        return;
    }
    default:
        operationEvent(system, c, r, event, target);
        if (r.op != Op::kReconstruct) return;
        // A reconstruction that failed after it moved data leaves its virtual drive in
        // two layouts, neither of which holds all of it: its data is lost.
        if (v == Verdict::kFail && simcfg::movedData(op, system.value("clock", uint64_t(0))))
            if (Json* vd = simcfg::findVirtualDrive(c, static_cast<uint8_t>(target))) (*vd)["dataLost"] = true;
        releaseHeldDrives(system, c, op);
        return;
    }
}

// The array a copyback copies: its source's.
Json* copiedArray(Json& c, const Json& record) {
    return simcfg::arrayOf(c, static_cast<uint16_t>(record.value("source", kNoOpDrive)));
}

// What a starting operation holds: a rebuild's drive rebuilds, a copyback's target is
// held in Copyback (through the role door) so that no one takes it; a hot spare taken so
// leaves its record in the operation ("targetSpare"), to be the spare again should the copy
// not complete. (The drives a reconstruction adds its request holds through the role door.)
void hold(Json& system, Json& c, const Row& r, Json& record) {
    Json* d = onDrive(r.op) ? driveById(c, record.value("target", -1)) : nullptr;
    if (!d) return;
    // A member placed to be rebuilt (simpd::placeForRebuild) rebuilds from here on.
    if (r.op == Op::kRebuild) {
        d->erase("rebuildDue");
        setDriveState(system, c, *d, simpd::kRebuild);
    }
    if (r.op != Op::kCopyback) return;
    if (d->value("state", 0) == simpd::kHotSpare)
        for (const Json& spare : simcfg::arr(configIn(c), "spares"))
            if (spare.value("deviceId", -1) == record.value("target", -2))
                record["targetSpare"] = simcfg::spareNamed(c, spare);
    // The rule for the copy's destination was asked before anything changed (mayHold).
    static_cast<void>(simrole::take(system, c, *d, simrole::Take(simrole::Role::kCopyTarget, copiedArray(c, record))));
}

// Whether the operation may take what it holds: a copyback's destination the row rule
// lets take the copied array's row (sim::kStOk, else the rule's status).
int mayHold(Json& c, const Row& r, const Work& work) {
    if (r.op != Op::kCopyback) return sim::kStOk;
    Json* d = driveById(c, work.target);
    const Json* source = work.more.is_object() ? &work.more : nullptr;
    if (!d || !source) return sim::kStOk;
    return simrole::mayTake(c, *d, simrole::Take(simrole::Role::kCopyTarget, copiedArray(c, *source)));
}

// An operation whose time is up makes its change, with its events.
void done(Json& system, Json& c, const Json& op, const Row& r) {
    const int target = op.value("target", -1);
    switch (r.op) {
    case Op::kRebuild: finishRebuild(system, c, op); return;
    case Op::kCopyback:
        // Only a copyback whose source is still a member takes its row.
        if (!finishCopyback(system, c, op)) endOne(system, c, op, r, Verdict::kAbort);
        return;
    case Op::kClear: operationEvent(system, c, r, Event::kClearComplete, target); return;
    case Op::kCheck:
    case Op::kInit:
    case Op::kBgi:
        // A finished check or initialisation leaves the virtual drive consistent.
        if (Json* v = simcfg::findVirtualDrive(c, static_cast<uint8_t>(target))) {
            (*v)["consistent"] = true;
            follow(system, c, r.op, Moment::kDone, op);
            ldEvent(system, c,
                    r.op == Op::kCheck ? Event::kCcComplete
                    : r.op == Op::kBgi ? Event::kBgiComplete
                                       : Event::kInitComplete,
                    target);
        }
        return;
    case Op::kErase:
    case Op::kVdErase: follow(system, c, r.op, Moment::kDone, op); return;
    case Op::kReconstruct: finishReconstruction(system, c, op); return;
    case Op::kPatrol: operationEvent(system, c, r, Event::kPatrolReadComplete, target); return;
    case Op::kLearn:
        sim::logEvent(system, c, Event::kRelearnComplete);
        follow(system, c, r.op, Moment::kDone, op);
        return;
    default: return;
    }
}

// An operation a request stopped: its stop event, then what it held is let go.
void stopped(Json& system, Json& c, const Json& op, const Row& r) {
    const int target = op.value("target", -1);
    // A stopped background initialisation does not start again by itself.
    if (r.op == Op::kBgi)
        if (Json* v = simcfg::findVirtualDrive(c, static_cast<uint8_t>(target))) (*v)["bgiHeld"] = true;
    operationEvent(system, c, r, r.stopped, target);
    // A stopped rebuild leaves its drive offline in its row, the change logged after the stop.
    if (r.op == Op::kRebuild)
        if (Json* d = driveById(c, target)) setDriveState(system, c, *d, simpd::kOffline);
    if (r.op == Op::kCopyback) {
        // A stopped S.M.A.R.T copyback served its alert: it does not start again.
        if (Json* from = op.value("smart", false) ? driveById(c, op.value("source", -1)) : nullptr)
            from->erase("smartCopybackAt");
        giveBackCopybackTarget(system, c, op);
    }
    if (r.op == Op::kReconstruct) releaseHeldDrives(system, c, op);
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
// unconfigured bad. Taken by a revertible spare (`record`), the row owes a copy back onto
// the slot of the drive it lost (else the slot it owed one to already) and keeps the
// spare's record by identity; taken by another drive, it owes none.
void handRow(Json& system, Json& c, Json& array, size_t row, Json& drive, const Json& record) {
    Json& rows = array["drives"];
    Json* failed = driveById(c, rows[row].is_number_integer() ? rows[row].get<int>() : -1);
    const Json* slotOf = failed ? failed : pulledFrom(c, array.value("ref", -1), row);
    if (!slotOf) slotOf = owedBy(array, row);
    if (record.value("revertible", false) && slotOf) owe(array, row, drive, *slotOf, simcfg::spareNamed(c, record));
    else forgetOwed(array, row);
    if (failed) simrole::leave(system, c, *failed, simrole::Leave(simrole::Role::kUnconfiguredBad));
    else rows[row] = kNoOpDrive;
    simpd::placeForRebuild(system, c, drive, simrole::Take(simrole::Role::kMember, &array, row));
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

// The drive in the slot the row owes a copy back to (its "revertTo" entry), when it may take
// the row: unconfigured good, carrying nothing, and the row rule lets it; else null.
// Whatever became of the revertible spare that held the row, the row owes it.
Json* revertSlotDrive(Json& c, Json& array, size_t row) {
    const Json* owed = owedBy(array, row);
    if (!owed) return nullptr;
    const Json to = *owed;
    for (Json& d : c["drives"])
        if (d.value("enclosureId", 0xFFFF) == to.value("enclosureId", 0xFFFF) &&
            d.value("slot", -1) == to.value("slot", -1)) {
            const bool free = d.value("state", 0) == simpd::kUnconfiguredGood && !d.value("foreign", false) &&
                              !d.contains("onDisk");
            return free && simrole::mayTake(c, d, simrole::Take(simrole::Role::kMember, &array, row)) == sim::kStOk
                       ? &d
                       : nullptr;
        }
    return nullptr;
}

}  // namespace

bool takeRow(Json& system, Json& c, Json& array, size_t row) {
    // The spare's rebuild starts only beside what the table lets it.
    Subject arrayVds;
    addArrayVds(c, array.value("ref", -1), arrayVds);
    if (admit(c, Op::kRebuild, arrayVds) != sim::kStOk) return false;
    // The enclosure the lost drive sat in.
    const Json& rows = array["drives"];
    const Json* lost = driveById(c, rows[row].is_number_integer() ? rows[row].get<int>() : -1);
    if (!lost) lost = pulledFrom(c, array.value("ref", -1), row);
    const uint16_t enclosure = lost ? lost->value("enclosureId", simcfg::kNoEnclosure) : simcfg::kNoEnclosure;
    const simcfg::SpareChoice spare = simcfg::findSpare(c, array, simcfg::SpareKinds::kHotOrEmergency, enclosure);
    if (!spare.drive) return false;
    const Json record = spare.spare >= 0 ? simcfg::configOf(c)["spares"][static_cast<size_t>(spare.spare)]
                                         : Json::object();
    handRow(system, c, array, row, *spare.drive, record);
    return true;
}

namespace {

// Whether the row waits for a drive: its drive is gone, failed or put offline (not one
// placed there to be rebuilt by hand, nor one whose rebuild waits for the table).
bool rowLost(Json& c, const Json& id) {
    if (!id.is_number_integer() || id.get<int>() == kNoOpDrive) return true;
    const Json* d = driveById(c, id.get<int>());
    if (!d) return true;
    const int state = d->value("state", 0);
    return state == simpd::kFailed ||
           (state == simpd::kOffline && !d->value("awaitsRebuild", false) && !d->value("rebuildDue", false));
}

// When the row was lost: the event sequence number its drive's loss or removal stamped
// ("lostAt"); 0 when unknown.
uint64_t lostAt(const Json& c, const Json& array, size_t row) {
    const Json& id = array["drives"][row];
    if (const Json* d = id.is_number_integer() ? driveById(const_cast<Json&>(c), id.get<int>()) : nullptr)
        return d->value("lostAt", uint64_t(0));
    for (const auto& p : simcfg::arr(c, "pulledDrives")) {
        const Json m = p.value("missingFrom", Json());
        if (m.is_object() && m.value("array", -1) == array.value("ref", -2) && m.value("row", kNoRow) == row)
            return p.value("lostAt", uint64_t(0));
    }
    return 0;
}

// Spares meet the rows that wait for a drive in the order the rows were lost (ties in
// the table's order); an array whose rebuild the table refuses waits as a whole, and one
// whose row finds no spare takes only its stale members back into the later rows.
void bringSparesIn(Json& system, Json& c) {
    if (!autoRebuild(c) || simcfg::arr(configIn(c), "arrays").empty()) return;
    Json& arrays = simcfg::configOf(c)["arrays"];
    struct Lost {
        uint64_t at;
        size_t array, row;
    };
    std::vector<Lost> lost;
    for (size_t k = 0; k < arrays.size(); ++k) {
        const Json& a = arrays[k];
        if (!a.contains("drives") || !a["drives"].is_array()) continue;
        for (size_t row = 0; row < a["drives"].size(); ++row)
            if (rowLost(c, a["drives"][row])) lost.push_back({lostAt(c, a, row), k, row});
    }
    std::stable_sort(lost.begin(), lost.end(), [](const Lost& x, const Lost& y) { return x.at < y.at; });
    std::set<size_t> waiting, unspared;
    for (const Lost& l : lost) {
        Json& a = arrays[l.array];
        if (waiting.count(l.array) || !rowLost(c, a["drives"][l.row])) continue;
        if (!simpd::rebuildable(c, a)) {
            waiting.insert(l.array);
            continue;
        }
        Subject s;
        addArrayVds(c, a.value("ref", -1), s);
        if (admit(c, Op::kRebuild, s) != sim::kStOk) {
            waiting.insert(l.array);
            continue;
        }
        // A stale member put back waits for its own row; a spare serves another, and this one
        // when the row rule refuses the stale member or it has a standing S.M.A.R.T alert
        // and a clean spare may take the row (a flagged drive is the last choice).
        auto lastChoice = [&](Json* d) {
            if (!d || !simcfg::smartFlagged(*d)) return d;
            const simcfg::SpareChoice clean = simcfg::findSpare(c, a, simcfg::SpareKinds::kHotOrEmergency,
                                                                d->value("enclosureId", simcfg::kNoEnclosure));
            return clean.drive && !simcfg::smartFlagged(*clean.drive) ? nullptr : d;
        };
        Json* stale = lastChoice(a["drives"][l.row] == kNoOpDrive ? staleMember(c, a, l.row) : nullptr);
        if (stale && simpd::rebuildInto(system, c, *stale, a, l.row) == sim::kStOk) continue;
        // A revertible spare lost in the row it rebuilt: the drive that replaced the member in
        // that row's slot takes the row back, as its copy back would have given it.
        if (Json* back = stale ? nullptr : lastChoice(revertSlotDrive(c, a, l.row))) {
            handRow(system, c, a, l.row, *back, Json::object());
            continue;
        }
        // A row no spare serves leaves the later ones to their own stale members alone.
        if (unspared.count(l.array)) continue;
        if (!takeRow(system, c, a, l.row)) unspared.insert(l.array);
    }
}

// A dedicated spare whose arrays became what it can no longer serve (a migration to a
// level that bears no loss, a secure virtual drive, an expansion past its size) loses them;
// one left with none serves as a global spare.
void rejudgeSpares(Json& c) {
    std::vector<std::pair<uint16_t, std::set<uint16_t>>> unserved;
    for (const auto& spare : simcfg::arr(configIn(c), "spares"))
        if (std::set<uint16_t> refs = simcfg::unservedArrays(c, spare); !refs.empty())
            unserved.push_back({spare.value("deviceId", uint16_t(kNoOpDrive)), std::move(refs)});
    for (const auto& [id, refs] : unserved) simrole::servesNoLonger(c, id, refs);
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

// A member whose rebuild the firmware wanted while the table refused it, or whose rebuild
// lost its source, waits offline in its row and starts once its array can be rebuilt and
// the table lets it, while the controller rebuilds automatically.
void startDueRebuilds(Json& system, Json& c) {
    if (!c.contains("drives") || !c["drives"].is_array()) return;
    for (Json& d : c["drives"]) {
        if (!d.is_object() || !d.value("rebuildDue", false)) continue;
        Json* array = simcfg::arrayOf(c, static_cast<uint16_t>(d.value("deviceId", kNoOpDrive)));
        // One back in its row of a reconstruction's new layout waits for the layout.
        if (!array && holds(c, d.value("deviceId", kNoOpDrive))) continue;
        if (!array || d.value("state", 0) != simpd::kOffline) {
            d.erase("rebuildDue");
            continue;
        }
        if (!simpd::rebuildable(c, *array) || !autoRebuild(c) || !rebuildAdmitted(c, d)) continue;
        simpd::placeForRebuild(system, c, d, simrole::Take(simrole::Role::kMember, array));
    }
}

// A revertible spare's copy back is due whenever a good drive sits in the slot its row owes
// it to: asked for at every settle, so that one the table or a setting kept off starts once
// nothing keeps it off.
void startDueCopybacks(Json& system, Json& c) {
    std::vector<int> holders;
    for (const Json& a : simcfg::arr(configIn(c), "arrays"))
        for (const Json& owed : simcfg::arr(a, "revertTo")) {
            const Json& rows = simcfg::arr(a, "drives");
            const size_t row = owed.value("row", kNoRow);
            if (row < rows.size()) holders.push_back(rows[row].get<int>());
        }
    for (int id : holders)
        if (Json* d = driveById(c, id)) simpd::startRevertCopyback(system, c, *d);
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


namespace {

// Ends, with their aborted events, the running operations that give way to `op`.
void makeWay(Json& system, Json& c, Op op, const Subject& subject) {
    Json& ops = opsOf(c);
    std::vector<std::pair<Json, const Row*>> ended;
    Json kept = Json::array();
    for (auto& running : ops) {
        const Row* rr = rowOfKind(running.value("kind", ""));
        const bool yields = rr && givesWay(op, rr->op);
        if (yields && meets(subject, subjectOf(c, running), false)) ended.push_back({running, rr});
        else kept.push_back(running);
    }
    ops = std::move(kept);
    for (const auto& e : ended) endOne(system, c, e.first, *e.second, Verdict::kAbort);
}

}  // namespace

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
        const Verdict v = r ? judge(c, op, *r, members, spares, system.value("clock", uint64_t(0))) : Verdict::kRuns;
        if (v == Verdict::kRuns) kept.push_back(op);
        else ended.push_back({op, {r, v}});
    }
    if (ended.empty()) return false;
    *all = std::move(kept);
    for (const auto& e : ended) endOne(system, c, e.first, *e.second.first, e.second.second);
    return true;
}


int start(Json& system, Json& c, Op op, const Subject& subject, const Work& work) {
    const Row& r = row(op);
    if (!r.kind) return sim::kStInvalidParameter;
    const int admitted = admit(c, op, subject);
    if (admitted != sim::kStOk) return admitted;
    if (const int held = mayHold(c, r, work); held != sim::kStOk) return held;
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
    operationEvent(system, c, r, work.started.value_or(r.started), work.target);
    follow(system, c, op, Moment::kStarted, record);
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
    case Ending::kLost:
        if (!onDrive(r->op)) {
            endOne(system, c, op, *r, Verdict::kFail);
            return;
        }
        // What it held stays for the drill's change of the drive; a copy back not done is
        // tried again later.
        if (Json* d = driveById(c, op.value("target", -1))) simpd::driveOperationEvent(system, c, *d, r->failed);
        if (r->op == Op::kCopyback) revertLater(c, op);
        return;
    }
}


void pause(Json& c, size_t index, bool paused) {
    Json& ops = opsOf(c);
    if (index < ops.size()) ops[index]["paused"] = paused;
}

void holdPaused(Json& c, uint64_t seconds) {
    Json& ops = c["backgroundOps"];
    if (!ops.is_array()) return;
    for (Json& op : ops)
        if (op.value("paused", false)) op["startedAt"] = op.value("startedAt", uint64_t(0)) + seconds;
}

void takeAway(Json& system, Json& c, Op request, const Subject& subject, const std::vector<uint16_t>& drives) {
    makeWay(system, c, request, subject);
    for (uint16_t id : drives)
        for (Op op : {Op::kRebuild, Op::kCopyback})
            for (long at = find(c, op, id); at >= 0; at = find(c, op, id))
                finish(system, c, static_cast<size_t>(at), Ending::kAborted);
}

bool autoRebuild(const Json& c) { return sim::propertyOn(c, "autoRebuild", true); }

namespace {

// The running reconstruction that adds the drive, or null.
Json* reconstructionHolding(Json& c, int deviceId) {
    for (Json& op : opsOf(c))
        if (op.value("kind", "") == row(Op::kReconstruct).kind)
            for (const auto& id : simcfg::arr(op, "addDrives"))
                if (id == deviceId) return &op;
    return nullptr;
}

}  // namespace

bool leaveHeldRow(Json& system, Json& c, int deviceId, int& ref, size_t& at) {
    Json* op = reconstructionHolding(c, deviceId);
    simcfg::NewLayout layout;
    if (!op || !simcfg::movedData(*op, system.value("clock", uint64_t(0))) || !simcfg::newLayout(c, *op, layout) ||
        !layout.array)
        return false;
    for (at = 0; at < layout.rows.size() && layout.rows[at] != deviceId; ++at) {
    }
    ref = layout.array->value("ref", -1);
    // A removal adds no drives: its operation has no such list to write.
    auto adds = op->find("addDrives");
    if (adds != op->end() && adds->is_array())
        for (auto& id : *adds)
            if (id == deviceId) id = kNoOpDrive;
    return true;
}

bool failHeld(Json& system, Json& c, Json& drive) {
    const int state = drive.value("state", 0);
    if ((state != simpd::kOnline && !waitsInRow(drive)) || state == simpd::kFailed ||
        !reconstructionHolding(c, drive.value("deviceId", kNoOpDrive)))
        return false;
    if (state == simpd::kOnline) drive["lostAt"] = sim::newestEventSeq(c);
    drive.erase("rebuildDue");
    setDriveState(system, c, drive, simpd::kFailed, sim::kEvCritical);
    return true;
}

void settle(Json& system, Json& c) {
    auto cfg = c.find("config");
    if (cfg == c.end() || !cfg->is_object()) {
        endDisallowed(system, c);
        return;
    }
    // A rebuild a spare starts leaves the states as they are, and a background
    // initialisation starts only on an optimal drive, so one pass settles.
    simpd::refreshVdStates(system, c);
    rejudgeSpares(c);
    startDueRebuilds(system, c);
    bringSparesIn(system, c);
    startDueCopybacks(system, c);
    startDueBgis(system, c);
    // A row taken in this pass is a change of its array.
    simcfg::raiseSeqs(c, {});
}

FollowerRegistration::FollowerRegistration(Op op, Moment when, Follower fn) {
    if (g_followerCount < kMaxFollowers) g_followers[g_followerCount++] = FollowerRow{op, when, fn};
}

}  // namespace simops

namespace simpd {
namespace {

constexpr uint16_t kNoCopybackDrive = 0xFFFF;

// The controller properties' copyback setting (byte 32 bit 0: disabled).
bool copybackDisabled(const sim::Json& c) {
    uint8_t props[64];
    simctrl::encodeProperties(c.value("properties", sim::Json::object()), props);
    return (props[32] & 0x01) != 0;
}

// A drive a running reconstruction added, pulled after it moved data, back while its row
// of the new layout is still empty: it takes the row again, offline, to be rebuilt once
// the new layout is taken. False when the row is no longer empty.
bool rejoinReconstruction(sim::Json& system, sim::Json& c, sim::Json& d, sim::Json& array, size_t row) {
    for (sim::Json& op : c["backgroundOps"]) {
        simcfg::NewLayout layout;
        if (op.value("kind", "") != simops::row(simops::Op::kReconstruct).kind || !simcfg::newLayout(c, op, layout) ||
            layout.array != &array || row >= layout.rows.size() || layout.rows[row] != kNoCopybackDrive)
            continue;
        auto added = op.find("addDrives");
        if (added == op.end() || !added->is_array()) return false;
        sim::Json& adds = *added;
        const size_t kept = layout.rows.size() - adds.size();
        if (row < kept) return false;
        simrole::Take t(simrole::Role::kMember, &array);
        t.state = kOffline;
        if (simrole::take(system, c, d, t) != sim::kStOk) return false;
        adds[row - kept] = d["deviceId"];
        d["rebuildDue"] = true;
        refreshVdStates(system, c);
        return true;
    }
    return false;
}

}  // namespace

void refreshVdStates(sim::Json& system, sim::Json& controller) {
    if (!controller.contains("config") || !controller["config"].contains("virtualDrives")) return;
    sim::Json& cfg = controller["config"];
    // Offline is the worst, then degraded, then partially degraded.
    auto rank = [](int state) { return state == 0 ? 0 : state == 2 ? 1 : state == 1 ? 2 : 3; };
    std::set<int> changed;
    for (auto& v : cfg["virtualDrives"]) {
        const int level = v.value("raidLevel", 0);
        // A virtual drive under reconstruction is also judged by the part already rewritten;
        // one whose data was lost stays offline.
        int state = simcfg::rewrittenState(controller, v, system.value("clock", uint64_t(0)));
        for (const auto& ref : v.value("arrays", sim::Json::array())) {
            for (const auto& a : simcfg::arr(cfg, "arrays")) {
                if (a.value("ref", -1) != ref) continue;
                const int s = spanState(controller, a, level);
                if (rank(s) < rank(state)) state = s;
            }
        }
        if (v.value("dataLost", false)) state = 0;
        const int from = v.value("state", 3);
        if (from != state) {
            v["state"] = state;
            // The arrays of a virtual drive that comes into use, or changes in use, change.
            if (state != 0)
                for (const auto& ref : v.value("arrays", sim::Json::array()))
                    if (ref.is_number_integer()) changed.insert(ref.get<int>());
            const uint8_t target = static_cast<uint8_t>(v.value("targetId", 0));
            sim::logEvent(system, controller, sim::Event::kVdStateChange, sim::ldStateEventArg(target, from, state),
                          {std::to_string(target), eventStateName(vdStateName(state))},
                          state == 3   ? sim::kEvInfo
                          : state == 0 ? sim::kEvCritical
                                       : sim::kEvWarning);
            simcache::vdStateChanged(controller, v, from, state);
        }
    }
    simcfg::raiseSeqs(controller, changed);
    // What may no longer run as the drives now stand ends.
    simops::endDisallowed(system, controller);
}

int rebuildInto(sim::Json& system, sim::Json& c, sim::Json& drive, sim::Json& array, size_t row) {
    simrole::Take t(simrole::Role::kMember, &array, row);
    t.state = kOffline;
    if (const int st = simrole::take(system, c, drive, t); st != sim::kStOk) return st;
    t.row = simrole::kNoRow;
    placeForRebuild(system, c, drive, t);
    return sim::kStOk;
}

void placeForRebuild(sim::Json& system, sim::Json& c, sim::Json& drive, simrole::Take t) {
    t.state = kRebuild;
    // Refused, the drive stays as it is; taken while the table refuses the rebuild, it
    // waits offline in its row.
    if (simrole::take(system, c, drive, t) == sim::kStOk && drive.value("state", 0) == kRebuild)
        startRebuild(system, c, drive);
}

int startRebuild(sim::Json& system, sim::Json& controller, sim::Json& drive) {
    const int id = drive.value("deviceId", kNoCopybackDrive);
    simops::Work work;
    work.target = id;
    work.seconds = controller.value("rebuildSeconds", kDefaultRebuildSeconds);
    const int st = simops::start(system, controller, simops::Op::kRebuild, simops::driveSubject(controller, id), work);
    // Refused by the work that runs, it waits in its row to start when the table lets it.
    if (st == sim::kStOk) drive.erase("rebuildDue");
    else drive["rebuildDue"] = true;
    return st;
}

int startCopyback(sim::Json& system, sim::Json& controller, sim::Json& destination, uint16_t source,
                  const sim::Json& spare, bool smart) {
    const int id = destination.value("deviceId", 0xFFFF);
    simops::Subject subject = simops::driveSubject(controller, source);
    subject.drives.insert(id);
    simops::Work work;
    work.target = id;
    work.seconds = controller.value("copybackSeconds", kDefaultRebuildSeconds);
    work.more["source"] = source;
    if (spare.is_object()) work.more["spare"] = spare;
    if (smart) work.more["smart"] = true;
    // The target is held for the copy: no one may take it meanwhile.
    return simops::start(system, controller, simops::Op::kCopyback, subject, work);
}

void startRevertCopyback(sim::Json& system, sim::Json& c, sim::Json& drive) {
    const uint16_t id = static_cast<uint16_t>(drive.value("deviceId", kNoCopybackDrive));
    sim::Json* array = simcfg::arrayOf(c, id);
    const size_t row = array ? simops::rowIn(*array, id) : simops::kNoRow;
    const sim::Json* owed = array ? simops::owedBy(*array, row) : nullptr;
    if (!owed || drive.value("state", 0) != kOnline || copybackDisabled(c)) return;
    const sim::Json to = *owed;
    for (auto& d : c["drives"]) {
        if (d.value("enclosureId", 0xFFFF) != to.value("enclosureId", 0xFFFF) ||
            d.value("slot", -1) != to.value("slot", -1))
            continue;
        const uint16_t dest = static_cast<uint16_t>(d.value("deviceId", kNoCopybackDrive));
        // A drive with a standing S.M.A.R.T alert is no destination for the data the spare
        // holds, nor one that carries an array's row (a stale member waits for its own).
        if (d.value("state", 0) != kUnconfiguredGood || simcfg::isConfigured(simcfg::configOf(c), dest) ||
            simcfg::smartFlagged(d) || d.contains("onDisk"))
            return;
        simops::Subject s = simops::driveSubject(c, id);
        s.drives.insert(dest);
        if (simops::admit(c, simops::Op::kCopyback, s) != sim::kStOk) return;
        // A drive the row rule refuses (prepared for removal, foreign, ...) is not written:
        // the copy waits for another drive in the slot.
        const sim::Json named{{"spare", to.value("spare", sim::Json::object())},
                              {"arrays", to.value("arrays", sim::Json::array())}};
        if (startCopyback(system, c, d, id, named) != sim::kStOk) return;
        if (sim::Json* holds = simcfg::arrayOf(c, id)) simops::forgetOwed(*holds, row);
        return;
    }
}

void arrive(sim::Json& system, sim::Json& c, sim::Json& d, const sim::Json& carried) {
    sim::Json missing = carried.value("missingFrom", sim::Json());
    sim::Json spare = carried.value("spare", sim::Json());
    sim::Json onDisk = carried.value("onDisk", sim::Json());
    // A JBOD stays the host's: it comes up as a JBOD again, as far as the role door lets it.
    if (carried.value("jbod", false) && simrole::take(system, c, d, simrole::Take(simrole::Role::kJbod)) == sim::kStOk)
        return;
    if (onDisk.is_object()) {
        sim::Json* home = nullptr;
        for (sim::Json& a : simcfg::configOf(c)["arrays"])
            if (a.value("guid", sim::Json()) == onDisk.value("arrayGuid", sim::Json())) home = &a;
        // Its configuration is no longer the controller's: the drive offers it as foreign.
        if (!home) {
            simcfg::offerForeign(c, d, std::move(onDisk));
            return;
        }
        sim::Json& rows = (*home)["drives"];
        const size_t row = onDisk.value("row", simrole::kNoRow);
        // A row past the array's is one of a running reconstruction's new layout (below), as
        // its disk names it; a row that went from the array while it was away is no more its.
        const bool rowGone = onDisk.value("rowGone", false);
        missing = row < rows.size() || rowGone ? sim::Json() : sim::Json{{"array", (*home)["ref"]}, {"row", row}};
        if (!rowGone && row < rows.size() && rows[row] == kNoCopybackDrive) {
            // It carries the array's number: it takes its row back as it is.
            if (simcfg::carriesCurrent(*home, onDisk)) {
                // Refused (the mixing settings changed while it was away, ...), it stays
                // unconfigured good, carrying its configuration.
                if (simrole::take(system, c, d, simrole::Take(simrole::Role::kMember, home, row)) == sim::kStOk)
                    refreshVdStates(system, c);
                return;
            }
            // Its data is stale: it waits as the array's stale member until the array can
            // rebuild it (simops::settle), keeping what it carries.
            d["onDisk"] = std::move(onDisk);
            missing = sim::Json{{"array", (*home)["ref"]}, {"row", row}};
        }
    }
    if (missing.is_object()) {
        for (sim::Json& a : simcfg::configOf(c)["arrays"]) {
            if (a.value("ref", -1) != missing.value("array", -2)) continue;
            sim::Json& rows = a["drives"];
            size_t row = missing.value("row", simrole::kNoRow);
            // Its row of a reconstruction's new layout it takes back to wait in, whatever the
            // setting: its rebuild is due (simops::settle starts it once it may run).
            if (row >= rows.size() && rejoinReconstruction(system, c, d, a, row)) return;
            if (!sim::propertyOn(c, "autoRebuild", true) || row >= rows.size() || rows[row] != kNoCopybackDrive ||
                !rebuildable(c, a) || rebuildInto(system, c, d, a, row) != sim::kStOk)
                break;
            refreshVdStates(system, c);
            return;
        }
    }
    if (spare.is_object() && sim::propertyOn(c, "restoreHotSpareOnInsertion", false)) {
        simrole::Take t(simrole::Role::kHotSpare);
        t.spare = std::move(spare);
        // Refused (locked, ...), it stays unconfigured good.
        static_cast<void>(simrole::take(system, c, d, t));
        return;
    }
    for (sim::Json& other : c["drives"]) startRevertCopyback(system, c, other);
}

}  // namespace simpd
