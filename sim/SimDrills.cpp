#include "sim/SimDrills.h"

#include <cstdio>
#include <ctime>
#include <set>
#include <utility>
#include <vector>

#include "sim/Carried.h"
#include "sim/ConfigState.h"
#include "sim/ReconstructionEnd.h"
#include "sim/Roles.h"
#include "sim/dcmd_bbu.h"
#include "sim/dcmd_cfg.h"
#include "sim/dcmd_ldprops.h"
#include "sim/dcmd_pdstate.h"
#include "sim/events.h"
#include "sim/security.h"
#include "sim/pd_smart.h"

namespace simdrill {
namespace {

using sim::Json;
using simcfg::guidOf;

constexpr uint16_t kMissing = 0xFFFF;
constexpr size_t kNone = static_cast<size_t>(-1);

Json& listOf(Json& owner, const char* key) {
    Json& l = owner[key];
    if (!l.is_array()) l = Json::array();
    return l;
}

bool inSlot(const Json& d, const Slot& s) {
    return d.value("enclosureId", 0xFFFF) == s.enclosure && d.value("slot", -1) == s.slot;
}

size_t indexIn(Json& list, const Slot& s) {
    for (size_t i = 0; i < list.size(); ++i)
        if (inSlot(list[i], s)) return i;
    return kNone;
}

// The drive last pulled from the slot (pulled drives are kept in the order they left).
size_t lastPulledIn(Json& pulled, const Slot& s) {
    for (size_t i = pulled.size(); i-- > 0;)
        if (inSlot(pulled[i], s)) return i;
    return kNone;
}

// The drive in the slot, or null with why not.
Json* driveIn(Json& c, const Slot& s, std::string& why) {
    Json& drives = listOf(c, "drives");
    size_t i = indexIn(drives, s);
    if (i != kNone) return &drives[i];
    why = "no drive in slot " + slotName(s);
    return nullptr;
}

uint32_t drillDriveEvent(Json& system, Json& c, const Json& d, sim::Event event) {
    return sim::logEvent(system, c, event, sim::pdEventArg(d), {simpd::slotText(d)});
}

// The drive's hot-spare record in the configuration (null when it has none).
Json spareRecordOf(Json& c, uint16_t id) {
    for (const Json& spare : listOf(c["config"], "spares"))
        if (spare.value("deviceId", -1) == id) return spare;
    return Json();
}

// The drive fails or leaves its slot: the work on it ends with it, failed, through the
// operations door.
void loseWork(Json& system, Json& c, uint16_t id) {
    for (long at = simops::findOnDrive(c, id); at >= 0; at = simops::findOnDrive(c, id))
        simops::finish(system, c, static_cast<size_t>(at), simops::Ending::kLost);
}

// The arrays and virtual drives that share data with `ref`: the array, every virtual
// drive on it and every array those span, until none is added.
void groupOf(Json& cfg, int ref, std::vector<Json*>& arrays, std::vector<Json*>& vds) {
    std::set<int> refs = {ref};
    for (size_t seen = 0; seen != refs.size();) {
        seen = refs.size();
        for (Json& v : listOf(cfg, "virtualDrives")) {
            bool on = false;
            for (const Json& r : v.value("arrays", Json::array())) on = on || refs.count(r.get<int>());
            if (on)
                for (const Json& r : v.value("arrays", Json::array())) refs.insert(r.get<int>());
        }
    }
    arrays.clear();
    vds.clear();
    for (Json& a : listOf(cfg, "arrays"))
        if (refs.count(a.value("ref", -1))) arrays.push_back(&a);
    for (Json& v : listOf(cfg, "virtualDrives"))
        for (const Json& r : v.value("arrays", Json::array()))
            if (refs.count(r.get<int>())) {
                vds.push_back(&v);
                break;
            }
}

// A hot spare moved off controller `c` is that controller's still, while nothing is written
// to it elsewhere (simrole::dropCarried ends the record).
Json spareHome(Json& c, const Json& spare) {
    Json home = simcfg::spareNamed(c, spare);
    home["libraryId"] = c.value("libraryId", 0u);
    return home;
}

// Whether the record is controller `c`'s.
bool spareHomeIs(const Json& c, const Json& home) {
    return home.is_object() && home.value("libraryId", 0u) == c.value("libraryId", 0u);
}

// The drive that holds each row of `array` by its serial number: the member there, or the
// pulled drive the row is missing ("" when none is known).
Json rowHolders(Json& c, const Json& array) {
    Json serials = Json::array();
    const Json& rows = array.value("drives", Json::array());
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string serial;
        if (const Json* d = rows[r].is_number_unsigned() ? sim::findDrive(c, rows[r].get<uint16_t>()) : nullptr)
            serial = d->value("serial", "");
        else
            for (const Json& p : listOf(c, "pulledDrives")) {
                const Json m = p.value("missingFrom", Json());
                if (m.is_object() && m.value("array", Json()) == array.value("ref", Json()) &&
                    m.value("row", kNone) == r)
                    serial = p.value("serial", "");
            }
        serials.push_back(serial);
    }
    return serials;
}

// What a member leaving row `row` of `array` (or a drive a running reconstruction adds,
// its row of the new layout) carries on its disk: its array's identity, its row, the state
// it left in and the array's number its data is current as of, `seq` (0 once a virtual drive
// on its array is still in use after it left: the next write is the others'), the number its
// record was last written with, `written`, and the
// configuration it belongs to (the arrays and virtual drives sharing data with its array,
// each row's holder named by serial, "holders";
// one caught by a reconstruction that had moved data is marked "reconstructing", its
// array's rows followed by those the reconstruction adds). An array takes its identity
// ("guid") when a member first leaves it.
Json onDiskOf(Json& c, Json& array, size_t row, int state, uint32_t seq, uint32_t written, uint64_t now) {
    Json& cfg = c["config"];
    std::vector<Json*> arrays, vds;
    groupOf(cfg, array.value("ref", -1), arrays, vds);
    std::string group;
    for (Json* a : arrays) {
        const std::string g = guidOf(c, *a);
        if (group.empty() || g < group) group = g;
    }
    Json config = {{"arrays", Json::array()}, {"virtualDrives", Json::array()}, {"spares", Json::array()}};
    for (Json* a : arrays) {
        Json copy = *a;
        copy.erase("revertTo");
        copy["sizeBlocks"] = simcfg::arraySize(c, *a);
        copy["holders"] = rowHolders(c, *a);
        config["arrays"].push_back(std::move(copy));
    }
    for (Json* v : vds) {
        bool onArray = false;
        for (const Json& r : v->value("arrays", Json::array())) onArray = onArray || r == array.value("ref", -1);
        if (onArray && v->value("state", 3) != 0) seq = 0;
        config["virtualDrives"].push_back(*v);
        const Json* op = simcfg::movedReconstruction(c, v->value("targetId", -1), now);
        if (!op) continue;
        config["virtualDrives"].back()["reconstructing"] = true;
        // Its array lies in two layouts: the rows the reconstruction adds follow the old ones.
        const Json& spans = simcfg::arr(*v, "arrays");
        for (Json& a : config["arrays"])
            if (!spans.empty() && a["ref"] == spans[0])
                for (const Json& added : simcfg::arr(*op, "addDrives")) a["drives"].push_back(added);
    }
    return Json{{"guid", group},         {"arrayGuid", array["guid"]},
                {"array", array["ref"]}, {"row", row},
                {"state", state},        {"seq", seq},
                {"written", written},    {"config", std::move(config)}};
}

// Puts a drive into its slot: it comes up unconfigured good. A drive that had failed
// stays unconfigured bad while the controller keeps the fail history; any other arrives
// with what it carries (simpd::arrive): its row, its spare's place, its JBOD state.
void plugIn(Json& system, Json& c, Json drive) {
    Json missing = drive.value("missingFrom", Json());
    Json spare = drive.value("spare", Json());
    Json onDisk = drive.value("onDisk", Json());
    const bool failed = drive.value("failed", false);
    const bool jbod = drive.value("jbod", false);
    for (const char* key : {"missingFrom", "spare", "preparedForRemoval", "locating", "onDisk", "failed", "jbod"})
        drive.erase(key);
    drive["spunUp"] = true;
    drive["sequence"] = (drive.value("sequence", 1) + 1) & 0xFFFF;
    const uint16_t id = static_cast<uint16_t>(drive.value("deviceId", kMissing));
    Json& drives = listOf(c, "drives");
    size_t at = 0;
    while (at < drives.size() && drives[at].value("deviceId", 0) < id) ++at;
    drives.insert(drives.begin() + static_cast<std::ptrdiff_t>(at), std::move(drive));
    Json& d = drives[at];
    // It comes up unconfigured good through the role door, keeping what it carries; the
    // insertion's event tells it.
    simrole::Leave up;
    up.logChange = false;
    up.keepsCarried = true;
    simrole::leave(system, c, d, up);
    drillDriveEvent(system, c, d, sim::Event::kPdInserted);

    // A drive that failed stays marked bad while the controller keeps the drives' fail history.
    if (failed && sim::propertyOn(c, "maintainPdFailHistory", true)) {
        simrole::Leave bad(simrole::Role::kUnconfiguredBad);
        bad.eventClass = sim::kEvWarning;
        simrole::leave(system, c, d, bad);
        return;
    }
    simpd::arrive(system, c, d,
                  Json{{"missingFrom", std::move(missing)},
                       {"spare", std::move(spare)},
                       {"onDisk", std::move(onDisk)},
                       {"jbod", jbod}});
}

// The place of controller `c` in the system.
unsigned controllerIndex(const Json& system, const Json& c) {
    auto list = system.find("controllers");
    if (list != system.end() && list->is_array())
        for (size_t i = 0; i < list->size(); ++i)
            if (&(*list)[i] == &c) return static_cast<unsigned>(i);
    return 0;
}

// A new drive of the same model as `old` on controller `ctrl`: its own serial number (the
// controller's place in it, so no two controllers make the same) and names, no errors,
// nothing configured.
Json newDriveLike(const Json& old, uint64_t clock, unsigned ctrl) {
    Json d = old;
    const uint16_t id = static_cast<uint16_t>(old.value("deviceId", 0));
    const unsigned generation = (old.value("sequence", 1u) + 1) & 0xFFFF;
    char tail[24];
    snprintf(tail, sizeof tail, "%02X%06X", ctrl,
             static_cast<unsigned>((clock * 2654435761u ^ (uint64_t(id) << 12) ^ generation) & 0xFFFFFF));
    d["serial"] = old.value("serial", std::string("NEW0")).substr(0, 4) + tail;
    // The drive's names move on by its generation, so no two drives share them.
    const uint64_t step = uint64_t(generation) << 32;
    unsigned long long wwn = 0;
    if (sscanf(old.value("wwn", std::string()).c_str(), "%llx", &wwn) == 1) {
        char text[24];
        snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(wwn + step));
        d["wwn"] = text;
    }
    if (old.value("interface", "") == "SAS") {
        Json addresses = Json::array();
        for (const Json& a : old.value("sasAddresses", Json::array()))
            addresses.push_back(a.is_number_unsigned() && a.get<uint64_t>() ? a.get<uint64_t>() + step : 0);
        d["sasAddresses"] = addresses;
    }
    for (const char* key : {"mediaErrors", "otherErrors", "predictiveFailures"}) d[key] = 0;
    for (const char* key : {"lastPredictiveFailureSeq", "dpm", "firmwareDownloads", "fwDownloadBlocked",
                            "primaryDefects", "grownDefects", "jbod"})
        d.erase(key);
    d["foreign"] = false;
    d["state"] = simpd::kUnconfiguredGood;
    d.erase("onDisk");
    d.erase("sealed");
    d.erase("failed");
    Json& security = d["security"];
    if (!security.is_object()) security = Json::object();
    for (const char* key : {"fdeEnabled", "secured", "locked", "foreignKey"}) security[key] = false;
    security.erase("keyId");
    return d;
}

