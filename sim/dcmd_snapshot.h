// Snapshot state of the simulated controller, shared with the virtual-drive records.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/SimCore.h"

namespace simsnap {

// The 64-byte device identification image (VPD page 0x83 with one NAA
// designator) of a virtual drive or, with `view`, of a snapshot view.
std::vector<uint8_t> deviceIdImage(const sim::Json& controller, uint8_t targetId, bool view);
// 1 when snapshots are enabled on the virtual drive, 0 otherwise.
bool snapshotEnabled(const sim::Json& vd);
// Bit 0 auto snapshot, bit 1 automatic deletion of the oldest switched off.
uint8_t snapshotFlags(const sim::Json& vd);

}  // namespace simsnap
