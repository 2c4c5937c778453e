// A drive put back or moved is the one last pulled from its slot, and the drives two
// controllers' replacements make are told apart by their serial numbers.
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

}  // namespace
}  // namespace adapter_drive_moves_test
