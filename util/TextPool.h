// Packs the texts of a constant table into one block of characters while
// compiling, so that the table refers to them by offset: such a table holds no
// pointers and needs no relocation when the program starts. The table written
// with pointers is only read by the compiler.
#pragma once

#include <cstddef>

namespace textpool {

// Length of a text with its terminating NUL.
constexpr unsigned sizeWithNul(const char* text) {
    unsigned n = 0;
    while (text[n] != '\0') ++n;
    return n + 1;
}

// Size of the block of the texts `pick` chooses from the entries.
template <class Entry, std::size_t N, class Pick>
constexpr unsigned blockSize(const Entry (&table)[N], Pick pick) {
    unsigned n = 0;
    for (const Entry& e : table) n += sizeWithNul(pick(e));
    return n;
}

// Copies a text with its NUL; answers the size copied.
constexpr unsigned copyWithNul(char* out, const char* text) {
    unsigned k = 0;
    do {
        out[k] = text[k];
    } while (text[k++] != '\0');
    return k;
}

template <unsigned Size>
struct Block {
    char text[Size];
};

// The chosen texts one after another, each with its NUL, in table order.
template <unsigned Size, class Entry, std::size_t N, class Pick>
constexpr Block<Size> pack(const Entry (&table)[N], Pick pick) {
    Block<Size> block{};
    unsigned at = 0;
    for (const Entry& e : table) at += copyWithNul(block.text + at, pick(e));
    return block;
}

template <std::size_t N>
struct Offsets {
    unsigned at[N];
};

// Offset in the packed block of each entry's text.
template <class Entry, std::size_t N, class Pick>
constexpr Offsets<N> offsets(const Entry (&table)[N], Pick pick) {
    Offsets<N> out{};
    unsigned at = 0;
    for (std::size_t i = 0; i < N; ++i) {
        out.at[i] = at;
        at += sizeWithNul(pick(table[i]));
    }
    return out;
}

}  // namespace textpool
