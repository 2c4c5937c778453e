// The background operations of the simulated firmware as one table: what each
// needs of its drive's and its virtual drive's state to start and to keep
// running, which operations it may not run beside, and the status of each
// refusal. Work starts through one door, start(), which asks admit(), and ends
// through one, finish() (or, for what the state no longer allows, settle()).
// Every change of the state (a request, a drill, a clock step) ends in settle(),
// which ends what may no longer run, with its event, brings usable spares into
// service and starts the rebuilds and background initialisations that are due.
//
// "Beside" means on a common virtual drive (a drive operation touches the
// virtual drives of its array) or on a common drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

#include "sim/SimCore.h"
#include "sim/events.h"

namespace simops {

enum class Op {
    kRebuild,
    kCopyback,
    kCheck,
    kInit,
    kBgi,
    kReconstruct,
    kPatrol,
    kLearn,
    kClear,
    kErase,
    kVdErase,
    // Requests that take work's subject away.
    kDeleteVd,
    kClearConfig,
};

// The lowest virtual-drive state an operation needs (states of simpd::vdStateName).
enum class VdNeed : uint8_t { kAny, kNotOffline, kOptimal };

// What an operation runs on, which its target names: a drive (its device id; a
// copyback's source with it), a virtual drive (its target id) or the controller.
enum class On : uint8_t { kDrive, kVd, kController };

// One row of the table.
struct Row {
    Op op;
    const char* kind;  // its "kind" in the controller's "backgroundOps" (null for a request)
    On on;
    VdNeed toStart;  // of each virtual drive it touches
    VdNeed toRun;
    bool redundant;      // only on a virtual drive with redundancy (not RAID 0)
    sim::Event failed;   // logged when what it runs on lost its data
    sim::Event aborted;  // logged when it ends for another reason
    sim::Event started;  // logged when it starts
    sim::Event stopped;  // logged when a request stops it
};

// The row of an operation, and of a "backgroundOps" kind (null for an unknown kind).
const Row& row(Op op);
const Row* rowOfKind(const std::string& kind);

// What an operation runs on: virtual drives (target ids) and drives (device ids).
struct Subject {
    std::set<int> vds;
    std::set<int> drives;
};
// The subject of an operation on a virtual drive, of one on a drive (its array's
// virtual drives with it), and of a running operation.
Subject vdSubject(sim::Json& controller, int targetId);
Subject driveSubject(sim::Json& controller, int deviceId);
Subject subjectOf(sim::Json& controller, const sim::Json& op);

// Whether `op` may start on `subject` beside the work that runs: sim::kStOk, or the
// status of the refusal (its needs of the virtual drives' states, then the first
// running operation it may not run beside, in the order they run).
int admit(sim::Json& controller, Op op, const Subject& subject);

// Ends, with their aborted events, the running operations that give way to `op`
// (a background initialisation gives way to an initialisation and a reconstruction).
void makeWay(sim::Json& system, sim::Json& controller, Op op, const Subject& subject);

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

// How work ends: done (its time is up), stopped by a request, aborted or failed.
enum class Ending { kDone, kStopped, kAborted, kFailed };

// The one door through which work ends: the operation at `index` of the controller's
// "backgroundOps" leaves the list, its end is logged and what it held is let go (a
// stopped rebuild leaves its drive offline, a copyback's target that holds no row is
// unconfigured good again, a reconstruction's added drives that joined nothing are
// free). A done operation makes its change (the rebuilt drive online, the copy's
// target in its source's row, the new layout, ...). The caller settles.
void finish(sim::Json& system, sim::Json& controller, size_t index, Ending how);

// The index in "backgroundOps" of the first operation of the row's kind on `target` (or
// a copyback's source), or -1.
long find(const sim::Json& controller, Op op, int target);

// Ends the running operations that may no longer run as the state now is, each with
// its event (failed when what it ran on lost its data, else aborted), undoing what it
// held: a copyback's target is unconfigured good again, a failed rebuild's drive
// offline, the drives a reconstruction held free. True when one ended.
bool endDisallowed(sim::Json& system, sim::Json& controller);

// Whether the virtual drive's running reconstruction has moved data: part of it lies in
// the new layout, the rest in the old.
bool movedData(const sim::Json& controller, int targetId, uint64_t now);

// The state of the part of a virtual drive that its running reconstruction has already
// rewritten, judged by the new layout as the drives stand; 3 (optimal) while nothing moved.
int rewrittenState(sim::Json& controller, const sim::Json& vd, uint64_t now);

// Whether the table lets a rebuild of the member start beside what runs now.
bool rebuildAdmitted(sim::Json& controller, const sim::Json& drive);

// Whether running work holds the drive outside any row: a reconstruction that adds it.
bool holds(const sim::Json& controller, int deviceId);

// The drive fails or leaves its slot: every operation on it ends with its failed
// event. The drive's own state is the caller's to change; the work that depended on
// it (a copyback it fed, a reconstruction that adds it) fails at the settle after
// that change, so the events come in the order they happen.
void driveLost(sim::Json& system, sim::Json& controller, const sim::Json& drive);

// A hot spare the array may use (dedicated to it first, then a global one, each a drive
// simcfg::mayTakeRow accepts) takes the row: the member it replaces, if any, leaves as
// unconfigured bad and the spare rebuilds. False, with nothing changed, when there is none.
bool takeRow(sim::Json& system, sim::Json& controller, sim::Json& array, size_t row);

// After every change: virtual-drive states, then what may no longer run ends, spares
// meet degraded arrays (when automatic rebuild is on) and due background
// initialisations start.
void settle(sim::Json& system, sim::Json& controller);

// Whether automatic rebuild is on (the controller property "autoRebuild").
bool autoRebuild(const sim::Json& controller);

// Background initialisation length on the virtual clock ("ldOpSeconds" "bgi").
constexpr uint64_t kDefaultBgiSeconds = 1800;

}  // namespace simops
