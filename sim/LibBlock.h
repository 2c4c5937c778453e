// Command blocks of ProcessLibCommand, as the library receives them.
// Little-endian, packed. Data addresses are pointer-sized; every other field
// lies at its fixed offset, so a 32-bit build has the 36- and 32-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

#pragma pack(push, 1)

// The block handed to ProcessLibCommand.
struct LibBlock {
    uint8_t cmdType;    // 0: request group
    uint8_t cmd;        // 1: request within the group
    uint16_t pad2;      // 2
    uint32_t ctrlId;    // 4: library controller id
    uint16_t deviceId;  // 8: pass-through device id (16 bits)
    uint8_t pad10[18];  // 10
    uint32_t dataSize;  // 28: bytes at dataAddr
    void* dataAddr;     // 32: the request's data area
};

// Data area of a direct or driver command (request 6, 3).
struct DcmdBlock {
    uint32_t dataLength;   // 0
    uint32_t opcode;       // 4
    uint32_t controlCode;  // 8
    uint8_t direction;     // 12: 0 none, 1 to the controller, 2 from it, 3 both
    uint8_t pad13[3];      // 13
    uint32_t mbox[3];      // 16, 20, 24: mailbox, written back after the command
    void* buffer;          // 28: the caller's data buffer
};

// Header of the data area of a physical-drive pass-through (request 6, 0);
// the data follow at 64.
struct PassThroughBlock {
    uint16_t deviceId;    // 0: 16-bit device id
    uint8_t one;          // 2
    uint8_t lun;          // 3
    uint8_t direction;    // 4
    uint8_t pad5[3];      // 5
    uint16_t timeout;     // 8
    uint8_t scsiStatus;   // 10: written by the library
    uint8_t cdbLength;    // 11
    uint8_t cdb[16];      // 12
    uint8_t pad28[32];    // 28
    uint32_t dataLength;  // 60
};

#pragma pack(pop)

constexpr size_t kPtrSize = sizeof(void*);
static_assert(offsetof(LibBlock, deviceId) == 8, "block layout");
static_assert(offsetof(LibBlock, dataSize) == 28, "block layout");
static_assert(offsetof(LibBlock, dataAddr) == 32, "block layout");
static_assert(sizeof(LibBlock) == 32 + kPtrSize, "block layout");
static_assert(offsetof(DcmdBlock, direction) == 12, "block layout");
static_assert(offsetof(DcmdBlock, mbox) == 16, "block layout");
static_assert(offsetof(DcmdBlock, buffer) == 28, "block layout");
static_assert(sizeof(DcmdBlock) == 28 + kPtrSize, "block layout");
static_assert(offsetof(PassThroughBlock, scsiStatus) == 10, "block layout");
static_assert(offsetof(PassThroughBlock, cdb) == 12, "block layout");
static_assert(offsetof(PassThroughBlock, dataLength) == 60, "block layout");
static_assert(sizeof(PassThroughBlock) == 64, "block layout");

// The direct-command block must arrive whole (32 bytes in a 32-bit build).
constexpr uint32_t kDcmdBlockMin = sizeof(DcmdBlock);
constexpr uint32_t kCtrlListSize = 68;  // u16 count, ids from 4, room for 16
constexpr uint32_t kCtrlListMax = 16;
constexpr uint32_t kCtrlInfoSize = 2048;

// Request groups and requests.
constexpr uint8_t kGroupLibrary = 0;
constexpr uint8_t kReqInit = 0;
constexpr uint8_t kReqCtrlList = 3;
constexpr uint8_t kGroupCtrl = 1;
constexpr uint8_t kReqCtrlInfo = 0;
constexpr uint8_t kGroupFirmware = 6;
constexpr uint8_t kReqPassThrough = 0;
constexpr uint8_t kReqDcmd = 3;

}  // namespace sim
