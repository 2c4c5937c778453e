// Copies package files; a file that ends with one of the two 10-byte tags is
// stored transformed and is copied back to its plain form without the tag.
#pragma once
#include <cstdint>
#include <cstdio>

class PackageFileCopier {
public:
    enum { TAG_SIZE = 10 };
    virtual ~PackageFileCopier() = default;

    // Mode 0 copies (untagging a tagged source); modes 1 and 2 tag an untagged
    // source with that transform. Results: 0, 5 a file cannot be opened,
    // 10 bad mode or failed transform, 15 no source, 16 no destination,
    // -2 the source cannot be measured.
    int copy(const char* source, const char* destination, int mode);

    static int classifyTrailer(const unsigned char trailer[TAG_SIZE]);  // 0, 1 or 2
    static int transformBody(FILE* in, FILE* out, uint32_t count, int type, unsigned direction);
    static bool appendTag(FILE* out, int type);
    static unsigned char transformByte(unsigned char b, int type);

    static const unsigned char kTag1[TAG_SIZE];
    static const unsigned char kTag2[TAG_SIZE];

private:
    int copyStreams(const char* source, const char* destination, int mode);
    uint32_t size_ = 0;
};
