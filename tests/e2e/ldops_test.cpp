// -LDCC, -LDInit and -LDBI against the simulator: each operation started, watched as the
// virtual clock moves, suspended, resumed and aborted, and its refusals.
#include "tests/e2e/ldprop_fixture.h"

namespace ldops_test {

namespace {

using ldtest::Json;
using ldtest::screen;

// Time moves only through clock(), so the progress of an operation depends on the seconds a test
// adds and not on how long the test takes to run.
class LdOps : public ldtest::LdTest {
protected:
    RunResult op(const std::string& command, const std::string& operation, const std::string& lds = "-L0") {
        return run({command, operation, lds, "-a0"});
    }
    // Expects the body and exit code of one run.
    void expect(const std::vector<std::string>& args, const std::string& body, int code) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        RunResult r = run(args);
        EXPECT_EQ(r.out, screen(body, code));
        EXPECT_EQ(r.code, code);
    }
    // Virtual time from the simulator's state, needed to date an operation that a test writes in
    // by hand.
    uint64_t now() { return show("/clock").get<uint64_t>(); }
};

TEST_F(LdOps, ConsistencyCheckLifecycle) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    // A newly created drive counts as uninitialised, so the start is refused unless -Force is
    // given. The check that follows shows that no start command went out.
    expect({"-LDCC", "-Start", "-L0", "-a0"},
           "The virtual disk has not been initialized.  Running a consistency check may result in inconsistent "
           "messages in the log.\n",
           1);
    EXPECT_TRUE(requests("0x03050100").empty());
    expect({"-LDCC", "-Start", "-Force", "-L0", "-a0"},
           "Start Check Consistency on Virtual Drive 0 (target id: 0) Success.\n", 0);
    std::vector<std::string> sent = requests("0x03050100");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(mailbox(sent[0]).substr(0, 10), "0x00010000") << "target id 0, sequence number 1";

    // 1200 s in all: 300 s is 24 %, 900 s is 74 %.
    clock(300);
    // 300 of 1200 s is 25 %, yet the display says 24, and 900 s gives 74 instead of 75. The
    // expected texts in these tests hold the shown figure, one below the plain quotient.
    expect({"-LDCC", "-ShowProg", "-L0", "-a0"},
           "Check Consistency on VD #0 (target id #0) Completed 24% in 5 Minutes.\n", 0);
    clock(600);
    const std::string at74 = "Check Consistency on VD #0 (target id #0) Completed 74% in 15 Minutes.\n";
    expect({"-LDCC", "-ShowProg", "-L0", "-a0"}, at74, 0);
    expect({"-LDCC", "-Resume", "-L0", "-a0"}, "CC/BGI Resume not allowed operation on this VD = 0 \n", 0);
    expect({"-LDCC", "-Suspend", "-L0", "-a0"}, "CC/BGI Suspend operation successful on VD - 0 \n", 0);
    expect({"-LDCC", "-ShowProg", "-L0", "-a0"}, "LD-CC is in Suspend Stage\n", 0);
    expect({"-LDCC", "-Suspend", "-L0", "-a0"}, "CC/BGI Suspend not allowed operation on this VD = 0 \n", 0);
    clock(600);  // a suspended check does not advance
    expect({"-LDCC", "-Resume", "-L0", "-a0"}, "CC/BGI Resume operation successful on VD - 0 \n", 0);
    // 1500 s have passed since the start, more than the whole run of 1200, but the 600 spent
    // suspended count neither towards the percentage nor towards the minutes.
    expect({"-LDCC", "-ShowProg", "-L0", "-a0"}, at74, 0);
    expect({"-LDCC", "-Abort", "-L0", "-a0"}, "Abort Check Consistency on Virtual Drive 0 (target id: 0) Success.\n",
           0);
    expect({"-LDCC", "-ShowProg", "-L0", "-a0"}, "Check Consistency on VD #0 is not in progress.\n", 0);
    // Aborting a check that is no longer running is not an error: the text is that of -ShowProg
    // and the exit code 0.
    expect({"-LDCC", "-Abort", "-L0", "-a0"}, "Check Consistency on VD #0 is not in progress.\n", 0);
    EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());

    // A check that runs to its end leaves the drive consistent: no -Force needed after it.
    make({"-LDCC", "-Start", "-Force", "-L0", "-a0"});
    // Exactly the full duration is enough for the check to end.
    clock(1200);
    expect({"-LDCC", "-ShowProg", "-L0", "-a0"}, "Check Consistency on VD #0 is not in progress.\n", 0);
    EXPECT_EQ(vd(0)["consistent"], true);
    expect({"-LDCC", "-Start", "-L0", "-a0"}, "Start Check Consistency on Virtual Drive 0 (target id: 0) Success.\n",
           0);
}

