// The security a drive carries ("security" on the drive: "secured", "locked", "keyId",
// "keyDigest", ...), as the rules and the doors read and give it.
#pragma once

#include "sim/SimCore.h"

namespace simsec {

// The drive's security properties do not allow the request: a locked drive.
constexpr int kStDriveLocked = 0x4E;

// Whether the drive is locked (secured by a key the controller does not hold).
bool driveLocked(const sim::Json& drive);

// A drive that joins a secure virtual drive is secured with the controller's key.
void secureDrive(const sim::Json& controller, sim::Json& drive);

// The drive is secured with the key of the security record `security` (the controller's
// "security": "keyId", "keyDigest").
void secureWith(sim::Json& drive, const sim::Json& security);

// Whether the drive is secured (by any key).
bool secured(const sim::Json& drive);

// Whether the key the controller holds secured the drive (the key that opens it).
bool ownKey(const sim::Json& controller, const sim::Json& drive);

// The drive's security erased: no key secures it, and what it held under one is gone.
void eraseSecurity(sim::Json& drive);

// A secured drive that joins a group that is not secured (a plain virtual drive's row, a
// copyback's destination for one, a JBOD), or becomes a hot spare under a key the
// controller does not hold, is repurposed: its security, and with it its data, is erased,
// logged as an instant secure erase.
void repurpose(sim::Json& system, sim::Json& controller, sim::Json& drive);

}  // namespace simsec
