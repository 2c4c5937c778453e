// Builds controller firmware image files for tests: components at any of the probe
// offsets of a 64 KiB block, each with its signature, tag, size field, version text
// and key/value block, so no test needs a real image.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct FwComponent {
    uint32_t block = 0;  // 64 KiB block the header lies in
    uint32_t probe = 0;  // offset inside the block: 0x0000, 0x0020, 0x2020, 0xFF80
    std::string signature = "CV94";
    std::string tag = "APP ";  // four characters
    uint8_t afterTag = 0;      // byte 0x14
    int64_t size = -1;         // size field; -1: from its block up to the end
    std::string version = "4.800.00-9000";
    uint32_t versionOffset = 0x40;  // 0: no version text written
    std::vector<std::string> keys;  // KEY=VALUE texts; empty: no key/value block
    uint32_t keyValueOffset = 0x58;
    int64_t keyBlockLength = -1;  // declared length; -1: the texts' own length
};

class FwImageBuilder {
public:
    explicit FwImageBuilder(uint32_t bytes) : image_(bytes, 0) {
        for (size_t i = 0; i < image_.size(); ++i) image_[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
    }

    // An application image of `blocks` 64 KiB blocks: one "APP " component with the
    // version and package texts, plus a "BIOS" component in the last block.
    static FwImageBuilder application(uint32_t blocks, const std::string& version, const std::string& package,
                                      const std::string& signature = "CV94") {
        FwImageBuilder b(blocks * 0x10000u);
        FwComponent app;
        app.signature = signature;
        app.version = version;
        app.keys = {"BUILD=rel", "SIGNED=1"};
        if (!package.empty()) app.keys.push_back("PACKAGE=" + package);
        app.size = blocks > 1 ? (blocks - 1) * 0x10000ll : 0x10000ll;
        b.add(app);
        if (blocks > 1) {
            FwComponent bios;
            bios.block = blocks - 1;
            bios.signature = signature;
            bios.tag = "BIOS";
            bios.version = "6.50.00.0";
            bios.size = 0x10000;
            b.add(bios);
        }
        return b;
    }

    // A part's size counts from its block, where the reader's search for it begins.
    void add(const FwComponent& c) {
        const size_t block = size_t(c.block) * 0x10000u;
        FwComponent part = c;
        if (part.size < 0) part.size = static_cast<int64_t>(image_.size() - block);
        addAt(block + c.probe, part);
    }

    // A header at any byte offset (crafted images); a size of -1 runs from there to the end.
    void addAt(size_t at, const FwComponent& c) {
        uint8_t hdr[1084] = {};
        memcpy(hdr, c.signature.data(), c.signature.size() < 4 ? c.signature.size() : 4);
        memcpy(hdr + 0x10, c.tag.data(), c.tag.size() < 4 ? c.tag.size() : 4);
        hdr[0x14] = c.afterTag;
        uint32_t size = c.size >= 0 ? static_cast<uint32_t>(c.size) : static_cast<uint32_t>(image_.size() - at);
        put32(hdr + 0x18, size);
        if (c.versionOffset) {
            put32(hdr + 0x1C, c.versionOffset);
            if (c.versionOffset + c.version.size() < sizeof hdr)
                memcpy(hdr + c.versionOffset, c.version.c_str(), c.version.size() + 1);
        }
        if (!c.keys.empty()) {
            put32(hdr + 0x28, c.keyValueOffset);
            uint32_t p = c.keyValueOffset + 4, length = 0;
            for (const std::string& k : c.keys) {
                if (p + k.size() + 1 >= sizeof hdr) break;
                memcpy(hdr + p, k.c_str(), k.size() + 1);
                p += static_cast<uint32_t>(k.size()) + 1;
                length += static_cast<uint32_t>(k.size()) + 1;
            }
            if (p < sizeof hdr) hdr[p] = 0;
            if (c.keyValueOffset + 4 <= sizeof hdr)
                put32(hdr + c.keyValueOffset,
                      c.keyBlockLength >= 0 ? static_cast<uint32_t>(c.keyBlockLength) : length + 1);
        }
        for (size_t i = 0; i < sizeof hdr && at + i < image_.size(); ++i) image_[at + i] = hdr[i];
    }

    const std::vector<uint8_t>& bytes() const { return image_; }
    std::string str() const { return std::string(image_.begin(), image_.end()); }

private:
    static void put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    std::vector<uint8_t> image_;
};

// 64-bit FNV-1a of the bytes, as the simulator records a download ("flash/digest").
inline std::string fwImageDigest(const std::string& bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ull;
    char buf[24];
    snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}