// Refusals end with a failure status: the controller's allowed operations, a running
// operation, a missing drive.
TEST_F(LdOps, ConsistencyCheckRefusals) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    make({"-CfgLdAdd", "-r0[252:2]", "-a0"});
    // RAID 0 has no redundancy to check. -Force gets past the warning about an uninitialised drive
    // but not past this refusal, which comes without a start command being sent.
    expect({"-LDCC", "-Start", "-Force", "-L1", "-a0"},
           "Adapter 0: Check Consistency is not possible on Virtual drive 1 at this time.\n", 1);
    EXPECT_TRUE(requests("0x03050100").empty());
    make({"-LDInit", "-Start", "-Full", "-L0", "-a0"});
    // VD 0 is being initialised, so the controller turns the start down, and its status 0x18 is
    // passed on as the exit code.
    expect({"-LDCC", "-Start", "-Force", "-L0", "-a0"},
           "Start Check Consistency on Virtual Drive 0 (target id: 0) Failed.\n", 0x18);
    expect({"-LDCC", "-ShowProg", "-L5", "-a0"}, "Adapter 0: Virtual Drive 5 Does not Exist.\n", 1);
    // VD 0 has an initialisation running but no check; -ProgDsply then prints nothing and
    // succeeds.
    expect({"-LDCC", "-ProgDsply", "-L0", "-a0"}, "", 0);
}

TEST_F(LdOps, InitialisationFastAndFull) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    expect({"-LDInit", "-Start", "-Full", "-L0", "-a0"},
           "Start Initialization on Virtual Drive 0 (target id: 0) Success.\n", 0);
    std::vector<std::string> full = requests("0x03060100");
    ASSERT_EQ(full.size(), 1u);
    // The second mailbox word is 1 for -Full and 0 for the fast kind sent further down; the first
    // holds sequence number 1 and target id 0.
    EXPECT_EQ(mailbox(full[0]), "0x00010000,0x00000001,0x00000000");
    clock(600);
    expect({"-LDInit", "-ShowProg", "-L0", "-a0"},
           "Initialization on VD #0 (target id #0) Complete 49% in 10 Minutes.\n", 0);
    clock(300);
    expect({"-LDInit", "-ShowProg", "-L0", "-a0"},
           "Initialization on VD #0 (target id #0) Complete 74% in 15 Minutes.\n", 0);
    // One initialisation at a time: the controller refuses a second start.
    expect({"-LDInit", "-Start", "-L0", "-a0"}, "Start Initialization on Virtual Drive 0 (target id: 0) Failed.\n",
           0x18);
    // Suspension is for checks and background initialisations: nothing is printed.
    expect({"-LDInit", "-Suspend", "-L0", "-a0"}, "", 0);
    // Besides checking that no suspend went out, this call empties the trace of the refused second
    // start. Without it the fast start below would not be the only one counted.
    EXPECT_TRUE(requests("0x03120200").empty());
    expect({"-LDInit", "-Abort", "-L0", "-a0"}, "Abort Initialization on Virtual Drive 0 (target id: 0) Success.\n", 0);
    expect({"-LDInit", "-ShowProg", "-L0", "-a0"}, "Initialization on VD #0 is not in progress.\n", 0);
    expect({"-LDInit", "-Abort", "-L0", "-a0"}, "Initialization on VD #0 is not in progress.\n", 0);

    expect({"-LDInit", "-Start", "-L0", "-a0"}, "Start Initialization on Virtual Drive 0 (target id: 0) Success.\n", 0);
    std::vector<std::string> fast = requests("0x03060100");
    ASSERT_EQ(fast.size(), 1u);
    EXPECT_EQ(mailbox(fast[0]), "0x00010000,0x00000000,0x00000000");
    // A minute is enough for the fast kind to finish, and it leaves the drive marked consistent.
    clock(60);
    expect({"-LDInit", "-ShowProg", "-L0", "-a0"}, "Initialization on VD #0 is not in progress.\n", 0);
    EXPECT_EQ(vd(0)["consistent"], true);
}

