// The layout a reconstruction leaves (sim/ReconstructionEnd.h).
#include "sim/ReconstructionEnd.h"

#include "sim/ConfigState.h"
#include "sim/OpsTable.h"
#include "sim/SpanRule.h"

namespace simcfg {

namespace {
// Derives the layout a reconstruction leaves from its operation record, without applying it.
// newLayout fills a NewLayout whose pointers reach into the controller's JSON, so they hold only
// while those arrays stay put. rewrittenState goes through movedReconstruction and movedData
// first, then has spanState judge the new rows and level.
constexpr uint16_t kEmptyRow = 0xFFFF;
}  // namespace

bool newLayout(sim::Json& c, const sim::Json& op, NewLayout& out) {
    sim::Json* vd = simcfg::findVirtualDrive(c, static_cast<uint8_t>(op.value("target", 0)));
    if (!vd) return false;
    out.vd = vd;
    const sim::Json refs = arr(*vd, "arrays");
    if (!refs.empty())
        for (auto& a : c["config"]["arrays"])
            if (a.value("ref", -1) == refs[0].get<int>()) out.array = &a;
    out.expansion = op.contains("newBlocksPerDrive");
    // Rows and level stay at their defaults for an expansion, and for a virtual drive whose array
    // is not found: that still returns true, with a null array.
    if (out.expansion || !out.array) return true;
    // The rows a removal takes out go, whatever became of their drives meanwhile (pulled, put
    // back unconfigured, marked missing); a drive still in one leaves with it.
    const sim::Json& rows = arr(*out.array, "drives");
    std::set<size_t>& gone = out.gone;
    for (const auto& row : arr(op, "removeRows")) {
        const size_t at = row.get<size_t>();
        gone.insert(at);
        if (at < rows.size() && rows[at] != kEmptyRow) out.leaving.insert(rows[at].get<uint16_t>());
    }
    // Removed rows are numbered in the old layout, so they are skipped, not erased one by one:
    // rows [4,5,6,7] with removeRows [1] and addDrives [9] give [4,6,7,9].
    for (size_t row = 0; row < rows.size(); ++row)
        if (!gone.count(row)) out.rows.push_back(rows[row]);
    for (const auto& id : arr(op, "addDrives")) out.rows.push_back(id);
    out.level = op.value("newLevel", vd->value("raidLevel", 0));
    return true;
}

bool movedData(const sim::Json& op, uint64_t now) {
    return !op.contains("newBlocksPerDrive") && sim::operationProgress(op, now) != 0;
}

const sim::Json* movedReconstruction(sim::Json& c, int targetId, uint64_t now) {
    const long at = simops::find(c, simops::Op::kReconstruct, targetId);
    if (at < 0) return nullptr;
    const sim::Json& op = c["backgroundOps"][static_cast<size_t>(at)];
    return movedData(op, now) ? &op : nullptr;
}

int rewrittenState(sim::Json& c, const sim::Json& vd, uint64_t now) {
    const sim::Json* op = movedReconstruction(c, vd.value("targetId", -1), now);
    if (!op) return 3;
    // movedData has ruled out an expansion, so newLayout does not stop early on that account.
    NewLayout layout;
    newLayout(c, *op, layout);
    return simpd::spanState(c, sim::Json{{"drives", layout.rows}}, layout.level);
}

}  // namespace simcfg
