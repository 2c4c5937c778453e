// A reconstruction that removes a drive: the drives that stay take the data when it fits
// on them, as far as the array reaches; what does not fit is refused.
#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace rowrule_recon_test {
namespace {

const std::string kStarted = "Start Reconstruction of Virtual Drive Success.\n";
const std::string kStartFailed = "Failed to Start Reconstruction of Virtual Drive.\n";

class RowRuleRecon : public CfgMgmt {
protected:
    void clock(int seconds) {
        RunResult r = runQuarnsim(dir_, {"clock", "+" + std::to_string(seconds)});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::string ldLine(const std::string& label) {
        RunResult r = tarnix({"-LDInfo", "-L0", "-a0"});
        size_t at = r.out.find("\n" + label);
        if (at == std::string::npos) return "";
        return r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
    }
};

const std::vector<std::string> kRaid5Of4 = {"-CfgLdAdd", "-r5[252:0,252:1,252:2,252:3]"};

// Each drive holds 1572864 blocks.
TEST_F(RowRuleRecon, ADriveLeavesWhenTheDataFitsOnTheOthers) {
    struct Case {
        const char* name;
        std::vector<std::string> options;  // of the new virtual drive; without -sz all of each drive
        std::vector<std::string> start;
        int status;
        // Once complete: level, drives, blocks per drive, the size -LDInfo shows.
        std::string level = "", drives = "";
        Json blocks = nullptr;
        std::string sizeLine = "";
    } cases[] = {
        {"a RAID 5 of four drives whose data fits on three",
         {"-sz300"},
         {"-r5", "-Rmv", "-PhysDrv[252:3]"},
         0,
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives    : 3",
         307200,
         "Size                : 300.0 MB"},
        {"a RAID 5 of four drives to a RAID 6 of three",
         {"-sz300"},
         {"-r6", "-Rmv", "-PhysDrv[252:0]"},
         0,
         "Primary-6, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives    : 3",
         614400,
         "Size                : 300.0 MB"},
        {"the data fills the three drives that stay",
         {"-sz1536"},
         {"-r5", "-Rmv", "-PhysDrv[252:3]"},
         0,
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives    : 3",
         1572864,
         "Size                : 1.5 GB"},
        // 205440 blocks a drive, 1605 strips: each drive that stays takes whole strips.
        {"the data takes whole strips of each drive",
         {"-sz301"},
         {"-r5", "-Rmv", "-PhysDrv[252:3]"},
         0,
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives    : 3",
         308224,
         "Size                : 301.0 MB"},
        // 205472 blocks a drive: strips of the virtual drive's own size, 8 KB.
        {"the data takes whole strips of its own size",
         {"-sz301", "-strpsz8"},
         {"-r5", "-Rmv", "-PhysDrv[252:3]"},
         0,
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives    : 3",
         308208,
         "Size                : 300.984 MB"},
        {"one strip more than the three drives hold", {"-sz1537"}, {"-r5", "-Rmv", "-PhysDrv[252:3]"}, 0x0D},
        {"all of each drive", {}, {"-r5", "-Rmv", "-PhysDrv[252:3]"}, 0x0D},
        {"two drives at once", {"-sz300"}, {"-r0", "-Rmv", "-PhysDrv[252:2,252:3]"}, 3},
        // Without a drive leaving, the data keeps its place on each drive.
        {"a level change that needs more of each drive", {"-sz300"}, {"-r6"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<std::string> create = kRaid5Of4;
        create.insert(create.end(), c.options.begin(), c.options.end());
        create.push_back("-a0");
        make(create);
        const Json before = show("/controllers/0");
        const std::string sizeBefore = ldLine("Size");
        std::vector<std::string> args = {"-LDRecon", "-Start"};
        args.insert(args.end(), c.start.begin(), c.start.end());
        args.insert(args.end(), {"-L0", "-a0"});
        RunResult r = tarnix(args);
        EXPECT_EQ(r.out, out(c.status == 0 ? kStarted : kStartFailed, c.status));
        EXPECT_EQ(r.code, c.status);
        if (c.status != 0) {
            const Json after = show("/controllers/0");
            for (const char* key : {"config", "drives", "backgroundOps"}) EXPECT_EQ(after[key], before[key]) << key;
            continue;
        }
        // Nothing moves before the reconstruction completes.
        EXPECT_EQ(ldLine("Number Of Drives"), "Number Of Drives    : 4");
        EXPECT_EQ(ldLine("Size"), sizeBefore);
        clock(3600);
        EXPECT_EQ(ldLine("RAID Level"), "RAID Level          : " + c.level);
        EXPECT_EQ(ldLine("Number Of Drives"), c.drives);
        EXPECT_EQ(show("/controllers/0/config/virtualDrives/0/blocksPerDrive"), c.blocks);
        EXPECT_EQ(ldLine("Size"), c.sizeLine);
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives").size(), 3u);
    }
}

// Drives a reconstruction adds leave the data where it lies on each drive: a level
// that holds the data on the new drive count is taken, one that holds less is not.
TEST_F(RowRuleRecon, AddedDrivesTakeALevelThatHoldsTheDataAsItLies) {
    struct Case {
        const char* name;
        std::vector<std::string> create, start;
        int status;
        std::string level = "", drives = "";
    } cases[] = {
        {"a mirror made of a single drive",
         {"-CfgLdAdd", "-r0[252:0]", "-a0"},
         {"-r1", "-Add", "-PhysDrv[252:1]"},
         0,
         "Primary-1, Secondary-0, RAID Level Qualifier-0",
         "Number Of Drives    : 2"},
        {"a RAID 5 of three to a RAID 6 of four, which holds just as much",
         {"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
         {"-r6", "-Add", "-PhysDrv[252:3]"},
         0,
         "Primary-6, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives    : 4"},
        {"a RAID 0 of two to a RAID 5 of three, which holds just as much",
         {"-CfgLdAdd", "-r0[252:0,252:1]", "-a0"},
         {"-r5", "-Add", "-PhysDrv[252:2]"},
         0,
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives    : 3"},
        {"a RAID 0 of three to a RAID 6 of four, which holds less",
         {"-CfgLdAdd", "-r0[252:0,252:1,252:2]", "-a0"},
         {"-r6", "-Add", "-PhysDrv[252:3]"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        make(c.create);
        const Json blocks = show("/controllers/0/config/virtualDrives/0/blocksPerDrive");
        std::vector<std::string> args = {"-LDRecon", "-Start"};
        args.insert(args.end(), c.start.begin(), c.start.end());
        args.insert(args.end(), {"-L0", "-a0"});
        RunResult r = tarnix(args);
        EXPECT_EQ(r.out, out(c.status == 0 ? kStarted : kStartFailed, c.status));
        EXPECT_EQ(r.code, c.status);
        clock(3600);
        if (c.status == 0) {
            EXPECT_EQ(ldLine("RAID Level"), "RAID Level          : " + c.level);
            EXPECT_EQ(ldLine("Number Of Drives"), c.drives);
        }
        EXPECT_EQ(show("/controllers/0/config/virtualDrives/0/blocksPerDrive"), blocks);
    }
}

}  // namespace
}  // namespace rowrule_recon_test
}  // namespace cfgmgmt
