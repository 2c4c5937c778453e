// Controller firmware image: the component header as the tool reads it, the image
// signature table, the package-version lookup and the version comparison.
#pragma once
#include <cstdint>

#include "util/CppStr.h"
#include "util/Bytes.h"

// One component header: a 1,084-byte copy of the image bytes where it was found
// (bytes beyond the end of the file are zero).
struct FlashHdr {
    enum {
        SIZE = 1084,
        SIGNATURE = 0x00,
        TAG = 0x10,
        COMPONENT_SIZE = 0x18,
        VERSION_OFFSET = 0x1C,
        KEY_VALUE_OFFSET = 0x28,
    };
    uint8_t bytes[SIZE];

    uint32_t signature() const { return u32(SIGNATURE); }
    uint32_t size() const { return u32(COMPONENT_SIZE); }
    uint32_t versionOffset() const { return u32(VERSION_OFFSET); }
    uint32_t keyValueOffset() const { return u32(KEY_VALUE_OFFSET); }
    // The four tag bytes.
    const uint8_t* tag() const { return bytes + TAG; }
    // True when the tag, read as a zero-terminated text, is `text`.
    bool tagIs(const char* text) const;
    // The version text; empty when it does not start and end inside the copy.
    string versionText() const;
    // The value of the first PACKAGE=... text of the key/value block; false when the
    // block is absent or holds none.
    bool packageVersion(string* out) const;

private:
    uint32_t u32(uint32_t at) const { return rdU32(bytes + at); }
};

// Probe positions of a component header inside each 64 KiB block, in search order.
extern const uint32_t kFlashProbeOffsets[4];
enum { FLASH_BLOCK = 0x10000, FLASH_MAX_HEADERS = 252 };

// Signatures of the controller families whose images are recognised (four ASCII
// characters each, as the uint32 read from the file).
extern const uint32_t imageSignatures[16];
bool isImageSignature(uint32_t value);

// Newer (> 0), equal (0) or older (< 0): the first version text against the second.
int16_t compareVersion(const char* first, const char* second);
