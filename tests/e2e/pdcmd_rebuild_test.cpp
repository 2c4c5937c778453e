// The life of a failed drive, and the rebuild and clear commands.
#include "tests/e2e/pdcmd_fixture.h"

namespace pdcmd_rebuild_test {

namespace {

// Asks for the spare's slot, not the failed one, because the rebuild runs on the drive that took
// over the row. The same command is repeated as the clock moves.
const std::vector<std::string> kShowSpare = {"-PDRbld", "-ShowProg", "-PhysDrv[252:2]", "-a0"};

// RAID 1 on slots 0 and 1 with slot 2 as its hot spare; slot 1 fails, the spare
// rebuilds (3600 seconds on the virtual clock) and the virtual drive is optimal again.
TEST_F(PdCmd, FailedDriveIsRebuiltOntoTheHotSpare) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-Hsp[252:2]", "-a0"});
    EXPECT_EQ(2, driveState(2));
    // No rebuild command follows: taking the drive offline is enough to start the rebuild when a
    // spare is present.
    EXPECT_EQ(screen("Adapter: 0: EnclId-252 SlotId-1 state changed to OffLine.\n", 0),
              tarnix({"-PDOffline", "-PhysDrv[252:1]", "-a0"}).out);
    // The spare took the failed drive's row and rebuilds; the failed drive left the array.
    EXPECT_EQ(20, driveState(2));
    // The failed drive reads 1 here, whereas in the tests without a spare it keeps its row and
    // reads 16. The virtual drive reads 2 while it lacks a full copy and 3 once it is optimal.
    EXPECT_EQ(1, driveState(1));
    EXPECT_EQ(2, vdState(0));
    // Device 10 is slot 2 and stands in the second place, the row device 9 had. The spare list is
    // empty, as the spare has been used up.
    EXPECT_EQ((nlohmann::json{8, 10}), show("/controllers/0/config/arrays/0/drives"));
    EXPECT_EQ(nlohmann::json::array(), show("/controllers/0/config/spares"));
    EXPECT_EQ(screen("Rebuild Progress on Device at Enclosure 252, Slot 2 Completed 0% in 0 Minutes.\n", 0),
              tarnix(kShowSpare).out);
    // 125 of 3600 seconds is 3.47 percent, shown as 3, and 125 seconds is 2 full minutes.
    clock(125);
    EXPECT_EQ(screen("Rebuild Progress on Device at Enclosure 252, Slot 2 Completed 3% in 2 Minutes.\n", 0),
              tarnix(kShowSpare).out);
    // Brings the total to 125 + 1675 = 1800 seconds. On a scale that ends at 65535, 32767 is
    // 49.998 percent, so cutting gives 49 where rounding would give 50.
    clock(1675);  // half way: progress 32767 shows 49 percent
    EXPECT_EQ(screen("Rebuild Progress on Device at Enclosure 252, Slot 2 Completed 49% in 30 Minutes.\n", 0),
              tarnix(kShowSpare).out);
    // Completes the 3600 seconds. A finished rebuild is reported as no rebuild at all, still with
    // code 0, so the states below are what prove that it succeeded.
    clock(1800);
    EXPECT_EQ(screen("Device(Encl-252 Slot-2) is not in rebuild process\n", 0), tarnix(kShowSpare).out);
    EXPECT_EQ(24, driveState(2));
    EXPECT_EQ(3, vdState(0));
    RunResult info = tarnix({"-LDInfo", "-L0", "-a0"});
    EXPECT_NE(std::string::npos, info.out.find("State               : Optimal\n")) << info.out;
}

// There is no spare, so slot 1 keeps its row when it goes offline and can be rebuilt in place. The
// steps build on each other, and the PDID of 9 in the texts is the device in slot 1.
TEST_F(PdCmd, RebuildSuspendResumeAndStop) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    make({"-PDOffline", "-PhysDrv[252:1]", "-a0"});
    // Exit codes do not follow the wording: suspending twice is "not allowed" but gives 0, while a
    // refused start or stop gives 50. A refused drive lets the command go on to the next, but an
    // unknown one ends it, so slot 1 prints no progress after slot 9 although it is rebuilding.
    const std::vector<PdCase> steps = {
        {"start",
         {},
         {"-PDRbld", "-Start", "-PhysDrv[252:1]", "-a0"},
         "Started rebuild progress on device(Encl-252 Slot-1)\n",
         0,
         {{1, 20}}},
        {"start again is refused",
         {},
         {"-PDRbld", "-Start", "-PhysDrv[252:1]", "-a0"},
         "Cannot Rebuild Physical Drive at Enclosure - 252, Slot - 1.\n",
         50,
         {{1, 20}}},
        {"suspend (no line end)",
         {},
         {"-PDRbld", "-Suspend", "-PhysDrv[252:1]", "-a0"},
         "PD Rebuild Suspend Operation is Successfull. PDID= 9",
         0,
         {}},
        {"suspended progress",
         {},
         {"-PDRbld", "-ShowProg", "-PhysDrv[252:1]", "-a0"},
         "PD-Rebuild is in Suspend Stage\n",
         0,
         {}},
        {"suspend again is not allowed",
         {},
         {"-PDRbld", "-Suspend", "-PhysDrv[252:1]", "-a0"},
         "PD Rebuild Suspend Operation is not allowed. PDID= 9",
         0,
         {}},
        {"resume",
         {},
         {"-PDRbld", "-Resume", "-PhysDrv[252:1]", "-a0"},
         "PD Rebuild Resume Operation is Successfull. PDID= 9",
         0,
         {}},
        {"stop",
         {},
         {"-PDRbld", "-Stop", "-PhysDrv[252:1]", "-a0"},
         "Stopped rebuild progress on device(Encl-252 Slot-1)\n",
         0,
         {{1, 16}}},
        {"stop a drive not rebuilding",
         {},
         {"-PDRbld", "-Stop", "-PhysDrv[252:1]", "-a0"},
         "Device at Enclosure - 252, Slot - 1 is not in Rebuild state.\n",
         50,
         {{1, 16}}},
        // A refused drive does not end the command: the last drive decides the exit code.
        {"refused then started",
         {},
         {"-PDRbld", "-Start", "-PhysDrv[252:0,252:1]", "-a0"},
         "Cannot Rebuild Physical Drive at Enclosure - 252, Slot - 0.\n"
         "Started rebuild progress on device(Encl-252 Slot-1)\n",
         0,
         {{0, 24}, {1, 20}}},
        {"unknown drive ends the command",
         {},
         {"-PDRbld", "-ShowProg", "-PhysDrv[252:9,252:1]", "-a0"},
         "Adapter 0: Device at Enclosure - 252, Slot - 9 is not found.\n",
         1,
         {}},
        {"progress display is silent", {}, {"-PDRbld", "-ProgDsply", "-PhysDrv[252:1]", "-a0"}, "", 0, {}},
        {"missing drive, enclosure resolved",
         {},
         {"-PDRbld", "-ShowProg", "-PhysDrv[?:40]", "-a0"},
         "Adapter 0: Device at Enclosure - 252, Slot - 40 is not found.\n",
         1,
         {}},
    };
    for (const PdCase& c : steps) {
        SCOPED_TRACE(c.name);
        RunResult r = tarnix(c.command);
        EXPECT_EQ(screen(c.text, c.code), r.out);
        EXPECT_EQ(c.code, r.code);
        // Refused steps list the state as well, to show that they changed nothing: a second start
        // leaves 20 and a stop without a rebuild leaves 16.
        for (const auto& st : c.states) EXPECT_EQ(st.second, driveState(st.first)) << "slot " << st.first;
    }
}

