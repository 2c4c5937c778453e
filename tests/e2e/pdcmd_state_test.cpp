// Drive state commands on the simulator: offline, online, mark missing, get
// missing, locate, make good and JBOD.
#include "tests/e2e/pdcmd_fixture.h"

namespace pdcmd_state_test {

namespace {

// Runs state commands on simulated drives and compares screen text, exit code and the resulting
// drive states. Most cases are rows of one table, each with its own setup commands, so a case
// never builds on the one before it. The JBOD conversion limit and the missing-drive list have
// tests of their own, because they need edits to the simulator's state or several commands in
// sequence. Setup goes through the same command line as the tested command, except where a row
// names the simulator tool.
const std::vector<std::string> kRaid1 = {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"};
// Drives become JBOD only with the controller's JBOD setting on.
const std::vector<std::string> kJbodOn = {"-AdpSetProp", "-EnableJBOD", "1", "-a0"};
// Works only after kJbodOn, so setups list the two in that order; with the setting off the same
// command is refused and the drive stays in state 0.
const std::vector<std::string> kJbod3 = {"-PDMakeJBOD", "-PhysDrv[252:3]", "-a0"};

TEST_F(PdCmd, StateChangesTable) {
    // A row holds name, setup commands, command, expected text, exit code and pairs of slot and
    // state. Drives in a list are handled in order until one fails, and earlier changes stay:
    // 252:1,252:30 leaves slot 1 offline (16) and still exits with 1, while 252:5,252:0 stops at
    // slot 5 and leaves slot 0 online (24).
    const std::vector<PdCase> cases = {
        {"offline member",
         {kRaid1},
         {"-PDOffline", "-PhysDrv[252:1]", "-a0"},
         "Adapter: 0: EnclId-252 SlotId-1 state changed to OffLine.\n",
         0,
         {{1, 16}, {0, 24}}},
        {"offline twice",
         {kRaid1, {"-PDOffline", "-PhysDrv[252:1]", "-a0"}},
         {"-PDOffline", "-PhysDrv[252:1]", "-a0"},
         "Adapter: 0: Failed to change PD state at EnclId-252 SlotId-1.\n",
         1,
         {{1, 16}}},
        {"offline refused for a free drive",
         {},
         {"-PDOffline", "-PhysDrv[252:4]", "-a0"},
         "Adapter: 0: Failed to change PD state at EnclId-252 SlotId-4.\n",
         1,
         {{4, 0}}},
        {"online again",
         {kRaid1, {"-PDOffline", "-PhysDrv[252:1]", "-a0"}},
         {"-PDOnline", "-PhysDrv[252:1]", "-a0"},
         "EnclId-252 SlotId-1 state changed to OnLine.\n",
         0,
         {{1, 24}}},
        {"first drive fails, second untouched",
         {kRaid1},
         {"-PDOnline", "-PhysDrv[252:5,252:0]", "-a0"},
         "Adapter: 0: Failed to change PD state at EnclId-252 SlotId-5.\n",
         1,
         {{5, 0}, {0, 24}}},
        {"drive not found after a changed one",
         {kRaid1},
         {"-PDOffline", "-PhysDrv[252:1,252:30]", "-a0"},
         "Adapter: 0: EnclId-252 SlotId-1 state changed to OffLine.\n"
         "Adapter 0: Device at Enclosure - 252, Slot - 30 is not found.\n",
         1,
         {{1, 16}}},
        {"mark missing",
         {kRaid1, {"-PDOffline", "-PhysDrv[252:1]", "-a0"}},
         {"-PdMarkMissing", "-PhysDrv[252:1]", "-a0"},
         "EnclId-252 SlotId-1 is marked Missing.\n",
         0,
         {{1, 1}}},
        {"mark missing needs an offline member",
         {kRaid1},
         {"-PdMarkMissing", "-PhysDrv[252:1]", "-a0"},
         "Adapter: 0: Failed to change PD state at EnclId-252 SlotId-1.\n",
         50,
         {{1, 24}}},
        {"locate start by default",
         {},
         {"-PdLocate", "-PhysDrv[252:3]", "-a0"},
         "Adapter: 0: Device at EnclId-252 SlotId-3  -- PD Locate Start Command was successfully sent to Firmware \n",
         0,
         {}},
        {"locate stop",
         {},
         {"-PdLocate", "-stop", "-PhysDrv[252:3]", "-a0"},
         "Adapter: 0: Device at EnclId-252 SlotId-3  -- PD Locate Stop Command was successfully sent to Firmware \n",
         0,
         {}},
        // The firmware's status of a failed locate request is the exit code.
        {"locate refused by the firmware",
         {{"quarnsim", "fault", "0x02070100", "12"}},
         {"-PdLocate", "-PhysDrv[252:3]", "-a0"},
         "Adapter: 0: Physical Device at EnclId-252 SlotId-3 could not be located\n",
         12,
         {}},
        {"make JBOD",
         {kJbodOn},
         {"-PDMakeJBOD", "-PhysDrv[252:3]", "-a0"},
         "Adapter: 0: EnclId-252 SlotId-3 state changed to JBOD.\n",
         0,
         {{3, 64}}},
        {"make JBOD refused with the JBOD setting off",
         {},
         {"-PDMakeJBOD", "-PhysDrv[252:3]", "-a0"},
         "Adapter: 0: Failed to change PD state at EnclId-252 SlotId-3.\n",
         1,
         {{3, 0}}},
        {"make JBOD twice",
         {kJbodOn, kJbod3},
         {"-PDMakeJBOD", "-PhysDrv[252:3]", "-a0"},
         "Adapter: 0: Failed to change PD state at EnclId-252 SlotId-3.\n",
         1,
         {{3, 64}}},
        {"make JBOD refused for a member",
         {kJbodOn, kRaid1},
         {"-PDMakeJBOD", "-PhysDrv[252:0]", "-a0"},
         "Adapter: 0: Failed to change PD state at EnclId-252 SlotId-0.\n",
         1,
         {{0, 24}}},
        {"make good of a JBOD needs -Force",
         {kJbodOn, kJbod3},
         {"-PDMakeGood", "-PhysDrv[252:3]", "-a0"},
         "To prevent data loss and adverse effect on system, please stop all the IOs to this drive.If it is a file "
         "system drive, please unmount it.\n\n use -force option if you are sure to perform this operation\n",
         1,
         {{3, 64}}},
        {"make good forced",
         {kJbodOn, kJbod3},
         {"-PDMakeGood", "-PhysDrv[252:3]", "-Force", "-a0"},
         "Adapter: 0: EnclId-252 SlotId-3 state changed to Unconfigured-Good.\n",
         0,
         {{3, 0}}},
        {"make good of a good drive",
         {},
         {"-PDMakeGood", "-PhysDrv[252:3]", "-a0"},
         "Adapter: 0: Failed to change PD state at EnclId-252 SlotId-3.\n",
         1,
         {{3, 0}}},
    };
    for (const PdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once before the body; calling it again per row
        // keeps drives changed by earlier rows out of this one. Rows with an empty setup expect
        // free drives in state 0 and depend on that.
        SetUp();
        for (const auto& s : c.setup) {
            // A first word of quarnsim marks a simulator command, such as an injected fault; other
            // setups are commands of the tool under test.
            if (s[0] != "quarnsim") {
                make(s);
            } else {
                // The marker word is dropped before the call. A failed setup ends the whole test
                // here, so the later rows do not run.
                ASSERT_EQ(0, runQuarnsim(dir_, {s.begin() + 1, s.end()}).code);
            }
        }
        RunResult r = tarnix(c.command);
        EXPECT_EQ(screen(c.text, c.code), r.out);
        // The code is checked twice, once inside the printed text and once as the process's own
        // result, so the two cannot drift apart.
        EXPECT_EQ(c.code, r.code);
        // Failing rows list states too, to prove that a refused command changed nothing. The
        // locate rows list none.
        for (const auto& st : c.states) EXPECT_EQ(st.second, driveState(st.first)) << "slot " << st.first;
    }
}

TEST_F(PdCmd, JbodConversionLimitIsTheFirmwaresStatus) {
    make(kJbodOn);
    // The drive becomes JBOD before the allowance drops to 0, so the refusal can only concern the
    // way back.
    make(kJbod3);
    set("/controllers/0/jbodConversionsLeft", "0");
    // Without -Force the command would stop at its data loss warning with code 1 and not reach the
    // limit.
    RunResult r = tarnix({"-PDMakeGood", "-PhysDrv[252:3]", "-Force", "-a0"});
    EXPECT_EQ(screen("The drive cannot be converted from JBOD to Unconfigured Good because, Maximum allowed drive "
                     "conversion has been reached. \n",
                     95),
              r.out);
    EXPECT_EQ(95, r.code);
    // The refused conversion leaves the drive a JBOD.
    EXPECT_EQ(64, driveState(3));
}

TEST_F(PdCmd, GetMissingListsEmptyRows) {
    // No virtual drive: nothing printed.
    EXPECT_EQ(screen("", 0), tarnix({"-PdGetMissing", "-a0"}).out);
    // With a complete mirror there is an array to look at but no gap, which gives a message
    // instead of silence.
    make(kRaid1);
    EXPECT_EQ(screen("    Adapter 0 - No Missing Drive is Found.\n", 0), tarnix({"-PdGetMissing", "-a0"}).out);
    // This second mirror is array 1 and slot 3 is its second drive, so the gap shows up as array
    // 1, row 1.
    make({"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"});
    make({"-PDOffline", "-PhysDrv[252:3]", "-a0"});
    // Must follow the offline command, since an online member cannot be marked missing.
    make({"-PdMarkMissing", "-PhysDrv[252:3]", "-a0"});
    EXPECT_EQ(screen("    Adapter 0 - Missing Physical drives\n\n"
                     "    No.   Array   Row   Size Expected\n"
                     "    0     1       1     768 MB\n",
                     0),
              tarnix({"-PdGetMissing", "-a0"}).out);
    // The second virtual drive now runs on one half of its mirror and reports state 2.
    EXPECT_EQ(2, vdState(1));
}

}  // namespace

namespace {

// Expected size in MB: the array's per-drive sectors / 2048.
TEST_F(PdCmd, GetMissingShowsTheExpectedSize) {
    make({"-CfgLdAdd", "-r5[252:0,252:1,252:2,252:3]", "-a0"});
    // The state is edited directly to pick a size and a gap freely, without taking a drive offline
    // first.
    editState(dir_, [](nlohmann::json& s) {
        nlohmann::json& a = s["controllers"][0]["config"]["arrays"][0];
        // 65535 stands for an empty position; at index 2 it must be listed as row 2.
        a["drives"][2] = 65535;
        // 0x20000000 is 536870912 sectors, and divided by 2048 that gives the 262144 MB expected
        // below.
        a["sizeBlocks"] = 0x20000000;
        // The removed member gets the state that marking it missing leaves behind, so drive and
        // array agree.
        s["controllers"][0]["drives"][2]["state"] = 1;
    });
    EXPECT_EQ(screen("    Adapter 0 - Missing Physical drives\n\n"
                     "    No.   Array   Row   Size Expected\n"
                     "    0     0       2     262144 MB\n",
                     0),
              tarnix({"-PdGetMissing", "-a0"}).out);
}

}  // namespace

}  // namespace pdcmd_state_test
