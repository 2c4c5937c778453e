// A drive put back or moved is the one last pulled from its slot, a drive moved away and
// back with nothing written elsewhere is what it was, and the drives two controllers'
// replacements make are told apart by their serial numbers.
#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"

namespace adapter_drive_moves_test {
namespace {

// Two controllers of four SAS disks; controller 0 has a RAID 1 of 252:0 and 252:1.
class DriveMoves : public drills::DrillSystem {
protected:
    void SetUp() override {
        ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", "2", "--enclosures", "1", "--drives", "4", "--direct",
                                        "0", "--kinds", "sas-hdd"})
                         .code);
        tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    }
    // The serial number of the drive in slot `slot` of enclosure 252 (a drive present).
    std::string serialIn(int ctrl, int slot) {
        for (const auto& d : show("/controllers/" + std::to_string(ctrl) + "/drives"))
            if (d.value("slot", -1) == slot) return d.value("serial", "");
        return "";
    }
    std::vector<std::string> pulledSerials(int ctrl) {
        std::vector<std::string> out;
        for (const auto& d : show("/controllers/" + std::to_string(ctrl) + "/pulledDrives"))
            out.push_back(d.value("serial", ""));
        return out;
    }
};

// Controller 1's own 252:1 is pulled first; controller 0's member then comes and goes
// through the same slot.
TEST_F(DriveMoves, TheLastDrivePulledFromASlotIsTheOneThatComesBack) {
    const struct {
        const char* name;
        std::vector<std::string> back;  // the drill that brings a drive back
        int ctrl;                       // where it arrives
    } cases[] = {
        {"moved back", {"drive", "move", "252:1", "--to", "0", "--controller", "1"}, 0},
        {"put back", {"drive", "insert", "252:1", "--controller", "1"}, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string member = serialIn(0, 1), own = serialIn(1, 1);
        quarnsim({"drive", "remove", "252:1", "--controller", "1"});
        quarnsim({"drive", "move", "252:1", "--to", "1"});
        EXPECT_EQ(member, serialIn(1, 1)) << c.name;
        if (c.ctrl == 1) quarnsim({"drive", "remove", "252:1", "--controller", "1"});
        quarnsim(c.back);
        EXPECT_EQ(member, serialIn(c.ctrl, 1)) << c.name;
        EXPECT_EQ(std::vector<std::string>{own}, pulledSerials(1)) << c.name;
    }
}

TEST_F(DriveMoves, AReplacementIsModelledOnTheLastDrivePulledAndLeavesTheOthers) {
    const std::string own = serialIn(1, 3);
    quarnsim({"drive", "remove", "252:3", "--controller", "1"});
    quarnsim({"drive", "move", "252:3", "--to", "1"});
    quarnsim({"drive", "remove", "252:3", "--controller", "1"});
    quarnsim({"drive", "replace", "252:3", "--controller", "1"});
    EXPECT_EQ(std::vector<std::string>{own}, pulledSerials(1));
}

TEST_F(DriveMoves, TwoControllersReplacementsHaveSerialsOfTheirOwn) {
    quarnsim({"drive", "replace", "252:3", "--controller", "1"});
    quarnsim({"drive", "replace", "252:3"});
    const std::string a = serialIn(0, 3), b = serialIn(1, 3);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, 4), b.substr(0, 4));  // the model's prefix
}

// Two controllers of eight SAS disks. A drive moved to controller 1 and straight back, with
// nothing written there, is still controller 0's, as a drive pulled and put back is (the
// control of each case).
class ComingHome : public drills::DrillSystem {
protected:
    void SetUp() override {
        ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", "2", "--enclosures", "1", "--drives", "8", "--direct",
                                        "0", "--kinds", "sas-hdd"})
                         .code);
    }
    // The drive in `slot` away from controller 0 and back: moved to controller 1 (its slot
    // there emptied first), `there` done to it there, moved back; or pulled and put back.
    std::vector<Args> awayAndBack(const std::string& slot, bool moved, const std::vector<Args>& there = {}) {
        if (!moved) return {{"drive", "remove", slot}, {"clock", "+600"}, {"drive", "insert", slot}};
        std::vector<Args> steps = {{"drive", "remove", slot, "--controller", "1"},
                                   {"drive", "move", slot, "--to", "1"}};
        steps.insert(steps.end(), there.begin(), there.end());
        steps.push_back({"clock", "+600"});
        steps.push_back({"drive", "move", slot, "--to", "0", "--controller", "1"});
        return steps;
    }
    std::string vd(const std::string& label) { return field(tarnix({"-LDInfo", "-L0", "-a0"}).out, label); }
};

// A RAID 5's reconstruction adds 252:6 and has moved data (55 %) when the drive goes: back,
// it takes its row of the new layout again and rebuilds it once the reconstruction is done.
TEST_F(ComingHome, AReconstructionsAddedDriveTakesItsRowBack) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved and back" : "pulled and put back");
        SetUp();
        run({{"-CfgLdAdd", "-r5[252:0,252:2,252:4]", "-a0"},
             {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:6]", "-L0", "-a0"},
             {"clock", "+2000"}});
        run(awayAndBack("252:6", moved));
        EXPECT_EQ(pdState("252:6"), "Offline");
        quarnsim({"clock", "+60000"});
        EXPECT_EQ(pdState("252:6"), "Online, Spun Up");
        EXPECT_EQ(vd("State               : "), "Optimal");
        EXPECT_EQ(vd("Number Of Drives    : "), "4");
    }
}

