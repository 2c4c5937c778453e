// Reconstruction (-LDRecon): drives added and removed and levels changed, completed by
// the simulator's clock; progress, suspend and resume; refusals.
#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace cfgmgmt_recon_test {
namespace {

// Drives logical-drive reconstruction through the command line against a simulated controller and
// compares the printed text and exit code with exact expectations. A request is started with
// tarnix, simulated time is moved on with clock, and the result is read back both from the tool's
// own listings and from the simulator's stored state. Nothing completes without a clock step, so
// the order create, start, advance, inspect matters. The last test covers requests that must fail,
// separating those stopped before a command goes out from those the controller turns down.
const std::string kStarted = "Start Reconstruction of Virtual Drive Success.\n";
const std::string kStartFailed = "Failed to Start Reconstruction of Virtual Drive.\n";

class LdRecon : public CfgMgmt {
protected:
    void SetUp() override {
        CfgMgmt::SetUp();
        set("/controllers/0/info/allowedOpsQuery", "true");
    }
    // A failed ASSERT here returns from this helper and not from the calling test, which carries
    // on with the clock unmoved.
    void clock(int seconds) {
        RunResult r = runQuarnsim(dir_, {"clock", "+" + std::to_string(seconds)});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // The newline before the label ties the match to the start of a line, so text on the very
    // first output line is not found. The result runs from the label up to the next newline, or is
    // "" when the label is absent, which makes a comparison with the expected line fail rather
    // than crash.
    std::string ldLine(const std::string& label) {
        RunResult r = tarnix({"-LDInfo", "-L0", "-a0"});
        size_t at = r.out.find("\n" + label);
        if (at == std::string::npos) return "";
        return r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
    }
    std::string showProg() { return tarnix({"-LDRecon", "-ShowProg", "-L0", "-a0"}).out; }
};

// Each case names the virtual drive to create, the options for the start, and what must be seen
// once it completes. The members are the array's stored drive numbers: slot 252:0 appears as 8,
// 252:1 as 9 and so on, so adding 252:3 gives 8 to 11.
TEST_F(LdRecon, ChangesTakeEffectWhenTheControllerCompletesThem) {
    struct Case {
        std::vector<std::string> create, start;
        std::string level, drives;
        Json members;
    } cases[] = {
        {{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
         {"-r5", "-Add", "-PhysDrv[252:3]"},
         "Primary-5, Secondary-0, RAID Level Qualifier-3",
         "Number Of Drives    : 4",
         {8, 9, 10, 11}},
        {{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
         {"-r0"},
         "Primary-0, Secondary-0, RAID Level Qualifier-0",
         "Number Of Drives    : 3",
         {8, 9, 10}},
        {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         {"-r0", "-Rmv", "-PhysDrv[252:1]"},
         "Primary-0, Secondary-0, RAID Level Qualifier-0",
         "Number Of Drives    : 1",
         {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start[0] + (c.start.size() > 1 ? " " + c.start[1] : ""));
        // The framework has already run SetUp once; calling it again per case is needed because
        // the cases all create their virtual drive on 252:0 and 252:1.
        SetUp();
        make(c.create);
        std::string before = ldLine("RAID Level");
        std::vector<std::string> args = {"-LDRecon", "-Start"};
        args.insert(args.end(), c.start.begin(), c.start.end());
        args.insert(args.end(), {"-L0", "-a0"});
        RunResult r = tarnix(args);
        EXPECT_EQ(r.out, out(kStarted, 0));
        EXPECT_EQ(r.code, 0);
        // Right after the start the old level must still be listed; the new one appears on
        // completion.
        EXPECT_EQ(ldLine("RAID Level"), before);
        // Two steps of 1800 seconds cover the whole run: the first shows 49% after 30 minutes, the
        // second finishes it.
        clock(1800);
        EXPECT_EQ(showProg(), out("Reconstruction on VD #0 (target id #0) Completed 49% in 30 Minutes.\n", 0));
        clock(1800);
        EXPECT_EQ(showProg(), out("Reconstruction on VD #0 is not in Progress.\n", 0));
        EXPECT_EQ(ldLine("RAID Level"), "RAID Level          : " + c.level);
        EXPECT_EQ(ldLine("Number Of Drives"), c.drives);
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), c.members);
    }
    // The drive removed last is free again.
    EXPECT_EQ(show("/controllers/0/drives/1/state"), 0);
}

TEST_F(LdRecon, ARunningReconstructionIsSuspendedAndResumedAsItsAllowedOperationsSay) {
    make({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    // With no reconstruction running there is nothing to resume, so the refusal comes before the
    // start below.
    EXPECT_EQ(tarnix({"-LDRecon", "-Resume", "-L0", "-a0"}).out,
              out("Reconstrution Resume not allowed operation on  VD = 0 \n", 1));
    make({"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"});
    clock(900);
    EXPECT_EQ(tarnix({"-LDRecon", "-Suspend", "-L0", "-a0"}).out,
              out("Reconstrution Suspend Successful on VD = 0 \n", 0));
    EXPECT_EQ(tarnix({"-LDRecon", "-Suspend", "-L0", "-a0"}).out,
              out("Reconstrution Suspend not allowed operation on VD = 0 \n", 1));
    // A suspended reconstruction does not advance.
    clock(7200);
    // The figures are those of the 900 seconds before the suspend: 24% and 15 minutes. The 7200
    // suspended seconds count neither as progress nor as elapsed time.
    EXPECT_EQ(showProg(), out("Reconstruction on VD #0 (target id #0) Completed 24% in 15 Minutes.\n", 0));
    EXPECT_EQ(tarnix({"-LDRecon", "-Resume", "-L0", "-a0"}).out,
              out("Reconstrution Resume Successful on this VD = 0 \n", 0));
    // 900 seconds before the suspend plus 2700 now make 3600 running seconds, the same total that
    // completes the cases above.
    clock(2700);
    EXPECT_EQ(ldLine("Number Of Drives"), "Number Of Drives    : 4");

    set("/controllers/0/info/suspendResume", "false");
    // Virtual drive 9 does not exist, yet the answer is about the firmware: the controller's
    // capability is checked before the target.
    EXPECT_EQ(tarnix({"-LDRecon", "-Suspend", "-L9", "-a0"}).out,
              out("FW Not Allowed Suspend-Resume on BG Operations.\n", 1));
}

TEST_F(LdRecon, RequestsThatCannotBeMadeAreRefused) {
    // Builds one list of 33 drives, 252:0 to 252:32, with a comma before each item but the first.
    std::string many = "-PhysDrv[";
    for (int s = 0; s < 33; ++s) many += (s ? ",252:" : "252:") + std::to_string(s);
    many += "]";
    // Runs before anything is created, because the text for a controller with no virtual drive has
    // an extra line compared with that for a wrong number.
    RunResult none = tarnix({"-LDRecon", "-Start", "-r5", "-L0", "-a0"});
    EXPECT_EQ(none.out,
              out("Adapter 0: No Virtual Drive Configured.\nAdapter 0: Virtual Drive 0 Does not Exist.\n", 1));
    make({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    set("/controllers/0/drives/4/security", R"({"fdeCapable":true,"fdeEnabled":true,"secured":true,"locked":false})");
    // The exit code tells who refused: 1 is the tool's own answer, while 0x32 and 3 are statuses
    // from the controller, passed through as the exit code.
    struct Case {
        std::vector<std::string> args;
        std::string body;
        int code;
    } cases[] = {
        {{"-LDRecon", "-Start", "-r5", "-L3", "-a0"}, "Adapter 0: Virtual Drive 3 Does not Exist.\n", 1},
        {{"-LDRecon", "-Start", "-r5", "-Add", many, "-L0", "-a0"}, kStartFailed, 1},
        {{"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:4]", "-L0", "-a0"},
         "\nAtleast one drive in the disk group selected is secured by FDE.\nAny data on the drives will be "
         "permanently lost. use -force option if you are sure to perform this operation\n",
         1},
        {{"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:9]", "-L0", "-a0"},
         "Adapter #0: Failed to Perform LD reconstruction Operation.\n",
         1},
        // The controller's own refusals: a drive already in the array, a level the drives cannot hold.
        {{"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:2]", "-L0", "-a0"}, kStartFailed, 0x32},
        {{"-LDRecon", "-Start", "-r6", "-Rmv", "-PhysDrv[252:2]", "-L0", "-a0"}, kStartFailed, 3},
        // A level is checked whole, not cut to 8 bits (RAID 0, RAID 5); 255 is the controller's to refuse.
        {{"-LDRecon", "-Start", "-r256", "-L0", "-a0"}, kParseFailed, 1},
        {{"-LDRecon", "-Start", "-r261", "-L0", "-a0"}, kParseFailed, 1},
        {{"-LDRecon", "-Start", "-r65536", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"}, kParseFailed, 1},
        {{"-LDRecon", "-Start", "-r255", "-L0", "-a0"}, kStartFailed, 3},
    };
    for (const Case& c : cases) {
        // Third from the end is the drive list when one is given, otherwise the level, such as
        // -r256.
        SCOPED_TRACE(c.args[c.args.size() - 3]);
        // Emptied per case so that a command sent in an earlier one cannot be counted against this
        // one.
        dir_.write("trace.txt", "");
        RunResult r = traced(c.args);
        EXPECT_EQ(r.out, out(c.body, c.code));
        EXPECT_EQ(r.code, c.code);
        // For the tool's own refusals the text is not enough: the trace must also show that no
        // 0x030701 command went out.
        if (c.code == 1) {
            EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x030701").empty());
        }
    }
    // None of the refused requests may have claimed the secured drive, which the forced start
    // below still needs.
    EXPECT_EQ(show("/controllers/0/drives/4/state"), 0);
    // A drive item without its colon is not a drive.
    RunResult item = tarnix({"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[2522]", "-L0", "-a0"});
    // A reverse search limited to position 0 is a prefix test, so the rest of the message is left
    // unchecked.
    EXPECT_EQ(item.out.rfind("\rInvalid input at or near token [2522] ", 0), 0u) << item.out;
    EXPECT_EQ(item.code, 1);
    // The same request was refused in the table with the warning about lost data; -Force is the
    // one difference and lets it start.
    RunResult forced = tarnix({"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:4]", "-L0", "-Force", "-a0"});
    EXPECT_EQ(forced.out, out(kStarted, 0));
    EXPECT_EQ(tarnix({"-LDRecon", "-ProgDsply", "-L0", "-a0"}).out, out("", 0));
}

}  // namespace
}  // namespace cfgmgmt_recon_test
}  // namespace cfgmgmt
