// What a drive carries of the configuration it left (sim/Carried.h).
#include "sim/Carried.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/ConfigState.h"
#include "sim/events.h"

namespace simcfg {

namespace {

constexpr uint16_t kMissingRow = 0xFFFF;
constexpr uint32_t kVdStateChangeCode = 0x0051;
constexpr size_t kVdStateArgBytes = 12;  // target id, 3 bytes, previous state, new state

sim::Json& foreignListOf(sim::Json& c) {
    if (!c.contains("foreignConfigs") || !c["foreignConfigs"].is_array()) c["foreignConfigs"] = sim::Json::array();
    return c["foreignConfigs"];
}

// The argument bytes of a logged event (its hexadecimal text), as far as they read.
std::vector<uint8_t> argBytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) {
        const std::string two = hex.substr(at, 2);
        if (two.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) break;
        out.push_back(static_cast<uint8_t>(std::stoul(two, nullptr, 16)));
    }
    return out;
}

// Whether the event ends the virtual drives of `targets` it names (a deletion, a clear),
// which it then takes out of them: a later virtual drive with such a target id is another.
bool endsTargets(const sim::Json& e, std::set<int>& targets) {
    const uint32_t code = e.value("code", 0u);
    if (code == sim::eventEntry(sim::Event::kConfigCleared).code) {
        targets.clear();
        return true;
    }
    if (code != sim::eventEntry(sim::Event::kVdDeleted).code) return false;
    const std::vector<uint8_t> args = argBytes(e.value("args", ""));
    return !args.empty() && targets.erase(args[0]) > 0;
}

}  // namespace

bool writtenSince(const sim::Json& c, const std::set<int>& of, uint32_t since) {
    static const sim::Json none = sim::Json::object();
    const auto events = c.find("events");
    const sim::Json& log = arr(events != c.end() ? *events : none, "log");
    if (log.empty() || log[0].value("seq", 0u) > since) return true;
    std::set<int> targets = of;
    uint64_t from = 0;  // the moment of the first event after `since`
    for (const auto& e : log) {
        if (e.value("seq", 0u) <= since) continue;
        if (from == 0) from = e.value("time", uint64_t(0));
        if (endsTargets(e, targets) && targets.empty()) return false;
        if (e.value("code", 0u) != kVdStateChangeCode) continue;
        const std::vector<uint8_t> args = argBytes(e.value("args", ""));
        if (args.empty() || !targets.count(args[0])) continue;
        if (args.size() < kVdStateArgBytes || (args[8] | args[9] | args[10] | args[11]) != 0) return true;
        // It went offline only after time had passed in use.
        if ((args[4] | args[5] | args[6] | args[7]) != 0 && e.value("time", uint64_t(0)) > from) return true;
    }
    return false;
}

bool dataCurrent(const sim::Json& c, const sim::Json& onDisk) {
    if (!onDisk.is_object() || !onDisk.value("current", false)) return false;
    if (!onDisk.contains("leftAt")) return true;
    const uint32_t leftAt = onDisk.value("leftAt", 0u);
    std::set<int> targets;
    auto config = onDisk.find("config");
    if (config != onDisk.end())
        for (const auto& v : arr(*config, "virtualDrives")) {
            const sim::Json target = v.value("targetId", sim::Json());
            if (target.is_number_integer()) targets.insert(target.get<int>());
        }
    auto events = c.find("events");
    if (events == c.end()) return false;
    const sim::Json& log = arr(*events, "log");
    // A log that no longer reaches back to the drive's removal tells nothing: not current.
    if (log.empty() || log[0].value("seq", 0u) > leftAt) return false;
    for (const auto& e : log) {
        if (e.value("seq", 0u) <= leftAt) continue;
        if (endsTargets(e, targets) && targets.empty()) return true;
        if (e.value("code", 0u) != kVdStateChangeCode) continue;
        // The virtual drive and its new state; one whose new state does not read came back too.
        const std::vector<uint8_t> args = argBytes(e.value("args", ""));
        if (args.empty() || !targets.count(args[0])) continue;
        if (args.size() < kVdStateArgBytes || (args[8] | args[9] | args[10] | args[11]) != 0) return false;
    }
    return true;
}

void offerForeign(sim::Json& c, sim::Json& drive, sim::Json onDisk) {
    const uint16_t id = drive.value("deviceId", kMissingRow);
    onDisk["current"] = dataCurrent(c, onDisk);
    onDisk.erase("leftAt");
    sim::Json& list = foreignListOf(c);
    sim::Json* fc = nullptr;
    for (auto& f : list)
        if (f.value("guid", "") == onDisk.value("guid", "")) fc = &f;
    if (!fc) {
        sim::Json config = onDisk.value("config", sim::Json::object());
        for (auto& a : config["arrays"])
            for (auto& row : a["drives"]) row = kMissingRow;
        list.push_back(sim::Json{{"guid", onDisk.value("guid", "")}, {"config", std::move(config)}});
        fc = &list.back();
    }
    const sim::Json where = onDisk["row"];
    for (auto& a : (*fc)["config"]["arrays"]) {
        if (a["ref"] != onDisk["array"]) continue;
        sim::Json& rows = a["drives"];
        // A second copy of a row that a drive already holds is no member, but its disk still
        // carries it: taken elsewhere, the drive offers it there.
        if (!where.is_number_unsigned() || where.get<size_t>() >= rows.size() ||
            rows[where.get<size_t>()] != kMissingRow)
            break;
        const size_t row = where.get<size_t>();
        rows[row] = id;
        drive["foreign"] = true;
        drive["onDisk"] = std::move(onDisk);
        return;
    }
    drive["onDisk"] = std::move(onDisk);
}

void withdrawForeign(sim::Json& c, sim::Json& drive) {
    if (!drive.contains("onDisk")) return;
    const uint16_t id = drive.value("deviceId", kMissingRow);
    sim::Json& list = foreignListOf(c);
    const std::string guid = drive["onDisk"].value("guid", "");
    for (size_t f = 0; f < list.size(); ++f) {
        if (list[f].value("guid", "") != guid) continue;
        bool held = false;
        for (auto& a : list[f]["config"]["arrays"])
            for (auto& row : a["drives"]) {
                if (row == id) row = kMissingRow;
                held = held || row != kMissingRow;
            }
        if (!held) list.erase(list.begin() + static_cast<std::ptrdiff_t>(f--));
    }
    drive["foreign"] = false;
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
