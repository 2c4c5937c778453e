// Drive performance statistics command end to end: the four displays on the simulated
// drives' statistics, clearing them, the drive selection and the refusals.
#include "tests/e2e/mnt_fixture.h"

namespace mnt_dpm_test {

namespace {

using mnt::Case;
using mnt::kRefused;

// Display screens compared whole below start with this block once the arguments parse and the
// configuration command succeeds. It stays even when a later step finds no drive or fails.
const std::string kConfig =
    "Drive Performance Monitor Configuration for 0\nPerformance Monitor: OFF\nMax commands for averaging: 100\n"
    "Max latency commands to save: 10\n\n";
// Spaces and blank lines count in this and the other headings, since runCases compares the whole
// screen.
const std::string kRaHead =
    "Requested data: Running Average Drive Statistics\n\n"
    "Enclosure   Slot                           Queue      Xfer       Resp\n"
    "Device ID | Number | Device Id |  IOPs  |  Depth  |   Rate    |  Time\n"
    "          |        |           |        |         |   (MB/s)  |  (ms)\n\n";
const std::string kLctHead =
    "                    Resp \nDate    |   Time  | Time(ms) | CDB/ATA Task File(hex)\n"
    "-----------------------------------------------------------------------------\n\n";
// A command is shown as sixteen bytes whatever its stored length, with a space after the last one
// too.
const std::string kZeroCdb = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n";
const std::string kExtHead =
    "  Sectors                                      Commands\n"
    "-------------------------------------------------------------------------------\n"
    "Read        Write       Write-FUA      Read        Write       Write-FUA  Flush \n"
    "------------------------------------------------------------------------------- \n";

// The block that the one-drive displays print between the configuration and their data. In these
// tests slots 0 and 1 of enclosure 252 hold devices 8 and 9.
std::string drive(int encl, int slot, int id) {
    return "Enclosure Device ID: " + std::to_string(encl) + "\nSlot Number: " + std::to_string(slot) +
           "\nDevice Id: " + std::to_string(id) + "\n";
}

// Runs init a second time in the same directory, after the base class has run it with default
// options. A fatal failure here or in the base SetUp makes gtest skip the test body.
class DpmStat : public mnt::MntTest {
protected:
    void SetUp() override {
        mnt::MntTest::SetUp();
        // Two enclosures of two drives; the second enclosure has the lower id.
        ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--enclosures", "2", "--drives", "4", "--direct", "0"}).code);
    }
};

// Device 10, for example, gives depth 10 % 4 + 1 = 3, rate 2048 * 11 KB/s = 22 MB/s and time 5 *
// 11 = 55 ms. Enclosure 251 holds the higher device ids, so rows ordered by device id would fail
// this test.
TEST_F(DpmStat, RunningAveragesSortedByEnclosureAndSlot) {
    // Device d: IOPs 100 + d, depth d % 4 + 1, 2048 (d + 1) KB/s, 5 (d + 1) ms at 1000 units a second.
    runCases({{"ra",
               {"-DpmStat", "-Dsply", "ra", "-a0"},
               kConfig + kRaHead +
                   "251         0        10         110      3         22.0000      55.0000    \n"
                   "251         1        11         111      4         24.0000      60.0000    \n"
                   "252         0        8          108      1         18.0000      45.0000    \n"
                   "252         1        9          109      2         20.0000      50.0000    \n",
               0}});
}

TEST_F(DpmStat, LongestCommandsAndTheirDates) {
    // Stamps count seconds from the start of 2000. 5184000 is 60 days, which in a leap year ends
    // at March 1. 131328000 is 1520 days: 1461 up to 2004, then 59 more to February 29, and 3723
    // seconds add 01:02:03. 31536000 is 365 days, still December 31 because 2000 has 366.
    edit([](nlohmann::json& s) {
        s["controllers"][0]["drives"][0]["dpm"]["longest"] = {
            {{"start", 100}, {"end", 350}, {"stamp", 5184000}, {"cdb", "2A000000100000000800"}},
            // The end count wraps past 32 bits: 512 units later.
            {{"start", 0xFFFFFF00u}, {"end", 0x100}, {"stamp", 131328000 + 3723}, {"cdb", "28"}},
            {{"start", 0}, {"end", 2}, {"stamp", 31536000}, {"cdb", "35"}},
            {{"start", 0}, {"end", 7}, {"stamp", 0}, {"cdb", ""}}};
    });
    // Rows keep the stored order and are not sorted by time. Short commands are filled with zeros
    // to sixteen bytes, and a zero stamp prints 0 for both date and time although its 7 ms are
    // still shown.
    std::string rows =
        "00-03-01  00:00:00  250.0000  2a 00 00 00 10 00 00 00 08 00 00 00 00 00 00 00 \n"
        "04-02-29  01:02:03  512.0000  28 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n"
        "00-12-31  00:00:00  2.0000    35 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n"
        "0        0         7.0000    " +
        kZeroCdb;
    // The display fills up to the ten commands the configuration announces, so the six entries
    // without data appear as zero rows.
    for (int n = 4; n < 10; ++n) rows += "0        0         0.0000    " + kZeroCdb;
    runCases({{"lct",
               {"-DpmStat", "-Dsply", "lct", "-PhysDrv", "[252:0]", "-a0"},
               kConfig + drive(252, 0, 8) + kLctHead + rows + "\n",
               0}});
}

// The steps share one system and their order matters: the histogram is read before anything is
// cleared, and the extended counters are set, shown, cleared and shown again.
TEST_F(DpmStat, HistogramExtendedAndClear) {
    std::string bins;
    const char* bounds[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "30", "40"};
    // Only the first thirteen bins are built here, enough to cover the change from steps of 1 to
    // steps of 10 after bin 10. Bin 12 expects 12 * 9 = 108, and bin 13 is the first empty one.
    for (int b = 1; b <= 13; ++b) {
        char line[80];
        snprintf(line, sizeof line, "%-4d      %-10s          %d\n", b, bounds[b - 1], b <= 12 ? b * 9 : 0);
        bins += line;
    }
    // Uses run() and searches the output because bins 14 to 36 are not spelled out, so a
    // whole-screen comparison is not possible.
    RunResult r = run({"-DpmStat", "-Dsply", "hist", "-PhysDrv", "[252:0]", "-a0"});
    EXPECT_EQ(0, r.code);
    EXPECT_NE(std::string::npos, r.out.find(drive(252, 0, 8) +
                                            "\n------------------------------------------  \n"
                                            "Bin       Respose Time (ms)   IO Count \n"
                                            "------------------------------------------  \n" +
                                            bins))
        << r.out;
    // The tail shows that the list ends at bin 38, the open-ended one above 10000.
    EXPECT_NE(std::string::npos, r.out.find("37        10000               0\n38        10000+              0\n"
                                            "------------------------------------------  \n\n\n\n"));
    // 5000000000 does not fit in 32 bits, so the sector counts must be carried as 64-bit values. A
    // command count of 0xFFFFFFFF is shown as eight hash signs in place of a number.
    edit([](nlohmann::json& s) {
        s["controllers"][0]["drives"][1]["dpm"]["extended"] = {
            {"readSectors", 5000000000ull}, {"writeSectors", 12}, {"fuaSectors", 0},   {"readCommands", 0xFFFFFFFFu},
            {"writeCommands", 3},           {"fuaCommands", 0},   {"flushCommands", 9}};
    });
    // The clear names no drive, yet the counters of drive 252:1 read zero afterwards.
    runCases({
        {"ext",
         {"-DpmStat", "-Dsply", "ext", "-PhysDrv", "[252:1]", "-a0"},
         kConfig + drive(252, 1, 9) + kExtHead +
             "5000000000  12          0              ########    3           0           9         \n\n",
         0},
        {"clear ext", {"-DpmStat", "-Clear", "ext", "-a0"}, "Successfully cleared DPM Extended drive statistics\n", 0},
        {"cleared",
         {"-DpmStat", "-Dsply", "ext", "-PhysDrv", "[252:1]", "-a0"},
         kConfig + drive(252, 1, 9) + kExtHead +
             "0           0           0              0           0           0           0         \n\n",
         0},
        {"clear lct", {"-DpmStat", "-Clear", "lct", "-a0"}, "Successfully cleared DPM Logest command statistics\n", 0},
        {"clear hist", {"-DpmStat", "-Clear", "hist", "-a0"}, "Successfully cleared DPM Histogram\n", 0},
        {"clear ra", {"-DpmStat", "-Clear", "ra", "-a0"}, "Successfully cleared DPM Running average statistics\n", 0},
    });
    // The trace covers the whole test, so the four clears appear in the order run. The first is
    // the one for ext.
    std::vector<std::string> clears = requests("0x0A030000");
    ASSERT_EQ(4u, clears.size());
    EXPECT_EQ(0u, clears[0].find("0x0A030000 0x00000002 "));
    // The fault applies to one command only. The same clear succeeded above, so the refusal comes
    // from the fault, and its status 3 becomes the exit code.
    fault("0x0A030000", "3");
    runCases({{"clear refused", {"-DpmStat", "-Clear", "hist", "-a0"}, "failed to Clear HIST", 3}});
}

TEST_F(DpmStat, DriveSelectionAndRefusals) {
    // A drive that is not found is reported with exit code 0, while a list of two drives is turned
    // down by the parser before the configuration is printed.
    runCases({
        {"missing drive",
         {"-DpmStat", "-Dsply", "ext", "-PhysDrv", "[252:7]", "-a0"},
         kConfig + "Adapter 0: Device at Enclosure - 252, Slot - 7 is not found.\n",
         0},
        {"two drives", {"-DpmStat", "-Dsply", "ext", "-PhysDrv", "[252:0,252:1]", "-a0"}, mnt::kParseFailed, 1},
    });
    // The configuration and the drive block are already on the screen when the statistics command
    // fails. The exit code is 1, not the status 4, unlike a refused clear.
    fault("0x0A020000", "4");
    runCases({{"stats refused",
               {"-DpmStat", "-Dsply", "ext", "-PhysDrv", "[252:0]", "-a0"},
               kConfig + drive(252, 0, 8) + "Adapter #0: Failed to Perform get DPM data Operation.\n",
               1}});
    fault("0x0A010000", "4");
    // With the configuration refused, not even the table heading is printed.
    runCases({{"config refused",
               {"-DpmStat", "-Dsply", "ra", "-a0"},
               "Adapter #0: Failed to Perform get DPM performance monitoring configuration Operation.\n",
               1}});
}

}  // namespace

}  // namespace mnt_dpm_test
