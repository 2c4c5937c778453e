// Preserved cache list and discard, and firmware terminal log commands end to end.
#include "tests/e2e/mnt_fixture.h"

namespace mnt_cache_test {

namespace {

using mnt::Case;
using mnt::kRefused;

// Checks how preserved cache is listed and discarded, and how the firmware terminal log is shown,
// cleared and given a battery setting. Each test plants its data in the simulated controller, runs
// commands in order and compares text and exit code, then often looks at the stored state or the
// requests sent. A refused firmware request ends the command with the firmware's own status as
// exit code, so a fault of "4" is expected back as 4.
class PreservedCacheList : public mnt::MntTest {};

TEST_F(PreservedCacheList, DrivesMissingDrivesAndNone) {
    // Runs before configure(), while no cache is recorded; finding none is a normal result and
    // exits with 0.
    runCases(
        {{"none", {"-GetPreservedCacheList", "-a0"}, "Adapter 0: No Virtual Drive has Preserved Cache Data.\n", 0}});
    configure();
    edit([](nlohmann::json& s) {
        nlohmann::json& c = s["controllers"][0];
        c["config"]["virtualDrives"][0]["name"] = "boot";
        // Target id 2 at list position 1 makes the two numbers differ, so the output must show
        // "Virtual Drive:01(Target ID 02)". The empty name covers the line without a "name, "
        // part.
        c["config"]["virtualDrives"].push_back(
            {{"targetId", 2}, {"name", ""}, {"raidLevel", 1}, {"arrays", {0}}, {"sizeBlocks", 2048}});
        // Target 3 has cache but no virtual drive, which gives the "Missing" line without a drive
        // number or size.
        c["preservedCache"] = {0, 2, 3};
    });
    // The sizes are taken from a first run of the same command, so this test checks the layout
    // around them and not the numbers themselves.
    std::string size0, size2;
    {
        // Sizes as the virtual-drive records report them.
        RunResult r = run({"-GetPreservedCacheList", "-a0"});
        // The 5 is the length of "Size:". For "Size:100MB" at position 0, b is 8 and the length is
        // 8 - 0 - 5 = 3, giving "100". The second search starts at b, so that it finds the next
        // drive's size and not the first again.
        size_t a = r.out.find("Size:"), b = r.out.find("MB", a);
        size0 = r.out.substr(a + 5, b - a - 5);
        a = r.out.find("Size:", b);
        b = r.out.find("MB", a);
        size2 = r.out.substr(a + 5, b - a - 5);
    }
    runCases({{"list",
               {"-GetPreservedCacheList", "-a0"},
               "Adapter #0\n\nVirtual Drive:00(Target ID 00): boot, Size:" + size0 +
                   "MB, Offline .\nVirtual Drive:01(Target ID 02): Size:" + size2 +
                   "MB, Offline .\nVirtual Drive(Target ID 03): Missing.\n",
               0}});
}

TEST_F(PreservedCacheList, UnreadableMapIsReported) {
    // Cache is recorded on purpose: a failed read of the map must be reported as a failure and not
    // pass for an empty list.
    edit([](nlohmann::json& s) { s["controllers"][0]["preservedCache"] = {1}; });
    fault("0x030D0000", "4");
    runCases({{"map refused", {"-GetPreservedCacheList", "-a0"}, "Failed to get data on Adapter 0\n", 4}});
}

class DiscardPreservedCache : public mnt::MntTest {
protected:
    // Virtual drive 0 (target 0, a stripe set) offline by a failed drive and virtual
    // drive 1 (target 2, a mirror on the same drives), both with preserved cache.
    void SetUp() override {
        // The base must set up the simulator first, since configure() and edit() work on its
        // state.
        mnt::MntTest::SetUp();
        configure();
        edit([](nlohmann::json& s) {
            nlohmann::json& c = s["controllers"][0];
            c["drives"][1]["state"] = 17;
            // With one drive failed, a stripe set has no redundancy left to run on, while the
            // mirror can go on with its other drive. That gives one offline and one working
            // virtual drive on the same array.
            c["config"]["virtualDrives"][0]["raidLevel"] = 0;
            c["config"]["virtualDrives"][0]["state"] = 0;
            c["config"]["virtualDrives"].push_back(
                {{"targetId", 2}, {"name", ""}, {"raidLevel", 1}, {"arrays", {0}}, {"sizeBlocks", 2048}});
            c["preservedCache"] = {0, 2};
        });
    }
};

// Follows "Adapter #0" and its blank line; the newline it starts with adds a second blank line to
// the output.
const std::string kOffline =
    "\n One or more virtual drives are Offline. In order to discard preserved cache use -force option. This will "
    "discard the preserved cache & delete the offline virtual drives.\n";

TEST_F(DiscardPreservedCache, SelectedDrivesOfflineDrivesAndForce) {
    // -L takes the target id, so -L2 is the mirror. Once its cache is gone, -LAll finds just the
    // offline target 0 and prints the notice. All three exit with 0, even the one that discards
    // nothing, so the exit code alone does not tell whether cache was cleared.
    runCases({
        {"without cache",
         {"-DiscardPreservedCache", "-L5", "-a0"},
         "Adapter #0\n\nVirtual Drive(Target ID 05): Doesn't have Preserved Cache Data.\n",
         0},
        {"named",
         {"-DiscardPreservedCache", "-L2", "-a0"},
         "Adapter #0\n\nVirtual Drive(Target ID 02): Preserved Cache Data Cleared.\n",
         0},
        {"offline needs force", {"-DiscardPreservedCache", "-LAll", "-a0"}, "Adapter #0\n\n" + kOffline, 0},
    });
    // Target 2 was cleared by name; target 0 is still there, so the run without -force changed
    // nothing.
    EXPECT_EQ(nlohmann::json::array({0}), controller()["preservedCache"]);
    // The cache is discarded first, then the offline virtual drive is deleted.
    runCases({{"forced",
               {"-DiscardPreservedCache", "-LAll", "-force", "-a0"},
               "Adapter #0\n\nVirtual Drive(Target ID 00): Preserved Cache Data Cleared.\n",
               0}});
    EXPECT_EQ(nlohmann::json::array(), controller()["preservedCache"]);
    // Held in a named variable so that the array being looped over outlives the loop.
    const nlohmann::json after = controller();
    // An entry without a target id reads as -1 and so does not count as target 0.
    for (const auto& vd : after["config"]["virtualDrives"]) EXPECT_NE(0, vd.value("targetId", -1));
    runCases({
        {"none left",
         {"-DiscardPreservedCache", "-L0", "-a0"},
         "Adapter 0: No Virtual Drive has Preserved Cache Data.\n",
         0},
        {"no drive named", {"-DiscardPreservedCache", "-a0"}, mnt::invalidInput("-a"), kRefused},
    });
}

TEST_F(DiscardPreservedCache, FirmwareRefusals) {
    fault("0x030D0000", "4");
    runCases({{"map refused", {"-DiscardPreservedCache", "-L2", "-a0"}, "Failed to get data on Adapter 0\n", 4}});
    // The map fault was used up by the command before, so this one reads the map and fails at the
    // discard. The line for the drive is still printed, with "Not Cleared".
    fault("0x030D0100", "3");
    runCases({{"discard refused",
               {"-DiscardPreservedCache", "-L2", "-a0"},
               "Adapter #0\n\nVirtual Drive(Target ID 02): Preserved Cache Data Not Cleared.\n",
               3}});
    // Neither failed command may have dropped an entry.
    EXPECT_EQ(nlohmann::json::array({0, 2}), controller()["preservedCache"]);
}

class FwTermLog : public mnt::MntTest {};

TEST_F(FwTermLog, DisplayClearAndBatterySetting) {
    // 1,016 bytes fill one block: the log of 2,040 bytes takes three reads.
    const std::string log = "boot ok\n" + std::string(2024, 'x') + "\nend\n";
    edit([&](nlohmann::json& s) { s["controllers"][0]["termLog"] = log; });
    // The battery cases change the setting and read it back in turn. Clearing comes late because
    // the first display needs the full log; the display after it prints the heading alone and
    // still succeeds.
    runCases({
        {"display", {"-FwTermLog", "-Dsply", "-a0"}, "Firmware Term Log Information on controller 0:\n" + log, 0},
        {"battery", {"-FwTermLog", "-BBUGet", "-a0"}, "Battery is ON for TTY history on Adapter 0\n", 0},
        {"off for this boot",
         {"-FwTermLog", "-BBUOffTemp", "-a0"},
         "Battery is set to temporarily off for this boot for TTY history on Adapter 0\n",
         0},
        {"shown",
         {"-FwTermLog", "-BBUGet", "-a0"},
         "Battery is temporarily off for this boot for TTY history on Adapter 0\n",
         0},
        {"off", {"-FwTermLog", "-BBUOff", "-a0"}, "Battery is set to OFF for TTY history on Adapter 0\n", 0},
        {"shown off", {"-FwTermLog", "-BBUGet", "-a0"}, "Battery is OFF for TTY history on Adapter 0\n", 0},
        {"on", {"-FwTermLog", "-BBUOn", "-a0"}, "Battery is set to ON for TTY history on Adapter 0\n", 0},
        {"clear", {"-FwTermLog", "-Clear", "-a0"}, "Firmware termlog is cleared on Adapter 0\n", 0},
        {"empty", {"-FwTermLog", "-Dsply", "-a0"}, "Firmware Term Log Information on controller 0:\n", 0},
        {"no action", {"-FwTermLog", "-a0"}, mnt::invalidInput("-a"), kRefused},
    });
    std::vector<std::string> reads = requests("0x01090200");
    // Three reads for the full log and one for the empty one. ASSERT is used because the lines
    // below index into the vector.
    ASSERT_EQ(4u, reads.size());
    // Each request asks for 1024 bytes but the offset advances by 1,016: 0, 0x3F8 (1016), 0x7F0
    // (2032). Stepping by 1024 would skip 8 bytes of log at each block.
    EXPECT_EQ("0x01090200 0x00000000 1024 0x0", reads[0]);
    EXPECT_EQ("0x01090200 0x000003F8 1024 0x0", reads[1]);
    EXPECT_EQ("0x01090200 0x000007F0 1024 0x0", reads[2]);
    // A value outside the known settings is shown as "Unknown" and is not treated as an error.
    edit([](nlohmann::json& s) { s["controllers"][0]["ttyBattery"] = 7; });
    runCases({{"unknown", {"-FwTermLog", "-BBUGet", "-a0"}, "Battery is Unknown for TTY history on Adapter 0\n", 0}});
}

TEST_F(FwTermLog, FirmwareRefusals) {
    // Three different requests fail, one for each case, so all the faults can be set at once. The
    // heading is printed before the first read, which is why it precedes the error text.
    fault("0x01090200", "4");
    fault("0x01090100", "3");
    fault("0x010A0100", "2");
    runCases({
        {"read",
         {"-FwTermLog", "-Dsply", "-a0"},
         "Firmware Term Log Information on controller 0:\nError reading firmware term log data.\n",
         4},
        {"clear", {"-FwTermLog", "-Clear", "-a0"}, "Failed sending command to Adapter 0\n", 3},
        {"get", {"-FwTermLog", "-BBUGet", "-a0"}, "Failed sending command to Adapter 0\n", 2},
    });
}

}  // namespace

}  // namespace mnt_cache_test