// A status without a line of its own never reads as a success: start and stop
// take their failure lines, and the drive keeps its state.
TEST_F(PdCmd, RebuildStartAndStopRefusedWithAnotherStatus) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    make({"-PDOffline", "-PhysDrv[252:1]", "-a0"});
    // The last argument limits the fault to one use, which is why the second start below succeeds
    // without the fault being cleared. Status 3 stands apart from the 50 of an ordinary refusal
    // and must come through as the exit code, with the usual failure text.
    ASSERT_EQ(0, runQuarnsim(dir_, {"fault", "0x02040100", "3", "1"}).code);
    RunResult r = tarnix({"-PDRbld", "-Start", "-PhysDrv[252:1]", "-a0"});
    EXPECT_EQ(screen("Cannot Rebuild Physical Drive at Enclosure - 252, Slot - 1.\n", 3), r.out);
    EXPECT_EQ(16, driveState(1));
    // A real start, so that the stop below meets a running rebuild and can fail only through its
    // own fault.
    make({"-PDRbld", "-Start", "-PhysDrv[252:1]", "-a0"});
    ASSERT_EQ(0, runQuarnsim(dir_, {"fault", "0x02040200", "3", "1"}).code);
    r = tarnix({"-PDRbld", "-Stop", "-PhysDrv[252:1]", "-a0"});
    EXPECT_EQ(screen("Device at Enclosure - 252, Slot - 1 is not in Rebuild state.\n", 3), r.out);
    EXPECT_EQ(20, driveState(1));
}

