// Replacing a missing drive and preparing drives for removal.
#include "tests/e2e/pdcmd_fixture.h"

namespace pdcmd_missing_test {

namespace {

// RAID 1 on slots 0 and 1 whose row 1 lost its drive.
class PdMissing : public PdCmd {
protected:
    // The base set-up must come first, as it creates the disks the commands work on. The drive is
    // then taken offline before it is marked missing, and there is no spare that could take over
    // row 1, so the row stays empty for the tests to fill.
    void SetUp() override {
        PdCmd::SetUp();
        make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        make({"-PDOffline", "-PhysDrv[252:1]", "-a0"});
        make({"-PdMarkMissing", "-PhysDrv[252:1]", "-a0"});
    }
};

// The rows share one state without a reset, so the successful replacement has to come last: once
// row 1 is filled, the earlier refusals that name it would give another answer.
TEST_F(PdMissing, ReplaceMissingTable) {
    // Limits are kept at two levels. Row 2 parses, but a two-drive array has only rows 0 and 1, so
    // the command refuses it; row 32 is already refused by the parser. An array number past the
    // end gets the same text as a bad row. The states check that a refused replacement leaves slot
    // 4 at 0 and the configured slot 0 at 24.
    const std::vector<PdCase> cases = {
        {"row holds a drive",
         {},
         {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row0", "-a0"},
         "Adapter: 0: Physical drive in array 0 at row 0 is not missing.\n",
         1,
         {{4, 0}}},
        {"array out of range",
         {},
         {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array1", "-row1", "-a0"},
         "Adapter: 0: Row number specified is out of range.\n",
         1,
         {{4, 0}}},
        {"row out of range",
         {},
         {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row2", "-a0"},
         "Adapter: 0: Row number specified is out of range.\n",
         1,
         {{4, 0}}},
        {"row 32 does not parse",
         {},
         {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row32", "-a0"},
         "Failed to parse command. Use -h option for usage.\n",
         1,
         {}},
        {"array 128 does not parse, whatever the row",
         {},
         {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array200", "-row1", "-a0"},
         "Failed to parse command. Use -h option for usage.\n",
         1,
         {}},
        {"drive not in the list",
         {},
         {"-PdReplaceMissing", "-PhysDrv[252:40]", "-Array0", "-row1", "-a0"},
         "Adapter 0: Device at Enclosure - 252, Slot - 40 is not found.\n",
         1,
         {}},
        {"drive already configured",
         {},
         {"-PdReplaceMissing", "-PhysDrv[252:0]", "-Array0", "-row1", "-a0"},
         "Adapter: 0: Failed to replace Missing PD at Array 0, Row 1.\n",
         50,
         {{0, 24}}},
        {"replaced, only the first drive used",
         {},
         {"-PdReplaceMissing", "-PhysDrv[252:4,252:5]", "-Array0", "-row1", "-a0"},
         "Adapter: 0: Missing PD at Array 0, Row 1 is replaced.\n",
         0,
         {{4, 16}, {5, 0}}},
    };
    for (const PdCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = tarnix(c.command);
        EXPECT_EQ(screen(c.text, c.code), r.out);
        EXPECT_EQ(c.code, r.code);
        // After the last row slot 4 reads 16, not 24: the drive is a member again but offline, as
        // its data has yet to be rebuilt. Slot 5 stays at 0 because the command uses just the
        // first drive of its list.
        for (const auto& st : c.states) EXPECT_EQ(st.second, driveState(st.first)) << "slot " << st.first;
    }
    // Device 12 from slot 4 now stands in row 1, where device 9 was, and device 8 keeps row 0.
    EXPECT_EQ((nlohmann::json{8, 12}), show("/controllers/0/config/arrays/0/drives"));
    EXPECT_EQ(screen("    Adapter 0 - No Missing Drive is Found.\n", 0), tarnix({"-PdGetMissing", "-a0"}).out);
    // The new member is rebuilt like any offline member.
    EXPECT_EQ(screen("Started rebuild progress on device(Encl-252 Slot-4)\n", 0),
              tarnix({"-PDRbld", "-Start", "-PhysDrv[252:4]", "-a0"}).out);
}

TEST_F(PdMissing, ReplaceSendsRowAndArrayReference) {
    // The variable names the file for the simulator's trace, so that the test can look at what was
    // sent and not only at the resulting state.
    std::map<std::string, std::string> env = {{"QUARNLIB_SIM_TRACE", dir_.file("trace")}};
    RunResult r = runTarnix(dir_, {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row1", "-a0"}, env);
    ASSERT_EQ(0, r.code) << r.out;
    std::string trace = dir_.read("trace");
    // Exactly one replace command may go out; a repeated one would fail here even if the final
    // state were right.
    ASSERT_EQ(1u, traceDcmds(trace, "0x02080200").size());
    // Row 1 and array reference 0 share one word with the row in the upper half: 1 << 16 is
    // 0x00010000. The two numbers differ on purpose, as swapped halves would otherwise look the
    // same.
    EXPECT_NE(std::string::npos, trace.find("0x00010000")) << trace;
}

// Uses the plain fixture, since it needs an array with both members in place. Its slot 0 serves as
// the configured drive that must be refused.
TEST_F(PdCmd, PrepareForRemovalTable) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    // Order matters: preparing twice and undoing twice are refused only because the step before
    // has already made the change. A drive that is not there ends with code 1 and its own text,
    // while a refusal of an existing drive gives 50.
    const std::vector<PdCase> steps = {
        {"prepare", {}, {"-PdPrpRmv", "-PhysDrv[252:4]", "-a0"}, "\nPrepare for removal Success\n", 0, {}},
        {"prepare twice",
         {},
         {"-PdPrpRmv", "-PhysDrv[252:4]", "-a0"},
         "\nAdapter: 0: Prepare for removal Failed\n",
         50,
         {}},
        {"undo", {}, {"-PdPrpRmv", "-UnDo", "-PhysDrv[252:4]", "-a0"}, "\nUndo Prepare for removal Success\n", 0, {}},
        {"undo twice",
         {},
         {"-PdPrpRmv", "-UnDo", "-PhysDrv[252:4]", "-a0"},
         "\nAdapter: 0: Undo Prepare for removal Failed\n",
         50,
         {}},
        {"a configured drive",
         {},
         {"-PdPrpRmv", "-PhysDrv[252:0]", "-a0"},
         "\nAdapter: 0: Prepare for removal Failed\n",
         50,
         {}},
        {"no drive there",
         {},
         {"-PdPrpRmv", "-PhysDrv[252:40]", "-a0"},
         "Adapter #0: Failed to Perform prepare for removal Operation.\n",
         1,
         {}},
    };
    for (const PdCase& c : steps) {
        SCOPED_TRACE(c.name);
        RunResult r = tarnix(c.command);
        EXPECT_EQ(screen(c.text, c.code), r.out);
        EXPECT_EQ(c.code, r.code);
    }
    // Undo has to leave the drive spinning again, which the printed success alone does not show.
    EXPECT_EQ(true, show("/controllers/0/drives/4/spunUp").get<bool>());
}

}  // namespace

namespace {

// Both controllers' records read the one shared drive list in full.
TEST_F(PdCmd, PrepareForRemovalOnTwoControllers) {
    // Replaces the single-controller state from SetUp with two controllers over the same kind of
    // disks; the slots used below exist on both.
    RunResult init = runQuarnsim(dir_, {"init", "--controllers", "2", "--enclosures", "1", "--drives", "8", "--direct",
                                        "0", "--kinds", "sas-hdd"});
    ASSERT_EQ(0, init.code) << init.err;
    // Two drives on two adapters make four success lines. If the first adapter used up the drive
    // list, the second would print fewer and its drives would stay unprepared.
    RunResult r = tarnix({"-PdPrpRmv", "-PhysDrv[252:4,252:5]", "-a0,1"});
    // The scanner echoes the separator of the adapter list.
    EXPECT_EQ("," + screen("\nPrepare for removal Success\n\nPrepare for removal Success\n"
                           "\nPrepare for removal Success\n\nPrepare for removal Success\n",
                           0),
              r.out);
    // Reads all four flags from the state, since the four printed lines are alike and do not tell
    // which drive or controller each belongs to.
    for (int c = 0; c < 2; ++c)
        for (int slot : {4, 5})
            EXPECT_EQ(true, show("/controllers/" + std::to_string(c) + "/drives/" + std::to_string(slot) +
                                 "/preparedForRemoval")
                                .get<bool>());
}

}  // namespace

}  // namespace pdcmd_missing_test
