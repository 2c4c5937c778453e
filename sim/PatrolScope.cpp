// What a patrol read may read (sim/PatrolScope.h).
#include "sim/PatrolScope.h"

#include "sim/DriveState.h"
#include "sim/OpsTable.h"

namespace simpr {

bool readable(const sim::Json& c, const sim::Json& drive) {
    if (drive.value("state", 0) != simpd::kOnline) return false;
    sim::Json& controller = const_cast<sim::Json&>(c);
    const int id = drive.value("deviceId", -1);
    return simops::admit(controller, simops::Op::kPatrol, simops::driveSubject(controller, id)) == sim::kStOk;
}

unsigned readableDrives(const sim::Json& c) {
    unsigned n = 0;
    auto d = c.find("drives");
    if (d != c.end())
        for (const sim::Json& drive : *d)
            if (readable(c, drive)) ++n;
    return n;
}

}  // namespace simpr