Json* batteryOf(Json& c) {
    auto it = c.find("battery");
    return it != c.end() && it->is_object() ? &*it : nullptr;
}

// A gas gauge's fully charged (0x20) and fully discharged (0x10) flags follow the charge.
void setGaugeCharged(Json& b, bool charged) {
    if (!b.contains("gasGaugeStatus") || b.value("typeCode", 4) == 6) return;
    const uint32_t gauge = b.value("gasGaugeStatus", 0u) & ~0x30u;
    b["gasGaugeStatus"] = gauge | (charged ? 0x20u : 0x10u);
}

// A learn cut short by the pack ends through the door: failed by a dead pack, aborted by a new one.
void stopLearnCycle(Json& system, Json& c, simops::Ending how) {
    for (long at = simops::find(c, simops::Op::kLearn, 0); at >= 0; at = simops::find(c, simops::Op::kLearn, 0))
        simops::finish(system, c, static_cast<size_t>(at), how);
}

}  // namespace

bool parseSlot(const std::string& text, Slot& out) {
    size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    auto number = [](const std::string& s, unsigned long max, unsigned long& v) {
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        v = std::stoul(s);
        return v <= max;
    };
    unsigned long encl = 0xFFFF, slot = 0;
    std::string e = text.substr(0, colon);
    if (!e.empty() && !number(e, 0xFFFF, encl)) return false;
    if (!number(text.substr(colon + 1), 0xFF, slot)) return false;
    out.enclosure = static_cast<uint16_t>(encl);
    out.slot = static_cast<uint8_t>(slot);
    return true;
}

