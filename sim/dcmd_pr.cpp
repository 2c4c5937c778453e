// Patrol read (0x01070100..0x01070600) and the scheduled consistency check
// (0x01140100..0x01140300). Settings and run state live in the controller's
// "patrolRead" and "ccSchedule" objects:
//   patrolRead: { "mode" (0 auto, 1 manual, 2 disabled), "maxConcurrent", "onSsd",
//                 "nextStart" (firmware time: seconds since 2000-01-01), "delay" (seconds,
//                 0xFFFFFFFF continuous), "iterations", "state" (0 stopped, 1 ready,
//                 2 active, 255 aborted), "runStartedAt", "runSeconds", "suspendedAt" }
//   ccSchedule: { "supported", "mode", "excluded": [targetId...], "start", "delay",
//                 "iterations", "state", "vdsCompleted" }
// The patrol read moves on the virtual clock (sim/dcmd_pr.h): a run ends "runSeconds"
// after it started, not counting the time it was suspended, and an automatic run starts
// when its start time has come. A scheduled consistency check counts one iteration for
// each start time that passed when the schedule is read.
#include "sim/dcmd_pr.h"

#include <cstdint>

#include "sim/events.h"

namespace {

using sim::Json;

constexpr uint32_t kPrSize = 208;
constexpr uint32_t kCcSize = 168;
constexpr uint32_t kStatusSize = 16;
constexpr uint32_t kContinuous = 0xFFFFFFFFu;
constexpr uint64_t kEpoch2000 = 946684800;  // the firmware clock runs on UTC
constexpr int kStPrDisabled = 39;
constexpr int kStNoPatrolDrives = 88;
constexpr unsigned kMaxExcluded = 74;
constexpr uint8_t kOnline = 24;
constexpr uint32_t kCcRunSeconds = 3600;

uint32_t fwTime(uint64_t unixTime) { return unixTime > kEpoch2000 ? uint32_t(unixTime - kEpoch2000) : 0; }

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

unsigned onlineDrives(const Json& c) {
    unsigned n = 0;
    auto d = c.find("drives");
    if (d != c.end())
        for (const Json& drive : *d)
            if (drive.value("state", 0) == kOnline) ++n;
    return n;
}

void logCtrl(sim::Request& rq, sim::Event event) {
    sim::logEvent(rq.system(), rq.controller(), event);
    rq.markDirty();
}

void beginRun(Json& p, uint64_t at) {
    p["state"] = 2;
    p["runStartedAt"] = at;
    p.erase("suspendedAt");
}

// A run lasts at least a second, so that a continuous patrol read moves the clock on.
uint64_t runSecondsOf(const Json& p) {
    const uint64_t s = p.value("runSeconds", uint64_t(3600));
    return s ? s : 1;
}

enum class PatrolChange { kNone, kEnd, kStart };

// What the patrol read does next by itself, and when.
PatrolChange nextChange(const Json& c, uint64_t& at) {
    auto found = c.find("patrolRead");
    if (found == c.end() || !found->is_object()) return PatrolChange::kNone;
    const Json& p = *found;
    if (p.value("state", 0) == 2) {
        if (p.contains("suspendedAt")) return PatrolChange::kNone;
        const uint64_t started = p.value("runStartedAt", uint64_t(0)), length = runSecondsOf(p);
        at = started > UINT64_MAX - length ? UINT64_MAX : started + length;
        return PatrolChange::kEnd;
    }
    const uint32_t next = p.value("nextStart", 0u);
    if (p.value("mode", 0) != 0 || next == 0 || onlineDrives(c) == 0) return PatrolChange::kNone;
    at = kEpoch2000 + next;
    return PatrolChange::kStart;
}

int getPrStatus(sim::Request& rq) {
    if (rq.length() < kStatusSize) return sim::kStInvalidParameter;
    const Json& p = prState(rq.controller());
    rq.zero();
    rq.put32(0, p.value("iterations", 0u));
    int state = p.value("state", 0);
    rq.put8(4, static_cast<uint8_t>(state));
    if (state == 2) {
        unsigned online = onlineDrives(rq.controller());
        const uint64_t runSeconds = runSecondsOf(p);
        const uint64_t at = p.contains("suspendedAt") ? p.value("suspendedAt", uint64_t(0)) : rq.now();
        const uint64_t started = p.value("runStartedAt", at);
        // A run past its end (a state written so) ends at the clock's next move.
        const uint64_t elapsed = at < started ? 0 : at - started < runSeconds ? at - started : runSeconds;
        rq.put8(5, static_cast<uint8_t>(online * elapsed / runSeconds));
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
    if (mode == 2 && p.value("state", 0) == 2) p["state"] = 0;
    logCtrl(rq, sim::Event::kPatrolReadProps);
    return sim::kStOk;
}

int startPr(sim::Request& rq) {
    Json& p = prState(rq.controller());
    if (p.value("mode", 0) == 2) return kStPrDisabled;
    if (p.value("state", 0) == 2) return sim::kStInvalidCmd;
    if (onlineDrives(rq.controller()) == 0) return kStNoPatrolDrives;
    beginRun(p, rq.now());
    logCtrl(rq, sim::Event::kPatrolReadStarted);
    return sim::kStOk;
}

int stopPr(sim::Request& rq) {
    Json& p = prState(rq.controller());
    if (p.value("mode", 0) == 2) return kStPrDisabled;
    if (p.value("state", 0) != 2) return sim::kStOk;
    p["state"] = 0;
    p.erase("suspendedAt");
    logCtrl(rq, sim::Event::kPatrolReadStopped);
    return sim::kStOk;
}

// Mailbox byte 0: 0 suspend, 1 resume.
int suspendResumePr(sim::Request& rq) {
    Json& p = prState(rq.controller());
    uint8_t resume = rq.mboxByte(0);
    if (resume > 1 || p.value("state", 0) != 2) return sim::kStWrongState;
    bool suspended = p.contains("suspendedAt");
    if (resume) {
        if (!suspended) return sim::kStWrongState;
        p["runStartedAt"] = p.value("runStartedAt", uint64_t(0)) + (rq.now() - p.value("suspendedAt", rq.now()));
        p.erase("suspendedAt");
        logCtrl(rq, sim::Event::kPatrolReadResumed);
    } else {
        if (suspended) return sim::kStWrongState;
        p["suspendedAt"] = rq.now();
        logCtrl(rq, sim::Event::kPatrolReadSuspended);
    }
    return sim::kStOk;
}

bool vdExists(const Json& c, uint16_t targetId) {
    auto cfg = c.find("config");
    if (cfg == c.end() || !cfg->contains("virtualDrives")) return false;
    for (const Json& vd : (*cfg)["virtualDrives"])
        if (vd.value("targetId", -1) == targetId) return true;
    return false;
}

// Counts the scheduled checks whose start time has passed and moves the start on.
void advanceCc(sim::Request& rq, Json& s) {
    uint32_t start = s.value("start", 0u), delay = s.value("delay", 604800u);
    uint32_t now = fwTime(rq.now());
    if (s.value("mode", 0) == 0 || start == 0 || now < start) return;
    // A continuous schedule starts the next check when one ends.
    if (delay == kContinuous || delay == 0) delay = kCcRunSeconds;
    uint32_t runs = 1 + (now - start) / delay;
    s["iterations"] = s.value("iterations", 0u) + runs;
    s["start"] = start + runs * delay;
    s["state"] = 1;
    rq.markDirty();
}

int ccCheck(sim::Request& rq, uint32_t size, Json** s) {
    *s = &ccState(rq.controller());
    if (!(*s)->value("supported", true)) return sim::kStInvalidOpcode;
    if (rq.length() < size) return sim::kStInvalidParameter;
    advanceCc(rq, **s);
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
        if (!vdExists(rq.controller(), id)) return sim::kStNotExist;
        excluded.push_back(id);
    }
    (*s)["mode"] = mode;
    (*s)["excluded"] = excluded;
    (*s)["start"] = rq.get32(152);
    (*s)["delay"] = rq.get32(156);
    logCtrl(rq, sim::Event::kCcSchedule);
    return sim::kStOk;
}

}  // namespace

