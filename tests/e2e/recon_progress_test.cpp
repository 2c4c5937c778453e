// A reconstruction that has moved data does not go back: a loss is judged by the layout
// of each part of the virtual drive (the part already rewritten by the new layout, the
// rest by the old). Where both bear it the reconstruction goes on degraded; where one
// cannot, the virtual drive is Offline for good and no spare rebuilds it. Before any
// data moved, the old layout alone holds the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/ops_fixture.h"

namespace recon_progress_test {
namespace {

using ops::Args;
using ops::clock;
using ops::fail;
using ops::quarnsim;
using ops::Step;

class Progress : public ops::OpsTest {
protected:
    std::string ld(const std::string& label) { return field({"-LDInfo", "-L0", "-a0"}, label); }
};

const Args kRaid5 = {"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"};
const Args kRaid6 = {"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3]", "-a0"};
const Args kAdd7 = {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:7]", "-L0", "-a0"};
const Args kToRaid6 = {"-LDRecon", "-Start", "-r6", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"};
const Args kToRaid0 = {"-LDRecon", "-Start", "-r0", "-L0", "-a0"};
const Args kToRaid5 = {"-LDRecon", "-Start", "-r5", "-L0", "-a0"};
const std::string kR5 = "Primary-5, Secondary-0, RAID Level Qualifier-3";
const std::string kR6 = "Primary-6, Secondary-0, RAID Level Qualifier-3";

// Reconstructions last an hour: 1800 seconds in, 49 % of the data lies in the new layout.
TEST_F(Progress, ALossIsJudgedByTheLayoutOfEachPart) {
    struct Case {
        const char* name;
        Args create, recon;
        std::vector<Step> before;  // after the start
        Step loss;
        std::vector<std::string> logged;  // by the loss
        std::string during;               // the virtual drive's state after it
        // A spare is then made and the clock runs on: the virtual drive as it ends.
        std::string level, drives, state, spare;
    } const cases[] = {
        {"two of the four drives of the new layout gone at 66 %",
         kRaid5,
         kAdd7,
         {clock(1200), fail("252:1"), clock(1200)},
         fail("252:7"),
         {"State change on PD 252:7 from ONLINE to FAILED", "State change on VD 0 to OFFLINE", "Reconstruction failed",
          "State change on PD 252:7 from FAILED to UNCONFIGURED_BAD"},
         "Offline",
         kR5,
         "3",
         "Offline",
         "Hotspare, Spun Up"},
        {"the same two before any data moved",
         kRaid5,
         kAdd7,
         {fail("252:1")},
         fail("252:7"),
         {"State change on PD 252:7 from ONLINE to FAILED", "Reconstruction failed",
          "State change on PD 252:7 from FAILED to UNCONFIGURED_BAD"},
         "Degraded",
         kR5,
         "3",
         "Optimal",
         "Online, Spun Up"},
        {"the added drive alone at 49 %",
         kRaid5,
         kAdd7,
         {clock(1800)},
         fail("252:7"),
         {"State change on PD 252:7 from ONLINE to FAILED", "State change on VD 0 to DEGRADED"},
         "Degraded",
         kR5,
         "4",
         "Optimal",
         "Online, Spun Up"},
        {"the added drive alone before any data moved",
         kRaid5,
         kAdd7,
         {},
         fail("252:7"),
         {"State change on PD 252:7 from ONLINE to FAILED", "Reconstruction failed",
          "State change on PD 252:7 from FAILED to UNCONFIGURED_BAD"},
         "Optimal",
         kR5,
         "3",
         "Optimal",
         "Hotspare, Spun Up"},
        {"a RAID 5 half laid out as RAID 0 loses a drive",
         kRaid5,
         kToRaid0,
         {clock(1800)},
         fail("252:1"),
         {"State change on PD 252:1 from ONLINE to FAILED", "State change on VD 0 to OFFLINE", "Reconstruction failed"},
         "Offline",
         kR5,
         "3",
         "Offline",
         "Hotspare, Spun Up"},
        {"the same loss before any data moved",
         kRaid5,
         kToRaid0,
         {},
         fail("252:1"),
         {"State change on PD 252:1 from ONLINE to FAILED", "State change on VD 0 to DEGRADED",
          "Reconstruction failed"},
         "Degraded",
         kR5,
         "3",
         "Optimal",
         "Online, Spun Up"},
        // The rewritten part bears two losses; the rest, still RAID 5, does not. The drive
        // it added holds only lost data and is free again.
        {"two old members of a RAID 5 half laid out as RAID 6",
         kRaid5,
         kToRaid6,
         {clock(1800), fail("252:0")},
         fail("252:1"),
         {"State change on PD 252:1 from ONLINE to FAILED", "State change on VD 0 to OFFLINE", "Reconstruction failed",
          "State change on PD 252:3 from ONLINE to UNCONFIGURED_GOOD"},
         "Offline",
         kR5,
         "3",
         "Offline",
         "Hotspare, Spun Up"},
        // Both parts bear it: the worse of the two is the virtual drive's.
        {"one member of a RAID 5 half laid out as RAID 6",
         kRaid5,
         kToRaid6,
         {clock(1800)},
         fail("252:0"),
         {"State change on PD 252:0 from ONLINE to FAILED", "State change on VD 0 to DEGRADED"},
         "Degraded",
         kR6,
         "4",
         "Optimal",
         "Online, Spun Up"},
        {"one member of a RAID 6 half laid out as RAID 5",
         kRaid6,
         kToRaid5,
         {clock(1800)},
         fail("252:0"),
         {"State change on PD 252:0 from ONLINE to FAILED", "State change on VD 0 to DEGRADED"},
         "Degraded",
         kR5,
         "4",
         "Optimal",
         "Online, Spun Up"},
        {"two members of a RAID 6 half laid out as RAID 5",
         kRaid6,
         kToRaid5,
         {clock(1800), fail("252:0")},
         fail("252:1"),
         {"State change on PD 252:1 from ONLINE to FAILED", "State change on VD 0 to OFFLINE", "Reconstruction failed"},
         "Offline",
         kR6,
         "4",
         "Offline",
         "Hotspare, Spun Up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        steps({{c.create}, {c.recon}});
        steps(c.before);
        EXPECT_EQ(eventsOf({c.loss}), c.logged);
        EXPECT_EQ(vdState(), c.during);
        steps({{{"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"}}, clock(3600), clock(7200)});
        EXPECT_EQ(ld("RAID Level          : "), c.level);
        EXPECT_EQ(ld("Number Of Drives    : "), c.drives);
        EXPECT_EQ(vdState(), c.state);
        EXPECT_EQ(pdState("252:6"), c.spare);
    }
}

// A loss borne before any data moved counts in the new layout from the moment the
// reconstruction first moves data: the virtual drive is judged anew then, by the clock.
TEST_F(Progress, TheRewrittenPartCountsFromTheFirstDataMoved) {
    init(8);
    steps({{kRaid6}, {kToRaid5}, fail("252:0")});
    EXPECT_EQ(vdState(), "Partially Degraded");
    EXPECT_EQ(eventsOf({clock(1)}), std::vector<std::string>{"State change on VD 0 to DEGRADED"});
    EXPECT_EQ(vdState(), "Degraded");
    EXPECT_EQ(eventsOf({clock(60)}), std::vector<std::string>{});
}

// A virtual drive a reconstruction left between two layouts stays Offline: its members
// forced online or put back bring back nothing, and it can only be deleted.
TEST_F(Progress, AVirtualDriveLeftBetweenTwoLayoutsStaysOffline) {
    init(8);
    steps({{kRaid5}, {kToRaid0}, clock(1800), fail("252:1"), {{"-PDOnline", "-PhysDrv[252:1]", "-a0"}}});
    EXPECT_EQ(pdState("252:1"), "Online, Spun Up");
    EXPECT_EQ(vdState(), "Offline");
    steps({quarnsim({"drive", "remove", "252:2"}), quarnsim({"drive", "insert", "252:2"}), clock(7200)});
    EXPECT_EQ(vdState(), "Offline");
    steps({{{"-CfgLdDel", "-L0", "-a0"}}, {{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"}}});
    EXPECT_EQ(vdState(), "Optimal");
}

// An expansion moves no data (it grows into free space): one cut short leaves the virtual
// drive as it was, and its member put back brings it back.
TEST_F(Progress, AnExpansionCutShortMovedNoData) {
    init(8);
    steps({quarnsim({"set", "/controllers/0/info/expansionWithoutDrives", "true"}),
           {{"-CfgLdAdd", "-r0[252:0]", "-sz300MB", "-a0"}},
           {{"-LdExpansion", "-p50", "-L0", "-a0"}},
           clock(1800)});
    EXPECT_EQ(eventsOf({quarnsim({"drive", "remove", "252:0"})}),
              (std::vector<std::string>{"Removed: PD 252:0", "State change on VD 0 to OFFLINE",
                                        "Reconstruction failed"}));
    steps({quarnsim({"drive", "insert", "252:0"})});
    EXPECT_EQ(vdState(), "Optimal");
    EXPECT_EQ(ld("Size                : "), "300.0 MB");
}

// Drives moved to another controller in the middle of a reconstruction: before any data
// moved they carry the old layout, which imports; once data moved they hold neither
// layout whole, and the configuration they offer (the rows of both) is Offline and not
// imported.
TEST_F(Progress, DrivesMovedInTheMiddleOfAReconstruction) {
    struct Case {
        const char* name;
        int seconds;
        std::string preview, drives;
        int import;
        std::string imported;  // controller 1's virtual drive after the import
    } const cases[] = {
        {"before any data moved", 0, "Degraded", "3", 0, "Degraded"},
        {"at 49 %", 1800, "Offline", "4", 0x3B, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(initSasDisks(dir_, 8, 2).code, 0);
        for (const char* slot : {"252:0", "252:1", "252:2", "252:3"})
            steps({quarnsim({"drive", "remove", slot, "--controller", "1"})});
        steps({{kRaid5}, {{"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"}}, clock(c.seconds)});
        for (const char* slot : {"252:0", "252:1", "252:2", "252:3"})
            steps({quarnsim({"drive", "move", slot, "--to", "1"})});
        EXPECT_EQ(vdState(), "Offline");
        EXPECT_EQ(field({"-CfgForeign", "-Preview", "-a1"}, "State               : "), c.preview);
        EXPECT_EQ(field({"-CfgForeign", "-Preview", "-a1"}, "Number Of Drives    : "), c.drives);
        steps({{{"-CfgForeign", "-Import", "-a1"}, c.import}});
        EXPECT_EQ(field({"-LDInfo", "-L0", "-a1"}, "State               : "), c.imported);
        if (c.import != 0) {
            EXPECT_EQ(field({"-CfgForeign", "-Scan", "-a1"}, "There are "),
                      "1 foreign configuration(s) on controller 1.");
        }
    }
}

}  // namespace
}  // namespace recon_progress_test
