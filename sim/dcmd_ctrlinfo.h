// What the controller information record (sim/dcmd_ctrlinfo.cpp) shares with the
// handlers: the operations it announces, a supported bit each, read from one place for
// the record and for the handlers that carry them out; and the properties copy it holds.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simctrl {

// The operations of the record's supported bits (bytes 1504, 1505, 1508 and 1516).
enum class Op {
    kRebuildRate,
    kCcRate,
    kBgiRate,
    kReconstructRate,
    kPatrolReadRate,
    kAlarmControl,
    kBbu,
    kDedicatedHotSpare,
    kForeignConfigImport,
    kSelfDiagnostic,
    kGlobalHotSpare,
    kReadPolicy,
    kWritePolicy,
    kIoPolicy,
    kAccessPolicy,
    kReconstruction,
    kForceOnline,
    kForceOffline,
    kForceRebuild,
};

// False when the controller's "info" "supported" names the operation false.
bool supports(const sim::Json& controller, Op op);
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
// True when `name` (of `size` bytes) names an operation of "supported".
bool isOperationName(const char* name, size_t size);

// The 64-byte controller properties record of a controller's "properties" object
// (sim/dcmd_ctrlprops.cpp); the controller information carries a copy.
void encodeProperties(const sim::Json& props, uint8_t* out);

// The firmware's answer to a request for an operation it does not carry out: the
// status of an unknown command, which the tool reads as "not supported".
constexpr int kStUnsupported = sim::kStInvalidOpcode;

}  // namespace simctrl
