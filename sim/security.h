// Drive-security services of the simulator shared with other handler files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/DriveSecurity.h"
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

// The security of the virtual drives an addition of configuration makes (`added`:
// "arrays", "virtualDrives" as sim/dcmd_cfgchange.cpp builds them), checked whole:
// a secure virtual drive needs drive security and a key (0x4F) and, on the
// configuration's arrays it spans, self-encrypting drives alone (0x50). On kStOk those
// arrays' drives are secured with the controller's key (a new array's rows ask the row
// rule, and its members are secured as they take them: sim/Roles.h).
int secureNewVds(sim::Json& controller, const sim::Json& added);

// A configuration's secure virtual drives (an addition, or a foreign configuration to be
// imported) need drive security and a key on the controller, and encryption by the
// drives: sim::kStOk, else 0x4F.
int keyForSecureVds(sim::Json& controller, const sim::Json& config);

// A drive put into its slot powers up: a secured drive comes up locked, and the
// controller opens it when it holds the key that secured it; else the drive stays
// locked, secured by a foreign key, and what it carries (its array row, its spare's
// place, its configuration: "missingFrom", "spare", "onDisk") is sealed on it unread
// ("sealed") until a key opens it.
void powerUp(const sim::Json& controller, sim::Json& drive);

// What a locked drive carries, as it carries it when open (a pulled drive on its way to
// another controller is judged by what it carries).
void unseal(sim::Json& drive);

// The locked drives that the key of digest `digest` secured open in their slots; each
// then takes back its row or its spare's place, or offers its configuration, as a drive
// put into its slot does (simpd::arrive). The controller's own key (a key created, or
// changed back) and an escrow key (-CfgForeign ... -SecurityKey) open them alike.
void openLocked(sim::Json& system, sim::Json& controller, const std::string& digest);

// Whether the foreign configurations of the controller hold a secure virtual drive.
bool secureForeign(const sim::Json& controller);

// Ends a finished drive ("erase") or virtual-drive ("vdErase") secure erase: logs its
// completion and, for a virtual drive erased with "deleteVd", deletes the virtual drive.
void finishErase(sim::Json& system, sim::Json& controller, const sim::Json& op);

}  // namespace simsec
