// Virtual-drive list (0x03010000), information (0x03020000), progress
// (0x03080000), allowed operations (0x030B0000) and cache associations (0x03100200).
#include <string>

#include "sim/ConfigState.h"
#include "sim/SimCore.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_snapshot.h"
#include "sim/security.h"

namespace {

// A controller with no "config" is read as one with an empty object, so the handlers below need no
// check of their own before they walk the drives.
std::vector<simcfg::Vd> localVds(sim::Request& rq) {
    sim::Json& c = rq.controller();
    return simcfg::virtualDrives(c, c.value("config", sim::Json::object()));
}

// Fills 16-byte rows from offset 8 and writes the row count at offset 0 last, once it is known.
// The third drive (n = 2) starts at 8 + 16 * 2 = 40: target id at 40, sequence number at 42, state
// at 44.
int getLdList(sim::Request& rq) {
    std::vector<simcfg::Vd> vds = localVds(rq);
    uint32_t n = 0;
    for (const simcfg::Vd& vd : vds) {
        // The reply has at most 64 rows, the last starting at 8 + 16 * 63 = 1016. Further drives
        // are left out with no error status, and the count still matches the rows written.
        if (n == 64) break;
        size_t at = 8 + 16 * n;
        rq.put8(at, vd.targetId);
        rq.put16(at + 2, vd.sequence);
        rq.put8(at + 4, vd.json.value("state", 3));
        ++n;
    }
    rq.put32(0, n);
    return sim::kStOk;
}

// Running operations of a virtual drive: bit and progress offset of each kind.
struct OpSlot {
    const char* kind;
    int bit;
};
// The bit also places the kind's progress pair in getLdInfo: "reconstruct", bit 3, has its
// progress at 268 + 12 = 280 and its elapsed time at 282. A kind missing from this table is not
// reported there.
const OpSlot kSlots[] = {{"cc", 0}, {"bgi", 1}, {"init", 2}, {"reconstruct", 3}};

// Looks the drive up by target id alone, without comparing a sequence number. The reply is filled
// inside the loop at the first match; running off the end of the list means there is no such
// drive.
int getLdInfo(sim::Request& rq) {
    std::vector<simcfg::Vd> vds = localVds(rq);
    uint8_t target = rq.mboxByte(0);
    for (const simcfg::Vd& vd : vds) {
        if (vd.targetId != target) continue;
        simcfg::putLdHead(rq, 0, vd);
        rq.put64(256, vd.size);
        uint32_t running = 0;
        for (const auto& op : rq.controller().value("backgroundOps", sim::Json::array())) {
            // An operation without a "target" reads as -1, which no 8-bit target id can equal, so
            // it is never charged to a drive.
            if (op.value("target", -1) != target) continue;
            for (const OpSlot& s : kSlots) {
                if (op.value("kind", "") != s.kind) continue;
                uint16_t progress = sim::operationProgress(op, rq.now());
                // Progress 0xFFFF counts as not running: the bit stays clear and the pair is left
                // unwritten, so the mask and the pairs agree.
                if (progress == 0xFFFF) continue;
                running |= 1u << s.bit;
                rq.put16(268 + 4 * s.bit, progress);
                rq.put16(270 + 4 * s.bit, static_cast<uint16_t>(sim::operationElapsed(op, rq.now())));
            }
        }
        rq.put32(264, running);
        rq.put8(303, vd.json.value("repository", false) ? 1 : 0);
        std::vector<uint8_t> image = simsnap::deviceIdImage(rq.controller(), vd.targetId, false);
        rq.putBytes(304, image.data(), image.size());
        return sim::kStOk;
    }
    return sim::kStNotExist;
}

// Existence is settled first, so that an unknown drive answers kStNotExist while an idle one
// succeeds with both masks zero.
int getLdProgress(sim::Request& rq) {
    uint8_t target = rq.mboxByte(0);
    bool exists = false;
    for (const simcfg::Vd& vd : localVds(rq)) exists |= vd.targetId == target;
    if (!exists) return sim::kStNotExist;
    uint32_t running = 0, paused = 0;
    for (const auto& op : rq.controller().value("backgroundOps", sim::Json::array())) {
        if (op.value("target", -1) != target) continue;
        std::string kind = op.value("kind", "");
        int bit = kind == "cc"            ? 0
                  : kind == "bgi"         ? 1
                  : kind == "init"        ? 2
                  : kind == "reconstruct" ? 3
                  : kind == "vdErase"     ? 4
                                          : -1;
        // Other kinds of work on the drive have no place in this reply, and a negative bit must
        // not reach the shifts below.
        if (bit < 0) continue;
        uint16_t progress = sim::operationProgress(op, rq.now());
        if (progress == 0xFFFF) continue;
        running |= 1u << bit;
        // The paused mask covers only checks and background initialisations (bits 0 and 1). A
        // paused operation still has its running bit set.
        if (op.value("paused", false) && bit < 2) paused |= 1u << bit;
        // Bits 0 to 3 have their pairs at 4, 8, 12 and 16. An erase, bit 4, reports in the first
        // pair instead of at 20.
        size_t at = bit == 4 ? 4 : 4 + 4 * bit;
        rq.put16(at, progress);
        rq.put16(at + 2, static_cast<uint16_t>(sim::operationElapsed(op, rq.now())));
    }
    rq.put32(0, running);
    rq.put32(24, paused);
    return sim::kStOk;
}

// Builds the mask afresh from the drive's settings and the controller's "backgroundOps" and
// changes no state.
int getLdAllowedOps(sim::Request& rq) {
    uint8_t target = rq.mboxByte(0);
    for (const simcfg::Vd& vd : localVds(rq)) {
        if (vd.targetId != target) continue;
        uint32_t ops = 0;
        if (vd.level != 0) ops |= 1u << 2;  // consistency check may start
        ops |= 1u << 4;                     // expansion
        if (simsec::canMakeSecure(rq.controller(), vd.json)) ops |= 1u << 6;
        // Gathered over the whole list first, because the stop and start bits exclude each other:
        // a running erase offers only the stop, and without one the start is offered only where
        // "encryption" is 0.
        bool erasing = false;
        for (const auto& op : rq.controller().value("backgroundOps", sim::Json::array()))
            erasing |= op.value("kind", "") == "vdErase" && op.value("target", -1) == target;
        if (erasing) ops |= 1u << 22;                                   // secure erase may stop
        else if (vd.json.value("encryption", 0) == 0) ops |= 1u << 21;  // secure erase may start
        if (simsnap::snapshotEnabled(vd.json)) ops |= 1u << 8;          // snapshots may be disabled
        // Each check or background initialisation offers one direction: paused sets bit 18,
        // otherwise bit 17.
        for (const auto& op : rq.controller().value("backgroundOps", sim::Json::array())) {
            std::string kind = op.value("kind", "");
            if (op.value("target", -1) != target || (kind != "cc" && kind != "bgi")) continue;
            ops |= op.value("paused", false) ? 1u << 18 : 1u << 17;  // resume / suspend
        }
        if (vd.json.contains("mirror")) ops |= 1u << 16;  // has a split mirror
        // A running reconstruction may be suspended, a suspended one resumed.
        for (const auto& op : rq.controller().value("backgroundOps", sim::Json::array()))
            if (op.value("kind", "") == "reconstruct" && op.value("target", -1) == target &&
                sim::operationProgress(op, rq.now()) != 0xFFFF)
                ops |= op.value("paused", false) ? 1u << 20 : 1u << 19;
        rq.put32(0, ops);
        return sim::kStOk;
    }
    return sim::kStNotExist;
}

// The virtual drives a cache drive caches, as set by the association write; none by default.
int getCacheAssociations(sim::Request& rq) {
    sim::Json* vd = simcfg::findVirtualDrive(rq.controller(), rq.mboxByte(0));
    // An unknown target id is no error here: it gives an empty list and a successful reply.
    const sim::Json ids = vd ? simcfg::arr(*vd, "associations") : sim::Json::array();
    rq.put32(0, static_cast<uint32_t>(ids.size() * 12));
    rq.put32(4, static_cast<uint32_t>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) rq.put8(11 + i, ids[i].get<uint8_t>());
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x03010000, getLdList);
SIM_DCMD(0x03020000, getLdInfo);
SIM_DCMD(0x03080000, getLdProgress);
SIM_DCMD(0x030B0000, getLdAllowedOps);
SIM_DCMD(0x03100200, getCacheAssociations);
