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

#include "sim/dcmd_cfg.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/dcmd_pdstate.h"

namespace {

using sim::Json;

constexpr uint16_t kNoDrive = 0xFFFF;

const Json* member(const Json& owner, const char* key) {
    auto it = owner.find(key);
    return it != owner.end() ? &*it : nullptr;
}

const Json& listIn(const Json& owner, const char* key) {
    static const Json none = Json::array();
    const Json* l = member(owner, key);
    return l && l->is_array() ? *l : none;
}

const Json& configOf(const Json& c) {
    static const Json none = Json::object();
    const Json* cfg = member(c, "config");
    return cfg && cfg->is_object() ? *cfg : none;
}

const Json* driveById(const Json& c, int id) {
    for (const Json& d : listIn(c, "drives"))
        if (d.is_object() && d.value("deviceId", -1) == id) return &d;
    return nullptr;
}

// The reference of the array that holds the drive as a member, or -1.
int arrayRefOf(const Json& c, int id) {
    for (const Json& a : listIn(configOf(c), "arrays"))
        for (const Json& m : listIn(a, "drives"))
            if (m.is_number_integer() && m.get<int>() == id) return a.value("ref", -1);
    return -1;
}

// Whether any background operation runs on the drive.
bool busy(const Json& c, int id) {
    for (const Json& op : listIn(c, "backgroundOps")) {
        const std::string kind = op.value("kind", "");
        const bool onDrive = kind == "rebuild" || kind == "copyback" || kind == "clear" || kind == "erase";
        if (onDrive && (op.value("target", -1) == id || op.value("source", -1) == id)) return true;
    }
    return false;
}

bool isSsd(const Json& d) { return d.value("media", "HDD") == "SSD"; }

// The moment the drive's alert is acted on, or false when it has none.
bool alertAt(const Json& d, uint64_t& at) {
    const Json* due = member(d, "smartCopybackAt");
    const Json* count = member(d, "predictiveFailures");
    if (!due || !due->is_number_integer() || due->get<int64_t>() < 0 || !count || !count->is_number_integer() ||
        count->get<int64_t>() <= 0)
        return false;
    at = due->get<uint64_t>();
    return true;
}

// The index in the spares of the hot spare the member's copyback may go to: dedicated to
// its array first, then a global one; it must be a hot spare with nothing running on it that
// the row rule lets take the member's row. -1 when there is none.
long spareFor(const Json& c, int arrayRef) {
    const Json& spares = listIn(configOf(c), "spares");
    const Json* array = nullptr;
    for (const Json& a : listIn(configOf(c), "arrays"))
        if (a.value("ref", -1) == arrayRef) array = &a;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < spares.size(); ++k) {
            const Json& to = listIn(spares[k], "dedicatedTo");
            bool dedicated = false;
            for (const Json& r : to) dedicated = dedicated || (r.is_number_integer() && r.get<int>() == arrayRef);
            if (pass == 0 ? !dedicated : !to.empty()) continue;
            const int id = spares[k].value("deviceId", -1);
            const Json* d = driveById(c, id);
            // The spare takes the member's row when the copy completes: the row rule holds now.
            if (!d || d->value("state", 0) != simpd::kHotSpare || busy(c, id) || !array ||
                simcfg::mayTakeRow(const_cast<Json&>(c), *array, *d) != sim::kStOk)
                continue;
            return static_cast<long>(k);
        }
    return -1;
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
    return !(props[32] & 0x01) && (props[32] & (isSsd(d) ? 0x20 : 0x02));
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
        const int ref = arrayRefOf(c, id);
        if (d.value("state", 0) != simpd::kOnline || ref < 0 || busy(c, id) || !smartCopybackOn(c, d)) continue;
        const long k = spareFor(c, ref);
        if (k < 0 || !admitted(c, id, listIn(configOf(c), "spares")[static_cast<size_t>(k)].value("deviceId", -1)))
            continue;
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
    Json& spares = controller["config"]["spares"];
    Json* spare = sim::findDrive(controller,
                                 static_cast<uint16_t>(spares[static_cast<size_t>(k)].value("deviceId", kNoDrive)));
    const Json record = spares[static_cast<size_t>(k)];
    spares.erase(static_cast<size_t>(k));
    // The spare is the copyback's destination now, held in state Copyback, no spare any more.
    if (simpd::startCopyback(system, controller, *spare, static_cast<uint16_t>(source.value("deviceId", kNoDrive))) ==
        sim::kStOk) {
        // The alert stands while its copy runs: the copy's end serves it (simops::finish).
        controller["backgroundOps"].back()["smart"] = true;
        return;
    }
    spares.insert(spares.begin() + k, record);
}

}  // namespace simsmart
