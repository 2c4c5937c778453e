// The one door through which a drive takes or leaves a row or a role: a member (by
// creation, a rebuild, a copyback, a reconstruction, a replacement or an import), a
// copyback's destination, a global or dedicated hot spare, a JBOD, or unconfigured good or
// bad. Nothing else writes a drive's row, its role or the spare list but the three that
// sim/README.md names (a completed reconstruction's new layout, a row a spare takes from a
// member no longer listed, a clear's empty configuration). A drive other than the spare a
// row owes a copy back from taking that row ends what the row owes (its array's "revertTo");
// that spare taking a row of another array is no longer named there (the row owes the
// rebuild of the drive in its slot).
//
// take() asks the rule itself (mayTake: simcfg::mayTakeRow for a row, what of it applies
// for a spare or a JBOD) and answers its status with nothing changed; the moves that need
// no rule it names itself: a member kept in its own row, and a copyback's destination
// taking its source's row. It then gives up the drive's former role (its foreign
// configuration, a spare's place), spins the drive up when it is taken into use (the
// event first), secures a drive that joins a secure virtual drive and repurposes a secured
// one that joins a group that is not secure (simsec::repurpose), writes its row and logs
// its state change. A member placed to be rebuilt is marked due ("rebuildDue"): the
// operations door starts its rebuild (sim/Operations.h), this door starts no work.
// leave() is the other half: the drive leaves its row or role for unconfigured good or
// bad, or for the hot spare it was (a copy back's source), and needs no rule; a drive
// pulled from its slot or put into one leaves so too, keeping what its disk carries.
// A request that changes several drives may ask mayTake for all of them first; one that
// makes new arrays (a creation, an import) asks mayTakeRows, then each drive takes its row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "sim/SimCore.h"
#include "sim/events.h"

namespace simrole {

enum class Role : uint8_t {
    kMember,      // a row of an array: online, offline (waiting for a rebuild) or rebuilding
    kCopyTarget,  // a copyback's destination, held (Copyback) until it takes the source's row
    kHotSpare,    // a global or dedicated hot spare (its record in Take::spare)
    kJbod,
    kUnconfiguredGood,
    kUnconfiguredBad,
};

constexpr size_t kNoRow = static_cast<size_t>(-1);

struct Take {
    Take() = default;
    explicit Take(Role r, sim::Json* inArray = nullptr, size_t atRow = kNoRow) : role(r), array(inArray), row(atRow) {}

    Role role = Role::kUnconfiguredGood;
    // A member's or copyback destination's array, and the member's row in it (kNoRow: the
    // caller places it, as a new array of a configuration request or an import does).
    sim::Json* array = nullptr;
    size_t row = kNoRow;
    // A member's state: simpd::kOnline, kOffline or kRebuild (its rebuild starts).
    int state = 24;
    // A hot spare's record (simcfg::spareRecord): it joins the configuration's spares.
    sim::Json spare;
    int8_t eventClass = sim::kEvInfo;
    // False where the caller's own event tells the change ("Hot spare created").
    bool logChange = true;
    // An offline member placed to be rebuilt by hand: no spare takes its row meanwhile.
    bool awaitsRebuild = false;
    // A foreign drive taking the row its imported configuration gives it.
    bool imported = false;
};

// Whether the drive may take the role: sim::kStOk or the firmware status of the refusal.
// A member or a copyback's destination: simcfg::mayTakeRow on its array. A hot spare or a
// JBOD: kStWrongState unless the drive is unconfigured good and not foreign, then the
// status of simcfg::driveAtWork, then simsec::kStDriveLocked for a locked drive.
// Unconfigured: always (the callers judge the transition; leave() takes it).
int mayTake(sim::Json& controller, const sim::Json& drive, const Take& take);

// Whether every drive of the arrays of `added` (new arrays and their virtual drives, of a
// configuration request or an import, `imported`) may take its row: mayTake for each row,
// against the configuration as it would be with `added`. sim::kStOk, or the status of the
// first refusal, with nothing changed. An import asks for the drives that bring their rows
// (its foreign members) and for its hot spares. A request that makes several rows asks it first: all or nothing.
int mayTakeRows(sim::Json& controller, const sim::Json& added, bool imported = false);

// The drive takes the role, as the head of this file says: sim::kStOk, or the rule's
// status with nothing changed; every caller decides what a refusal means for it.
// Unconfigured good or bad: leave().
[[nodiscard]] int take(sim::Json& system, sim::Json& controller, sim::Json& drive, const Take& take);

// How a drive leaves its row or role.
struct Leave {
    Leave() = default;
    explicit Leave(Role r) : to(r) {}
    // kUnconfiguredGood, kUnconfiguredBad, or kHotSpare: the spare it was (its record in
    // `spare`), which a revertible spare's copy back returns to.
    Role to = Role::kUnconfiguredGood;
    sim::Json spare;
    int8_t eventClass = sim::kEvInfo;
    bool logChange = true;
    // The drive leaves its slot or comes into one (a drill): what its disk carries goes with
    // it (its configuration, what a locked drive keeps sealed); only its place in a foreign
    // configuration is given up.
    bool keepsCarried = false;
};

// The drive leaves every row that names it and its role, its change logged.
void leave(sim::Json& system, sim::Json& controller, sim::Json& drive, const Leave& leave);

// The drive's data is gone (it failed, is cleared or securely erased) or it takes a role:
// it no longer holds its row of a foreign configuration and carries no configuration, nor
// the hot spare it was on a controller it was moved from ("spareHome").
void dropCarried(sim::Json& controller, sim::Json& drive);

// A spun-down drive taken into use spins up, logged.
void spinUp(sim::Json& system, sim::Json& controller, sim::Json& drive);

// The arrays `refs` went: dedicated spares, in the configuration or pulled from their
// slots, lose them; one left without an array is unconfigured good again (logged), or
// will come back so.
void arraysGone(sim::Json& system, sim::Json& controller, const std::set<uint16_t>& refs);

// The dedicated spare `deviceId` can no longer serve the arrays `refs` (the settle's
// judgement, simcfg::unservedArrays): it loses them, and one left with none is a global spare.
void servesNoLonger(sim::Json& controller, uint16_t deviceId, const std::set<uint16_t>& refs);

}  // namespace simrole
