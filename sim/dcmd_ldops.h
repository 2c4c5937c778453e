// Virtual-drive background operations, for the requests and for scheduled work.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "sim/SimCore.h"

namespace simld {

// Index in the controller's "backgroundOps" of the first operation on the virtual drive
// `target` whose kind is one of `kinds`, or -1.
long findOp(const sim::Json& controller, uint8_t target, std::initializer_list<const char*> kinds);

// Starts a consistency check of the virtual drive with `targetId`, with its event, as
// the start request does; false, with nothing changed, where a check cannot start (no
// such drive, or simops::admit refuses it: no redundancy, not optimal, work beside it
// that a check may not run with), the refusal's status then in `status`.
bool startCheck(sim::Json& system, sim::Json& controller, uint8_t targetId, int* status = nullptr);

}  // namespace simld
