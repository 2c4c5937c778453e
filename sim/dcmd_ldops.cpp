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

#include "sim/Operations.h"
#include "sim/SimCore.h"
#include "sim/ldref.h"

namespace {

uint64_t durationOf(sim::Json& c, const char* key, uint64_t fallback) {
    const sim::Json d = c.value("ldOpSeconds", sim::Json::object());
    return d.is_object() ? d.value(key, fallback) : fallback;
}

sim::Json& ops(sim::Json& c) {
    sim::Json& o = c["backgroundOps"];
    if (!o.is_array()) o = sim::Json::array();
    return o;
}

using simld::findOp;

void startOp(sim::Request& rq, const char* kind, uint8_t target, uint64_t duration, bool full) {
    sim::Json op = {
        {"kind", kind}, {"target", target}, {"startedAt", rq.now()}, {"durationSec", duration}, {"paused", false}};
    if (full) op["full"] = true;
    ops(rq.controller()).push_back(op);
}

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
    long at = findOp(c, target, {"cc", "bgi"});
    if (at < 0) return sim::kStWrongState;
    std::string kind = ops(c)[static_cast<size_t>(at)].value("kind", "");
    ops(c).erase(ops(c).begin() + at);
    // A stopped background initialisation does not start again by itself.
    if (kind == "bgi")
        if (sim::Json* vd = sim::findVirtualDrive(c, target)) (*vd)["bgiHeld"] = true;
    simld::event(rq, target, kind == "cc" ? sim::Event::kCcAborted : sim::Event::kBgiAborted);
    rq.markDirty();
    return sim::kStOk;
}

int startInit(sim::Request& rq) {
    int st = 0;
    sim::Json* vd = simld::byRef(rq, &st);
    if (!vd) return st;
    uint8_t target = rq.mboxByte(0);
    uint8_t full = rq.mboxByte(4);
    if (full > 1) return sim::kStInvalidParameter;
    sim::Json& c = rq.controller();
    const simops::Subject subject = simops::vdSubject(c, target);
    st = simops::admit(c, simops::Op::kInit, subject);
    if (st != sim::kStOk) return st;
    // Initialisation replaces a background initialisation; the data is not consistent until it ends.
    simops::makeWay(rq.system(), c, simops::Op::kInit, subject);
    (*vd)["consistent"] = false;
    (*vd)["bgiHeld"] = true;
    startOp(rq, "init", target, full ? durationOf(c, "fullInit", 1200) : durationOf(c, "init", 60), full == 1);
    simld::event(rq, target, full ? sim::Event::kFullInitStarted : sim::Event::kFastInitStarted);
    rq.markDirty();
    return sim::kStOk;
}

int stopInit(sim::Request& rq) {
    int st = 0;
    if (!simld::byRef(rq, &st)) return st;
    uint8_t target = rq.mboxByte(0);
    sim::Json& c = rq.controller();
    long at = findOp(c, target, {"init"});
    if (at < 0) return sim::kStWrongState;
    ops(c).erase(ops(c).begin() + at);
    simld::event(rq, target, sim::Event::kInitAborted);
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
    sim::Json& op = ops(c)[static_cast<size_t>(at)];
    if (op.value("paused", false) == (resume == 0)) return sim::kStWrongState;
    op["paused"] = resume == 0;
    const bool cc = op.value("kind", "") == "cc";
    simld::event(rq, target,
                 cc ? (resume ? sim::Event::kCcResumed : sim::Event::kCcSuspended)
                    : (resume ? sim::Event::kBgiResumed : sim::Event::kBgiSuspended));
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

namespace simld {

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

bool startCheck(sim::Json& system, sim::Json& controller, uint8_t targetId, int* status) {
    int st = sim::findVirtualDrive(controller, targetId)
                 ? simops::admit(controller, simops::Op::kCheck, simops::vdSubject(controller, targetId))
                 : sim::kStWrongState;
    if (status) *status = st;
    if (st != sim::kStOk) return false;
    ops(controller)
        .push_back({{"kind", "cc"},
                    {"target", targetId},
                    {"startedAt", system.value("clock", uint64_t(0))},
                    {"durationSec", durationOf(controller, "cc", 1200)},
                    {"paused", false}});
    sim::logEvent(system, controller, sim::Event::kCcStarted, sim::ldEventArg(targetId), {std::to_string(targetId)});
    return true;
}

}  // namespace simld

SIM_DCMD(0x03050100, startCc);
SIM_DCMD(0x03050200, stopCcBgi);
SIM_DCMD(0x03060100, startInit);
SIM_DCMD(0x03060200, stopInit);
SIM_DCMD(0x03120200, suspendResume);
