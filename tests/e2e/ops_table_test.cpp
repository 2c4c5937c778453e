// One table of what background work may run beside what: every start asks it,
// and every change (a drill, a request, a clock step) ends what may no longer run,
// with its event, letting go of what it held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/ops_fixture.h"

namespace ops_table_test {
namespace {

using ops::Args;
using ops::clock;
using ops::fail;
using ops::quarnsim;
using ops::Step;

// The tests drive one simulated controller through the inherited helpers: init sets up the drives,
// steps issues commands and checks their status codes, and pdState and vdState read back the
// result. eventsOf also runs steps, but returns what they logged. The class adds nothing of its
// own and only gives these tests their suite name.
class Table : public ops::OpsTest {};

// Three members in slots 0 to 2, leaving the higher slots free as spares, copy targets and added
// drives. A check is accepted straight after this creation, whereas the five-drive RAID 5 in
// opsdoor_test.cpp starts with a background initialisation that refuses one with 0x18.
const Step kRaid5 = {{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"}};
// One failed member only degrades a mirror, so its data survives and a running check ends as
// aborted. The RAID 5 above needs two failures to go offline, which is when its work ends as
// failed.
const Step kRaid1 = {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}};
// A revertible dedicated spare rebuilds 252:1; the new drive in slot 1 receives the copy back.
const std::vector<Step> kCopybackUnderWay = {kRaid5,
                                             {{"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"}},
                                             fail("252:1"),
                                             clock(3600),
                                             quarnsim({"drive", "replace", "252:1"}),
                                             clock(600)};
// The source comes first and the target second: 252:2 must be a member of the array and 252:4 a
// free drive. The target is the drive that shows Copyback and that the copyback events name.
const Step kCopyback = {{"-PdCpyBk", "-Start", "-PhysDrv[252:2,252:4]", "-a0"}};
// Keeps level 5 and adds slot 3, which kCopyback does not use. The added drive counts as ONLINE
// while the work runs, so it must go back to UNCONFIGURED_GOOD if the reconstruction fails.
const Step kReconAdd = {{"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"}};
// Names virtual drive 0, so an array has to be created earlier in the same setup; the first one
// created gets that number.
const Step kCheck = {{"-LDCC", "-Start", "-force", "-L0", "-a0"}};

// A copyback's target is held: it shows state 32 and is handed to no one; no check,
// initialisation, reconstruction or clear starts beside the copy.
TEST_F(Table, ACopybacksTargetIsHeld) {
    init(8);
    steps(kCopybackUnderWay);
    // Makes sure the copy is still running after its first 600 seconds. If it had already ended,
    // the refusals below would not be testing a held target.
    EXPECT_EQ(pdState("252:1"), "Copyback");
    // The rows run in turn against the same controller and the same copy, so a command wrongly
    // accepted would disturb the rows after it. Requests that name the drive get 0x32 or 0x26,
    // while those that name the virtual drive get 0x3F.
    const struct {
        Args command;
        int code;
    } refused[] = {
        {{"-PDHSP", "-Set", "-PhysDrv[252:1]", "-a0"}, 0x32},
        {{"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:1]", "-a0"}, 0x32},
        {{"-CfgLdAdd", "-r0[252:1]", "-a0"}, 0x26},
        {{"-PDClear", "-Start", "-PhysDrv[252:1]", "-a0"}, 0x32},
        {{"-LDCC", "-Start", "-force", "-L0", "-a0"}, 0x3F},
        {{"-LDInit", "-Start", "-L0", "-a0"}, 0x3F},
        {{"-LDRecon", "-Start", "-r0", "-L0", "-a0"}, 0x3F},
        {{"-PdCpyBk", "-Start", "-PhysDrv[252:0,252:1]", "-a0"}, 0x32},
    };
    for (const auto& r : refused) {
        // Labels a failure with the first two arguments, so each command needs at least two. The
        // global and the dedicated spare rows both read "-PDHSP -Set" and differ only further
        // along.
        SCOPED_TRACE(r.command[0] + " " + r.command[1]);
        steps({{r.command, r.code}});
        // A refusal must also leave no trace: checking after each command shows which one moved
        // the target out of Copyback.
        EXPECT_EQ(pdState("252:1"), "Copyback");
    }
    // The copy completes: the new drive takes its row, the spare is a spare again.
    steps({clock(3000)});
    // The 600 seconds of the setup and these 3000 give the copy 3600 seconds in all.
    EXPECT_EQ(pdState("252:1"), "Online, Spun Up");
    // The spare stood in the array's row until the copy finished, so it can become a spare again
    // only after 252:1 has taken that row back.
    EXPECT_EQ(pdState("252:5"), "Hotspare, Spun Up");
    EXPECT_EQ(vdState(), "Optimal");
}

// Each start refused beside the work that runs, with the status a user sees.
TEST_F(Table, StartsRefusedBesideRunningWork) {
    struct Case {
        const char* name;
        std::vector<Step> setup;
        Args command;
        // For work on a virtual drive the status follows what is already running: 0x17 beside a
        // check, 0x18 beside an initialisation, 0x1D beside a reconstruction, 0x3F beside a
        // copyback. For work on a single drive it also depends on the request: beside a clear, a
        // copyback or secure erase gets 0x25 but a second clear 0x32. The last two rows expect 0,
        // because deleting L1 does not touch the reconstruction on L0, and because after 3600
        // seconds that reconstruction is over.
        int code;
    } const cases[] = {
        {"reconstruction of a degraded drive",
         {kRaid5, fail("252:1")},
         {"-LDRecon", "-Start", "-r0", "-L0", "-a0"},
         0x32},
        {"reconstruction beside a check", {kRaid5, kCheck}, {"-LDRecon", "-Start", "-r0", "-L0", "-a0"}, 0x17},
        {"reconstruction beside an initialisation",
         {kRaid5, {{"-LDInit", "-Start", "-full", "-L0", "-a0"}}},
         {"-LDRecon", "-Start", "-r0", "-L0", "-a0"},
         0x18},
        {"reconstruction beside a copyback", {kRaid5, kCopyback}, {"-LDRecon", "-Start", "-r0", "-L0", "-a0"}, 0x3F},
        {"reconstruction beside a reconstruction",
         {kRaid5, kReconAdd},
         {"-LDRecon", "-Start", "-r0", "-L0", "-a0"},
         0x1D},
        {"check beside a copyback", {kRaid5, kCopyback}, {"-LDCC", "-Start", "-force", "-L0", "-a0"}, 0x3F},
        {"check beside a reconstruction", {kRaid5, kReconAdd}, {"-LDCC", "-Start", "-force", "-L0", "-a0"}, 0x1D},
        {"initialisation beside a copyback", {kRaid5, kCopyback}, {"-LDInit", "-Start", "-L0", "-a0"}, 0x3F},
        {"copyback beside a check", {kRaid5, kCheck}, {"-PdCpyBk", "-Start", "-PhysDrv[252:2,252:4]", "-a0"}, 0x17},
        {"copyback beside an initialisation",
         {kRaid5, {{"-LDInit", "-Start", "-full", "-L0", "-a0"}}},
         {"-PdCpyBk", "-Start", "-PhysDrv[252:2,252:4]", "-a0"},
         0x18},
        {"copyback beside a reconstruction",
         {kRaid5, kReconAdd},
         {"-PdCpyBk", "-Start", "-PhysDrv[252:2,252:4]", "-a0"},
         0x1D},
        {"copyback onto a drive being cleared",
         {kRaid5, {{"-PDClear", "-Start", "-PhysDrv[252:4]", "-a0"}}},
         {"-PdCpyBk", "-Start", "-PhysDrv[252:2,252:4]", "-a0"},
         0x25},
        {"a second clear",
         {{{"-PDClear", "-Start", "-PhysDrv[252:4]", "-a0"}}},
         {"-PDClear", "-Start", "-PhysDrv[252:4]", "-a0"},
         0x32},
        {"secure erase of a drive being cleared",
         {{{"-PDClear", "-Start", "-PhysDrv[252:4]", "-a0"}}},
         {"-SecureErase", "Start", "Simple", "-PhysDrv[252:4]", "-a0"},
         0x25},
        {"clear of a drive being erased",
         {{{"-SecureErase", "Start", "Simple", "-PhysDrv[252:4]", "-a0"}}},
         {"-PDClear", "-Start", "-PhysDrv[252:4]", "-a0"},
         0x32},
        {"deletion beside a reconstruction", {kRaid5, kReconAdd}, {"-CfgLdDel", "-L0", "-a0"}, 0x1D},
        {"clearing beside a reconstruction", {kRaid5, kReconAdd}, {"-CfgClr", "-a0"}, 0x1D},
        {"deletion of another drive beside a reconstruction",
         {kRaid5, {{"-CfgLdAdd", "-r1[252:4,252:5]", "-a0"}}, kReconAdd},
         {"-CfgLdDel", "-L1", "-a0"},
         0x00},
        {"deletion once the reconstruction is done", {kRaid5, kReconAdd, clock(3600)}, {"-CfgLdDel", "-L0", "-a0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh controller, since the rows reuse virtual drive 0 and the same
        // slots.
        init(8);
        steps(c.setup);
        // The outer braces make a list of one step, the inner ones pair the command with the
        // status it must return.
        steps({{c.command, c.code}});
    }
}

// Work that may no longer run ends with its event (failed when what it ran on lost its
// data, else aborted), lets go of what it held, and nothing completes afterwards.
TEST_F(Table, RunningWorkEndsWhenItsDriveChanges) {
    struct Case {
        const char* name;
        std::vector<Step> setup;
        // Kept apart from setup so that only the events of this change are compared; an earlier
        // failure, such as 252:1 in the offline rows, is logged before the comparison begins.
        std::vector<Step> change;
        // The order is part of the expectation. When a copyback's source fails, the list runs:
        // 252:2 to FAILED, VD 0 to DEGRADED, the copyback failed, then 252:4 released to
        // UNCONFIGURED_GOOD. The cause comes first, then the end of the work, then the release of
        // what it held.
        std::vector<std::string> events;  // what the change logs
        // Pairs of slot and expected state, mostly for the drive the work had held. An empty list
        // checks no drive, as for the clear whose drive has been pulled.
        std::vector<std::pair<std::string, std::string>> states;
    } const cases[] = {
        {"check of a mirror whose member fails",
         {kRaid1, kCheck},
         {fail("252:1")},
         {"State change on PD 252:1 from ONLINE to FAILED", "State change on VD 0 to DEGRADED",
          "VD 0 consistency check aborted"},
         {}},
        {"full initialisation of a RAID 5 that goes offline",
         {kRaid5, {{"-LDInit", "-Start", "-full", "-L0", "-a0"}}, fail("252:1")},
         {fail("252:2")},
         {"State change on PD 252:2 from ONLINE to FAILED", "State change on VD 0 to OFFLINE",
          "VD 0 initialization failed"},
         {}},
        {"reconstruction of a RAID 5 that goes offline",
         {kRaid5, kReconAdd, fail("252:1")},
         {fail("252:2")},
         {"State change on PD 252:2 from ONLINE to FAILED", "State change on VD 0 to OFFLINE", "Reconstruction failed",
          "State change on PD 252:3 from ONLINE to UNCONFIGURED_GOOD"},
         {{"252:3", "Unconfigured(good), Spun Up"}}},
        {"copyback of an array that goes offline",
         {kRaid5, kCopyback, fail("252:0")},
         {fail("252:1")},
         {"State change on PD 252:1 from ONLINE to FAILED", "State change on VD 0 to OFFLINE",
          "Copyback failed on PD 252:4", "State change on PD 252:4 from COPYBACK to UNCONFIGURED_GOOD"},
         {{"252:4", "Unconfigured(good), Spun Up"}, {"252:2", "Online, Spun Up"}}},
        {"copyback whose source fails",
         {kRaid5, kCopyback},
         {fail("252:2")},
         {"State change on PD 252:2 from ONLINE to FAILED", "State change on VD 0 to DEGRADED",
          "Copyback failed on PD 252:4", "State change on PD 252:4 from COPYBACK to UNCONFIGURED_GOOD"},
         {{"252:4", "Unconfigured(good), Spun Up"}}},
        {"copyback whose source is pulled",
         {kRaid5, kCopyback},
         {quarnsim({"drive", "remove", "252:2"})},
         {"Removed: PD 252:2", "State change on VD 0 to DEGRADED", "Copyback failed on PD 252:4",
          "State change on PD 252:4 from COPYBACK to UNCONFIGURED_GOOD"},
         {{"252:4", "Unconfigured(good), Spun Up"}}},
        {"copyback whose target fails",
         {kRaid5, kCopyback},
         {fail("252:4")},
         {"Copyback failed on PD 252:4", "State change on PD 252:4 from COPYBACK to UNCONFIGURED_BAD"},
         {{"252:4", "Unconfigured(bad)"}, {"252:2", "Online, Spun Up"}}},
        {"copyback stopped",
         {kRaid5, kCopyback},
         {{{"-PdCpyBk", "-Stop", "-PhysDrv[252:4]", "-a0"}}},
         {"Copyback stopped on PD 252:4", "State change on PD 252:4 from COPYBACK to UNCONFIGURED_GOOD"},
         {{"252:4", "Unconfigured(good), Spun Up"}}},
        {"clear of a drive that fails",
         {{{"-PDClear", "-Start", "-PhysDrv[252:6]", "-a0"}}},
         {fail("252:6")},
         {"Clear failed on PD 252:6", "State change on PD 252:6 from UNCONFIGURED_GOOD to UNCONFIGURED_BAD"},
         {{"252:6", "Unconfigured(bad)"}}},
        {"clear of a drive that is pulled",
         {{{"-PDClear", "-Start", "-PhysDrv[252:6]", "-a0"}}},
         {quarnsim({"drive", "remove", "252:6"})},
         {"Removed: PD 252:6", "Clear failed on PD 252:6"},
         {}},
        {"rebuild of a drive that fails",
         {kRaid5, {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}}, fail("252:1")},
         {fail("252:5")},
         {"Rebuild failed on PD 252:5", "State change on PD 252:5 from REBUILD to FAILED"},
         {{"252:5", "Failed"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        steps(c.setup);
        // This call is what carries out the change, so it must come before the state checks. The
        // lists must match exactly: a missing, extra or reordered event fails the row.
        EXPECT_EQ(eventsOf(c.change), c.events);
        for (const auto& s : c.states) EXPECT_EQ(pdState(s.first), s.second) << s.first;
        // Runs the clock far past the 3600 seconds that are enough for a copyback or
        // reconstruction here, so work left behind would have come due and logged its completion.
        // Only texts containing " complete" fail; other later events are allowed.
        for (const std::string& e : eventsOf({clock(20000)})) EXPECT_EQ(e.find(" complete"), std::string::npos) << e;
    }
}

}  // namespace
}  // namespace ops_table_test