TEST_F(PdCmd, RebuildSuspendNeedsTheCapability) {
    set("/controllers/0/info/suspendResume", "false");
    // Unlike the copyback command, which gives 1 for this refusal, the rebuild command exits with
    // 0, and its text has no line end.
    RunResult r = tarnix({"-PDRbld", "-Suspend", "-PhysDrv[252:1]", "-a0"});
    EXPECT_EQ(screen("FW not Supported BG Suspend Resume Operations.", 0), r.out);
}

TEST_F(PdCmd, ClearTable) {
    // Makes slot 0 a member, so that clearing it is refused; slot 3 stays free and is the drive
    // that gets cleared.
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    // A clear takes twice as long as a rebuild: 49 percent after 3600 seconds means 7200 in all.
    // In the refused step slot 4 comes after the member and must not be started, as the first
    // refusal ends this command.
    const std::vector<PdCase> steps = {
        {"idle",
         {},
         {"-PDClear", "-ShowProg", "-PhysDrv[252:3]", "-a0"},
         "Device(Encl-252 Slot-3) is not in clear process\n",
         0,
         {}},
        {"start",
         {},
         {"-PDClear", "-Start", "-PhysDrv[252:3]", "-a0"},
         "Started clear progress on device(Encl-252 Slot-3)\n",
         0,
         {}},
        {"member refused, command ends",
         {},
         {"-PDClear", "-Start", "-PhysDrv[252:0,252:4]", "-a0"},
         "Failed to start clear progress on device(Encl-252 Slot-0)\n",
         50,
         {}},
        {"progress",
         {{"quarnsim"}},
         {"-PDClear", "-ShowProg", "-PhysDrv[252:3]", "-a0"},
         "Clear Progress on Device at Enclosure 252, Slot 3 Completed 49% in 60 Minutes.\n",
         0,
         {}},
        {"stop",
         {},
         {"-PDClear", "-Stop", "-PhysDrv[252:3]", "-a0"},
         "Stopped clear progress on device(Encl-252 Slot-3)\n",
         0,
         {}},
        {"stop when idle",
         {},
         {"-PDClear", "-Stop", "-PhysDrv[252:3]", "-a0"},
         "Failed to stop clear progress on device(Encl-252 Slot-3)\n",
         50,
         {}},
        {"progress display is silent", {}, {"-PDClear", "-ProgDsply", "-PhysDrv[252:3]", "-a0"}, "", 0, {}},
        // The clear command names a missing drive by the enclosure as typed ('?' is 0xCCCC).
        {"missing drive, enclosure as typed",
         {},
         {"-PDClear", "-ShowProg", "-PhysDrv[?:40]", "-a0"},
         "Adapter 0: Device at Enclosure - 52428, Slot - 40 is not found.\n",
         1,
         {}},
    };
    for (const PdCase& c : steps) {
        SCOPED_TRACE(c.name);
        // A filled setup is only a signal here: its contents are not run, they make the clock move
        // one hour before the command.
        if (!c.setup.empty()) clock(3600);
        RunResult r = tarnix(c.command);
        EXPECT_EQ(screen(c.text, c.code), r.out);
        EXPECT_EQ(c.code, r.code);
    }
    // Checks the stop of slot 3 and also that slot 4 was never started: only 3600 seconds have
    // passed since the refused step, so a clear begun there would still be listed.
    EXPECT_EQ(nlohmann::json::array(), show("/controllers/0/backgroundOps"));
}

}  // namespace

}  // namespace pdcmd_rebuild_test
