// Mirrors of virtual drives (-LDViewMirror, -LDJoinMirror, -LDBreakMirror).
#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace cfgmgmt_mirror_test {
namespace {

// VD 0: RAID 1 on slots 0 and 1 with a split mirror "m0" on device ids 14 and 15;
// VD 1: RAID 0 on slot 2 with a mirror "m1" on device id 13; VD 2: RAID 0 on slot 3, no mirror.
class LdMirror : public CfgMgmt {
protected:
    // The virtual drives must exist before mirror() runs, since it writes each mirror beneath the
    // entry of the drive it belongs to.
    void SetUp() override {
        CfgMgmt::SetUp();
        set("/controllers/0/info/allowedOpsQuery", "true");
        set("/controllers/0/info/breakMirror", "true");
        make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        make({"-CfgLdAdd", "-r0[252:2]", "-a0"});
        make({"-CfgLdAdd", "-r0[252:3]", "-a0"});
        mirror(0, "m0", 1, "[14,15]");
        mirror(1, "m1", 0, "[13]");
    }
    // Plants a mirror as a complete configuration of its own under virtual drive `vd`. It keeps
    // the target id of its source, while its array ref is 10 + vd, apart from the refs of the
    // other mirrors.
    void mirror(int vd, const std::string& name, int level, const std::string& drives) {
        set("/controllers/0/config/virtualDrives/" + std::to_string(vd) + "/mirror",
            R"({"config":{"arrays":[{"ref":)" + std::to_string(10 + vd) + R"(,"drives":)" + drives +
                R"(}],"virtualDrives":[{"targetId":)" + std::to_string(vd) + R"(,"raidLevel":)" +
                std::to_string(level) + R"(,"arrays":[)" + std::to_string(10 + vd) + R"(],"name":")" + name +
                R"("}],"spares":[]}})");
        // Device ids run 8 ahead of the positions in the drive list, so id 14 is entry 6. The
        // members get state 24 so that a join has something to release.
        for (int id : Json::parse(drives)) set("/controllers/0/drives/" + std::to_string(id - 8) + "/state", "24");
    }
    // Unlike a plain heading filter, this also keeps the missing-mirror message and the exit code
    // line, so one comparison covers both content and result.
    static std::string headings(const std::string& text) {
        std::string kept;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            for (const char* h : {"Number of DISK", "DISK GROUP", "SPAN:", "Virtual Drive", "Name  ", "Physical Disk",
                                  "Device Id", "VD does", "Exit Code"})
                if (line.rfind(h, 0) == 0) kept += line + "\n";
            // Stops after a last line without a newline; npos + 1 would wrap to 0 and restart the
            // scan.
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return kept;
    }
};

const std::string kMirror0 =
    "Number of DISK GROUPS: 1\nDISK GROUP: 0\nSPAN: 0\nVirtual Drive Information:\n"
    "Virtual Drive: 0 (Target Id: 0)\nName                :m0\nPhysical Disk Information:\n"
    "Physical Disk: 0\nDevice Id: 14\nPhysical Disk: 1\nDevice Id: 15\n";
// The listing numbers the mirror's virtual drive from 0, while the target id is that of its
// source, here 1.
const std::string kMirror1 =
    "Number of DISK GROUPS: 1\nDISK GROUP: 0\nSPAN: 0\nVirtual Drive Information:\n"
    "Virtual Drive: 0 (Target Id: 1)\nName                :m1\nPhysical Disk Information:\n"
    "Physical Disk: 0\nDevice Id: 13\n";

TEST_F(LdMirror, ViewShowsEachVirtualDrivesOwnMirror) {
    RunResult one = tarnix({"-LDViewMirror", "-L0", "-a0"});
    EXPECT_EQ(headings(one.out), kMirror0 + "Exit Code: 0x00\n");
    // The first mirror shown does not stand in for the configuration of the next look-up.
    RunResult two = tarnix({"-LDViewMirror", "-L1,0", "-a0"});
    // The mirrors appear in the order typed, 1 before 0, with a single exit code after both.
    EXPECT_EQ(headings(two.out), kMirror1 + kMirror0 + "Exit Code: 0x00\n");
    RunResult all = tarnix({"-LDViewMirror", "-LAll", "-a0"});
    // VD 2 has no mirror. The two before it are still shown in full, and only the final result
    // turns to 1.
    EXPECT_EQ(headings(all.out), kMirror0 + kMirror1 + "VD does not have mirror\nExit Code: 0x01\n");
    EXPECT_EQ(all.code, 1);
    // Viewing must leave the source alone: the mirror's name "m0" may not end up on VD 0.
    EXPECT_EQ(show("/controllers/0/config/virtualDrives/0/name"), "");
}

