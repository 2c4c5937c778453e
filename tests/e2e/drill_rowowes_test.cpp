// What a row owes lives with the row: a revertible spare's copy back onto the slot of the
// member it replaced stands whatever becomes of the spare (pulled, reseated, moved away and
// back, pulled during its rebuild), and once the spare is gone the drive in that slot takes
// the row. A spare's record names its arrays by identity: given back after a copy, it serves
// none that went meanwhile, nor a new array of that number. Each table holds its control:
// the spare failed or taken offline, which the settle served before.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace drill_rowowes_test {
namespace {

using Args = std::vector<std::string>;
using Steps = std::vector<Args>;

const std::string kGood = "Unconfigured(good), Spun Up";
const std::string kBad = "Unconfigured(bad)";
const std::string kOnline = "Online, Spun Up";
const std::string kSpare = "Hotspare, Spun Up";

class RowOwes : public drills::DrillSystem {
protected:
    std::string arrays(const std::string& slot) {
        return field(tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a0"}).out, "Array #: ");
    }
    bool logs(const std::string& text, int a = 0) {
        const std::vector<std::string> all = events(a);
        return std::find(all.begin(), all.end(), text) != all.end();
    }
};

// A mirror's 252:0 fails and the revertible global spare 252:2 rebuilds its row; something
// happens to the spare; then a new drive comes into 252:0's slot. The spare, whatever
// happened to it, copies its data back and is a spare again; failed, the new drive takes
// the row and rebuilds it (the control).
TEST_F(RowOwes, ASparesCopyBackStandsWhateverHappensToTheSpare) {
    const Args away = {"drive", "move", "252:2", "--to", "1"};
    const Args back = {"drive", "move", "252:2", "--to", "0", "--controller", "1"};
    struct Case {
        const char* name;
        Steps happens;  // after the spare's rebuild started (100 s) or ended (4000 s)
        bool rebuilt;   // the spare's rebuild was done
        std::string spare;
        bool copied;
    } const cases[] = {
        {"taken offline and online again",
         {{"-PDOffline", "-PhysDrv[252:2]", "-a0"}, {"-PDOnline", "-PhysDrv[252:2]", "-a0"}},
         true,
         kSpare,
         true},
        {"failed", {{"drive", "fail", "252:2"}}, true, kBad, false},
        {"pulled and put back", {{"drive", "remove", "252:2"}, {"drive", "insert", "252:2"}}, true, kSpare, true},
        {"pulled during its rebuild and put back",
         {{"drive", "remove", "252:2"}, {"drive", "insert", "252:2"}},
         false,
         kSpare,
         true},
        {"moved to controller 1 and straight back",
         {{"-AdpSetProp", "RstrHotSpareOnInsert", "1", "-a0"}, away, back},
         true,
         kSpare,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8, 2);
        run({{"drive", "remove", "252:2", "--controller", "1"},
             {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"},
             {"drive", "fail", "252:0"},
             {"clock", c.rebuilt ? "+4000" : "+100"}});
        run(c.happens);
        run({{"clock", "+4000"}, {"drive", "replace", "252:0"}, {"clock", "+1"}});
        // The copy back started (or the new drive took the row): the row owes nothing, and
        // the array keeps no list of debts.
        EXPECT_FALSE(show("/controllers/0/config/arrays/0").contains("revertTo"));
        run({{"clock", "+99999"}});
        EXPECT_EQ(pdState("252:0"), kOnline);
        EXPECT_EQ(pdState("252:2"), c.spare);
        EXPECT_EQ(logs("Copyback started on PD 252:0"), c.copied);
        EXPECT_EQ(vdState(0), "Optimal");
    }
}

// A RAID 5's 252:0 fails and its revertible dedicated spare 252:3 rebuilds the row; the spare
// then leaves, and 252:0's slot is filled again, before or after: the drive in that slot
// takes the row and rebuilds it, as it does when the spare failed or was taken offline.
TEST_F(RowOwes, TheSpareGoneTheDriveInItsRowsSlotTakesTheRow) {
    struct Case {
        const char* name;
        Steps steps;  // from the rebuild's start
    } const cases[] = {
        {"the spare failed", {{"clock", "+4000"}, {"drive", "fail", "252:3"}, {"drive", "replace", "252:0"}}},
        {"the spare taken offline",
         {{"clock", "+4000"}, {"-PDOffline", "-PhysDrv[252:3]", "-a0"}, {"drive", "replace", "252:0"}}},
        {"the spare pulled", {{"clock", "+4000"}, {"drive", "remove", "252:3"}, {"drive", "replace", "252:0"}}},
        {"the spare moved away",
         {{"clock", "+4000"},
          {"drive", "remove", "252:3", "--controller", "1"},
          {"drive", "move", "252:3", "--to", "1"},
          {"drive", "replace", "252:0"}}},
        {"the slot refilled during the rebuild, then the spare pulled",
         {{"drive", "replace", "252:0"}, {"drive", "remove", "252:3"}}},
        {"the failed drive made good after the spare was pulled",
         {{"clock", "+4000"}, {"drive", "remove", "252:3"}, {"-PDMakeGood", "-PhysDrv[252:0]", "-a0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8, 2);
        run({{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-Hsp[252:3]", "-a0"},
             {"drive", "fail", "252:0"},
             {"clock", "+100"}});
        ASSERT_EQ(pdState("252:3"), "Rebuild");
        run(c.steps);
        quarnsim({"clock", "+30000"});
        EXPECT_EQ(pdState("252:0"), kOnline);
        EXPECT_EQ(vdState(0), "Optimal");
    }
}

// A deletion ends the place a pulled member left: the copy back of the next array's spare
// goes to the slot of the member it replaced (252:3), not to the slot 252:1 left empty in
// the array deleted before.
TEST_F(RowOwes, ADeletionEndsAPulledMembersPlace) {
    init(12);
    run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         {"drive", "remove", "252:1"},
         {"-CfgLdDel", "-L0", "-a0"},
         {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"},
         {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
         {"drive", "remove", "252:3"},
         {"drive", "replace", "252:3"},
         {"clock", "+100000"}});
    EXPECT_EQ(pdState("252:3"), kOnline);
    EXPECT_EQ(pdState("252:4"), kSpare);
    EXPECT_TRUE(logs("Copyback started on PD 252:3"));
    EXPECT_EQ(vdState(0), "Optimal");
}

// 252:6 is dedicated to mirrors 0 and 1 and rebuilds 252:0's row of mirror 0 (or is the
// destination of a S.M.A.R.T copy off 252:0, stopped); mirror 1 is deleted meanwhile. Back
// as a spare it serves mirror 0 alone: a new mirror 1 is not its, and its member's failure
// waits for another spare. The control: mirror 1 stands.
TEST_F(RowOwes, ASpareComesBackDedicatedToTheArraysThatStand) {
    struct Case {
        const char* name;
        bool deleted;
        bool smart;
        std::string arrays;
    } const cases[] = {
        {"mirror 1 stands, copied back", false, false, "0, 1"},
        {"mirror 1 deleted, copied back", true, false, "0"},
        {"mirror 1 stands, the S.M.A.R.T copy stopped", false, true, "0, 1"},
        {"mirror 1 deleted, the S.M.A.R.T copy stopped", true, true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"},
             {"-PDHSP", "-Set", "-Dedicated", "-Array0,1", "-PhysDrv[252:6]", "-a0"}});
        if (c.smart) {
            run({{"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"}, {"drive", "predict", "252:0"}, {"clock", "+600"}});
            ASSERT_EQ(pdState("252:6"), "Copyback");
        } else {
            run({{"drive", "fail", "252:0"}, {"clock", "+4000"}});
        }
        if (c.deleted) run({{"-CfgLdDel", "-L1", "-a0"}});
        if (c.smart) run({{"-PdCpyBk", "-Stop", "-PhysDrv[252:6]", "-a0"}});
        else run({{"drive", "replace", "252:0"}, {"clock", "+4000"}});
        ASSERT_EQ(pdState("252:6"), kSpare);
        EXPECT_EQ(arrays("252:6"), c.arrays);
        if (!c.deleted) continue;
        run({{"-CfgLdAdd", "-r1[252:4,252:5]", "-a0"}});
        EXPECT_EQ(arrays("252:6"), "0");
        run({{"drive", "fail", "252:4"}, {"clock", "+4000"}});
        EXPECT_EQ(pdState("252:6"), kSpare);
        EXPECT_EQ(vdState(1), "Degraded");
    }
}

// A hot spare moved away and home while RstrHotSpareOnInsert is off comes home unconfigured
// good, and its record of home ends: moved away and home once more with the setting on, it
// is still unconfigured good. The control: the setting on from the start.
TEST_F(RowOwes, ASparesRecordOfHomeEndsWhenItComesHomeUnconfigured) {
    const Steps trip = {{"drive", "move", "252:2", "--to", "1"},
                        {"drive", "move", "252:2", "--to", "0", "--controller", "1"}};
    for (const bool firstOn : {false, true}) {
        SCOPED_TRACE(firstOn ? "the setting on from the start" : "the setting off the first time");
        init(4, 2);
        run({{"drive", "remove", "252:2", "--controller", "1"},
             {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"},
             {"-AdpSetProp", "RstrHotSpareOnInsert", firstOn ? "1" : "0", "-a0"}});
        run(trip);
        EXPECT_EQ(pdState("252:2"), firstOn ? kSpare : kGood);
        run({{"-AdpSetProp", "RstrHotSpareOnInsert", "1", "-a0"}});
        run(trip);
        EXPECT_EQ(pdState("252:2"), firstOn ? kSpare : kGood);
    }
}

// A mirror's 252:0 fails and its revertible spare 252:2 rebuilds the row; the mirror then
// goes to controller 1 (252:1 and 252:2 moved there) and is imported. The copy back is the
// row's debt on controller 0, not a record the drives carry: controller 1's own drive in
// slot 0 is not written. The control: the mirror stays, and a new drive in 252:0's slot is
// copied onto.
TEST_F(RowOwes, ACopyBackOwedStaysWithTheController) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "imported on controller 1" : "on controller 0");
        init(4, 2);
        run({{"drive", "remove", "252:1", "--controller", "1"},
             {"drive", "remove", "252:2", "--controller", "1"},
             {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"},
             {"drive", "fail", "252:0"},
             {"clock", "+4000"}});
        if (moved) {
            run({{"drive", "move", "252:1", "--to", "1"},
                 {"drive", "move", "252:2", "--to", "1"},
                 {"-CfgForeign", "-Import", "-a1"},
                 {"clock", "+100000"}});
            EXPECT_EQ(pdState("252:0", 1), kGood);
            EXPECT_EQ(pdState("252:2", 1), kOnline);
            EXPECT_FALSE(logs("Copyback started on PD 252:0", 1));
            continue;
        }
        run({{"drive", "replace", "252:0"}, {"clock", "+100000"}});
        EXPECT_EQ(pdState("252:0"), kOnline);
        EXPECT_TRUE(logs("Copyback started on PD 252:0"));
    }
}

// README's walkthrough: a RAID 5's 252:1 fails and its revertible dedicated spare 252:5
// rebuilds the row. Replaced before the save, the clear and the restore, the spare copies
// its data back (a check refused meanwhile) and the restore brings the spare back; restored
// while the spare still holds the row, the row owes nothing (the file does not hold a copy
// back): the spare stays a member and the new drive Unconfigured Good.
TEST_F(RowOwes, TheWalkthroughsRestoreBringsBackWhatTheFileHolds) {
    const Steps restore = {{"-CfgSave", "-f", "config.bin", "-a0"},
                           {"-CfgClr", "-a0"},
                           {"-CfgRestore", "-f", "config.bin", "-a0"}};
    for (const bool replacedFirst : {true, false}) {
        SCOPED_TRACE(replacedFirst ? "replaced before the restore" : "restored before the replacement");
        init(8);
        run({{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
             {"-CfgLdAdd", "-r1[252:3,252:4]", "-a0"},
             {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"},
             {"drive", "fail", "252:1"},
             {"clock", "+3600"}});
        if (!replacedFirst) run(restore);
        quarnsim({"drive", "replace", "252:1"});
        tarnix({"-LDCC", "-Start", "-Force", "-L0", "-a0"}, replacedFirst ? 63 : 0);
        quarnsim({"clock", "+3600"});
        if (replacedFirst) run(restore);
        EXPECT_EQ(pdState("252:1"), replacedFirst ? kOnline : kGood);
        EXPECT_EQ(pdState("252:5"), replacedFirst ? kSpare : kOnline);
        EXPECT_EQ(vdState(0), "Optimal");
    }
}

// A mirror's 252:0 fails and the revertible spare 252:2 rebuilds its row; pulled and put
// back while automatic rebuild is off, the spare waits as the row's stale member. Put into
// a new array there, it holds another array's row: the mirror's row owes it no copy back,
// only the rebuild of the new drive in 252:0's slot. Left waiting (the control), the row
// still names it and it copies back once it holds the row again; a copy onto it for
// another array, stopped, leaves it named too.
TEST_F(RowOwes, ASpareInAnotherArrayIsNoLongerOwedACopyBack) {
    struct Case {
        const char* name;
        Steps steps;  // once the spare waits
        bool named;   // the row still names the spare
        std::string spare;
    } const cases[] = {
        {"put into a new array", {{"-CfgLdAdd", "-r0[252:2]", "-a0"}}, false, kOnline},
        {"left waiting", {}, true, kSpare},
        {"another array's copy onto it stopped",
         {{"-CfgLdAdd", "-r0[252:4]", "-a0"},
          {"-PDCpyBk", "-Start", "-PhysDrv[252:4,252:2]", "-a0"},
          {"-PDCpyBk", "-Stop", "-PhysDrv[252:2]", "-a0"}},
         true,
         kGood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"},
             {"drive", "fail", "252:0"},
             {"clock", "+4000"},
             {"-AdpAutoRbld", "-Dsbl", "-a0"},
             {"drive", "remove", "252:2"},
             {"drive", "insert", "252:2"}});
        run(c.steps);
        const nlohmann::json owed = show("/controllers/0/config/arrays/0/revertTo/0");
        EXPECT_EQ(owed.contains("holder"), c.named);
        EXPECT_EQ(owed.value("slot", -1), 0);
        run({{"-AdpAutoRbld", "-Enbl", "-a0"}, {"drive", "replace", "252:0"}, {"clock", "+100000"}});
        EXPECT_EQ(pdState("252:0"), kOnline);
        EXPECT_EQ(vdState(0), "Optimal");
        EXPECT_EQ(pdState("252:2"), c.spare);
        EXPECT_EQ(logs("Copyback started on PD 252:0"), c.spare == kSpare);
    }
}

}  // namespace
}  // namespace drill_rowowes_test
