// BIOS settings and boot device record of the controller (64 bytes).
#pragma once
#include <cstdint>


enum {
    BIOS_DATA_SIZE = 64,
    BIOS_BOOT_TARGET = 0,        // uint16: target id or device id
    BIOS_DISABLED = 2,           // 1 disabled
    BIOS_CONTINUE_ON_ERROR = 3,  // 1 bypass errors, 0 stop on error
    BIOS_BOOT_IS_DRIVE = 8,      // 1 drive, 0 virtual drive
    BIOS_KEY_AGENT_FLAGS = 9,
    BIOS_AUTO_SELECT_BOOT = 10,
    BIOS_CHECKSUM = 63,
};

enum : uint16_t {
    BIOS_NO_BOOT_TARGET = 0xFFFF,       // written for no boot target
    BIOS_NO_BOOT_TARGET_READ = 0x00FF,  // read as no boot target
};

// Sets the checksum byte so that all 64 bytes sum to 0 modulo 256.
inline void setBiosChecksum(uint8_t* record) {
    uint8_t sum = 0;
    for (int i = 0; i < BIOS_CHECKSUM; ++i) sum = static_cast<uint8_t>(sum + record[i]);
    record[BIOS_CHECKSUM] = static_cast<uint8_t>(0x100 - sum);
}
