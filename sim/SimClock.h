// A virtual clock that follows the wall clock. `quarnsim clock run` stores an
// anchor in the state:
//   "clockRun": { "wallUsec": wall clock at the anchor (microseconds, Unix time),
//                 "virtual": the virtual clock at the anchor, "speed": factor }
// and every library request and quarnsim command then moves the virtual clock
// to virtual + (wall now - wallUsec) * speed, never backwards, through
// sim::advanceClock (sim/ClockStep.h), so that background operations progress while someone
// watches. Nothing runs between requests.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace sim {

// Event and operation times are 32-bit on the controller.
constexpr uint64_t kClockMax = 0xFFFFFFFFull;
// Unix time of 2000-01-01 00:00:00 UTC, where firmware time starts, and of the last second
// its 32 bits hold (2136-02-07 06:28:15).
constexpr int64_t kFirmwareEpoch = 946684800;
constexpr int64_t kFirmwareEnd = kFirmwareEpoch + int64_t(kClockMax);
// Event stamps from 0xFF000000 up are boot-relative: the firmware dates an event only
// before 2135-07-28 02:08:00.
constexpr uint32_t kBootRelativeStamps = 0xFF000000u;
constexpr int64_t kFirmwareDatesEnd = kFirmwareEpoch + int64_t(kBootRelativeStamps);
// The widest "clockOffset" -AdpSetTime leaves: a time the firmware keeps less a virtual
// clock's (0 to kClockMax).
constexpr int64_t kClockOffsetMax = kFirmwareEnd;
// The fastest a running clock may go.
constexpr double kClockMaxSpeed = 1e6;

// How far the running clock stands ahead of the virtual clock, in `seconds`. True when
// the state must change: the clock is to move, or the anchor had to be renewed (the
// wall clock was set back; `seconds` 0). sim::followWallClock (sim/ClockStep.h) moves it.
bool wallClockLead(Json& state, uint64_t& seconds);
// Starts the running clock at `speed` from the virtual clock's present value
// (a running clock is anchored anew).
void runClock(Json& state, double speed);
void stopClock(Json& state);
// True while the clock runs; its speed in `speed`.
bool clockRunning(const Json& state, double* speed = nullptr);

// A controller's own clock is the virtual clock moved by what -AdpSetTime set
// ("clockOffset"; none while "clockUnset"). Every time the controller reads, stamps or
// schedules goes through these.
int64_t controllerClockOffset(const Json& controller);
// True when the controller can keep Unix time `t`: its events stamped as dates (2000-01-01
// up to kFirmwareDatesEnd). The only times -AdpSetTime sets.
bool firmwareKeeps(int64_t t);
// The controller's clock (Unix time) at virtual time `at`: it stops at its last second.
int64_t controllerClock(const Json& controller, uint64_t at);
// The controller's firmware time (seconds since 2000-01-01 UTC; 0 before) at virtual time `at`.
uint32_t firmwareTime(const Json& controller, uint64_t at);
// The virtual time at which the controller's firmware time reads `fwSeconds` (0 when
// that came before the virtual clock's start).
uint64_t virtualTimeOf(const Json& controller, uint64_t fwSeconds);
// When a schedule held at firmware time `fwSeconds` comes, on the virtual clock, in `at`.
// False for the last second: a start past the firmware's range is held there and never
// comes, so that a clock at its end does not start the schedule over and over.
bool scheduledAt(const Json& controller, uint32_t fwSeconds, uint64_t& at);

}  // namespace sim
