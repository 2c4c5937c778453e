// Disk devices of the simulated Windows system ("\\.\PhysicalDriveN").
//
// Disk 0 is the system's own disk; then, adapter by adapter, one disk per
// virtual drive of the controller behind it and one per snapshot view, in the
// simulator's order. Each answers its SCSI address, the device identification
// page (the image the controller keeps for the drive or view), volume lock,
// unlock and flush. The "disks" object of the Windows system state adds
// faults and records what was done:
//   "disks": {"openError": {"1": 5}, "lockPending": true, "log": ["lock 1", ...]}
#pragma once
#include <cstdint>

namespace plat {

// Disk number of a "\\.\PhysicalDriveN" path (case-insensitive), or -1.
int diskNumberOf(const char* path);
// 0, or the system error of opening the disk.
int diskOpen(int disk);
int diskIoControl(int disk, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                  uint32_t* returned);
int diskFlush(int disk);

}  // namespace plat
