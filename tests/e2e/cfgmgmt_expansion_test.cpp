// Expansion into free space (-LdExpansion) and its information (-GetLdExpansionInfo).
#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace cfgmgmt_expansion_test {
namespace {

// Checks how much a virtual drive can grow on its existing disks, and that growing it gives the
// promised size. The fixture leaves free space behind virtual drive 0 and none behind virtual
// drive 1, so one command meets both a success and a refusal. An expansion is started by the
// command, then the tests move the simulated clock an hour on and read the size back. Shrinking
// the stored array size separates room inside the array from room on its disks.
std::string possible(int vd) {
    return "\nVirtual Disk: " + std::to_string(vd) + " (Target Id: " + std::to_string(vd) +
           ")\nExpansion                                                     : Possible\n";
}
std::string notPossible(int vd) {
    return "\nVirtual Disk: " + std::to_string(vd) + " (Target Id: " + std::to_string(vd) +
           ")\nExpansion                                                     : Not Possible\n";
}
// Builds the two size lines that follow "Possible". The second figure is the whole growth
// reachable with the full disks, so it includes the first whenever it is not zero.
std::string room(const std::string& array, const std::string& disks) {
    return "Size available to grow within Array                           : " + array +
           "\nSize available to grow within Disks that belong to the Array  : " + disks + "\n";
}
const std::string kNoRoom1 = "Expansion of Virtual Drive 1 on Adapter 0 is not possible due to space limitation.\n";
const std::string kExpanded0 = "Expansion of Virtual Drive 0 on Adapter 0 Success.\n";

// VD 0: a 300 MB RAID 5 on three drives, free space behind it; VD 1: a RAID 1 filling its array.
class LdExpansion : public CfgMgmt {
protected:
    // Also called in mid-test to return to the initial sizes. The flag for expansion without added
    // drives has to be on, as both commands are refused without it.
    void SetUp() override {
        CfgMgmt::SetUp();
        set("/controllers/0/info/allowedOpsQuery", "true");
        set("/controllers/0/info/expansionWithoutDrives", "true");
        make({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-sz300MB", "-a0"});
        make({"-CfgLdAdd", "-r1[252:3,252:4]", "-a0"});
    }
    void clock(int seconds) { ASSERT_EQ(runQuarnsim(dir_, {"clock", "+" + std::to_string(seconds)}).code, 0); }
    // Returns the size line of virtual drive 0, or an empty string. The two spaces after "Size"
    // keep the match to the padded label at the start of a line.
    std::string size0() {
        RunResult r = tarnix({"-LDInfo", "-L0", "-a0"});
        size_t at = r.out.find("\nSize  ");
        return at == std::string::npos ? "" : r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
    }
};

TEST_F(LdExpansion, InformationReportsTheRoomOfEachVirtualDrive) {
    RunResult all = tarnix({"-GetLdExpansionInfo", "-LAll", "-a0"});
    // 300 MB of RAID 5 on three drives takes 150 MB of each. The array has 768 MB per drive, so
    // 618 MB are free on each, and times two data drives that is 1236 MB, or 1.207 GB.
    EXPECT_EQ(all.out, out(possible(0) + room("1.207 GB", "0 KB") + notPossible(1), 1));
    EXPECT_EQ(all.code, 1);
    // Listed in the order typed; the last one decides the status. (A typed list echoes its comma first.)
    RunResult listed = tarnix({"-GetLdExpansionInfo", "-L1,0", "-a0"});
    EXPECT_EQ(listed.out, "," + out(notPossible(1) + possible(0) + room("1.207 GB", "0 KB"), 0));
    // An array that does not yet use its whole drives: room within the drives too.
    set("/controllers/0/config/arrays/0/sizeBlocks", "1048576");
    RunResult growable = tarnix({"-GetLdExpansionInfo", "-L0", "-a0"});
    // 1048576 blocks are 512 MB per drive: 512 - 150 = 362 MB, doubled 724 MB within the array.
    // With the full 768 MB per drive it is 1.207 GB again.
    EXPECT_EQ(growable.out, out(possible(0) + room("724.0 MB", "1.207 GB"), 0));
    RunResult missing = tarnix({"-GetLdExpansionInfo", "-L0,7", "-a0"});
    EXPECT_EQ(missing.out,
              "," +
                  out(possible(0) + room("724.0 MB", "1.207 GB") + "Adapter 0: Virtual Drive 7 Does not Exist.\n", 1));
}

TEST_F(LdExpansion, EachVirtualDriveIsExpandedOrRefusedInTurn) {
    RunResult all = tarnix({"-LdExpansion", "-p50", "-LAll", "-a0"});
    // The exit code follows the last virtual drive handled: 1 here, where the refused one comes
    // last, and 0 below, where the order is reversed.
    EXPECT_EQ(all.out, out(kExpanded0 + kNoRoom1, 1));
    EXPECT_EQ(all.code, 1);
    clock(3600);
    // Half of the 1236 MB of room is 618 MB, added to the original 300 MB.
    EXPECT_EQ(size0(), "Size                : 918.0 MB");

    // Starts again from 300 MB; otherwise the second expansion would build on the first.
    SetUp();
    // A drive without room does not stop the ones after it.
    RunResult listed = tarnix({"-LdExpansion", "-p100", "-L1,0", "-a0"});
    EXPECT_EQ(listed.out, "," + out(kNoRoom1 + kExpanded0, 0));
    clock(3600);
    EXPECT_EQ(size0(), "Size                : 1.5 GB");
}

TEST_F(LdExpansion, TheArrayGrowsToItsDrivesFirstUnlessToldNotTo) {
    set("/controllers/0/config/arrays/0/sizeBlocks", "1048576");
    RunResult kept = traced({"-LdExpansion", "-p100", "-dontExpandArray", "-L0", "-a0"});
    EXPECT_EQ(kept.out, out(kExpanded0, 0));
    // No array growth command may be sent, so the volume gets the 724 MB inside the array and ends
    // at 300 + 724 = 1024 MB.
    EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x04060000").empty());
    clock(3600);
    EXPECT_EQ(size0(), "Size                : 1.0 GB");
    EXPECT_EQ(show("/controllers/0/config/arrays/0/sizeBlocks"), 1048576);

    RunResult grown = tarnix({"-LdExpansion", "-p100", "-L0", "-a0"});
    EXPECT_EQ(grown.out, out(kExpanded0, 0));
    // The array goes from 512 to 768 MB per drive. The 256 MB gained on each of two data drives
    // add 512 MB to the 1.0 GB volume.
    EXPECT_EQ(show("/controllers/0/config/arrays/0/sizeBlocks"), 1572864);
    clock(3600);
    EXPECT_EQ(size0(), "Size                : 1.5 GB");
}

// A percentage of 300 would be 44 if cut to 8 bits and pass the limit, so it is tried beside 101.
// In the last row virtual drive 0 is expanded and the missing drive 7 still makes the command
// fail.
TEST_F(LdExpansion, RefusalsFailTheCommand) {
    struct Case {
        std::vector<std::string> args;
        std::string body;
        std::string echo;
    } cases[] = {
        {{"-LdExpansion", "-p101", "-L0", "-a0"},
         "Invalid input, Percentage of expansion cannot be more than 100 \n",
         ""},
        {{"-LdExpansion", "-p300", "-L0", "-a0"},
         "Invalid input, Percentage of expansion cannot be more than 100 \n",
         ""},
        {{"-LdExpansion", "-p10", "-L0,7", "-a0"}, kExpanded0 + "Adapter 0: Virtual Drive 7 Does not Exist.\n", ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        RunResult r = tarnix(c.args);
        // The comma echoed for a typed list comes before the blank first line, hence outside
        // out().
        EXPECT_EQ(r.out, c.echo + out(c.body, 1));
        EXPECT_EQ(r.code, 1);
    }
    set("/controllers/0/info/expansionWithoutDrives", "false");
    for (const char* cmd : {"-LdExpansion", "-GetLdExpansionInfo"}) {
        std::vector<std::string> args = {cmd};
        // Only the expansion command takes a percentage; the information command goes without.
        if (std::string(cmd) == "-LdExpansion") args.push_back("-p10");
        args.insert(args.end(), {"-L0", "-a0"});
        RunResult r = tarnix(args);
        EXPECT_EQ(r.out, out("Online Capacity Expansion without adding drives is not supported\n", 1)) << cmd;
    }
}

}  // namespace
}  // namespace cfgmgmt_expansion_test
}  // namespace cfgmgmt