std::string slotName(const Slot& s) {
    return (s.enclosure == 0xFFFF ? std::string() : std::to_string(s.enclosure)) + ":" + std::to_string(s.slot);
}

std::string failDrive(Json& system, Json& c, const Slot& s) {
    std::string why;
    Json* found = driveIn(c, s, why);
    if (!found) return why;
    Json& d = *found;
    const int state = d.value("state", 0);
    const uint16_t id = static_cast<uint16_t>(d.value("deviceId", kMissing));
    std::string failed = "the drive in slot " + slotName(s) + " has already failed";
    if (Json* array = simcfg::arrayOf(c, id)) {
        if (state != simpd::kOnline && state != simpd::kRebuild && state != simpd::kOffline &&
            state != simpd::kCopyback)
            return failed;
        loseWork(system, c, id);
        simrole::Take t(simrole::Role::kMember, array);
        t.state = simpd::kFailed;
        t.eventClass = sim::kEvCritical;
        // A member that fails keeps its row: no rule.
        static_cast<void>(simrole::take(system, c, d, t));
        simpd::replaceWithSpare(system, c, *array, d);
        simpd::refreshVdStates(system, c);
        return "";
    }
    // A drive a reconstruction adds fails in its row of the new layout, as a member does.
    if (simops::failHeld(system, c, d)) {
        simpd::refreshVdStates(system, c);
        return "";
    }
    if (state == simpd::kUnconfiguredGood || state == simpd::kJbod || state == simpd::kCopyback ||
        simops::holds(c, id)) {
        loseWork(system, c, id);
    } else if (state != simpd::kHotSpare) {
        return failed;
    }
    // A failed drive holds no role: its spare's place and any configuration it carried go.
    simrole::Leave l(simrole::Role::kUnconfiguredBad);
    l.eventClass = sim::kEvCritical;
    simrole::leave(system, c, d, l);
    return "";
}

