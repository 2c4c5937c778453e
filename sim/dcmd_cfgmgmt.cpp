// Configuration management: clear configuration (0x04030000, mailbox byte 0 = 1 forced).
//
// State keys used besides those of dcmd_cfg.h:
//   virtual drive "cachedData": true on a cache drive that still holds data of a virtual
//       drive; an unforced clear is then refused with 0x66
#include <string>

#include "SimCore.h"
#include "dcmd_cfg.h"
#include "events.h"

namespace {

constexpr int kStCachedData = 0x66;

int clearConfig(sim::Request& rq) {
    sim::Json& c = rq.controller();
    const sim::Json config = c.value("config", sim::Json::object());
    bool force = rq.mboxByte(0) == 1;
    if (!force)
        for (const auto& v : simcfg::arr(config, "virtualDrives"))
            if (v.value("lumidex", false) && v.value("cachedData", false)) return kStCachedData;
    for (const auto& a : simcfg::arr(config, "arrays"))
        for (const auto& id : simcfg::arr(a, "drives"))
            if (sim::Json* d = sim::findDrive(c, id.get<uint16_t>())) (*d)["state"] = 0;
    for (const auto& s : simcfg::arr(config, "spares"))
        if (sim::Json* d = sim::findDrive(c, s.value("deviceId", 0xFFFF))) (*d)["state"] = 0;
    // Background operations of virtual drives end with them.
    if (c.contains("backgroundOps") && c["backgroundOps"].is_array()) {
        sim::Json kept = sim::Json::array();
        for (const auto& op : c["backgroundOps"]) {
            std::string kind = op.value("kind", "");
            if (kind != "init" && kind != "cc" && kind != "reconstruct") kept.push_back(op);
        }
        c["backgroundOps"] = kept;
    }
    c["config"] = sim::Json{{"arrays", sim::Json::array()}, {"virtualDrives", sim::Json::array()},
                            {"spares", sim::Json::array()}};
    sim::logEvent(rq.system(), c, 0x0051, sim::kEvInfo, sim::kLocConfig, "Configuration cleared");
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x04030000, clearConfig);
