// Background operations on one drive: rebuild (0x02040100 start, 0x02040200
// stop), clear (0x02050100, 0x02050200) and rebuild suspend/resume
// (0x020E0100, mailbox 1 low byte 0 suspend, 1 resume). Progress moves with
// the virtual clock (sim::advanceClock); "clearSeconds" on the controller sets
// the length of a clear.
#include <string>

#include "dcmd_pdstate.h"
#include "events.h"

namespace {

constexpr uint64_t kDefaultClearSeconds = 7200;

sim::Json& ops(sim::Json& c) {
    if (!c.contains("backgroundOps") || !c["backgroundOps"].is_array()) c["backgroundOps"] = sim::Json::array();
    return c["backgroundOps"];
}

// The running operation of that kind on the drive, or null.
sim::Json* findOp(sim::Json& c, const char* kind, uint16_t id, size_t* index = nullptr) {
    sim::Json& all = ops(c);
    for (size_t k = 0; k < all.size(); ++k)
        if (all[k].value("kind", "") == kind && all[k].value("target", -1) == id) {
            if (index) *index = k;
            return &all[k];
        }
    return nullptr;
}

int driveOf(sim::Request& rq, sim::Json** out) {
    sim::Json* d = sim::findDrive(rq.controller(), static_cast<uint16_t>(rq.mbox[0] & 0xFFFF));
    if (!d) return sim::kStNoDevice;
    if (d->value("sequence", 1) != static_cast<int>(rq.mbox[0] >> 16)) return 0x04;
    *out = d;
    return sim::kStOk;
}

void opEvent(sim::Request& rq, const sim::Json& d, const std::string& text) {
    sim::logEvent(rq.system(), rq.controller(), 0x0065, sim::kEvInfo, sim::kLocPd,
                  text + " on PD " + std::to_string(d.value("enclosureId", 0xFFFF)) + ":" +
                      std::to_string(d.value("slot", 0)),
                  2, sim::pdEventArg(d));
}

// Only an offline array member can be rebuilt; only a rebuilding drive stopped.
int rebuild(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = driveOf(rq, &d);
    if (st != sim::kStOk) return st;
    sim::Json& c = rq.controller();
    uint16_t id = static_cast<uint16_t>(d->value("deviceId", 0xFFFF));
    if (rq.opcode() == 0x02040100) {
        if (d->value("state", 0) != simpd::kOffline || !simpd::arrayOf(c, id)) return sim::kStWrongState;
        simpd::startRebuild(rq.system(), c, *d, rq.now());
        simpd::refreshVdStates(rq.system(), c);
    } else {
        size_t index = 0;
        if (d->value("state", 0) != simpd::kRebuild || !findOp(c, "rebuild", id, &index)) return sim::kStWrongState;
        ops(c).erase(index);
        (*d)["state"] = simpd::kOffline;
        opEvent(rq, *d, "Rebuild stopped");
    }
    rq.markDirty();
    return sim::kStOk;
}

// Only unconfigured drives are cleared.
int clear(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = driveOf(rq, &d);
    if (st != sim::kStOk) return st;
    sim::Json& c = rq.controller();
    uint16_t id = static_cast<uint16_t>(d->value("deviceId", 0xFFFF));
    size_t index = 0;
    sim::Json* op = findOp(c, "clear", id, &index);
    if (rq.opcode() == 0x02050100) {
        int state = d->value("state", 0);
        if (op || (state != simpd::kUnconfiguredGood && state != simpd::kUnconfiguredBad)) return sim::kStWrongState;
        ops(c).push_back(sim::Json{{"kind", "clear"}, {"target", id}, {"startedAt", rq.now()},
                                   {"durationSec", c.value("clearSeconds", kDefaultClearSeconds)}, {"paused", false}});
        opEvent(rq, *d, "Clear started");
    } else {
        if (!op) return sim::kStWrongState;
        ops(c).erase(index);
        opEvent(rq, *d, "Clear aborted");
    }
    rq.markDirty();
    return sim::kStOk;
}

int suspendRebuild(sim::Request& rq) {
    sim::Json* d = nullptr;
    int st = driveOf(rq, &d);
    if (st != sim::kStOk) return st;
    sim::Json* op = findOp(rq.controller(), "rebuild", static_cast<uint16_t>(d->value("deviceId", 0xFFFF)));
    bool suspend = (rq.mbox[1] & 0xFF) == 0;
    if (!op || op->value("paused", false) == suspend) return sim::kStWrongState;
    (*op)["paused"] = suspend;
    opEvent(rq, *d, suspend ? "Rebuild suspended" : "Rebuild resumed");
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x02040100, rebuild);
SIM_DCMD(0x02040200, rebuild);
SIM_DCMD(0x02050100, clear);
SIM_DCMD(0x02050200, clear);
SIM_DCMD(0x020E0100, suspendRebuild);
