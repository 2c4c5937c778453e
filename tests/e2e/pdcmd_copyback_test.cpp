// Copyback and direct drive mapping on the simulator.
#include "tests/e2e/pdcmd_fixture.h"

namespace pdcmd_copyback_test {

namespace {

// A running copyback is found by its source drive as by its destination: its
// progress shows under the source's address and naming the source stops it.
TEST_F(PdCmd, ACopybackIsShownAndStoppedByItsSource) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    // The list names the source first and the destination second, so slot 1 is copied to slot 4.
    // ASSERT ends the test if the start is refused, because the checks below need a running
    // copyback.
    ASSERT_EQ(tarnix({"-PdCpyBk", "-Start", "-PhysDrv[252:1,252:4]", "-a0"}).code, 0);
    // The expected figures are cut, not rounded: 600 of 3600 seconds is 16.67 percent, shown as
    // 16, and 600 / 60 gives the 10 minutes.
    clock(600);
    RunResult r = tarnix({"-PdCpyBk", "-ShowProg", "-PhysDrv[252:1]", "-a0"});
    EXPECT_EQ(screen("Copyback Progress on Device at Enclosure 252, Slot 1 Completed 16% in 10 Minutes.\n", 0), r.out);
    r = tarnix({"-PdCpyBk", "-Stop", "-PhysDrv[252:1]", "-a0"});
    EXPECT_EQ(screen("Stopped Copyback Operation Successfully. \n", 0), r.out);
    EXPECT_EQ(0, r.code);
    // Asking by the destination shows that the stop ended the operation for both drives, not just
    // its entry under the source.
    r = tarnix({"-PdCpyBk", "-ShowProg", "-PhysDrv[252:4]", "-a0"});
    EXPECT_EQ(screen("Physical Drive is not in Copyback state.\n", 0), r.out);
}

// The steps are one story on one simulator state: each runs on what the steps before it left, so
// adding, moving or dropping a step can change what later ones print. The six before "start" also
// show that a refused command leaves no copyback behind.
TEST_F(PdCmd, CopybackTable) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    const std::vector<std::string> showDest = {"-PdCpyBk", "-ShowProg", "-PhysDrv[252:4]", "-a0"};
    struct Step {
        const char* name;
        // Seconds to move the virtual clock before the command runs; 0 leaves the clock alone.
        int clockSeconds;
        std::vector<std::string> command;
        std::string text;
        int code;
    };
    // The copy runs 1800 seconds before the suspend and 1800 after the resume, which makes up the
    // full 3600, so "done" holds without counting the 600 seconds spent suspended. The PdId of 12
    // is the device id of slot 4, as ids start at 8 in slot 0.
    const std::vector<Step> steps = {
        {"start needs two drives",
         0,
         {"-PdCpyBk", "-Start", "-PhysDrv[252:1]", "-a0"},
         "Invalid Physical drive(s) specified.\n",
         1},
        {"stop takes one drive",
         0,
         {"-PdCpyBk", "-Stop", "-PhysDrv[252:1,252:4]", "-a0"},
         "Invalid Physical drive(s) specified.\n",
         1},
        {"nothing running", 0, showDest, "Physical Drive is not in Copyback state.\n", 0},
        {"stop with nothing running",
         0,
         {"-PdCpyBk", "-Stop", "-PhysDrv[252:4]", "-a0"},
         "Physical Drive is not in Copyback state.\n",
         50},
        {"source must be a member",
         0,
         {"-PdCpyBk", "-Start", "-PhysDrv[252:5,252:4]", "-a0"},
         "Cannot Start Copyback on specified Physical Drive.\n",
         50},
        {"unknown destination",
         0,
         {"-PdCpyBk", "-Start", "-PhysDrv[252:1,252:40]", "-a0"},
         "Adapter 0: Device at Enclosure - 252, Slot - 40 is not found.\n",
         1},
        {"start",
         0,
         {"-PdCpyBk", "-Start", "-PhysDrv[252:1,252:4]", "-a0"},
         "Started Copyback Operation Successfully. \n",
         0},
        {"half way", 1800, showDest,
         "Copyback Progress on Device at Enclosure 252, Slot 4 Completed 49% in 30 Minutes.\n", 0},
        {"suspend (no line end)",
         0,
         {"-PdCpyBk", "-Suspend", "-PhysDrv[252:4]", "-a0"},
         "Suspend Copy Back Operation Successfull. PdId =  12",
         0},
        {"suspended", 600, showDest, "PD-Copyback is in Suspend Stage\n", 0},
        {"suspend again is not allowed, still 0",
         0,
         {"-PdCpyBk", "-Suspend", "-PhysDrv[252:4]", "-a0"},
         "PD Copy Back Suspend Operation is not allowed. PDID= 12",
         0},
        {"resume",
         0,
         {"-PdCpyBk", "-Resume", "-PhysDrv[252:4]", "-a0"},
         "Resume Copy Back Operation Successfull. PdId =  12",
         0},
        {"display is silent", 0, {"-PdCpyBk", "-ProgDsply", "-PhysDrv[252:4]", "-a0"}, "", 0},
        {"done", 1800, showDest, "Physical Drive is not in Copyback state.\n", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.clockSeconds) clock(s.clockSeconds);
        RunResult r = tarnix(s.command);
        // The code is checked twice: screen() puts it into the expected exit line, and the next
        // line compares the code the process returned.
        EXPECT_EQ(screen(s.text, s.code), r.out);
        EXPECT_EQ(s.code, r.code);
    }
    // The destination took the source's row; the virtual drive stayed optimal.
    EXPECT_EQ((nlohmann::json{8, 12}), show("/controllers/0/config/arrays/0/drives"));
    // 24 is the state array members show in the other drive tables and 0 that of an unconfigured
    // drive, so the source leaves the array as a free drive, not as a failed one.
    EXPECT_EQ(24, driveState(4));
    EXPECT_EQ(0, driveState(1));
    EXPECT_EQ(3, vdState(0));
}

