// What the firmware works out itself of its virtual drives' properties (sim/dcmd_ldprops.cpp).
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simld {

// The cache policy in effect for the default policy `policy`: write back falls back
// to write through while the battery cannot back it (simbbu::backsWriteCache), unless
// the policy keeps the write cache with a bad battery.
uint8_t currentCachePolicy(const sim::Json& system, const sim::Json& controller, uint8_t policy);

// Works out every virtual drive's current cache policy again from its default one: the
// firmware does so whenever what it depends on changes (the battery fails or is
// replaced, a learn cycle starts or ends, a virtual drive is created).
void refreshCachePolicies(const sim::Json& system, sim::Json& controller);

}  // namespace simld
