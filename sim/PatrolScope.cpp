// What a patrol read may read (sim/PatrolScope.h).
#include "sim/PatrolScope.h"

#include <algorithm>

#include "sim/ConfigState.h"
#include "sim/DriveState.h"
#include "sim/OpsTable.h"

namespace simpr {
namespace {

// Whether a virtual drive on the solid-state drive's array spans a drive that is not one.
bool onHardDisks(const sim::Json& c, const sim::Json& drive) {
    sim::Json& controller = const_cast<sim::Json&>(c);
    const sim::Json& cfg = simcfg::configIn(c);
    const sim::Json* array = simcfg::arrayOf(controller, drive.value("deviceId", 0xFFFF));
    if (!array) return false;
    const sim::Json ref = array->value("ref", sim::Json());
    for (const auto& v : simcfg::arr(cfg, "virtualDrives")) {
        const sim::Json& refs = simcfg::arr(v, "arrays");
        if (std::find(refs.begin(), refs.end(), ref) == refs.end()) continue;
        for (const auto& a : simcfg::arr(cfg, "arrays")) {
            if (std::find(refs.begin(), refs.end(), a.value("ref", sim::Json())) == refs.end()) continue;
            for (const auto& id : simcfg::arr(a, "drives")) {
                const sim::Json* d = id.is_number_integer() ? sim::findDrive(controller, id.get<uint16_t>()) : nullptr;
                if (d && !simpd::isSsd(*d)) return true;
            }
        }
    }
    return false;
}

}  // namespace

bool readable(const sim::Json& c, const sim::Json& drive) {
    if (drive.value("state", 0) != simpd::kOnline) return false;
    // With patrol read on SSDs off, virtual drives of solid-state drives alone are passed over.
    const auto p = c.find("patrolRead");
    const bool onSsd = p != c.end() && p->is_object() && p->value("onSsd", 0) != 0;
    if (!onSsd && simpd::isSsd(drive) && !onHardDisks(c, drive)) return false;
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
