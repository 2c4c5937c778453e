// Configuration clear (-CfgClr): plain, refused while a cache drive holds data, forced.
#include <algorithm>

#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace cfgmgmt_clear_test {
namespace {

// Clears a controller's configuration in the simulator and checks the message, the exit status and
// what is left in the stored state. The fixture builds two virtual drives and a hot spare before
// each of its tests, so a successful clear has arrays, members and a spare to release, and a
// refused one has something to preserve. Refusals come either from a cache drive marked as holding
// data or from an injected firmware fault. The last test uses the plain base fixture, since it
// needs two controllers.
const std::string kUseForce =
    "Performing this operation will result in data corruption or data lost, use -force option if you are sure to "
    "perform this operation. \n";

class CfgClear : public CfgMgmt {
protected:
    // The base set-up must run first because it creates the simulated controller. Slots 0 and 1
    // become virtual drive 0, slots 2 to 4 virtual drive 1 and slot 7 the spare, which leaves
    // slots 5 and 6 free.
    void SetUp() override {
        CfgMgmt::SetUp();
        make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        make({"-CfgLdAdd", "-r5[252:2,252:3,252:4]", "-Hsp[252:7]", "-a0"});
    }
    // Marks virtual drive 1 as a cache drive that still holds data.
    void cacheHoldsData() {
        set("/controllers/0/config/virtualDrives/1/lumidex", "true");
        set("/controllers/0/config/virtualDrives/1/cachedData", "true");
    }
};

TEST_F(CfgClear, ClearsEveryVirtualDriveArrayAndSpareAndFreesTheDrives) {
    RunResult r = tarnix({"-CfgClr", "-a0"});
    EXPECT_EQ(r.out, out("\nAdapter 0: Configuration is Cleared.\n", 0));
    EXPECT_EQ(r.code, 0);
    Json cfg = show("/controllers/0/config");
    EXPECT_TRUE(cfg["arrays"].empty());
    EXPECT_TRUE(cfg["virtualDrives"].empty());
    EXPECT_TRUE(cfg["spares"].empty());
    // State 0 is unconfigured good; all eight drives must show it, former members and the spare
    // included.
    EXPECT_EQ(driveStates(), std::vector<int>(8, 0));
    RunResult info = tarnix({"-LDInfo", "-LAll", "-a0"});
    EXPECT_NE(info.out.find("Adapter 0: No Virtual Drive Configured."), std::string::npos) << info.out;
    // Each drive's change follows the clear, logged.
    Json log = show("/controllers/0/events/log");
    // The log's size stands for "not found" and makes the assertion below stop the test. Without a
    // break, the loop settles on the last matching entry.
    size_t cleared = log.size();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].value("description", "") == "Configuration cleared") cleared = i;
    ASSERT_LT(cleared, log.size());
    std::vector<std::string> after;
    // Entries up to the clear are left out, so state changes logged during set-up cannot satisfy
    // the checks.
    for (size_t i = cleared + 1; i < log.size(); ++i) after.push_back(log[i].value("description", ""));
    EXPECT_NE(std::find(after.begin(), after.end(), "State change on PD 252:7 from HOT_SPARE to UNCONFIGURED_GOOD"),
              after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "State change on PD 252:0 from ONLINE to UNCONFIGURED_GOOD"),
              after.end());
}

TEST_F(CfgClear, CachedDataRefusesThePlainClearAndForceClearsAnyway) {
    cacheHoldsData();
    Json before = show("/controllers/0/config");
    RunResult refused = tarnix({"-CfgClr", "-a0"});
    EXPECT_EQ(refused.out, out(kUseForce + "\nAdapter 0: Failed to Clear Configuration.\n", 0x66));
    EXPECT_EQ(refused.code, 0x66);
    // Comparing the whole configuration shows that the refusal released nothing, not even the RAID
    // 1 that holds no cached data.
    EXPECT_EQ(show("/controllers/0/config"), before);

    RunResult forced = tarnix({"-CfgClr", "-Force", "-a0"});
    // The forced form prints its result without the leading newline of the plain one.
    EXPECT_EQ(forced.out, out("Adapter 0: Configuration is Cleared.\n", 0));
    EXPECT_EQ(forced.code, 0);
    EXPECT_TRUE(show("/controllers/0/config/virtualDrives").empty());
}

// Status 0x32 must reach the exit code unchanged and, unlike 0x66, must not bring the advice to
// use force.
TEST_F(CfgClear, OtherFirmwareRefusalsKeepTheirStatus) {
    struct Case {
        std::vector<std::string> args;
        std::string body;
    } cases[] = {
        {{"-CfgClr", "-a0"}, "\nAdapter 0: Failed to Clear Configuration.\n"},
        {{"-CfgClr", "-Force", "-a0"}, "Adapter 0: Failed to Clear Configuration.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        fault("0x04030000", 0x32);
        RunResult r = tarnix(c.args);
        EXPECT_EQ(r.out, out(c.body, 0x32));
        EXPECT_EQ(r.code, 0x32);
        // The rows share one controller, so the second depends on the first having left both
        // virtual drives in place.
        EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 2u);
    }
}

TEST_F(CfgClear, ForceStandsRightAfterTheCommandWord) {
    RunResult r = tarnix({"-CfgClr", "-a0", "-Force"});
    // The parser's message takes the place of the blank first line, so the text is spelled out
    // here; out() would put that blank line in front.
    EXPECT_EQ(r.out,
              "\rInvalid input at or near token -Force                                           \n" + exitCodeLine(1));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 2u);
}

TEST_F(CfgMgmt, ClearOfAllAdaptersReportsEachControllerOnItsOwnLine) {
    // Replaces the single controller from the base set-up. Controller 0 stays without a
    // configuration and is still reported as cleared.
    init(2);
    make({"-CfgLdAdd", "-r0[252:0]", "-a1"});
    RunResult r = tarnix({"-CfgClr", "-Force", "-aALL"});
    EXPECT_EQ(r.out, out("Adapter 0: Configuration is Cleared.\nAdapter 1: Configuration is Cleared.\n", 0));
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(show("/controllers/1/config/virtualDrives").empty());
}

}  // namespace
}  // namespace cfgmgmt_clear_test
}  // namespace cfgmgmt
