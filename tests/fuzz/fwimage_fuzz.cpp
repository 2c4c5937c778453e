// Fuzzes the firmware image reader: the component search and walk over an image
// file, the key/value block and version text of each header, and the version
// comparison.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "CpMgmt/CmdPro/AdFlshCp.h"
#include "util/CtPrint.h"
#include "util/FileIO.h"
#include "raid/FlashHdr.h"

namespace {
std::string imagePath;

void readHeader(const FlashHdr& h) {
    string version = h.versionText();
    string package;
    if (h.packageVersion(&package)) compareVersion(version.c_str(), package.c_str());
    h.tagIs("APP ");
    h.tagIs("QZVC");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CtPrint::getInstance()->setFlags(0);
    imagePath = "/tmp/fwimage_fuzz_" + std::to_string(getpid()) + ".rom";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One header taken straight from the input.
    FlashHdr direct;
    memset(direct.bytes, 0, sizeof direct.bytes);
    memcpy(direct.bytes, data, size < sizeof direct.bytes ? size : sizeof direct.bytes);
    readHeader(direct);

    // The input as an image file, walked as the flash command walks it.
    FILE* f = fopen(imagePath.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    FileIO* io = FileIO::getInstance();
    FileHandle* file = io->open(imagePath.c_str(), "rb");
    if (!file) return 0;
    for (uint8_t type = 0; type < 2; ++type) {
        AdpFwFlashCp cp;
        cp.setFwType(type);
        if (cp.readFlashHeaders(file, static_cast<uint32_t>(size)) == AdpFwFlashCp::IMAGE_OK) {
            for (unsigned i = 0; i < cp.headers()->count(); ++i)
                readHeader(*cp.headers()->get(static_cast<unsigned char>(i)));
        }
    }
    AdpFwFlashCp cp;
    for (uint32_t kind = 0; kind < 8; ++kind) delete cp.scanFlashHeader(file, 0, static_cast<uint32_t>(size), kind);
    io->close(file);

    // Two version texts split at the first zero byte.
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t cut = text.find('\0');
    std::string first = text.substr(0, cut);
    std::string second = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    compareVersion(first.c_str(), second.c_str());
    return 0;
}
