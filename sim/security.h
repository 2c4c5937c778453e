// Drive-security services of the simulator shared with other handler files.
#pragma once

#include "SimCore.h"

namespace simsec {

// A virtual drive may be secured: a key is assigned, it is not secured yet and all
// its drives are self-encrypting.
bool canMakeSecure(sim::Json& controller, const sim::Json& vd);

// Ends a finished drive ("erase") or virtual-drive ("vdErase") secure erase: logs its
// completion and, for a virtual drive erased with "deleteVd", deletes the virtual drive.
void finishErase(sim::Json& system, sim::Json& controller, const sim::Json& op);

}  // namespace simsec
