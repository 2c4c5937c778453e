// A drive's state as the firmware keeps it, and the one setter of it: every change of a
// drive's state is written and logged ("State change on PD 252:3 from ONLINE to OFFLINE")
// here, called by the doors (sim/Roles.h, sim/Operations.h).
#pragma once

#include <cstdint>
#include <string>

#include "sim/SimCore.h"
#include "sim/events.h"

namespace simpd {

// Firmware drive states.
enum : int {
    kUnconfiguredGood = 0,
    kUnconfiguredBad = 1,
    kHotSpare = 2,
    kOffline = 16,
    kFailed = 17,
    kRebuild = 20,
    kOnline = 24,
    kCopyback = 32,
    kJbod = 64
};

// The name of a firmware drive state ("Unconfigured Good"), "Unknown" for another number.
const char* driveStateName(int state);
// The name of a virtual-drive state (0 "Offline", 1 "Partially Degraded", 2 "Degraded",
// 3 "Optimal"), "Unknown" for another number.
const char* vdStateName(int state);
// A state's name as event texts give it: upper case, words joined by '_' ("UNCONFIGURED_GOOD").
std::string eventStateName(const char* name);

// Whether the drive is a SATA one ("interface"), an SSD ("media").
bool isSata(const sim::Json& drive);
bool isSsd(const sim::Json& drive);

// A drive as events name it: "PD enclosure:slot".
std::string slotText(const sim::Json& drive);
// Logs a drive's state change: "State change on PD 252:3 from ONLINE to OFFLINE", with
// the drive and both states as its argument data.
void stateChangeEvent(sim::Json& system, sim::Json& controller, const sim::Json& drive, int from, int to,
                      int8_t eventClass = sim::kEvInfo);

// The one setter of a drive's state: the drive takes state `to`, the change logged unless
// the caller's own event tells it (`logged` false); nothing when it is in that state already.
// Only the doors call it: the role door for the state of a role a drive takes or leaves,
// the operations door for the states work gives a drive it holds (rebuilding, then online
// or offline again; a reconstruction's added drive failing in its row of the new layout).
void setDriveState(sim::Json& system, sim::Json& controller, sim::Json& drive, int to, int8_t eventClass = sim::kEvInfo,
                   bool logged = true);

// Logs an event of a drive's background operation ("Rebuild started on PD 252:3").
void driveOperationEvent(sim::Json& system, sim::Json& controller, const sim::Json& drive, sim::Event event);

// The drive of a device id (one of 0..0xFFFE), or null.
sim::Json* driveById(sim::Json& controller, int deviceId);

}  // namespace simpd
