// What a drive carries of the configuration it left, and the foreign configurations
// made of such drives (controller "foreignConfigs").
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "sim/SimCore.h"

namespace simcfg {

// An array's sequence number ("seq" on the array, 1 until first raised): the controller
// raises it at each change of the array that its members present take and an absent one
// misses (a virtual drive on it comes into use or changes while in use: a member lost or
// back, a rebuilt row; a member lost in its row while the array stays in use) and writes
// it to every member present in use, whose number is the array's. A member lost from
// online in its row keeps the number it held then ("heldSeq", on the drive). A row taken
// (by a spare, a drive made good, a stale member back) changes the array too: the role door
// marks the drive that took it ("tookRow") and the settle raises the number while the array
// is in use, so that the newer holder of a row carries a higher number than the older one.
uint32_t arraySeq(const sim::Json& array);
// The changes of the controller's arrays, after its virtual drives' states were judged:
// the arrays `changed` (spanned by a virtual drive whose state changed to one in use), and
// every array in use beside a member lost in its row that still holds its number or a
// member present that took its row since.
void raiseSeqs(sim::Json& controller, const std::set<int>& changed);

// What a drive that left its array carries on its disk ("onDisk", on the drive):
//   "guid": the configuration it belongs to (the same for every drive of the arrays
//       that share virtual drives), "arrayGuid": its array's identity (the array's "guid"),
//   "array", "row": its place, "state": the state it left in, "seq": the array's number it
//       was last written with (0: none, outdated: it left while its array stayed in use,
//       or held nothing of its row),
//   "written": the array's number its record was last written with (members the
//       controller writes to: online, rebuilding; one lost in its row, the number it held),
//       whether or not its data is current: how new the record is,
//   "config": the arrays and virtual drives of that configuration as they were,
//   "rowGone": its row went from the array while it was away (rowsTakenOut).
// A record without a number holds nothing current.
uint32_t carriedSeq(const sim::Json& onDisk);
// How new the record is: its "written", or for a record without one (an older state file)
// its "seq", as before.
uint32_t recordSeq(const sim::Json& onDisk);
// Whether the drive's data is its array's current copy: it carries the array's number,
// wherever it has been.
bool carriesCurrent(const sim::Json& array, const sim::Json& onDisk);
// The newest number the foreign drives in the rows of `array` (a foreign configuration's)
// carry: of them, only those carrying it hold the array's current data.
uint32_t newestCarried(sim::Json& controller, const sim::Json& array);

// A drive whose configuration is not the controller's comes up foreign. The foreign
// configuration of its "guid" is built from the newest record (recordSeq) the drives
// present that carry it hold, whatever their order of arrival; each row goes to the newest
// of its drives (the current data at a tie of records, then the one already holding it),
// and a drive left without a row is set aside: no member, it keeps what its disk carries.
void offerForeign(sim::Json& controller, sim::Json& drive, sim::Json onDisk);
// The foreign configuration `guid` is the controller's now, or cleared: every drive
// present that carries it (its members, those set aside) carries nothing.
void forgetForeign(sim::Json& controller, const std::string& guid);
// A foreign drive that leaves: its foreign configuration is built again from the drives
// left (a drive set aside takes the row it held), and goes when none is left.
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
