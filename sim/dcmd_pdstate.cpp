// Drive state changes (0x02030100), mark missing (0x02080100), replace missing
// (0x02080200), locate (0x02070100, 0x02070200), prepare for removal
// (0x02090100, 0x02090200) and hot-spare removal (0x04050000).
//
// State keys: drive "locating", "preparedForRemoval"; controller
// "jbodConversionsLeft" (absent: no limit), "rebuildSeconds"; an array row
// without a drive holds 65535 in "drives".
#include "sim/dcmd_pdstate.h"

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/Operations.h"
#include "sim/Roles.h"
#include "sim/events.h"
#include "sim/pinned_cache.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_ctrlinfo.h"

namespace simpd {
namespace {

constexpr int kStBadSequence = 0x04;
constexpr int kStConversionLimit = 95;
constexpr uint16_t kNoDrive = 0xFFFF;

struct StateName {
    int state;
    const char* name;
};
const StateName kDriveStates[] = {
    {kUnconfiguredGood, "Unconfigured Good"},
    {kUnconfiguredBad, "Unconfigured Bad"},
    {kHotSpare, "Hot Spare"},
    {kOffline, "Offline"},
    {kFailed, "Failed"},
    {kRebuild, "Rebuild"},
    {kOnline, "Online"},
    {kCopyback, "Copyback"},
    {kJbod, "JBOD"},
};

void pdEvent(sim::Request& rq, const sim::Json& drive, sim::Event event) {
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

// The controller properties' copyback setting (byte 32 bit 0: disabled).
bool copybackDisabled(const sim::Json& c) {
    uint8_t props[64];
    simctrl::encodeProperties(c.value("properties", sim::Json::object()), props);
    return (props[32] & 0x01) != 0;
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
    uint16_t id = static_cast<uint16_t>(d->value("deviceId", kNoDrive));
    sim::Json* array = arrayOf(c, id);
    if (!stateChangeAllowed(from, to, array != nullptr)) return sim::kStWrongState;
    // A member keeps its row (forced online or offline); another drive takes its new role.
    simrole::Take t;
    t.role = array                    ? simrole::Role::kMember
             : to == kJbod            ? simrole::Role::kJbod
             : to == kUnconfiguredBad ? simrole::Role::kUnconfiguredBad
                                      : simrole::Role::kUnconfiguredGood;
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
    simrole::take(rq.system(), c, *d, t);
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
    uint16_t id = static_cast<uint16_t>(d->value("deviceId", kNoDrive));
    sim::Json* array = arrayOf(rq.controller(), id);
    int state = d->value("state", 0);
    if (!array || (state != kOffline && state != kFailed)) return sim::kStWrongState;
    for (auto& m : (*array)["drives"])
        if (m == id) m = kNoDrive;
    simrole::Take t(simrole::Role::kUnconfiguredBad);
    t.logChange = false;
    simrole::take(rq.system(), rq.controller(), *d, t);
    pdEvent(rq, *d, sim::Event::kMarkedMissing);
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
        if (a["drives"][row] != kNoDrive) return sim::kStWrongState;
        simrole::Take t;
        t.array = &a;
        t.row = row;
        t.state = kOffline;
        t.role = simrole::Role::kMember;
        t.awaitsRebuild = true;
        const int fits = simrole::takeRole(rq.system(), rq.controller(), *d, t);
        if (fits != sim::kStOk) return fits;
        pdEvent(rq, *d, sim::Event::kReplacedMissing);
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
        pdEvent(rq, *d, start ? sim::Event::kLocateStarted : sim::Event::kLocateStopped);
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
    pdEvent(rq, *d, undo ? sim::Event::kRemovalUndone : sim::Event::kPreparedForRemoval);
    rq.markDirty();
    return sim::kStOk;
}

int removeHotSpare(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = driveByRef(rq, rq.mbox[0], &d);
    if (st != sim::kStOk) return st;
    sim::Json& spares = simcfg::configOf(rq.controller())["spares"];
    for (size_t k = 0; k < spares.size(); ++k) {
        if (spares[k].value("deviceId", kNoDrive) != d->value("deviceId", kNoDrive)) continue;
        sim::logEvent(rq.system(), rq.controller(), sim::Event::kSpareRemoved, sim::spareEventArg(*d, spares[k]),
                      {slotText(*d)});
        simrole::Take t;
        t.logChange = false;
        simrole::take(rq.system(), rq.controller(), *d, t);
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
    const uint16_t id = static_cast<uint16_t>(failed.value("deviceId", kNoDrive));
    sim::Json& rows = array["drives"];
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row] == id) return simops::takeRow(system, c, array, row);
    return false;
}

void failRebuild(sim::Json& system, sim::Json& c, sim::Json& drive) {
    driveOperationEvent(system, c, drive, sim::Event::kRebuildFailed);
    if (drive.value("state", 0) != kRebuild) return;
    drive["state"] = kOffline;
    stateChangeEvent(system, c, drive, kRebuild, kOffline, sim::kEvWarning);
}

sim::Json* arrayOf(sim::Json& controller, uint16_t deviceId) {
    if (!controller.contains("config") || !controller["config"].contains("arrays")) return nullptr;
    for (auto& a : controller["config"]["arrays"])
        for (const auto& m : a.value("drives", sim::Json::array()))
            if (m == deviceId) return &a;
    return nullptr;
}

bool rebuildable(const sim::Json& controller, const sim::Json& array) {
    const int ref = array.value("ref", -1);
    auto cfg = controller.find("config");
    if (cfg == controller.end() || !cfg->is_object()) return true;
    auto vds = cfg->find("virtualDrives");
    if (vds == cfg->end() || !vds->is_array()) return true;
    // A virtual drive on the array that lost any span lost its data: nothing is rebuilt for it.
    for (const auto& v : *vds) {
        const sim::Json& spans = simcfg::arr(v, "arrays");
        bool on = false;
        for (const auto& r : spans) on = on || r == ref;
        if (!on) continue;
        if (v.value("dataLost", false)) return false;
        for (const auto& r : spans)
            for (const auto& a : simcfg::arr(*cfg, "arrays"))
                if (a.value("ref", -1) == r && spanState(controller, a, v.value("raidLevel", 0)) == 0) return false;
    }
    return true;
}

void finishRebuild(sim::Json& system, sim::Json& controller, const sim::Json& op) {
    sim::Json* d = sim::findDrive(controller, static_cast<uint16_t>(op.value("target", kNoDrive)));
    if (!d) return;
    const sim::Json* array = arrayOf(controller, static_cast<uint16_t>(d->value("deviceId", kNoDrive)));
    if (d->value("state", 0) != kRebuild || !array) {
        driveOperationEvent(system, controller, *d, sim::Event::kRebuildAborted);
    } else if (!rebuildable(controller, *array)) {
        failRebuild(system, controller, *d);
    } else {
        driveOperationEvent(system, controller, *d, sim::Event::kRebuildComplete);
        (*d)["state"] = kOnline;
        stateChangeEvent(system, controller, *d, kRebuild, kOnline);
        startRevertCopyback(system, controller, *d);
    }
}

void rebuildInto(sim::Json& system, sim::Json& c, sim::Json& drive, sim::Json& array, size_t row) {
    simrole::Take t(simrole::Role::kMember, &array, row);
    t.state = kOffline;
    simrole::take(system, c, drive, t);
    t.row = simrole::kNoRow;
    t.state = kRebuild;
    simrole::take(system, c, drive, t);
}

int startRebuild(sim::Json& system, sim::Json& controller, sim::Json& drive) {
    const int id = drive.value("deviceId", kNoDrive);
    simops::Work work;
    work.target = id;
    work.seconds = controller.value("rebuildSeconds", kDefaultRebuildSeconds);
    const int st = simops::start(system, controller, simops::Op::kRebuild, simops::driveSubject(controller, id), work);
    // Refused by the work that runs, it waits in its row to start when the table lets it.
    if (st == sim::kStOk) drive.erase("rebuildDue");
    else drive["rebuildDue"] = true;
    return st;
}

void startRevertCopyback(sim::Json& system, sim::Json& c, sim::Json& drive) {
    const sim::Json to = drive.value("revertTo", sim::Json());
    const uint16_t id = static_cast<uint16_t>(drive.value("deviceId", kNoDrive));
    const sim::Json* array = arrayOf(c, id);
    if (!to.is_object() || drive.value("state", 0) != kOnline || !array ||
        array->value("ref", -1) != to.value("array", -1) || copybackDisabled(c))
        return;
    for (auto& d : c["drives"]) {
        if (d.value("enclosureId", 0xFFFF) != to.value("enclosureId", 0xFFFF) ||
            d.value("slot", -1) != to.value("slot", -1))
            continue;
        const uint16_t dest = static_cast<uint16_t>(d.value("deviceId", kNoDrive));
        if (d.value("state", 0) != kUnconfiguredGood || simcfg::isConfigured(simcfg::configOf(c), dest)) return;
        simops::Subject s = simops::driveSubject(c, id);
        s.drives.insert(dest);
        if (simops::admit(c, simops::Op::kCopyback, s) != sim::kStOk) return;
        drive.erase("revertTo");
        startCopyback(system, c, d, id, to.value("spare", sim::Json()));
        return;
    }
}

int spanState(const sim::Json& controller, const sim::Json& array, int level) {
    auto drives = array.find("drives");
    if (drives == array.end() || !drives->is_array()) return 3;
    std::vector<bool> lost;
    for (const auto& m : *drives) {
        const sim::Json* d = m.is_number_integer() && m.get<int>() >= 0 && m.get<int>() < kNoDrive
                                 ? sim::findDrive(const_cast<sim::Json&>(controller), m.get<uint16_t>())
                                 : nullptr;
        lost.push_back(!d || d->value("state", 0) != kOnline);
    }
    size_t down = 0;
    for (bool l : lost) down += l;
    if (down == 0) return 3;
    switch (level) {
    case 1:
    case 17:
        // Mirror sets by pairs: a pair that lost both copies loses the span.
        for (size_t i = 0; i < lost.size(); i += 2)
            if (lost[i] && (i + 1 >= lost.size() || lost[i + 1])) return 0;
        return 2;
    case 5: return down > 1 ? 0 : 2;
    case 6: return down > 2 ? 0 : down == 2 ? 2 : 1;
    default: return 0;
    }
}

void refreshVdStates(sim::Json& system, sim::Json& controller) {
    if (!controller.contains("config") || !controller["config"].contains("virtualDrives")) return;
    sim::Json& cfg = controller["config"];
    // Offline is the worst, then degraded, then partially degraded.
    auto rank = [](int state) { return state == 0 ? 0 : state == 2 ? 1 : state == 1 ? 2 : 3; };
    for (auto& v : cfg["virtualDrives"]) {
        const int level = v.value("raidLevel", 0);
        // A virtual drive under reconstruction is also judged by the part already rewritten;
        // one whose data was lost stays offline.
        int state = simops::rewrittenState(controller, v, system.value("clock", uint64_t(0)));
        for (const auto& ref : v.value("arrays", sim::Json::array())) {
            for (const auto& a : simcfg::arr(cfg, "arrays")) {
                if (a.value("ref", -1) != ref) continue;
                const int s = spanState(controller, a, level);
                if (rank(s) < rank(state)) state = s;
            }
        }
        if (v.value("dataLost", false)) state = 0;
        const int from = v.value("state", 3);
        if (from != state) {
            v["state"] = state;
            const uint8_t target = static_cast<uint8_t>(v.value("targetId", 0));
            sim::logEvent(system, controller, sim::Event::kVdStateChange, sim::ldStateEventArg(target, from, state),
                          {std::to_string(target), eventStateName(vdStateName(state))},
                          state == 3 ? sim::kEvInfo : sim::kEvWarning);
            simcache::vdStateChanged(controller, v, from, state);
        }
    }
    // What may no longer run as the drives now stand ends.
    simops::endDisallowed(system, controller);
}

const char* driveStateName(int state) {
    for (const StateName& n : kDriveStates)
        if (n.state == state) return n.name;
    return "Unknown";
}

const char* vdStateName(int state) {
    static const char* const names[] = {"Offline", "Partially Degraded", "Degraded", "Optimal"};
    return state >= 0 && state <= 3 ? names[state] : "Unknown";
}

std::string eventStateName(const char* name) {
    std::string s = name;
    for (char& ch : s) ch = ch == ' ' ? '_' : static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return s;
}

void stateChangeEvent(sim::Json& system, sim::Json& controller, const sim::Json& drive, int from, int to,
                      int8_t eventClass) {
    sim::logEvent(system, controller, sim::Event::kPdStateChange, sim::pdStateEventArg(drive, from, to),
                  {slotText(drive), eventStateName(driveStateName(from)), eventStateName(driveStateName(to))},
                  eventClass);
}

std::string slotText(const sim::Json& d) {
    return "PD " + std::to_string(d.value("enclosureId", 0xFFFF)) + ":" + std::to_string(d.value("slot", 0));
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
