/*
 * Works out which idle drives fall due while the clock moves from one moment to another, and spins
 * them down in time order. A first pass over the drives sets or drops each one's idle mark, wakes
 * those in use and collects the due moments; a second applies them with the system clock set to
 * each, so that every event is logged at its own time, then puts the clock back. The idle marks
 * live in the state and carry the wait from call to call.
 */
#include "sim/spin_down.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/events.h"

namespace simpower {

namespace {

constexpr int kUnconfiguredGood = 0, kHotSpare = 2, kRebuild = 20, kOnline = 24, kCopyback = 32, kJbod = 64;

bool setting(const sim::Json& props, const char* key) {
    auto it = props.find(key);
    if (it == props.end()) return false;
    // Numbers count as booleans do, 0 off and others on; a text or null is off.
    return it->is_boolean() ? it->get<bool>() : it->is_number() && it->get<int>() != 0;
}

// Drives an operation of their own keeps busy while their state says idle: a clear or an
// erase, a copyback's source and destination. (A rebuilding drive's state is not idle.)
std::set<uint16_t> busyDrives(const sim::Json& c) {
    std::set<uint16_t> busy;
    auto ops = c.find("backgroundOps");
    if (ops == c.end() || !ops->is_array()) return busy;
    for (const auto& op : *ops) {
        const std::string kind = op.value("kind", "");
        if (kind != "copyback" && kind != "clear" && kind != "erase") continue;
        busy.insert(static_cast<uint16_t>(op.value("target", 0xFFFFu)));
        if (op.contains("source")) busy.insert(static_cast<uint16_t>(op.value("source", 0xFFFFu)));
    }
    return busy;
}

}  // namespace

void spinDownIdle(sim::Json& system, sim::Json& c, uint64_t now, uint64_t until) {
    auto drives = c.find("drives");
    if (drives == c.end() || !drives->is_array()) return;
    const sim::Json props = c.value("properties", sim::Json::object());
    // A missing "spinDown" counts as supported, a missing "spinDownUnconfigured" as off.
    if (!c.value("info", sim::Json::object()).value("spinDown", true) || !setting(props, "spinDownUnconfigured"))
        return;
    const bool spares = !setting(props, "hotSpareSpinDownDisabled");
    const uint64_t after = uint64_t(props.value("spinDownTime", 30)) * 60;
    const std::set<uint16_t> busy = busyDrives(c);
    std::vector<std::pair<uint64_t, size_t>> due;  // moment, drive
    for (size_t i = 0; i < drives->size(); ++i) {
        sim::Json& d = (*drives)[i];
        const int state = d.value("state", kUnconfiguredGood);
        const bool up = d.value("spunUp", true);
        const bool idle = !d.value("preparedForRemoval", false) && !busy.count(d.value("deviceId", 0xFFFFu)) &&
                          (state == kUnconfiguredGood || (spares && state == kHotSpare));
        if (!idle || !up) {
            // A broken idle spell is forgotten, so the next one starts a full wait.
            d.erase("idleSince");
            if (!up && (state == kOnline || state == kRebuild || state == kCopyback || state == kJbod)) {
                d["spunUp"] = true;
                sim::logEvent(system, c, sim::Event::kSpunUp, sim::pdEventArg(d));
            }
            continue;
        }
        const uint64_t since = d.value("idleSince", now);
        d["idleSince"] = since;
        // Never before `now`: idle since 1000 with 1800 seconds to wait gives 2800, but 3000 when
        // `now` is 3000.
        const uint64_t at = since + after > now ? since + after : now;
        if (at <= until) due.emplace_back(at, i);
    }
    // Stable, so drives due at one moment keep their list order.
    std::stable_sort(due.begin(), due.end(),
                     [](const std::pair<uint64_t, size_t>& a, const std::pair<uint64_t, size_t>& b) {
                         return a.first < b.first;
                     });
    // Saved before the loop overwrites it; `now` stands in for a missing clock.
    const sim::Json clock = system.value("clock", sim::Json(now));
    for (const auto& [at, i] : due) {
        sim::Json& d = (*drives)[i];
        d["spunUp"] = false;
        d.erase("idleSince");
        system["clock"] = at;
        sim::logEvent(system, c, sim::Event::kSpunDown, sim::pdEventArg(d));
    }
    if (!due.empty()) system["clock"] = clock;
}

}  // namespace simpower
