// Sequence words of the records whose writes carry them: a write built from an
// older read is refused, and every change of the record advances its word.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simctrl {
// The controller properties' word after a change of the record (it wraps) (dcmd_ctrlprops.cpp).
void advanceSequence(sim::Json& props, uint16_t current);
}  // namespace simctrl

namespace simld {
// A virtual drive's sequence number after a change of its properties (0 and
// 0xFFFF are never used) (dcmd_ldprops.cpp).
uint16_t nextSequence(uint16_t seq);
}  // namespace simld
