// The operations door: the only way background work starts and ends. Work starts
// through start(), which asks the table (admit(), sim/OpsTable.h) and the rule for what
// the work holds, and ends through finish(), with its event; settle(), after every change
// of the state (a request, a drill, a clock step), ends what may no longer run, with its
// event, brings usable spares into service in the order rows were lost and starts the
// rebuilds and background initialisations that are due. Handlers and drills end work only
// through finish() (a drill's lost drive ends its work as Ending::kLost), takeAway() (what a
// deletion or a clear takes away) or settle(). The door calls the role door (sim/Roles.h),
// never the reverse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "sim/OpsTable.h"
#include "sim/Roles.h"
#include "sim/SimCore.h"
#include "sim/events.h"

namespace simops {

// What a start records beyond the row's kind and the clock: the operation's target (a
// drive's device id, a virtual drive's target id; 0 for the controller's own work),
// its length on the virtual clock, the record's own keys ("source", "addDrives",
// "full", ...) and its start event when it is not the row's.
struct Work {
    int target = 0;
    uint64_t seconds = 0;
    sim::Json more = sim::Json::object();
    std::optional<sim::Event> started;
};

// The one door through which work starts. It asks admit() (the status of a refusal,
// with nothing changed), ends the work that gives way to it (makeWay), takes what
// the operation holds (a rebuild's drive rebuilding, a copyback's target held in
// Copyback, the drives a reconstruction adds held online), records it in the
// controller's "backgroundOps" and logs its start. sim::kStOk when it started.
int start(sim::Json& system, sim::Json& controller, Op op, const Subject& subject, const Work& work);

// How work ends: done (its time is up), stopped by a request, aborted, failed, or lost
// with its drive (the drive it runs on fails or leaves its slot: its failed event, and
// the drive's own change is the drill's; a copyback that drive fed fails at the settle
// after that change, so the events come in the order they happen).
enum class Ending { kDone, kStopped, kAborted, kFailed, kLost };

// The one door through which work ends: the operation at `index` of the controller's
// "backgroundOps" leaves the list, its end is logged and what it held is let go (a
// stopped rebuild leaves its drive offline, a stopped copyback's target that holds no
// row is unconfigured good again, one that failed or was aborted is what it was before
// (the spare it was, or the lost row's replacement taking that row), a reconstruction's
// added drives that joined nothing are free). A done operation makes its change (the rebuilt drive online, the copy's
// target in its source's row, the new layout, ...). The caller settles.
void finish(sim::Json& system, sim::Json& controller, size_t index, Ending how);

// Ends the running operations that may no longer run as the state now is, each with
// its event (failed when what it ran on lost its data, else aborted), undoing what it
// held: a copyback's target is given back (finish), a failed rebuild's drive waits
// offline in its row to be rebuilt once its array can be, the drives a reconstruction
// held free. True when one ended.
bool endDisallowed(sim::Json& system, sim::Json& controller);

// A hot spare the array may use (dedicated to it first, then a global one, each a drive
// simcfg::mayTakeRow accepts) takes the row: the member it replaces, if any, leaves as
// unconfigured bad and the spare rebuilds. False, with nothing changed, when there is none.
bool takeRow(sim::Json& system, sim::Json& controller, sim::Json& array, size_t row);

// After every change: virtual-drive states, then what may no longer run ends, spares
// meet degraded arrays (when automatic rebuild is on) and due background
// initialisations start.
void settle(sim::Json& system, sim::Json& controller);

// The one way running work is suspended or resumed: the operation at `index` of the
// controller's "backgroundOps" stands still while `paused` (the caller logs the change).
void pause(sim::Json& controller, size_t index, bool paused);

// The clock moves `seconds` on: a paused operation does not advance, its start moves with
// the clock.
void holdPaused(sim::Json& controller, uint64_t seconds);

// A request takes its subject away (simops::Op::kDeleteVd, kClearConfig; admitted): the
// work that gives way to it ends (a check, an initialisation, ...), then the rebuilds and
// copybacks on the drives that leave their arrays, each aborted with its event, before the
// request logs its own.
void takeAway(sim::Json& system, sim::Json& controller, Op request, const Subject& subject,
              const std::vector<uint16_t>& drives);

// Whether automatic rebuild is on (the controller property "autoRebuild").
bool autoRebuild(const sim::Json& controller);

// A drive a running reconstruction adds (simops::holds) holds its row of the new layout
// as a member does. leaveHeldRow: the drive leaves it empty (pulled), its array's ref and
// the row in `ref` and `row`, once the reconstruction has moved data (false, with nothing
// changed, before, or when no reconstruction holds the drive). failHeld: the drive fails
// in it (logged critical), the row waiting for a drive when the new layout is taken;
// false, with nothing changed, when no reconstruction holds it online or waiting in it.
bool leaveHeldRow(sim::Json& system, sim::Json& controller, int deviceId, int& ref, size_t& row);
bool failHeld(sim::Json& system, sim::Json& controller, sim::Json& drive);

// Background initialisation length on the virtual clock ("ldOpSeconds" "bgi").
constexpr uint64_t kDefaultBgiSeconds = 1800;

// What another part of the firmware does when work of a kind has started or is done (a
// learn turns off the write caches the battery no longer backs, a check the schedule ran
// counts as completed, a secure erase logs its completion and may delete its virtual
// drive): registered where that part lives, called by the door with the operation's
// record after the start's or the end's event.
enum class Moment : uint8_t { kStarted, kDone };
using Follower = void (*)(sim::Json& system, sim::Json& controller, const sim::Json& op);
struct FollowerRegistration {
    FollowerRegistration(Op op, Moment when, Follower fn);
};
#define SIM_AFTER_WORK(op, when, fn) \
    static ::simops::FollowerRegistration SIM_CONCAT(simFollowerRegistration_, __COUNTER__)(op, when, fn)

}  // namespace simops

