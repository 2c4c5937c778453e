// How a rebuild ends (sim/RebuildEnd.h).
#include "sim/RebuildEnd.h"

#include "sim/ConfigState.h"
#include "sim/DriveState.h"
#include "sim/SpanRule.h"

namespace simpd {

// Sorts a finished rebuild by two tests in order: a drive not in kRebuild, or in no array, is
// aborted before rebuildable is asked about the array.
RebuildEnd rebuildEnd(sim::Json& controller, const sim::Json& drive) {
    const sim::Json* array = simcfg::arrayOf(controller, static_cast<uint16_t>(drive.value("deviceId", 0xFFFF)));
    if (drive.value("state", 0) != kRebuild || !array) return RebuildEnd::kAborted;
    return rebuildable(controller, *array) ? RebuildEnd::kComplete : RebuildEnd::kFailed;
}

}  // namespace simpd
