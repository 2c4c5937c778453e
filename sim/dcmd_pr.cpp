// Patrol read (0x01070100..0x01070600) and the scheduled consistency check
// (0x01140100..0x01140300). Settings and run state live in the controller's
// "patrolRead" and "ccSchedule" objects:
//   patrolRead: { "mode" (0 auto, 1 manual, 2 disabled), "maxConcurrent", "onSsd",
//                 "nextStart" (firmware time: seconds since 2000-01-01; 0 not set yet),
//                 "delay" (seconds, 0xFFFFFFFF continuous), "iterations", "state" (how the
//                 last run ended: 0 stopped, 1 ready, 255 aborted; 2, active, in a state
//                 written with a run and no row), "runSeconds" }
//   ccSchedule: { "supported", "mode" (0 disabled, 1 sequential, 2 concurrent),
//                 "excluded": [targetId...], "start" (firmware time; 0 not set), "delay"
//                 (seconds, 0xFFFFFFFF continuous), "iterations", "state" (0 stopped, 1 ready,
//                 2 active), "vdsCompleted", "checking": [targetId...] (the run's checks under
//                 way), "pending": [targetId...] (a sequential run's drives still to check) }
// Both move on the virtual clock (sim/dcmd_pr.h). A patrol run is a row of the operations
// table (kind "patrol", paused while suspended), the run's one record: it starts through
// simops::start and ends through simops::finish, when it is done, stopped or disabled; its
// schedule, kept here, says when it ends, not the row's length. A patrol run ends
// "runSeconds" after the row's start, which the clock moves on while it is suspended; in
// Auto mode a run starts when its start time has come, the first one a delay after the clock
// first moves. A scheduled check starts at its start time: it counts an iteration and checks
// every virtual drive it does not exclude that a check may start on (all at once, or one
// after another), each check a background operation with its events; the next start is a
// delay later (a start that falls in a run is skipped), or for a continuous schedule when
// the run ends, an hour after the last start at the soonest.
#include "sim/dcmd_pr.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ConfigState.h"
#include "sim/Operations.h"
#include "sim/PatrolScope.h"
#include "sim/SimClock.h"
#include "sim/dcmd_bbu.h"
#include "sim/dcmd_ldops.h"
#include "sim/pd_smart.h"
#include "sim/events.h"

