// What a patrol read may read: the drives it reads, in the order of the drive list.
#pragma once

#include "sim/SimCore.h"

namespace simpr {

// Whether the patrol read reads the drive: an online drive whose virtual drives the
// table lets it read (optimal, no check or initialisation on them). With patrol read on
// SSDs off ("patrolRead" "onSsd" 0), a solid-state drive only when a virtual drive on its
// array spans a hard disk: virtual drives of solid-state drives alone are passed over.
bool readable(const sim::Json& controller, const sim::Json& drive);

// The drives it reads.
unsigned readableDrives(const sim::Json& controller);

}  // namespace simpr
