// The layout a reconstruction or an expansion whose time is up leaves.
#pragma once

#include <cstdint>
#include <set>

#include "sim/SimCore.h"

namespace simcfg {

struct NewLayout {
    sim::Json* vd = nullptr;
    // An expansion: the virtual drive's new size per drive ("newBlocksPerDrive").
    bool expansion = false;
    // A reconstruction: the virtual drive's array, its rows after (the members' rows, without
    // the rows of the drives removed, then the drives added), the drives that leave and the
    // new level.
    sim::Json* array = nullptr;
    sim::Json rows = sim::Json::array();
    std::set<uint16_t> leaving;
    std::set<size_t> gone;  // the rows a removal takes out
    int level = 0;
};

// The layout the operation `op` ("target", "addDrives", "removeDrives", "newLevel",
// "newBlocksPerDrive") leaves; false when its virtual drive is gone.
bool newLayout(sim::Json& controller, const sim::Json& op, NewLayout& out);

// Whether a reconstruction (its "backgroundOps" record) has moved data: part of its
// virtual drive lies in the new layout, the rest in the old. An expansion moves none: it
// grows the virtual drive into free space.
bool movedData(const sim::Json& op, uint64_t now);

// The running reconstruction of virtual drive `targetId` once it has moved data, or null.
const sim::Json* movedReconstruction(sim::Json& controller, int targetId, uint64_t now);

// The state of the part of a virtual drive that its running reconstruction has already
// rewritten, judged by the new layout as the drives stand (simpd::spanState); 3
// (optimal) while nothing moved.
int rewrittenState(sim::Json& controller, const sim::Json& vd, uint64_t now);

}  // namespace simcfg
