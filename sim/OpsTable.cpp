// The table of background operations (sim/OpsTable.h).
#include "sim/OpsTable.h"

#include <utility>

#include "sim/ConfigState.h"
#include "sim/DriveState.h"

namespace simops {
namespace {

using sim::Event;
using sim::Json;

// Statuses that admit() returns for a clash, each naming what already runs. The initialisation
// status also answers for a running background initialisation, so a caller cannot tell the two
// apart by it.
constexpr int kStCcRunning = 0x17;
constexpr int kStInitRunning = 0x18;
constexpr int kStReconRunning = 0x1D;
constexpr int kStCopybackRunning = 0x3F;
// Exclusive upper bound for a device id in driveSubject(), which looks up an array only for ids
// from 0 to 0xFFFE.
constexpr int kNoOpTarget = 0xFFFF;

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
    {Op::kAddVd, nullptr, On::kVd, VdNeed::kAny, VdNeed::kAny, false, Event::kVdCreated, Event::kVdCreated,
     Event::kVdCreated, Event::kVdCreated},
};

// What may not start beside what: the starting operation, the running one, whether
// they meet on a common drive only (else on a common virtual drive or drive), and
// the status of the refusal.
struct Clash {
    Op starting;
    Op running;
    // When true, two operations on different drives of the same virtual drive may run together,
    // since only a shared device id makes them clash.
    bool sameDrive;
    int status;
};
// A row works in one direction only: a check refused beside a copyback and a copyback refused
// beside a check are two rows, so a new rule that holds both ways needs both. A pair listed in
// kGivesWay must stay out of this table, because admit() reads only this one and would refuse the
// start before anything could give way. That is why kInit and kReconstruct have no row against a
// running kBgi, while kBgi has rows against both.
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
    // A reconstruction lays its array out anew: no new virtual drive joins it meanwhile.
    {Op::kAddVd, Op::kReconstruct, false, kStReconRunning},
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

}  // namespace

// Every Op has its row in kRows today. A new Op must get one too: without it the search falls
// through to the first row, and the operation would take on the needs, kind and events of a
// rebuild.
const Row& row(Op op) {
    for (const Row& r : kRows)
        if (r.op == op) return r;
    return kRows[0];
}

// Rows of requests have a null kind and are passed over before the comparison, since a std::string
// may not be compared with a null pointer. Requests therefore can't be found by kind.
const Row* rowOfKind(const std::string& kind) {
    for (const Row& r : kRows)
        if (r.kind && kind == r.kind) return &r;
    return nullptr;
}

// Only the virtual drive goes in, not its member drives. Work on a member still meets it, because
// driveSubject() adds the virtual drives of the member's array; under a sameDrive rule the two
// would not meet.
Subject vdSubject(Json&, int targetId) {
    Subject s;
    s.vds.insert(targetId);
    return s;
}

// A drive that belongs to no array yields itself alone, so no virtual drive's state can refuse its
// work and it can clash only over the drive.
Subject driveSubject(Json& c, int deviceId) {
    Subject s;
    s.drives.insert(deviceId);
    // The range is tested before the cast because uint16_t would wrap a larger id: 65541 would
    // become 5 and bring in the virtual drives of another drive's array.
    const Json* array = deviceId >= 0 && deviceId < kNoOpTarget ? simcfg::arrayOf(c, static_cast<uint16_t>(deviceId))
                                                                : nullptr;
    if (!array) return s;
    addArrayVds(c, array->value("ref", -1), s);
    return s;
}

// Rebuilds the subject from the record in "backgroundOps" as the configuration now is, so a drive
// that has changed arrays since the start brings its present virtual drives. An unknown kind gives
// an empty subject, which meets nothing.
Subject subjectOf(Json& c, const Json& op) {
    const Row* r = rowOfKind(op.value("kind", ""));
    const int target = op.value("target", -1);
    if (!r) return Subject();
    switch (r->on) {
    case On::kDrive: {
        // A copyback runs on its source's array and its target.
        if (r->op != Op::kCopyback) return driveSubject(c, target);
        // The array comes from the source, as the target may be in none yet. With source 4 in an
        // array that carries virtual drive 1 and target 9, the subject is drives 4 and 9 and
        // virtual drive 1.
        Subject s = driveSubject(c, op.value("source", -1));
        s.drives.insert(target);
        return s;
    }
    case On::kVd: return vdSubject(c, target);
    // The controller's own work has an empty subject and so never meets another; admit() has to
    // treat the learn cycle apart for this reason.
    case On::kController: break;
    }
    return Subject();
}

// The virtual drives with a span on the array `ref`.
void addArrayVds(const Json& c, int ref, Subject& s) {
    // A virtual drive joins when at least one of its spans lies on the array, and the set keeps it
    // single if several do.
    for (const auto& v : simcfg::arr(simcfg::configIn(c), "virtualDrives"))
        for (const auto& r : simcfg::arr(v, "arrays"))
            if (r == ref) s.vds.insert(v.value("targetId", -1));
}

