// The patrol read and the scheduled consistency check on the virtual clock: a patrol run
// ends, an automatic run starts, a scheduled check starts and ends its run, at their own
// moments while sim::advanceClock moves the clock, like the background operations do.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simpr {

// The moment the controller's scheduled work next changes by itself, in `at` (0: at once):
// the end of its patrol run (unless suspended), the start of an automatic run that is due
// while there are online drives to read, the first start time of Auto mode, a due
// scheduled check, a scheduled run whose check ended, a due learn cycle of the battery's
// schedule (simbbu) or a due copyback of a drive's SMART alert (simsmart). False when it
// waits for nothing.
bool nextScheduledChange(const sim::Json& controller, uint64_t& at);

// Makes that change, the clock standing at its moment, and logs it: a patrol run that ends
// counts an iteration and sets the next start by the delay; a run that starts begins now;
// a due check starts its run; a due learn or SMART copyback starts. A patrol read that then repeats alone runs at once
// the runs that end before anything else happens on the controller and before `until`, the end of the clock's move
// (their events at their own moments).
void makeScheduledChange(sim::Json& system, sim::Json& controller, uint64_t until);

// The patrol read's part of a drive's progress record at `now`: true while the running
// patrol read reads the drive, with its progress (0..0xFFFF), the seconds it has read it
// and whether the run is suspended. A run reads the online drives one after another in
// list order, each an equal share of the run.
bool patrolProgress(const sim::Json& controller, uint16_t deviceId, uint64_t now, uint16_t& progress, uint32_t& elapsed,
                    bool& paused);

// A check of a scheduled run completed (the clock ended it): the run counts it. Checks
// that were stopped, or whose virtual drive went away, do not count.
void checkCompleted(sim::Json& controller, uint8_t targetId);

// The virtual drive `targetId` went (deleted, or the configuration cleared): the schedule
// excludes it no more and a run under way leaves it unchecked, so that a virtual drive
// made later with its target id is neither excluded nor checked unasked.
void vdGone(sim::Json& controller, uint8_t targetId);

// After the controller's clock is set, at `now`: each schedule held at the clock's end (its
// next time 0xFFFFFFFF never comes) takes its next time from the clock again, as the
// firmware first sets one: the patrol read's is let go, so that it is set a delay on in
// Auto mode as for a patrol read that has none yet; the scheduled check's a delay on (an
// hour for a continuous one), as after a run; the battery learn's a period on
// (simbbu::releaseHeldLearn). A time still ahead stays.
void releaseHeldSchedules(sim::Json& controller, uint64_t now);

}  // namespace simpr
