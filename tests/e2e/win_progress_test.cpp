// WinTarnix -ProgDsply: the live progress displays of drive clear, rebuild,
// copyback and secure erase, and of the virtual-drive operations, run against
// the simulator on a virtual clock that the simulator follows, with scripted keys.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace win_progress_test {

namespace {

using Json = nlohmann::json;

const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kEscLine = "\n\r    Press <ESC> key to quit...\n\r";
const std::string kPressKey = "  Press a key to continue...\n";
const std::string kDriveHeader = "  Enclosure:Slot               Percent Complete                       Time Elps\n\r";
const std::string kVdHead =
    "\n\f Progress of Virtual Drives...\n\n\r"
    "  Virtual Drive #              Percent Complete                       Time Elps\n\r";
const char kClearTitle[] = "\n      Clear progress of physical drives...\n\n\r";
const char kRebuildTitle[] = "\n      Rebuild progress of physical drives...\n\n\r";
const char kCopybackTitle[] = "\n      Copyback Progress of Physical Drive...\n\n\r";
const char kEraseTitle[] = "\n      Secure Erase progress on physical drives...\n\n\r";

std::string driveHead(const char* title) { return "\f" + std::string(title) + kDriveHeader; }

// The 50 cells: dark shade (0xB2) below percent / 2, light (0xB0) above, the
// percent in cells 22-26, or "ERROR" there after a failed reading.
std::string cells(int percent, bool error) {
    std::string s;
    for (int i = 0; i < 50; ++i) s += static_cast<char>(i < percent / 2 ? 0xB2 : 0xB0);
    if (error) return s.replace(22, 5, "ERROR");
    if (percent == 100) s[22] = '1';
    s[23] = static_cast<char>('0' + percent / 10 % 10);
    s[24] = static_cast<char>('0' + percent % 10);
    s[25] = ' ';
    s[26] = '%';
    return s;
}

std::string elapsed(int seconds) {
    char buf[32];
    snprintf(buf, sizeof buf, " %.2d:%.2d:%.2d\n\r", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

// Consecutive passes of one row: `passes` lines with `percent`, the elapsed
// seconds counting up from `seconds` (standing still when `still`).
struct Span {
    int passes;
    int percent;
    int seconds;
    bool still = false;
    bool error = false;
};

struct Row {
    std::string prefix;  // the line's first 19 (drive) or 20 (virtual drive) characters
    std::vector<Span> spans;
};

Row drive(int slot, std::vector<Span> spans) {
    char buf[32];
    snprintf(buf, sizeof buf, "       252 :%.2d     ", slot);
    return {buf, spans};
}

Row vd(int number, std::vector<Span> spans) {
    char buf[32];
    snprintf(buf, sizeof buf, "         %2d         ", number);
    return {buf, spans};
}

// A row's line at each pass.
std::vector<std::string> lines(const Row& row) {
    std::vector<std::string> out;
    for (const Span& s : row.spans)
        for (int i = 0; i < s.passes; ++i)
            out.push_back(row.prefix + cells(s.percent, s.error) + elapsed(s.seconds + (s.still ? 0 : i)));
    return out;
}

// Every frame of a display: the head, the rows' lines of the pass (a row whose
// lines ran out has none), the ESC note.
std::string frames(const std::string& head, const std::vector<Row>& rows) {
    std::vector<std::vector<std::string>> byRow;
    size_t passes = 0;
    for (const Row& r : rows) {
        byRow.push_back(lines(r));
        passes = std::max(passes, byRow.back().size());
    }
    std::string out;
    for (size_t p = 0; p < passes; ++p) {
        out += head;
        for (const auto& l : byRow)
            if (p < l.size()) out += l[p];
        out += kEscLine;
    }
    return out;
}

// ESC at pass n (0 = the first): n key-waiting tests with no key, then 27.
std::string escAtPass(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "-,";
    return keys + "27";
}

// A display that does not start: the operations running, the command, what
// it prints before it ends (a key is pressed where it waits) and its exit code.
struct StartCase {
    const char* name;
    std::vector<Json> ops;
    std::vector<std::string> args;
    std::string body;
    int code;
};

// Eight SAS disks in enclosure 252 (device ids 8-15 in slots 0-7); RAID 1
// virtual drives 0 (slots 0, 1) and 1 (slots 2, 3).
class WinProgress : public ::testing::Test {
protected:
    TempDir dir_;
    void SetUp() override {
        RunResult r = initSasDisks(dir_);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void makeVds() {
        ASSERT_EQ(runTarnix(dir_, {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}).code, 0);
        ASSERT_EQ(runTarnix(dir_, {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"}).code, 0);
    }
    // Background operations started now: kind, target, duration, and the extra fields.
    void operations(const std::vector<Json>& ops) {
        editState(dir_, [&ops](Json& s) {
            Json list = Json::array();
            for (Json op : ops) {
                op["startedAt"] = s["clock"];
                if (!op.contains("paused")) op["paused"] = false;
                list.push_back(op);
            }
            s["controllers"][0]["backgroundOps"] = list;
        });
    }
    RunResult display(const std::vector<std::string>& args, const std::string& keys) {
        return runWinTarnix(
            dir_, args, {{"TARNIX_CLOCK", "1767603600"}, {"QUARNLIB_SIM_FOLLOW_CLOCK", "1"}, {"TARNIX_KEYS", keys}});
    }
    void expectDisplay(const std::vector<std::string>& args, const std::string& keys, const std::string& body,
                       int code) {
        RunResult r = display(args, keys);
        EXPECT_EQ(r.out, kAccepted + body + exitCodeLine(code));
        EXPECT_EQ(r.code, code);
    }
    void expectStart(const StartCase& c) {
        SCOPED_TRACE(c.name);
        operations(c.ops);
        RunResult r = display(c.args, "13");
        // (A number list is echoed by the scanner before the output.)
        std::string out = !r.out.empty() && r.out[0] == ',' ? r.out.substr(1) : r.out;
        EXPECT_EQ(out, kAccepted + c.body + exitCodeLine(c.code));
        EXPECT_EQ(r.code, c.code);
    }
};

Json op(const char* kind, int target, int seconds) {
    return Json{{"kind", kind}, {"target", target}, {"durationSec", seconds}};
}

// Two clears: slot 4's ends first and then shows 100% with its time standing;
// the display re-reads every 15th pass, counts the time on in between, and
// ends at the re-reading that finds neither running.
TEST_F(WinProgress, ClearRunsToTheEndReadingEveryFifteenthPass) {
    operations({op("clear", 11, 40), op("clear", 12, 20)});
    std::string trace = dir_.file("trace.txt");
    RunResult r = runWinTarnix(dir_, {"-PDClear", "-ProgDsply", "-PhysDrv[252:3,252:4]", "-a0"},
                               {{"TARNIX_CLOCK", "1767603600"},
                                {"QUARNLIB_SIM_FOLLOW_CLOCK", "1"},
                                {"QUARNLIB_SIM_TRACE", trace}});
    std::string body = frames(driveHead(kClearTitle),
                              {drive(3, {{15, 0, 0}, {15, 37, 15}, {15, 74, 30}, {1, 100, 44, true}}),
                               drive(4, {{15, 0, 0}, {15, 74, 15}, {16, 100, 29, true}})});
    EXPECT_EQ(r.out, kAccepted + body + exitCodeLine(0));
    EXPECT_EQ(r.code, 0);
    // Each drive's progress is read at the start and at passes 15, 30 and 45 (pass 0
    // answers from the start's reading).
    int reads = 0;
    for (const std::string& d : traceDcmds(dir_.read("trace.txt"))) reads += d.rfind("0x02060000 ", 0) == 0;
    EXPECT_EQ(reads, 8);
    EXPECT_TRUE(showState(dir_, "/controllers/0/backgroundOps").empty());
}

TEST_F(WinProgress, StartChecks) {
    Json paused = op("rebuild", 9, 600);
    paused["paused"] = true;
    Json pausedCopyback = op("copyback", 12, 600);
    pausedCopyback["source"] = 9;
    pausedCopyback["paused"] = true;
    const StartCase cases[] = {
        // Every drive must be clearing; nothing is drawn.
        {"clear, one drive idle",
         {op("clear", 11, 600)},
         {"-PDClear", "-ProgDsply", "-PhysDrv[252:3,252:5]", "-a0"},
         "Device(Encl-252 Slot-5) is not in clear process\n",
         1},
        {"clear, missing drive",
         {op("clear", 11, 600)},
         {"-PDClear", "-ProgDsply", "-PhysDrv[252:3,252:9]", "-a0"},
         "",
         1},
        {"rebuild suspended",
         {paused},
         {"-PDRbld", "-ProgDsply", "-PhysDrv[252:1]", "-a0"},
         "PD is in Suspend Stage :- Device(Encl-252 Slot-1) is not in rebuild process\n" + kPressKey,
         0},
        // A drive that is not found is left out silently.
        {"rebuild, nothing running",
         {},
         {"-PDRbld", "-ProgDsply", "-PhysDrv[252:1,252:9]", "-a0"},
         "Device(Encl-252 Slot-1) is not in rebuild process\n" + kPressKey,
         0},
        {"copyback suspended",
         {pausedCopyback},
         {"-PDCpyBk", "-ProgDsply", "-PhysDrv[252:1]", "-a0"},
         "PD-Copyback is in Suspend Stage\n" + kPressKey,
         0},
        {"copyback idle",
         {},
         {"-PDCpyBk", "-ProgDsply", "-PhysDrv[252:1]", "-a0"},
         "Physical Drive is not in Copyback state.\n" + kPressKey,
         0},
        {"copyback, missing drive",
         {},
         {"-PDCpyBk", "-ProgDsply", "-PhysDrv[252:9]", "-a0"},
         "Adapter 0: Device at Enclosure - 252, Slot - 9 is not found.\n",
         1},
        {"erase, missing drive",
         {},
         {"-SecureErase", "ProgDsply", "-PhysDrv[252:9]", "-a0"},
         "Adapter 0: Device at Enclosure - 252, Slot - 9 is not found.\n",
         1},
        {"erase idle",
         {},
         {"-SecureErase", "ProgDsply", "-PhysDrv[252:4]", "-a0"},
         "Secure Erase is not in progress on Device(Encl-252 Slot-4)\n" + kPressKey,
         0},
    };
    for (const StartCase& c : cases) expectStart(c);
}

// Drives that are not rebuilding are reported and wait for a key; the
// display shows the others. A key other than ESC is dropped; ESC ends the
// display after the pass it was pressed in.
TEST_F(WinProgress, RebuildEndsOnEsc) {
    operations({op("rebuild", 9, 600)});
    expectDisplay({"-PDRbld", "-ProgDsply", "-PhysDrv[252:1,252:5]", "-a0"}, "13,-,65,27",
                  "Device(Encl-252 Slot-5) is not in rebuild process\n" + kPressKey +
                      frames(driveHead(kRebuildTitle), {drive(1, {{3, 0, 0}})}),
                  0);
}

// A failed reading shows ERROR while the time runs on; the display's result is
// the status of the last reading, and it ends when no reading found an
// operation running, failed ones included.
TEST_F(WinProgress, FailedReadingShowsError) {
    auto failProgressRead = [this](int skip) {
        editState(dir_, [skip](Json& s) {
            s["faults"] = Json::array({{{"target", "dcmd"}, {"opcode", 0x02060000}, {"status", 0x0C}, {"skip", skip}}});
        });
    };
    const std::string noDevice =
        "\nFW error description: \n The requested command cannot be completed, as the specified device does not "
        "exist.  \n";
    operations({op("rebuild", 9, 100)});
    failProgressRead(1);
    expectDisplay({"-PDRbld", "-ProgDsply", "-PhysDrv[252:1]", "-a0"}, "",
                  frames(driveHead(kRebuildTitle), {drive(1, {{15, 0, 0}, {1, 0, 15, false, true}})}) + noDevice, 0x0C);
    // Slot 5's reading at pass 15 fails; slot 1 still runs.
    operations({op("rebuild", 9, 100), op("rebuild", 13, 100)});
    failProgressRead(3);
    expectDisplay({"-PDRbld", "-ProgDsply", "-PhysDrv[252:1,252:5]", "-a0"}, escAtPass(16),
                  frames(driveHead(kRebuildTitle),
                         {drive(1, {{15, 0, 0}, {2, 14, 15}}), drive(5, {{15, 0, 0}, {2, 0, 15, false, true}})}) +
                      noDevice,
                  0x0C);
    // The next reading succeeds and clears the error.
    operations({op("rebuild", 9, 100), op("rebuild", 13, 100)});
    failProgressRead(3);
    expectDisplay({"-PDRbld", "-ProgDsply", "-PhysDrv[252:1,252:5]", "-a0"}, escAtPass(30),
                  frames(driveHead(kRebuildTitle), {drive(1, {{15, 0, 0}, {15, 14, 15}, {1, 29, 30}}),
                                                    drive(5, {{15, 0, 0}, {15, 0, 15, false, true}, {1, 29, 30}})}),
                  0);
}

TEST_F(WinProgress, CopybackAndDriveErase) {
    Json copyback = op("copyback", 12, 600);
    copyback["source"] = 9;
    operations({copyback});
    expectDisplay({"-PDCpyBk", "-ProgDsply", "-PhysDrv[252:4]", "-a0"}, "27",
                  frames(driveHead(kCopybackTitle), {drive(4, {{1, 0, 0}})}), 0);
    operations({op("erase", 11, 600)});
    expectDisplay({"-SecureErase", "ProgDsply", "-PhysDrv[252:3,252:4]", "-a0"}, "13," + escAtPass(1),
                  "Secure Erase is not in progress on Device(Encl-252 Slot-4)\n" + kPressKey +
                      frames(driveHead(kEraseTitle), {drive(3, {{2, 0, 0}})}),
                  0);
}

// The virtual-drive displays count the time on only once it is not 0, and end
// at the re-reading that finds the operation ended (shown as 100%).
TEST_F(WinProgress, ConsistencyCheckRunsToTheEnd) {
    makeVds();
    operations({op("cc", 0, 20)});
    RunResult r = display({"-LDCC", "-ProgDsply", "-L0,5", "-a0"}, "");
    // (The scanner echoes the comma of a number list before the output.)
    EXPECT_EQ(r.out, "," + kAccepted + "Adapter 0: Virtual Drive 5 Does not Exist.\n" +
                         frames(kVdHead, {vd(0, {{15, 0, 0, true}, {15, 74, 15}, {1, 100, 29, true}})}) +
                         exitCodeLine(0));
    EXPECT_EQ(r.code, 0);
}

TEST_F(WinProgress, VirtualDriveStartChecks) {
    makeVds();
    Json pausedCc = op("cc", 1, 600);
    pausedCc["paused"] = true;
    Json pausedBgi = op("bgi", 1, 600);
    pausedBgi["paused"] = true;
    const StartCase cases[] = {
        {"suspended check",
         {pausedCc},
         {"-LDCC", "-ProgDsply", "-LAll", "-a0"},
         "Check Consistency on VD #0 is not in progress.\nLD-CC is in Suspend Stage\n"
         "Check Consistency on VD #1 is not in progress.\n" +
             kPressKey,
         0},
        {"suspended background initialisation",
         {pausedBgi},
         {"-LDBI", "-ProgDsply", "-L1", "-a0"},
         "LD-BGI is in Suspend Stage\nBackground Initialization on VD #1 is not in Progress.\n" + kPressKey,
         0},
        {"initialisation idle",
         {},
         {"-LDInit", "-ProgDsply", "-L0", "-a0"},
         "Initialization on VD #0 is not in progress.\n" + kPressKey,
         0},
        {"erase idle",
         {},
         {"-SecureErase", "ProgDsply", "-L1", "-a0"},
         "Secure Erase on VD #1 is not in progress.\n" + kPressKey,
         0},
        {"reconstruction idle",
         {},
         {"-LDRecon", "-ProgDsply", "-L0", "-a0"},
         "Reconstruction on VD #0 is not in Progress.\n" + kPressKey,
         0},
        {"reconstruction of a missing drive",
         {},
         {"-LDRecon", "-ProgDsply", "-L7", "-a0"},
         "Adapter 0: Virtual Drive 7 Does not Exist.\n",
         1},
    };
    for (const StartCase& c : cases) expectStart(c);
    RunResult none = runWinTarnix(dir_, {"-CfgLdDel", "-LAll", "-a0"});
    ASSERT_EQ(none.code, 0) << none.out;
    expectDisplay({"-LDInit", "-ProgDsply", "-LAll", "-a0"}, "", "Adapter 0: No Virtual Drive Configured.\n", 1);
    expectDisplay({"-LDRecon", "-ProgDsply", "-L0", "-a0"}, "", "Adapter 0: No Virtual Drive Configured.\n", 1);
}

// A virtual drive whose erase deletes it disappears from the display at the
// next re-reading; the display goes on with the other drive.
TEST_F(WinProgress, ErasedVirtualDriveDisappears) {
    makeVds();
    Json deleting = op("vdErase", 0, 20);
    deleting["deleteVd"] = true;
    operations({deleting, op("vdErase", 1, 40)});
    expectDisplay({"-SecureErase", "ProgDsply", "-LAll", "-a0"}, "",
                  frames(kVdHead, {vd(0, {{15, 0, 0, true}, {15, 74, 15}}),
                                   vd(1, {{15, 0, 0, true}, {15, 37, 15}, {15, 74, 30}, {1, 100, 44, true}})}),
                  0);
    EXPECT_EQ(showState(dir_, "/controllers/0/config/virtualDrives").size(), 1u);
}

// The reconstruction display names itself before the first screen clear and
// counts the time on from 0.
TEST_F(WinProgress, ReconstructionAndBackgroundInitialisation) {
    makeVds();
    operations({op("reconstruct", 1, 3600)});
    expectDisplay({"-LDRecon", "-ProgDsply", "-L1", "-a0"}, escAtPass(2),
                  "  Reconstruction" + frames(kVdHead, {vd(1, {{3, 0, 0}})}), 0);
    operations({op("bgi", 0, 3600), op("init", 1, 3600)});
    expectDisplay({"-LDBI", "-ProgDsply", "-LAll", "-a0"}, "13,27",
                  "Background Initialization on VD #1 is not in Progress.\n" + kPressKey +
                      frames(kVdHead, {vd(0, {{1, 0, 0}})}),
                  0);
    expectDisplay({"-LDInit", "-ProgDsply", "-L1", "-a0"}, "27", frames(kVdHead, {vd(1, {{1, 0, 0}})}), 0);
}

// The Linux build ends -ProgDsply at once, whatever runs.
TEST_F(WinProgress, LinuxBuildReturnsAtOnce) {
    makeVds();
    operations({op("clear", 15, 600), op("rebuild", 9, 600), op("cc", 0, 600), op("reconstruct", 1, 600)});
    const std::vector<std::vector<std::string>> commands = {{"-PDClear", "-ProgDsply", "-PhysDrv[252:7]", "-a0"},
                                                            {"-PDRbld", "-ProgDsply", "-PhysDrv[252:1]", "-a0"},
                                                            {"-PDCpyBk", "-ProgDsply", "-PhysDrv[252:1]", "-a0"},
                                                            {"-SecureErase", "ProgDsply", "-L0", "-a0"},
                                                            {"-LDCC", "-ProgDsply", "-L0", "-a0"},
                                                            {"-LDRecon", "-ProgDsply", "-L1", "-a0"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        RunResult r = runTarnix(dir_, args, {{"TARNIX_KEYS", "27"}});
        EXPECT_EQ(r.out, kAccepted + exitCodeLine(0));
        EXPECT_EQ(r.code, 0);
    }
}

}  // namespace

}  // namespace win_progress_test
