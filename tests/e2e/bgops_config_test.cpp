// Background operations of drives and virtual drives that leave the configuration:
// they end with it, are logged as aborted, and the clock does not bring them back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace bgops_config_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

std::string screen(const std::string& text, int code) {
    return "\r                                     \n" + text + exitCodeLine(code);
}

// Eight SAS disks in enclosure 252 (device ids 8 to 15), a RAID 5 of slots 0 to 2.
class System {
public:
    TempDir dir;
    System() {
        EXPECT_EQ(initSasDisks(dir).code, 0);
        tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    }
    RunResult tarnix(Args args) {
        args.push_back("-NoLog");
        RunResult r = runTarnix(dir, args);
        EXPECT_EQ(r.code, 0) << r.out;
        return r;
    }
    // A step: quarnsim when the first word is "quarnsim", else Tarnix.
    void step(const Args& args) {
        if (args[0] != "quarnsim") {
            tarnix(args);
            return;
        }
        RunResult r = runQuarnsim(dir, Args(args.begin() + 1, args.end()));
        EXPECT_EQ(r.code, 0) << r.err;
    }
    Json show(const std::string& pointer) { return showState(dir, "/controllers/0" + pointer); }
    int driveState(int slot) { return show("/drives/" + std::to_string(slot) + "/state").get<int>(); }
    std::string events() {
        tarnix({"-AdpEventLog", "-GetEvents", "-f", "events.txt", "-a0"});
        return dir.read("events.txt");
    }
};

const Args kSpare = {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"};
const Args kFail = {"quarnsim", "drive", "fail", "252:1"};  // the spare in slot 5 starts rebuilding
const Args kLater = {"quarnsim", "clock", "+120"};
const Args kCopyback = {"-PdCpyBk", "-Start", "-PhysDrv[252:2,252:4]", "-a0"};
const Args kRebuildProgress = {"-PDRbld", "-ShowProg", "-PhysDrv[252:5]", "-a0"};
const Args kCopybackProgress = {"-PdCpyBk", "-ShowProg", "-PhysDrv[252:4]", "-a0"};
const std::string kNoRebuild = "Device(Encl-252 Slot-5) is not in rebuild process\n";
const std::string kNoCopyback = "Physical Drive is not in Copyback state.\n";

// The drive in `slot` ran an operation when the steps took it (or its source)
// out of the configuration: it is left in `state` with nothing running, the
// abort is logged, and so it stays when the clock passes the operation's end.
TEST(BgOpsConfig, DriveOperationsEndWhenTheDriveLeavesTheConfiguration) {
    struct Case {
        const char* name;
        std::vector<Args> steps;
        int slot;
        int state;
        const char* event;  // the abort's description
        Args progress;
        std::string idle;
    };
    const Case cases[] = {
        {"configuration cleared mid-rebuild",
         {kSpare, kFail, kLater, {"-CfgClr", "-a0"}},
         5,
         0,
         "Rebuild aborted on PD 252:5",
         kRebuildProgress,
         kNoRebuild},
        {"virtual drive deleted mid-rebuild",
         {kSpare, kFail, kLater, {"-CfgLdDel", "-L0", "-a0"}},
         5,
         0,
         "Rebuild aborted on PD 252:5",
         kRebuildProgress,
         kNoRebuild},
        {"suspended rebuild, configuration cleared",
         {kSpare, kFail, kLater, {"-PDRbld", "-Suspend", "-PhysDrv[252:5]", "-a0"}, {"-CfgClr", "-a0"}},
         5,
         0,
         "Rebuild aborted on PD 252:5",
         kRebuildProgress,
         kNoRebuild},
        // The drive joins a new array: an online member, not rebuilding.
        {"cleared mid-rebuild, then configured anew",
         {kSpare, kFail, kLater, {"-CfgClr", "-a0"}, {"-CfgLdAdd", "-r1[252:5,252:6]", "-a0"}},
         5,
         24,
         "Rebuild aborted on PD 252:5",
         kRebuildProgress,
         kNoRebuild},
        {"source's virtual drive deleted mid-copyback",
         {kCopyback, kLater, {"-CfgLdDel", "-L0", "-a0"}},
         4,
         0,
         "Copyback aborted on PD 252:4",
         kCopybackProgress,
         kNoCopyback},
        {"source taken offline mid-copyback",
         {kCopyback, kLater, {"-PDOffline", "-PhysDrv[252:2]", "-a0"}},
         4,
         0,
         "Copyback aborted on PD 252:4",
         kCopybackProgress,
         kNoCopyback},
        {"copyback stopped",
         {kCopyback, kLater, {"-PdCpyBk", "-Stop", "-PhysDrv[252:4]", "-a0"}},
         4,
         0,
         "Copyback stopped on PD 252:4",
         kCopybackProgress,
         kNoCopyback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System sys;
        for (const Args& s : c.steps) sys.step(s);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass ? "after the operation's end" : "at once");
            EXPECT_EQ(sys.driveState(c.slot), c.state);
            EXPECT_EQ(sys.show("/backgroundOps"), Json::array());
            EXPECT_EQ(sys.tarnix(c.progress).out, screen(c.idle, 0));
            sys.step({"quarnsim", "clock", "+5000"});
        }
        const std::string log = sys.events();
        // Each end has its own code: a rebuild's abort 0x83, a copyback's 0x89, its stop 0x88.
        const std::string code = std::string(c.event).rfind("Rebuild", 0) == 0               ? "83"
                                 : std::string(c.event).find("stopped") != std::string::npos ? "88"
                                                                                             : "89";
        EXPECT_NE(log.find("Code: 0x000000" + code + "\nClass: 0\nLocale: 0x02\nEvent Description: " + c.event + "\n"),
                  std::string::npos)
            << log;
        // Nothing completed afterwards.
        EXPECT_EQ(log.find(" complete"), std::string::npos) << log;
    }
}

