// Command blocks of the controller access library (little-endian, packed).
// Data-address fields are pointer-sized; every other field has a fixed width.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Block passed to ProcessLibCommand.
struct LibCommand {
    uint8_t cmdType;        // 0  request group
    uint8_t cmd;            // 1  request within the group
    uint8_t reserved0[2];   // 2
    uint32_t ctrlId;        // 4  library controller id
    uint16_t deviceId;      // 8  pass-through: the drive's full 16-bit device id
    uint8_t reserved1[18];  // 10
    uint32_t dataSize;      // 28 bytes at `data`
    void* data;             // 32
};

// Data of the direct-command and driver-command request (6, 3).
// The library writes its returned mailbox words back into mbox[].
struct LibDcmdBlock {
    uint32_t dataLength;   // 0
    uint32_t opcode;       // 4
    uint32_t controlCode;  // 8
    uint8_t direction;     // 12 bits 3 and 4 of the flags word
    uint8_t reserved[3];   // 13
    uint32_t mbox[3];      // 16, 20, 24
    void* buffer;          // 28 the caller's data buffer
};

// Head of the physical-drive pass-through data (6, 0); the data follows at 64.
struct LibScsiBlock {
    uint16_t deviceId;      // 0  full 16-bit device id
    uint8_t one;            // 2  always 1
    uint8_t lun;            // 3
    uint8_t direction;      // 4
    uint8_t reserved0[3];   // 5
    uint16_t timeout;       // 8
    uint8_t scsiStatus;     // 10 written by the library
    uint8_t cdbLength;      // 11
    uint8_t cdb[16];        // 12
    uint8_t reserved1[32];  // 28
    uint32_t dataLength;    // 60 bytes of data that follow (the library may lower it)
};

#pragma pack(pop)

static_assert(offsetof(LibCommand, ctrlId) == 4, "LibCommand layout");
static_assert(offsetof(LibCommand, deviceId) == 8, "LibCommand layout");
static_assert(offsetof(LibCommand, dataSize) == 28, "LibCommand layout");
static_assert(offsetof(LibCommand, data) == 32, "LibCommand layout");
static_assert(sizeof(LibCommand) == 32 + sizeof(void*), "LibCommand layout");

static_assert(offsetof(LibDcmdBlock, opcode) == 4, "LibDcmdBlock layout");
static_assert(offsetof(LibDcmdBlock, controlCode) == 8, "LibDcmdBlock layout");
static_assert(offsetof(LibDcmdBlock, direction) == 12, "LibDcmdBlock layout");
static_assert(offsetof(LibDcmdBlock, mbox) == 16, "LibDcmdBlock layout");
static_assert(offsetof(LibDcmdBlock, buffer) == 28, "LibDcmdBlock layout");
static_assert(sizeof(LibDcmdBlock) == 28 + sizeof(void*), "LibDcmdBlock layout");

static_assert(offsetof(LibScsiBlock, lun) == 3, "LibScsiBlock layout");
static_assert(offsetof(LibScsiBlock, direction) == 4, "LibScsiBlock layout");
static_assert(offsetof(LibScsiBlock, timeout) == 8, "LibScsiBlock layout");
static_assert(offsetof(LibScsiBlock, scsiStatus) == 10, "LibScsiBlock layout");
static_assert(offsetof(LibScsiBlock, cdbLength) == 11, "LibScsiBlock layout");
static_assert(offsetof(LibScsiBlock, cdb) == 12, "LibScsiBlock layout");
static_assert(offsetof(LibScsiBlock, dataLength) == 60, "LibScsiBlock layout");
static_assert(sizeof(LibScsiBlock) == 64, "LibScsiBlock layout");

// Requests (cmdType, cmd).
enum : uint8_t {
    LIB_GROUP_LIBRARY = 0,
    LIB_CMD_INIT = 0,
    LIB_CMD_CTRL_LIST = 3,
    LIB_GROUP_CTRL = 1,
    LIB_CMD_CTRL_INFO = 0,
    LIB_GROUP_FW = 6,
    LIB_CMD_SCSI = 0,
    LIB_CMD_DCMD = 3,
};

enum {
    LIB_INIT_SIZE = 68,
    LIB_CTRL_LIST_SIZE = 68,
    LIB_CTRL_LIST_MAX = 16,
    LIB_STATUS_INVALID_CONTROLLER = 0x800A,
};

// Entry point of the library. It takes the block untyped, as the library exports it,
// so a call through this pointer matches the library's own definition.
typedef int (*ProcessLibCommandFn)(void* command);