namespace {

using sim::Json;
using simpr::readable;
using simpr::readableDrives;

constexpr uint32_t kPrSize = 208;
constexpr uint32_t kCcSize = 168;
constexpr uint32_t kStatusSize = 16;
constexpr uint32_t kContinuous = 0xFFFFFFFFu;
constexpr int kStPrDisabled = 39;
constexpr int kStNoPatrolDrives = 88;
constexpr unsigned kMaxExcluded = 74;
constexpr uint32_t kCcRunSeconds = 3600;  // a continuous schedule's least time from start to start

Json& prState(Json& c) {
    Json& p = c["patrolRead"];
    if (!p.is_object()) p = Json::object();
    return p;
}

Json& ccState(Json& c) {
    Json& s = c["ccSchedule"];
    if (!s.is_object()) s = Json::object();
    return s;
}


void logCtrl(sim::Request& rq, sim::Event event) {
    sim::logEvent(rq.system(), rq.controller(), event);
    rq.markDirty();
}

// The patrol read's run in the operations table, or -1.
long runIndex(const Json& c) { return simops::find(c, simops::Op::kPatrol, 0); }

// The run's row: its start (moved on while it is suspended) and whether it is suspended.
const Json* runOf(const Json& c) {
    const long at = runIndex(c);
    return at >= 0 ? &c.at("backgroundOps")[static_cast<size_t>(at)] : nullptr;
}

bool suspended(const Json& c) {
    const Json* run = runOf(c);
    return run && run->value("paused", false);
}

// The run's state: active while its row stands, the run's one record; else how the last
// run ended. A state written with an active run and no row holds a run that ends at the
// clock's next move.
constexpr int kPrActive = 2;
int runState(const Json& c) {
    if (runOf(c)) return kPrActive;
    auto p = c.find("patrolRead");
    return p != c.end() && p->is_object() ? p->value("state", 0) : 0;
}
bool active(const Json& c) { return runState(c) == kPrActive; }

// A run starts through the operations door, which logs its start.
void beginRun(Json& system, Json& c) {
    static_cast<void>(simops::start(system, c, simops::Op::kPatrol, simops::Subject(), simops::Work()));
}

// A run ends through the operations door, which logs its end: done, or stopped by a
// request. A run the state holds without its row (written so) ends the same way.
void endRun(Json& system, Json& c, simops::Ending how) {
    Json& p = prState(c);
    p["state"] = how == simops::Ending::kDone ? 1 : 0;
    const long at = runIndex(c);
    if (at >= 0) simops::finish(system, c, static_cast<size_t>(at), how);
    else
        sim::logEvent(system, c,
                      how == simops::Ending::kDone ? sim::Event::kPatrolReadComplete : sim::Event::kPatrolReadStopped);
}

// A start time in firmware seconds as the record holds it: 0 means none, so a start
// comes a second after the epoch at the soonest; past the record's range it never comes.
uint32_t startTime(uint64_t fwSeconds) {
    return fwSeconds == 0 ? 1u : fwSeconds > kContinuous ? kContinuous : static_cast<uint32_t>(fwSeconds);
}

// A run lasts at least a second, so that a continuous patrol read moves the clock on.
uint64_t runSecondsOf(const Json& p) {
    const uint64_t s = p.value("runSeconds", uint64_t(3600));
    return s ? s : 1;
}

enum class PatrolChange { kNone, kEnd, kStart, kSchedule };

// The time between a run's end and the next start.
uint64_t gapOf(const Json& p) {
    const uint32_t delay = p.value("delay", 604800u);
    return delay == kContinuous ? 0 : delay;
}

// What the patrol read does next by itself, and when (0: at once).
PatrolChange nextChange(const Json& c, uint64_t& at) {
    auto found = c.find("patrolRead");
    const Json none = Json::object();
    const Json& p = found != c.end() && found->is_object() ? *found : none;
    if (active(c)) {
        const Json* run = runOf(c);
        // A run the state holds without its row (written so) ends at once.
        if (!run) {
            at = 0;
            return PatrolChange::kEnd;
        }
        if (run->value("paused", false)) return PatrolChange::kNone;
        const uint64_t started = run->value("startedAt", uint64_t(0)), length = runSecondsOf(p);
        at = started > UINT64_MAX - length ? UINT64_MAX : started + length;
        return PatrolChange::kEnd;
    }
    if (p.value("mode", 0) != 0) return PatrolChange::kNone;
    const uint32_t next = p.value("nextStart", 0u);
    if (next == 0) {
        // Auto mode with no start time yet: the firmware sets one.
        at = 0;
        return PatrolChange::kSchedule;
    }
    if (readableDrives(c) == 0 || !sim::scheduledAt(c, next, at)) return PatrolChange::kNone;
    return PatrolChange::kStart;
}

// The seconds a running patrol read has read at `now`, not counting the time it was
// suspended (the row's start moves on meanwhile), and the run's length.
uint64_t runElapsed(const Json& c, const Json& p, uint64_t now, uint64_t& runSeconds) {
    runSeconds = runSecondsOf(p);
    const Json* run = runOf(c);
    const uint64_t started = run ? run->value("startedAt", now) : now;
    // A run past its end (a state written so) ends at the clock's next move.
    return now < started ? 0 : now - started < runSeconds ? now - started : runSeconds;
}

// A suspended run reads neither stopped, ready, active nor aborted: the drive it reads
// tells that it is suspended.
constexpr uint8_t kPrSuspended = 3;

int getPrStatus(sim::Request& rq) {
    if (rq.length() < kStatusSize) return sim::kStInvalidParameter;
    const Json& c = rq.controller();
    const Json& p = prState(rq.controller());
    rq.zero();
    rq.put32(0, p.value("iterations", 0u));
    const int state = runState(c);
    rq.put8(4, static_cast<uint8_t>(state == kPrActive && suspended(c) ? kPrSuspended : state));
    if (state == kPrActive) {
        uint64_t runSeconds = 0;
        const uint64_t elapsed = runElapsed(c, p, rq.now(), runSeconds);
        rq.put8(5, static_cast<uint8_t>(readableDrives(rq.controller()) * elapsed / runSeconds));
    }
    return sim::kStOk;
}

int getPrProperties(sim::Request& rq) {
    if (rq.length() < kPrSize) return sim::kStInvalidParameter;
    const Json& p = prState(rq.controller());
    rq.zero();
    rq.put8(0, p.value("mode", 0));
    rq.put8(1, p.value("maxConcurrent", 4));
    rq.put8(2, p.value("onSsd", 0));
    rq.put32(196, p.value("nextStart", 0u));
    rq.put32(200, p.value("delay", 604800u));
    return sim::kStOk;
}

int setPrProperties(sim::Request& rq) {
    if (rq.length() < kPrSize) return sim::kStInvalidParameter;
    uint8_t mode = rq.get8(0), onSsd = rq.get8(2);
    if (mode > 2 || onSsd > 1) return sim::kStInvalidParameter;
    Json& p = prState(rq.controller());
    p["mode"] = mode;
    p["maxConcurrent"] = rq.get8(1);
    p["onSsd"] = onSsd;
    p["nextStart"] = rq.get32(196);
    p["delay"] = rq.get32(200);
    // Disabled, a running patrol read stops as -AdpPR -Stop stops it, its stop logged first.
    if (mode == 2 && active(rq.controller())) endRun(rq.system(), rq.controller(), simops::Ending::kStopped);
    logCtrl(rq, sim::Event::kPatrolReadProps);
    return sim::kStOk;
}

int startPr(sim::Request& rq) {
    Json& p = prState(rq.controller());
    if (p.value("mode", 0) == 2) return kStPrDisabled;
    if (active(rq.controller())) return sim::kStInvalidCmd;
    if (readableDrives(rq.controller()) == 0) return kStNoPatrolDrives;
    beginRun(rq.system(), rq.controller());
    rq.markDirty();
    return sim::kStOk;
}

int stopPr(sim::Request& rq) {
    Json& p = prState(rq.controller());
    if (p.value("mode", 0) == 2) return kStPrDisabled;
    if (!active(rq.controller())) return sim::kStOk;
    endRun(rq.system(), rq.controller(), simops::Ending::kStopped);
    rq.markDirty();
    return sim::kStOk;
}

// Mailbox byte 0: 0 suspend, 1 resume. The run's row is paused through the operations
// door; while it stands still the clock moves its start on.
int suspendResumePr(sim::Request& rq) {
    const uint8_t resume = rq.mboxByte(0);
    const long at = runIndex(rq.controller());
    if (resume > 1 || at < 0 || suspended(rq.controller()) != (resume == 1)) return sim::kStWrongState;
    simops::pause(rq.controller(), static_cast<size_t>(at), resume == 0);
    logCtrl(rq, resume ? sim::Event::kPatrolReadResumed : sim::Event::kPatrolReadSuspended);
    return sim::kStOk;
}

std::vector<uint8_t> targetsOf(const Json& s, const char* key) {
    std::vector<uint8_t> ids;
    auto it = s.find(key);
    if (it != s.end() && it->is_array())
        for (const Json& id : *it)
            if (id.is_number_unsigned() && id.get<uint64_t>() <= 0xFF) ids.push_back(id.get<uint8_t>());
    return ids;
}

bool continuous(uint32_t delay) { return delay == kContinuous || delay == 0; }

// A check of the run is over when its operation is gone.
bool checkEnded(const Json& c, const Json& s) {
    for (uint8_t t : targetsOf(s, "checking"))
        if (simld::findOp(c, t, {"cc"}) < 0) return true;
    return false;
}

enum class CcChange { kNone, kSettle, kStart, kSkip };

// What the schedule does next by itself, and when (0: at once).
CcChange nextCcChange(const Json& c, uint64_t& at) {
    auto found = c.find("ccSchedule");
    if (found == c.end() || !found->is_object()) return CcChange::kNone;
    const Json& s = *found;
    const bool active = s.value("state", 0) == 2;
    if (active && checkEnded(c, s)) {
        at = 0;
        return CcChange::kSettle;
    }
    const uint32_t start = s.value("start", 0u);
    if (!s.value("supported", true) || s.value("mode", 0) == 0 || start == 0) return CcChange::kNone;
    if ((active && continuous(s.value("delay", 604800u))) || !sim::scheduledAt(c, start, at)) return CcChange::kNone;
    return active ? CcChange::kSkip : CcChange::kStart;
}

// The first start after `now` of the schedule's starts every `delay` seconds from
// `start`, which has come.
uint32_t nextStartAfter(uint32_t start, uint32_t delay, uint32_t now) {
    return startTime(start + (uint64_t(now - start) / delay + 1) * delay);
}

// Takes the ended checks off the run (the completed ones were counted as they completed),
// starts a sequential run's next check and ends the run when nothing is left to check.
void settleRun(Json& system, Json& c, Json& s) {
    Json checking = Json::array();
    for (uint8_t t : targetsOf(s, "checking"))
        if (simld::findOp(c, t, {"cc"}) >= 0) checking.push_back(t);
    std::vector<uint8_t> pending = targetsOf(s, "pending");
    size_t next = 0;
    while (checking.empty() && next < pending.size())
        if (simld::startCheck(system, c, pending[next++])) checking.push_back(pending[next - 1]);
    s["checking"] = checking;
    s["pending"] = Json(std::vector<uint8_t>(pending.begin() + static_cast<long>(next), pending.end()));
    if (checking.empty()) {
        s["state"] = 1;
        s.erase("checking");
        s.erase("pending");
    }
}

void startRun(Json& system, Json& c, Json& s) {
    const uint32_t now = sim::firmwareTime(c, system.value("clock", uint64_t(0)));
    const uint32_t delay = s.value("delay", 604800u);
    if (continuous(delay)) {
        s["start"] = startTime(uint64_t(now) + kCcRunSeconds);
    } else {
        s["start"] = nextStartAfter(s.value("start", 0u), delay, now);
    }
    s["iterations"] = s.value("iterations", 0u) + 1;
    s["vdsCompleted"] = 0;
    s["state"] = 2;
    const std::vector<uint8_t> excluded = targetsOf(s, "excluded");
    Json targets = Json::array();
    auto cfg = c.find("config");
    if (cfg != c.end() && cfg->is_object() && cfg->contains("virtualDrives") && (*cfg)["virtualDrives"].is_array())
        for (const Json& vd : (*cfg)["virtualDrives"]) {
            const uint8_t t = vd.value("targetId", 0);
            bool skip = false;
            for (uint8_t e : excluded) skip = skip || e == t;
            if (!skip) targets.push_back(t);
        }
    if (s.value("mode", 0) == 2) {
        Json checking = Json::array();
        for (const Json& t : targets)
            if (simld::startCheck(system, c, t.get<uint8_t>())) checking.push_back(t);
        s["checking"] = checking;
        s["pending"] = Json::array();
    } else {
        s["checking"] = Json::array();
        s["pending"] = targets;
    }
    settleRun(system, c, s);
}

void changeCc(Json& system, Json& c, CcChange change) {
    Json& s = ccState(c);
    if (change == CcChange::kSettle) {
        settleRun(system, c, s);
    } else if (change == CcChange::kStart) {
        startRun(system, c, s);
    } else if (change == CcChange::kSkip) {
        s["start"] = nextStartAfter(s.value("start", 0u), s.value("delay", 604800u),
                                    sim::firmwareTime(c, system.value("clock", uint64_t(0))));
    }
}

int ccCheck(sim::Request& rq, uint32_t size, Json** s) {
    *s = &ccState(rq.controller());
    if (!(*s)->value("supported", true)) return sim::kStInvalidOpcode;
    if (rq.length() < size) return sim::kStInvalidParameter;
    // A check of the run stopped by a request since the clock last moved.
    if ((*s)->value("state", 0) == 2 && checkEnded(rq.controller(), **s)) {
        settleRun(rq.system(), rq.controller(), **s);
        rq.markDirty();
    }
    return sim::kStOk;
}

int getCcStatus(sim::Request& rq) {
    Json* s = nullptr;
    int st = ccCheck(rq, kStatusSize, &s);
    if (st != sim::kStOk) return st;
    rq.zero();
    rq.put32(0, s->value("iterations", 0u));
    rq.put8(4, s->value("state", 0));
    rq.put8(5, s->value("vdsCompleted", 0));
    return sim::kStOk;
}

int getCcSchedule(sim::Request& rq) {
    Json* s = nullptr;
    int st = ccCheck(rq, kCcSize, &s);
    if (st != sim::kStOk) return st;
    rq.zero();
    rq.put8(0, s->value("mode", 0));
    Json excluded = s->value("excluded", Json::array());
    unsigned n = 0;
    for (const Json& id : excluded) {
        if (n == kMaxExcluded) break;
        rq.put16(4 + 2 * n++, id.get<uint16_t>());
    }
    rq.put8(3, static_cast<uint8_t>(n));
    rq.put32(152, s->value("start", 0u));
    rq.put32(156, s->value("delay", 604800u));
    return sim::kStOk;
}

int setCcSchedule(sim::Request& rq) {
    Json* s = nullptr;
    int st = ccCheck(rq, kCcSize, &s);
    if (st != sim::kStOk) return st;
    uint8_t mode = rq.get8(0), count = rq.get8(3);
    if (mode > 2 || count > kMaxExcluded) return sim::kStInvalidParameter;
    Json excluded = Json::array();
    for (unsigned i = 0; i < count; ++i) {
        uint16_t id = rq.get16(4 + 2 * i);
        if (!simcfg::virtualDriveExists(rq.controller(), id)) return sim::kStNotExist;
        excluded.push_back(id);
    }
    (*s)["mode"] = mode;
    (*s)["excluded"] = excluded;
    (*s)["start"] = rq.get32(152);
    (*s)["delay"] = rq.get32(156);
    logCtrl(rq, sim::Event::kCcSchedule);
    return sim::kStOk;
}

// Ends runs one after another, as many as end before `horizon` with nothing else
// happening between them (the patrol read repeats alone): the count, the state and the
// log come out as the runs one by one give them, without a step per run. Of their events
// the log keeps what its capacity holds; the others only use up their numbers. Until
// `quiet` (at most the end of the move, `until`) nothing but the learn schedule happens,
// which leaves the patrol read alone: its runs up to then push these events out of the log
// too, so those are not logged either. The patrol read has just ended a run at the
// clock's moment.
void repeatRuns(Json& system, Json& c, uint64_t horizon, uint64_t quiet) {
    Json& p = prState(c);
    const uint64_t ended = system.value("clock", uint64_t(0));
    const uint64_t length = runSecondsOf(p), period = gapOf(p) + length;
    uint64_t first = 0;  // the next run's start
    if (p.value("mode", 0) != 0 || readableDrives(c) == 0 || !sim::scheduledAt(c, p.value("nextStart", 0u), first) ||
        first != ended + gapOf(p) || horizon <= first + length)
        return;
    const uint64_t runs = (horizon - 1 - first - length) / period + 1;
    const uint64_t lastEnd = first + (runs - 1) * period + length;
    // The whole runs still to come before `quiet`, two events each.
    const uint64_t later = quiet > lastEnd + period ? 2 * ((quiet - 1 - lastEnd) / period) : 0;
    const uint64_t capacity = sim::eventLogCapacity(c), room = later < capacity ? capacity - later : 0;
    const uint64_t events = 2 * runs, kept = events < room ? events : room;
    sim::skipEventSeqs(c, static_cast<uint32_t>(events - kept));
    // The oldest events the kept ones push out of the log go at once, not one by one.
    Json& log = c["events"]["log"];
    if (log.is_array() && log.size() + kept > capacity)
        log.erase(log.begin(),
                  log.begin() + static_cast<long>(std::min<uint64_t>(log.size(), log.size() + kept - capacity)));
    for (uint64_t e = events - kept; e < events; ++e) {
        const uint64_t run = e / 2;
        system["clock"] = first + run * period + (e % 2 ? length : 0);
        sim::logEvent(system, c, e % 2 ? sim::Event::kPatrolReadComplete : sim::Event::kPatrolReadStarted);
    }
    system["clock"] = ended;
    p["iterations"] = static_cast<uint32_t>(p.value("iterations", 0u) + runs);
    p["nextStart"] = startTime(uint64_t(sim::firmwareTime(c, lastEnd)) + gapOf(p));
}

// The earliest moment at which anything else on the controller happens by itself, at
// the latest a second after `until`: an operation's end, a change of the check schedule, a
// due SMART copyback, and (unless `butLearns`) a learn's start or end.
uint64_t otherChange(const Json& c, uint64_t until, bool butLearns) {
    uint64_t first = until + 1;
    auto ops = c.find("backgroundOps");
    if (ops != c.end() && ops->is_array())
        for (const Json& op : *ops) {
            if (!op.is_object() || op.value("paused", false) || (butLearns && op.value("kind", "") == "learn"))
                continue;
            const uint64_t end = op.value("startedAt", uint64_t(0)) + op.value("durationSec", uint64_t(0));
            if (end < first) first = end;
        }
    uint64_t at = 0;
    if (nextCcChange(c, at) != CcChange::kNone && at < first) first = at;
    if (!butLearns && simbbu::nextLearnChange(c, at) && at < first) first = at;
    if (simsmart::nextCopyback(c, at) && at < first) first = at;
    return first;
}

}  // namespace