TEST_F(PdCmd, CopybackSuspendNeedsTheCapability) {
    set("/controllers/0/info/suspendResume", "false");
    // No copyback runs here, yet the answer is not the "not in Copyback state" line: the
    // capability is tested before the state of the drive matters.
    RunResult r = tarnix({"-PdCpyBk", "-Resume", "-PhysDrv[252:1]", "-a0"});
    EXPECT_EQ(screen("FW Not Allowed Suspend-Resume on BG Operations.\n", 1), r.out);
}

// The spin-down time of 45 is a marker in the same manufacturing record. A write that filled a
// fresh record, instead of changing the one it had read, would pass each step and be caught only
// by the check after the loop.
TEST_F(PdCmd, DirectMappingTable) {
    const std::vector<PdCase> steps = {
        {"shown disabled",
         {},
         {"-DirectPdMapping", "-Dsply", "-a0"},
         "Adapter 0: Direct Pd Mapping is: Disabled \n",
         0,
         {}},
        {"enable",
         {},
         {"-DirectPdMapping", "-Enbl", "-a0"},
         "Adapter 0: Direct Pd Mapping is Set Successfully. \nThis change requires reboot.\n",
         0,
         {}},
        {"shown enabled",
         {},
         {"-DirectPdMapping", "-Dsply", "-a0"},
         "Adapter 0: Direct Pd Mapping is: Enabled \n",
         0,
         {}},
        {"disable",
         {},
         {"-DirectPdMapping", "-Disable", "-a0"},
         "Adapter 0: Direct Pd Mapping is Set Successfully. \nThis change requires reboot.\n",
         0,
         {}},
        {"shown disabled again",
         {},
         {"-DirectPdMapping", "-Dsply", "-a0"},
         "Adapter 0: Direct Pd Mapping is: Disabled \n",
         0,
         {}},
    };
    set("/controllers/0/manufacturing/spinDownTime", "45");
    // There is no reset between rows, so each display shows what the row before it stored. The
    // setup and states of these rows are empty and this loop does not use them.
    for (const PdCase& c : steps) {
        SCOPED_TRACE(c.name);
        RunResult r = tarnix(c.command);
        EXPECT_EQ(screen(c.text, c.code), r.out);
        EXPECT_EQ(c.code, r.code);
    }
    // The rest of the record goes back as it was read.
    EXPECT_EQ(45, show("/controllers/0/manufacturing/spinDownTime").get<int>());
}

TEST_F(PdCmd, DirectMappingReadFailure) {
    // Makes the simulator answer this one command code with status 3. Enabling has to read the
    // record before it can change it, so the failed read ends the command; the expected exit code
    // is 1, not the status.
    RunResult f = runQuarnsim(dir_, {"fault", "0x010E0201", "3"});
    ASSERT_EQ(0, f.code) << f.err;
    RunResult r = tarnix({"-DirectPdMapping", "-Enbl", "-a0"});
    EXPECT_EQ(screen("Failed to get data on Adapter 0\n", 1), r.out);
}

}  // namespace

}  // namespace pdcmd_copyback_test