namespace simpr {

bool nextPatrolChange(const Json& controller, uint64_t& at) {
    return nextChange(controller, at) != PatrolChange::kNone;
}

void changePatrol(Json& system, Json& controller) {
    uint64_t at = 0;
    const PatrolChange change = nextChange(controller, at);
    if (change == PatrolChange::kNone) return;
    Json& p = prState(controller);
    const uint64_t now = system.value("clock", uint64_t(0));
    if (change == PatrolChange::kEnd) {
        p["state"] = 1;
        p["iterations"] = p.value("iterations", 0u) + 1;
        const uint32_t delay = p.value("delay", 604800u);
        const uint64_t next = uint64_t(fwTime(now)) + (delay == kContinuous ? 0 : delay);
        p["nextStart"] = next > kContinuous ? kContinuous : static_cast<uint32_t>(next);
        sim::logEvent(system, controller, sim::Event::kPatrolReadComplete);
    } else {
        beginRun(p, now);
        sim::logEvent(system, controller, sim::Event::kPatrolReadStarted);
    }
}

}  // namespace simpr

SIM_DCMD(0x01070100, getPrStatus);
SIM_DCMD(0x01070200, getPrProperties);
SIM_DCMD(0x01070300, setPrProperties);
SIM_DCMD(0x01070400, startPr);
SIM_DCMD(0x01070500, stopPr);
SIM_DCMD(0x01070600, suspendResumePr);
SIM_DCMD(0x01140100, getCcStatus);
SIM_DCMD(0x01140200, getCcSchedule);
SIM_DCMD(0x01140300, setCcSchedule);
