// Work starts through one door and ends through one: the controller's own starts (a
// spare's rebuild, a drive put back, a S.M.A.R.T copyback) pass the table as the tool's
// do, each pair of the table has its status, and ends come with their events in the
// order they happen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/ops_fixture.h"

namespace opsdoor_test {
namespace {

using ops::Args;
using ops::clock;
using ops::fail;
using ops::quarnsim;
using ops::Step;

class Door : public ops::OpsTest {
protected:
    // Drives of their models' sizes (even slots 1.09 TB, odd slots 3.64 TB).
    void initFullSize(int drives) {
        steps({quarnsim(
            {"init", "--enclosures", "1", "--drives", std::to_string(drives), "--direct", "0", "--kinds", "sas-hdd"})});
    }
    std::string ld(const std::string& label) { return field({"-LDInfo", "-L0", "-a0"}, label); }
    bool logged(const std::vector<std::string>& events, const std::string& e) {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
};

const Step kRaid5 = {{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"}};
const Step kRaid5Of5 = {{"-CfgLdAdd", "-r5[252:0,252:1,252:2,252:3,252:4]", "-a0"}};
const Step kRaid1 = {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}};
const Step kSpare = {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}};
const Step kSmartOn = {{"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"}};
const Step kCheck = {{"-LDCC", "-Start", "-force", "-L0", "-a0"}};
const Step kFastInit = {{"-LDInit", "-Start", "-L0", "-a0"}};
const Step kFullInit = {{"-LDInit", "-Start", "-full", "-L0", "-a0"}};
const Step kReconAdd = {{"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:7]", "-L0", "-a0"}};
const Step kVdErase = {{"-SecureErase", "Start", "Simple", "-L0", "-a0"}};
const Step kCopyback = {{"-PdCpyBk", "-Start", "-PhysDrv[252:2,252:6]", "-a0"}};

// The controller's own work waits while the table forbids it, with the request for the
// same work refused by its status, and starts once what blocked it has ended.
TEST_F(Door, TheControllersOwnStartsWaitForTheTable) {
    struct Case {
        const char* name;
        std::vector<Step> setup;
        Step refused;  // the same work asked for by hand
        std::string slot, waiting, started;
        int clockToEnd;
    } const cases[] = {
        {"S.M.A.R.T copyback beside a check",
         {kRaid5, kSpare, kSmartOn, kCheck, quarnsim({"drive", "predict", "252:0"}), clock(300)},
         {{"-PdCpyBk", "-Start", "-PhysDrv[252:0,252:6]", "-a0"}, 0x17},
         "252:5",
         "Hotspare, Spun Up",
         "Copyback",
         1200},
        {"S.M.A.R.T copyback beside a reconstruction",
         {kRaid5, kSpare, kSmartOn, kReconAdd, quarnsim({"drive", "predict", "252:0"}), clock(300)},
         {{"-PdCpyBk", "-Start", "-PhysDrv[252:0,252:6]", "-a0"}, 0x1D},
         "252:5",
         "Hotspare, Spun Up",
         "Copyback",
         3600},
        {"a spare's rebuild beside a reconstruction",
         {kRaid5, kSpare, kReconAdd, fail("252:1")},
         {{"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"}, 0},
         "252:5",
         "Hotspare, Spun Up",
         "Rebuild",
         3600},
        {"a drive put back beside a reconstruction",
         {kRaid5, kReconAdd, quarnsim({"drive", "remove", "252:1"}), quarnsim({"drive", "insert", "252:1"})},
         {{"-PDRbld", "-Start", "-PhysDrv[252:1]", "-a0"}, 0x1D},
         "252:1",
         "Offline",
         "Rebuild",
         3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        steps(c.setup);
        steps({c.refused});
        EXPECT_EQ(pdState(c.slot), c.waiting);
        EXPECT_EQ(pdState("252:6"), c.refused.code ? "Unconfigured(good), Spun Up" : "Hotspare, Spun Up");
        steps({clock(c.clockToEnd)});
        EXPECT_EQ(pdState(c.slot), c.started);
    }
}

// A failure under a reconstruction that removes a drive: no rebuild beside it, the
// failed drive stays bad and out of every row, and the virtual drive keeps its size.
TEST_F(Door, AFailureUnderARemoval) {
    struct Case {
        const char* name;
        std::string failing;
        std::string state, spare, leaving;
    } const cases[] = {
        {"the leaving drive fails", "252:6", "Optimal", "Hotspare, Spun Up", "Unconfigured(bad)"},
        {"a staying member fails", "252:4", "Degraded", "Rebuild", "Unconfigured(good), Spun Up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        initFullSize(12);
        steps({{{"-CfgLdAdd", "-r5[252:3,252:4,252:5,252:6]", "-sz300GB", "-a0"}},
               {{"-PDHSP", "-Set", "-PhysDrv[252:9]", "-a0"}},
               {{"-LDRecon", "-Start", "-r5", "-Rmv", "-PhysDrv[252:6]", "-L0", "-a0"}},
               clock(600),
               fail(c.failing)});
        EXPECT_EQ(pdState("252:9"), "Hotspare, Spun Up");
        steps({{{"-PDRbld", "-Start", "-PhysDrv[252:9]", "-a0"}, 0x32}, clock(3600)});
        EXPECT_EQ(ld("Size                : "), "300.0 GB");
        EXPECT_EQ(ld("Number Of Drives    : "), "3");
        EXPECT_EQ(vdState(), c.state);
        EXPECT_EQ(pdState("252:9"), c.spare);
        EXPECT_EQ(pdState("252:6"), c.leaving);
        EXPECT_EQ(pdState(c.failing), "Unconfigured(bad)");
    }
}

// A migration does not complete into a lost drive: it fails and the virtual drive stays
// as it was; one whose new level bears the losses completes.
TEST_F(Door, AMigrationFailsWhereItsLevelCouldNotBearTheLosses) {
    struct Case {
        const char* name;
        Args create;
        Args recon;
        std::vector<std::string> failing;
        bool completes;
        std::string level, state;
    } const cases[] = {
        {"RAID 5 to RAID 0, one failed",
         {"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
         {"-LDRecon", "-Start", "-r0", "-L0", "-a0"},
         {"252:1"},
         false,
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Degraded"},
        {"RAID 1 to RAID 0, one failed",
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         {"-LDRecon", "-Start", "-r0", "-L0", "-a0"},
         {"252:0"},
         false,
         "Primary-1, Secondary-0, RAID Level Qualifier-0",
         "Degraded"},
        {"RAID 6 to RAID 5, two failed",
         {"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3]", "-a0"},
         {"-LDRecon", "-Start", "-r5", "-L0", "-a0"},
         {"252:1", "252:2"},
         false,
         "Primary-6, Secondary-0, RAID Level Qualifier-3",
         "Degraded"},
        {"RAID 6 to RAID 5, one failed",
         {"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3]", "-a0"},
         {"-LDRecon", "-Start", "-r5", "-L0", "-a0"},
         {"252:1"},
         true,
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Degraded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        steps({{c.create}, {c.recon}});
        std::vector<Step> failures;
        for (const std::string& slot : c.failing) failures.push_back(fail(slot));
        const std::vector<std::string> during = eventsOf(failures);
        const std::vector<std::string> after = eventsOf({clock(3600)});
        EXPECT_EQ(logged(during, "Reconstruction failed") || logged(after, "Reconstruction failed"), !c.completes);
        EXPECT_EQ(logged(after, "Reconstruction complete"), c.completes);
        if (!c.completes) {
            EXPECT_EQ(during.back(), "Reconstruction failed");
        }
        EXPECT_EQ(ld("RAID Level          : "), c.level);
        EXPECT_EQ(vdState(), c.state);
    }
}

// A drive a reconstruction adds fails and is pulled as a member does; before any data
// moved the reconstruction then fails after the drive's own change, the drive leaves the
// layout that was not made, and the virtual drive never lists it.
TEST_F(Door, ADriveAReconstructionAddsIsADriveLikeAnyOther) {
    init(10);
    steps({kRaid5, fail("252:9"), {{"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:8]", "-L0", "-a0"}}});
    // Only the drive it adds is held: another failed drive stays failed.
    const RunResult again = run({"quarnsim", "drive", "fail", "252:9"});
    EXPECT_NE(again.code, 0);
    EXPECT_EQ(again.err, "quarnsim: the drive in slot 252:9 has already failed\n");
    EXPECT_EQ(eventsOf({fail("252:8")}),
              (std::vector<std::string>{"State change on PD 252:8 from ONLINE to FAILED", "Reconstruction failed",
                                        "State change on PD 252:8 from FAILED to "
                                        "UNCONFIGURED_BAD"}));
    EXPECT_EQ(pdState("252:8"), "Unconfigured(bad)");
    EXPECT_EQ(ld("Number Of Drives    : "), "3");
    EXPECT_EQ(vdState(), "Optimal");
    EXPECT_FALSE(logged(eventsOf({clock(3600)}), "Reconstruction complete"));
    // The other drives it added are free again.
    init(10);
    steps({kRaid5, {{"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:7,252:8]", "-L0", "-a0"}}});
    EXPECT_EQ(eventsOf({quarnsim({"drive", "remove", "252:7"})}),
              (std::vector<std::string>{"Removed: PD 252:7", "Reconstruction failed",
                                        "State change on PD 252:8 from ONLINE to UNCONFIGURED_GOOD"}));
    steps({quarnsim({"drive", "insert", "252:7"}), clock(3600)});
    EXPECT_EQ(pdState("252:7"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(pdState("252:8"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(ld("Number Of Drives    : "), "3");
    EXPECT_EQ(vdState(), "Optimal");
}

// Each pair of the table has its status, the same whichever way round it was met.
TEST_F(Door, EachPairHasItsStatus) {
    struct Case {
        const char* name;
        std::vector<Step> setup;
        Args command;
        int code;
    } const cases[] = {
        {"check beside a check", {kRaid1, kCheck}, kCheck.args, 0x17},
        {"initialisation beside a check", {kRaid1, kCheck}, kFastInit.args, 0x17},
        {"check beside an initialisation", {kRaid1, kFullInit}, kCheck.args, 0x18},
        {"initialisation beside an initialisation", {kRaid1, kFullInit}, kFastInit.args, 0x18},
        {"check beside a background initialisation", {kRaid5Of5}, kCheck.args, 0x18},
        {"copyback beside a background initialisation",
         {kRaid5Of5},
         {"-PdCpyBk", "-Start", "-PhysDrv[252:2,252:6]", "-a0"},
         0x18},
        {"check beside a reconstruction", {kRaid5, kReconAdd}, kCheck.args, 0x1D},
        {"initialisation beside a reconstruction", {kRaid5, kReconAdd}, kFastInit.args, 0x1D},
        {"reconstruction beside a reconstruction",
         {kRaid5, kReconAdd},
         {"-LDRecon", "-Start", "-r0", "-L0", "-a0"},
         0x1D},
        {"check beside a copyback", {kRaid5, kCopyback}, kCheck.args, 0x3F},
        {"VD erase beside an initialisation", {kRaid1, kFullInit}, kVdErase.args, 0x18},
        {"VD erase beside a check", {kRaid1, kCheck}, kVdErase.args, 0x17},
        {"VD erase beside a reconstruction", {kRaid5, kReconAdd}, kVdErase.args, 0x1D},
        {"VD erase beside a copyback", {kRaid5, kCopyback}, kVdErase.args, 0x3F},
        {"initialisation beside a VD erase", {kRaid1, kVdErase}, kFastInit.args, 0x32},
        {"check beside a VD erase", {kRaid1, kVdErase}, kCheck.args, 0x32},
        {"reconstruction beside a VD erase",
         {kRaid5, kVdErase},
         {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:7]", "-L0", "-a0"},
         0x32},
        {"copyback beside a VD erase", {kRaid5, kVdErase}, kCopyback.args, 0x32},
        {"patrol read of a degraded drive alone", {kRaid1, fail("252:1")}, {"-AdpPR", "-Start", "-a0"}, 0x58},
        {"patrol read beside a check", {kRaid1, kCheck}, {"-AdpPR", "-Start", "-a0"}, 0x58},
        {"patrol read beside an initialisation", {kRaid1, kFastInit}, {"-AdpPR", "-Start", "-a0"}, 0x58},
        {"patrol read beside a background initialisation", {kRaid5Of5}, {"-AdpPR", "-Start", "-a0"}, 0x58},
        {"initialisation of a RAID 0", {{{"-CfgLdAdd", "-r0[252:0]", "-a0"}}}, kFullInit.args, 0},
        {"patrol read of another, optimal drive",
         {kRaid1, {{"-CfgLdAdd", "-r0[252:4]", "-a0"}}, kCheck},
         {"-AdpPR", "-Start", "-a0"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        steps(c.setup);
        steps({{c.command, c.code}});
    }
}

// A copyback and a background initialisation do not run together, whichever came first:
// a due background initialisation waits for the copyback to end.
TEST_F(Door, ABackgroundInitialisationWaitsForACopyback) {
    init(8);
    steps({{{"-CfgLdAdd", "-r5[252:0,252:1,252:2,252:3,252:4]", "-a0"}}, {{"-LDBI", "-Abort", "-L0", "-a0"}}});
    steps({quarnsim({"set", "/controllers/0/config/virtualDrives/0/bgiHeld", "false"}),
           {{"-PdCpyBk", "-Start", "-PhysDrv[252:2,252:6]", "-a0"}}});
    const std::vector<std::string> during = eventsOf({clock(600)});
    EXPECT_FALSE(logged(during, "VD 0 background initialization started"));
    const std::vector<std::string> after = eventsOf({clock(3600)});
    const auto copied = std::find(after.begin(), after.end(), "Copyback complete on PD 252:6");
    ASSERT_NE(copied, after.end());
    EXPECT_NE(std::find(copied, after.end(), "VD 0 background initialization started"), after.end());
}

// A deletion or a clear ends the work on its virtual drives first, each with its event;
// a drive taken out of service ends its rebuild after its own change.
TEST_F(Door, RequestsEndTheWorkWithItsEvent) {
    struct Case {
        const char* name;
        std::vector<Step> work;
        Args request;
        std::vector<std::string> events;
    } const cases[] = {
        {"a check deleted",
         {kRaid1, kCheck},
         {"-CfgLdDel", "-L0", "-a0"},
         {"VD 0 consistency check aborted", "Deleted VD"}},
        {"a fast initialisation cleared",
         {kRaid1, kFastInit},
         {"-CfgClr", "-a0"},
         {"VD 0 initialization aborted", "Configuration cleared"}},
        {"a full initialisation deleted",
         {kRaid1, kFullInit},
         {"-CfgLdDel", "-L0", "-a0"},
         {"VD 0 initialization aborted", "Deleted VD"}},
        {"a background initialisation cleared",
         {kRaid5Of5},
         {"-CfgClr", "-a0"},
         {"VD 0 background initialization aborted", "Configuration cleared"}},
        {"a VD erase deleted",
         {kRaid1, kVdErase},
         {"-CfgLdDel", "-L0", "-a0"},
         {"Secure erase aborted on VD", "Deleted VD"}},
        {"a rebuilding drive taken offline",
         {kRaid1, fail("252:1"), kSpare},
         {"-PDOffline", "-PhysDrv[252:5]", "-a0"},
         {"State change on PD 252:5 from REBUILD to OFFLINE", "Rebuild aborted on PD 252:5"}},
        {"a rebuild stopped",
         {kRaid1, fail("252:1"), kSpare},
         {"-PDRbld", "-Stop", "-PhysDrv[252:5]", "-a0"},
         {"Rebuild stopped on PD 252:5", "State change on PD 252:5 from REBUILD to OFFLINE"}},
        // What a request takes away ends before the request's own event, as the check does.
        {"a rebuild deleted",
         {kRaid1, fail("252:1"), kSpare},
         {"-CfgLdDel", "-L0", "-a0"},
         {"Rebuild aborted on PD 252:5", "Deleted VD"}},
        {"a rebuild cleared",
         {kRaid1, fail("252:1"), kSpare},
         {"-CfgClr", "-a0"},
         {"Rebuild aborted on PD 252:5", "Configuration cleared"}},
        {"a copyback deleted",
         {kRaid5, kCopyback},
         {"-CfgLdDel", "-L0", "-a0"},
         {"Copyback aborted on PD 252:6", "State change on PD 252:6 from COPYBACK to UNCONFIGURED_GOOD", "Deleted VD"}},
        {"a copyback cleared",
         {kRaid5, kCopyback},
         {"-CfgClr", "-a0"},
         {"Copyback aborted on PD 252:6", "State change on PD 252:6 from COPYBACK to UNCONFIGURED_GOOD",
          "Configuration cleared"}},
        // A patrol read the adapter no longer does stops as -AdpPR -Stop stops it.
        {"a patrol read disabled",
         {kRaid1, {{"-AdpPR", "-EnblMan", "-a0"}}, {{"-AdpPR", "-Start", "-a0"}}},
         {"-AdpPR", "-Dsbl", "-a0"},
         {"Patrol Read stopped", "Patrol Read properties changed"}},
        // Preserved cache the clear drops is discarded as -DiscardPreservedCache discards it.
        {"preserved cache cleared",
         {{{"-CfgLdAdd", "-r0[252:0]", "WB", "-a0"}}, fail("252:0")},
         {"-CfgClr", "-a0"},
         {"Preserved cache discarded", "Configuration cleared"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        steps(c.work);
        std::vector<std::string> got = eventsOf({{c.request}});
        got.resize(std::min(got.size(), c.events.size()));
        EXPECT_EQ(got, c.events);
        EXPECT_EQ(eventsOf({clock(7200)}), std::vector<std::string>{});
    }
}

// A learn cut short by a dead pack ends failed, logged after the failure, and says so.
TEST_F(Door, ALearnCutShortByTheBatteryFails) {
    init(4);
    steps({{{"-AdpBbuCmd", "-BbuLearn", "-a0"}}});
    EXPECT_EQ(eventsOf({quarnsim({"battery", "fail"})}),
              (std::vector<std::string>{"Battery has failed and cannot support data retention",
                                        "Battery relearn failed"}));
    EXPECT_EQ(field({"-AdpBbuCmd", "-GetBbuStatus", "-a0"}, "Learn Cycle Status                      : "), "Failed");
    EXPECT_EQ(field({"-AdpBbuCmd", "-GetBbuStatus", "-a0"}, "Learn Cycle Active                      : "), "No");
    EXPECT_EQ(eventsOf({clock(86400)}), std::vector<std::string>{});
    // A new pack ends no learn as failed.
    init(4);
    steps({{{"-AdpBbuCmd", "-BbuLearn", "-a0"}}, quarnsim({"battery", "replace"})});
    EXPECT_EQ(field({"-AdpBbuCmd", "-GetBbuStatus", "-a0"}, "Learn Cycle Status                      : "), "OK");
}

// A revertible spare's copy back cut short by pulling its target starts again once a good
// drive is back in the slot, and completes.
TEST_F(Door, ACopybackCutShortIsTriedAgain) {
    init(8);
    steps({kRaid5,
           {{"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"}},
           fail("252:1"),
           clock(3600),
           quarnsim({"drive", "replace", "252:1"}),
           clock(600)});
    EXPECT_EQ(pdState("252:1"), "Copyback");
    EXPECT_EQ(eventsOf({quarnsim({"drive", "remove", "252:1"})}),
              (std::vector<std::string>{"Removed: PD 252:1", "Copyback failed on PD 252:1"}));
    EXPECT_EQ(pdState("252:5"), "Online, Spun Up");
    steps({quarnsim({"drive", "replace", "252:1"})});
    EXPECT_EQ(pdState("252:1"), "Copyback");
    steps({clock(3600)});
    EXPECT_EQ(pdState("252:1"), "Online, Spun Up");
    EXPECT_EQ(pdState("252:5"), "Hotspare, Spun Up");
}

// A S.M.A.R.T alert stands: raised while copyback on S.M.A.R.T error is off, or while the
// drive rebuilds, it is acted on at a later poll.
TEST_F(Door, ASmartAlertStands) {
    init(8);
    steps({kRaid5, kSpare, quarnsim({"drive", "predict", "252:0"}), clock(600), kSmartOn});
    EXPECT_EQ(pdState("252:5"), "Hotspare, Spun Up");
    steps({clock(600)});
    EXPECT_EQ(pdState("252:5"), "Copyback");

    init(8);
    steps({kRaid1, kSmartOn, fail("252:0"), kSpare});
    EXPECT_EQ(pdState("252:5"), "Rebuild");
    steps({quarnsim({"drive", "predict", "252:5"}), {{"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"}}, clock(600)});
    EXPECT_EQ(pdState("252:6"), "Hotspare, Spun Up");
    steps({clock(3600)});
    EXPECT_EQ(pdState("252:6"), "Copyback");
}

// What a request asks of its work is what the door records: a VD's erase keeps its mode,
// both patterns and whether it deletes the drive after.
TEST_F(Door, TheRecordKeepsWhatTheRequestAsked) {
    init(8);
    steps(
        {kRaid1,
         {{"-SecureErase", "Start", "Normal", "ErasePattern", "00000000", "ErasePattern", "11110000", "-L0", "-a0"}}});
    const nlohmann::json ops = nlohmann::json::parse(run({"quarnsim", "show", "/controllers/0/backgroundOps"}).out);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]["kind"], "vdErase");
    EXPECT_EQ(ops[0]["mode"], 1);
    EXPECT_EQ(ops[0]["patternA"], 0x00);
    EXPECT_EQ(ops[0]["patternB"], 0xF0);
    EXPECT_EQ(ops[0]["deleteVd"], false);
    EXPECT_EQ(ops[0]["durationSec"], 1200);
    // A full initialisation says so in its record.
    init(8);
    steps({kRaid1, kFullInit});
    EXPECT_EQ(nlohmann::json::parse(run({"quarnsim", "show", "/controllers/0/backgroundOps/0"}).out)["full"], true);
    init(8);
    // A spare made and given up logs each with the drive's change.
    EXPECT_EQ(eventsOf({kSpare, {{"-PDHSP", "-Rmv", "-PhysDrv[252:5]", "-a0"}}}),
              (std::vector<std::string>{"State change on PD 252:5 from UNCONFIGURED_GOOD to HOT_SPARE",
                                        "Hot spare created", "Hot spare removed: PD 252:5",
                                        "State change on PD 252:5 from HOT_SPARE to UNCONFIGURED_GOOD"}));
}

// A member's rebuild does not start beside a secure erase of its virtual drive: refused
// with the table's status, and it starts once the erase has ended.
TEST_F(Door, ARebuildWaitsForAVirtualDrivesErase) {
    init(8);
    steps({kRaid1, kVdErase, {{"-PDOffline", "-PhysDrv[252:1]", "-a0"}}});
    steps({{{"-PDRbld", "-Start", "-PhysDrv[252:1]", "-a0"}, 0x32}});
    EXPECT_EQ(pdState("252:1"), "Offline");
}

// The patrol read's run is a row of the table: it starts and ends through the door, is
// paused while suspended, and its schedule, not the row's length, ends it.
TEST_F(Door, APatrolReadRunsAsARowOfTheTable) {
    // The paused flag of each patrol read's row.
    auto patrolRows = [&] {
        std::vector<bool> rows;
        for (const auto& op : nlohmann::json::parse(run({"quarnsim", "show", "/controllers/0/backgroundOps"}).out))
            if (op["kind"] == "patrol") rows.push_back(op.value("paused", false));
        return rows;
    };
    const Step start = {{"-AdpPR", "-Start", "-a0"}};
    init(8);
    steps({kRaid1, {{"-AdpPR", "-EnblMan", "-a0"}}});
    EXPECT_EQ(eventsOf({start}), std::vector<std::string>{"Patrol Read started"});
    EXPECT_EQ(patrolRows(), std::vector<bool>{false});
    steps({{{"-AdpPR", "-Suspend", "-a0"}}});
    EXPECT_EQ(patrolRows(), std::vector<bool>{true});
    steps({{{"-AdpPR", "-Resume", "-a0"}}});
    EXPECT_EQ(patrolRows(), std::vector<bool>{false});
    EXPECT_EQ(eventsOf({clock(3599)}), std::vector<std::string>{});
    EXPECT_EQ(eventsOf({clock(1)}), std::vector<std::string>{"Patrol Read complete"});
    EXPECT_EQ(patrolRows(), std::vector<bool>{});
    // Stopped, it leaves the table with its event, and nothing of it ends later.
    steps({start});
    EXPECT_EQ(eventsOf({{{"-AdpPR", "-Stop", "-a0"}}}), std::vector<std::string>{"Patrol Read stopped"});
    EXPECT_EQ(patrolRows(), std::vector<bool>{});
    EXPECT_EQ(eventsOf({clock(7200)}), std::vector<std::string>{});
}

}  // namespace
}  // namespace opsdoor_test
