// Hot spares on the simulator: global and dedicated, affinity and
// revertibility, removal and the refusals.
#include "tests/e2e/pdcmd_fixture.h"

namespace pdcmd_hsp_test {

namespace {

TEST_F(PdCmd, HotSpareTable) {
    // Array 0 sits on slots 0 and 1 and array 1 on slots 2 and 3, which leaves slots 4 to 7 free
    // to become spares. Rows that take only twoArrays[0] have a single array, so -Array1 is the
    // first number past the end.
    const std::vector<std::vector<std::string>> twoArrays = {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
                                                             {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"}};
    // The state column proves the refusals as much as the text does. Cut to 8 bits, 256 would
    // become 0 and 257 would become 1, both existing arrays, and slot 5 would end as a spare with
    // state 2; the rows expect 0. In the last row the command exits with 12, but slot 4 must still
    // read 2, as the first drive is not undone.
    const std::vector<PdCase> cases = {
        {"global",
         twoArrays,
         {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
         "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-4 as Hot Spare Success.\n",
         0,
         {{4, 2}}},
        {"dedicated to the second array",
         twoArrays,
         {"-PDHSP", "-Set", "-Dedicated", "-Array1", "-EnclAffinity", "-nonRevertible", "-PhysDrv[252:5]", "-a0"},
         "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-5 as Hot Spare Success.\n",
         0,
         {{5, 2}}},
        {"array beyond the configuration",
         twoArrays,
         {"-PDHSP", "-Set", "-Dedicated", "-Array5", "-PhysDrv[252:5]", "-a0"},
         "Adapter #0: Failed to Perform PD hotspare Operation.\n",
         9,
         {{5, 0}}},
        {"array just beyond the only one",
         {twoArrays[0]},
         {"-PDHSP", "-Set", "-Dedicated", "-Array1", "-PhysDrv[252:5]", "-a0"},
         "Adapter #0: Failed to Perform PD hotspare Operation.\n",
         9,
         {{5, 0}}},
        // A number whose low 8 bits name an array is refused whole, as any array past the last.
        {"array 256, which would wrap to array 0",
         {twoArrays[0]},
         {"-PDHSP", "-Set", "-Dedicated", "-Array256", "-PhysDrv[252:5]", "-a0"},
         "Adapter #0: Failed to Perform PD hotspare Operation.\n",
         9,
         {{5, 0}}},
        {"array 257, which would wrap to the second array",
         twoArrays,
         {"-PDHSP", "-Set", "-Dedicated", "-Array257", "-PhysDrv[252:5]", "-a0"},
         "Adapter #0: Failed to Perform PD hotspare Operation.\n",
         9,
         {{5, 0}}},
        {"array member",
         twoArrays,
         {"-PDHSP", "-Set", "-PhysDrv[252:0]", "-a0"},
         "Adapter #0: Failed to Perform PD hotspare Operation.\n",
         11,
         {{0, 24}}},
        {"no drive in the slot",
         twoArrays,
         {"-PDHSP", "-Set", "-PhysDrv[252:40]", "-a0"},
         "Adapter 0: Device at Enclosure - 252, Slot - 40 is not found.\n",
         12,
         {}},
        {"the enclosure's own position is not a disk",
         {},
         {"-PDHSP", "-Set", "-PhysDrv[252:255]", "-a0"},
         "Adapter #0: Failed to Perform PD hotspare Operation.\n",
         12,
         {}},
        {"remove",
         {{"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"}},
         {"-PDHSP", "-Rmv", "-PhysDrv[252:4]", "-a0"},
         "Adapter: 0: Remove Physical Drive at EnclId-252 SlotId-4 as Hot Spare Success.\n",
         0,
         {{4, 0}}},
        {"remove a drive that is no spare",
         {},
         {"-PDHSP", "-Rmv", "-PhysDrv[252:4]", "-a0"},
         "Adapter: 0: Remove Physical Drive at EnclId-252 SlotId-4 as Hot Spare Failed.\n",
         50,
         {{4, 0}}},
        {"second drive fails, first stays a spare",
         {},
         {"-PDHSP", "-Set", "-PhysDrv[252:4,252:40]", "-a0"},
         "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-4 as Hot Spare Success.\n"
         "Adapter 0: Device at Enclosure - 252, Slot - 40 is not found.\n",
         12,
         {{4, 2}}},
    };
    for (const PdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Initialises the simulator again for each row, on top of the run the test framework makes
        // before the test body. Without it the second row would try to build its arrays on slots 0
        // to 3 while the first row's arrays still hold them, and make() would fail.
        SetUp();
        // Set-up commands go through make(), so one that exits with anything but 0 is reported as
        // a failure of its own, apart from the command under test.
        for (const auto& s : c.setup) make(s);
        RunResult r = tarnix(c.command);
        EXPECT_EQ(screen(c.text, c.code), r.out);
        EXPECT_EQ(c.code, r.code);
        // A row with no states skips this check; the rows that name slot 40 or 255 alone do so,
        // having no disk whose state could be read.
        for (const auto& st : c.states) EXPECT_EQ(st.second, driveState(st.first)) << "slot " << st.first;
    }
}

// The spare record the firmware got: type bits, array references.
TEST_F(PdCmd, HotSpareRecordCarriesTypeAndArrays) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    make({"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"});
    // With no options the record must come out as global, without affinity and revertible; the
    // next command turns each of these the other way, so a field stuck at one value shows up in
    // one of the two records.
    make({"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"});
    make({"-PDHSP", "-Set", "-Dedicated", "-EnclAffinity", "-Array1", "-nonRevertible", "-PhysDrv[252:5]", "-a0"});
    // The whole list is compared, so an extra spare or field fails too. Slots 4 and 5 hold device
    // ids 12 and 13. The indexes 2 and 3 read further down count on these two spares being there.
    EXPECT_EQ((nlohmann::json{{{"affinity", false},
                               {"dedicatedTo", nlohmann::json::array()},
                               {"deviceId", 12},
                               {"revertible", true}},
                              {{"affinity", true}, {"dedicatedTo", {1}}, {"deviceId", 13}, {"revertible", false}}}),
              show("/controllers/0/config/spares"));
    // A spare for two arrays names both, in the order given.
    make({"-PDHSP", "-Set", "-Dedicated", "-Array1,0", "-PhysDrv[252:6]", "-a0"});
    EXPECT_EQ((nlohmann::json{1, 0}), show("/controllers/0/config/spares/2/dedicatedTo"));
    // Without the revertible capability every spare is non-revertible.
    set("/controllers/0/info/revertibleHotSpares", "false");
    // The same form of command gave slot 4 a revertible spare above; here nothing asks for
    // -nonRevertible, so the false can only come from the capability that was just switched off.
    make({"-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"});
    EXPECT_EQ(false, show("/controllers/0/config/spares/3/revertible").get<bool>());
}

// The drive record tells a global spare from a dedicated one: the summary names each, and
// only a global spare (like an unconfigured drive) has the emergency spare line.
TEST_F(PdCmd, AGlobalSpareIsShownAsOne) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    make({"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"});
    make({"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"});
    const std::string summary = tarnix({"-ShowSummary", "-a0"}).out;
    // Finds the slot's heading and then the first state label after it, and returns the rest of
    // that line; 21 steps over the label. The blank and line end after the number keep one slot's
    // heading from matching a longer number.
    const auto stateOf = [&summary](const std::string& slot) {
        const size_t at = summary.find("State              : ", summary.find("Slot " + slot + " \n"));
        return summary.substr(at + 21, summary.find('\n', at) - at - 21);
    };
    EXPECT_EQ(stateOf("4"), "Global HotSpare");
    EXPECT_EQ(stateOf("5"), "Dedicated HotSpare");
    // True only if the line is there and says NO, so a drive without the line gives false.
    const auto emergencyLine = [this](const std::string& slot) {
        const std::string out = tarnix({"-PDInfo", "-PhysDrv[252:" + slot + "]", "-a0"}).out;
        return out.find("Is Emergency Spare    : NO\n") != std::string::npos;
    };
    EXPECT_TRUE(emergencyLine("4"));
    EXPECT_FALSE(emergencyLine("5"));
    // Slot 6 was never configured and slot 0 is an array member: they are the controls for the two
    // spares.
    EXPECT_TRUE(emergencyLine("6"));
    EXPECT_FALSE(emergencyLine("0"));
}

// More array references than a spare record holds are refused before anything is sent.
TEST_F(PdCmd, HotSpareWithMoreThanSixteenArraysIsRefused) {
    std::string arrays = "-Array0";
    // Adds 16 more references to the first, 17 in all, one over the limit. Each names array 0,
    // which exists, so the count is the only reason left for a refusal.
    for (int k = 1; k < 17; ++k) arrays += ",0";
    std::vector<std::string> args = {"-PDHSP", "-Set", "-Dedicated", arrays, "-PhysDrv[252:4]", "-a0"};
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    std::map<std::string, std::string> env = {{"QUARNLIB_SIM_TRACE", dir_.file("trace")}};
    RunResult r = runTarnix(dir_, args, env);
    // The scanner echoes the separators of the number list.
    EXPECT_EQ(std::string(16, ',') + screen("Adapter #0: Failed to Perform PD hotspare Operation.\n", 1), r.out)
        << r.err;
    // Guards the next check: if tracing had not worked, the trace would be empty and finding no
    // 0x0404 command in it would prove nothing.
    EXPECT_FALSE(traceDcmds(dir_.read("trace")).empty());
    EXPECT_TRUE(traceDcmds(dir_.read("trace"), "0x0404").empty());
    EXPECT_EQ(0, driveState(4));
}

}  // namespace

}  // namespace pdcmd_hsp_test
