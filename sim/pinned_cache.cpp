/*
 * Keeps the controller's "preservedCache" list as a set of target ids: going offline adds one,
 * coming back or deletion takes it out, and a cleared configuration logs the ids and drops the
 * whole key. The queries read the same list, so a single entry is enough to refuse a new
 * configuration.
 */
#include "sim/pinned_cache.h"

#include "sim/ConfigState.h"
#include "sim/events.h"

namespace simcache {

namespace {

constexpr uint8_t kPinnedWriteBack = 0x01;  // cache policy bit of write back

bool holds(const sim::Json& list, uint8_t target) {
    // Compared at 32 bits, so an entry of 0x105 does not pass for target 5.
    for (const auto& t : list)
        if (t.is_number_unsigned() && t.get<uint32_t>() == target) return true;
    return false;
}

}  // namespace

void vdStateChanged(sim::Json& c, const sim::Json& vd, int from, int to) {
    const uint8_t target = static_cast<uint8_t>(vd.value("targetId", 0));
    if (to == 0 && from != 0) {
        if ((simcfg::currentCacheOf(vd) & kPinnedWriteBack) == 0) return;
        // A missing key comes into being here as null, which the next line turns into an empty
        // list.
        sim::Json& list = c["preservedCache"];
        if (!list.is_array()) list = sim::Json::array();
        if (holds(list, target)) return;
        list.push_back(target);
    } else if (from == 0 && to != 0) {
        // A change between two states other than 0 reaches neither branch and leaves the list
        // alone.
        forget(c, target);
    }
}

void forget(sim::Json& c, uint8_t targetId) {
    auto it = c.find("preservedCache");
    if (it == c.end() || !it->is_array() || !holds(*it, targetId)) return;
    sim::Json kept = sim::Json::array();
    for (const auto& t : *it)
        if (!(t.is_number_unsigned() && t.get<uint32_t>() == targetId)) kept.push_back(t);
    *it = std::move(kept);
}

void discardAll(sim::Json& system, sim::Json& c) {
    auto it = c.find("preservedCache");
    // The events are logged before the erase because their ids come from the list; an entry above
    // 0xFF goes without one.
    if (it != c.end() && it->is_array())
        for (const auto& t : *it)
            if (t.is_number_unsigned() && t.get<uint32_t>() <= 0xFF)
                sim::logEvent(system, c, sim::Event::kPreservedCacheDiscarded,
                              sim::ldEventArg(static_cast<uint8_t>(t.get<uint32_t>())));
    c.erase("preservedCache");
}

bool kept(const sim::Json& c, uint8_t targetId) {
    auto it = c.find("preservedCache");
    return it != c.end() && it->is_array() && holds(*it, targetId);
}

bool anyKept(const sim::Json& c) {
    auto it = c.find("preservedCache");
    return it != c.end() && it->is_array() && !it->empty();
}

int newConfigRefusal(const sim::Json& c) { return anyKept(c) ? sim::kStCachePreserved : sim::kStOk; }

}  // namespace simcache
