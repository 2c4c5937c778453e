// The background operations of the simulated firmware as one table: what each
// needs of its drive's and its virtual drive's state to start and to keep
// running, which operations it may not run beside, and the status of each
// refusal. Every start asks admit(); every change of the state (a request, a
// drill, a clock step) ends in settle(), which ends what may no longer run,
// with its event, brings usable spares into service and starts the background
// initialisations that are due.
//
// "Beside" means on a common virtual drive (a drive operation touches the
// virtual drives of its array) or on a common drive.
#pragma once

#include <cstddef>
#include <cstdint>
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

// One row of the table.
struct Row {
    Op op;
    const char* kind;  // its "kind" in the controller's "backgroundOps" (null for a request)
    VdNeed toStart;    // of each virtual drive it touches
    VdNeed toRun;
    bool redundant;      // only on a virtual drive with redundancy (not RAID 0)
    sim::Event failed;   // logged when what it runs on lost its data
    sim::Event aborted;  // logged when it ends for another reason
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

// Ends the running operations that may no longer run as the state now is, each with
// its event (failed when what it ran on lost its data, else aborted), undoing what it
// held: a copyback's target is unconfigured good again, a failed rebuild's drive
// offline, the drives a reconstruction held free. True when one ended.
bool endDisallowed(sim::Json& system, sim::Json& controller);

// Ends an operation already taken out of the list as endDisallowed does: its failed or
// aborted event, then what it held is let go.
void end(sim::Json& system, sim::Json& controller, const sim::Json& op, bool failed);

// The drive fails or leaves its slot: every operation on it ends with its failed
// event, and a copyback's target it was the source of is unconfigured good again.
// The drive's own state is the caller's to change.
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
