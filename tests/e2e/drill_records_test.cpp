// A record ends with what it belongs to: a revertible spare's copy back with the row it
// rebuilt, what a drive present carries with the array a deletion or a clear takes away,
// the check schedule's exclusion with its virtual drive. What a pulled disk carries stays
// on it: it comes back foreign once its array is gone, also after a reconstruction took its
// row out. Each table holds its control: the drill as it ends when the record still stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace drill_records_test {
namespace {

using Args = std::vector<std::string>;
using Steps = std::vector<Args>;

const std::string kGood = "Unconfigured(good), Spun Up";
const std::string kOnline = "Online, Spun Up";
const std::string kSpare = "Hotspare, Spun Up";

class Records : public drills::DrillSystem {
protected:
    std::string foreignState(const std::string& slot, int a = 0) {
        return field(tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a" + std::to_string(a)}).out, "Foreign State: ");
    }
    bool logs(const std::string& text) {
        const std::vector<std::string> all = events();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
};

// The revertible spare 252:4 rebuilt the row of the failed 252:0 of a mirror. Once the mirror
// is gone the spare owes it nothing: the drive the administrator then configures on 252:4
// stays there when a new drive comes into 252:0's slot. The control: the mirror stands, and
// the spare copies its data back onto the new drive.
TEST_F(Records, ARevertibleSparesCopyBackEndsWithItsRow) {
    struct Case {
        const char* name;
        Steps gone;
        std::string replacement, spare;  // a day after the new drive came
        bool copied;
    } const cases[] = {
        {"the mirror stands", {}, kOnline, kSpare, true},
        {"the configuration cleared, a RAID 0 made on the spare",
         {{"-CfgClr", "-a0"}, {"-CfgLdAdd", "-r0[252:4]", "-a0"}},
         kGood,
         kOnline,
         false},
        {"the mirror deleted, a new mirror on the spare",
         {{"-CfgLdDel", "-L0", "-a0"}, {"-CfgLdAdd", "-r1[252:4,252:6]", "-a0"}},
         kGood,
         kOnline,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(12);
        run({{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
             {"drive", "fail", "252:0"},
             {"clock", "+8000"}});
        ASSERT_EQ(pdState("252:4"), kOnline);
        run(c.gone);
        run({{"drive", "replace", "252:0"}, {"clock", "+86400"}});
        EXPECT_EQ(pdState("252:0"), c.replacement);
        EXPECT_EQ(pdState("252:4"), c.spare);
        EXPECT_EQ(logs("Copyback started on PD 252:0"), c.copied);
        EXPECT_EQ(vdState(0), "Optimal");
    }
}

// 252:0 left a mirror first and came back stale, after 252:2 left it last. A deletion or a
// clear writes the configuration to the drives present: 252:0 carries the mirror no more, an
// emergency spare for the next array that needs one, and the mirror 252:2 brings back is
// imported with 252:2 alone, its data current. The control: 252:0 pulled at the clear
// brings the mirror back foreign, as a pulled disk keeps what it carries.
TEST_F(Records, AStaleMemberPresentAtADeletionOrAClearCarriesNothing) {
    const Steps stale = {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
                         {"drive", "remove", "252:0"},
                         {"clock", "+60"},
                         {"drive", "remove", "252:2"},
                         {"drive", "insert", "252:0"}};
    const Steps next = {{"-AdpSetProp", "ENABLEEUG", "1", "-a0"},
                        {"-CfgLdAdd", "-r1[252:4,252:1]", "-a0"},
                        {"-CfgLdAdd", "-r0[252:3]", "-a0"},
                        {"-CfgLdAdd", "-r0[252:5]", "-a0"},
                        {"drive", "fail", "252:4"},
                        {"clock", "+3600"}};
    struct Case {
        const char* name;
        Args end;
    } const cases[] = {{"cleared", {"-CfgClr", "-a0"}}, {"deleted", {"-CfgLdDel", "-L0", "-a0"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(6);
        run(stale);
        ASSERT_EQ(pdState("252:0"), kGood);
        run({c.end});
        EXPECT_EQ(foreignState("252:0"), "None ");
        run(next);
        EXPECT_EQ(pdState("252:0"), kOnline);
        EXPECT_EQ(vdState(0), "Optimal");
        quarnsim({"drive", "insert", "252:2"});
        EXPECT_EQ(scan(), "There are 1 foreign configuration(s) on controller 0.");
        tarnix({"-CfgForeign", "-Import", "-a0"});
        EXPECT_EQ(pdState("252:2"), kOnline);
        EXPECT_EQ(vdState(3), "Degraded");
        EXPECT_EQ(pdState("252:0"), kOnline);
        EXPECT_EQ(vdState(0), "Optimal");
    }
    SCOPED_TRACE("the stale member pulled at the clear");
    init(6);
    run(stale);
    run({{"drive", "remove", "252:0"}, {"-CfgClr", "-a0"}, {"drive", "insert", "252:0"}});
    EXPECT_EQ(foreignState("252:0"), "Foreign ");
    EXPECT_EQ(scan(), "There are 1 foreign configuration(s) on controller 0.");
}

// 252:0 is pulled from a mirror and the spare 252:4 rebuilds its row; a reconstruction to
// RAID 0 then takes that row out. 252:0's disk still carries the mirror: put back while the
// RAID 0 stands it is no member of it, and once the configuration is cleared it offers the
// mirror as foreign, as it does without the reconstruction (the control; the explorer's
// seed 70315).
TEST_F(Records, ARowAReconstructionTookOutStaysOnThePulledDisk) {
    const Steps pulled = {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
                          {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
                          {"drive", "remove", "252:0"},
                          {"clock", "+8000"}};
    const Args takeOut = {"-LDRecon", "-Start", "-r0", "-Rmv", "-PhysDrv[252:4]", "-L0", "-a0"};
    struct Case {
        const char* name;
        Steps then;
        std::string foreign, scanned;
    } const cases[] = {
        {"cleared, no reconstruction",
         {{"-CfgClr", "-Force", "-a0"}, {"drive", "insert", "252:0"}},
         "Foreign ",
         "There are 1 foreign configuration(s) on controller 0."},
        {"cleared after the reconstruction",
         {takeOut, {"clock", "+8000"}, {"-CfgClr", "-Force", "-a0"}, {"drive", "insert", "252:0"}},
         "Foreign ",
         "There are 1 foreign configuration(s) on controller 0."},
        {"put back beside the RAID 0",
         {takeOut, {"clock", "+8000"}, {"drive", "insert", "252:0"}},
         "None ",
         "There is no foreign configuration on controller 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        run(pulled);
        run(c.then);
        EXPECT_EQ(pdState("252:0"), kGood);
        EXPECT_EQ(foreignState("252:0"), c.foreign);
        EXPECT_EQ(scan(), c.scanned);
    }
    // The RAID 0 of 252:2 alone, untouched by the drive put back beside it.
    EXPECT_EQ(vdState(0), "Optimal");
    EXPECT_EQ(field(tarnix({"-LDInfo", "-L0", "-a0"}).out, "Number Of Drives    : "), "1");
}

// VD 1 is excluded from the check schedule. A deletion or a clear takes the exclusion with
// it: the virtual drive made later with target id 1 is checked. The control: a virtual
// drive made beside the excluded one leaves it excluded.
TEST_F(Records, TheCheckScheduleForgetsAVirtualDriveThatGoes) {
    const Steps twoMirrors = {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"}};
    const Args exclude = {"-AdpCcSched", "-ModeConc", "-ExcludeLD", "-L1", "-SetStartTime", "20260105", "10", "-a0"};
    struct Case {
        const char* name;
        Steps gone;
        std::string excluded;
        bool checked;  // VD 1, at the run
    } const cases[] = {
        {"VD 1 stands, VD 2 made beside it", {{"-CfgLdAdd", "-r1[252:4,252:5]", "-a0"}}, "1 ", false},
        {"VD 1 deleted and made again",
         {{"-CfgLdDel", "-L1", "-a0"}, {"-CfgLdAdd", "-r1[252:4,252:5]", "-a0"}},
         "None",
         true},
        {"the configuration cleared and made again", {{"-CfgClr", "-a0"}, twoMirrors[0], twoMirrors[1]}, "None", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        run(twoMirrors);
        run({exclude});
        run(c.gone);
        EXPECT_EQ(field(tarnix({"-AdpCcSched", "-Info", "-a0"}).out, "Excluded VDs          : "), c.excluded);
        quarnsim({"clock", "+3600"});  // 10:00
        EXPECT_TRUE(logs("VD 0 consistency check started"));
        EXPECT_EQ(logs("VD 1 consistency check started"), c.checked);
    }
}

// A sequential run checks the virtual drives there at its start, one after another: one
// deleted while it waits its turn is not checked, nor the one made meanwhile with its
// target id. The control: the run left alone checks both.
TEST_F(Records, ASequentialRunLeavesADeletedVirtualDriveUnchecked) {
    struct Case {
        const char* name;
        Steps meanwhile;
        bool checked;
    } const cases[] = {
        {"left alone", {}, true},
        {"VD 1 deleted and made again", {{"-CfgLdDel", "-L1", "-a0"}, {"-CfgLdAdd", "-r1[252:4,252:5]", "-a0"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"},
             {"-AdpCcSched", "-ModeSeq", "-SetStartTime", "20260105", "10", "-a0"},
             {"clock", "+3600"}});
        ASSERT_TRUE(logs("VD 0 consistency check started"));
        run(c.meanwhile);
        quarnsim({"clock", "+20000"});
        EXPECT_TRUE(logs("VD 0 consistency check complete"));
        EXPECT_EQ(logs("VD 1 consistency check started"), c.checked);
        EXPECT_EQ(field(tarnix({"-AdpCcSched", "-Info", "-a0"}).out, "Current State: "), "Ready");
    }
}

}  // namespace
}  // namespace drill_records_test
