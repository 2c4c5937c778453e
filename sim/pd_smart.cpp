// The copyback on a SMART error. A predictive failure (the drill `drive predict`) of an
// online array member, while copyback on SMART error is on for it, leaves on the drive
// "smartCopybackAt": the virtual clock's moment of the firmware's next poll of the drives'
// SMART status. From then on, whenever copyback on SMART error may
// start (simsmart::nextCopyback), the clock starts it through the scheduled work
// (sim/dcmd_pr.h). The mark stands until the alert is served: it goes when a copyback off
// the member completes or a request stops the SMART copyback (one copyback for an alert);
// a copyback that fails (its destination pulled or failed) leaves it, and the next poll
// copies again. A drive with no predictive failure left (a new drive in its slot) has no
// alert to act on.
#include "sim/pd_smart.h"

#include <string>

#include "sim/ConfigState.h"
#include "sim/CtrlProperties.h"
#include "sim/DriveState.h"
#include "sim/Operations.h"
#include "sim/SpareFinder.h"

namespace {

using sim::Json;

constexpr uint16_t kNoSmartDrive = 0xFFFF;

const Json* memberOf(const Json& owner, const char* key) {
    auto it = owner.find(key);
    return it != owner.end() ? &*it : nullptr;
}

const Json& listIn(const Json& owner, const char* key) {
    static const Json none = Json::array();
    const Json* l = memberOf(owner, key);
    return l && l->is_array() ? *l : none;
}


// The moment the drive's alert is acted on, or false when it has none.
bool alertAt(const Json& d, uint64_t& at) {
    const Json* due = memberOf(d, "smartCopybackAt");
    const Json* count = memberOf(d, "predictiveFailures");
    if (!due || !due->is_number_integer() || due->get<int64_t>() < 0 || !count || !count->is_number_integer() ||
        count->get<int64_t>() <= 0)
        return false;
    at = due->get<uint64_t>();
    return true;
}


// Whether the table lets a copyback of the member onto the spare start beside what runs.
bool admitted(const Json& c, int member, int spare) {
    Json& controller = const_cast<Json&>(c);
    simops::Subject s = simops::driveSubject(controller, member);
    s.drives.insert(spare);
    return simops::admit(controller, simops::Op::kCopyback, s) == sim::kStOk;
}

// The controller properties' copyback bits (byte 32): 0 copyback disabled, 1 copyback on
// SMART error, 5 the same for solid-state drives.
bool smartCopybackOn(const Json& c, const Json& d) {
    uint8_t props[64];
    simctrl::encodeProperties(c.value("properties", Json::object()), props);
    return !(props[32] & 0x01) && (props[32] & (simpd::isSsd(d) ? 0x20 : 0x02));
}

// The member whose SMART copyback is due first (its index in the drives, the spare's in
// the spares), or false.
bool firstDue(const Json& c, uint64_t& at, size_t& drive, long& spare) {
    bool found = false;
    const Json& drives = listIn(c, "drives");
    for (size_t i = 0; i < drives.size(); ++i) {
        const Json& d = drives[i];
        uint64_t due = 0;
        if (!alertAt(d, due) || (found && due >= at)) continue;
        const int id = d.value("deviceId", -1);
        Json& controller = const_cast<Json&>(c);
        const Json* array = simcfg::arrayOf(controller, static_cast<uint16_t>(id));
        if (d.value("state", 0) != simpd::kOnline || !array || simops::driveBusy(c, id) || !smartCopybackOn(c, d))
            continue;
        const simcfg::SpareChoice choice = simcfg::findSpare(controller, *array, simcfg::SpareKinds::kCleanHotSpares,
                                                             d.value("enclosureId", simcfg::kNoEnclosure));
        const long k = choice.spare;
        if (!choice.drive || !admitted(c, id, choice.drive->value("deviceId", -1))) continue;
        found = true;
        at = due;
        drive = i;
        spare = k;
    }
    return found;
}

}  // namespace

namespace simsmart {

void alert(Json& system, Json& controller, Json& drive) {
    // The alert stands: the copyback starts at the first poll that finds the member
    // online, SMART copyback on, a spare and the table willing.
    uint8_t props[64];
    simctrl::encodeProperties(controller.value("properties", Json::object()), props);
    const uint64_t poll = props[2] | props[3] << 8;
    drive["smartCopybackAt"] = system.value("clock", uint64_t(0)) + poll;
}

bool nextCopyback(const Json& controller, uint64_t& at) {
    size_t drive = 0;
    long spare = -1;
    return firstDue(controller, at, drive, spare);
}

void startCopyback(Json& system, Json& controller) {
    uint64_t at = 0;
    size_t index = 0;
    long k = -1;
    if (!firstDue(controller, at, index, k)) return;
    Json& source = controller["drives"][index];
    Json* spare = sim::findDrive(
        controller,
        static_cast<uint16_t>(controller["config"]["spares"][static_cast<size_t>(k)].value("deviceId", kNoSmartDrive)));
    // The spare becomes the copyback's destination through the door (held in Copyback, no
    // spare any more); refused, it stays the spare it is. The alert stands while its copy
    // runs: the copy's end serves it (simops::finish).
    if (spare)
        simpd::startCopyback(system, controller, *spare, static_cast<uint16_t>(source.value("deviceId", kNoSmartDrive)),
                             sim::Json(), true);
}

}  // namespace simsmart