TEST_F(LdMirror, JoinSendsTheDataSourceAndFreesTheMirrorDrives) {
    RunResult warned = tarnix({"-LDJoinMirror", "-DataSrc", "1", "-L0", "-a0"});
    EXPECT_EQ(warned.out, out("Performing this operation will change the Data on Source VD.\n"
                              " use -force option if you are sure to perform this operation\n",
                              1));
    // Without -Force the command stops at the warning, so the mirror must still be there.
    EXPECT_TRUE(show("/controllers/0/config/virtualDrives/0").contains("mirror"));
    // The data source is checked whole, not cut to 8 bits (0, 1).
    for (const char* source : {"256", "257"}) {
        // Cut to 8 bits, 256 would become 0 and 257 would become 1, both accepted sources, and the
        // forced join would go ahead with a source nobody asked for.
        RunResult cut = traced({"-LDJoinMirror", "-DataSrc", source, "-Force", "-L0", "-a0"});
        EXPECT_EQ(cut.out, out(kParseFailed, 1)) << source;
        EXPECT_EQ(cut.code, 1) << source;
        EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x0311").empty()) << source;
    }
    EXPECT_TRUE(show("/controllers/0/config/virtualDrives/0").contains("mirror"));
    RunResult forced = traced({"-LDJoinMirror", "-DataSrc", "1", "-Force", "-L0", "-a0"});
    EXPECT_EQ(forced.out, out("", 0));
    // Sequence 2: the set of its mirror advanced it.
    EXPECT_EQ(traceDcmds(dir_.read("trace.txt"), "0x03110300"),
              std::vector<std::string>{"0x03110300 0x00020000 0 0x0"});
    EXPECT_FALSE(show("/controllers/0/config/virtualDrives/0").contains("mirror"));
    // Entries 6 and 7 are device ids 14 and 15, the members of "m0". The join returns them from
    // state 24 to 0.
    EXPECT_EQ(show("/controllers/0/drives/6/state"), 0);
    EXPECT_EQ(show("/controllers/0/drives/7/state"), 0);
    // Every drive in turn, stopping at the first one without a mirror.
    RunResult all = tarnix({"-LDJoinMirror", "-DataSrc", "0", "-LAll", "-a0"});
    // VD 0 lost its mirror in the forced join, so the run ends at the first drive and never
    // reaches VD 1, whose mirror the next check finds intact.
    EXPECT_EQ(all.out, out("VD does not have mirror", 1));
    EXPECT_TRUE(show("/controllers/0/config/virtualDrives/1").contains("mirror"));
}

TEST_F(LdMirror, BreakIsRefusedAndAllNeedTheControllersSupport) {
    // VD 0 has a mirror and the controller supports breaking it, yet the command is still refused.
    // A drive that does not exist gets its own message instead.
    EXPECT_EQ(tarnix({"-LDBreakMirror", "-L0", "-a0"}).out,
              out("\nInvalid operation!! \nBreak mirror is an offline operation.\n", 1));
    EXPECT_EQ(tarnix({"-LDBreakMirror", "-L7", "-a0"}).out, out("Adapter 0: Virtual Drive 7 Does not Exist.\n", 1));
    set("/controllers/0/info/breakMirror", "false");
    // With the support flag off, viewing and joining are refused as well, although VD 0 has a
    // mirror that both could otherwise use.
    for (std::vector<std::string> args : {std::vector<std::string>{"-LDBreakMirror", "-L0", "-a0"},
                                          std::vector<std::string>{"-LDViewMirror", "-L0", "-a0"},
                                          std::vector<std::string>{"-LDJoinMirror", "-DataSrc", "0", "-L0", "-a0"}}) {
        RunResult r = tarnix(args);
        EXPECT_EQ(r.out, out("\nThis feature is not supported\n", 1)) << args[0];
    }
}

}  // namespace
}  // namespace cfgmgmt_mirror_test
}  // namespace cfgmgmt