// Two copybacks, 4 to 9 and 5 to 10, on virtual drive 1 share no drive, so with sameDrive they
// don't meet and may run together. A check on virtual drive 1 meets either one, as its rule also
// compares virtual drives.
bool meets(const Subject& a, const Subject& b, bool sameDrive) {
    for (int d : a.drives)
        if (b.drives.count(d)) return true;
    if (sameDrive) return false;
    for (int v : a.vds)
        if (b.vds.count(v)) return true;
    return false;
}

// State 3 is optimal and 0 is offline; states 1 and 2 lie between, passing kNotOffline but failing
// kOptimal.
bool meetsNeed(int vdState, VdNeed need) {
    switch (need) {
    case VdNeed::kOptimal: return vdState == 3;
    case VdNeed::kNotOffline: return vdState != 0;
    case VdNeed::kAny: break;
    }
    return true;
}

// Order matters: a starting initialisation ends a background one, but not the reverse. This only
// answers the question; ending the running work is up to the caller.
bool givesWay(Op starting, Op running) {
    for (const auto& w : kGivesWay)
        if (w.first == starting && w.second == running) return true;
    return false;
}

// Only decides and changes nothing. It reads toStart, not toRun, and judges the virtual drives'
// states before it looks at running work, so a wrong state hides a clash.
int admit(Json& c, Op op, const Subject& subject) {
    const Row& r = row(op);
    for (int t : subject.vds) {
        // A target id with no virtual drive behind it sets no condition and is skipped.
        const Json* v = simcfg::findVirtualDrive(c, static_cast<uint8_t>(t));
        if (!v) continue;
        // A record without "state" counts as optimal, and one without "raidLevel" as RAID 0. A
        // check on an optimal RAID 0 virtual drive is thus refused for lack of redundancy, while a
        // reconstruction, whose row does not ask for redundancy, passes.
        if (!meetsNeed(v->value("state", 3), r.toStart) || (r.redundant && v->value("raidLevel", 0) == 0))
            return sim::kStWrongState;
    }
    auto ops = c.find("backgroundOps");
    if (ops == c.end() || !ops->is_array()) return sim::kStOk;
    // Running work is the outer loop, so its order picks the status, not the order of kClashes. A
    // copyback starting on a virtual drive with a check listed before a reconstruction gets
    // kStCcRunning.
    for (const auto& running : *ops) {
        const Row* rr = running.is_object() ? rowOfKind(running.value("kind", "")) : nullptr;
        if (!rr) continue;
        for (const Clash& k : kClashes) {
            if (k.starting != op || k.running != rr->op) continue;
            // A learn cycle is the controller's own: one at a time.
            if (op == Op::kLearn || meets(subject, subjectOf(c, running), k.sameDrive)) return k.status;
        }
    }
    // Also reached when running work must give way; the caller has to end that work, as givesWay()
    // tells, before the new operation runs.
    return sim::kStOk;
}

// A copyback is found by either of its drives: for one from 4 to 9, both ids give its index. A
// request has no kind and gives -1. The index holds only until the list changes.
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

long findOnDrive(const Json& c, int deviceId) {
    const Json& ops = simcfg::arr(c, "backgroundOps");
    for (size_t k = 0; k < ops.size(); ++k) {
        const Row* r = ops[k].is_object() ? rowOfKind(ops[k].value("kind", "")) : nullptr;
        // The row's On is tested because "target" also holds virtual drives' target ids: a check
        // on virtual drive 9 must not pass for work on drive 9.
        if (r && r->on == On::kDrive && ops[k].value("target", -1) == deviceId) return static_cast<long>(k);
    }
    return -1;
}

// The rebuild's row sets no need on state or redundancy, so only a reconstruction or a virtual
// drive erase that meets the drive's array can refuse it.
bool rebuildAdmitted(Json& c, const Json& drive) {
    return admit(c, Op::kRebuild, driveSubject(c, drive.value("deviceId", -1))) == sim::kStOk;
}

// Reads the ids in "addDrives" of running reconstructions. subjectOf() does not include these
// drives, so meets() alone would not reveal that they are taken.
bool holds(const Json& c, int deviceId) {
    auto ops = c.find("backgroundOps");
    if (ops == c.end() || !ops->is_array()) return false;
    for (const auto& op : *ops)
        if (op.is_object() && op.value("kind", "") == row(Op::kReconstruct).kind)
            for (const auto& a : simcfg::arr(op, "addDrives"))
                if (a.is_number_integer() && a.get<int>() == deviceId) return true;
    return false;
}

bool endsBySchedule(const Json& op) { return op.is_object() && op.value("kind", "") == row(Op::kPatrol).kind; }

bool driveBusy(const Json& c, int deviceId) {
    // These are the operations whose row says On::kDrive; a new one of that sort must be added
    // here. A drive held by a reconstruction doesn't count as busy, so callers who care must ask
    // holds() too.
    for (Op op : {Op::kRebuild, Op::kCopyback, Op::kClear, Op::kErase})
        if (find(c, op, deviceId) >= 0) return true;
    return false;
}

}  // namespace simops
