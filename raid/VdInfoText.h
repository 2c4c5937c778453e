// Virtual drive information text, composed from the drive's cached records.
#pragma once
#include <cstddef>
#include <cstdint>
#include "raid/LdRecords.h"

// What the text asks beyond the records. Statuses: 0 success.
class VdTextSource {
public:
    virtual ~VdTextSource() {}
    virtual int getSizes(uint64_t* size, uint64_t* redundancy) = 0;
    // False when there is no adapter: its lines are left out.
    virtual bool hasAdapter() = 0;
    virtual int isPowerSavingSupported(uint8_t* out) = 0;
    virtual int isMaxPowerSavingWithoutCaching(uint8_t* out) = 0;
    virtual int isBadBlockTableSupported(uint8_t* out) = 0;
    virtual int isPiSupported(uint8_t* out) = 0;
    // Byte 1529 of the controller information record.
    virtual int getControllerInfoByte1529(uint8_t* out) = 0;
};

struct VdTextRecords {
    const LdInfo* info;
    const LdProperties* properties;
    const LdParameters* parameters;
    const uint8_t* associations;  // cache association list, null when not read
    size_t associationsLength;
    uint16_t targetId;
};

// Writes at most `cap` - 1 characters and a terminator; output beyond is cut.
void vdInfoText(const VdTextRecords& r, VdTextSource& src, char* buf, size_t cap);
// Cache policy text of a policy byte.
void vdCachePolicyText(uint8_t policy, char* out, size_t cap);
