// Escrow key for locked foreign drives (0x01150800): a 104-byte block holding the key
// text and its terminating NUL. Only the key's digest is kept. Also the room an import's
// cache drives must find (simcfg::cacheRoomRefusal).
//
// State keys:
//   controller "security"."escrowDigest": digest of the last escrow key handed over
//   foreign configuration "keyDigest": digest of the key that locks its drives; the
//       configuration imports only after an escrow key with the same digest
#include <cstdint>
#include <cstring>
#include <string>

#include "sim/SimCore.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/events.h"
#include "sim/security.h"

namespace simcfg {

bool foreignUnlocked(const sim::Json& controller, const sim::Json& foreign) {
    std::string lock = foreign.value("keyDigest", "");
    if (lock.empty()) return true;
    const sim::Json sec = controller.value("security", sim::Json::object());
    return sec.value("escrowDigest", "") == lock;
}

int cacheRoomRefusal(sim::Json& c, const sim::Json& foreign) {
    uint64_t blocks = 0;
    for (const Vd& v : virtualDrives(c, foreign))
        if (v.json.value("lumidex", false)) blocks += v.size;
    if (blocks == 0) return sim::kStOk;
    if (!simctrl::supportsLumidex(c)) return simctrl::kStUnsupported;
    const uint64_t room = simctrl::cacheRoomBlocks(c);
    return cacheBlocks(c) + blocks > room ? sim::kStInvalidParameter : sim::kStOk;
}

}  // namespace simcfg

namespace {

constexpr size_t kKeyBlock = 104;

int setEscrowKey(sim::Request& rq) {
    if (rq.length() != kKeyBlock) return sim::kStInvalidParameter;
    const uint8_t* block = rq.data();
    const void* end = memchr(block, 0, kKeyBlock);
    if (!end || end == block) return sim::kStInvalidParameter;
    std::string key(reinterpret_cast<const char*>(block), static_cast<const uint8_t*>(end) - block);
    sim::Json& c = rq.controller();
    if (!c.contains("security") || !c["security"].is_object()) c["security"] = sim::Json::object();
    const std::string digest = sim::keyDigest(key);
    c["security"]["escrowDigest"] = digest;
    std::fill(key.begin(), key.end(), '\0');
    sim::logEvent(rq.system(), c, sim::Event::kEscrowKey);
    // The locked drives that key secured open, and offer what they carry.
    simsec::openLocked(rq.system(), c, digest);
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x01150800, setEscrowKey);
