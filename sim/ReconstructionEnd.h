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
    int level = 0;
};

// The layout the operation `op` ("target", "addDrives", "removeDrives", "newLevel",
// "newBlocksPerDrive") leaves; false when its virtual drive is gone.
bool newLayout(sim::Json& controller, const sim::Json& op, NewLayout& out);

}  // namespace simcfg
