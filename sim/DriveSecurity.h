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

}  // namespace simsec
