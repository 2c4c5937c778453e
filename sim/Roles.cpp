// The door into every row and role (sim/Roles.h).
#include "sim/Roles.h"

#include <string>
#include <utility>

#include "sim/Carried.h"
#include "sim/ConfigState.h"
#include "sim/DriveSecurity.h"
#include "sim/DriveState.h"
#include "sim/OpsTable.h"
#include "sim/RowRule.h"

namespace simrole {
namespace {

using sim::Json;

constexpr uint16_t kNoRoleDrive = 0xFFFF;

bool inUse(Role r) { return r == Role::kMember || r == Role::kCopyTarget || r == Role::kJbod; }

// A role whose data is not kept under a key: a row or copyback destination of an array no
// secure virtual drive spans, or a JBOD.
bool joinsPlainGroup(const Take& t) {
    return t.role == Role::kJbod || ((t.role == Role::kMember || t.role == Role::kCopyTarget) && t.array);
}

int stateOf(const Take& t) {
    switch (t.role) {
    case Role::kMember: return t.state;
    case Role::kCopyTarget: return simpd::kCopyback;
    case Role::kHotSpare: return simpd::kHotSpare;
    case Role::kJbod: return simpd::kJbod;
    case Role::kUnconfiguredBad: return simpd::kUnconfiguredBad;
    case Role::kUnconfiguredGood: break;
    }
    return simpd::kUnconfiguredGood;
}

// A hot spare that takes another role leaves the spares.
void leaveSpares(Json& c, uint16_t id) {
    auto cfg = c.find("config");
    if (cfg == c.end() || !cfg->is_object() || !cfg->contains("spares") || !(*cfg)["spares"].is_array()) return;
    Json& spares = (*cfg)["spares"];
    for (size_t k = 0; k < spares.size(); ++k)
        if (spares[k].value("deviceId", -1) == id) spares.erase(k--);
}

// A drive that leaves its row: each row of the controller's arrays that names it is empty.
void leaveRows(Json& c, uint16_t id) {
    auto cfg = c.find("config");
    if (cfg == c.end() || !cfg->is_object()) return;
    auto arrays = cfg->find("arrays");
    if (arrays == cfg->end() || !arrays->is_array()) return;
    for (Json& a : *arrays) {
        auto rows = a.find("drives");
        if (rows == a.end() || !rows->is_array()) continue;
        for (Json& m : *rows)
            if (m == id) m = kNoRoleDrive;
    }
}

// The moves into a role that need no rule, as the door names them: a member kept in its
// own row (forced online or offline, rebuilt), and a copyback's
// destination, held in Copyback since the rule let it take the copy, taking the row of
// the copy's source.
bool ruleFree(Json& c, const Json& drive, const Take& t) {
    if (t.role != Role::kMember || !t.array) return false;
    if (drive.value("state", 0) == simpd::kCopyback) return true;
    const uint16_t id = static_cast<uint16_t>(drive.value("deviceId", kNoRoleDrive));
    if (simcfg::arrayOf(c, id) != t.array) return false;
    const Json& rows = (*t.array)["drives"];
    return t.row == kNoRow || (t.row < rows.size() && rows[t.row] == id);
}

// A dedicated spare's record loses the arrays `refs`: false when none is left.
bool loseArrays(Json& spare, const std::set<uint16_t>& refs) {
    Json left = Json::array();
    for (const auto& r : simcfg::arr(spare, "dedicatedTo"))
        if (!r.is_number_integer() || !refs.count(r.get<uint16_t>())) left.push_back(r);
    spare["dedicatedTo"] = left;
    return !left.empty();
}

// A drive other than the revertible spare the row owes a copy back from (its "revertTo"
// entry's "holder") takes the row: the row owes it no more.
void forgetOwedBy(Json& array, size_t row, const Json& drive) {
    auto list = array.find("revertTo");
    if (list == array.end() || !list->is_array()) return;
    for (size_t k = 0; k < list->size(); ++k)
        if ((*list)[k].value("row", kNoRow) == row &&
            (*list)[k].value("holder", std::string()) != drive.value("serial", std::string()))
            list->erase(k--);
    if (list->empty()) array.erase("revertTo");
}

// The revertible spare a row of another array owes a copy back from joins `array`: that
// row owes it no copy back, only the rebuild of the drive in its slot.
void holderGone(Json& c, const Json& array, const Json& drive) {
    const std::string serial = drive.value("serial", std::string());
    for (Json& a : simcfg::configOf(c)["arrays"]) {
        if (&a == &array || !a.contains("revertTo")) continue;
        for (Json& owed : a["revertTo"])
            if (owed.value("holder", std::string()) == serial) owed.erase("holder");
    }
}

// The drive takes the role: the mechanics both halves of the door share. A drive that
// `keepsCarried` gives up only its place in a foreign configuration.
void place(Json& system, Json& c, Json& drive, const Take& t, bool keepsCarried = false) {
    const int from = drive.value("state", 0);
    int to = stateOf(t);
    const uint16_t id = static_cast<uint16_t>(drive.value("deviceId", kNoRoleDrive));
    // A drive that brings its row's data (a foreign member imported, a member kept in its
    // row, a copyback's destination taking the row it copied) is never repurposed.
    const bool brought = drive.value("foreign", false) ||
                         (from != simpd::kUnconfiguredGood && from != simpd::kHotSpare && from != simpd::kJbod);
    // The former role is given up: what the drive carried (a foreign configuration's row, a
    // stale member's place), a spare's place.
    if (!keepsCarried) dropCarried(c, drive);
    else if (drive.value("foreign", false)) simcfg::withdrawForeign(c, drive);
    if (from == simpd::kHotSpare && t.role != Role::kHotSpare) leaveSpares(c, id);
    if (inUse(t.role)) spinUp(system, c, drive);
    if ((t.role == Role::kMember || t.role == Role::kCopyTarget) && t.array &&
        simcfg::secureArray(c, t.array->value("ref", -1)))
        simsec::secureDrive(c, drive);
    else if (joinsPlainGroup(t) && !brought && simsec::secured(drive)) simsec::repurpose(system, c, drive);
    // A new spare secured by a key the controller does not hold (one let go, another
    // controller's) would come up locked after a power loss, a spare no longer.
    else if (t.role == Role::kHotSpare && from == simpd::kUnconfiguredGood && simsec::secured(drive) &&
             !simsec::ownKey(c, drive))
        simsec::repurpose(system, c, drive);
    if (t.role == Role::kMember && t.array && t.row != kNoRow) {
        Json& held = (*t.array)["drives"][t.row];
        // A row taken changes the array (an import writes it anew): the settle raises its number.
        if (held != id && !t.imported) drive["tookRow"] = true;
        held = id;
        forgetOwedBy(*t.array, t.row, drive);
    }
    if (t.role != Role::kMember) drive.erase("tookRow");
    if (t.role == Role::kMember && t.array) holderGone(c, *t.array, drive);
    // A drive that leaves for no row leaves the rows that name it; what a row owes stays with
    // the row.
    if (t.role == Role::kUnconfiguredGood || t.role == Role::kUnconfiguredBad || t.role == Role::kHotSpare)
        leaveRows(c, id);
    if (t.role == Role::kHotSpare && t.spare.is_object()) {
        Json record = t.spare;
        record["deviceId"] = id;
        simcfg::configOf(c)["spares"].push_back(std::move(record));
    }
    if (t.awaitsRebuild) drive["awaitsRebuild"] = true;
    else drive.erase("awaitsRebuild");
    // A member placed to be rebuilt is due: the operations door starts its rebuild. One the
    // table refuses now waits offline in its row (simops::settle starts it later).
    if (t.role == Role::kMember && to == simpd::kRebuild) {
        drive["rebuildDue"] = true;
        if (!simops::rebuildAdmitted(c, drive)) to = simpd::kOffline;
    }
    // A member lost (offline or failed) remembers when, so that spares serve rows in the
    // order they were lost.
    const bool lost = [](int s) { return s == simpd::kOffline || s == simpd::kFailed; }(to);
    if (t.role == Role::kMember && lost && from != simpd::kOffline && from != simpd::kFailed)
        drive["lostAt"] = sim::newestEventSeq(c);
    else if (!lost) drive.erase("lostAt");
    // One lost straight from online holds its row's data as its array's number then stood;
    // one lost from any other state never did.
    if (t.role == Role::kMember && lost && from == simpd::kOnline && t.array)
        drive["heldSeq"] = simcfg::arraySeq(*t.array);
    else if (!lost || (from != simpd::kOffline && from != simpd::kFailed)) drive.erase("heldSeq");
    simpd::setDriveState(system, c, drive, to, t.eventClass, t.logChange);
}

}  // namespace

int mayTake(Json& c, const Json& drive, const Take& t) {
    switch (t.role) {
    case Role::kMember:
    case Role::kCopyTarget: return t.array ? simcfg::mayTakeRow(c, *t.array, drive, t.imported) : sim::kStWrongState;
    case Role::kHotSpare:
    case Role::kJbod:
        if (drive.value("state", 0) != simpd::kUnconfiguredGood || drive.value("foreign", false))
            return sim::kStWrongState;
        if (const int work = simcfg::driveAtWork(c, drive); work != sim::kStOk) return work;
        return simsec::driveLocked(drive) ? simsec::kStDriveLocked : sim::kStOk;
    case Role::kUnconfiguredGood:
    case Role::kUnconfiguredBad: break;
    }
    return sim::kStOk;
}

int mayTakeRows(Json& c, const Json& added, bool imported) {
    // The configuration as it would be, asked in place of the controller's, then put back:
    // the new arrays stand empty and each drive is asked for its row as the array will be
    // with the rows before it.
    Json& cfg = simcfg::configOf(c);
    Json trial = cfg;
    const size_t first = trial["arrays"].size();
    for (const char* k : {"arrays", "virtualDrives"})
        for (const auto& e : simcfg::arr(added, k)) trial[k].push_back(e);
    for (size_t i = first; i < trial["arrays"].size(); ++i)
        for (auto& row : trial["arrays"][i]["drives"]) row = kNoRoleDrive;
    std::swap(cfg, trial);
    int st = sim::kStOk;
    for (size_t i = first; i < cfg["arrays"].size() && st == sim::kStOk; ++i) {
        const Json& rows = simcfg::arr(simcfg::arr(added, "arrays")[i - first], "drives");
        for (size_t row = 0; row < rows.size() && st == sim::kStOk; ++row) {
            const Json* d = rows[row].is_number_integer() ? sim::findDrive(c, rows[row].get<uint16_t>()) : nullptr;
            if (!d || (imported && !d->value("foreign", false))) continue;
            Take t(Role::kMember, &cfg["arrays"][i]);
            t.imported = imported;
            st = mayTake(c, *d, t);
            cfg["arrays"][i]["drives"][row] = rows[row];
        }
    }
    std::swap(cfg, trial);
    // An import's hot spares are asked with its rows, each as it will be once it carries
    // nothing foreign.
    if (imported)
        for (const auto& s : simcfg::arr(added, "spares")) {
            if (st != sim::kStOk) break;
            const Json* d = sim::findDrive(c, s.value("deviceId", kNoRoleDrive));
            if (!d) continue;
            Json own = *d;
            own["foreign"] = false;
            st = mayTake(c, own, Take(Role::kHotSpare));
        }
    return st;
}

int take(Json& system, Json& c, Json& drive, const Take& t) {
    if (t.role == Role::kUnconfiguredGood || t.role == Role::kUnconfiguredBad) {
        Leave l(t.role);
        l.eventClass = t.eventClass;
        l.logChange = t.logChange;
        leave(system, c, drive, l);
        return sim::kStOk;
    }
    if (!ruleFree(c, drive, t))
        if (const int st = mayTake(c, drive, t); st != sim::kStOk) return st;
    place(system, c, drive, t);
    return sim::kStOk;
}

void leave(Json& system, Json& c, Json& drive, const Leave& l) {
    Take t(l.to == Role::kHotSpare || l.to == Role::kUnconfiguredBad ? l.to : Role::kUnconfiguredGood);
    t.spare = l.spare;
    t.eventClass = l.eventClass;
    t.logChange = l.logChange;
    place(system, c, drive, t, l.keepsCarried);
}

void dropCarried(Json& c, Json& drive) {
    if (drive.value("foreign", false)) simcfg::withdrawForeign(c, drive);
    drive["foreign"] = false;
    drive.erase("onDisk");
    drive.erase("sealed");
    drive.erase("spareHome");
}

void spinUp(Json& system, Json& c, Json& drive) {
    if (drive.value("spunUp", true)) return;
    drive["spunUp"] = true;
    drive.erase("idleSince");
    sim::logEvent(system, c, sim::Event::kSpunUp, sim::pdEventArg(drive));
}

void arraysGone(Json& system, Json& c, const std::set<uint16_t>& refs) {
    Json& spares = simcfg::configOf(c)["spares"];
    for (size_t k = 0; k < spares.size(); ++k) {
        if (!simcfg::dedicatedSpare(spares[k]) || loseArrays(spares[k], refs)) continue;
        Json* d = sim::findDrive(c, spares[k].value("deviceId", kNoRoleDrive));
        spares.erase(k--);
        if (d) leave(system, c, *d, Leave{});
    }
    auto pulled = c.find("pulledDrives");
    if (pulled == c.end() || !pulled->is_array()) return;
    for (Json& d : *pulled) {
        auto spare = d.find("spare");
        if (spare != d.end() && spare->is_object() && simcfg::dedicatedSpare(*spare) && !loseArrays(*spare, refs))
            d.erase("spare");
    }
}

void servesNoLonger(Json& c, uint16_t id, const std::set<uint16_t>& refs) {
    for (Json& spare : simcfg::configOf(c)["spares"])
        if (spare.value("deviceId", kNoRoleDrive) == id) loseArrays(spare, refs);
}

}  // namespace simrole
