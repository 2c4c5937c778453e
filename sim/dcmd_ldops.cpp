// Virtual-drive background operations, each addressed by the 4-byte reference in
// mailbox word 0:
//   0x03050100 start a consistency check     0x03050200 stop a check or a background init
//   0x03060100 start an initialisation (mailbox byte 4: 0 fast, 1 full)
//   0x03060200 stop an initialisation        0x03120200 suspend (byte 4 = 0) / resume (1)
// Operations live in controller "backgroundOps" ({ "kind": "cc"|"bgi"|"init", "target",
// "startedAt", "durationSec", "paused" }) and advance with the virtual clock; their
// durations come from controller "ldOpSeconds" { "cc", "init", "fullInit" } when set.
#include <string>

#include "sim/dcmd_ldops.h"

#include "sim/ConfigState.h"
#include "sim/Operations.h"
#include "sim/SimCore.h"
#include "sim/ldref.h"

namespace {

// The fallback serves when the table is missing, is not an object or lacks the key. With no
// "ldOpSeconds" a full initialisation thus takes 1200 seconds and a fast one 60.
uint64_t durationOf(sim::Json& c, const char* key, uint64_t fallback) {
    const sim::Json d = c.value("ldOpSeconds", sim::Json::object());
    return d.is_object() ? d.value(key, fallback) : fallback;
}

// Returns a reference into the controller's state, so changes through it persist. A missing or
// malformed list is replaced by an empty array.
sim::Json& ldBackgroundOps(sim::Json& c) {
    sim::Json& o = c["backgroundOps"];
    if (!o.is_array()) o = sim::Json::array();
    return o;
}

using simld::findOp;

// Only the reference check belongs to the request; the start itself is shared with scheduled work
// through simld::startCheck.
int startCc(sim::Request& rq) {
    int st = 0;
    if (!simld::byRef(rq, &st)) return st;
    if (!simld::startCheck(rq.system(), rq.controller(), rq.mboxByte(0), &st)) return st;
    rq.markDirty();
    return sim::kStOk;
}

int stopCcBgi(sim::Request& rq) {
    int st = 0;
    if (!simld::byRef(rq, &st)) return st;
    uint8_t target = rq.mboxByte(0);
    sim::Json& c = rq.controller();
    // One request serves both kinds, stopping whichever comes first in the list. The index holds
    // only while the list is unchanged, so it is handed to finish at once.
    long at = findOp(c, target, {"cc", "bgi"});
    if (at < 0) return sim::kStWrongState;
    simops::finish(rq.system(), c, static_cast<size_t>(at), simops::Ending::kStopped);
    rq.markDirty();
    return sim::kStOk;
}

int startInit(sim::Request& rq) {
    int st = 0;
    // This pointer into the configuration is written through after simops::start, so the start
    // must leave the drive's entry where it is.
    sim::Json* vd = simld::byRef(rq, &st);
    if (!vd) return st;
    uint8_t target = rq.mboxByte(0);
    uint8_t full = rq.mboxByte(4);
    if (full > 1) return sim::kStInvalidParameter;
    sim::Json& c = rq.controller();
    simops::Work work;
    work.target = target;
    work.seconds = full ? durationOf(c, "fullInit", 1200) : durationOf(c, "init", 60);
    if (full) {
        // Only a full initialisation carries the flag and names its own start event; a fast one
        // keeps the defaults of Work.
        work.more["full"] = true;
        work.started = sim::Event::kFullInitStarted;
    }
    // Initialisation replaces a background initialisation; the data is not consistent until it ends.
    st = simops::start(rq.system(), c, simops::Op::kInit, simops::vdSubject(c, target), work);
    // A refused start leaves here before the drive is touched, so its consistency and hold marks
    // stay as they were.
    if (st != sim::kStOk) return st;
    (*vd)["consistent"] = false;
    (*vd)["bgiHeld"] = true;
    rq.markDirty();
    return sim::kStOk;
}

// Fast and full initialisations are both looked up under the kind "init". The "consistent" mark
// that startInit cleared is not set again in this handler.
int stopInit(sim::Request& rq) {
    int st = 0;
    if (!simld::byRef(rq, &st)) return st;
    uint8_t target = rq.mboxByte(0);
    sim::Json& c = rq.controller();
    long at = findOp(c, target, {"init"});
    if (at < 0) return sim::kStWrongState;
    simops::finish(rq.system(), c, static_cast<size_t>(at), simops::Ending::kStopped);
    rq.markDirty();
    return sim::kStOk;
}

int suspendResume(sim::Request& rq) {
    int st = 0;
    if (!simld::byRef(rq, &st)) return st;
    uint8_t target = rq.mboxByte(0);
    uint8_t resume = rq.mboxByte(4);
    if (resume > 1) return sim::kStInvalidParameter;
    sim::Json& c = rq.controller();
    long at = findOp(c, target, {"cc", "bgi"});
    if (at < 0) return sim::kStWrongState;
    // The reference is read again after the pause for the event's kind, so simops::pause must
    // neither remove nor move the entry.
    sim::Json& op = ldBackgroundOps(c)[static_cast<size_t>(at)];
    // Refuses a request that would change nothing. Suspending (0) a paused operation compares true
    // with true, and resuming (1) a running one false with false; both answer kStWrongState.
    if (op.value("paused", false) == (resume == 0)) return sim::kStWrongState;
    simops::pause(c, static_cast<size_t>(at), resume == 0);
    const bool cc = op.value("kind", "") == "cc";
    simld::event(rq, target,
                 cc ? (resume ? sim::Event::kCcResumed : sim::Event::kCcSuspended)
                    : (resume ? sim::Event::kBgiResumed : sim::Event::kBgiSuspended));
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

namespace simld {

// The order of the list decides, not the order of `kinds`: with a "bgi" entry before a "cc" entry,
// asking for {"cc", "bgi"} gives the index of the "bgi". Entries that are not objects are passed
// over but still counted, so the result indexes the array directly.
long findOp(const sim::Json& controller, uint8_t target, std::initializer_list<const char*> kinds) {
    auto o = controller.find("backgroundOps");
    if (o == controller.end() || !o->is_array()) return -1;
    for (size_t i = 0; i < o->size(); ++i) {
        const sim::Json& op = (*o)[i];
        if (!op.is_object() || op.value("target", -1) != target) continue;
        const std::string k = op.value("kind", "");
        for (const char* want : kinds)
            if (k == want) return static_cast<long>(i);
    }
    return -1;
}

// A missing drive and a refusal by simops::start both end in `st`, which is reported in one place
// below. There is no request here to mark dirty, so that stays with the caller, as startCc does.
bool startCheck(sim::Json& system, sim::Json& controller, uint8_t targetId, int* status) {
    int st = simcfg::findVirtualDrive(controller, targetId) ? sim::kStOk : sim::kStWrongState;
    if (st == sim::kStOk) {
        simops::Work work;
        work.target = targetId;
        work.seconds = durationOf(controller, "cc", 1200);
        st = simops::start(system, controller, simops::Op::kCheck, simops::vdSubject(controller, targetId), work);
    }
    // Written on success too, so a caller may read it either way; callers that need only the
    // result pass null.
    if (status) *status = st;
    return st == sim::kStOk;
}

}  // namespace simld

SIM_DCMD(0x03050100, startCc);
SIM_DCMD(0x03050200, stopCcBgi);
SIM_DCMD(0x03060100, startInit);
SIM_DCMD(0x03060200, stopInit);
SIM_DCMD(0x03120200, suspendResume);
