// Which drive may take an array's row or a role: one rule for every request that puts a
// drive into an array (a missing row replaced, a rebuild started by hand, a drive a
// reconstruction adds, a new virtual drive, a copyback's destination), makes it a hot
// spare or a JBOD, and for the hot spares that rebuild a failed member.
#include "tests/e2e/pdcmd_fixture.h"

namespace rowrule_join_test {

namespace {

using Json = nlohmann::json;

// A request that puts the drive in slot 4 into an array, from a fresh system of eight
// alike SAS disks, and what it prints when it is taken or refused.
struct Join {
    const char* name;
    std::vector<std::vector<std::string>> setup;
    std::vector<std::string> command;
    std::string taken, refused;
    int stateTaken;        // slot 4's state once it joined
    int refusedExit = -1;  // the tool's exit code for any refusal (-1: the firmware status)
};

const Join kReplace = {"replace missing",
                       {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
                        {"-PDOffline", "-PhysDrv[252:1]", "-a0"},
                        {"-PdMarkMissing", "-PhysDrv[252:1]", "-a0"}},
                       {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row1", "-a0"},
                       "Adapter: 0: Missing PD at Array 0, Row 1 is replaced.\n",
                       "Adapter: 0: Failed to replace Missing PD at Array 0, Row 1.\n",
                       16};
// Slot 4 is an offline member already: what is said of it afterwards is said of that member.
const Join kRebuild = {"rebuild by hand",
                       {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
                        {"-PDOffline", "-PhysDrv[252:1]", "-a0"},
                        {"-PdMarkMissing", "-PhysDrv[252:1]", "-a0"},
                        {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row1", "-a0"}},
                       {"-PDRbld", "-Start", "-PhysDrv[252:4]", "-a0"},
                       "Started rebuild progress on device(Encl-252 Slot-4)\n",
                       "Cannot Rebuild Physical Drive at Enclosure - 252, Slot - 4.\n",
                       20};
const Join kRecon = {"reconstruction adds it",
                     {{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"}},
                     {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:4]", "-L0", "-a0"},
                     "Start Reconstruction of Virtual Drive Success.\n",
                     "Failed to Start Reconstruction of Virtual Drive.\n",
                     24};
const Join kCreate = {"new virtual drive",
                      {},
                      {"-CfgLdAdd", "-r1[252:3,252:4]", "-a0"},
                      "Adapter 0: Created VD 0\n\nAdapter 0: Configured the Adapter!!\n",
                      "\nAdapter 0: Configure Adapter Failed\n",
                      24};

// The copyback's destination takes the source's row when the copy completes.
const Join kCopyback = {"copyback destination",
                        {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}},
                        {"-PDCpyBk", "-Start", "-PhysDrv[252:0,252:4]", "-a0"},
                        "Started Copyback Operation Successfully. \n",
                        "Cannot Start Copyback on specified Physical Drive.\n",
                        32};
// A spare or a JBOD takes no row yet, but a role: the same rule of state, work and lock.
const Join kSpare = {"hot spare",
                     {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}},
                     {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
                     "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-4 as Hot Spare Success.\n",
                     "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-4 as Hot Spare Failed.\n",
                     2};
const Join kJbod = {"JBOD",
                    {{"-AdpSetProp", "EnableJBOD", "1", "-a0"}},
                    {"-PDMakeJBOD", "-PhysDrv[252:4]", "-a0"},
                    "Adapter: 0: EnclId-252 SlotId-4 state changed to JBOD.\n",
                    "Adapter: 0: Failed to change PD state at EnclId-252 SlotId-4.\n",
                    64,
                    1};

// What is true of slot 4 (or of the array) when the request comes, made by the tool's
// commands or written into the state, and the status each request then answers.
struct Condition {
    const char* name;
    std::vector<std::vector<std::string>> commands;
    std::vector<std::pair<std::string, std::string>> sets;
    std::vector<std::pair<const Join*, int>> answers;
};

const std::string kDrive4 = "/controllers/0/drives/4/";
const std::string kVd0 = "/controllers/0/config/virtualDrives/0/";

const Condition kConditions[] = {
    {"a drive like the members",
     {},
     {},
     {{&kReplace, 0}, {&kRebuild, 0}, {&kRecon, 0}, {&kCreate, 0}, {&kCopyback, 0}, {&kSpare, 0}, {&kJbod, 0}}},
    {"smaller than the array's drives",
     {},
     {{kDrive4 + "coercedBlocks", "1048576"}},
     {{&kReplace, 0x0D}, {&kRebuild, 0x0D}, {&kRecon, 0x0D}, {&kCopyback, 0x0D}}},
    {"a SATA disk beside SAS disks",
     {},
     {{kDrive4 + "interface", "SATA"}},
     {{&kReplace, 3}, {&kRebuild, 3}, {&kRecon, 3}, {&kCopyback, 3}}},
    {"a SATA disk where the controller lets SAS and SATA disks mix",
     {},
     {{kDrive4 + "interface", "SATA"}, {"/controllers/0/info/hddSasSataMix", "true"}},
     {{&kReplace, 0}, {&kRebuild, 0}, {&kRecon, 0}, {&kCreate, 0}, {&kCopyback, 0}}},
    {"a solid-state drive beside hard disks",
     {},
     {{kDrive4 + "media", "SSD"}},
     {{&kReplace, 3}, {&kRebuild, 3}, {&kRecon, 3}, {&kCopyback, 3}}},
    {"a solid-state drive where the controller lets them mix with hard disks",
     {},
     {{kDrive4 + "media", "SSD"}, {"/controllers/0/info/ssdHddMix", "true"}},
     {{&kReplace, 0}, {&kRebuild, 0}, {&kRecon, 0}, {&kCreate, 0}, {&kCopyback, 0}}},
    {"a drive that cannot encrypt for a secure virtual drive",
     {},
     {{kVd0 + "encryption", "1"}},
     {{&kReplace, 0x50}, {&kRebuild, 0x50}, {&kRecon, 0x50}, {&kCopyback, 0x50}}},
    {"a self-encrypting drive for a secure virtual drive",
     {},
     {{kVd0 + "encryption", "1"}, {kDrive4 + "security/fdeCapable", "true"}},
     {{&kReplace, 0}, {&kRebuild, 0}, {&kRecon, 0}, {&kCopyback, 0}}},
    {"being cleared",
     {{"-PDClear", "-Start", "-PhysDrv[252:4]", "-a0"}},
     {},
     {{&kReplace, 0x25}, {&kRecon, 0x25}, {&kCreate, 0x25}, {&kCopyback, 0x25}, {&kSpare, 0x25}, {&kJbod, 0x25}}},
    {"being securely erased",
     {{"-SecureErase", "Start", "Simple", "-PhysDrv[252:4]", "-a0"}},
     {},
     {{&kReplace, 0x32}, {&kRecon, 0x32}, {&kCreate, 0x32}, {&kCopyback, 0x32}, {&kSpare, 0x32}, {&kJbod, 0x32}}},
    {"prepared for removal",
     {{"-PdPrpRmv", "-PhysDrv[252:4]", "-a0"}},
     {},
     {{&kReplace, 0x32}, {&kRecon, 0x32}, {&kCreate, 0x32}, {&kCopyback, 0x32}, {&kSpare, 0x32}, {&kJbod, 0x32}}},
    {"a foreign drive",
     {},
     {{kDrive4 + "foreign", "true"}},
     {{&kReplace, 0x32}, {&kRecon, 0x32}, {&kCopyback, 0x32}, {&kSpare, 0x32}, {&kJbod, 0x32}}},
    // A drive that breaks several rules is refused with the first the row rule asks: its
    // work before its kind.
    {"being cleared, a SATA disk beside SAS disks",
     {{"-PDClear", "-Start", "-PhysDrv[252:4]", "-a0"}},
     {{kDrive4 + "interface", "SATA"}},
     {{&kReplace, 0x25}, {&kRecon, 0x25}, {&kCopyback, 0x25}}},
    {"prepared for removal, a solid-state drive beside hard disks",
     {{"-PdPrpRmv", "-PhysDrv[252:4]", "-a0"}},
     {{kDrive4 + "media", "SSD"}},
     {{&kReplace, 0x32}, {&kRecon, 0x32}, {&kCopyback, 0x32}}},
    // Secured by a key the controller does not hold: it joins nothing until an instant erase
    // (a new virtual drive and a reconstruction are refused by the tool itself, without -force).
    {"a locked drive",
     {},
     {{kDrive4 + "security/fdeCapable", "true"},
      {kDrive4 + "security/secured", "true"},
      {kDrive4 + "security/locked", "true"},
      {kDrive4 + "security/foreignKey", "true"}},
     {{&kReplace, 0x4E}, {&kRebuild, 0x4E}, {&kCopyback, 0x4E}, {&kSpare, 0x4E}, {&kJbod, 0x4E}}},
    // Its lock is asked before its size.
    {"a locked drive smaller than the array's drives",
     {},
     {{kDrive4 + "coercedBlocks", "1048576"},
      {kDrive4 + "security/fdeCapable", "true"},
      {kDrive4 + "security/secured", "true"},
      {kDrive4 + "security/locked", "true"},
      {kDrive4 + "security/foreignKey", "true"}},
     {{&kReplace, 0x4E}, {&kRebuild, 0x4E}, {&kCopyback, 0x4E}}},
};

// A refused drive changes nothing and logs nothing; a taken one joins the array.
class RowRule : public PdCmd {
protected:
    void joinUnderEachCondition(const Join& join) {
        for (const Condition& cond : kConditions)
            for (const auto& [request, status] : cond.answers) {
                if (request != &join) continue;
                SCOPED_TRACE(cond.name);
                SetUp();
                for (const auto& args : join.setup) make(args);
                for (const auto& args : cond.commands) make(args);
                for (const auto& [pointer, value] : cond.sets) set(pointer, value);
                const Json before = show("/controllers/0");
                RunResult r = tarnix(join.command);
                const int code = status != 0 && join.refusedExit >= 0 ? join.refusedExit : status;
                EXPECT_EQ(r.out, screen(status == 0 ? join.taken : join.refused, code));
                EXPECT_EQ(r.code, code);
                const Json after = show("/controllers/0");
                if (status != 0) {
                    for (const char* key : {"config", "drives", "backgroundOps"})
                        EXPECT_EQ(after[key], before[key]) << key;
                    EXPECT_EQ(after["events"]["nextSeq"], before["events"]["nextSeq"]);
                } else {
                    EXPECT_EQ(driveState(4), join.stateTaken);
                }
            }
    }
};

TEST_F(RowRule, AMissingRowIsReplacedByADriveThatMayTakeIt) { joinUnderEachCondition(kReplace); }
TEST_F(RowRule, AnOfflineMemberIsRebuiltWhenItMayTakeItsRow) { joinUnderEachCondition(kRebuild); }
TEST_F(RowRule, AReconstructionAddsDrivesThatMayTakeARow) { joinUnderEachCondition(kRecon); }
TEST_F(RowRule, ANewVirtualDriveTakesNoDriveAtWork) { joinUnderEachCondition(kCreate); }
TEST_F(RowRule, ACopybackDestinationMayTakeTheSourcesRow) { joinUnderEachCondition(kCopyback); }
TEST_F(RowRule, AHotSpareIsNoDriveAtWorkForeignOrLocked) { joinUnderEachCondition(kSpare); }
TEST_F(RowRule, AJbodIsNoDriveAtWorkForeignOrLocked) { joinUnderEachCondition(kJbod); }

// A drive joins the array as it will be with the drives named before it: two that each
// mix with the members may not mix with each other.
TEST_F(RowRule, DrivesAReconstructionAddsMixWithEachOtherToo) {
    make({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    set("/controllers/0/info/ssdHddMix", "true");
    set("/controllers/0/drives/4/media", "SSD");
    set("/controllers/0/drives/5/media", "SSD");
    set("/controllers/0/drives/5/interface", "SATA");
    const std::vector<std::string> both = {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:4,252:5]", "-L0", "-a0"};
    EXPECT_EQ(tarnix(both).out, screen("Failed to Start Reconstruction of Virtual Drive.\n", 3));
    EXPECT_EQ(driveState(4), 0);
    EXPECT_EQ(driveState(5), 0);
    set("/controllers/0/info/ssdSasSataMix", "true");
    EXPECT_EQ(tarnix(both).out, screen("Start Reconstruction of Virtual Drive Success.\n", 0));
    EXPECT_EQ(driveState(4), 24);
    EXPECT_EQ(driveState(5), 24);
}

// A drive joins the whole virtual drive: in a RAID 10 a new member must mix with the
// drives of the other span too.
TEST_F(RowRule, ARowOfOneSpanMixesWithTheOtherSpans) {
    make({"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"});
    make({"-PDOffline", "-PhysDrv[252:3]", "-a0"});
    make({"-PdMarkMissing", "-PhysDrv[252:3]", "-a0"});
    // The span that lost a drive is SATA; the other is SAS.
    set("/controllers/0/drives/2/interface", "SATA");
    set("/controllers/0/drives/4/interface", "SATA");
    const std::vector<std::string> replace = {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array1", "-row1", "-a0"};
    EXPECT_EQ(tarnix(replace).out, screen("Adapter: 0: Failed to replace Missing PD at Array 1, Row 1.\n", 3));
    set("/controllers/0/info/hddSasSataMix", "true");
    EXPECT_EQ(tarnix(replace).out, screen("Adapter: 0: Missing PD at Array 1, Row 1 is replaced.\n", 0));
}

// A virtual drive is secure when any virtual drive of its array is.
TEST_F(RowRule, AnArrayIsSecureWithAnyOfItsVirtualDrives) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-sz100", "-a0"});
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-sz100", "-a0"});
    make({"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"});
    make({"-PDOffline", "-PhysDrv[252:1]", "-a0"});
    make({"-PdMarkMissing", "-PhysDrv[252:1]", "-a0"});
    // The secure virtual drive of another array counts for that array alone.
    set("/controllers/0/config/virtualDrives/2/encryption", "1");
    const std::vector<std::string> replace = {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row1", "-a0"};
    set("/controllers/0/config/virtualDrives/1/encryption", "1");
    EXPECT_EQ(tarnix(replace).out, screen("Adapter: 0: Failed to replace Missing PD at Array 0, Row 1.\n", 0x50));
    // A virtual drive that says nothing of its encryption is not secure.
    editState(dir_, [](Json& s) { s["controllers"][0]["config"]["virtualDrives"][1].erase("encryption"); });
    EXPECT_EQ(tarnix(replace).out, screen("Adapter: 0: Missing PD at Array 0, Row 1 is replaced.\n", 0));
}

// The drill as an administrator runs it: a 1.1 TB disk may not take the row of a
// mirror of 3.638 TB disks.
TEST(RowRuleDrill, ASmallerDriveDoesNotReplaceAMissingMemberOfALargerArray) {
    TempDir dir;
    ASSERT_EQ(runQuarnsim(dir, {"init", "--enclosures", "1", "--drives", "12", "--direct", "0", "--kinds", "mix"}).code,
              0);
    ASSERT_EQ(runTarnix(dir, {"-CfgLdAdd", "-r1[252:4,252:10]", "-a0"}).code, 0);
    ASSERT_EQ(runQuarnsim(dir, {"drive", "fail", "252:4"}).code, 0);
    ASSERT_EQ(runTarnix(dir, {"-PdMarkMissing", "-PhysDrv[252:4]", "-a0"}).code, 0);
    RunResult r = runTarnix(dir, {"-PdReplaceMissing", "-PhysDrv[252:6]", "-Array0", "-row0", "-a0"});
    EXPECT_EQ(r.out, std::string("\r                                     \n") +
                         "Adapter: 0: Failed to replace Missing PD at Array 0, Row 0.\n" + exitCodeLine(0x0D));
    EXPECT_EQ(r.code, 0x0D);
    EXPECT_EQ(showState(dir, "/controllers/0/config/arrays/0/drives"), (Json{65535, 18}));
    RunResult info = runTarnix(dir, {"-LDInfo", "-L0", "-a0"});
    EXPECT_NE(info.out.find("Size                : 3.638 TB\n"), std::string::npos) << info.out;
}

// Hot spares that may not take the failed member's row stay spares and the virtual drive
// stays degraded.
TEST(RowRuleDrill, HotSparesThatMayNotTakeTheRowStaySpares) {
    struct Case {
        const char* name;
        std::vector<std::string> init;
        std::vector<std::vector<std::string>> commands;
        std::vector<std::pair<std::string, std::string>> sets;
        std::string fail;
        std::vector<int> spares;  // drive indexes that must stay hot spares
    } cases[] = {
        {"a 1.2 TB spare for a mirror of 3.638 TB disks",
         {"--drives", "12", "--kinds", "mix"},
         {{"-CfgLdAdd", "-r1[252:4,252:10]", "-a0"}, {"-PDHSP", "-Set", "-PhysDrv[252:0]", "-a0"}},
         {},
         "252:4",
         {0}},
        {"a solid-state global spare and a SATA dedicated one for a mirror of SAS disks",
         {"--drives", "8", "--kinds", "sas-hdd", "--size", "2000000"},
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
          {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"},
          {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:3]", "-a0"}},
         {{"/controllers/0/drives/2/media", "SSD"}, {"/controllers/0/drives/3/interface", "SATA"}},
         "252:1",
         {2, 3}},
        {"a spare that cannot encrypt for a secure mirror",
         {"--drives", "8", "--kinds", "sas-hdd", "--size", "2000000"},
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"}},
         {{"/controllers/0/config/virtualDrives/0/encryption", "1"}},
         "252:1",
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> init = {"init", "--enclosures", "1", "--direct", "0"};
        init.insert(init.end(), c.init.begin(), c.init.end());
        ASSERT_EQ(runQuarnsim(dir, init).code, 0);
        for (const auto& args : c.commands) ASSERT_EQ(runTarnix(dir, args).code, 0);
        for (const auto& [pointer, value] : c.sets) ASSERT_EQ(runQuarnsim(dir, {"set", pointer, value}).code, 0);
        ASSERT_EQ(runQuarnsim(dir, {"drive", "fail", c.fail}).code, 0);
        ASSERT_EQ(runQuarnsim(dir, {"clock", "+7200"}).code, 0);
        EXPECT_EQ(showState(dir, "/controllers/0/config/virtualDrives/0/state"), 2);
        for (int s : c.spares)
            EXPECT_EQ(showState(dir, "/controllers/0/drives/" + std::to_string(s) + "/state"), 2) << "drive " << s;
    }
}

}  // namespace

}  // namespace rowrule_join_test
