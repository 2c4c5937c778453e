// Drive state rules of the simulated firmware shared by the drive handlers and
// the clock: virtual-drive states follow their members, a failed member is
// replaced by a hot spare that starts rebuilding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/Operations.h"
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

// A drive as events name it: "PD enclosure:slot".
std::string slotText(const sim::Json& drive);
// Logs a drive's state change: "State change on PD 252:3 from ONLINE to OFFLINE", with
// the drive and both states as its argument data.
void stateChangeEvent(sim::Json& system, sim::Json& controller, const sim::Json& drive, int from, int to,
                      int8_t eventClass = sim::kEvInfo);

// Rebuild length on the virtual clock when the controller names none ("rebuildSeconds").
constexpr uint64_t kDefaultRebuildSeconds = 3600;

// The state a span (one array of a virtual drive of `level`) is in by its members'
// states: 3 optimal, 2 degraded, 1 partially degraded, 0 offline. Mirror sets are
// judged by pairs (a pair that lost both copies is lost), parity by its count (one
// for RAID 5, two for RAID 6: one lost of two is partially degraded), a stripe set
// loses everything with one drive.
int spanState(const sim::Json& controller, const sim::Json& array, int level);

// Recomputes each virtual drive's state: the worst of its spans' (offline, then
// degraded, then partially degraded). Then what may no longer run ends
// (simops::endDisallowed): a rebuild on a span that went offline fails, its drive offline.
void refreshVdStates(sim::Json& system, sim::Json& controller);

// A rebuild, already taken out of the running operations, that has nothing left to
// rebuild from fails: logged, the drive stays in its row offline.
void failRebuild(sim::Json& system, sim::Json& controller, sim::Json& drive);

// The array (in the controller's configuration) that holds the drive as a member, or null.
sim::Json* arrayOf(sim::Json& controller, uint16_t deviceId);

// A member went offline or failed: the virtual drives take their new states, then,
// with automatic rebuild on, a hot spare takes its row and starts rebuilding
// (simops::takeRow); the member leaves the array as unconfigured bad. False when no
// spare could take the row.
bool replaceWithSpare(sim::Json& system, sim::Json& controller, sim::Json& array, sim::Json& failed);

// Whether the array's members may be rebuilt: no virtual drive on it lost its data (every
// span of each, on this array or another, is not offline by spanState). A rebuild starts,
// runs and completes, and a spare is taken, only on such an array.
bool rebuildable(const sim::Json& controller, const sim::Json& array);

// The drive takes the empty row `row` of the array offline, then starts rebuilding it
// (each change through the role door, logged).
void rebuildInto(sim::Json& system, sim::Json& controller, sim::Json& drive, sim::Json& array, size_t row);

// Starts a rebuild of the drive (state 20 and a background operation) through
// simops::start: sim::kStOk, or the table's status; refused, the drive waits in its
// row ("rebuildDue") and simops::settle starts the rebuild once the table lets it.
int startRebuild(sim::Json& system, sim::Json& controller, sim::Json& drive);

// A rebuild the clock completed: the drive comes online when it still rebuilds a
// rebuildable array (and a copyback its spare record asks for starts), it fails
// (offline) when the array has nothing left to rebuild from, else it was aborted.
void finishRebuild(sim::Json& system, sim::Json& controller, const sim::Json& op);

// Starts a copyback of an online array member onto a drive, through simops::start:
// sim::kStOk, or the table's status with nothing changed.
int startCopyback(sim::Json& system, sim::Json& controller, sim::Json& destination, uint16_t source,
                  const sim::Json& spare = sim::Json());

// A drive that rebuilt the row of a failed member in place of a revertible spare
// ("revertTo": its array, the member's enclosure and slot, and the spare's record) copies its
// data back onto a new drive in that slot when copyback is enabled (the controller
// property "copybackDisabled" off): the copyback starts once the drive is online and
// an unconfigured good drive sits in the slot.
void startRevertCopyback(sim::Json& system, sim::Json& controller, sim::Json& drive);

// A completed copyback: the destination takes the source's row online and the
// source leaves the array, unconfigured good or, when the operation carries a
// spare's record ("spare"), a hot spare again, each change logged. False, with
// nothing changed or logged, when the source is no array member any more or the
// destination was taken into the configuration.
bool finishCopyback(sim::Json& system, sim::Json& controller, const sim::Json& op);

// Logs an event of a drive's background operation ("Rebuild started on PD 252:3").
void driveOperationEvent(sim::Json& system, sim::Json& controller, const sim::Json& drive, sim::Event event);

}  // namespace simpd
