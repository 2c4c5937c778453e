// The 64-byte controller properties record, built from a controller's "properties"
// object by the record's offsets, and a written record stored back into that object.
// The controller information carries a copy; the rules read their settings from it.
#pragma once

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

}  // namespace simctrl
