// Firmware records that the drive processors read directly: the drive list and
// the configuration record, each read in two steps (header, then whole), with
// the counts the firmware claims checked before anything is allocated.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class Controller;

// The drive list (8-byte header, 24-byte entries). 0, a firmware status, or -1.
int readFwPdList(Controller* controller, std::vector<uint8_t>& out);
// The configuration record (first a 616-byte read, then the whole record when
// it is larger). 0, a firmware status, or -1.
int readFwConfig(Controller* controller, std::vector<uint8_t>& out);

// Readers of the records above (0 / 0xFFFF outside the record).
struct FwPdList {
    const std::vector<uint8_t>& rec;
    uint32_t count() const;
    // Index of the first entry with that enclosure and slot (any device type when
    // diskOnly is false), or -1.
    int find(uint16_t enclosure, uint8_t slot, bool diskOnly) const;
    uint16_t deviceId(int index) const;
};

struct FwConfig {
    const std::vector<uint8_t>& rec;
    uint16_t arrayCount() const;
    uint16_t vdCount() const;
    uint64_t arraySize(unsigned array) const;
    uint8_t rowCount(unsigned array) const;
    uint16_t arrayRef(unsigned array) const;
    uint16_t rowDevice(unsigned array, unsigned row) const;
    // True when the device stands in a row of any array.
    bool isMember(uint16_t deviceId) const;
};

uint16_t le16(const std::vector<uint8_t>& rec, size_t at);
