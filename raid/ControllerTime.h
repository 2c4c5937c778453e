// The controller clock record (8 bytes, little-endian).
#pragma once
#include <cstdint>


#pragma pack(push, 1)
// Lays out a date and time as a two-byte year and single-byte fields, packed without padding.
struct ControllerTime {
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(ControllerTime) == 8, "controller clock record");
