// The table of background operations: what each needs of its drive's and its virtual
// drive's state to start and to keep running, which operations it may not run beside,
// and the status of each refusal. "Beside" means on a common virtual drive (a drive
// operation touches the virtual drives of its array) or on a common drive. The doors
// (sim/Operations.h) start and end work by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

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
    // A request that puts a new virtual drive on arrays that have some (its subject).
    kAddVd,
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

// The virtual drives with a span on the array `ref` join the subject.
void addArrayVds(const sim::Json& controller, int ref, Subject& subject);

// Whether two subjects meet: on a common drive, or (unless `sameDrive`) on a common
// virtual drive.
bool meets(const Subject& a, const Subject& b, bool sameDrive);

// Whether a virtual drive's state meets the need.
bool meetsNeed(int vdState, VdNeed need);

// Whether the running operation `running` ends, aborted, when `starting` starts beside it
// (a background initialisation gives way to an initialisation and a reconstruction).
bool givesWay(Op starting, Op running);

// The index in "backgroundOps" of the first operation of the row's kind on `target` (or
// a copyback's source), or -1.
long find(const sim::Json& controller, Op op, int target);

// The index in "backgroundOps" of the first operation on a drive whose target is the
// drive (not a copyback's source), or -1.
long findOnDrive(const sim::Json& controller, int deviceId);

// Whether the table lets a rebuild of the member start beside what runs now.
bool rebuildAdmitted(sim::Json& controller, const sim::Json& drive);

// Whether running work holds the drive outside any row: a reconstruction that adds it.
bool holds(const sim::Json& controller, int deviceId);

// Whether a running operation ends when its schedule says, not by its length on the
// clock: the patrol read's run (sim/dcmd_pr.h).
bool endsBySchedule(const sim::Json& op);

// Whether an operation on a drive runs on it (its target, or a copyback's source).
bool driveBusy(const sim::Json& controller, int deviceId);

}  // namespace simops