std::string removeDrive(Json& system, Json& c, const Slot& s) {
    std::string why;
    Json* found = driveIn(c, s, why);
    if (!found) return why;
    Json& d = *found;
    const int state = d.value("state", 0);
    const uint16_t id = static_cast<uint16_t>(d.value("deviceId", kMissing));
    // The array's number it holds: the array's while online (a drive a reconstruction adds,
    // its array's), the one it held when it went offline in its row straight from online,
    // else none.
    const Json* member = simcfg::arrayOf(c, id);
    uint32_t seq = state == simpd::kOffline ? d.value("heldSeq", 0u) : 0;
    if (state == simpd::kOnline && member) seq = simcfg::arraySeq(*member);
    // Its record was last written with the array's number while the controller wrote to it
    // (online, rebuilding), else when it was lost in its row straight from online.
    uint32_t written = seq;
    if (state == simpd::kRebuild && member) written = simcfg::arraySeq(*member);
    const uint32_t removedAt = drillDriveEvent(system, c, d, sim::Event::kPdRemoved);
    loseWork(system, c, id);
    Json away = Json::object();
    const Json* array = simcfg::arrayOf(c, id);
    // A member's row stays empty: the drive is missing and carries its configuration away.
    // A drive a reconstruction adds leaves its row of the new layout so, to take it back.
    int ref = array ? array->value("ref", -1) : -1;
    size_t row = kNone;
    if (!array && simops::leaveHeldRow(system, c, id, ref, row))
        away["missingFrom"] = Json{{"array", ref}, {"row", row}};
    if (array) {
        const Json& rows = (*array)["drives"];
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r] == id) row = r;
        if (row != kNone) away["missingFrom"] = Json{{"array", ref}, {"row", row}};
    } else if (state == simpd::kHotSpare) {
        away["spare"] = spareRecordOf(c, id);
    } else if (state == simpd::kJbod) {
        away["jbod"] = true;
    }
    // The drive leaves its row, its spare's place or its foreign configuration through the
    // role door; a removal changes no drive state, so none is logged.
    if (array || state == simpd::kHotSpare || d.value("foreign", false)) {
        simrole::Leave out;
        out.logChange = false;
        out.keepsCarried = true;
        simrole::leave(system, c, d, out);
    }
    // The row it leaves empty was lost with its removal: spares serve rows in that order.
    if (row != kNone) away["lostAt"] = removedAt;
    // A drive that had failed is known for it when it comes back.
    if (state == simpd::kFailed || state == simpd::kUnconfiguredBad) away["failed"] = true;
    Json& drives = c["drives"];
    const size_t at = indexIn(drives, s);
    Json pulled = std::move(d);
    for (auto it = away.begin(); it != away.end(); ++it) pulled[it.key()] = it.value();
    drives.erase(at);
    Json& pulledList = listOf(c, "pulledDrives");
    pulledList.push_back(std::move(pulled));
    if (row == kNone) return "";
    // The drive's array, found anew: a change may have moved it.
    auto arrayRef = [&]() -> Json* {
        for (Json& a : listOf(c["config"], "arrays"))
            if (a.value("ref", -2) == ref) return &a;
        return nullptr;
    };
    const uint64_t now = system.value("clock", uint64_t(0));
    // Its disk carries the configuration as it left, a reconstruction its leaving fails still in it;
    // whether its data is current, as its virtual drives stand once it is gone.
    Json* from = arrayRef();
    if (state == simpd::kOnline && !array && from) written = seq = simcfg::arraySeq(*from);
    const Json asLeft = from ? onDiskOf(c, *from, row, state, seq, written, now) : Json();
    simpd::refreshVdStates(system, c);
    from = arrayRef();
    if (!from) return "";
    Json& back = pulledList.back();
    back["onDisk"] = onDiskOf(c, *from, row, state, seq, written, now);
    back["onDisk"]["config"] = asLeft["config"];
    // A row of the new layout is the reconstruction's to give back.
    if (!array) return "";
    // The copy back the drive fed gave its row to the new drive in the spare's old slot.
    if ((*from)["drives"][row] != kMissing) {
        back.erase("missingFrom");
        return "";
    }
    // A hot spare takes the empty row of a drive no longer there (no drive is left to be
    // made bad); the drive then takes the row back no more, but nothing writes the
    // configuration it carries (another controller finds it foreign).
    const bool inUse = state == simpd::kOnline || state == simpd::kRebuild || state == simpd::kCopyback;
    if (inUse && simops::autoRebuild(c) && simpd::rebuildable(c, *from) && simops::takeRow(system, c, *from, row))
        back.erase("missingFrom");
    return "";
}

