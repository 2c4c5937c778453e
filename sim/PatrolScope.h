// What a patrol read may read: the drives it reads, in the order of the drive list.
#pragma once

#include "sim/SimCore.h"

namespace simpr {

// Whether the patrol read reads the drive: an online drive whose virtual drives the
// table lets it read (optimal, no check or initialisation on them).
bool readable(const sim::Json& controller, const sim::Json& drive);

// The drives it reads.
unsigned readableDrives(const sim::Json& controller);

}  // namespace simpr
