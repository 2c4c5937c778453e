// What a drive carries of the configuration it left (sim/Carried.h).
#include "sim/Carried.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/ConfigState.h"
#include "sim/events.h"

namespace simcfg {

namespace {

constexpr uint16_t kMissingRow = 0xFFFF;

sim::Json& foreignListOf(sim::Json& c) {
    if (!c.contains("foreignConfigs") || !c["foreignConfigs"].is_array()) c["foreignConfigs"] = sim::Json::array();
    return c["foreignConfigs"];
}

// Whether a virtual drive on array `ref` is in use (not offline).
bool inUse(const sim::Json& c, const sim::Json& ref) {
    for (const auto& v : arr(configIn(c), "virtualDrives"))
        for (const auto& r : arr(v, "arrays"))
            if (r == ref && v.value("state", 3) != 0) return true;
    return false;
}

// Whether a present drive (not `but`) offers the foreign configuration `guid`: unconfigured,
// carrying it, its array not the controller's.
bool offers(const sim::Json& c, const sim::Json& d, const std::string& guid, const sim::Json* but) {
    const auto onDisk = d.find("onDisk");
    if (&d == but || onDisk == d.end() || !onDisk->is_object() || onDisk->value("guid", "") != guid ||
        d.value("state", 0) != 0)
        return false;
    for (const auto& a : arr(configIn(c), "arrays"))
        if (a.value("guid", sim::Json()) == onDisk->value("arrayGuid", sim::Json())) return false;
    return true;
}

// The foreign configuration `guid` built again from the drives present that offer it (not
// `but`): from the newest record, each row to the newest of its drives (the current data,
// then its holder, at a tie) that the record does not name another drive in. It goes when
// no drive is left.
void gatherForeign(sim::Json& c, const std::string& guid, const sim::Json* but) {
    sim::Json& list = foreignListOf(c);
    size_t at = 0;
    while (at < list.size() && list[at].value("guid", "") != guid) ++at;
    std::vector<sim::Json*> drives;
    for (sim::Json& d : c["drives"])
        if (offers(c, d, guid, but)) drives.push_back(&d);
    if (drives.empty()) {
        if (at < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        return;
    }
    // The newest record first; at a tie the current data, then a drive holding its row.
    std::stable_sort(drives.begin(), drives.end(), [](const sim::Json* x, const sim::Json* y) {
        const sim::Json &dx = (*x)["onDisk"], &dy = (*y)["onDisk"];
        if (recordSeq(dx) != recordSeq(dy)) return recordSeq(dx) > recordSeq(dy);
        if (carriedSeq(dx) != carriedSeq(dy)) return carriedSeq(dx) > carriedSeq(dy);
        return x->value("foreign", false) && !y->value("foreign", false);
    });
    if (at == list.size()) list.push_back(sim::Json{{"guid", guid}});
    sim::Json& fc = list[at];
    fc["config"] = (*drives[0])["onDisk"].value("config", sim::Json::object());
    // Who the newest record names in each row; the configuration offered names its drives.
    std::vector<sim::Json> holders;
    for (auto& a : fc["config"]["arrays"]) {
        holders.push_back(a.value("holders", sim::Json::array()));
        a.erase("holders");
        for (auto& row : a["drives"]) row = kMissingRow;
    }
    for (sim::Json* d : drives) {
        (*d)["foreign"] = false;
        const sim::Json& onDisk = (*d)["onDisk"];
        const sim::Json where = onDisk.value("row", sim::Json());
        for (size_t k = 0; k < holders.size(); ++k) {
            sim::Json& a = fc["config"]["arrays"][k];
            sim::Json& rows = a["drives"];
            if (a["ref"] != onDisk.value("array", sim::Json()) || !where.is_number_unsigned() ||
                where.get<size_t>() >= rows.size() || rows[where.get<size_t>()] != kMissingRow)
                continue;
            // A row the newest record gave another drive is not this one's.
            const std::string named = where.get<size_t>() < holders[k].size() &&
                                              holders[k][where.get<size_t>()].is_string()
                                          ? holders[k][where.get<size_t>()].get<std::string>()
                                          : "";
            if (!named.empty() && named != d->value("serial", "")) continue;
            rows[where.get<size_t>()] = d->value("deviceId", kMissingRow);
            (*d)["foreign"] = true;
            break;
        }
    }
}

}  // namespace

uint32_t arraySeq(const sim::Json& array) { return array.value("seq", 1u); }

void raiseSeqs(sim::Json& c, const std::set<int>& changed) {
    auto cfg = c.find("config");
    if (cfg == c.end() || !cfg->is_object() || !cfg->contains("arrays")) return;
    for (sim::Json& a : (*cfg)["arrays"]) {
        bool raise = changed.count(a.value("ref", -1)) > 0;
        const bool used = inUse(c, a["ref"]);
        for (const auto& id : arr(a, "drives")) {
            sim::Json* d = id.is_number_unsigned() ? sim::findDrive(c, id.get<uint16_t>()) : nullptr;
            if (!d) continue;
            // A member lost in its row that holds the array's number misses the writes in use;
            // a row taken is a change the drives that left it missed.
            raise = raise || (used && (d->value("heldSeq", 0u) == arraySeq(a) || d->value("tookRow", false)));
            d->erase("tookRow");
        }
        if (raise) a["seq"] = arraySeq(a) + 1;
    }
}

uint32_t carriedSeq(const sim::Json& onDisk) { return onDisk.is_object() ? onDisk.value("seq", 0u) : 0; }

uint32_t recordSeq(const sim::Json& onDisk) {
    return onDisk.is_object() ? onDisk.value("written", carriedSeq(onDisk)) : 0;
}

bool carriesCurrent(const sim::Json& array, const sim::Json& onDisk) { return carriedSeq(onDisk) == arraySeq(array); }

uint32_t newestCarried(sim::Json& c, const sim::Json& array) {
    uint32_t newest = 0;
    for (const auto& id : arr(array, "drives"))
        if (const sim::Json* d = id.is_number_unsigned() ? sim::findDrive(c, id.get<uint16_t>()) : nullptr)
            if (d->value("foreign", false)) newest = std::max(newest, carriedSeq(d->value("onDisk", sim::Json())));
    return newest;
}

void offerForeign(sim::Json& c, sim::Json& drive, sim::Json onDisk) {
    const std::string guid = onDisk.value("guid", "");
    drive["onDisk"] = std::move(onDisk);
    gatherForeign(c, guid, nullptr);
}

void forgetForeign(sim::Json& c, const std::string& guid) {
    for (sim::Json& d : c["drives"])
        if (offers(c, d, guid, nullptr)) {
            d["foreign"] = false;
            d.erase("onDisk");
        }
}

void withdrawForeign(sim::Json& c, sim::Json& drive) {
    const std::string guid = drive.value("onDisk", sim::Json::object()).value("guid", "");
    drive["foreign"] = false;
    for (const auto& f : foreignListOf(c))
        if (f.value("guid", "") == guid) {
            gatherForeign(c, guid, &drive);
            return;
        }
}

namespace {

// Where row `row` of an array stands once the rows `gone` went: kMissingRow when it went too.
size_t rowAfter(size_t row, const std::set<size_t>& gone) {
    if (gone.count(row)) return kMissingRow;
    size_t before = 0;
    for (size_t g : gone) before += g < row ? 1 : 0;
    return row - before;
}

// A place {"array"/"arrayGuid", "row"} in the array follows it; false when its row went.
bool follows(sim::Json& place, const std::set<size_t>& gone) {
    const size_t row = rowAfter(place.value("row", size_t(kMissingRow)), gone);
    if (row == kMissingRow) return false;
    place["row"] = row;
    return true;
}

}  // namespace

void rowsTakenOut(sim::Json& c, const sim::Json& array, const std::set<size_t>& gone) {
    const sim::Json ref = array.value("ref", sim::Json());
    const sim::Json guid = array.value("guid", sim::Json());
    auto carries = [&](const sim::Json& d) {
        const sim::Json onDisk = d.value("onDisk", sim::Json());
        return !d.value("foreign", false) && onDisk.is_object() && !guid.is_null() && onDisk["arrayGuid"] == guid;
    };
    for (const bool present : {true, false}) {
        auto all = c.find(present ? "drives" : "pulledDrives");
        if (all == c.end() || !all->is_array()) continue;
        for (sim::Json& d : *all) {
            if (d.contains("missingFrom") && d["missingFrom"].value("array", sim::Json()) == ref &&
                !follows(d["missingFrom"], gone))
                d.erase("missingFrom");
            if (!carries(d) || d["onDisk"].value("rowGone", false) || follows(d["onDisk"], gone)) continue;
            if (present) d.erase("onDisk");
            else d["onDisk"]["rowGone"] = true;
        }
    }
}

void arraysDeleted(sim::Json& c, const sim::Json& arrays) {
    std::set<uint16_t> refs;
    std::set<std::string> guids;
    for (const auto& a : arrays) {
        refs.insert(a.value("ref", uint16_t(kMissingRow)));
        const sim::Json guid = a.value("guid", sim::Json());
        if (guid.is_string()) guids.insert(guid.get<std::string>());
    }
    auto present = c.find("drives");
    if (present != c.end() && present->is_array())
        for (sim::Json& d : *present) {
            const sim::Json onDisk = d.value("onDisk", sim::Json());
            const sim::Json guid = onDisk.is_object() ? onDisk.value("arrayGuid", sim::Json()) : sim::Json();
            if (!d.value("foreign", false) && guid.is_string() && guids.count(guid.get<std::string>()))
                d.erase("onDisk");
        }
    auto pulled = c.find("pulledDrives");
    if (pulled != c.end() && pulled->is_array())
        for (sim::Json& d : *pulled) {
            const sim::Json m = d.value("missingFrom", sim::Json());
            const sim::Json ref = m.is_object() ? m.value("array", sim::Json()) : sim::Json();
            if (ref.is_number_unsigned() && refs.count(ref.get<uint16_t>())) d.erase("missingFrom");
        }
}

}  // namespace simcfg
