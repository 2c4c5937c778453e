// What a drive carries of the configuration it left, and the foreign configurations
// made of such drives (controller "foreignConfigs").
#pragma once

#include <cstdint>
#include <set>

#include "sim/SimCore.h"

namespace simcfg {

// What a drive that left its array carries on its disk ("onDisk", on the drive):
//   "guid": the configuration it belongs to (the same for every drive of the arrays
//       that share virtual drives), "arrayGuid": its array's identity (the array's "guid"),
//   "array", "row": its place, "state": the state it left in, "current": whether its
//       data was current when it left (its virtual drives offline, so nothing could be
//       written after), "leftAt": the sequence number of its removal event on this
//       controller (none once it moved to another),
//   "config": the arrays and virtual drives of that configuration as they were,
//   "rowGone": its row went from the array while it was away (rowsTakenOut).
// Whether the drive's data is still current: it was when it left and none of its virtual
// drives came back into use since (a state change to other than offline in the event log),
// while it was there: a deletion or a clear ends it, and a later virtual drive with its
// target id is another.
bool dataCurrent(const sim::Json& controller, const sim::Json& onDisk);

// Whether the virtual drives `targets` may have been written after the event `since`: one
// came back from Offline, or went Offline only after time had passed, before a deletion or
// a clear ended it, or the log no longer reaches back to it.
bool writtenSince(const sim::Json& controller, const std::set<int>& targets, uint32_t since);
// A drive whose configuration is not the controller's comes up foreign: it takes its row
// in the foreign configuration of its "guid" (made, rows empty, by its first drive). One
// whose row another drive holds there is no member, and keeps what its disk carries.
void offerForeign(sim::Json& controller, sim::Json& drive, sim::Json onDisk);
// A foreign drive that leaves: its row of its foreign configuration is empty again, and a
// foreign configuration left without drives goes.
void withdrawForeign(sim::Json& controller, sim::Json& drive);
// The rows `gone` of `array` went (a reconstruction's removal completed) and the rows after
// them moved up: a drive that carries one of them is no member of the array any more (a
// pulled one misses its row no more), one that carries a later row follows it. The
// controller writes the new layout to the drives present: one put back waiting for its row
// carries nothing. A pulled drive's disk still carries the array as it was ("rowGone"):
// put back, it takes no row of it, and it offers it as foreign once the array is gone.
void rowsTakenOut(sim::Json& controller, const sim::Json& array, const std::set<size_t>& gone);

// The arrays `arrays` go (a deletion, a clear), their drives having left them: the
// controller writes its configuration to the drives present, so one that still carries
// such an array (its stale member put back, one refused its row) carries nothing; a
// pulled drive keeps what its disk carries, to offer it as foreign when put back, but no
// longer misses a row ("missingFrom") that a new array of the same number could take.
void arraysDeleted(sim::Json& controller, const sim::Json& arrays);

}  // namespace simcfg
