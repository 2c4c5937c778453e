// -LdPdInfo, -CfgFreeSpaceinfo, -LDSetPowerPolicy, -GetBbtEntries and -LDBBMClr against
// the simulator.
#include "tests/e2e/ldprop_fixture.h"

#include <algorithm>
#include <map>

namespace ldinfo2_test {

namespace {

using ldtest::Json;
using ldtest::screen;

// Adds a fixed disk layout and a check of one whole run to the shared fixture. GoogleTest builds a
// new fixture for each test, so created drives, edited fields and faults do not carry over to the
// next one.
class LdInfo2 : public ldtest::LdTest {
protected:
    // Disk group 0: RAID 1 on slots 0 and 1 holding VD 0 (200 MB) and VD 1 (300 MB);
    // disk group 1: RAID 0 on slots 2 and 3 holding VD 2 (100 MB). Each drive has 768 MB.
    void threeDrivesTwoGroups() {
        // Two -sz arguments in one command carve two drives out of the one group, so target ids
        // run 0, 1 here and 2 for the next command. Each mirrored disk gives 200 + 300 MB and
        // keeps 268 of 768; the striped pair gives 50 MB each and keeps 718.
        make({"-CfgLdAdd", "-r1[252:0,252:1]", "-sz200MB", "-sz300MB", "-a0"});
        make({"-CfgLdAdd", "-r0[252:2,252:3]", "-sz100MB", "-a0"});
    }
    // Needs at least two arguments, since the trace message names args[0] and args[1]. The exit
    // code is checked both in the printed last line, through screen(), and as the process status.
    void expect(const std::vector<std::string>& args, const std::string& body, int code) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        RunResult r = run(args);
        EXPECT_EQ(r.out, screen(body, code));
        EXPECT_EQ(r.code, code);
    }
};

// The lines of the output that begin with one of the prefixes, in order.
std::string skeleton(const std::string& out, const std::vector<std::string>& prefixes) {
    std::string kept;
    std::istringstream in(out);
    std::string line;
    // rfind from position 0 matches only at the start of a line, and the break keeps a line once
    // even if two prefixes fit it.
    while (std::getline(in, line))
        for (const std::string& p : prefixes)
            if (line.rfind(p, 0) == 0) {
                kept += line + "\n";
                break;
            }
    return kept;
}

TEST_F(LdInfo2, LdPdInfoShowsEachDriveInTargetOrderWithTheDrivesOfItsSpans) {
    RunResult empty = run({"-LdPdInfo", "-a0"});
    EXPECT_EQ(empty.out, screen("Adapter #0\n\nNumber of Virtual Disks: 0\n", 0));
    EXPECT_EQ(empty.code, 0);

    threeDrivesTwoGroups();
    // The controller lists VD 2 first (its disk group becomes group 0): the display still
    // goes by target id.
    Json vds = show("/controllers/0/config/virtualDrives");
    set("/controllers/0/config/virtualDrives", Json::array({vds[2], vds[0], vds[1]}).dump());
    // The commands that created the drives were traced too; emptying the trace here lets the
    // counts below cover the next run alone.
    dir_.write("trace", "");
    RunResult r = run({"-LdPdInfo", "-a0"});
    EXPECT_EQ(r.code, 0);
    // Each distinct read goes to the controller once.
    std::map<std::string, int> reads;
    std::istringstream trace(dir_.read("trace"));
    for (std::string line; std::getline(trace, line);) {
        // The key is all the text from "opcode=" up to " dir=", so two lines count as the same
        // read only if that whole stretch is equal. Lines without both marks are passed over.
        size_t at = line.find("opcode="), end = line.find(" dir=");
        if (at != std::string::npos && end != std::string::npos) ++reads[line.substr(at, end - at)];
    }
    for (const auto& read : reads) EXPECT_EQ(read.second, 1) << read.first;
    // Only the lines that place a drive are compared. Device id is slot + 8, so the RAID 1 pair in
    // slots 0 and 1 shows 8 and 9. Its group reads DiskGroup 1 because VD 2, now first in the
    // list, took group 0.
    EXPECT_EQ(skeleton(r.out, {"Adapter #", "Number of Virtual", "Virtual Drive:", "Size  ", "Number of Spans",
                               "Span:", "PD:", "Device Id:", "Drive's postion"}),
              "Adapter #0\n"
              "Number of Virtual Disks: 3\n"
              "Virtual Drive: 0 (Target Id: 0)\nSize                : 200.0 MB\nNumber of Spans: 1\n"
              "Span: 0 - Number of PDs: 2\n"
              "PD: 0 Information\nDrive's postion: DiskGroup: 1, Span: 0, Arm: 0\nDevice Id: 8\n"
              "PD: 1 Information\nDrive's postion: DiskGroup: 1, Span: 0, Arm: 1\nDevice Id: 9\n"
              "Virtual Drive: 1 (Target Id: 1)\nSize                : 300.0 MB\nNumber of Spans: 1\n"
              "Span: 0 - Number of PDs: 2\n"
              "PD: 0 Information\nDrive's postion: DiskGroup: 1, Span: 0, Arm: 0\nDevice Id: 8\n"
              "PD: 1 Information\nDrive's postion: DiskGroup: 1, Span: 0, Arm: 1\nDevice Id: 9\n"
              "Virtual Drive: 2 (Target Id: 2)\nSize                : 100.0 MB\nNumber of Spans: 1\n"
              "Span: 0 - Number of PDs: 2\n"
              "PD: 0 Information\nDrive's postion: DiskGroup: 0, Span: 0, Arm: 0\nDevice Id: 10\n"
              "PD: 1 Information\nDrive's postion: DiskGroup: 0, Span: 0, Arm: 1\nDevice Id: 11\n");
}

TEST_F(LdInfo2, FreeSpaceDependsOnTheLevelOfTheDiskGroup) {
    expect({"-CfgFreeSpaceinfo", "-a0"}, "Number of DISK GROUPS: 0\n\n", 0);
    threeDrivesTwoGroups();
    // 268 MB left on each drive of group 0 (RAID 1: one drive's worth); 718 MB on each
    // drive of group 1 (RAID 0: both drives' worth).
    expect({"-CfgFreeSpaceinfo", "-a0"},
           "Number of DISK GROUPS: 2\n\n"
           "DISK GROUP: 0 Number of Spans: 1\n\n"
           "SPAN: 0 Number of Free Space Slots: 1\n"
           "Slot: 0 Free space: 0x86000 blocks(268.0 MB)\n"
           "SPAN: 0 Total Number of Free Space : 0x86000 blocks(268.0 MB)\n\n"
           "DISK GROUP: 1 Number of Spans: 1\n\n"
           "SPAN: 0 Number of Free Space Slots: 1\n"
           "Slot: 0 Free space: 0x2ce000 blocks(1.402 GB)\n"
           "SPAN: 0 Total Number of Free Space : 0x2ce000 blocks(1.402 GB)\n\n",
           0);
    // Deleting VD 0 opens a second free segment before VD 1; a full span shows no total.
    make({"-CfgLdDel", "-L0", "-a0"});
    // Without -sz the new drive takes all of slot 4, so its group has no free slot to list.
    make({"-CfgLdAdd", "-r0[252:4]", "-a0"});
    // Slots go by position on the disk: the 200 MB gap left by VD 0 comes before the 268 MB behind
    // VD 1. The total is their sum, 0x64000 + 0x86000 = 0xea000 blocks.
    expect({"-CfgFreeSpaceinfo", "-a0"},
           "Number of DISK GROUPS: 3\n\n"
           "DISK GROUP: 0 Number of Spans: 1\n\n"
           "SPAN: 0 Number of Free Space Slots: 2\n"
           "Slot: 0 Free space: 0x64000 blocks(200.0 MB)\n"
           "Slot: 1 Free space: 0x86000 blocks(268.0 MB)\n"
           "SPAN: 0 Total Number of Free Space : 0xea000 blocks(468.0 MB)\n\n"
           "DISK GROUP: 1 Number of Spans: 1\n\n"
           "SPAN: 0 Number of Free Space Slots: 1\n"
           "Slot: 0 Free space: 0x2ce000 blocks(1.402 GB)\n"
           "SPAN: 0 Total Number of Free Space : 0x2ce000 blocks(1.402 GB)\n\n"
           "DISK GROUP: 2 Number of Spans: 1\n\n"
           "SPAN: 0 Number of Free Space Slots: 0\n",
           0);
}

// Parity levels count the drives that hold data: n - 1 for RAID 5, n - 2 for RAID 6.
TEST_F(LdInfo2, FreeSpaceOfParityLevels) {
    // 50 MB of each drive taken: a RAID 5 of three drives, a RAID 6 of five.
    make({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-sz100MB", "-a0"});
    // Both drives take 50 MB from each member: 100 MB over two data disks, 150 MB over three. That
    // leaves 2 x 718 = 1436 MB and 3 x 718 = 2154 MB. 2154 / 1024 is 2.1035, and the expected
    // 2.103 GB has the rest cut off, not rounded up.
    make({"-CfgLdAdd", "-r6[252:3,252:4,252:5,252:6,252:7]", "-sz150MB", "-a0"});
    // 718 MB left on each drive: two drives' worth for the RAID 5, three for the RAID 6.
    expect({"-CfgFreeSpaceinfo", "-a0"},
           "Number of DISK GROUPS: 2\n\n"
           "DISK GROUP: 0 Number of Spans: 1\n\n"
           "SPAN: 0 Number of Free Space Slots: 1\n"
           "Slot: 0 Free space: 0x2ce000 blocks(1.402 GB)\n"
           "SPAN: 0 Total Number of Free Space : 0x2ce000 blocks(1.402 GB)\n\n"
           "DISK GROUP: 1 Number of Spans: 1\n\n"
           "SPAN: 0 Number of Free Space Slots: 1\n"
           "Slot: 0 Free space: 0x435000 blocks(2.103 GB)\n"
           "SPAN: 0 Total Number of Free Space : 0x435000 blocks(2.103 GB)\n\n",
           0);
}

// What a keyword stores, and whether it is accepted, depends on controller fields that the test
// changes as it goes, so the order of the steps matters. VD 1 keeps the 6 from
// -MaximumWithoutCaching, and that 6 later proves that a refused -Maximum wrote nothing.
TEST_F(LdInfo2, PowerPolicyOnControllersWithAndWithoutSupport) {
    threeDrivesTwoGroups();
    auto line = [](int vd) {
        return "Set LdPowerPolicy on Adapter 0, VD " + std::to_string(vd) + " (target id: " + std::to_string(vd) +
               ") success\n";
    };
    expect({"-LDSetPowerPolicy", "-None", "-LAll", "-a0"}, line(0) + line(1) + line(2), 0);
    // vd() takes a position in the controller's list, not a target id; the two agree here because
    // the drives were created in order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vd(i)["powerPolicy"], 254);
    expect({"-LDSetPowerPolicy", "-Automatic", "-L2", "-a0"}, line(2), 0);
    EXPECT_EQ(vd(2)["powerPolicy"], 1);
    // Without the maximum/without-caching distinction "Maximum" is written as 6.
    expect({"-LDSetPowerPolicy", "-Maximum", "-L0", "-a0"}, line(0), 0);
    EXPECT_EQ(vd(0)["powerPolicy"], 6);
    expect({"-LDSetPowerPolicy", "-MaximumWithoutCaching", "-L0", "-a0"}, "Invalid power savings level input.\n", 1);
    set("/controllers/0/info/maxPowerSavingWithoutCaching", "true");
    // Once the controller tells the two apart, -Maximum is stored as 2, and 6 belongs to
    // -MaximumWithoutCaching, which was refused above.
    expect({"-LDSetPowerPolicy", "-Maximum", "-L0", "-a0"}, line(0), 0);
    EXPECT_EQ(vd(0)["powerPolicy"], 2);
    expect({"-LDSetPowerPolicy", "-MaximumWithoutCaching", "-L1", "-a0"}, line(1), 0);
    EXPECT_EQ(vd(1)["powerPolicy"], 6);
    // A missing drive ends with exit code 0 here, while -GetBbtEntries and -LDBBMClr end with 1 on
    // the same message.
    expect({"-LDSetPowerPolicy", "-Default", "-L3", "-a0"}, "Adapter 0: Virtual Drive 3 Does not Exist.\n", 0);

    // Manufacturing defaults: 0xFF is unset but still forbids the maximum policies.
    set("/controllers/0/manufacturing/powerSavingOptions", "255");
    expect({"-LDSetPowerPolicy", "-Maximum", "-L1", "-a0"}, "Maximum power saving on logical drives is not allowed\n",
           1);
    EXPECT_EQ(vd(1)["powerPolicy"], 6);
    // 255 also contains the bit of the 8 that blocks -Default further down, so the unset value has
    // to be recognised before the byte is read as options.
    expect({"-LDSetPowerPolicy", "-Default", "-L1", "-a0"}, line(1), 0);
    set("/controllers/0/manufacturing/powerSavingOptions", "8");
    expect({"-LDSetPowerPolicy", "-Default", "-L1", "-a0"},
           "Power savings level cannot be set on per logical drive basis.\n", 1);
    set("/controllers/0/manufacturing/powerSavingOptions", "0");

    set("/controllers/0/info/powerSaving", "false");
    // Called only to empty the trace: the policy writes above carry this opcode and would be found
    // by the check after the loop.
    requests("0x03040000");
    for (const char* policy : {"-None", "-Maximum", "-Default"})
        expect({"-LDSetPowerPolicy", policy, "-LAll", "-a0"},
               "Adapter does not support Power savings on logical drives.\n", 1);
    EXPECT_TRUE(requests("0x03040000").empty());
}

// Only an unreadable controller record writes an application-log record: a refused
// policy and a failed write write none.
TEST_F(LdInfo2, PowerPolicyLogsAFailedReadOnly) {
    threeDrivesTwoGroups();
    set("/controllers/0/manufacturing/powerSavingOptions", "8");
    expect({"-LDSetPowerPolicy", "-Default", "-L1", "-a0"},
           "Power savings level cannot be set on per logical drive basis.\n", 1);
    set("/controllers/0/manufacturing/powerSavingOptions", "0");
    // The count defaults to 1, so just one properties write fails, and its status 4 comes back as
    // the exit code.
    fault("0x03040000", "4");
    expect({"-LDSetPowerPolicy", "-Default", "-L1", "-a0"}, "Failed to set LdPowerPolicy on Adapter 0, VD 1.\n", 4);
    // Must stay ahead of the failing read below: that one creates the file, and afterwards nothing
    // would show that the two earlier failures left no log.
    EXPECT_FALSE(dir_.exists("Pravik.log"));
    // With "always" a repeated read fails too. The status is 4 again, yet this command ends with
    // 1, unlike the failed write.
    fault("0x010E0201", "4", "always");
    expect({"-LDSetPowerPolicy", "-Default", "-L1", "-a0"}, "\nFailed to read MFC default data from adapter\n", 1);
    const std::string log = dir_.read("Pravik.log");
    EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
    EXPECT_NE(std::string::npos, log.find("(Pravik)(Error) CpMgmt/CmdPro/LdPwPolCp ")) << log;
}

TEST_F(LdInfo2, BadBlockEntries) {
    threeDrivesTwoGroups();
    set("/controllers/0/config/virtualDrives/0/badBlocks", R"({"corrected":3,"uncorrected":0})");
    set("/controllers/0/config/virtualDrives/2/badBlocks", R"({"corrected":0,"uncorrected":17})");
    const std::string head = "\nAdapter 0 -- Virtual Drive Information:\n";
    const std::string table = "TargetID        Corrected Entries        UnCorrected Entries\n";
    const std::string gap14(14, ' '), gap22(22, ' ');
    // Counts are decimal, filled with zeros to 16 digits: the 17 set on VD 2 shows as 17, where
    // hexadecimal would give 11. A space follows the last number too.
    auto row = [&](int vd, const char* corrected, const char* uncorrected) {
        return std::to_string(vd) + " " + gap14 + corrected + " " + gap22 + uncorrected + " \n";
    };
    expect({"-GetBbtEntries", "-LAll", "-a0"},
           head + table + row(0, "0000000000000003", "0000000000000000") +
               row(1, "0000000000000000", "0000000000000000") + row(2, "0000000000000000", "0000000000000017"),
           0);
    expect({"-GetBbtEntries", "-L2", "-a0"}, head + table + row(2, "0000000000000000", "0000000000000017"), 0);
    // The heading is printed before the drive is looked up and the column titles after it, so only
    // the heading precedes this message.
    expect({"-GetBbtEntries", "-L5", "-a0"}, head + "Adapter 0: Virtual Drive 5 Does not Exist.\n", 1);

    // A drive whose sequence number is above 255 is named with all of it.
    set("/controllers/0/config/virtualDrives/1/sequence", "300");
    requests("0x030E0100");
    expect({"-GetBbtEntries", "-L1", "-a0"}, head + table + row(1, "0000000000000000", "0000000000000000"), 0);
    std::vector<std::string> sent = requests("0x030E0100");
    ASSERT_EQ(sent.size(), 1u);
    // The first mailbox word holds the sequence number in its upper 16 bits and the target id
    // below: 300 is 0x012C, the drive is 1. A sequence cut to one byte would give 0x002C0001.
    EXPECT_EQ(mailbox(sent[0]).substr(0, 10), "0x012C0001");

    fault("0x030E0100", "4");
    expect({"-GetBbtEntries", "-L0", "-a0"}, head + "Adapter 0: Get LD BBM Log Failed.\n", 4);
    set("/controllers/0/info/badBlockTable", "false");
    expect({"-GetBbtEntries", "-LAll", "-a0"}, head + "Adapter 0: LD bad block management is not enabled.\n", 1);
}

TEST_F(LdInfo2, BadBlockClear) {
    // No drives means nothing to do here, exit code 0; -LDCC and -LDInit print the same text and
    // end with 1.
    expect({"-LDBBMClr", "-L0", "-a0"}, "Adapter 0: No Virtual Drive Configured.\n", 0);
    threeDrivesTwoGroups();
    set("/controllers/0/config/virtualDrives/0/badBlocks", R"({"corrected":3,"uncorrected":1})");
    expect({"-LDBBMClr", "-L3", "-a0"}, "Adapter 0: Virtual Drive 3 Does not Exist.\n", 1);
    expect({"-LDBBMClr", "-LAll", "-a0"},
           "\nSuccessfully cleared BBM Log.\n\nThere is no Bad Block to clear.\n\nThere is no Bad Block to clear.\n",
           0);
    EXPECT_EQ(vd(0)["badBlocks"], Json({{"corrected", 0}, {"uncorrected", 0}}));
    // VD 1 and VD 2 have no entries and get a message but no clear command.
    EXPECT_EQ(requests("0x030E0000").size(), 1u);

    set("/controllers/0/config/virtualDrives/1/badBlocks", R"({"corrected":1,"uncorrected":0})");
    fault("0x030E0000", "4");
    // VD 0 was cleared above and is passed over; the failed clear of VD 1 then ends the command,
    // so VD 2 gets no line.
    expect({"-LDBBMClr", "-LAll", "-a0"}, "\nThere is no Bad Block to clear.\n\nFailed to Clear BBM log.\n", 4);

    set("/controllers/0/info/badBlockTable", "false");
    expect({"-LDBBMClr", "-LAll", "-a0"}, "\nLDBBM Clear is not supported.\n", 1);
    // The drive number is checked before support for the feature, so a missing drive is reported
    // as such even with the table off.
    expect({"-LDBBMClr", "-L7", "-a0"}, "Adapter 0: Virtual Drive 7 Does not Exist.\n", 1);
}

}  // namespace

}  // namespace ldinfo2_test
