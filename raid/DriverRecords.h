// The driver's records of the report commands: its PCI location block and its version
// reply. Little-endian, packed.
#pragma once
#include "raid/RecordView.h"
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// PCI location of the controller, 112 bytes.
struct DriverPciInfo {
    uint32_t bus;      // 0
    uint8_t device;    // 4
    uint8_t function;  // 5
    uint8_t reserved6[106];
};

// Operating system and driver versions, 112 bytes: texts, each to its NUL or its end.
struct DriverVersionInfo {
    uint8_t reserved0[12];
    uint8_t osName[16];         // 12
    uint8_t osVersion[12];      // 28
    uint8_t driverName[20];     // 40
    uint8_t driverVersion[52];  // 60
};

#pragma pack(pop)

static_assert(sizeof(DriverPciInfo) == 112 && offsetof(DriverPciInfo, function) == 5, "driver PCI block");
static_assert(sizeof(DriverVersionInfo) == 112 && offsetof(DriverVersionInfo, driverName) == 40 &&
                  offsetof(DriverVersionInfo, driverVersion) == 60,
              "driver version reply");
