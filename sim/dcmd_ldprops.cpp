// Virtual-drive property changes and bad-block tables:
//   0x03040000 write the 32-byte properties   0x03040010 remove a blocked access
//   0x0305E100 mark consistent/inconsistent  0x03140100 disable protection information
//   0x030E0000 clear a bad-block table       0x030E0100 / 0x030E0200 bad-block counts
//
// Virtual-drive keys (besides dcmd_cfg.h): "bgiDisabled", "currentAccess" (absent: as
// "access"), "sscdOffline", "pi", "badBlocks": { "corrected", "uncorrected" }.
// Controller info key "badBlockTable" (default true) gates the bad-block requests.
#include "sim/dcmd_ldprops.h"

#include <string>

#include "sim/Operations.h"
#include "sim/RecordSequence.h"
#include "sim/SimCore.h"
#include "sim/dcmd_bbu.h"
#include "sim/ConfigState.h"
#include "sim/CtrlSupport.h"
#include "sim/ldref.h"

namespace simld {

uint16_t nextSequence(uint16_t seq) {
    ++seq;
    return seq == 0 || seq == 0xFFFF ? 1 : seq;
}

namespace {
constexpr uint8_t kLdWriteBack = 0x01, kCachedBadBbu = 0x10;
}  // namespace

uint8_t currentCachePolicy(const sim::Json& system, const sim::Json& controller, uint8_t policy) {
    if ((policy & kLdWriteBack) && !(policy & kCachedBadBbu) &&
        !simbbu::backsWriteCache(controller, system.value("clock", uint64_t(0))))
        policy &= static_cast<uint8_t>(~kLdWriteBack);
    return policy;
}

void refreshCachePolicies(const sim::Json& system, sim::Json& controller) {
    auto cfg = controller.find("config");
    if (cfg == controller.end() || !cfg->is_object()) return;
    auto vds = cfg->find("virtualDrives");
    if (vds == cfg->end() || !vds->is_array()) return;
    for (sim::Json& v : *vds)
        if (v.is_object())
            v["currentCache"] = currentCachePolicy(system, controller,
                                                   v.value("defaultCache", simcfg::kDefaultCachePolicy));
}

}  // namespace simld

