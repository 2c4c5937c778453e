// Drive-security services of the simulator shared with other handler files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/SimCore.h"

namespace simsec {

// Whether byte `offset` of the data sent with `opcode` holds a key or a pass phrase:
// the key (bytes 0-35) and pass phrase (36-107) of a create or change (0x01150100),
// the key text block (bytes 0-103) of a verify (0x01150500), a change's confirmation
// (0x01150700) and an escrow key (0x01150800). Whole fields count, padding included,
// so that nothing tells a key's length either.
bool secretByte(uint32_t opcode, size_t offset);

// A virtual drive may be secured: a key is assigned, it is not secured yet and all
// its drives are self-encrypting.
bool canMakeSecure(sim::Json& controller, const sim::Json& vd);

// Ends a finished drive ("erase") or virtual-drive ("vdErase") secure erase: logs its
// completion and, for a virtual drive erased with "deleteVd", deletes the virtual drive.
void finishErase(sim::Json& system, sim::Json& controller, const sim::Json& op);

}  // namespace simsec
