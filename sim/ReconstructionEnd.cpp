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
    // The rows the removed drives hold, or held when they were pulled meanwhile: the row
    // goes, not a device id.
    const sim::Json& rows = arr(*out.array, "drives");
    std::set<size_t> gone;
    for (const auto& id : arr(op, "removeDrives")) {
        const uint16_t drive = id.get<uint16_t>();
        out.leaving.insert(drive);
        for (size_t row = 0; row < rows.size(); ++row)
            if (rows[row] == drive) gone.insert(row);
        for (const auto& p : arr(c, "pulledDrives")) {
            const sim::Json from = p.value("missingFrom", sim::Json());
            if (p.value("deviceId", -1) == drive && from.is_object() &&
                from.value("array", -1) == out.array->value("ref", -2))
                gone.insert(from.value("row", rows.size()));
        }
    }
    for (size_t row = 0; row < rows.size(); ++row)
        if (!gone.count(row)) out.rows.push_back(rows[row]);
    for (const auto& id : arr(op, "addDrives")) out.rows.push_back(id);
    out.level = op.value("newLevel", vd->value("raidLevel", 0));
    return true;
}

}  // namespace simcfg
