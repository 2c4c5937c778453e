// Drive state changes (0x02030100), mark missing (0x02080100), replace missing
// (0x02080200), locate (0x02070100, 0x02070200), prepare for removal
// (0x02090100, 0x02090200) and hot-spare removal (0x04050000).
//
// State keys: drive "locating", "preparedForRemoval"; controller
// "jbodConversionsLeft" (absent: no limit); an array row
// without a drive holds 65535 in "drives".
#include "sim/dcmd_pdstate.h"

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/ConfigState.h"
#include "sim/Operations.h"
#include "sim/Roles.h"
#include "sim/events.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_ctrlinfo.h"

namespace simpd {
namespace {

constexpr int kStBadSequence = 0x04;
constexpr int kStConversionLimit = 95;
constexpr uint16_t kNoStateDrive = 0xFFFF;

void stateDriveEvent(sim::Request& rq, const sim::Json& drive, sim::Event event) {
    sim::logEvent(rq.system(), rq.controller(), event, sim::pdEventArg(drive), {slotText(drive)});
}

// The drive named by a reference word (device id, sequence number << 16).
int driveByRef(sim::Request& rq, uint32_t ref, sim::Json** out) {
    sim::Json* d = sim::findDrive(rq.controller(), static_cast<uint16_t>(ref & 0xFFFF));
    if (!d) return sim::kStNoDevice;
    if (d->value("sequence", 1) != static_cast<int>(ref >> 16)) return kStBadSequence;
    *out = d;
    return sim::kStOk;
}

// The controller properties' JBOD setting (byte 33 bit 5): drives become JBOD only with it on.
bool jbodEnabled(const sim::Json& c) {
    uint8_t props[64];
    simctrl::encodeProperties(c.value("properties", sim::Json::object()), props);
    return (props[33] & 0x20) != 0;
}

bool stateChangeAllowed(int from, int to, bool member) {
    switch (to) {
    case kOffline: return member && (from == kOnline || from == kRebuild);
    case kOnline: return member && (from == kOffline || from == kFailed || from == kRebuild);
    case kUnconfiguredGood: return !member && (from == kUnconfiguredBad || from == kJbod);
    case kJbod: return !member && from == kUnconfiguredGood;
    case kUnconfiguredBad: return !member && from == kUnconfiguredGood;
    default: return false;
    }
}

int setPdState(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = driveByRef(rq, rq.mbox[0], &d);
    if (st != sim::kStOk) return st;
    sim::Json& c = rq.controller();
    int from = d->value("state", 0);
    int to = rq.mbox[1] & 0xFF;
    if ((to == kOnline && !simctrl::supports(c, simctrl::Op::kForceOnline)) ||
        (to == kOffline && !simctrl::supports(c, simctrl::Op::kForceOffline)))
        return simctrl::kStUnsupported;
    if (to == kJbod && !jbodEnabled(c)) return sim::kStInvalidCmd;
    uint16_t id = static_cast<uint16_t>(d->value("deviceId", kNoStateDrive));
    sim::Json* array = simcfg::arrayOf(c, id);
    if (!stateChangeAllowed(from, to, array != nullptr)) return sim::kStWrongState;
    // A member keeps its row (forced online or offline); another drive takes its new role.
    simrole::Take t;
    t.role = array                    ? simrole::Role::kMember
             : to == kJbod            ? simrole::Role::kJbod
             : to == kUnconfiguredBad ? simrole::Role::kUnconfiguredBad
                                      : simrole::Role::kUnconfiguredGood;
    t.array = array;
    t.state = to;
    t.eventClass = to == kOffline ? sim::kEvWarning : sim::kEvInfo;
    if (!array) {
        if (const int why = simrole::mayTake(c, *d, t); why != sim::kStOk) return why;
    }
    if (from == kJbod && to == kUnconfiguredGood && c.contains("jbodConversionsLeft")) {
        int left = c.value("jbodConversionsLeft", 0);
        if (left <= 0) return kStConversionLimit;
        c["jbodConversionsLeft"] = left - 1;
    }
    // A member kept in its row needs no rule; another drive's was asked above.
    static_cast<void>(simrole::take(rq.system(), c, *d, t));
    // The rebuild of a drive taken out of service ends, after the drive's change.
    if (from == kRebuild)
        for (long at = simops::find(c, simops::Op::kRebuild, id); at >= 0;
             at = simops::find(c, simops::Op::kRebuild, id))
            simops::finish(rq.system(), c, static_cast<size_t>(at), simops::Ending::kAborted);
    if (to == kOffline) replaceWithSpare(rq.system(), c, *array, *d);
    refreshVdStates(rq.system(), c);
    rq.markDirty();
    return sim::kStOk;
}

// An offline or failed member leaves its row, which stays empty until replaced.
int markMissing(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = driveByRef(rq, rq.mbox[0], &d);
    if (st != sim::kStOk) return st;
    uint16_t id = static_cast<uint16_t>(d->value("deviceId", kNoStateDrive));
    sim::Json* array = simcfg::arrayOf(rq.controller(), id);
    int state = d->value("state", 0);
    if (!array || (state != kOffline && state != kFailed)) return sim::kStWrongState;
    // The mark, then the drive's change it causes.
    stateDriveEvent(rq, *d, sim::Event::kMarkedMissing);
    simrole::leave(rq.system(), rq.controller(), *d, simrole::Leave(simrole::Role::kUnconfiguredBad));
    refreshVdStates(rq.system(), rq.controller());
    rq.markDirty();
    return sim::kStOk;
}

// An unconfigured good drive takes an empty row (mailbox 1: row << 16 | array
// reference) as an offline member, ready to be rebuilt.
int replaceMissing(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = driveByRef(rq, rq.mbox[0], &d);
    if (st != sim::kStOk) return st;
    if (d->value("state", 0) != kUnconfiguredGood) return sim::kStWrongState;
    uint16_t ref = static_cast<uint16_t>(rq.mbox[1] & 0xFFFF);
    unsigned row = rq.mbox[1] >> 16;
    for (auto& a : simcfg::configOf(rq.controller())["arrays"]) {
        if (a.value("ref", -1) != ref) continue;
        if (!a.contains("drives") || row >= a["drives"].size()) return sim::kStInvalidParameter;
        if (a["drives"][row] != kNoStateDrive) return sim::kStWrongState;
        simrole::Take t;
        t.array = &a;
        t.row = row;
        t.state = kOffline;
        t.role = simrole::Role::kMember;
        t.awaitsRebuild = true;
        const int fits = simrole::take(rq.system(), rq.controller(), *d, t);
        if (fits != sim::kStOk) return fits;
        stateDriveEvent(rq, *d, sim::Event::kReplacedMissing);
        refreshVdStates(rq.system(), rq.controller());
        rq.markDirty();
        return sim::kStOk;
    }
    return sim::kStNotExist;
}

int locate(sim::Request& rq) {
    sim::Json* d = sim::findDrive(rq.controller(), static_cast<uint16_t>(rq.mbox[0] & 0xFFFF));
    if (!d) return sim::kStNoDevice;
    bool start = rq.opcode() == 0x02070100;
    if (d->value("locating", false) != start) {
        (*d)["locating"] = start;
        stateDriveEvent(rq, *d, start ? sim::Event::kLocateStarted : sim::Event::kLocateStopped);
        rq.markDirty();
    }
    return sim::kStOk;
}

// Only drives outside the configuration may be spun down for removal.
int prepareForRemoval(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = driveByRef(rq, rq.mbox[0], &d);
    if (st != sim::kStOk) return st;
    bool undo = rq.opcode() == 0x02090200;
    int state = d->value("state", 0);
    if (state != kUnconfiguredGood && state != kUnconfiguredBad) return sim::kStWrongState;
    // Preparing twice, or undoing what was not prepared, is refused.
    if (d->value("preparedForRemoval", false) != undo) return sim::kStWrongState;
    // A drive being cleared or erased keeps spinning until its work ends.
    if (!undo)
        if (const int work = simcfg::driveAtWork(rq.controller(), *d); work != sim::kStOk) return work;
    (*d)["preparedForRemoval"] = !undo;
    (*d)["spunUp"] = undo;
    stateDriveEvent(rq, *d, undo ? sim::Event::kRemovalUndone : sim::Event::kPreparedForRemoval);
    rq.markDirty();
    return sim::kStOk;
}

int removeHotSpare(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = driveByRef(rq, rq.mbox[0], &d);
    if (st != sim::kStOk) return st;
    sim::Json& spares = simcfg::configOf(rq.controller())["spares"];
    for (size_t k = 0; k < spares.size(); ++k) {
        if (spares[k].value("deviceId", kNoStateDrive) != d->value("deviceId", kNoStateDrive)) continue;
        sim::logEvent(rq.system(), rq.controller(), sim::Event::kSpareRemoved, sim::spareEventArg(*d, spares[k]),
                      {slotText(*d)});
        simrole::leave(rq.system(), rq.controller(), *d, simrole::Leave{});
        rq.markDirty();
        return sim::kStOk;
    }
    return sim::kStWrongState;
}

}  // namespace

bool replaceWithSpare(sim::Json& system, sim::Json& c, sim::Json& array, sim::Json& failed) {
    // The virtual drives degrade when the member goes, before a spare can start.
    refreshVdStates(system, c);
    if (!simops::autoRebuild(c) || !rebuildable(c, array)) return false;
    const uint16_t id = static_cast<uint16_t>(failed.value("deviceId", kNoStateDrive));
    sim::Json& rows = array["drives"];
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row] == id) return simops::takeRow(system, c, array, row);
    return false;
}


}  // namespace simpd

SIM_DCMD(0x02030100, simpd::setPdState);
SIM_DCMD(0x02080100, simpd::markMissing);
SIM_DCMD(0x02080200, simpd::replaceMissing);
SIM_DCMD(0x02070100, simpd::locate);
SIM_DCMD(0x02070200, simpd::locate);
SIM_DCMD(0x02090100, simpd::prepareForRemoval);
SIM_DCMD(0x02090200, simpd::prepareForRemoval);
SIM_DCMD(0x04050000, simpd::removeHotSpare);
