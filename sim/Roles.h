// The one door through which a drive takes a row or a role: a member (by creation, a
// rebuild, a copyback, a reconstruction, a replacement or an import), a copyback's
// destination, a global or dedicated hot spare, a JBOD, or unconfigured good or bad.
//
// mayTake() asks the row rule (simcfg::mayTakeRow: state, work on the drive, lock,
// size, kind, security) or, for a spare or a JBOD, what of it applies; take() then
// gives up the drive's former role (its foreign configuration, a spare's place, the
// work running on it, each with its event), spins the drive up when it is taken into
// use (the event first, before its work starts), secures a drive that joins a secure
// virtual drive and repurposes a secured one that joins a group that is not secure
// (simsec::repurpose), writes its row and logs its state change. takeRole() is the two.
// No handler writes a drive's role by hand.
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
};

// Whether the drive may take the role: sim::kStOk or the firmware status of the refusal.
// A member or a copyback's destination: simcfg::mayTakeRow on its array. A hot spare or a
// JBOD: kStWrongState unless the drive is unconfigured good and not foreign, then the
// status of simcfg::driveAtWork, then simsec::kStDriveLocked for a locked drive.
// Unconfigured: always (the callers judge the transition).
int mayTake(sim::Json& controller, const sim::Json& drive, const Take& take);

// The drive takes the role, as the head of this file says.
void take(sim::Json& system, sim::Json& controller, sim::Json& drive, const Take& take);

// mayTake, then take when it allows: its status.
int takeRole(sim::Json& system, sim::Json& controller, sim::Json& drive, const Take& take);

// The drive's data is gone (it failed, is cleared or securely erased): it no longer holds
// its row of a foreign configuration and carries no configuration.
void dropCarried(sim::Json& controller, sim::Json& drive);

// A spun-down drive taken into use spins up, logged.
void spinUp(sim::Json& system, sim::Json& controller, sim::Json& drive);

// The arrays `refs` went: dedicated spares, in the configuration or pulled from their
// slots, lose them; one left without an array is unconfigured good again (logged), or
// will come back so.
void arraysGone(sim::Json& system, sim::Json& controller, const std::set<uint16_t>& refs);

}  // namespace simrole