std::string insertDrive(Json& system, Json& c, const Slot& s) {
    if (indexIn(listOf(c, "drives"), s) != kNone) return "slot " + slotName(s) + " holds a drive";
    Json& pulled = listOf(c, "pulledDrives");
    size_t p = lastPulledIn(pulled, s);
    if (p == kNone) return "no drive was removed from slot " + slotName(s);
    Json drive = std::move(pulled[p]);
    pulled.erase(p);
    simsec::powerUp(c, drive);
    plugIn(system, c, std::move(drive));
    return "";
}

std::string replaceDrive(Json& system, Json& c, const Slot& s) {
    if (indexIn(listOf(c, "drives"), s) != kNone) {
        std::string why = removeDrive(system, c, s);
        if (!why.empty()) return why;
    }
    Json& pulled = listOf(c, "pulledDrives");
    size_t p = lastPulledIn(pulled, s);
    if (p == kNone) return "no drive in slot " + slotName(s);
    Json old = std::move(pulled[p]);
    pulled.erase(p);
    plugIn(system, c, newDriveLike(old, system.value("clock", uint64_t(0)), controllerIndex(system, c)));
    return "";
}

std::string moveDrive(Json& system, Json& from, Json& to, const Slot& s) {
    if (&from == &to) return "the drive is on that controller";
    if (indexIn(listOf(to, "drives"), s) != kNone)
        return "slot " + slotName(s) + " of the other controller holds a drive";
    if (s.enclosure != 0xFFFF && !sim::findEnclosure(to, s.enclosure))
        return "the other controller has no enclosure " + std::to_string(s.enclosure);
    if (indexIn(listOf(from, "drives"), s) != kNone) {
        std::string why = removeDrive(system, from, s);
        if (!why.empty()) return why;
    }
    Json& pulled = listOf(from, "pulledDrives");
    const size_t p = lastPulledIn(pulled, s);
    if (p == kNone) return "no drive in slot " + slotName(s);
    Json drive = std::move(pulled[p]);
    pulled.erase(p);
    simsec::unseal(drive);
    // What it was here stays this controller's: a hot spare is one again should it come
    // back with nothing written elsewhere. Its row a member finds by what its disk carries.
    if (drive.value("spare", Json()).is_object()) drive["spareHome"] = spareHome(from, drive["spare"]);
    for (const char* key : {"missingFrom", "spare"}) drive.erase(key);
    if (spareHomeIs(to, drive.value("spareHome", Json()))) {
        if (Json back = simcfg::spareRead(to, drive["spareHome"]); back.is_object()) drive["spare"] = std::move(back);
        drive.erase("spareHome");
    }
    // The drive takes a device id the controller does not use.
    std::set<int> used;
    for (const char* key : {"drives", "pulledDrives", "enclosures"})
        for (const Json& e : listOf(to, key))
            if (e.contains("deviceId")) used.insert(e["deviceId"].get<int>());
    int id = drive.value("deviceId", 0);
    while (used.count(id)) id = (id + 1) % kMissing;
    drive["deviceId"] = id;
    if (const Json* e = s.enclosure != 0xFFFF ? sim::findEnclosure(to, s.enclosure) : nullptr)
        drive["enclosureIndex"] = e->value("index", 0);
    // It lost its power on the way, as a pulled drive does.
    simsec::powerUp(to, drive);
    plugIn(system, to, std::move(drive));
    return "";
}