// A deleted virtual drive's operations go with it; those of the others run on. A
// virtual drive made later with the same target id starts with none.
TEST(BgOpsConfig, VirtualDriveOperationsEndWithTheVirtualDrive) {
    System sys;
    sys.tarnix({"-CfgLdAdd", "-r1[252:3,252:4]", "-a0"});
    sys.tarnix({"-LDInit", "-Start", "-full", "-L0", "-a0"});
    sys.tarnix({"-LDCC", "-Start", "-Force", "-L1", "-a0"});
    sys.step(kLater);

    sys.tarnix({"-CfgLdDel", "-L0", "-a0"});
    EXPECT_EQ(sys.tarnix({"-LDCC", "-ShowProg", "-L1", "-a0"}).out,
              screen("Check Consistency on VD #1 (target id #1) Completed 9% in 2 Minutes.\n", 0));
    const Json ops = sys.show("/backgroundOps");
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]["kind"], "cc");

    sys.tarnix({"-CfgClr", "-a0"});
    EXPECT_EQ(sys.show("/backgroundOps"), Json::array());
    sys.tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    sys.tarnix({"-CfgLdAdd", "-r1[252:3,252:4]", "-a0"});
    EXPECT_EQ(sys.tarnix({"-LDInit", "-ShowProg", "-L0", "-a0"}).out,
              screen("Initialization on VD #0 is not in progress.\n", 0));
    EXPECT_EQ(sys.tarnix({"-LDCC", "-ShowProg", "-L1", "-a0"}).out,
              screen("Check Consistency on VD #1 is not in progress.\n", 0));
    sys.step({"quarnsim", "clock", "+5000"});
    EXPECT_EQ(sys.show("/config/arrays/0/drives"), Json({8, 9, 10}));
    EXPECT_EQ(sys.show("/config/virtualDrives/1/consistent"), false);
}

}  // namespace
}  // namespace bgops_config_test
