// Failure drills: events that happen to a controller's drives and battery
// (a drive fails, is pulled, comes back, is swapped, warns of its failure; the
// battery fails or is swapped), carried out by the simulated firmware's own
// rules: states change, arrays degrade, hot spares start rebuilding, events
// are logged. quarnsim's `drive` and `battery` commands call these.
//
// A drive pulled from its slot leaves "drives" for the controller's
// "pulledDrives" list, with, where it applies:
//   "missingFrom": { "array": ref, "row": n }   the array row it left empty
//   "spare": { the hot-spare record it was }
//   "onDisk": { the configuration it carries (sim/Carried.h) }
//   "failed": true  it had failed (Failed or Unconfigured Bad) when it was pulled
// A hot spare moved to another controller keeps, until something is written to it there,
//   "spareHome": { "libraryId", "spare": its record, "arrays": [the identities of the
//                  arrays it is dedicated to] }
// and is that spare again when it comes back.
// Each function answers an empty text on success, else why the event cannot
// happen to the system as it is (nothing changed then).
#pragma once

#include <cstdint>
#include <string>

#include "sim/SimCore.h"
#include "sim/dcmd_pdstate.h"

namespace simdrill {

// A drive slot: the enclosure's device id (65535 for a drive outside any
// enclosure) and the slot number.
struct Slot {
    uint16_t enclosure = 0xFFFF;
    uint8_t slot = 0;
};

// "252:3", or ":3" outside any enclosure. False for another text.
bool parseSlot(const std::string& text, Slot& out);
std::string slotName(const Slot& s);

// The state names of the simulated firmware (sim/dcmd_pdstate.h).
using simpd::driveStateName;
using simpd::vdStateName;

std::string failDrive(sim::Json& system, sim::Json& controller, const Slot& s);
std::string removeDrive(sim::Json& system, sim::Json& controller, const Slot& s);
std::string insertDrive(sim::Json& system, sim::Json& controller, const Slot& s);
std::string replaceDrive(sim::Json& system, sim::Json& controller, const Slot& s);
// Pulls the drive from its slot on `from` (or takes the one pulled from it) and puts it into
// the same slot on `to`, under a device id `to` does not use.
std::string moveDrive(sim::Json& system, sim::Json& from, sim::Json& to, const Slot& s);
std::string predictFailure(sim::Json& system, sim::Json& controller, const Slot& s);
std::string failBattery(sim::Json& system, sim::Json& controller);
std::string replaceBattery(sim::Json& system, sim::Json& controller);

}  // namespace simdrill
