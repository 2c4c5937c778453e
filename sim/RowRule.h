// The row rule: whether a drive may take a row of an array, asked for every way into
// a row (sim/Roles.h). It reads the drive, its work, its lock, its size, its security
// and its kind against the array's virtual drives.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/SimCore.h"

namespace simcfg {

// The drive kinds the controller holds and the mixes it allows, as the record's mix byte:
// bit 0 SAS, 1 SATA, 2 mix in an enclosure, 3 HDD SAS/SATA in a virtual drive, 4 SATA in
// a cluster, 5 SSD SAS/SATA in a virtual drive, 6 SSD/HDD in a virtual drive. From the
// manufacturing defaults; "info" "hddSasSataMix", "ssdSasSataMix", "ssdHddMix" override.
uint8_t driveMix(const sim::Json& controller);
constexpr uint8_t kMixHddSasSata = 0x08, kMixSsdSasSata = 0x20, kMixSsdHdd = 0x40;

// Whether drives of these kinds may share a virtual drive under the mix byte.
bool mixAllowed(uint8_t mix, const std::vector<const sim::Json*>& drives);

// Whether the drive is at work so that it may join no array: sim::kStClearRunning while it is
// cleared, kStWrongState while it is securely erased or prepared for removal; else kStOk.
int driveAtWork(const sim::Json& controller, const sim::Json& drive);

// Whether `drive` may take a row of `array` (asked by simrole::mayTake for every way into a
// row): kStOk, or the firmware status of the refusal, in this order: kStWrongState unless
// the drive is unconfigured good, a hot spare or offline (a member of the array, as its
// callers see to) and not foreign (unless `imported`: the row its foreign configuration,
// imported, gives it); that of driveAtWork; simsec::kStDriveLocked for a locked
// drive; sim::kStNoCapacity when it is smaller than the array's
// per-drive size; sim::kStPlainDrive when a virtual drive on the array is secure and the drive
// cannot encrypt; kStInvalidParameter when driveMix does not let it share the array's
// virtual drives with their other drives (the members of every array they span).
int mayTakeRow(sim::Json& controller, const sim::Json& array, const sim::Json& drive, bool imported = false);

// The RAID level of the first of the virtual drives `vds` that spans the array `ref`, or -1.
int firstLevelOn(const sim::Json& vds, int ref);

// Whether `drive` may be a hot spare dedicated to `array`, whose first virtual drive has
// the RAID level `level`: one that could serve it. kStOk, or kStInvalidParameter when the
// array bears no loss (not RAID 1, 5 or 6), else the refusal of mayTakeRow, with
// sim::kStNoCapacity for a drive smaller than the array's smallest member.
int mayCover(sim::Json& controller, const sim::Json& array, int level, const sim::Json& drive);

// Whether a virtual drive on the array `ref` of the controller's configuration is secure.
bool secureArray(const sim::Json& controller, int ref);

}  // namespace simcfg
