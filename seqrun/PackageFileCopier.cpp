#include "seqrun/PackageFileCopier.h"

#include "platform/fs.h"

#include <cstring>

const unsigned char PackageFileCopier::kTag1[TAG_SIZE] = {'<', 'T', 'A', 'R', 'N', 'X', 'P', 'K', '1', '>'};
const unsigned char PackageFileCopier::kTag2[TAG_SIZE] = {0x9C, 0x01, 0xE4, 0x7F, 0x00, 0xB3, 0x5A, 0xC8, 0x12, 0xF6};
// Type 2: the bits of a byte in reverse order, then XOR with a mask that reads
// the same reversed, so one transform serves both directions.
static const unsigned char kType2Mask = 0xA5;

unsigned char PackageFileCopier::transformByte(unsigned char b, int type) {
    if (type == 1) return static_cast<unsigned char>((b << 4) | (b >> 4));
    unsigned char r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1u << i)) r |= static_cast<unsigned char>(0x80u >> i);
    return static_cast<unsigned char>(r ^ kType2Mask);
}

int PackageFileCopier::classifyTrailer(const unsigned char trailer[TAG_SIZE]) {
    if (memcmp(trailer, kTag2, TAG_SIZE) == 0) return 2;
    if (memcmp(trailer, kTag1, TAG_SIZE) == 0) return 1;
    return 0;
}

int PackageFileCopier::transformBody(FILE* in, FILE* out, uint32_t count, int type, unsigned direction) {
    if (!in || !out) return 5;
    if (count == 0) return 6;
    if ((type != 1 && type != 2) || direction > 1) return 10;
    fseek(in, 0, SEEK_SET);
    fseek(out, 0, SEEK_SET);
    int prev = 0x20;
    for (uint32_t i = 0; i < count; i++) {
        int c = fgetc(in);
        if (c == EOF) c = prev;  // an unreadable byte repeats the one before it
        prev = c;
        if (fputc(transformByte(static_cast<unsigned char>(c), type), out) == EOF) return 10;
    }
    return 0;
}

bool PackageFileCopier::appendTag(FILE* out, int type) {
    if (type != 1 && type != 2) return false;
    return fwrite(type == 1 ? kTag1 : kTag2, 1, TAG_SIZE, out) == TAG_SIZE;
}

static bool measure(FILE* f, uint32_t* size) {
    if (fseek(f, 0, SEEK_END) != 0) return false;
    long n = ftell(f);
    if (n < 0) return false;
    *size = static_cast<uint32_t>(n);
    return true;
}

int PackageFileCopier::copy(const char* source, const char* destination, int mode) {
    if (!source || !*source) return 15;
    if (!destination || !*destination) return 16;
    if (mode < 0 || mode > 2) return 10;
    FILE* f = plat::fsOpenStream(source, "rb", nullptr);
    if (!f) return 5;
    measure(f, &size_);
    fclose(f);
    // Created when missing, with no permission the source lacks but writing.
    f = plat::fsOpenStreamLike(destination, "ab", source, nullptr);
    if (!f) return 5;
    measure(f, &size_);
    fclose(f);
    int rc = copyStreams(source, destination, mode);
    // A copy is not open to more than its source, as a copy the system makes.
    if (rc == 0 && plat::fsLimitPermissions(destination, source) != 0) rc = 5;
    return rc;
}

int PackageFileCopier::copyStreams(const char* source, const char* destination, int mode) {
    FILE* f = plat::fsOpenStream(source, "rb", nullptr);  // a package may be read-only
    if (!f) return -2;
    measure(f, &size_);
    fclose(f);
    FILE* in = plat::fsOpenStream(source, "rb", nullptr);
    if (!in) return 5;
    uint32_t length = 0;
    measure(in, &length);
    int tag = 0;
    if (size_ >= TAG_SIZE) {  // shorter files carry no tag
        unsigned char trailer[TAG_SIZE];
        fseek(in, static_cast<long>(size_ - TAG_SIZE), SEEK_SET);
        int prev = 0x20;
        for (int i = 0; i < TAG_SIZE; i++) {
            int c = fgetc(in);
            if (c == EOF) c = prev;
            prev = c;
            trailer[i] = static_cast<unsigned char>(c);
        }
        tag = classifyTrailer(trailer);
    }
    uint32_t count;
    int type;
    unsigned direction;
    if (tag != 0) {
        count = length - TAG_SIZE;
        type = tag;
        direction = 0;
    } else if (mode == 0) {
        FILE* out = plat::fsOpenStreamLike(destination, "wb", source, nullptr);
        if (!out) {
            fclose(in);
            return 5;
        }
        clearerr(in);
        fseek(in, 0, SEEK_SET);
        char buf[65536];
        size_t k;
        bool ok = true;
        while ((k = fread(buf, 1, sizeof buf, in)) > 0)
            if (fwrite(buf, 1, k, out) != k) {
                ok = false;
                break;
            }
        if (ferror(in)) ok = false;
        fclose(in);
        // A copy that could not be read or written whole is no copy: the older
        // destination stays as it was.
        if (!ok) {
            plat::fsDiscardStream(out);
            return 5;
        }
        return plat::fsCloseStream(out) == 0 ? 0 : 5;
    } else {
        count = length;
        type = mode;
        direction = 1;
    }
    FILE* out = plat::fsOpenStreamLike(destination, "wb", source, nullptr);
    if (!out) {
        fclose(in);
        return 5;
    }
    int rc = transformBody(in, out, count, type, direction) != 0 ? 10 : 0;
    if (rc == 0 && direction == 1 && !appendTag(out, type)) rc = 10;
    fclose(in);
    // A destination that could not be written keeps its older content; a refused
    // transform leaves it emptied, as opening it said.
    if (ferror(out)) {
        plat::fsDiscardStream(out);
        return 10;
    }
    if (plat::fsCloseStream(out) != 0) return 10;
    return rc;
}
