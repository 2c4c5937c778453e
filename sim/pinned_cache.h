// Preserved cache: the data a write-back virtual drive held in the controller's cache
// when it went offline. The controller keeps it for the drive (controller
// "preservedCache": target ids, read by 0x030D0000) until the drive comes back and it
// is written out, it is discarded (0x030D0100), or the drive is deleted or the
// configuration cleared.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simcache {

// A virtual drive's state changed from `from` to `to` (0 offline): going offline with
// write back in effect it keeps its cache; back from offline its cache is written out.
void vdStateChanged(sim::Json& controller, const sim::Json& vd, int from, int to);

// The virtual drive `targetId` is deleted: its preserved cache goes with it.
void forget(sim::Json& controller, uint8_t targetId);
// The configuration is cleared: every virtual drive's preserved cache is discarded, each
// logged ("Preserved cache discarded").
void discardAll(sim::Json& system, sim::Json& controller);

// Whether the controller keeps preserved cache of the virtual drive `targetId`.
bool kept(const sim::Json& controller, uint8_t targetId);
// Whether it keeps preserved cache of any virtual drive.
bool anyKept(const sim::Json& controller);
// While it does, no new configuration is made (a virtual drive created or imported):
// sim::kStCachePreserved; else sim::kStOk.
int newConfigRefusal(const sim::Json& controller);

}  // namespace simcache
