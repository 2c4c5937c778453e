// The simulated controller reads a firmware image as the tool's image reader walks it:
// each search for a part begins the previous part's size after where the previous
// search began, and probes the 64 KiB blocks from there.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"
#include "tests/fwimage/FwImageBuilder.h"

namespace adapter_flash_walk_test {
namespace {

FwComponent part(const char* tag, int64_t size, const char* version) {
    FwComponent c;
    c.tag = tag;
    c.size = size;
    c.version = version;
    return c;
}

TEST(FlashWalk, AnImageIsWholeByTheReadersWalk) {
    const struct {
        const char* name;
        std::function<std::string()> image;
        int code;
        const char* app;   // the firmware version the controller then reports
        const char* bios;  // nullptr: as before
    } cases[] = {
        {"one block, its header at 0x2020, sized from the block",
         [] {
             FwImageBuilder b(0x10000);
             FwComponent app = part("APP ", 0x10000, "5.1.0");
             app.probe = 0x2020;
             b.add(app);
             return b.str();
         },
         0, "5.1.0", nullptr},
        {"one block, sized from its header",
         [] {
             FwImageBuilder b(0x10000);
             FwComponent app = part("APP ", 0x10000 - 0x2020, "5.1.0");
             app.probe = 0x2020;
             b.add(app);
             return b.str();
         },
         17, nullptr, nullptr},
        // The second search begins at 0x8000: its last probe lies across two chunks.
        {"a search that begins inside a block",
         [] {
             FwImageBuilder b(0x20000);
             b.add(part("APP ", 0x8000, "5.2.0"));
             b.addAt(0x8000 + 0xFF80, part("BIOS", 0x18000, "7.0.1"));
             return b.str();
         },
         0, "5.2.0", "7.0.1"},
        {"a part a block past where its search began",
         [] {
             FwImageBuilder b(0x30000);
             b.add(part("APP ", 0x10000, "5.3.0"));
             FwComponent bios = part("BIOS", 0x10000, "7.0.2");
             bios.block = 2;
             b.add(bios);
             return b.str();
         },
         17, nullptr, nullptr},
        {"a last header cut off by the image's end",
         [] {
             FwImageBuilder b(0x10000);
             b.add(part("APP ", 0xFF80, "5.4.0"));
             b.addAt(0xFF80, part("BIOS", 0x80, "7.0.3"));
             return b.str();
         },
         0, "5.4.0", "7.0.3"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        editState(dir, [](nlohmann::json&) {});
        const nlohmann::json before = showState(dir, "/controllers/0/info");
        dir.write("img.rom", c.image());
        RunResult r = runTarnix(dir, {"-AdpFwFlash", "-f", "img.rom", "-NoVerChk", "-a0", "-NoLog"});
        EXPECT_EQ(c.code, r.code) << c.name << "\n" << r.out;
        const std::string last = c.code ? "Firmware Failed to FLASH flash. Stop!!!\n" : "Adapter 0: Flash Completed.\n";
        EXPECT_NE(std::string::npos, r.out.find(last)) << c.name << "\n" << r.out;
        const nlohmann::json info = showState(dir, "/controllers/0/info");
        EXPECT_EQ(c.app ? c.app : before.value("firmwareVersion", ""), info.value("firmwareVersion", "")) << c.name;
        EXPECT_EQ(c.bios ? c.bios : before.value("biosVersion", ""), info.value("biosVersion", "")) << c.name;
    }
}

}  // namespace
}  // namespace adapter_flash_walk_test