// The same while automatic rebuild is off: the added drive waits in its row of the new
// layout as that row's stale member, through the end of the reconstruction, and is
// rebuilt once automatic rebuild is on again.
TEST_F(ComingHome, AReconstructionsAddedDriveWaitsInItsRowWhileAutomaticRebuildIsOff) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved and back" : "pulled and put back");
        SetUp();
        run({{"-CfgLdAdd", "-r5[252:0,252:2,252:4]", "-a0"},
             {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:6]", "-L0", "-a0"},
             {"clock", "+2000"},
             {"-AdpAutoRbld", "-Dsbl", "-a0"}});
        run(awayAndBack("252:6", moved));
        EXPECT_EQ(pdState("252:6"), "Offline");
        quarnsim({"clock", "+60000"});
        EXPECT_EQ(pdState("252:6"), "Offline");
        EXPECT_EQ(vd("State               : "), "Degraded");
        EXPECT_EQ(vd("Number Of Drives    : "), "4");
        tarnix({"-AdpAutoRbld", "-Enbl", "-a0"});
        EXPECT_EQ(pdState("252:6"), "Rebuild");
        quarnsim({"clock", "+60000"});
        EXPECT_EQ(pdState("252:6"), "Online, Spun Up");
        EXPECT_EQ(vd("State               : "), "Optimal");
    }
}

// A RAID 10's two spans on 252:0/252:1 and 252:2/252:3: 252:0, 252:1 and 252:2 leave (the
// VD Offline once the first span is gone), 252:1 comes back (Degraded, in use) and the VD
// runs 600 s before 252:2 comes back. 252:1 left as the VD went offline and comes back
// current; 252:2 missed those writes, wherever it went meanwhile, and is rebuilt.
TEST_F(ComingHome, ADriveThatMissedWritesIsStaleWhereverItWent) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved away and back" : "pulled and put back");
        SetUp();
        tarnix({"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"});
        for (const char* slot : {"252:0", "252:1", "252:2"}) {
            if (!moved) {
                quarnsim({"drive", "remove", slot});
                continue;
            }
            quarnsim({"drive", "remove", slot, "--controller", "1"});
            quarnsim({"drive", "move", slot, "--to", "1"});
        }
        EXPECT_EQ(vd("State               : "), "Offline");
        quarnsim(moved ? Args{"drive", "move", "252:1", "--to", "0", "--controller", "1"}
                       : Args{"drive", "insert", "252:1"});
        EXPECT_EQ(pdState("252:1"), "Online, Spun Up");
        EXPECT_EQ(vd("State               : "), "Degraded");
        quarnsim({"clock", "+600"});
        quarnsim(moved ? Args{"drive", "move", "252:2", "--to", "0", "--controller", "1"}
                       : Args{"drive", "insert", "252:2"});
        EXPECT_EQ(pdState("252:2"), "Rebuild");
        EXPECT_EQ(vd("State               : "), "Degraded");
        EXPECT_EQ(eventsAfter("Inserted: PD 252:2"),
                  (std::vector<std::string>{"State change on PD 252:2 from UNCONFIGURED_GOOD to OFFLINE",
                                            "State change on PD 252:2 from OFFLINE to REBUILD",
                                            "Rebuild started on PD 252:2"}));
    }
}

// With RstrHotSpareOnInsert, a global (252:4) or dedicated (252:5) hot spare back home is
// the spare it was, and the next member to fail is rebuilt onto it. It is not when
// something was written to it on controller 1, nor when the array it is dedicated to went
// meanwhile (a new array taking its number is another), nor without RstrHotSpareOnInsert.
TEST_F(ComingHome, AHotSpareIsTheSpareItWas) {
    const std::string kSpare = "Hotspare, Spun Up", kGood = "Unconfigured(good), Spun Up";
    struct Case {
        const char* name;
        std::string slot;
        bool moved;
        std::vector<Args> there, meanwhile;  // on controller 1; on controller 0 while it is away
        bool restore;                        // RstrHotSpareOnInsert
        std::string back;
    } const cases[] = {
        {"global, put back", "252:4", false, {}, {}, true, kSpare},
        {"global, moved back", "252:4", true, {}, {}, true, kSpare},
        {"dedicated, put back", "252:5", false, {}, {}, true, kSpare},
        {"dedicated, moved back", "252:5", true, {}, {}, true, kSpare},
        {"global, moved back without RstrHotSpareOnInsert", "252:4", true, {}, {}, false, kGood},
        {"global, made a spare on controller 1 and freed",
         "252:4",
         true,
         {{"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a1"}, {"-PDHSP", "-Rmv", "-PhysDrv[252:4]", "-a1"}},
         {},
         true,
         kGood},
        {"dedicated, its mirror deleted and a new one made meanwhile",
         "252:5",
         true,
         {},
         {{"-CfgLdDel", "-L0", "-a0"}, {"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"}},
         true,
         kGood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run({{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
             {"-AdpSetProp", "RstrHotSpareOnInsert", c.restore ? "1" : "0", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
             {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"}});
        std::vector<Args> steps = awayAndBack(c.slot, c.moved, c.there);
        steps.insert(steps.end() - 1, c.meanwhile.begin(), c.meanwhile.end());
        run(steps);
        EXPECT_EQ(pdState(c.slot), c.back);
        if (c.back != kSpare) continue;
        // The other spare leaves: only the one back may rebuild the mirror.
        run({{"-PDHSP", "-Rmv", c.slot == "252:4" ? "-PhysDrv[252:5]" : "-PhysDrv[252:4]", "-a0"},
             {"drive", "fail", "252:0"},
             {"clock", "+30000"}});
        EXPECT_EQ(pdState(c.slot), "Online, Spun Up");
        EXPECT_EQ(vd("State               : "), "Optimal");
    }
}

}  // namespace
}  // namespace adapter_drive_moves_test
