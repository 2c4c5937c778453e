// Turns an OEM number or OEM name from an adapter settings file into an OEM id.
#pragma once
#include <cstdint>

#include "util/CppStr.h"

// Names are not kept: each OEM id 1 to 9 has a positional character sum of its
// name. The sums are deployment data, read from the environment variable
// TARNIX_OEM_NAME_SUMS: up to nine comma-separated decimal numbers for ids 1 to 9
// in order (an empty item leaves that id without a sum). Unset: no names known.
class OemManager {
public:
    OemManager() = default;
    virtual ~OemManager() = default;

    // 0 to 10; 10 means not recognised.
    unsigned char oemIdFromName(const char* text) const;
    unsigned char oemIdFromName(const apstring& text) const { return oemIdFromName(text.c_str()); }

    // Sum over all characters of (signed 8-bit value) x (1-based position).
    static int32_t nameSum(const char* text);
};

constexpr unsigned char kOemIdUnknown = 10;
