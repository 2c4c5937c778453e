// Background operations on one drive: rebuild (0x02040100 start, 0x02040200
// stop), clear (0x02050100, 0x02050200), copyback (0x020B0100: mailbox 0 the
// destination, mailbox 1 the source; 0x020B0200 stop) and rebuild/copyback
// suspend/resume (0x020E0100, 0x020E0200; mailbox 1 low byte 0 suspend, 1 resume). Progress moves with
// the virtual clock (sim::advanceClock); "clearSeconds" on the controller sets
// the length of a clear.
#include <string>
#include <utility>

#include "sim/ConfigState.h"
#include "sim/Operations.h"
#include "sim/Roles.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/dcmd_pdstate.h"
#include "sim/events.h"
#include "sim/security.h"

namespace {

constexpr uint64_t kDefaultClearSeconds = 7200;

sim::Json& pdBackgroundOps(sim::Json& c) {
    if (!c.contains("backgroundOps") || !c["backgroundOps"].is_array()) c["backgroundOps"] = sim::Json::array();
    return c["backgroundOps"];
}

// The running operation on the drive (its target, or a copyback's source), or null.
sim::Json* findDriveOp(sim::Json& c, simops::Op op, uint16_t id, size_t* index = nullptr) {
    const long at = simops::find(c, op, id);
    if (at < 0) return nullptr;
    if (index) *index = static_cast<size_t>(at);
    return &pdBackgroundOps(c)[static_cast<size_t>(at)];
}

int addressedDrive(sim::Request& rq, sim::Json** out) {
    sim::Json* d = sim::findDrive(rq.controller(), static_cast<uint16_t>(rq.mbox[0] & 0xFFFF));
    if (!d) return sim::kStNoDevice;
    if (d->value("sequence", 1) != static_cast<int>(rq.mbox[0] >> 16)) return 0x04;
    *out = d;
    return sim::kStOk;
}

void driveOpEvent(sim::Request& rq, const sim::Json& d, sim::Event event) {
    simpd::driveOperationEvent(rq.system(), rq.controller(), d, event);
}

// Only an offline member of an array that still holds redundancy can be rebuilt;
// only a rebuilding drive stopped.
int rebuildDrive(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = addressedDrive(rq, &d);
    if (st != sim::kStOk) return st;
    sim::Json& c = rq.controller();
    uint16_t id = static_cast<uint16_t>(d->value("deviceId", 0xFFFF));
    if (rq.opcode() == 0x02040100) {
        if (!simctrl::supports(c, simctrl::Op::kForceRebuild)) return simctrl::kStUnsupported;
        sim::Json* array = simcfg::arrayOf(c, id);
        if (d->value("state", 0) != simpd::kOffline || !array || !simpd::rebuildable(c, *array))
            return sim::kStWrongState;
        simrole::Take t(simrole::Role::kMember, array);
        t.state = simpd::kRebuild;
        st = simrole::mayTake(c, *d, t);
        if (st == sim::kStOk) st = simops::admit(c, simops::Op::kRebuild, simops::driveSubject(c, id));
        if (st != sim::kStOk) return st;
        simpd::placeForRebuild(rq.system(), c, *d, t);
        simpd::refreshVdStates(rq.system(), c);
    } else {
        size_t index = 0;
        if (d->value("state", 0) != simpd::kRebuild || !findDriveOp(c, simops::Op::kRebuild, id, &index))
            return sim::kStWrongState;
        simops::finish(rq.system(), c, index, simops::Ending::kStopped);
    }
    rq.markDirty();
    return sim::kStOk;
}

// Only unconfigured drives are cleared.
int clear(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = addressedDrive(rq, &d);
    if (st != sim::kStOk) return st;
    sim::Json& c = rq.controller();
    uint16_t id = static_cast<uint16_t>(d->value("deviceId", 0xFFFF));
    size_t index = 0;
    sim::Json* op = findDriveOp(c, simops::Op::kClear, id, &index);
    if (rq.opcode() == 0x02050100) {
        int state = d->value("state", 0);
        if (state != simpd::kUnconfiguredGood && state != simpd::kUnconfiguredBad) return sim::kStWrongState;
        // A locked drive is freed by an instant secure erase alone.
        if (simsec::driveLocked(*d)) return simsec::kStDriveLocked;
        simops::Subject subject;
        subject.drives.insert(id);
        simops::Work work;
        work.target = id;
        work.seconds = c.value("clearSeconds", kDefaultClearSeconds);
        st = simops::admit(c, simops::Op::kClear, subject);
        if (st != sim::kStOk) return st;
        // The clear overwrites what the drive carried, and the drive works: it spins up first.
        simrole::dropCarried(c, *d);
        simrole::spinUp(rq.system(), c, *d);
        st = simops::start(rq.system(), c, simops::Op::kClear, subject, work);
        if (st != sim::kStOk) return st;
    } else {
        if (!op) return sim::kStWrongState;
        simops::finish(rq.system(), c, index, simops::Ending::kStopped);
    }
    rq.markDirty();
    return sim::kStOk;
}

// Copies an online array member onto an unconfigured good drive; when it
// completes the destination takes the source's row (simpd::finishCopyback).
int copyback(sim::Request& rq) {
    sim::Json& c = rq.controller();
    sim::Json* d = nullptr;
    int st = addressedDrive(rq, &d);
    if (st != sim::kStOk) return st;
    uint16_t id = static_cast<uint16_t>(d->value("deviceId", 0xFFFF));
    size_t index = 0;
    if (rq.opcode() == 0x020B0200) {
        if (!findDriveOp(c, simops::Op::kCopyback, id, &index)) return sim::kStWrongState;
        simops::finish(rq.system(), c, index, simops::Ending::kStopped);
        rq.markDirty();
        return sim::kStOk;
    }
    sim::Json* source = sim::findDrive(c, static_cast<uint16_t>(rq.mbox[1] & 0xFFFF));
    if (!source) return sim::kStNoDevice;
    if (source->value("sequence", 1) != static_cast<int>(rq.mbox[1] >> 16)) return 0x04;
    uint16_t sourceId = static_cast<uint16_t>(source->value("deviceId", 0xFFFF));
    sim::Json* array = simcfg::arrayOf(c, sourceId);
    if (source->value("state", 0) != simpd::kOnline || !array || d->value("state", 0) != simpd::kUnconfiguredGood)
        return sim::kStWrongState;
    // The destination takes the source's row when the copy completes: the row rule holds now.
    simrole::Take t;
    t.role = simrole::Role::kCopyTarget;
    t.array = array;
    st = simrole::mayTake(c, *d, t);
    if (st != sim::kStOk) return st;
    st = simpd::startCopyback(rq.system(), c, *d, sourceId);
    if (st != sim::kStOk) return st;
    rq.markDirty();
    return sim::kStOk;
}

int suspendOperation(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = addressedDrive(rq, &d);
    if (st != sim::kStOk) return st;
    bool rebuildDrive = rq.opcode() == 0x020E0100;
    size_t index = 0;
    sim::Json* op = findDriveOp(rq.controller(), rebuildDrive ? simops::Op::kRebuild : simops::Op::kCopyback,
                                static_cast<uint16_t>(d->value("deviceId", 0xFFFF)), &index);
    bool suspend = (rq.mbox[1] & 0xFF) == 0;
    if (!op || op->value("paused", false) == suspend) return sim::kStWrongState;
    simops::pause(rq.controller(), index, suspend);
    driveOpEvent(rq, *d,
                 rebuildDrive ? (suspend ? sim::Event::kRebuildSuspended : sim::Event::kRebuildResumed)
                              : (suspend ? sim::Event::kCopybackSuspended : sim::Event::kCopybackResumed));
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x02040100, rebuildDrive);
SIM_DCMD(0x02040200, rebuildDrive);
SIM_DCMD(0x02050100, clear);
SIM_DCMD(0x02050200, clear);
SIM_DCMD(0x020B0100, copyback);
SIM_DCMD(0x020B0200, copyback);
SIM_DCMD(0x020E0100, suspendOperation);
SIM_DCMD(0x020E0200, suspendOperation);
