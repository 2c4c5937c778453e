// A drive's state and its one setter (sim/DriveState.h).
#include "sim/DriveState.h"

#include <cctype>
#include <string>

namespace simpd {
namespace {

// Names drive and virtual-drive states, changes a drive's state and logs what happened to it. A
// change runs from the setter to the state change event, whose text is put together from the
// drive's slot and the two state names.
constexpr uint16_t kNoDriveId = 0xFFFF;

struct StateName {
    int state;
    const char* name;
};
// Searched by number, not indexed, because the states are sparse (0, 1, 2, 16 and so on up to 64).
const StateName kDriveStates[] = {
    {kUnconfiguredGood, "Unconfigured Good"},
    {kUnconfiguredBad, "Unconfigured Bad"},
    {kHotSpare, "Hot Spare"},
    {kOffline, "Offline"},
    {kFailed, "Failed"},
    {kRebuild, "Rebuild"},
    {kOnline, "Online"},
    {kCopyback, "Copyback"},
    {kJbod, "JBOD"},
};

}  // namespace

const char* driveStateName(int state) {
    for (const StateName& n : kDriveStates)
        if (n.state == state) return n.name;
    return "Unknown";
}

const char* vdStateName(int state) {
    static const char* const names[] = {"Offline", "Partially Degraded", "Degraded", "Optimal"};
    return state >= 0 && state <= 3 ? names[state] : "Unknown";
}

std::string eventStateName(const char* name) {
    std::string s = name;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& ch : s) ch = ch == ' ' ? '_' : static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return s;
}

bool isSata(const sim::Json& drive) { return drive.value("interface", "SAS") == "SATA"; }
bool isSsd(const sim::Json& drive) { return drive.value("media", "HDD") == "SSD"; }

std::string slotText(const sim::Json& d) {
    return "PD " + std::to_string(d.value("enclosureId", 0xFFFF)) + ":" + std::to_string(d.value("slot", 0));
}

void stateChangeEvent(sim::Json& system, sim::Json& controller, const sim::Json& drive, int from, int to,
                      int8_t eventClass) {
    sim::logEvent(system, controller, sim::Event::kPdStateChange, sim::pdStateEventArg(drive, from, to),
                  {slotText(drive), eventStateName(driveStateName(from)), eventStateName(driveStateName(to))},
                  eventClass);
}

void setDriveState(sim::Json& system, sim::Json& c, sim::Json& d, int to, int8_t cls, bool logged) {
    const int from = d.value("state", 0);
    // A drive without a "state" reads as 0, so setting it to Unconfigured Good neither writes nor
    // logs.
    if (from == to) return;
    // The old state was saved above, as the event still needs it after this write.
    d["state"] = to;
    if (logged) stateChangeEvent(system, c, d, from, to, cls);
}

void driveOperationEvent(sim::Json& system, sim::Json& controller, const sim::Json& drive, sim::Event event) {
    sim::logEvent(system, controller, event, sim::pdEventArg(drive), {slotText(drive)});
}

sim::Json* driveById(sim::Json& c, int id) {
    // The range is checked before narrowing: 65536 would otherwise wrap to 0 and find another
    // drive.
    return id >= 0 && id < kNoDriveId ? sim::findDrive(c, static_cast<uint16_t>(id)) : nullptr;
}

}  // namespace simpd
