// The 64-byte controller properties record, built from a controller's "properties"
// object by the record's offsets, and a written record stored back into that object.
// The controller information carries a copy; the rules read their settings from it,
// and from the manufacturing defaults' byte fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/SimCore.h"

namespace simctrl {

constexpr uint32_t kPropertiesSize = 64;

void encodeProperties(const sim::Json& props, uint8_t* out);
void decodeProperties(const uint8_t* in, sim::Json& props);

// A field of the record that a written record changed: its key, its value before (a bit
// or a flag as 0 or 1) and the value written.
struct PropertyChange {
    const char* key;
    int from;
    int to;
};
// The fields whose value differs between the "properties" objects, in record order.
std::vector<PropertyChange> changedProperties(const sim::Json& before, const sim::Json& after);

// A byte field of the manufacturing defaults record (0x010E0201): its name in the
// controller's "manufacturing", its offset and the firmware's default.
struct MfcField {
    const char* name;
    uint8_t offset;
    uint8_t def;
};
constexpr size_t kMfcFieldCount = 46;
extern const MfcField kMfcFields[kMfcFieldCount];
// A byte of the manufacturing defaults by its record name, the firmware's default when unset.
unsigned mfgByte(const sim::Json& controller, const char* name);

}  // namespace simctrl