namespace simpr {

namespace {

enum class Work { kNone, kPatrol, kCheck, kLearn, kSmart };

// The scheduled work that changes first, and when: the patrol read at a tie with the
// check schedule, both before the learn schedule, and that before a SMART copyback.
Work firstWork(const Json& c, uint64_t& at) {
    Work first = Work::kNone;
    uint64_t t = 0;
    auto consider = [&](bool due, Work w) {
        if (due && (first == Work::kNone || t < at)) {
            first = w;
            at = t;
        }
    };
    consider(nextChange(c, t) != PatrolChange::kNone, Work::kPatrol);
    consider(nextCcChange(c, t) != CcChange::kNone, Work::kCheck);
    consider(simbbu::nextLearnChange(c, t), Work::kLearn);
    consider(simsmart::nextCopyback(c, t), Work::kSmart);
    return first;
}

}  // namespace

bool nextScheduledChange(const Json& controller, uint64_t& at) { return firstWork(controller, at) != Work::kNone; }

void checkCompleted(Json& controller, uint8_t targetId) {
    auto found = controller.find("ccSchedule");
    if (found == controller.end() || !found->is_object() || found->value("state", 0) != 2) return;
    Json& s = *found;
    for (uint8_t t : targetsOf(s, "checking"))
        if (t == targetId) s["vdsCompleted"] = std::min(s.value("vdsCompleted", 0u) + 1, 0xFFu);
}

void vdGone(Json& controller, uint8_t targetId) {
    auto found = controller.find("ccSchedule");
    if (found == controller.end() || !found->is_object()) return;
    for (const char* key : {"excluded", "pending"}) {
        auto list = found->find(key);
        if (list == found->end() || !list->is_array()) continue;
        Json kept = Json::array();
        for (const Json& id : *list)
            if (id != targetId) kept.push_back(id);
        *list = std::move(kept);
    }
}

bool patrolProgress(const Json& controller, uint16_t deviceId, uint64_t now, uint16_t& progress, uint32_t& elapsed,
                    bool& paused) {
    auto found = controller.find("patrolRead");
    if (found == controller.end() || !found->is_object() || !active(controller)) return false;
    const Json& p = *found;
    const unsigned online = readableDrives(controller);
    uint64_t runSeconds = 0;
    const uint64_t read = online * runElapsed(controller, p, now, runSeconds);
    const uint64_t current = read / runSeconds;  // the drives done, one after another in list order
    auto drives = controller.find("drives");
    if (drives == controller.end() || !drives->is_array()) return false;
    unsigned index = 0;
    for (const Json& d : *drives) {
        if (!readable(controller, d)) continue;
        if (index++ != current) continue;
        if (d.value("deviceId", -1) != deviceId) return false;
        const uint64_t into = read - current * runSeconds;  // of the drive's share, in run seconds
        progress = static_cast<uint16_t>(into * 0xFFFF / runSeconds);
        elapsed = static_cast<uint32_t>(into / online);
        paused = suspended(controller);
        return true;
    }
    return false;
}

void releaseHeldSchedules(Json& controller, uint64_t now) {
    auto pr = controller.find("patrolRead");
    if (pr != controller.end() && pr->is_object()) {
        auto next = pr->find("nextStart");
        if (next != pr->end() && *next == kContinuous) *next = 0u;
    }
    auto cc = controller.find("ccSchedule");
    if (cc != controller.end() && cc->is_object() && cc->value("start", 0u) == kContinuous) {
        const uint32_t delay = cc->value("delay", 604800u);
        (*cc)["start"] = startTime(uint64_t(sim::firmwareTime(controller, now)) +
                                   (continuous(delay) ? kCcRunSeconds : delay));
    }
    simbbu::releaseHeldLearn(controller, now);
}

void makeScheduledChange(Json& system, Json& controller, uint64_t until) {
    uint64_t at = 0;
    const Work work = firstWork(controller, at);
    if (work == Work::kCheck) {
        uint64_t cc = 0;
        changeCc(system, controller, nextCcChange(controller, cc));
        return;
    }
    if (work == Work::kLearn) {
        simbbu::makeLearnChange(system, controller, until);
        return;
    }
    if (work == Work::kSmart) {
        simsmart::startCopyback(system, controller);
        return;
    }
    if (work != Work::kPatrol) return;
    uint64_t pr = 0;
    const PatrolChange change = nextChange(controller, pr);
    Json& p = prState(controller);
    const uint64_t now = system.value("clock", uint64_t(0));
    if (change == PatrolChange::kEnd) {
        p["iterations"] = p.value("iterations", 0u) + 1;
        p["nextStart"] = startTime(uint64_t(sim::firmwareTime(controller, now)) + gapOf(p));
        endRun(system, controller, simops::Ending::kDone);
        repeatRuns(system, controller, otherChange(controller, until, false), otherChange(controller, until, true));
    } else if (change == PatrolChange::kStart) {
        beginRun(system, controller);
    } else {
        p["nextStart"] = startTime(uint64_t(sim::firmwareTime(controller, now)) + gapOf(p));
    }
}

}  // namespace simpr

namespace {

// A check the schedule runs counts as completed in it.
void checkDone(Json&, Json& controller, const Json& op) {
    simpr::checkCompleted(controller, static_cast<uint8_t>(op.value("target", -1)));
}

}  // namespace

SIM_AFTER_WORK(simops::Op::kCheck, simops::Moment::kDone, checkDone);
SIM_DCMD(0x01070100, getPrStatus);
SIM_DCMD(0x01070200, getPrProperties);
SIM_DCMD(0x01070300, setPrProperties);
SIM_DCMD(0x01070400, startPr);
SIM_DCMD(0x01070500, stopPr);
SIM_DCMD(0x01070600, suspendResumePr);
SIM_DCMD(0x01140100, getCcStatus);
SIM_DCMD(0x01140200, getCcSchedule);
SIM_DCMD(0x01140300, setCcSchedule);
