// The operations the controller carries out, a supported bit each of the controller
// information record, read from one place for the record and for the handlers that
// carry them out: each is supported unless "info" "supported" names it false.
#pragma once

#include <cstddef>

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
constexpr size_t kOperationCount = static_cast<size_t>(Op::kForceRebuild) + 1;

// An operation's key in "supported" and its bit of the record.
struct Operation {
    Op op;
    const char* name;
    size_t offset;
    unsigned bit;
};
// In enum order.
extern const Operation kOperations[kOperationCount];

// The firmware's answer to a request for an operation it does not carry out: the
// status of an unknown command, which the tool reads as "not supported".
constexpr int kStUnsupported = sim::kStInvalidOpcode;

// False when the controller's "info" "supported" names the operation false.
bool supports(const sim::Json& controller, Op op);
// True when `name` (of `size` bytes) names an operation of "supported".
bool isOperationName(const char* name, size_t size);

}  // namespace simctrl
