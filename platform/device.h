// Devices and I/O controls: open a device path, send an I/O control, flush,
// close. Every call returns 0 or a Windows system error code (the call's last
// error).
#pragma once
#include "platform/winerr.h"

#include <cstddef>
#include <cstdint>

namespace plat {

enum : int {
    ERR_INVALID_DATA = 13,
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

#pragma pack(push, 1)

// The request of IOCTL_SCSI_PASS_THROUGH, 32-bit offsets: this header at the start of the
// buffer, the sense and data areas at the offsets it gives from there. Little-endian.
struct ScsiPassThrough {
    uint16_t length;          // 0: of this header
    uint8_t scsiStatus;       // 2: answered
    uint8_t pathId;           // 3
    uint8_t targetId;         // 4
    uint8_t lun;              // 5
    uint8_t cdbLength;        // 6
    uint8_t senseInfoLength;  // 7
    uint8_t dataIn;           // 8: 1 device to host
    uint8_t reserved9[3];
    uint32_t dataTransferLength;  // 12
    uint32_t timeOutValue;        // 16: seconds
    uint32_t dataBufferOffset;    // 20
    uint32_t senseInfoOffset;     // 24
    uint8_t cdb[16];              // 28
};

#pragma pack(pop)

static_assert(sizeof(ScsiPassThrough) == 44, "ScsiPassThrough size");
static_assert(offsetof(ScsiPassThrough, scsiStatus) == 2 && offsetof(ScsiPassThrough, cdbLength) == 6 &&
                  offsetof(ScsiPassThrough, dataIn) == 8,
              "ScsiPassThrough bytes");
static_assert(offsetof(ScsiPassThrough, dataTransferLength) == 12 && offsetof(ScsiPassThrough, timeOutValue) == 16 &&
                  offsetof(ScsiPassThrough, dataBufferOffset) == 20 &&
                  offsetof(ScsiPassThrough, senseInfoOffset) == 24 && offsetof(ScsiPassThrough, cdb) == 28,
              "ScsiPassThrough words");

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
