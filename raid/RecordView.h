// A firmware record read in place, over the bytes of a buffer the controller filled.
#pragma once
#include <cstddef>
#include <cstdint>

// The record of type Record at `offset` bytes into `bytes`. Records are packed, so any
// byte offset is a valid place for one.
template <typename Record>
inline const Record& recordAt(const uint8_t* bytes, size_t offset = 0) {
    static_assert(alignof(Record) == 1, "a record read in place is packed");
    return *reinterpret_cast<const Record*>(bytes + offset);
}