TEST_F(LdOps, BackgroundInitialisation) {
    make({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    // The operation is written straight into the simulator's state instead of being started by a
    // command. It begins at the present virtual time, so 120 of 1200 s shows as 9 % and 2 minutes.
    Json bgi = {{"kind", "bgi"}, {"target", 0}, {"startedAt", now()}, {"durationSec", 1200}, {"paused", false}};
    set("/controllers/0/backgroundOps", Json::array({bgi}).dump());
    clock(120);
    const std::string at9 = "Background Initialization on VD #0 (target id #0) Complete 9% in 2 Minutes.\n";
    expect({"-LDBI", "-ShowProg", "-L0", "-a0"}, at9, 0);
    expect({"-LDBI", "-Suspend", "-L0", "-a0"}, "CC/BGI Suspend operation successful on VD - 0 \n", 0);
    expect({"-LDBI", "-ShowProg", "-L0", "-a0"}, "LD-BGI is in Suspend Stage\n", 0);
    clock(300);
    expect({"-LDBI", "-Resume", "-L0", "-a0"}, "CC/BGI Resume operation successful on VD - 0 \n", 0);
    // The 300 s spent suspended are left out here too, so the text from before the suspension must
    // come back unchanged.
    expect({"-LDBI", "-ShowProg", "-L0", "-a0"}, at9, 0);
    requests("0x03050200");
    expect({"-LDBI", "-Abort", "-L0", "-a0"},
           "Abort Background Initialization on Virtual Drive 0 (target id: 0) Success.\n", 0);
    EXPECT_EQ(requests("0x03050200").size(), 1u) << "the consistency-check abort stops it";
    expect({"-LDBI", "-ShowProg", "-L0", "-a0"}, "Background Initialization on VD #0 is not in Progress.\n", 0);
    expect({"-LDBI", "-Abort", "-L0", "-a0"}, "Background Initialization on VD #0 is not in Progress.\n", 0);

    expect({"-LDBI", "-Dsbl", "-L0", "-a0"},
           "Background Initialization is Disabled on VD 0 (target id: 0) on Adapter 0\n", 0);
    // -Dsbl and -GetSetting print the same line, so the stored field is what shows that the
    // setting was written.
    EXPECT_EQ(vd(0)["bgiDisabled"], 1);
    expect({"-LDBI", "-GetSetting", "-L0", "-a0"},
           "Background Initialization is Disabled on VD 0 (target id: 0) on Adapter 0\n", 0);
    expect({"-LDBI", "-Enbl", "-L0", "-a0"},
           "Background Initialization is Enabled on VD 0 (target id: 0) on Adapter 0\n", 0);
    expect({"-LDBI", "-GetSetting", "-LAll", "-a0"},
           "Background Initialization is Enabled on VD 0 (target id: 0) on Adapter 0\n", 0);
}

TEST_F(LdOps, SuspendNeedsControllerSupport) {
    make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    set("/controllers/0/info/suspendResume", "false");
    // Both commands share one support check, and with -LAll the message still comes once for the
    // controller.
    for (const char* command : {"-LDCC", "-LDBI"}) {
        expect({command, "-Suspend", "-L0", "-a0"}, "FW Not Allowed Suspend-Resume on BG Operations.\n", 1);
        expect({command, "-Resume", "-LAll", "-a0"}, "FW Not Allowed Suspend-Resume on BG Operations.\n", 1);
    }
    EXPECT_TRUE(requests("0x030B0000").empty());
}

TEST_F(LdOps, NoVirtualDrive) {
    // Without drives even a progress query fails with 1, as a start does.
    expect({"-LDCC", "-ShowProg", "-LAll", "-a0"}, "Adapter 0: No Virtual Drive Configured.\n", 1);
    expect({"-LDInit", "-Start", "-L0", "-a0"}, "Adapter 0: No Virtual Drive Configured.\n", 1);
}

}  // namespace

}  // namespace ldops_test
