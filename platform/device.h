// Devices and I/O controls: open a device path, send an I/O control, flush,
// close. Every call returns 0 or a Windows system error code (the call's last
// error).
#pragma once
#include <cstdint>

namespace plat {

enum : int {
    ERR_INVALID_DATA = 13,
    ERR_NO_MORE_ITEMS = 259,
    ERR_IO_PENDING = 997,
    ERR_TIMEOUT = 1460,
};

enum : uint32_t {
    IOCTL_SCSI_PASS_THROUGH = 0x4D004,
    IOCTL_SCSI_MINIPORT = 0x4D008,
    IOCTL_SCSI_GET_INQUIRY_DATA = 0x4100C,
    IOCTL_SCSI_GET_ADDRESS = 0x41018,
    FSCTL_LOCK_VOLUME = 0x90018,
    FSCTL_UNLOCK_VOLUME = 0x9001C,
};

struct Device;
typedef Device* DevHandle;

// Opens an existing device for reading and writing, shared for reading and
// writing; `overlapped` asks for asynchronous I/O controls.
int devOpen(const char* path, bool overlapped, DevHandle* out);
// Sends an I/O control. `returned` (may be null) receives the output bytes.
// An overlapped device completes at once here or answers ERR_IO_PENDING, and
// the result is then collected with devWait.
int devIoControl(DevHandle dev, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                 uint32_t* returned);
// Waits at most `milliseconds` for the last pending I/O control of the device.
int devWait(DevHandle dev, uint32_t milliseconds);
int devFlush(DevHandle dev);
int devClose(DevHandle dev);

}  // namespace plat