std::string predictFailure(Json& system, Json& c, const Slot& s) {
    std::string why;
    Json* found = driveIn(c, s, why);
    if (!found) return why;
    Json& d = *found;
    if (d.value("state", 0) == simpd::kFailed) return "the drive in slot " + slotName(s) + " has failed";
    uint32_t seq = drillDriveEvent(system, c, d, sim::Event::kPredictiveFailure);
    d["predictiveFailures"] = d.value("predictiveFailures", 0u) + 1;
    d["lastPredictiveFailureSeq"] = seq;
    simsmart::alert(system, c, d);
    return "";
}

std::string failBattery(Json& system, Json& c) {
    Json* b = batteryOf(c);
    if (!b || !b->value("present", false)) return "the controller has no battery";
    if (b->value("failed", false)) return "the battery has already failed";
    // The status word the firmware reports for a dead pack: pack missing, replacement
    // required and remaining capacity low, with low voltage on a gas-gauge pack (types 1,
    // 3, 4, 5); replacement required and about to fail on another kind. The pack stays.
    const int type = b->value("typeCode", 4);
    const uint32_t status = type == 2 ? 0x00000C01 : type >= 1 && type <= 5 ? 0x00000C03 : 0x00008400;
    (*b)["failed"] = true;
    (*b)["fwStatus"] = status;
    for (const char* key : {"chargePercent", "absoluteChargePercent", "remainingMah"}) (*b)[key] = 0;
    setGaugeCharged(*b, false);
    sim::logEvent(system, c, sim::Event::kBatteryFailed);
    stopLearnCycle(system, c, simops::Ending::kFailed);
    simld::refreshCachePolicies(system, c);
    return "";
}

std::string replaceBattery(Json& system, Json& c) {
    Json* b = batteryOf(c);
    if (!b) return "the controller has no battery";
    const uint64_t now = system.value("clock", uint64_t(0));
    Json& p = *b;
    p["present"] = true;
    p.erase("failed");
    p["fwStatus"] = 0;
    p["chargePercent"] = 100;
    p["absoluteChargePercent"] = 100;
    if (p.contains("fullCapacityMah")) p["remainingMah"] = p.value("fullCapacityMah", 0);
    setGaugeCharged(p, true);
    p["cycleCount"] = 0;
    p["sleeping"] = false;
    p["sealed"] = false;
    if (p.contains("serial")) p["serial"] = (p.value("serial", 0) + 1) & 0xFFFF;
    time_t t = static_cast<time_t>(now);
    struct tm day;
    gmtime_r(&t, &day);
    char date[16];
    snprintf(date, sizeof date, "%04d/%02d/%02d", (day.tm_year + 1900) % 10000, (day.tm_mon + 1) % 100,
             day.tm_mday % 100);
    p["manufactureDate"] = date;
    simbbu::scheduleLearn(c, now + p.value("learnPeriodSec", uint64_t(28 * 86400)));
    stopLearnCycle(system, c, simops::Ending::kAborted);
    sim::logEvent(system, c, sim::Event::kBatteryReplaced);
    simld::refreshCachePolicies(system, c);
    return "";
}

}  // namespace simdrill
