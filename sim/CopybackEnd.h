// Where a copyback whose time is up puts its drives.
#pragma once

#include <cstddef>

#include "sim/SimCore.h"

namespace simpd {

// The destination takes the source's row of the source's array, and the source leaves it.
struct CopybackEnd {
    sim::Json* array = nullptr;
    size_t row = 0;
    sim::Json* source = nullptr;
    sim::Json* destination = nullptr;
};

// The end of the copyback `op` ("target", "source"): false, with `out` untouched, when the
// copy takes no row: the source is no array member any more, or the destination was taken
// into the configuration or out of Copyback and Unconfigured Good.
bool copybackEnd(sim::Json& controller, const sim::Json& op, CopybackEnd& out);

}  // namespace simpd
