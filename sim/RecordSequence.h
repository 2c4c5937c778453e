// Sequence words of the records whose writes carry them: a write built from an
// older read is refused, and every change of the record advances its word. A
// word never moves back: one is newer than another when it lies less than half
// the words ahead of it, counting as the record's word advances.
#pragma once

#include <cstdint>

#include "sim/SimCore.h"

namespace simctrl {
// The controller properties' word after a change of the record (it wraps) (dcmd_ctrlprops.cpp).
void advanceSequence(sim::Json& props, uint16_t current);
// True when the properties' word `word` is newer than `current` (the word takes every value).
inline bool sequenceNewer(uint16_t word, uint16_t current) {
    const uint16_t ahead = static_cast<uint16_t>(word - current);
    return ahead != 0 && ahead < 0x8000;
}
}  // namespace simctrl

namespace simld {
// A virtual drive's sequence number after a change of its properties (0 and
// 0xFFFF are never used) (dcmd_ldprops.cpp).
uint16_t nextSequence(uint16_t seq);
// True when the virtual drive's word `word` is newer than `current`: the words
// run from 1 to 0xFFFE, so 0 and 0xFFFF are never newer.
inline bool sequenceNewer(uint16_t word, uint16_t current) {
    constexpr unsigned kWords = 0xFFFE;
    if (word == 0 || word == 0xFFFF) return false;
    const unsigned ahead = (word + kWords - current) % kWords;  // from `current` on, in the words' order
    return ahead != 0 && ahead < kWords / 2;
}
}  // namespace simld