namespace {

bool validPower(uint8_t v) { return v == 0 || v == 1 || v == 2 || v == 5 || v == 6 || v == 0xFE; }

using simld::nextSequence;

// The 32-byte record carries the drive's sequence number (bytes 2-3), as its reference
// does: a record built from an older read is refused, and every accepted write
// advances the number.
int setLdProperties(sim::Request& rq) {
    sim::Json* vd = simcfg::findVirtualDrive(rq.controller(), rq.mboxByte(0));
    if (!vd) return sim::kStNoDevice;
    if (rq.length() < 32) return sim::kStInvalidParameter;
    const uint16_t seq = vd->value("sequence", 1);
    if (rq.mboxU16(2) != seq || rq.get16(2) != seq) return sim::kStSequenceMismatch;
    uint8_t defaultCache = rq.get8(20), access = rq.get8(21), diskCache = rq.get8(22);
    uint8_t bgi = rq.get8(24), power = rq.get8(26);
    if ((access != 0 && access != 2 && access != 3) || diskCache > 2 || bgi > 1 || !validPower(power))
        return sim::kStInvalidParameter;
    uint8_t snapshotFlags = rq.get8(25);  // automatic snapshots, keep the oldest
    if ((snapshotFlags & 3) && !vd->contains("snapshot")) return sim::kStWrongState;
    sim::Json& v = *vd;
    // Policies whose change the controller may not carry out: the cache policy's read
    // (bits 2-3), write (0 and 4) and I/O (5-6) parts and the access policy.
    const uint8_t policyChange = defaultCache ^ v.value("defaultCache", simcfg::kDefaultCachePolicy);
    if (((policyChange & 0x0C) && !simctrl::supports(rq.controller(), simctrl::Op::kReadPolicy)) ||
        ((policyChange & 0x11) && !simctrl::supports(rq.controller(), simctrl::Op::kWritePolicy)) ||
        ((policyChange & 0x60) && !simctrl::supports(rq.controller(), simctrl::Op::kIoPolicy)) ||
        (access != v.value("access", 0) && !simctrl::supports(rq.controller(), simctrl::Op::kAccessPolicy)))
        return simctrl::kStUnsupported;
    std::string name = rq.getText(4, 16);
    if (name.size() > 15) name.resize(15);
    v["name"] = name;
    v["defaultCache"] = defaultCache;
    v["currentCache"] = simld::currentCachePolicy(rq.system(), rq.controller(), defaultCache);
    v["access"] = access;
    if (!v.value("sscdOffline", false)) v["currentAccess"] = access;
    v["diskCache"] = diskCache;
    v["bgiDisabled"] = bgi;
    v["powerPolicy"] = power;
    if (v.contains("snapshot")) {
        v["snapshot"]["auto"] = (snapshotFlags & 1) != 0;
        v["snapshot"]["keepOldest"] = (snapshotFlags & 2) != 0;
    }
    v["sequence"] = nextSequence(seq);
    simld::event(rq, rq.mboxByte(0), sim::Event::kVdPropsUpdated);
    rq.markDirty();
    return sim::kStOk;
}

// Target id 255: every drive blocked because its cache drive is offline.
int removeBlocked(sim::Request& rq) {
    sim::Json& c = rq.controller();
    uint8_t target = rq.mboxByte(0);
    if (target != 255) {
        int st = 0;
        if (!simld::byRef(rq, &st)) return st;
    }
    for (sim::Json& v : c["config"]["virtualDrives"]) {
        uint8_t t = v.value("targetId", 0);
        if (target != 255 && t != target) continue;
        int access = v.value("access", 0);
        if (v.value("currentAccess", access) == 3 && access != 3) {
            v["currentAccess"] = access;
            simld::event(rq, t, sim::Event::kVdAccessUnblocked);
        }
    }
    rq.markDirty();
    return sim::kStOk;
}

// Mailbox word 0 is the target id alone; word 1 the flag.
int setConsistent(sim::Request& rq) {
    sim::Json* vd = simcfg::findVirtualDrive(rq.controller(), rq.mboxByte(0));
    if (!vd) return sim::kStNoDevice;
    if (rq.mbox[1] > 1) return sim::kStInvalidParameter;
    (*vd)["consistent"] = rq.mbox[1] == 1;
    simld::event(rq, rq.mboxByte(0), rq.mbox[1] ? sim::Event::kVdMarkedConsistent : sim::Event::kVdMarkedInconsistent);
    rq.markDirty();
    return sim::kStOk;
}

int disablePi(sim::Request& rq) {
    int st = 0;
    sim::Json* vd = simld::byRef(rq, &st);
    if (!vd) return st;
    if (vd->value("pi", 0) == 0) return sim::kStInvalidCmd;
    (*vd)["pi"] = 0;
    simld::event(rq, rq.mboxByte(0), sim::Event::kVdPiDisabled);
    rq.markDirty();
    return sim::kStOk;
}

bool bbtSupported(sim::Request& rq) {
    return rq.controller().value("info", sim::Json::object()).value("badBlockTable", true);
}

void putCounts(sim::Request& rq, size_t at, const sim::Json& vd) {
    const sim::Json b = vd.value("badBlocks", sim::Json::object());
    rq.put64(at, b.value("corrected", uint64_t(0)));
    rq.put64(at + 8, b.value("uncorrected", uint64_t(0)));
}

int clearBadBlocks(sim::Request& rq) {
    if (!bbtSupported(rq)) return sim::kStInvalidCmd;
    int st = 0;
    sim::Json* vd = simld::byRef(rq, &st);
    if (!vd) return st;
    (*vd)["badBlocks"] = sim::Json{{"corrected", 0}, {"uncorrected", 0}};
    simld::event(rq, rq.mboxByte(0), sim::Event::kVdBadBlocksCleared);
    rq.markDirty();
    return sim::kStOk;
}

int getBadBlockCounts(sim::Request& rq) {
    if (!bbtSupported(rq)) return sim::kStInvalidCmd;
    int st = 0;
    sim::Json* vd = simld::byRef(rq, &st);
    if (!vd) return st;
    putCounts(rq, 0, *vd);
    return sim::kStOk;
}

// One 32-byte row per target id from offset 8; the row count is the number of drives.
int getAllBadBlockCounts(sim::Request& rq) {
    if (!bbtSupported(rq)) return sim::kStInvalidCmd;
    uint32_t n = 0;
    const sim::Json cfg = rq.controller().value("config", sim::Json::object());
    for (const sim::Json& v : simcfg::arr(cfg, "virtualDrives")) {
        uint8_t t = v.value("targetId", 0);
        if (t < 64) putCounts(rq, 8 + 32 * size_t(t), v);
        ++n;
    }
    rq.put32(0, n);
    return sim::kStOk;
}

// A learn cycle that starts or ends changes what the battery backs.
void learnChanged(sim::Json& system, sim::Json& controller, const sim::Json&) {
    simld::refreshCachePolicies(system, controller);
}

}  // namespace

SIM_AFTER_WORK(simops::Op::kLearn, simops::Moment::kStarted, learnChanged);
SIM_AFTER_WORK(simops::Op::kLearn, simops::Moment::kDone, learnChanged);
SIM_DCMD(0x03040000, setLdProperties);
SIM_DCMD(0x03040010, removeBlocked);
SIM_DCMD(0x0305E100, setConsistent);
SIM_DCMD(0x03140100, disablePi);
SIM_DCMD(0x030E0000, clearBadBlocks);
SIM_DCMD(0x030E0100, getBadBlockCounts);
SIM_DCMD(0x030E0200, getAllBadBlockCounts);
