// The operations the controller carries out (sim/CtrlSupport.h).
#include "sim/CtrlSupport.h"

#include <cstring>

namespace simctrl {

// Ties each operation to its key in "supported" and to its bit of the information record, and
// answers from that whether a controller carries it out. Support is the default, so a controller
// has to name an operation false to lose it.
constexpr Operation kOperations[kOperationCount] = {
    {Op::kRebuildRate, "rebuildRate", 1504, 0},
    {Op::kCcRate, "ccRate", 1504, 1},
    {Op::kBgiRate, "bgiRate", 1504, 2},
    {Op::kReconstructRate, "reconstructRate", 1504, 3},
    {Op::kPatrolReadRate, "patrolReadRate", 1504, 4},
    {Op::kAlarmControl, "alarmControl", 1504, 5},
    {Op::kBbu, "bbu", 1504, 7},
    {Op::kDedicatedHotSpare, "dedicatedHotSpare", 1505, 1},
    {Op::kForeignConfigImport, "foreignConfigImport", 1505, 3},
    {Op::kSelfDiagnostic, "selfDiagnostic", 1505, 4},
    {Op::kGlobalHotSpare, "globalHotSpare", 1505, 6},
    {Op::kReadPolicy, "readPolicy", 1508, 0},
    {Op::kWritePolicy, "writePolicy", 1508, 1},
    {Op::kIoPolicy, "ioPolicy", 1508, 2},
    {Op::kAccessPolicy, "accessPolicy", 1508, 3},
    {Op::kReconstruction, "reconstruction", 1508, 5},
    {Op::kForceOnline, "forceOnline", 1516, 0},
    {Op::kForceOffline, "forceOffline", 1516, 1},
    {Op::kForceRebuild, "forceRebuild", 1516, 2},
};

namespace {

// Evaluated while compiling, since supports() uses the enum value as an index. A missing row
// leaves a zero `op` at the end, which fails here too.
constexpr bool inEnumOrder() {
    for (size_t i = 0; i < sizeof kOperations / sizeof kOperations[0]; ++i)
        if (static_cast<size_t>(kOperations[i].op) != i) return false;
    return true;
}
static_assert(inEnumOrder(), "kOperations is indexed by simctrl::Op");

}  // namespace

bool supports(const sim::Json& controller, Op op) {
    const auto info = controller.find("info");
    // A missing or malformed level on the way to the key means supported.
    if (info == controller.end() || !info->is_object()) return true;
    const auto supported = info->find("supported");
    if (supported == info->end() || !supported->is_object()) return true;
    return supported->value(kOperations[static_cast<size_t>(op)].name, true);
}

bool isOperationName(const char* name, size_t size) {
    // The length is compared first, so memcmp stays inside both strings and `name` needs no
    // terminator.
    for (const Operation& op : kOperations)
        if (strlen(op.name) == size && memcmp(op.name, name, size) == 0) return true;
    return false;
}

}  // namespace simctrl
