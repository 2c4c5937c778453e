// Controller firmware flash end to end: images made by the test image builder,
// checked and sent to the simulated controller; each case asserts the output, the
// exit code and the firmware requests the simulator saw.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "tests/fwimage/FwImageBuilder.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace fwflash_test {

namespace {

using nlohmann::json;

// A carriage return and 37 blanks wipe the line the scanner wrote to. The runs whose whole output
// is compared here begin with this, even those that go on to fail, because the text itself was
// accepted.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
// Printed once the file and the firmware type have passed the tool's local checks. Cases refused
// earlier, such as a bad size or an invalid type, expect their message without it.
const std::string kIdentity = "Adapter 0: Corvane RC-9480 8i\nVendor ID: 0x1D6A, Device ID: 0x0073\n\n";
const std::string kInvalid = "ERROR: The image file is invalid and could not be flashed to the controller!!!\n";
// The same text serves an older image and an equal one, and goes with exit code 1. The blank
// before the first line break is part of the compared output.
const std::string kOlder =
    "ERROR: The image file has older version than or same as that on the \n"
    "       controller. The controller is not flashed.\n\n";
// The simulated controller's starting versions. The image versions in the table are picked around
// them: 24.22.0-0001 is newer than this package, while firmware builds 8346 and 8344 lie one above
// and one below 8345.
const std::string kCtrlPackage = "24.21.0-0037";
const std::string kCtrlFirmware = "4.760.00-8345";

// The progress lines of a download of `size` bytes, computed as the tool must: at
// most one 5 % step per 32 KiB chunk, when (p + 5) x size / 100 is below the bytes sent.
std::string progress(uint64_t size) {
    std::string out;
    // 64-bit on purpose: the product (p + 5) x size passes 32 bits for images above about 43 MB,
    // and a wrapped product would yield steps too early.
    uint64_t sent = 0, p = 0;
    while (sent < size) {
        sent += size - sent < 32768 ? size - sent : 32768;
        // An `if`, not a loop, so a small image never catches up: 0x40000 bytes go out in 8
        // chunks, each earns one step, and the last percentage is 40. The strict comparison keeps
        // 100 % from ever showing, since at p = 95 the threshold is the size itself and `sent`
        // never exceeds it.
        if ((p + 5) * size / 100 < sent) {
            p += 5;
            out += "\r" + std::to_string(p) + "%   Completed";
            out += "\r" + std::to_string(p) + " %  Download Completed";
        }
    }
    // Printed whatever percentage was reached last; for a size of 0 it would be the only line.
    return out + "\rDownload Completed.     \n";
}

const std::string kFlashed =
    "Flashing image to adapter...\nAdapter 0: Flash Completed.\nPlease reboot the system for the changes to take effect\n";

// The requests a full download of `size` bytes sends: close, open, the chunks, flash.
std::vector<std::string> downloadRequests(uint32_t size) {
    char buf[64];
    // Each entry reads opcode, argument, byte count, status. The argument is the image size for
    // the open request and the offset for a chunk. The close comes first, before anything has been
    // opened.
    std::vector<std::string> r = {"0x010F0400 0x00000000 0 0x0"};
    snprintf(buf, sizeof buf, "0x010F0100 0x%08X 0 0x0", size);
    r.push_back(buf);
    for (uint32_t at = 0; at < size; at += 32768) {
        // The last chunk carries only what is left. For 1000000 bytes, 30 full chunks cover
        // 983040, so the final request has offset 0x000F0000 and 16960 bytes.
        snprintf(buf, sizeof buf, "0x010F0200 0x%08X %u 0x0", at, size - at < 32768 ? size - at : 32768);
        r.push_back(buf);
    }
    // Kept as the last entry: failure cases rewrite `back()` to give the flash request another
    // status, then append the closing request.
    r.push_back("0x010F0300 0x00000000 0 0x0");
    return r;
}

// `package` picks which pair of labels is expected. The tool compares firmware versions instead
// when either the controller or the image has no package version. The controller's line comes
// first, and both lines end in a blank before the line break.
std::string versions(const std::string& ctrl, const std::string& image, bool package) {
    return std::string(package ? "Package version on the controller: " : "FW version on the controller: ") + ctrl +
           " \n" + (package ? "Package version of the image file: " : "FW version of the image file: ") + image + " \n";
}

// One row is one run of the tool against a fresh simulator. The output, exit code, flash requests
// and controller info reads are all compared exactly, so an empty request list asserts that the
// flash was never touched.
struct FlashCase {
    const char* name;
    std::function<std::string()> image;  // file contents
    // These go in ahead of -a0 and -NoLog, which the loop appends.
    std::vector<std::string> options;    // after -f img.rom
    std::function<void(json&)> setup;    // simulator state
    std::string out;                     // between the accepted line and the exit line
    int code;
    std::vector<std::string> flashRequests;  // 0x010F requests seen
    // True expects exactly one 0x01010000 request, false expects none: the run must have been
    // refused before it asked the controller for its data.
    bool readsControllerInfo;
};

// Each block is 0x10000 bytes, so 4 blocks make the 0x40000 that the expected progress and
// requests are computed from. Another `sig` than the default makes an image the signature check
// refuses.
std::string appImage(uint32_t blocks, const std::string& version, const std::string& package,
                     const std::string& sig = "CV94") {
    return FwImageBuilder::application(blocks, version, package, sig).str();
}

TEST(AdpFwFlash, FlashCases) {
    const uint32_t size4 = 4 * 0x10000;
    auto none = [](json&) {};
    // Versions are compared by number, not as text: 24.9.99-9999 counts as older than
    // 24.21.0-0037, though the character 9 sorts after 2. The package decides over the firmware:
    // that same image has firmware 9.0, above the controller's, and is still refused.
    std::vector<FlashCase> cases = {
        {"newer package is flashed",
         [] { return appImage(4, "4.810.00-1", "24.22.0-0001"); },
         {},
         none,
         kIdentity + versions(kCtrlPackage, "24.22.0-0001", true) + progress(size4) + kFlashed,
         0,
         downloadRequests(size4),
         true},
        {"same package refused",
         [] { return appImage(4, "4.810.00-1", kCtrlPackage); },
         {},
         none,
         kIdentity + versions(kCtrlPackage, kCtrlPackage, true) + kOlder,
         1,
         {},
         true},
        {"older package refused",
         [] { return appImage(4, "9.0", "24.9.99-9999"); },
         {},
         none,
         kIdentity + versions(kCtrlPackage, "24.9.99-9999", true) + kOlder,
         1,
         {},
         true},
        {"same package flashed with -NoVerChk",
         [] { return appImage(4, "4.810.00-1", kCtrlPackage); },
         {"-NoVerChk"},
         none,
         kIdentity + progress(size4) + kFlashed,
         0,
         downloadRequests(size4),
         true},
        {"no package on the controller: firmware versions compared",
         [] { return appImage(4, "4.760.00-8346", "1.0"); },
         {},
         [](json& s) { s["controllers"][0]["info"]["packageVersion"] = ""; },
         kIdentity + versions(kCtrlFirmware, "4.760.00-8346", false) + progress(size4) + kFlashed,
         0,
         downloadRequests(size4),
         true},
        {"no package in the image: older firmware refused",
         [] { return appImage(4, "4.760.00-8344", ""); },
         {},
         none,
         kIdentity + versions(kCtrlFirmware, "4.760.00-8344", false) + kOlder,
         1,
         {},
         true},
        {"wrong signature",
         [] { return appImage(4, "4.810.00-1", "24.22.0-0001", "CV60"); },
         {"-NoVerChk"},
         none,
         kIdentity + kInvalid,
         17,
         {},
         true},
        {"wrong signature, both checks off",
         [] { return appImage(4, "4.810.00-1", "24.22.0-0001", "CV60"); },
         {"-NoSigChk", "-NoVerChk"},
         none,
         kIdentity + progress(size4) + kFlashed,
         0,
         downloadRequests(size4),
         true},
        {"no component header",
         [] { return std::string(0x20000, '\x5A'); },
         {},
         none,
         kIdentity + kInvalid,
         17,
         {},
         true},
        {"header only at block offset 0x1000",
         [] {
             // The only header sits where the tool does not look, so the image counts as having
             // none. -NoVerChk leaves the signature check on, and that is what refuses it.
             FwImageBuilder b(0x10000);
             FwComponent c;
             c.probe = 0x1000;
             b.add(c);
             return b.str();
         },
         {"-NoVerChk"},
         none,
         kIdentity + kInvalid,
         17,
         {},
         true},
        {"header at block offset 0x2020 is found",
         [] {
             FwImageBuilder b(0x20000);
             FwComponent c;
             // Unlike 0x1000, this offset is one the search tries. The package line in the
             // expected output proves that the header was read, as the version comes from its key.
             c.probe = 0x2020;
             c.keys = {"PACKAGE=30.0.0-0001"};
             b.add(c);
             return b.str();
         },
         {},
         none,
         kIdentity + versions(kCtrlPackage, "30.0.0-0001", true) + progress(0x20000) + kFlashed,
         0,
         downloadRequests(0x20000),
         true},
        {"bad size",
         [] { return std::string(1000000, 'x'); },
         {},
         none,
         "ERROR: Failed to Validate The Image File img.rom. Stop!!!\n",
         17,
         {},
         false},
        {"any size for the cache-module type",
         [] { return std::string(1000000, 'x'); },
         {"-NoSigChk", "-NoVerChk", "-FwType", "1"},
         none,
         kIdentity + progress(1000000) + kFlashed,
         0,
         downloadRequests(1000000),
         true},
        {"invalid firmware type",
         [] { return appImage(4, "1", "1"); },
         {"-FwType", "2"},
         none,
         "Invalid FW Type\n",
         1,
         {},
         false},
        // Checked whole, not cut to 8 bits: 257 would flash any file as the cache-module type.
        {"firmware type 257",
         [] { return std::string(1000000, 'x'); },
         {"-NoSigChk", "-NoVerChk", "-FwType", "257"},
         none,
         "Failed to parse command. Use -h option for usage.\n",
         1,
         {},
         false},
        {"download already in progress",
         [] { return appImage(4, "4.810.00-1", "24.22.0-0001"); },
         {"-NoVerChk"},
         [](json& s) {
             // The open request itself is answered with 0xF, which becomes exit code 15. The trace
             // ends there: the tool sends no second close for a download it did not open.
             s["controllers"][0]["flash"] = {{"busy", true}};
         },
         kIdentity + "Flash download is already in progress. Stop!!!\n",
         15,
         {"0x010F0400 0x00000000 0 0x0", "0x010F0100 0x00040000 0 0xF"},
         true},
        {"image larger than the controller takes",
         [] { return appImage(4, "4.810.00-1", "24.22.0-0001"); },
         {"-NoVerChk"},
         [](json& s) {
             // Half of the image's 0x40000 bytes. The open request announces the full size, so the
             // controller can refuse with 0xE (exit code 14) before any chunk is sent.
             s["controllers"][0]["flash"] = {{"maxImageBytes", 0x20000}};
         },
         kIdentity + "Firmware Failed to Allocate Memory for Flash. Stop!!!\n",
         14,
         {"0x010F0400 0x00000000 0 0x0", "0x010F0100 0x00040000 0 0xE"},
         true},
        {"cache-module image without the module's version",
         [] {
             // 5000 bytes pass because the cache-module type takes any size.
             FwImageBuilder b(5000);
             FwComponent c;
             c.tag = "QZVC";
             c.version = "2.1.0";
             b.add(c);
             return b.str();
         },
         {"-FwType", "1"},
         [](json& s) {
             // Without -NoVerChk the tool needs the module's present version to compare with. When
             // this request fails it stops with exit code 1, not the fault's status 4, and sends
             // no flash request.
             s["faults"].push_back({{"target", "dcmd"}, {"opcode", 0x05030000}, {"status", 4}, {"count", -1}});
         },
         kIdentity + "Adapter 0: Get BBU Design Info Failed.\n",
         1,
         {},
         true},
        {"chunk refused: the flash is closed again",
         [] { return appImage(4, "4.810.00-1", "24.22.0-0001"); },
         {"-NoVerChk"},
         [](json& s) {
             // The fault hits the first chunk, so no progress line precedes the error. Its status
             // 4 is the exit code, and the download that had been opened is closed.
             s["faults"].push_back({{"target", "dcmd"}, {"opcode", 0x010F0200}, {"status", 4}, {"count", 1}});
         },
         kIdentity + "ERROR: Failed to Download Flash. Stop!!!\n",
         4,
         {"0x010F0400 0x00000000 0 0x0", "0x010F0100 0x00040000 0 0x0", "0x010F0200 0x00000000 32768 0x4",
          "0x010F0400 0x00000000 0 0x0"},
         true},
        {"flash refused: the flash is closed again",
         [] { return appImage(2, "4.810.00-1", "24.22.0-0001"); },
         {"-NoVerChk"},
         [](json& s) {
             // All chunks are taken here and the progress is printed in full; only the final
             // request fails, again with its status as the exit code.
             s["faults"].push_back({{"target", "dcmd"}, {"opcode", 0x010F0300}, {"status", 4}, {"count", 1}});
         },
         kIdentity + progress(0x20000) + "Flashing image to adapter...\nFirmware Failed to FLASH flash. Stop!!!\n",
         4,
         [] {
             std::vector<std::string> r = downloadRequests(0x20000);
             // Replaces the successful flash request that ends a full download.
             r.back() = "0x010F0300 0x00000000 0 0x4";
             r.push_back("0x010F0400 0x00000000 0 0x0");
             return r;
         }(),
         true},
        // A crafted walk: a size that carries the next search past 4 GiB would find the
        // first header again and again.
        {"component sizes that wrap",
         [] {
             FwImageBuilder b(0x20000);
             FwComponent first;
             first.size = 0x10000;
             b.add(first);
             FwComponent second;
             second.block = 1;
             second.tag = "BIOS";
             // Counted from block 1, 0x10000 + 0xFFFF0000 is 0x100000000, which is 0 in 32 bits:
             // the start of the image. The run must end with a refusal instead of circling.
             second.size = 0xFFFF0000ll;
             b.add(second);
             return b.str();
         },
         {"-NoVerChk"},
         none,
         kIdentity + kInvalid,
         17,
         {},
         true},
        // Headers chained every 0x20 bytes: more components than the list holds.
        {"more components than the list holds",
         [] {
             FwImageBuilder b(0x10000);
             // 300 headers at 0x20 bytes each take 0x2580 bytes, well inside the single block, so
             // it is their number and not the image's size that is put to the test.
             for (uint32_t i = 0; i < 300; ++i) {
                 FwComponent c;
                 c.probe = 0;
                 c.block = 0;
                 c.tag = i == 0 ? "APP " : "DATA";
                 // Equal to the distance between headers, so each part leads exactly to the next.
                 c.size = 0x20;
                 c.versionOffset = 0;
                 b.addAt(i * 0x20u, c);
             }
             return b.str();
         },
         {"-NoVerChk"},
         none,
         kIdentity + kInvalid,
         17,
         {},
         true},
    };
    for (const FlashCase& c : cases) {
        // A new directory for each case keeps simulator state, injected faults and the trace from
        // reaching the next one.
        TempDir dir;
        editState(dir, c.setup);
        dir.write("img.rom", c.image());
        std::vector<std::string> args = {"-AdpFwFlash", "-f", "img.rom"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-a0", "-NoLog"});
        RunResult r = runTarnix(dir, args, {{"QUARNLIB_SIM_TRACE", dir.file("trace.txt")}});
        EXPECT_EQ(kAccepted + c.out + exitCodeLine(c.code), r.out) << c.name;
        EXPECT_EQ(c.code, r.code) << c.name;
        std::string trace = dir.read("trace.txt");
        // An exact match of order, offsets, lengths and statuses, so a missing close or an extra
        // chunk fails the case.
        EXPECT_EQ(c.flashRequests, traceDcmds(trace, "0x010F")) << c.name;
        EXPECT_EQ(c.readsControllerInfo ? 1u : 0u, traceDcmds(trace, "0x01010000").size()) << c.name;
        if (c.code == 0) {
            json state = json::parse(dir.read("quarnlib-sim.json"));
            // Checks that the controller stored the very bytes of the file. The image is built a
            // second time here, so the builders in the table must give the same bytes on each
            // call.
            EXPECT_EQ(fwImageDigest(c.image()), state["controllers"][0]["flash"].value("flashed", "")) << c.name;
        }
    }
}

TEST(AdpFwFlash, MissingImageFile) {
    TempDir dir;
    RunResult r = runTarnix(dir, {"-AdpFwFlash", "-f", "none.rom", "-a0", "-NoLog"},
                            {{"QUARNLIB_SIM_TRACE", dir.file("trace.txt")}});
    EXPECT_EQ(kAccepted + "ERROR: Failed to open file none.rom.\n" +
                  "ERROR: Failed to Validate The Image File none.rom. Stop!!!\n" + exitCodeLine(17),
              r.out);
    // No opcode filter: an unreadable file must stop the run before any request at all goes to the
    // controller.
    EXPECT_TRUE(traceDcmds(dir.read("trace.txt")).empty());
}

TEST(AdpFwFlash, FlashedControllerReportsTheNewVersions) {
    TempDir dir;
    dir.write("img.rom", appImage(4, "4.810.00-1", "24.22.0-0001"));
    // The flash must succeed first, as both later runs read the state it leaves in the shared
    // directory.
    ASSERT_EQ(0, runTarnix(dir, {"-AdpFwFlash", "-f", "img.rom", "-a0", "-NoLog"}).code);
    RunResult r = runTarnix(dir, {"-AdpAllInfo", "-a0", "-NoLog"});
    EXPECT_NE(std::string::npos, r.out.find("FW Package Build: 24.22.0-0001\n"));
    EXPECT_NE(std::string::npos, r.out.find("FW Version         : 4.810.00-1\nBIOS Version       : 6.50.00.0\n"));
    // The same image again is now the running one.
    r = runTarnix(dir, {"-AdpFwFlash", "-f", "img.rom", "-a0", "-NoLog"});
    EXPECT_EQ(kAccepted + kIdentity + versions("24.22.0-0001", "24.22.0-0001", true) + kOlder + exitCodeLine(1), r.out);
}

TEST(AdpFwFlash, ProgressOfLargeImagesStaysWithinOneHundredPercent) {
    // 40 blocks: the last step shown is 95 %.
    std::string p = progress(40 * 0x10000);
    EXPECT_NE(std::string::npos, p.find("\r95%   Completed"));
    EXPECT_EQ(std::string::npos, p.find("\r100%"));

    // Above 43 MB the percentage must not wrap in 32 bits.
    TempDir dir;
    // 720 blocks are 47185920 bytes. Times 95 that is 4482662400, past 4294967296, so in 32 bits
    // the threshold would drop to about 1.9 million and steps up to 100 % and 105 % would follow
    // at once.
    const uint32_t blocks = 720;
    dir.write("img.rom", appImage(blocks, "4.810.00-1", "24.22.0-0001"));
    RunResult r = runTarnix(dir, {"-AdpFwFlash", "-f", "img.rom", "-NoVerChk", "-a0", "-NoLog"});
    EXPECT_EQ(kAccepted + kIdentity + progress(uint64_t(blocks) * 0x10000) + kFlashed + exitCodeLine(0), r.out);
    EXPECT_EQ(std::string::npos, r.out.find("\r100%"));
    EXPECT_EQ(std::string::npos, r.out.find("\r105%"));
}

TEST(AdpFwFlash, EveryControllerOfTheListIsFlashed) {
    TempDir dir;
    // Must come before the flash, as -aALL covers the controllers the simulator has been set up
    // with.
    ASSERT_EQ(0, runQuarnsim(dir, {"init", "--controllers", "2"}).code);
    dir.write("img.rom", appImage(2, "4.810.00-1", "24.22.0-0001"));
    RunResult r = runTarnix(dir, {"-AdpFwFlash", "-f", "img.rom", "-aALL", "-NoLog"});
    std::string one = "Adapter 0: Corvane RC-9480 8i\nVendor ID: 0x1D6A, Device ID: 0x0073\n\n" +
                      versions(kCtrlPackage, "24.22.0-0001", true) + progress(0x20000) + kFlashed;
    std::string two = one;
    // Only the two lines that name the adapter differ. The word after the number tells them apart,
    // and 9 is the length of "Adapter 0". The exit line is expected once, after both controllers.
    two.replace(two.find("Adapter 0: Corvane"), 9, "Adapter 1");
    two.replace(two.find("Adapter 0: Flash"), 9, "Adapter 1");
    EXPECT_EQ(kAccepted + one + two + exitCodeLine(0), r.out);
}

// An image whose parts the controller cannot all read is refused when it is to be
// flashed (0x11), and the controller keeps its firmware: a part's header damaged
// (its first byte changed), or a part whose size does not lead to the next one.
TEST(AdpFwFlash, ImagesWhosePartsCannotAllBeReadAreRefused) {
    const uint32_t size4 = 4 * 0x10000;
    struct Case {
        const char* name;
        std::function<std::string()> image;
    } cases[] = {
        {"first byte of the application header changed",
         [] {
             std::string img = appImage(4, "4.810.00-1", "24.22.0-0001");
             img[0] = 'X';
             return img;
         }},
        {"first byte of the last part's header changed",
         [] {
             std::string img = appImage(4, "4.810.00-1", "24.22.0-0001");
             // Block 3 is where the image's last part starts.
             img[3 * 0x10000] = 'X';
             return img;
         }},
        {"a part that ends before the next one begins",
         [] {
             FwImageBuilder b = FwImageBuilder::application(4, "4.810.00-1", "24.22.0-0001");
             FwComponent app;
             app.version = "4.810.00-1";
             app.keys = {"PACKAGE=24.22.0-0001"};
             // Version and package repeat those of the sound image, so only the size is wrong: the
             // part ends at 0x10000, where no further part begins.
             app.size = 0x10000;
             b.add(app);
             return b.str();
         }},
        {"a part that runs past the image's end",
         [] {
             FwImageBuilder b = FwImageBuilder::application(4, "4.810.00-1", "24.22.0-0001");
             FwComponent bios;
             bios.block = 3;
             bios.tag = "BIOS";
             bios.version = "6.50.00.0";
             // One byte too many: 0x30000 + 0x10001 is 0x40001, and the image ends at 0x40000.
             bios.size = 0x10001;
             b.add(bios);
             return b.str();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        editState(dir, [](json&) {});
        dir.write("img.rom", c.image());
        RunResult r = runTarnix(dir, {"-AdpFwFlash", "-f", "img.rom", "-NoVerChk", "-a0", "-NoLog"},
                                {{"QUARNLIB_SIM_TRACE", dir.file("trace.txt")}});
        // The whole download is expected, so the refusal comes from the controller's answer to the
        // flash request and not from the tool's own checks.
        EXPECT_EQ(kAccepted + kIdentity + progress(size4) +
                      "Flashing image to adapter...\nFirmware Failed to FLASH flash. Stop!!!\n" + exitCodeLine(0x11),
                  r.out);
        EXPECT_EQ(0x11, r.code);
        std::vector<std::string> sent = downloadRequests(size4);
        sent.back() = "0x010F0300 0x00000000 0 0x11";
        sent.push_back("0x010F0400 0x00000000 0 0x0");
        EXPECT_EQ(sent, traceDcmds(dir.read("trace.txt"), "0x010F"));
        json c0 = json::parse(dir.read("quarnlib-sim.json"))["controllers"][0];
        // A refused image must leave no trace: both versions stay as they were and no digest of a
        // flashed image is recorded.
        EXPECT_EQ(kCtrlFirmware, c0["info"].value("firmwareVersion", ""));
        EXPECT_EQ(kCtrlPackage, c0["info"].value("packageVersion", ""));
        EXPECT_FALSE(c0["flash"].contains("flashed"));
    }
    // A whole image flashes after a damaged one.
    TempDir dir;
    dir.write("bad.rom", cases[0].image());
    dir.write("good.rom", appImage(4, "4.810.00-1", "24.22.0-0001"));
    // Both runs share one directory, so the good image meets the state the refused one left
    // behind. A download still open or a half-changed controller would show up as a nonzero exit
    // code below.
    EXPECT_EQ(0x11, runTarnix(dir, {"-AdpFwFlash", "-f", "bad.rom", "-NoVerChk", "-a0", "-NoLog"}).code);
    EXPECT_EQ(0, runTarnix(dir, {"-AdpFwFlash", "-f", "good.rom", "-NoVerChk", "-a0", "-NoLog"}).code);
}

}  // namespace

}  // namespace fwflash_test
