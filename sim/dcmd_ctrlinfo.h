// What the controller information record (sim/dcmd_ctrlinfo.cpp) shares with the
// handlers: the operations it announces, a supported bit each, read from one place for
// the record and for the handlers that carry them out; and the properties copy it holds.
#pragma once

#include <cstdint>

#include "sim/CtrlProperties.h"
#include "sim/CtrlSupport.h"
#include "sim/SimCore.h"

namespace simctrl {


// The SSD cache feature byte of the OEM information record (controller "oem"
// "lumidex", 0 unless set): the adapter reports cache drives, and the firmware makes
// them (-CfgLumidexAdd), only when it is not 0.
uint8_t lumidexFeature(const sim::Json& controller);
inline bool supportsLumidex(const sim::Json& controller) { return lumidexFeature(controller) != 0; }
// The largest SSD cache the adapter reports room for, in GB (0 without the feature); the
// firmware makes its cache drives no larger.
unsigned maxLumidexGB(const sim::Json& controller);
// One GB of the cache sizes, in 512-byte blocks.
constexpr unsigned kGbShift = 21;
// That room in 512-byte blocks.
inline uint64_t cacheRoomBlocks(const sim::Json& controller) { return uint64_t(maxLumidexGB(controller)) << kGbShift; }

}  // namespace simctrl
