#include "sim/SimClock.h"

#include <ctime>

#include "sim/SimState.h"

namespace sim {
namespace {

uint64_t wallMicros() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

bool count(const Json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0); }

// The anchor, or null when the clock stands still (or the anchor is not one).
const Json* anchor(const Json& state) {
    auto it = state.find("clockRun");
    if (it == state.end() || !it->is_object()) return nullptr;
    for (const char* key : {"wallUsec", "virtual"}) {
        auto v = it->find(key);
        if (v == it->end() || !count(*v)) return nullptr;
    }
    auto speed = it->find("speed");
    if (speed == it->end() || !speed->is_number() || !(speed->get<double>() > 0)) return nullptr;
    return &*it;
}

uint64_t clockOf(const Json& state) {
    auto it = state.find("clock");
    return it != state.end() && count(*it) ? it->get<uint64_t>() : 0;
}

}  // namespace

bool clockRunning(const Json& state, double* speed) {
    const Json* a = anchor(state);
    if (a && speed) *speed = (*a)["speed"].get<double>();
    return a != nullptr;
}

void runClock(Json& state, double speed) {
    state["clockRun"] = Json{{"wallUsec", wallMicros()}, {"virtual", clockOf(state)}, {"speed", speed}};
}

void stopClock(Json& state) {
    auto it = state.find("clockRun");
    if (it != state.end()) state.erase(it);
}

bool followWallClock(Json& state) {
    const Json* a = anchor(state);
    if (!a) return false;
    const uint64_t wall = wallMicros();
    const uint64_t since = (*a)["wallUsec"].get<uint64_t>();
    const double speed = (*a)["speed"].get<double>();
    if (wall < since) {
        // The wall clock was set back: go on from here.
        runClock(state, speed);
        return true;
    }
    uint64_t from = (*a)["virtual"].get<uint64_t>();
    if (from > kClockMax) from = kClockMax;
    const double moved = static_cast<double>(wall - since) / 1e6 * speed;
    const uint64_t target = moved >= static_cast<double>(kClockMax - from) ? kClockMax
                                                                           : from + static_cast<uint64_t>(moved);
    const uint64_t now = clockOf(state);
    if (target <= now) return false;
    advanceClock(state, target - now);
    return true;
}

}  // namespace sim