// The starts of rebuilds and copybacks, through the door, and the virtual drives'
// states as their spans judge them.
namespace simpd {

// Rebuild length on the virtual clock when the controller names none ("rebuildSeconds").
constexpr uint64_t kDefaultRebuildSeconds = 3600;

// Recomputes each virtual drive's state: the worst of its spans' (offline, then
// degraded, then partially degraded). Then what may no longer run ends
// (simops::endDisallowed): a rebuild on a span that went offline fails, its drive offline.
void refreshVdStates(sim::Json& system, sim::Json& controller);

// The drive takes the empty row `row` of the array offline, then starts rebuilding it
// (each change through the role door, logged): sim::kStOk, or the row rule's status with
// nothing changed.
[[nodiscard]] int rebuildInto(sim::Json& system, sim::Json& controller, sim::Json& drive, sim::Json& array, size_t row);

// The member takes its row to be rebuilt through the role door (`take` names it, its
// state becomes simpd::kRebuild), marked due, and its rebuild starts when the table lets
// it; else it waits offline and simops::settle starts it later.
void placeForRebuild(sim::Json& system, sim::Json& controller, sim::Json& drive, simrole::Take take);

// Starts a rebuild of the drive (state 20 and a background operation) through
// simops::start: sim::kStOk, or the table's status; refused, the drive waits in its
// row ("rebuildDue") and simops::settle starts the rebuild once the table lets it.
int startRebuild(sim::Json& system, sim::Json& controller, sim::Json& drive);

// Starts a copyback of an online array member onto a drive, through simops::start:
// sim::kStOk, or the table's status with nothing changed. `smart`: the copy serves the
// source's S.M.A.R.T alert (its end, or its stop, serves it).
int startCopyback(sim::Json& system, sim::Json& controller, sim::Json& destination, uint16_t source,
                  const sim::Json& spare = sim::Json(), bool smart = false);

// A revertible spare online in a row that owes a copy back (its array's "revertTo": the
// row, the lost drive's enclosure and slot, the spare that holds the row and the spare's
// record by identity) copies its data back onto a new drive in that slot when copyback is
// enabled (the controller property "copybackDisabled" off): the copyback starts once the
// drive is online and an unconfigured good drive sits in the slot.
void startRevertCopyback(sim::Json& system, sim::Json& controller, sim::Json& drive);

// A drive comes to the controller carrying `carried` (its array row "missingFrom", its
// spare's place "spare", its configuration "onDisk", its JBOD state "jbod"): put into its
// slot, or opened in it by a key. A JBOD is a JBOD again. A member whose array the controller still has takes back its
// empty row, online when its data is current, else it waits as the array's stale member and, with automatic rebuilds
// on, rebuilds when the array still holds redundancy; one whose array the controller no longer has offers its
// configuration as foreign. With hot-spare restore on it becomes again the spare it was; else a revertible spare that
// took its slot's row copies the data back onto it.
void arrive(sim::Json& system, sim::Json& controller, sim::Json& drive, const sim::Json& carried);

}  // namespace simpd
