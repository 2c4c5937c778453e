// Virtual drives on the simulator: creation (-CfgLdAdd, -CfgSpanAdd, -CfgEachDskRaid0),
// display (-CfgDsply, -LDInfo) and deletion (-CfgLdDel).
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace vd_config_test {

namespace {

using Json = nlohmann::json;

// A tarnix run opens its output with this blanked line, so exact comparisons put it before the
// expected text. When an argument holds a number list such as -L0,7, the echoed comma comes even
// before it.
const char kCleared[] = "\r                                     \n";

// Builds the closing line that tarnix prints with its exit code, in lowercase hex padded to two
// digits: 3 gives 0x03, 26 gives 0x1a and 30 gives 0x1e. The longest result, with eight hex
// digits, needs 24 bytes with its terminator and so fits the buffer.
std::string exitLine(int code) {
    char buf[32];
    snprintf(buf, sizeof buf, "\nExit Code: 0x%02x\n", code);
    return buf;
}

// The text between the first line holding `from` and the first later line holding `to` (exclusive).
std::string section(const std::string& out, const std::string& from, const std::string& to) {
    // Both ends are moved back to the start of their line, so the result holds whole lines even
    // when the markers stand in the middle of one. A missing `from` gives an empty string, and a
    // missing `to` gives the rest of the output.
    size_t a = out.find(from);
    if (a == std::string::npos) return "";
    // When no newline comes before the match, rfind returns npos, and adding 1 wraps it to 0, the
    // start of the text.
    a = out.rfind('\n', a) + 1;
    size_t b = out.find(to, a + from.size());
    if (b == std::string::npos) return out.substr(a);
    b = out.rfind('\n', b) + 1;
    return out.substr(a, b - a);
}

// Eight identical SAS hard disks (device ids 8 to 15) in slots 0 to 7 of enclosure 252.
class VdConfig : public ::testing::Test {
protected:
    // Holds the simulated controller's state. The helpers below pass this same directory to the
    // simulator editor and to tarnix, which is how a value written with set() reaches the next
    // command and how show() sees what that command did.
    TempDir dir_;
    // Googletest runs this before each test body. The table-driven tests also call it at the start
    // of each case to put the eight unconfigured disks back, so it must leave nothing of an
    // earlier configuration in the same directory.
    void SetUp() override {
        RunResult r = initSasDisks(dir_);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Changes one value of the simulated state, named by a path such as
    // /controllers/0/info/maxLds. The value is JSON text, so a string needs its own quotes inside
    // the C++ literal, as in "\"SSD\"", while numbers and booleans do not.
    void set(const std::string& pointer, const std::string& value) {
        RunResult r = runQuarnsim(dir_, {"set", pointer, value});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Reads the state directly and not through tarnix, so a test can check what the controller
    // holds apart from what the tool prints.
    Json show(const std::string& pointer) { return showState(dir_, pointer); }
    // Returns the result unchecked, for runs whose output or failure is itself under test. Steps
    // that only prepare a state go through make().
    RunResult tarnix(const std::vector<std::string>& args) { return runTarnix(dir_, args); }
    // Runs a command that must succeed.
    void make(const std::vector<std::string>& args) {
        // The assertion prints the tool's output because tarnix reports its errors there. A fatal
        // failure here leaves only this helper and marks the test as failed; the calling test body
        // goes on.
        RunResult r = tarnix(args);
        ASSERT_EQ(r.code, 0) << r.out;
    }
    // The line of an -LDInfo block that starts with `label`, for virtual drive `target`.
    std::string ldLine(int target, const std::string& label) {
        // Asks for one virtual drive on each call, so the first matching line belongs to that
        // target and not to another block.
        RunResult r = tarnix({"-LDInfo", "-L" + std::to_string(target), "-a0"});
        // The newline in front ties the label to the start of a line: "Size  " then finds the size
        // line and not "Strip Size" or "Parity Size". A label that is not there gives an empty
        // string, which fails the caller's comparison.
        size_t at = r.out.find("\n" + label);
        if (at == std::string::npos) return "";
        size_t end = r.out.find('\n', at + 1);
        return r.out.substr(at + 1, end - at - 1);
    }
};

// The full output of a run that makes one virtual drive with target id 0 and does nothing else
// worth a line. It fits only a controller without virtual drives, because the id is part of the
// text.
const std::string kCreatedVd0 = std::string(kCleared) +
                                "Adapter 0: Created VD 0\n"
                                "\nAdapter 0: Configured the Adapter!!\n" +
                                exitLine(0);

// Expected sizes follow from 768 MB per drive. RAID 6 on five drives leaves three for data, 3 x
// 768 = 2304 MB = 2.25 GB, with 2 x 768 MB = 1.5 GB of parity. For RAID 5 on three drives, a 300
// MB request puts 150 MB on each drive, so the parity is 150 MB too. RAID 60 adds up its two spans
// of 1.5 GB data each to 3.0 GB.
TEST_F(VdConfig, CreationsGiveTheLevelSizeStripAndPoliciesAsked) {
    struct Case {
        std::vector<std::string> args;
        std::string level, size, redundancy, strip, cache, drives, spans;
    } cases[] = {
        {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         "RAID Level          : Primary-1, Secondary-0, RAID Level Qualifier-0",
         "Size                : 768.0 MB",
         "Mirror Data         : 768.0 MB",
         "Strip Size          : 64 KB",
         "Default Cache Policy: WriteBack, ReadAhead, Direct, No Write Cache if Bad BBU",
         "Number Of Drives    : 2",
         "Span Depth          : 1"},
        {{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "WT", "NORA", "Cached", "-sz300MB", "-strpsz256", "-a0"},
         "RAID Level          : Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Size                : 300.0 MB",
         "Parity Size         : 150.0 MB",
         "Strip Size          : 256 KB",
         "Default Cache Policy: WriteThrough, ReadAheadNone, Cached, No Write Cache if Bad BBU",
         "Number Of Drives    : 3",
         "Span Depth          : 1"},
        // 1.5 GB is exactly the most a RAID 5 of three 768 MB drives gives: taken unchanged.
        {{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-sz1.5GB", "-a0"},
         "RAID Level          : Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Size                : 1.5 GB",
         "Parity Size         : 768.0 MB",
         "Strip Size          : 64 KB",
         "Default Cache Policy: WriteBack, ReadAhead, Direct, No Write Cache if Bad BBU",
         "Number Of Drives    : 3",
         "Span Depth          : 1"},
        {{"-CfgLdAdd", "-r1[252:0,252:1,252:2,252:3]", "-a0"},
         "RAID Level          : Primary-1, Secondary-0, RAID Level Qualifier-0",
         "Size                : 1.5 GB",
         "Mirror Data         : 1.5 GB",
         "Strip Size          : 64 KB",
         "Default Cache Policy: WriteBack, ReadAhead, Direct, No Write Cache if Bad BBU",
         "Number Of Drives    : 4",
         "Span Depth          : 1"},
        {{"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"},
         "RAID Level          : Primary-1, Secondary-0, RAID Level Qualifier-0",
         "Size                : 1.5 GB",
         "Mirror Data         : 1.5 GB",
         "Strip Size          : 64 KB",
         "Default Cache Policy: WriteBack, ReadAhead, Direct, No Write Cache if Bad BBU",
         "Number Of Drives per span:2",
         "Span Depth          : 2"},
        // Double parity takes two drives' worth of each span, whatever its width.
        {{"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3]", "-a0"},
         "RAID Level          : Primary-6, Secondary-0, RAID Level Qualifier-3",
         "Size                : 1.5 GB",
         "Parity Size         : 1.5 GB",
         "Strip Size          : 64 KB",
         "Default Cache Policy: WriteBack, ReadAhead, Direct, No Write Cache if Bad BBU",
         "Number Of Drives    : 4",
         "Span Depth          : 1"},
        {{"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3,252:4]", "-a0"},
         "RAID Level          : Primary-6, Secondary-0, RAID Level Qualifier-3",
         "Size                : 2.25 GB",
         "Parity Size         : 1.5 GB",
         "Strip Size          : 64 KB",
         "Default Cache Policy: WriteBack, ReadAhead, Direct, No Write Cache if Bad BBU",
         "Number Of Drives    : 5",
         "Span Depth          : 1"},
        {{"-CfgSpanAdd", "-r60", "-Array0[252:0,252:1,252:2,252:3]", "-Array1[252:4,252:5,252:6,252:7]", "-a0"},
         "RAID Level          : Primary-6, Secondary-0, RAID Level Qualifier-3",
         "Size                : 3.0 GB",
         "Parity Size         : 3.0 GB",
         "Strip Size          : 64 KB",
         "Default Cache Policy: WriteBack, ReadAhead, Direct, No Write Cache if Bad BBU",
         "Number Of Drives per span:4",
         "Span Depth          : 2"},
    };
    for (const Case& c : cases) {
        // The second argument holds the RAID level in each row, with the drives as well for
        // -CfgLdAdd, and so names the failing case.
        SCOPED_TRACE(c.args[1]);
        // Each case needs an empty controller: the expected text names VD 0, and the rows use the
        // same slots again.
        SetUp();
        RunResult r = tarnix(c.args);
        EXPECT_EQ(r.out, kCreatedVd0);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(ldLine(0, "RAID Level"), c.level);
        EXPECT_EQ(ldLine(0, "Size  "), c.size);
        // The label is cut from the expected line itself, up to the colon. One column can so hold
        // "Mirror Data" for the mirrored levels and "Parity Size" for RAID 5 and 6.
        EXPECT_EQ(ldLine(0, c.redundancy.substr(0, c.redundancy.find(':'))), c.redundancy);
        EXPECT_EQ(ldLine(0, "Strip Size"), c.strip);
        EXPECT_EQ(ldLine(0, "Default Cache Policy"), c.cache);
        // The label is a common prefix of "Number Of Drives    :" and "Number Of Drives per
        // span:", so this check serves plain and spanned virtual drives alike.
        EXPECT_EQ(ldLine(0, "Number Of Drives"), c.drives);
        EXPECT_EQ(ldLine(0, "Span Depth"), c.spans);
    }
}

// The device id is the slot number plus 8 here, which lets the stored arrays be traced back to the
// typed slots.
TEST_F(VdConfig, SpannedCreationNeedsASpannedLevelAndKeepsTheArraysInTypedOrder) {
    // RAID 5 has no spans, so two arrays with -r5 fail as a command that cannot be parsed, with
    // exit code 1 and no adapter message.
    RunResult r5 = tarnix({"-CfgSpanAdd", "-r5", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"});
    EXPECT_EQ(r5.out, std::string(kCleared) + "Failed to parse command. Use -h option for usage.\n" + exitLine(1));
    EXPECT_EQ(r5.code, 1);
    // Array1 is typed before Array0 on purpose. The position on the command line decides the order
    // and the number in the option name does not: slots 4 and 5, ids 12 and 13, become the first
    // array.
    make({"-CfgSpanAdd", "-r10", "-Array1[252:4,252:5]", "-Array0[252:2,252:3]", "-a0"});
    Json arrays = show("/controllers/0/config/arrays");
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(arrays.size(), 2u);
    EXPECT_EQ(arrays[0]["drives"], Json::array({12, 13}));
    EXPECT_EQ(arrays[1]["drives"], Json::array({10, 11}));
}

// Each -sz option makes a further virtual drive on the one array, placed straight behind the one
// before it. The spare belongs to the array, not to a single virtual drive.
TEST_F(VdConfig, SeveralSizesMakeOneVirtualDriveEachOnTheNewDiskGroupWithItsDedicatedSpare) {
    RunResult r = tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-sz200MB", "-sz300MB", "-Hsp[252:7]", "-a0"});
    // The order of the lines matters: the spare is assigned once, right after the first virtual
    // drive exists, and the second virtual drive follows it.
    EXPECT_EQ(r.out, std::string(kCleared) +
                         "Adapter 0: Created VD 0\n"
                         "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-7 as Hot Spare Success.\n"
                         "Adapter 0: Created VD 1\n"
                         "\nAdapter 0: Configured the Adapter!!\n" +
                         exitLine(0));
    EXPECT_EQ(r.code, 0);
    Json cfg = show("/controllers/0/config");
    ASSERT_EQ(cfg["virtualDrives"].size(), 2u);
    // Two virtual drives but a single array: the second size must reuse the new disk group and not
    // open another one.
    EXPECT_EQ(cfg["arrays"].size(), 1u);
    // Start positions count 512-byte blocks on each drive, not in the virtual drive. 200 MB of
    // RAID 5 data on three drives takes 100 MB of each, and 100 MB is 204800 blocks.
    EXPECT_EQ(cfg["virtualDrives"][1]["start"], 204800);
    EXPECT_EQ(cfg["spares"][0]["deviceId"], 15);
    // The list holds array references, and 0 is the reference of the only array.
    EXPECT_EQ(cfg["spares"][0]["dedicatedTo"], Json::array({0}));
    EXPECT_EQ(ldLine(1, "Size  "), "Size                : 300.0 MB");

    // -LDInfo lists the dedicated spare under each virtual drive of the array.
    RunResult info = tarnix({"-LDInfo", "-L1", "-a0"});
    // The spare was reported straight after VD 0 was made, so finding it under VD 1 shows that the
    // list is taken from the array.
    EXPECT_NE(info.out.find("Is VD Cached: No\n\n\nNumber of Dedicated Hot Spares: 1\n"
                            "    0 : EnclId - 252 SlotId - 7 \n"),
              std::string::npos)
        << info.out;

    // A further size on the same drives goes on the free space that is left.
    make({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-sz100MB", "-a0"});
    // The second virtual drive takes 150 MB of each drive, which is 307200 blocks. It starts at
    // 204800, so the next free block is 204800 + 307200 = 512000.
    EXPECT_EQ(show("/controllers/0/config/virtualDrives/2/start"), 512000);
}

// Without -AfterLd the tool picks the free space itself. With it, the space directly behind the
// named virtual drive must be free, even when there is room elsewhere on the array.
TEST_F(VdConfig, AfterLdPlacesTheVirtualDriveBehindTheNamedOneOrRefuses) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-sz100MB", "-sz100MB", "-a0"});
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-sz100MB", "-AfterLd1", "-a0"});
    // A mirror stores its full size on each drive, so 100 MB takes 204800 blocks. Virtual drives 0
    // and 1 fill the first 409600 blocks, and the new one begins right there.
    EXPECT_EQ(show("/controllers/0/config/virtualDrives/2/start"), 409600);
    // The segment after virtual drive 0 is taken by virtual drive 1.
    RunResult r = tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-sz100MB", "-AfterLd0", "-a0"});
    EXPECT_EQ(r.out, std::string(kCleared) + "\nAdapter 0: Configure Adapter Failed\n" + exitLine(3));
    EXPECT_EQ(r.code, 3);
}

// Each row prepares a state, runs one creation that must fail, and checks the text, the exit code
// and that the stored configuration is the same as before. The order of the setup steps counts:
// for the limits on a disk group, the first virtual drive is made before the limit is lowered to
// 1, so that the tested command is the one that meets it.
TEST_F(VdConfig, RefusedCreationsChangeNothing) {
    // `out` holds only the text between the cleared line and the exit line, which the loop adds.
    // In the row for the minimum strip, code 8 means 128 KB, since a code n stands for 512 bytes
    // times 2 to the power n; the 64 KB asked for has code 7 and is too small.
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> setup;  // Tarnix runs, or quarnsim "set" pairs
        std::vector<std::string> args;
        std::string out;
        int code;
    } cases[] = {
        {"mixed drives",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}},
         {"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
         "Mix of configured and unconfigured drives are not possible.\n",
         11},
        {"not the whole array",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}},
         {"-CfgLdAdd", "-r0[252:0]", "-a0"},
         "Drives are not consistent with configured Array.\n",
         3},
        {"one span of a spanned group",
         {{"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-sz100MB", "-a0"}},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         "Drives are not consistent with Disk Group.\n",
         3},
        {"no free space",
         {{"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"}},
         {"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"},
         "Free space not found.\n",
         3},
        {"spanned level on one array",
         {},
         {"-CfgLdAdd", "-r10[252:0,252:1]", "-a0"},
         "\nAt least two arrays must be specified to configure spanned VD.\n",
         30},
        {"arrays of unequal size",
         {},
         {"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3,252:4]", "-a0"},
         "\nAdapter 0: Configure Adapter Failed\n",
         9},
        {"no drive in the slot",
         {},
         {"-CfgLdAdd", "-r1[252:0,252:9]", "-a0"},
         "\nDevice at [252 : 9] is not Disk\n\nAdapter 0: Configure Adapter Failed\n",
         12},
        {"size above the maximum",
         {},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-sz2GB", "-a0"},
         "\nAdapter 0: Configure Adapter Failed\n",
         13},
        {"strip size not a power of two",
         {},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-strpsz48", "-a0"},
         "\nAdapter 0: Configure Adapter Failed\n",
         3},
        // The tool asks only for a power of two; the controller holds its own range.
        {"strip size above the controller's maximum",
         {},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-strpsz2048", "-a0"},
         "\nAdapter 0: Configure Adapter Failed\n",
         3},
        {"strip size below the controller's minimum",
         {{"set", "/controllers/0/info/minStripCode", "8"}},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-strpsz64", "-a0"},
         "\nAdapter 0: Configure Adapter Failed\n",
         3},
        {"more drives than a span may hold",
         {{"set", "/controllers/0/info/maxArms", "2"}},
         {"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
         "\nAdapter 0: Configure Adapter Failed\n",
         3},
        {"RAID level not offered",
         {{"set", "/controllers/0/info/raidLevels", "[0,1]"}},
         {"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
         "\nAdapter 0: Configure Adapter Failed\n",
         30},
        {"virtual-drive limit",
         {{"set", "/controllers/0/info/maxLds", "1"}, {"-CfgLdAdd", "-r0[252:0]", "-a0"}},
         {"-CfgLdAdd", "-r0[252:1]", "-a0"},
         "Adapter #0: Failed to Perform configuration Operation.\n",
         26},
        // On the drives of a disk group: a group without free space is refused
        // with a line, the virtual-drive limit with the firmware's description.
        {"disk group without free space",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         "\nAdapter 0: Configure Adapter Failed\n",
         3},
        {"virtual drives per disk group",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-sz100MB", "-a0"}, {"set", "/controllers/0/info/maxLdsPerArray", "1"}},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         "\nFW error description: \n Requested command cannot be completed as maximum supported virtual disks are "
         "already configured.  \n",
         26},
        {"virtual-drive limit on a disk group",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-sz100MB", "-a0"}, {"set", "/controllers/0/info/maxLds", "1"}},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         "\nFW error description: \n Requested command cannot be completed as maximum supported virtual disks are "
         "already configured.  \n",
         26},
        // Degenerate requests are refused before any size is computed.
        {"RAID 5 on one drive", {}, {"-CfgLdAdd", "-r5[252:0]", "-a0"}, "\nAdapter 0: Configure Adapter Failed\n", 3},
        {"RAID 6 on two drives",
         {},
         {"-CfgLdAdd", "-r6[252:0,252:1]", "-a0"},
         "\nAdapter 0: Configure Adapter Failed\n",
         3},
        {"secured drive without -Force",
         {{"set", "/controllers/0/drives/0/security",
           "{\"fdeCapable\":true,\"fdeEnabled\":true,\"secured\":true,\"locked\":false}"}},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         "\nAtleast one drive in the disk group selected is secured by FDE.\nAny data on the drives will be "
         "permanently lost. use -force option if you are sure to perform this operation\n"
         "Adapter #0: Failed to Perform configuration Operation.\n\nAdapter 0: Configure Adapter Failed\n",
         3},
        {"maximum power saving on solid-state drives",
         {{"set", "/controllers/0/drives/0/media", "\"SSD\""}, {"set", "/controllers/0/drives/1/media", "\"SSD\""}},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-Maximum", "-a0"},
         "Invalid power savings level input.\n",
         1},
        // Not taken for solid-state: the span check refuses drives it cannot read.
        {"maximum power saving on drives whose information cannot be read",
         {{"set", "/faults", R"([{"target":"dcmd","opcode":33685504,"status":12,"count":-1}])"}},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-Maximum", "-a0"},
         "The specified physical disk does not have the appropriate attributes to complete \nthe requested command.\n",
         0x26},
        {"power policy the controller lacks",
         {{"set", "/controllers/0/info/powerSaving", "false"}},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-Automatic", "-a0"},
         "Adapter does not support Power savings on logical drives.\n\nAdapter 0: Configure Adapter Failed\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Limits, faults and drive attributes set by one row must not reach the next, so each row
        // begins with a fresh controller.
        SetUp();
        // The steps run in the order given. The first word tells a state change, with its path and
        // value, from the arguments of a tarnix run that must succeed.
        for (const auto& step : c.setup) {
            if (step[0] == "set") set(step[1], step[2]);
            else make(step);
        }
        // Taken after the setup, so that the comparison also covers virtual drives, arrays and
        // spares which the setup made and the refused command must leave alone.
        Json before = show("/controllers/0/config");
        RunResult r = tarnix(c.args);
        // The exit code is checked twice, as the hex number in the last line here and as the code
        // of the process below. The two are separate results of the run.
        EXPECT_EQ(r.out, std::string(kCleared) + c.out + exitLine(c.code));
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(show("/controllers/0/config"), before);
    }
}

// The tool asks only for a power of two: the controller refuses a strip above the largest
// it reports with its own status, and takes that largest one.
TEST_F(VdConfig, ControllerHoldsTheStripSizeItReports) {
    // The trace variable makes the simulator write the commands it receives to a file, which shows
    // whether the request got as far as the controller.
    RunResult r = runTarnix(dir_, {"-CfgLdAdd", "-r1[252:0,252:1]", "-strpsz2048", "-a0"},
                            {{"QUARNLIB_SIM_TRACE", dir_.file("trace.txt")}});
    EXPECT_EQ(r.code, 3);
    int sent = 0;
    // rfind with position 0 tests only the start of the line, so the opcode counts just when the
    // line begins with it. Each comparison adds 0 or 1 to the count.
    for (const std::string& l : traceDcmds(dir_.read("trace.txt"))) sent += l.rfind("0x04020000", 0) == 0;
    // Exactly one request proves both halves of the rule: the tool let 2048 KB through as a power
    // of two, and it did not send the command again after the refusal.
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(show("/controllers/0/config/virtualDrives"), Json::array());
    // The same controller takes 1024 KB, half the refused value, so the limit itself is allowed.
    // The display changes unit at this size and prints 1.0 MB.
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-strpsz1024", "-a0"});
    EXPECT_EQ(ldLine(0, "Strip Size"), "Strip Size          : 1.0 MB");
}

// The creation prints the same text in each of these cases, so the policy that was chosen can be
// seen only in the stored state.
TEST_F(VdConfig, PowerPolicyOfTheNewVirtualDriveFollowsTheControllerSupport) {
    // `policy` is the number stored with the virtual drive. A plain creation stores 0 when the
    // controller supports power saving and 254 when it does not, and the options -Automatic and
    // -Maximum store 1 and 6.
    struct Case {
        const char* name;
        std::vector<std::string> sets;  // pointer, value pairs
        std::vector<std::string> args;
        int policy;
    } cases[] = {
        {"default with support", {}, {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, 0},
        {"maximum without the no-caching mode", {}, {"-CfgLdAdd", "-r1[252:0,252:1]", "-Maximum", "-a0"}, 6},
        {"automatic", {}, {"-CfgLdAdd", "-r1[252:0,252:1]", "-Automatic", "-a0"}, 1},
        {"default without support",
         {"/controllers/0/info/powerSaving", "false"},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         254},
        {"secured drive with -Force",
         {"/controllers/0/drives/0/security",
          "{\"fdeCapable\":true,\"fdeEnabled\":true,\"secured\":true,\"locked\":false}"},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-Force", "-a0"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Takes the strings two at a time, path and then value. Testing i + 1 against the size
        // keeps the second index in range and also ends the loop at once for an empty list.
        for (size_t i = 0; i + 1 < c.sets.size(); i += 2) set(c.sets[i], c.sets[i + 1]);
        RunResult r = tarnix(c.args);
        EXPECT_EQ(r.out, kCreatedVd0);
        // Each case starts from a fresh controller, so the virtual drive it made is at index 0.
        EXPECT_EQ(show("/controllers/0/config/virtualDrives/0/powerPolicy"), c.policy);
    }
}

// The spare is looked up only after the virtual drive has been created. A wrong slot therefore
// makes the run fail without undoing the creation.
TEST_F(VdConfig, HotSpareNotFoundFailsTheRunButKeepsTheVirtualDrive) {
    RunResult r = tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-Hsp[252:9]", "-a0"});
    // Both outcomes appear in one run: the "Created VD 0" line stays true, while the closing line
    // and the exit code report the failure of the spare.
    EXPECT_EQ(r.out, std::string(kCleared) +
                         "Adapter 0: Created VD 0\n\n\n"
                         "Adapter 0: Device at Enclosure - 252, Slot - 9 is not found.\n"
                         "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-9 as Hot Spare Failed.\n"
                         "\nAdapter 0: Configure Adapter Failed\n" +
                         exitLine(1));
    EXPECT_NE(r.code, 0);
    // A caller that sees the failure must not simply repeat the command, because the drives are
    // already part of a disk group.
    EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 1u);
}

// The command does two things for each size: it creates the virtual drive and then ties it to the
// cache. The second creation works, and its success must not overwrite the error left by the first
// association.
TEST_F(VdConfig, AFailedCacheAssociationIsNotTurnedIntoSuccessByALaterSize) {
    set("/controllers/0/oem/lumidex", "0");
    RunResult r = tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-sz100MB", "-sz100MB", "-Cache", "-a0"});
    // The line "Configured the Adapter!!" is missing on purpose; it belongs to runs in which each
    // step succeeded.
    EXPECT_EQ(r.out, std::string(kCleared) +
                         "Adapter 0: Created VD 0\n"
                         "Lumidex is not supported \n"
                         "Adapter 0: Created VD 1\n"
                         "Lumidex is not supported \n" +
                         exitLine(1));
    EXPECT_EQ(r.code, 1);
    // Creation and association are separate steps, so both virtual drives remain although neither
    // was associated.
    EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 2u);
}

// Virtual drive 0 is turned into a cache drive by editing the state. The associations of later
// virtual drives are stored with it and not with the drives being cached.
TEST_F(VdConfig, CacheOptionAddsEachNewVirtualDriveToTheCacheDriveList) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    set("/controllers/0/config/virtualDrives/0/lumidex", "true");
    set("/controllers/0/oem/lumidex", "1");
    set("/controllers/0/info/lumidexGB", "100");
    // The controller now has the cache feature but not the manual association, which is a separate
    // capability with its own message. VD 1 is created all the same and stays unassociated.
    RunResult unsupported = tarnix({"-CfgLdAdd", "-r0[252:2]", "-Cache", "-a0"});
    EXPECT_EQ(unsupported.out,
              std::string(kCleared) + "Adapter 0: Created VD 1\nVd association is not supported \n" + exitLine(1));
    set("/controllers/0/info/lumidexManualAssociation", "true");
    // Two rounds show that an association is added to the list and does not replace the one
    // before.
    for (int slot : {3, 4}) {
        RunResult r = tarnix({"-CfgLdAdd", "-r0[252:" + std::to_string(slot) + "]", "-Cache", "-a0"});
        // VD 0 took slots 0 and 1 and VD 1 took slot 2, so from there on the new id is the slot
        // number less one: slot 3 gives VD 2 and slot 4 gives VD 3.
        EXPECT_EQ(r.out, std::string(kCleared) + "Adapter 0: Created VD " + std::to_string(slot - 1) +
                             "\nSuccessfully assigned VD to Cache  \n\nAdapter 0: Configured the Adapter!!\n" +
                             exitLine(0));
    }
    // VD 1 is not in the list, because its association was refused before the capability was
    // switched on.
    EXPECT_EQ(show("/controllers/0/config/virtualDrives/0/associations"), Json::array({2, 3}));
}

// Spun-down drives are spun up before the configuration is made (each poll waits 5 seconds).
TEST_F(VdConfig, SpunDownDrivesAreSpunUpFirstWhileTheControllerAnswersBusy) {
    set("/controllers/0/info/spinUpBeforeConfig", "true");
    set("/controllers/0/drives/0/spunUp", "false");
    set("/controllers/0/drives/1/spunUp", "false");
    set("/controllers/0/spinUpBusyPolls", "1");
    // The 5-second pause after each of the two spin-up requests returns at once (no_sleep).
    RunResult r = runTarnix(dir_, {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, noSleepEnv(dir_.file("sleeps")));
    // The "Out of 2" line comes from the one poll that was answered busy. The next request
    // succeeds, and only then is the virtual drive created.
    EXPECT_EQ(r.out, std::string(kCleared) +
                         "\nSpun Down PD's are being Spun Up for Configuration\n"
                         "Out of 2 PD's Spun Down 0 PD's are Spun Up so far\n"
                         "\nSpin up of 2 drives is successful\n"
                         "Adapter 0: Created VD 0\n"
                         "\nAdapter 0: Configured the Adapter!!\n" +
                         exitLine(0));
    // One entry in milliseconds for each pause. Two entries match one busy answer plus the request
    // that succeeded; a third would mean one poll too many.
    EXPECT_EQ(dir_.read("sleeps"), "5000\n5000\n");
    EXPECT_EQ(show("/controllers/0/drives/0/spunUp"), true);
}

// References and target ids are given out again after a deletion, so neither a number nor a
// position in a list tells the age of an entry.
TEST_F(VdConfig, NewArraysTakeTheLowestFreeReferenceAfterADeletion) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    make({"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"});
    // Removes the only virtual drive of the first array. The array goes with it, which frees
    // reference 0 and target id 0 and leaves the second array with reference 1.
    make({"-CfgLdDel", "-L0", "-a0"});
    // Two arrays remain possible: reference 0 is free again, 1 is still in use.
    make({"-CfgLdAdd", "-r1[252:4,252:5]", "-a0"});
    Json cfg = show("/controllers/0/config");
    ASSERT_EQ(cfg["arrays"].size(), 2u);
    // The lists keep the order of creation and are not sorted by reference: the older array with
    // reference 1 stays first, and the new one with reference 0 is added behind it.
    EXPECT_EQ(cfg["arrays"][0]["ref"], 1);
    EXPECT_EQ(cfg["arrays"][0]["drives"], Json::array({10, 11}));
    EXPECT_EQ(cfg["arrays"][1]["ref"], 0);
    EXPECT_EQ(cfg["arrays"][1]["drives"], Json::array({12, 13}));
    // The new virtual drive takes the lowest free target id.
    EXPECT_EQ(cfg["virtualDrives"][1]["targetId"], 0);
}

// Checks the bytes of the configuration record sent to the controller. They are a fixed binary
// layout: a 32-byte header, then the array records, then the virtual drive records, each found by
// its offset.
TEST_F(VdConfig, SpannedAddRecordCarriesBothArraysAndTheFullSpans) {
    // The second trace variable below adds the data of each command as hex digits. Without it the
    // trace would have no bytes to decode.
    std::string trace = dir_.file("trace.txt");
    RunResult r = runTarnix(dir_, {"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"},
                            {{"QUARNLIB_SIM_TRACE", trace}, {"QUARNLIB_SIM_TRACE_DATA", "1"}});
    ASSERT_EQ(r.code, 0) << r.out;
    std::string text = dir_.read("trace.txt");
    // The searches below begin at this command, so the data of commands sent earlier in the run is
    // passed over.
    size_t at = text.find("opcode=0x04020000");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(text.find("mbox=0x00000000,0x00000000,0x00000000 length=864 dir=to data=", at), std::string::npos);
    // The 5 skips "data=", and each byte is written as two hex digits, so 864 bytes take 1728
    // characters.
    std::string hex = text.substr(text.find("data=", at) + 5, 864 * 2);
    std::vector<uint8_t> d;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        d.push_back(static_cast<uint8_t>(strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    // Fatal, because the readers below index the vector without a check of their own; a short
    // record has to stop the test here.
    ASSERT_EQ(d.size(), 864u);
    // The record is little-endian: the bytes 60 03 at offset 0 read as 0x0360, which is 864.
    auto u16 = [&](size_t o) { return d[o] | d[o + 1] << 8; };
    auto u64 = [&](size_t o) {
        unsigned long long v = 0;
        // Runs from the highest byte down to the lowest, so each step shifts what has been read so
        // far and adds the next lower byte.
        for (int i = 7; i >= 0; --i) v = v << 8 | d[o + i];
        return v;
    };
    // Header: size, two arrays of 288, one LD of 256, no spares.
    EXPECT_EQ(u16(0), 864);
    // The fields from here on describe the layout and must add up to the total size: 32 + 2 x 288
    // + 1 x 256 = 864.
    EXPECT_EQ(u16(4), 2);
    EXPECT_EQ(u16(6), 288);
    EXPECT_EQ(u16(8), 1);
    EXPECT_EQ(u16(10), 256);
    EXPECT_EQ(u16(12), 0);
    // Counted in 512-byte blocks: 1572864 x 512 bytes is 768 MB. A 64 KB strip has 128 blocks, and
    // 1572864 / 128 = 12288 leaves no remainder.
    const unsigned long long perDrive = 1572864;  // smallest coerced size, whole strips
    for (int a = 0; a < 2; ++a) {
        // The array records begin behind the header, at offsets 32 and 320.
        size_t o = 32 + 288 * a;
        EXPECT_EQ(u64(o), perDrive);
        EXPECT_EQ(d[o + 8], 2);
        // The array's reference, which the span entries at the end of the record use to name it.
        EXPECT_EQ(u16(o + 10), a);
        // The drive entries are 8 bytes each and begin 32 bytes into the array record. The
        // expected id is traced from the slot: the second drive of the second array is 8 + 2 + 1 =
        // 11, in slot 3.
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(u16(o + 32 + 8 * k), 8 + 2 * a + k);  // device id
            EXPECT_EQ(u16(o + 34 + 8 * k), 1);              // sequence number
            EXPECT_EQ(u16(o + 36 + 8 * k), 24);             // online
        }
    }
    // The virtual drive record follows the last array record, at 32 + 576 = 608, and its 256 bytes
    // end exactly at 864.
    size_t ld = 32 + 288 * 2;
    EXPECT_EQ(d[ld + 0], 0);      // target id
    EXPECT_EQ(d[ld + 20], 0x05);  // write back, read ahead, direct
    EXPECT_EQ(d[ld + 23], 0x05);
    EXPECT_EQ(d[ld + 32], 1);  // primary level
    EXPECT_EQ(d[ld + 33], 0);  // qualifier
    // RAID 10 is not sent as a level of its own. The record says primary level 1, and the span
    // depth of 2 below makes it a spanned mirror.
    EXPECT_EQ(d[ld + 34], 0);  // secondary level
    EXPECT_EQ(d[ld + 35], 7);  // strip code
    // The code is a power of two in 512-byte blocks: 512 x 2^7 = 65536 bytes, the default strip of
    // 64 KB.
    EXPECT_EQ(d[ld + 36], 2);  // drives per span
    EXPECT_EQ(d[ld + 37], 2);  // span depth
    EXPECT_EQ(d[ld + 38], 3);  // optimal
    for (int s = 0; s < 2; ++s) {
        // The span entries are 24 bytes each and begin 64 bytes into the virtual drive record, so
        // here at 672 and 696.
        size_t o = ld + 64 + 24 * s;
        EXPECT_EQ(u64(o), 0u);
        // The length counts the blocks used on each drive of the span, not the usable size of the
        // whole virtual drive, which is twice as much here.
        EXPECT_EQ(u64(o + 8), perDrive);
        // Ties span s to an array by reference, so the arrays must stand behind the spans in the
        // order in which they were typed.
        EXPECT_EQ(u16(o + 16), s);
    }
}

// The display is built from the disk groups down: a spanned group prints each span with its
// virtual drive and drives, then a plain group follows. Fixed parts are compared exactly and the
// long rest by the order of its headings.
TEST_F(VdConfig, ConfigurationDisplayShowsGroupSpanVirtualDriveAndDrives) {
    RunResult empty = tarnix({"-CfgDsply", "-a0"});
    const std::string header =
        "==============================================================================\n"
        "Adapter: 0\n"
        "Product Name: Corvane RC-9480 8i\n"
        "Memory: 2048MB\n"
        "BBU: Present\n"
        "Serial No: SK71234560\n"
        "==============================================================================\n";
    // A controller without disk groups is a normal state: the header and a count of 0 are printed,
    // and the run ends with code 0.
    EXPECT_EQ(empty.out, std::string(kCleared) + header + "Number of DISK GROUPS: 0\n\n" + exitLine(0));

    make({"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"});
    make({"-CfgLdAdd", "-r0[252:4]", "-a0"});
    RunResult r = tarnix({"-CfgDsply", "-a0"});
    EXPECT_EQ(r.code, 0);
    // Compares everything up to the first virtual drive section. If that heading were missing,
    // find would return npos, the whole output would be compared and the check would fail.
    EXPECT_EQ(r.out.substr(0, r.out.find("Virtual Drive Information:\n")), std::string(kCleared) + header +
                                                                               "Number of DISK GROUPS: 2\n\n"
                                                                               "SPANNED DISK GROUP: 0\n"
                                                                               "Number of Spans: 2\n"
                                                                               "SPAN: 0\n"
                                                                               "Span Reference: 0x00\n"
                                                                               "Number of PDs: 2\n"
                                                                               "Number of VDs: 1\n"
                                                                               "Number of dedicated Hotspares: 0\n");
    // Each span has its own virtual-drive and drive sections; the plain group is numbered from 0.
    const std::vector<std::string> marks = {
        "SPANNED DISK GROUP: 0\n", "SPAN: 0\n",         "Virtual Drive: 0 (Target Id: 0)", "Physical Disk: 0\n",
        "Physical Disk: 1\n",      "SPAN: 1\n",         "Virtual Drive: 0 (Target Id: 0)", "Physical Disk: 0\n",
        "Physical Disk: 1\n",      "\nDISK GROUP: 0\n", "Virtual Drive: 1 (Target Id: 1)", "Physical Disk: 0\n"};
    size_t at = 0;
    for (const std::string& m : marks) {
        size_t next = r.out.find(m, at);
        // Has to be fatal: with npos the next start position would wrap round to a small number,
        // and the search would begin again near the top.
        ASSERT_NE(next, std::string::npos) << "missing " << m << " after " << at;
        // Moves past the match, so a heading that is listed twice, like virtual drive 0 under both
        // spans, must really appear twice and in this order.
        at = next + m.size();
    }
    // The last group has one drive, so no second one may follow the final mark.
    EXPECT_EQ(r.out.find("Physical Disk: 1\n", at), std::string::npos);
    // The search for the end starts behind "SPAN: 1", so the earlier heading "SPANNED DISK GROUP:
    // 0" cannot end the section although it holds the same words.
    std::string span1 = section(r.out, "SPAN: 1", "DISK GROUP: 0");
    EXPECT_NE(span1.find("Slot Number: 2\n"), std::string::npos);
    EXPECT_NE(span1.find("Slot Number: 3\n"), std::string::npos);
    EXPECT_NE(span1.find("Firmware state: Online, Spun Up\n"), std::string::npos);
}

// A number that does not exist gets a line in its place and does not stop the list. The exit code
// follows the last number named, which is why the two orders of 0 and 7 end differently.
TEST_F(VdConfig, LdInfoListsNamedDrivesInOrderAndReportsMissingOnes) {
    RunResult none = tarnix({"-LDInfo", "-LAll", "-a0"});
    EXPECT_EQ(none.out, std::string(kCleared) +
                            "\nAdapter 0 -- Virtual Drive Information:\n"
                            "Adapter 0: No Virtual Drive Configured.\n" +
                            exitLine(0));
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    // The complete block is compared, with its spacing and the blank lines at its end, because
    // blocks and messages follow each other directly in the output.
    const std::string vd0 =
        "Virtual Drive: 0 (Target Id: 0)\n"
        "Name                :\n"
        "RAID Level          : Primary-1, Secondary-0, RAID Level Qualifier-0\n"
        "Size                : 768.0 MB\n"
        "Mirror Data         : 768.0 MB\n"
        "State               : Optimal\n"
        "Strip Size          : 64 KB\n"
        "Number Of Drives    : 2\n"
        "Span Depth          : 1\n"
        "Default Cache Policy: WriteBack, ReadAhead, Direct, No Write Cache if Bad BBU\n"
        "Current Cache Policy: WriteBack, ReadAhead, Direct, No Write Cache if Bad BBU\n"
        "Default Access Policy: Read/Write\n"
        "Current Access Policy: Read/Write\n"
        "Disk Cache Policy   : Disk's Default\n"
        "Encryption Type     : None\n"
        "Default Power Savings Policy: Controller Defined\n"
        "Current Power Savings Policy: Controller Defined\n"
        "Can spin up in 1 minute: No\n"
        "LD has drives that support T10 power conditions: No\n"
        "LD's IO profile supports MAX power savings with cached writes: No\n"
        "Bad Blocks Exist: No\n"
        "Is VD Cached: No\n\n\n";
    const std::string heading = std::string(kCleared) + "\nAdapter 0 -- Virtual Drive Information:\n";
    RunResult all = tarnix({"-LDInfo", "-LAll", "-a0"});
    EXPECT_EQ(all.out, heading + vd0 + exitLine(0));
    // Virtual drive 7 comes last and is missing, so the run ends with 1 although the block of
    // virtual drive 0 was printed.
    RunResult missingLast = tarnix({"-LDInfo", "-L0,7", "-a0"});
    // The scanner echoes the comma of a number list before the output starts.
    EXPECT_EQ(missingLast.out, "," + heading + vd0 + "Adapter 0: Virtual Drive 7 Does not Exist.\n" + exitLine(1));
    EXPECT_EQ(missingLast.code, 1);
    // With the order turned round, the block found last sets the result back to 0. A caller
    // therefore cannot rely on the code alone to learn that one of several numbers is missing.
    RunResult missingFirst = tarnix({"-LDInfo", "-L7,0", "-a0"});
    EXPECT_EQ(missingFirst.out, "," + heading + "Adapter 0: Virtual Drive 7 Does not Exist.\n" + vd0 + exitLine(0));
    EXPECT_EQ(missingFirst.code, 0);
}

// Deleting works from the virtual drive upwards: an array lasts as long as one virtual drive uses
// it, and a dedicated spare lasts as long as its array.
TEST_F(VdConfig, DeletionOfOneAndOfAllVirtualDrives) {
    // Unlike -LDInfo, deleting a number that does not exist prints the message but ends with code
    // 0.
    RunResult none = tarnix({"-CfgLdDel", "-L5", "-a0"});
    EXPECT_EQ(none.out, std::string(kCleared) + "Adapter 0: Virtual Drive 5 Does not Exist.\n" + exitLine(0));
    // Makes virtual drives 0 and 1 on one array with a spare, so that one of them can be deleted
    // without emptying the array. The next command adds virtual drive 2 on an array of its own.
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-sz100MB", "-sz100MB", "-Hsp[252:7]", "-a0"});
    make({"-CfgLdAdd", "-r0[252:2]", "-a0"});
    RunResult one = tarnix({"-CfgLdDel", "-L1", "-a0"});
    EXPECT_EQ(one.out, std::string(kCleared) + "Adapter 0: Deleted Virtual Drive-1(target id-1)\n" + exitLine(0));
    // The array keeps its other virtual drive, its drives and its spare.
    Json cfg = show("/controllers/0/config");
    EXPECT_EQ(cfg["arrays"].size(), 2u);
    EXPECT_EQ(cfg["spares"].size(), 1u);
    // The remaining virtual drives keep their ids after the first deletion, so the run names 0 and
    // 2 and does not number them anew.
    RunResult all = tarnix({"-CfgLdDel", "-LALL", "-a0"});
    EXPECT_EQ(all.out, std::string(kCleared) +
                           "Adapter 0: Deleted Virtual Drive-0(target id-0)\n"
                           "Adapter 0: Deleted Virtual Drive-2(target id-2)\n" +
                           exitLine(0));
    cfg = show("/controllers/0/config");
    EXPECT_TRUE(cfg["arrays"].empty());
    EXPECT_TRUE(cfg["virtualDrives"].empty());
    // The spare was never deleted by name; it goes when the last virtual drive of its array does.
    EXPECT_TRUE(cfg["spares"].empty());
    // Covers the former array members, the former spare in slot 7 and the drives that were not
    // used, which must all end in the same state.
    for (const auto& d : show("/controllers/0/drives")) EXPECT_EQ(d["state"], 0);
    // With nothing left, -LALL prints no message of its own and still succeeds, so it can be run
    // twice.
    RunResult again = tarnix({"-CfgLdDel", "-LALL", "-a0"});
    EXPECT_EQ(again.out, std::string(kCleared) + exitLine(0));
}

// Virtual drive 0 is a cache drive of its own disk group, virtual drive 1 an ordinary one.
TEST_F(VdConfig, CacheDrivesAreShownApartAndDeletedOnlyOnPurpose) {
    // Made as an ordinary mirror first and then marked as a cache drive in the state below.
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    make({"-CfgLdAdd", "-r0[252:2]", "-a0"});
    set("/controllers/0/config/virtualDrives/0/lumidex", "true");
    set("/controllers/0/oem/lumidex", "0");
    // The cache commands ask for the controller's support before they look at any virtual drive,
    // so the existing cache drive makes no difference here.
    RunResult unsupported = tarnix({"-CfgLumidexDel", "-LALL", "-a0"});
    EXPECT_EQ(unsupported.out, std::string(kCleared) + "Lumidex is not supported \n" + exitLine(1));
    set("/controllers/0/oem/lumidex", "1");

    // Looks for the marks one after another, each behind the end of the one before. It returns an
    // empty string when they are found in order and otherwise names the first one missing, which
    // then shows in the failed comparison.
    auto order = [](const std::string& out, const std::vector<std::string>& marks) {
        size_t at = 0;
        for (const std::string& m : marks) {
            size_t next = out.find(m, at);
            if (next == std::string::npos) return "missing " + m;
            at = next + m.size();
        }
        // Written as std::string() and not as "", because both returns of the lambda must have the
        // same type for it to be deduced.
        return std::string();
    };
    // In the full display the cache group comes first under headings of its own. The ordinary
    // group is again numbered from 0, although the total counts both.
    RunResult full = tarnix({"-CfgDsply", "-a0"});
    EXPECT_EQ(order(full.out,
                    {"Number of DISK GROUPS: 2\n\n", "LUMIDEX DISK GROUP: 0\n", "Lumidex Virtual Drive Information:\n",
                     "Lumidex Virtual Drive: 0 (Target Id: 0)\n", "Physical Disk Information:\n", "\nDISK GROUP: 0\n",
                     "SPAN: 0\n", "Virtual Drive: 1 (Target Id: 1)\n"}),
              "");
    // The cache display lists the same group under the ordinary virtual drive headings. The two
    // checks after it make sure that the group count and virtual drive 1 are left out.
    RunResult cache = tarnix({"-CfgLumidexDsply", "-a0"});
    EXPECT_EQ(order(cache.out, {"LUMIDEX DISK GROUP: 0\n", "SPAN: 0\n", "Virtual Drive Information:\n",
                                "Virtual Drive: 0 (Target Id: 0)\n", "Physical Disk: 1\n"}),
              "");
    EXPECT_EQ(cache.out.find("DISK GROUPS"), std::string::npos);
    EXPECT_EQ(cache.out.find("Target Id: 1"), std::string::npos);

    // Naming a cache drive in the ordinary deletion is refused unless -force is given, and the
    // refusal leaves it in place for the steps below.
    RunResult refused = tarnix({"-CfgLdDel", "-L0", "-a0"});
    EXPECT_EQ(refused.out, std::string(kCleared) +
                               "You have chosen to delete Virtual Disk . All the data on the virtual disk will be lost "
                               "and the preserved cache for this virtual drives will be discarded. You have TO use the "
                               "-force option to proceed.\n" +
                               exitLine(1));
    // The opposite mix-up is refused as well: the cache deletion does not take an ordinary virtual
    // drive.
    RunResult notCache = tarnix({"-CfgLumidexDel", "-L1", "-a0"});
    EXPECT_EQ(notCache.out, std::string(kCleared) + "VD is not Lumidex\n" + exitLine(1));
    // With -LALL the ordinary deletion passes over the cache drive without a message and still
    // ends with 0. The next command then removes just the cache drive.
    RunResult ordinary = tarnix({"-CfgLdDel", "-LALL", "-a0"});
    EXPECT_EQ(ordinary.out, std::string(kCleared) + "Adapter 0: Deleted Virtual Drive-1(target id-1)\n" + exitLine(0));
    RunResult cacheDel = tarnix({"-CfgLumidexDel", "-LALL", "-a0"});
    EXPECT_EQ(cacheDel.out, std::string(kCleared) + "Adapter 0: Deleted Virtual Drive-0(target id-0)\n" + exitLine(0));
    EXPECT_TRUE(show("/controllers/0/config/virtualDrives").empty());
}

// Uses all eight drives, four in the spanned group, three in the RAID 5 and one as its spare, so a
// field left changed on any of them shows up in the comparison at the end.
TEST_F(VdConfig, CreateShowDeleteLeavesTheControllerAsItWas) {
    Json drivesBefore = show("/controllers/0/drives");
    Json cfgBefore = show("/controllers/0/config");
    RunResult shownBefore = tarnix({"-CfgDsply", "-a0"});
    make({"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-sz500MB", "-a0"});
    make({"-CfgLdAdd", "-r5[252:4,252:5,252:6]", "-Hsp[252:7]", "-a0"});
    // Guards the test itself: if the creations had not changed the display, the equal texts at the
    // end would prove nothing.
    EXPECT_NE(tarnix({"-CfgDsply", "-a0"}).out, shownBefore.out);
    make({"-CfgLdDel", "-LALL", "-a0"});
    EXPECT_EQ(show("/controllers/0/drives"), drivesBefore);
    EXPECT_EQ(show("/controllers/0/config"), cfgBefore);
    // Compares the printed text as well, since the tool builds it from the controller's answers
    // and not from the two state trees compared above.
    EXPECT_EQ(tarnix({"-CfgDsply", "-a0"}).out, shownBefore.out);
}

// Each drive becomes a virtual drive of its own, in slot order, until the controller refuses one.
// Those made before that are kept and counted.
TEST_F(VdConfig, EachDiskRaid0MakesOneVirtualDrivePerDriveUpToTheLimit) {
    set("/controllers/0/info/maxLds", "3");
    RunResult r = tarnix({"-CfgEachDskRaid0", "WT", "-a0"});
    // The fourth creation meets the limit of 3 and ends the run. Its status 26 becomes the exit
    // code, printed as 0x1a, while the summary still reports the three drives that were
    // configured.
    EXPECT_EQ(r.out, std::string(kCleared) +
                         "Adapter 0: Created VD 0\n"
                         "Configured physical device at Encl-252:Slot-0.\n"
                         "Adapter 0: Created VD 1\n"
                         "Configured physical device at Encl-252:Slot-1.\n"
                         "Adapter 0: Created VD 2\n"
                         "Configured physical device at Encl-252:Slot-2.\n"
                         "\n3 physical devices are Configured on adapter 0.\n" +
                         exitLine(26));
    EXPECT_EQ(r.code, 26);
    EXPECT_EQ(ldLine(2, "RAID Level"), "RAID Level          : Primary-0, Secondary-0, RAID Level Qualifier-0");
    EXPECT_EQ(ldLine(2, "Size  "), "Size                : 768.0 MB");
    // Frees the three drives, so that the next run finds all eight unconfigured and the new limit
    // leaves room for them.
    make({"-CfgLdDel", "-LALL", "-a0"});
    set("/controllers/0/info/maxLds", "64");
    RunResult full = tarnix({"-CfgEachDskRaid0", "-a0"});
    EXPECT_EQ(full.code, 0);
    // The newline in front makes sure that the count is exactly 8 and not the last digit of a
    // larger number.
    EXPECT_NE(full.out.find("\n8 physical devices are Configured on adapter 0.\n"), std::string::npos);
    RunResult none = tarnix({"-CfgEachDskRaid0", "-a0"});
    // With no unconfigured drive left the command is an error and not an empty success: it ends
    // with 12, printed as 0x0c.
    EXPECT_EQ(none.out, std::string(kCleared) + "\nThere is no configurable physical drive available on adapter 0.\n" +
                            exitLine(12));
}

}  // namespace

}  // namespace vd_config_test
