// Controller firmware image: header fields, signature table, version texts.
#include "raid/FlashHdr.h"

#include <cstring>

namespace {

// The first character goes into the lowest byte, which matches a little-endian 32-bit read of the
// file: sig("CV94") is 0x34395643. The array-reference parameter lets only five-byte arrays
// through, so a literal of another length does not compile.
constexpr uint32_t sig(const char (&s)[5]) {
    return (uint32_t)(uint8_t)s[0] | ((uint32_t)(uint8_t)s[1] << 8) | ((uint32_t)(uint8_t)s[2] << 16) |
           ((uint32_t)(uint8_t)s[3] << 24);
}

const size_t kVersionCompareLength = 127;

// The zero-terminated text at `at` when it ends inside the copy.
bool textAt(const uint8_t* bytes, uint32_t at, const char** out) {
    if (at >= FlashHdr::SIZE) return false;
    // The bound check above must come first, since SIZE - at would wrap for a larger offset.
    // Finding the NUL here lets callers use strlen and strncmp on the result without leaving the
    // copy.
    if (!memchr(bytes + at, 0, FlashHdr::SIZE - at)) return false;
    *out = reinterpret_cast<const char*>(bytes + at);
    return true;
}

}  // namespace

const uint32_t kFlashProbeOffsets[4] = {0x0000, 0x0020, 0x2020, 0xFF80};

const uint32_t imageSignatures[16] = {
    sig("CV94"), sig("CV93"), sig("CV92"), sig("CV91"), sig("CV90"), sig("CV88"), sig("CV87"), sig("CV86"),
    sig("CV85"), sig("CV84"), sig("CV82"), sig("CV80"), sig("CV72"), sig("CV70"), sig("CV62"), sig("CV60"),
};

bool isImageSignature(uint32_t value) {
    for (uint32_t s : imageSignatures)
        if (s == value) return true;
    return false;
}

bool FlashHdr::tagIs(const char* text) const {
    size_t n = strlen(text);
    // The tag runs into the following header word when its fourth byte is not zero.
    return memcmp(bytes + TAG, text, n) == 0 && bytes[TAG + n] == 0;
}

string FlashHdr::versionText() const {
    const char* t = nullptr;
    if (!textAt(bytes, versionOffset(), &t)) return string();
    return string(t);
}

bool FlashHdr::packageVersion(string* out) const {
    uint32_t block = keyValueOffset();
    // The second test keeps the four length bytes inside the copy before they are read.
    if (block >= size() || block > SIZE - 4u) return false;
    uint32_t length = u32(block);
    // The sum is 64 bits wide so that a huge length cannot wrap; it is then cut to the copy. A
    // block at 0x100 with length 40 has its texts from 0x104 up to 0x12C.
    uint64_t end = (uint64_t)block + 4 + length;
    if (end > SIZE) end = SIZE;
    uint32_t at = block + 4;
    // An empty text ends the list early.
    while (at < end && bytes[at] != 0) {
        const char* t = nullptr;
        if (!textAt(bytes, at, &t)) return false;
        if (strncmp(t, "PACKAGE=", 8) == 0) {
            *out = string(t + 8);
            return true;
        }
        at += static_cast<uint32_t>(strlen(t)) + 1;
    }
    return false;
}

int16_t compareVersion(const char* first, const char* second) {
    char a[kVersionCompareLength + 1], b[kVersionCompareLength + 1];
    strncpy(a, first, kVersionCompareLength);
    a[kVersionCompareLength] = 0;
    strncpy(b, second, kVersionCompareLength);
    b[kVersionCompareLength] = 0;
    size_t i = 0, j = 0;
    int16_t atEnd = 0;
    // Each pass compares one number from each text, then steps over one non-digit in both,
    // whatever it is. "2.10" against "2.9" gives 0 for the first pair, then 10 - 9 = 1.
    for (;;) {
        uint32_t x = 0, y = 0;
        while (a[i] >= '0' && a[i] <= '9') x = (x * 10 + (uint32_t)(a[i++] - '0')) & 0xFFFF;
        while (b[j] >= '0' && b[j] <= '9') y = (y * 10 + (uint32_t)(b[j++] - '0')) & 0xFFFF;
        bool endA = a[i] == 0, endB = b[j] == 0;
        // The text that ends first counts as older, but only if the numbers of this pass are
        // equal: "2.1" against "2.1.3" returns -1.
        if (endA && !endB) atEnd = -1;
        if (!endA && endB) atEnd = 1;
        int16_t d = static_cast<int16_t>(static_cast<uint16_t>(x - y));
        if (d != 0) return d;
        if (endA || endB) return atEnd;
        ++i;
        ++j;
    }
}
