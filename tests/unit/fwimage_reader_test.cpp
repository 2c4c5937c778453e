// Firmware image reader: the component search and walk, the package-version lookup
// and the version comparison.
#include "CpMgmt/CmdPro/AdFlshCp.h"
#include "raid/FlashHdr.h"
#include "util/FileIO.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/fwimage/FwImageBuilder.h"
#include "tests/unit/util_child.h"

namespace fwimage_reader_test {

namespace {

// Walks the image with a fresh processor and answers the result and the tags found.
struct Walk {
    // 0 when the walk succeeds. The tests expect 1 for an image with no component in it and, with
    // type 0, for one that is not whole blocks.
    int result;
    std::vector<std::string> tags;
};

// The reader works on an open file, so the bytes take a detour through a temporary directory that
// lasts as long as this call.
Walk walk(const std::string& bytes, uint8_t fwType = 0) {
    UtilTempDir dir;
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before it is opened again for reading.
    std::ofstream(dir.file("img.rom"), std::ios::binary) << bytes;
    FileIO* io = FileIO::getInstance();
    FileHandle* f = io->open(dir.file("img.rom").c_str(), "rb");
    // A fatal assertion can't be used here because it returns without a value, and this function
    // has to return a Walk.
    EXPECT_NE(nullptr, f);
    AdpFwFlashCp cp;
    cp.setFwType(fwType);
    Walk w{cp.readFlashHeaders(f, static_cast<uint32_t>(bytes.size())), {}};
    // The header list may be null, in which case the tags stay empty. Exactly four bytes of each
    // tag are copied, since the byte after them need not be zero.
    if (cp.headers())
        for (unsigned i = 0; i < cp.headers()->count(); ++i)
            w.tags.push_back(std::string(reinterpret_cast<const char*>(cp.headers()->get(i)->tag()), 4));
    io->close(f);
    return w;
}

// The image has three blocks of 0x10000 bytes with one component in each, so the tags must come
// back in block order.
TEST(FwImageReader, WalkFindsComponentsInFileOrder) {
    FwImageBuilder three(0x30000);
    FwComponent app;
    app.size = 0x10000;
    three.add(app);
    FwComponent bios;
    bios.block = 1;
    bios.probe = 0xFF80;  // the header straddles into the next block
    bios.tag = "BIOS";
    bios.size = 0x10000;
    three.add(bios);
    FwComponent ctlr;
    ctlr.block = 2;
    ctlr.probe = 0x20;
    ctlr.tag = "CTLR";
    three.add(ctlr);
    Walk w = walk(three.str());
    EXPECT_EQ(0, w.result);
    EXPECT_EQ((std::vector<std::string>{"APP ", "BIOS", "CTLR"}), w.tags);

    FwComponent zero;
    zero.size = 0;
    FwImageBuilder z(0x20000);
    z.add(zero);
    // This second component is a copy of the first, moved to block 1. It exists only to show that
    // the walk never reaches it.
    FwComponent after = zero;
    after.block = 1;
    z.add(after);
    w = walk(z.str());
    EXPECT_EQ(0, w.result);
    EXPECT_EQ(1u, w.tags.size());  // a size of 0 ends the walk after being listed

    EXPECT_EQ(1, walk(std::string(0x10000, '\0')).result);
    EXPECT_EQ(1, walk(FwImageBuilder::application(2, "1", "1").str() + "x").result);  // not whole blocks
    // The same bytes that fail with type 0 pass with type 1, so the whole-block rule depends on
    // the firmware type.
    EXPECT_EQ(0, walk(FwImageBuilder::application(2, "1", "1").str() + "x", 1).result);
}

// BIOS stands in front of APP, so a search for kind 1 has to go past a component that doesn't
// match.
TEST(FwImageReader, KindSearchComparesFourTagBytes) {
    FwImageBuilder b(0x20000);
    FwComponent bios;
    bios.tag = "BIOS";
    bios.size = 0x10000;
    b.add(bios);
    FwComponent app;
    app.block = 1;
    app.afterTag = 'X';  // "APP " then a non-zero byte
    b.add(app);
    UtilTempDir dir;
    std::ofstream(dir.file("img.rom"), std::ios::binary) << b.str();
    FileIO* io = FileIO::getInstance();
    FileHandle* f = io->open(dir.file("img.rom").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    AdpFwFlashCp cp;
    FlashHdr* h = cp.scanFlashHeader(f, 0, 0x20000, 1);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(0, memcmp(h->tag(), "APP ", 4));
    // The search matched on four bytes, but a text comparison also sees the X behind them and
    // finds a different tag.
    EXPECT_FALSE(h->tagIs("APP "));  // the flash command compares a text
    // The caller owns a header returned by the search and must delete it.
    delete h;
    EXPECT_EQ(nullptr, cp.scanFlashHeader(f, 0, 0x20000, 3));
    EXPECT_EQ(nullptr, cp.scanFlashHeader(f, 0, 0x20000, 7));
    // Kind 0 returns the BIOS component at the front, which the search for kind 1 skipped.
    h = cp.scanFlashHeader(f, 0, 0x20000, 0);
    ASSERT_NE(nullptr, h);
    EXPECT_TRUE(h->tagIs("BIOS"));
    delete h;
    io->close(f);
}

// The key must match in full, so PACKAGEX does not count, and it needs an equals sign. An empty
// text ends the lookup even if PACKAGE follows. A declared length of 3 covers just "A=1", which
// leaves PACKAGE=2 outside the block.
TEST(FwImageReader, PackageVersionLookup) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        uint32_t offset;
        int64_t declared;
        const char* want;  // null: none
    } cases[] = {
        {"after two other keys", {"A=1", "B=2", "PACKAGE=11.0.1-0051"}, 0x58, -1, "11.0.1-0051"},
        {"first text empty", {"", "PACKAGE=1"}, 0x58, -1, nullptr},
        {"longer key", {"PACKAGEX=1"}, 0x58, -1, nullptr},
        {"no equals sign", {"PACKAGE", "X=2"}, 0x58, -1, nullptr},
        {"block declared shorter than the texts", {"A=1", "PACKAGE=2"}, 0x58, 3, nullptr},
        {"shipped length beyond the copy", {"PACKAGE=24.1"}, 0x58, 4092, "24.1"},
        {"block offset beyond the copy", {"PACKAGE=24.1"}, 0x440, -1, nullptr},
    };
    for (const Case& c : cases) {
        FwComponent comp;
        comp.keys = c.keys;
        comp.keyValueOffset = c.offset;
        comp.keyBlockLength = c.declared;
        FwImageBuilder b(0x10000);
        b.add(comp);
        FlashHdr h;
        // The component sits at the start of the image, so its first bytes can be copied straight
        // into a header without a file or a search.
        memcpy(h.bytes, b.bytes().data(), sizeof h.bytes);
        // An offset of 0x440 lies past the copied bytes. It is written into the header's offset
        // field at 0x28, so the lookup is sure to meet it.
        if (c.offset >= sizeof h.bytes) memcpy(h.bytes + 0x28, &c.offset, 4);
        string got;
        bool found = h.packageVersion(&got);
        EXPECT_EQ(c.want != nullptr, found) << c.name;
        // The text is compared only if one was expected and found, as the line above already
        // reports a mismatch between the two.
        if (c.want && found) {
            EXPECT_STREQ(c.want, got.c_str()) << c.name;
        }
    }
    // Only a block that starts below the component's size counts.
    FwComponent small;
    small.keys = {"PACKAGE=1"};
    small.size = 0x58;
    FwImageBuilder b(0x10000);
    b.add(small);
    FlashHdr h;
    memcpy(h.bytes, b.bytes().data(), sizeof h.bytes);
    string got;
    // The key is present in the copied bytes, so only the size of 0x58 can make this lookup fail.
    EXPECT_FALSE(h.packageVersion(&got));
}

TEST(FwImageReader, VersionTextOutsideTheCopyIsEmpty) {
    FlashHdr h = {};
    uint32_t at = 2000;
    // The field at 0x1C holds the offset of the version text. 2000 lies past the copy, so nothing
    // may be read there.
    memcpy(h.bytes + 0x1C, &at, 4);
    EXPECT_EQ(0, h.versionText().length());
    at = 1080;
    memcpy(h.bytes + 0x1C, &at, 4);
    // These four bytes run up to the end of the copy, so a reader looking for the closing zero
    // must stop there and return an empty text.
    memcpy(h.bytes + 1080, "1234", 4);  // no zero byte inside the copy
    EXPECT_EQ(0, h.versionText().length());
}

// Parts compare as numbers, so 1.10 is above 1.9, and a dash separates them just as a dot does. A
// version with an extra part is the greater one, even if that part is 0. Parts keep 16 bits: 65537
// - 65536 = 1, so it equals 1. The two long texts first differ after 127 characters, and that
// difference is not seen.
TEST(FwImageReader, CompareVersion) {
    std::string longA(200, '1'), longB = std::string(127, '1') + "9";
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"1.40.352-2004", "1.40.352-2004", 0},
        {"1.2", "1.2", 0},
        {"1.10", "1.9", 1},
        {"2.0", "10.0", -1},
        {"1.2", "1.2.0", -1},
        {"1.2.0", "1.2", 1},
        {"1.2", "1-2", 0},
        {"", "", 0},
        {"65537", "1", 0},
        {longA, longB, 0},
    };
    for (const Case& c : cases) {
        int r = compareVersion(c.a.c_str(), c.b.c_str());
        // Only the sign is compared, because the size of the result varies with the versions.
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " vs " << c.b;
    }
    // The result is the difference of the first parts that differ, here 2 - 10.
    EXPECT_EQ(-8, compareVersion("2.0", "10.0"));
}

}  // namespace

}  // namespace fwimage_reader_test
