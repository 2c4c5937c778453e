// The layout a reconstruction leaves (sim/ReconstructionEnd.h).
#include "sim/ReconstructionEnd.h"

#include "sim/ConfigState.h"

namespace simcfg {

bool newLayout(sim::Json& c, const sim::Json& op, NewLayout& out) {
    sim::Json* vd = sim::findVirtualDrive(c, static_cast<uint8_t>(op.value("target", 0)));
    if (!vd) return false;
    out.vd = vd;
    const sim::Json refs = arr(*vd, "arrays");
    if (!refs.empty())
        for (auto& a : c["config"]["arrays"])
            if (a.value("ref", -1) == refs[0].get<int>()) out.array = &a;
    out.expansion = op.contains("newBlocksPerDrive");
    if (out.expansion || !out.array) return true;
    sim::Json drives = arr(*out.array, "drives");
    for (const auto& id : arr(op, "addDrives")) drives.push_back(id);
    for (const auto& id : arr(op, "removeDrives")) out.leaving.insert(id.get<uint16_t>());
    for (const auto& id : drives)
        if (!out.leaving.count(id.get<uint16_t>())) out.rows.push_back(id);
    out.level = op.value("newLevel", vd->value("raidLevel", 0));
    return true;
}

}  // namespace simcfg
