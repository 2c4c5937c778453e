// The simulated controller reads a firmware image as the tool's image reader walks it:
// each search for a part begins the previous part's size after where the previous
// search began, and probes the 64 KiB blocks from there.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"
#include "tests/fwimage/FwImageBuilder.h"

namespace adapter_flash_walk_test {
namespace {

// A part's header at byte `at` of the image.
struct Placed {
    uint32_t at;
    const char* tag;
    int64_t size;
    const char* version;
    const char* package = nullptr;
};

std::string imageOf(uint32_t bytes, const std::vector<Placed>& parts) {
    FwImageBuilder b(bytes);
    for (const Placed& p : parts) {
        FwComponent c;
        c.tag = p.tag;
        c.size = p.size;
        c.version = p.version;
        if (p.package) c.keys = {std::string("PACKAGE=") + p.package};
        b.addAt(p.at, c);
    }
    return b.str();
}

TEST(FlashWalk, AnImageIsWholeByTheReadersWalk) {
    const struct {
        const char* name;
        uint32_t bytes;
        std::vector<Placed> parts;
        int code;
        const char* app;   // the firmware version the controller then reports
        const char* bios;  // nullptr: as before
    } cases[] = {
        {"one block, its header at 0x2020, sized from the block",
         0x10000,
         {{0x2020, "APP ", 0x10000, "5.1.0"}},
         0,
         "5.1.0",
         nullptr},
        {"one block, sized from its header",
         0x10000,
         {{0x2020, "APP ", 0x10000 - 0x2020, "5.1.0"}},
         17,
         nullptr,
         nullptr},
        // The second search begins at 0x8000: its last probe lies across two chunks.
        {"a search that begins inside a block",
         0x20000,
         {{0, "APP ", 0x8000, "5.2.0"}, {0x8000 + 0xFF80, "BIOS", 0x18000, "7.0.1"}},
         0,
         "5.2.0",
         "7.0.1"},
        {"a part a block past where its search began",
         0x30000,
         {{0, "APP ", 0x10000, "5.3.0"}, {0x20000, "BIOS", 0x10000, "7.0.2"}},
         17,
         nullptr,
         nullptr},
        // The second search begins at 0x50 and finds its part at probe 0x2020.
        {"a key block past its part's end",
         0x10000,
         {{0, "APP ", 0x50, "5.5.0", "9.9.9-0001"}, {0x50 + 0x2020, "BIOS", 0x10000 - 0x50, "7.0.4"}},
         0,
         "5.5.0",
         "7.0.4"},
        // The chunk ends one byte into the second header: its other bytes come from the
        // chunk before.
        {"a header one byte into the next chunk",
         0x10000,
         {{0, "APP ", 0x7BC5, "5.6.0"}, {0x7BC5, "BIOS", 0x10000 - 0x7BC5, "7.0.5"}},
         0,
         "5.6.0",
         "7.0.5"},
        {"a last header cut off by the image's end",
         0x10000,
         {{0, "APP ", 0xFF80, "5.4.0"}, {0xFF80, "BIOS", 0x80, "7.0.3"}},
         0,
         "5.4.0",
         "7.0.3"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        editState(dir, [](nlohmann::json&) {});
        const nlohmann::json before = showState(dir, "/controllers/0/info");
        dir.write("img.rom", imageOf(c.bytes, c.parts));
        RunResult r = runTarnix(dir, {"-AdpFwFlash", "-f", "img.rom", "-NoVerChk", "-a0", "-NoLog"});
        EXPECT_EQ(c.code, r.code) << c.name << "\n" << r.out;
        const std::string last = c.code ? "Firmware Failed to FLASH flash. Stop!!!\n" : "Adapter 0: Flash Completed.\n";
        EXPECT_NE(std::string::npos, r.out.find(last)) << c.name << "\n" << r.out;
        const nlohmann::json info = showState(dir, "/controllers/0/info");
        EXPECT_EQ(c.app ? c.app : before.value("firmwareVersion", ""), info.value("firmwareVersion", "")) << c.name;
        EXPECT_EQ(c.bios ? c.bios : before.value("biosVersion", ""), info.value("biosVersion", "")) << c.name;
        EXPECT_EQ(before.value("packageVersion", ""), info.value("packageVersion", "")) << c.name;
        // What the download kept of one chunk for the next goes with it.
        EXPECT_FALSE(showState(dir, "/controllers/0/flash").contains("tail")) << c.name;
    }
}

}  // namespace
}  // namespace adapter_flash_walk_test
