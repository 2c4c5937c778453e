/*
 * Keeps a virtual clock, in seconds, inside the JSON state and converts between it, a controller's
 * own clock and firmware time. runClock pairs the wall time with the virtual clock's value in an
 * anchor; wallClockLead later measures from that pair how far the clock should move, but leaves
 * "clock" itself for its caller to advance. stopClock drops the anchor, after which the clock
 * stands still. The controller conversions share controllerClockOffset, so both directions apply
 * the same shift.
 */
#include "sim/SimClock.h"

#include <ctime>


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
    // Written as a negated test so that a NaN speed is refused too.
    if (speed == it->end() || !speed->is_number() || !(speed->get<double>() > 0)) return nullptr;
    return &*it;
}

uint64_t clockOf(const Json& state) {
    auto it = state.find("clock");
    return it != state.end() && count(*it) ? it->get<uint64_t>() : 0;
}

}  // namespace

int64_t controllerClockOffset(const Json& controller) {
    if (!controller.is_object() || controller.value("clockUnset", false)) return 0;
    auto it = controller.find("clockOffset");
    return it != controller.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

bool firmwareKeeps(int64_t t) { return t >= kFirmwareEpoch && t < kFirmwareDatesEnd; }

int64_t controllerClock(const Json& controller, uint64_t at) {
    const int64_t t = static_cast<int64_t>(at) + controllerClockOffset(controller);
    return t < kFirmwareEnd ? t : kFirmwareEnd;
}

uint32_t firmwareTime(const Json& controller, uint64_t at) {
    // controllerClock stops at kFirmwareEnd, so the difference never exceeds 0xFFFFFFFF and the
    // cast keeps its value.
    const int64_t t = controllerClock(controller, at) - kFirmwareEpoch;
    return t <= 0 ? 0u : static_cast<uint32_t>(t);
}

uint64_t virtualTimeOf(const Json& controller, uint64_t fwSeconds) {
    const int64_t t = static_cast<int64_t>(fwSeconds) + kFirmwareEpoch - controllerClockOffset(controller);
    return t <= 0 ? 0u : static_cast<uint64_t>(t);
}

bool scheduledAt(const Json& controller, uint32_t fwSeconds, uint64_t& at) {
    if (fwSeconds == kClockMax) return false;
    at = virtualTimeOf(controller, fwSeconds);
    return true;
}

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


bool wallClockLead(Json& state, uint64_t& seconds) {
    seconds = 0;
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
    // Measured from the anchor, not from the last move, so fractions are not lost between calls:
    // 2,500,000 microseconds at speed 0.5 give 1.25, and 1 whole second is added.
    const double moved = static_cast<double>(wall - since) / 1e6 * speed;
    // Compared as doubles before the cast, since a product too large for uint64_t must not be
    // converted.
    const uint64_t target = moved >= static_cast<double>(kClockMax - from) ? kClockMax
                                                                           : from + static_cast<uint64_t>(moved);
    const uint64_t now = clockOf(state);
    // The clock may already stand past the target; it is never moved back.
    if (target <= now) return false;
    seconds = target - now;
    return true;
}

}  // namespace sim
