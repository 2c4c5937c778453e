// How a copyback ends (sim/CopybackEnd.h).
#include "sim/CopybackEnd.h"

#include "sim/ConfigState.h"
#include "sim/DriveState.h"

namespace simpd {

// Decides whether a finished copy still has a row to take, and fills the result only once every
// check has passed.
bool copybackEnd(sim::Json& controller, const sim::Json& op, CopybackEnd& out) {
    const uint16_t target = static_cast<uint16_t>(op.value("target", 0xFFFF));
    const uint16_t source = static_cast<uint16_t>(op.value("source", 0xFFFF));
    sim::Json* array = simcfg::arrayOf(controller, source);
    sim::Json* from = sim::findDrive(controller, source);
    sim::Json* to = sim::findDrive(controller, target);
    // The -1 matches no drive state; a drive without a "state" reads as 0, Unconfigured Good, and
    // is accepted.
    const int toState = to ? to->value("state", 0) : -1;
    if (!array || !from || !to || simcfg::arrayOf(controller, target) ||
        (toState != kCopyback && toState != kUnconfiguredGood))
        return false;
    // The source was found among this array's members, so the search stops on its row.
    size_t row = 0;
    while (row < (*array)["drives"].size() && (*array)["drives"][row] != source) ++row;
    out.array = array;
    out.row = row;
    out.source = from;
    out.destination = to;
    return true;
}

}  // namespace simpd
