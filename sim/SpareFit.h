// Which of the drives that may take a lost row takes it: the one that fits it best. A hot
// spare with enclosure affinity in the lost drive's enclosure first, then the smallest
// drive (the larger ones are kept for the rows that need them), then list order.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simspare {

constexpr uint16_t kNoEnclosure = 0xFFFF;

// True when `a` (with its spare record `aSpare`, null for an unconfigured drive) fits a row
// whose lost drive sat in enclosure `enclosure` better than `b`.
bool fitsBetter(const sim::Json& a, const sim::Json* aSpare, const sim::Json& b, const sim::Json* bSpare,
                uint16_t enclosure);

}  // namespace simspare
