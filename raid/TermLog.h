// A block of the firmware's terminal log: a header, then the block's text.
#pragma once
#include "raid/RecordView.h"
#include <cstdint>

#pragma pack(push, 1)
struct TermLogHeader {
    uint32_t reserved0;
    uint32_t count;  // 4: text bytes in the block
};
#pragma pack(pop)

static_assert(sizeof(TermLogHeader) == 8, "terminal log block header");

// The block's text, which the zeroed space after it ends.
inline const char* termLogText(const uint8_t* block) {
    return reinterpret_cast<const char*>(block + sizeof(TermLogHeader));
}
