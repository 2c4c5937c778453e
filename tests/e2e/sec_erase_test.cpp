// Secure virtual drives and erase on the simulator: -LDMakeSecure, -SecureErase on
// drives and virtual drives (start, progress, stop, patterns), -PDInstantSecureErase
// and the deprecated -PDReprovision.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace sec_erase_test {

namespace {

using Json = nlohmann::json;

// Expected output is compared as an exact string, so the carriage return, the run of blanks and
// the newline must match to the character.
const std::string kCleared = "\r                                     \n";

// Builds the whole expected output: the clearing line, the messages, then the line that reports
// the exit code. That code is text here; expectRun takes the process's own status as a separate
// argument, so the tests pass the value twice and a difference between the printed and the
// returned code fails.
std::string done(const std::string& messages, int code) { return kCleared + messages + exitCodeLine(code); }

// Four SAS drives in slots 0-3 of enclosure 252 (device ids 8-11); slots 0 and 1 hold
// self-encrypting drives. The controller holds a security key.
class SecErase : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one gets its own directory. The
    // simulator, the state edits and the tool all work on this directory, which is how a command
    // sees what the one before it left.
    TempDir dir_;
    void SetUp() override {
        RunResult r = runQuarnsim(dir_, {"init", "--enclosures", "1", "--drives", "4", "--direct", "0", "--kinds",
                                         "sas-hdd"});
        ASSERT_EQ(r.code, 0) << r.err;
        // All four drives are created as sas-hdd, so the two self-encrypting ones are made by
        // editing the state. The index in the drives array is the slot number.
        editState(dir_, [](Json& s) {
            Json& c = s["controllers"][0];
            c["info"]["allowedOpsQuery"] = true;
            c["drives"][0]["security"]["fdeCapable"] = true;
            c["drives"][1]["security"]["fdeCapable"] = true;
        });
        // The key id k1 given here is the one MakeSecure is later expected to leave on a drive. A
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(tarnix({"-CreateSecurityKey", "-SecurityKey", "Abc123!x", "-KeyID", "k1", "-a0"}).code, 0);
    }
    RunResult tarnix(const std::vector<std::string>& args) { return runTarnix(dir_, args); }
    // The failure messages read args[0] and args[1], so a command needs at least two words. Both
    // checks are non-fatal: after a mismatch the test goes on to its later steps.
    void expectRun(const std::vector<std::string>& args, const std::string& out, int code) {
        RunResult r = tarnix(args);
        EXPECT_EQ(r.out, out) << args[0] << " " << args[1];
        EXPECT_EQ(r.code, code) << args[0] << " " << args[1];
    }
    // Moves the simulator's virtual clock forward, so an erase of an hour is tested without
    // waiting. The step is relative to the current time.
    void clock(int seconds) { ASSERT_EQ(runQuarnsim(dir_, {"clock", "+" + std::to_string(seconds)}).code, 0); }
    // Parses the state file anew on each call and returns a copy. A value kept from before a
    // command does not show what the command changed, so call it again after each step.
    Json controller() { return Json::parse(dir_.read("quarnlib-sim.json"))["controllers"][0]; }
    Json ops() { return controller()["backgroundOps"]; }
};

TEST_F(SecErase, MakeSecureSecuresOnlyDrivesOfSelfEncryptingDisks) {
    expectRun({"-LDMakeSecure", "-LAll", "-a0"}, done("Adapter 0: No Virtual Drive Configured.\n", 0), 0);
    // Virtual drive 0 gets both self-encrypting drives and virtual drive 1 the plain one in slot
    // 2, so the two can be told apart when both are named in one command.
    ASSERT_EQ(tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}).code, 0);
    ASSERT_EQ(tarnix({"-CfgLdAdd", "-r0[252:2]", "-a0"}).code, 0);
    // (The scanner echoes the comma of a number list before the output starts.)
    expectRun({"-LDMakeSecure", "-L1,5", "-a0"},
              "," + done("Virtual Drive: 1 (Target Id: 1)\n\nMaking LD Secure is not allowed. \n"
                         "Adapter 0: Virtual Drive 5 Does not Exist.\n",
                         1),
              1);
    // One refusal does not fail the command when another virtual drive is secured: the code is 0
    // here, but 1 above, where neither 1 nor 5 could be secured.
    expectRun({"-LDMakeSecure", "-LAll", "-a0"},
              done("Virtual Drive: 0 (Target Id: 0)\n\nMaking LD secure is successfully done. \n"
                   "Virtual Drive: 1 (Target Id: 1)\n\nMaking LD Secure is not allowed. \n",
                   0),
              0);
    // Securing the virtual drive must reach its member drives too: slot 0 is checked for the flag
    // and slot 1 for the controller's key id.
    Json c = controller();
    EXPECT_EQ(c["config"]["virtualDrives"][0]["encryption"], 1);
    EXPECT_EQ(c["config"]["virtualDrives"][1]["encryption"], 0);
    EXPECT_TRUE(c["drives"][0]["security"]["secured"].get<bool>());
    EXPECT_EQ(c["drives"][1]["security"]["keyId"], "k1");
    // Secured once, it may not be secured again.
    expectRun({"-LDMakeSecure", "-L0", "-a0"},
              done("Virtual Drive: 0 (Target Id: 0)\n\nMaking LD Secure is not allowed. \n", 1), 1);
}

// Each erase type starts its firmware mode, runs on the virtual clock and stops.
TEST_F(SecErase, DriveEraseModesStartProgressAndStop) {
    struct Mode {
        const char* word;
        // The number expected in the mode field of the running operation's record.
        int mode;
        int seconds;  // the simulator's duration of the mode
    } modes[] = {{"Simple", 0, 600}, {"Normal", 1, 1200}, {"Thorough", 2, 3600}};
    // The passes share slot 3, and a drive already being erased refuses a second start, so each
    // pass has to end with its Stop.
    for (const Mode& m : modes) {
        expectRun({"-SecureErase", "Start", m.word, "-PhysDrv[252:3]", "-a0"},
                  done("Adapter 0: Secure Erase is started on Physical Device at EnclId-252 SlotId-3.\n", 0), 0);
        // The element is copied because ops() returns a temporary; a reference into it would
        // dangle after this statement.
        Json op = ops()[0];
        EXPECT_EQ(op["kind"], "erase") << m.word;
        EXPECT_EQ(op["mode"], m.mode) << m.word;
        // Device ids run from 8 in slot 0, so slot 3 is 8 + 3 = 11.
        EXPECT_EQ(op["target"], 11) << m.word;
        clock(m.seconds / 2);
        // Dividing by 120 halves the duration and turns seconds into minutes: 600 gives 5, 1200
        // gives 10 and 3600 gives 30. Halfway through, the expected figure is 49%, not 50%.
        expectRun({"-SecureErase", "ShowProg", "-PhysDrv[252:3]", "-a0"},
                  done("Secure Erase Progress on Device at Enclosure 252, Slot 3 Completed 49% in " +
                           std::to_string(m.seconds / 120) + " Minutes.\n",
                       0),
                  0);
        expectRun({"-SecureErase", "Stop", "-PhysDrv[252:3]", "-a0"},
                  done("Adapter 0: Secure Erase is stopped on Physical Device at EnclId-252 SlotId-3.\n", 0), 0);
        EXPECT_TRUE(ops().empty()) << m.word;
    }
    // Stopping or querying a drive with no erase running is reported but is not an error: both
    // exit with 0.
    expectRun({"-SecureErase", "Stop", "-PhysDrv[252:3]", "-a0"},
              done("Secure Erase is not in progress on Device(Encl-252 Slot-3)\n", 0), 0);
    expectRun({"-SecureErase", "ShowProg", "-PhysDrv[252:3]", "-a0"},
              done("Secure Erase is not in progress on Device(Encl-252 Slot-3)\n", 0), 0);

    // An erase that runs to its end leaves the drive unconfigured, with no operation.
    ASSERT_EQ(tarnix({"-SecureErase", "Start", "Simple", "-PhysDrv[252:3]", "-a0"}).code, 0);
    // One second past the 600 that a Simple erase takes.
    clock(601);
    expectRun({"-SecureErase", "ShowProg", "-PhysDrv[252:3]", "-a0"},
              done("Secure Erase is not in progress on Device(Encl-252 Slot-3)\n", 0), 0);
    EXPECT_TRUE(ops().empty());
}

// The steps build on each other. The erase begun on slot 3 by the first command keeps running, as
// nothing stops it or moves the clock, so the second start meets a busy drive and ProgDsply prints
// nothing even though an erase is under way.
TEST_F(SecErase, DriveEraseRefusalsAndProgressDisplay) {
    ASSERT_EQ(tarnix({"-CfgLdAdd", "-r0[252:2]", "-a0"}).code, 0);
    // A configured drive is skipped; the command still succeeds.
    expectRun({"-SecureErase", "Start", "Thorough", "-PhysDrv[252:2,252:3]", "-a0"},
              done("Adapter: 0: Physical Device at EnclId-252 SlotId-2 is not in appropriate state to start the "
                   "requested operation\n"
                   "Adapter 0: Secure Erase is started on Physical Device at EnclId-252 SlotId-3.\n",
                   0),
              0);
    // A second start is refused by the firmware and ends the command with its status.
    expectRun({"-SecureErase", "Start", "Simple", "-PhysDrv[252:3]", "-a0"},
              done("Adapter: 0: Failed to start Secure Erase on Physical Device at EnclId-252 SlotId-3 \n", 0x32),
              0x32);
    // The enclosure has drives in slots 0 to 3, so slot 9 names no device.
    expectRun({"-SecureErase", "Start", "Simple", "-PhysDrv[252:9]", "-a0"},
              done("Adapter 0: Device at Enclosure - 252, Slot - 9 is not found.\n", 1), 1);
    // The live display is the Windows build's: nothing here.
    expectRun({"-SecureErase", "ProgDsply", "-PhysDrv[252:3]", "-a0"}, done("", 0), 0);
}

// The patterns sent are those typed, a typed 00000000 included; untyped ones are
// 0xAA and 0x55.
TEST_F(SecErase, ErasePatternsAreSentAsTyped) {
    struct Case {
        std::vector<std::string> words;
        // The bytes expected for the first and second pattern. A pattern is typed as eight binary
        // digits, highest bit first: 10000000 is 0x80 and 11110000 is 0xF0. With one pattern
        // typed, the second stays 0x55.
        int a, b;
    } cases[] = {
        {{"Simple"}, 0xAA, 0x55},
        {{"Simple", "ErasePattern", "10000000"}, 0x80, 0x55},
        {{"Normal", "ErasePattern", "00000000"}, 0x00, 0x55},
        {{"Normal", "ErasePattern", "00000000", "ErasePattern", "11110000"}, 0x00, 0xF0},
        {{"Thorough", "ErasePattern", "11111111", "ErasePattern", "00000000"}, 0xFF, 0x00},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-SecureErase", "Start"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        args.insert(args.end(), {"-PhysDrv[252:3]", "-a0"});
        std::string trace = dir_.file("trace.txt");
        // Calls runTarnix directly because the fixture's tarnix() has no way to pass the
        // environment variable that turns on the trace.
        RunResult r = runTarnix(dir_, args, {{"QUARNLIB_SIM_TRACE", trace}});
        ASSERT_EQ(r.code, 0) << r.out;
        Json op = ops()[0];
        EXPECT_EQ(op["patternA"], c.a) << c.words.size();
        EXPECT_EQ(op["patternB"], c.b) << c.words.size();
        std::string traced = dir_.read("trace.txt");
        char mbox1[16];
        // The mode sits in the low byte, the first pattern in bits 8 to 15 and the second in bits
        // 16 to 23. Simple with the default patterns gives 0x0055AA00; Normal with 00000000 and
        // 11110000 gives 0x00F00001.
        snprintf(mbox1, sizeof mbox1, "0x%08X", op["mode"].get<int>() | c.a << 8 | c.b << 16);
        EXPECT_NE(traced.find(std::string("opcode=0x020F0100 mbox=0x0001000B,") + mbox1), std::string::npos) << traced;
        // Emptied so that the next pass cannot find its expected text in what this pass traced.
        dir_.write("trace.txt", "");
        ASSERT_EQ(tarnix({"-SecureErase", "Stop", "-PhysDrv[252:3]", "-a0"}).code, 0);
    }

    // Seven digits and nine digits fail on length; eight characters with a 2 among them fail on
    // content, which has its own message.
    struct Bad {
        const char* pattern;
        const char* out;
    } bad[] = {{"0101010", "Invalid pattern\n"},
               {"010101010", "Invalid pattern\n"},
               {"01012010", "Invalid pattern 2\n"}};
    for (const Bad& b : bad) {
        RunResult r = tarnix({"-SecureErase", "Start", "Normal", "ErasePattern", b.pattern, "-PhysDrv[252:3]", "-a0"});
        EXPECT_EQ(r.out, kCleared + b.out + "Failed to parse command. Use -h option for usage.\n" + exitCodeLine(1))
            << b.pattern;
        EXPECT_EQ(r.code, 1);
    }
    // The last good case was stopped above, so an operation found here would have come from a
    // rejected pattern.
    EXPECT_TRUE(ops().empty());
}

TEST_F(SecErase, VirtualDriveEraseAndDeleteVd) {
    // With no virtual drive configured, starting an erase exits with 1, while -LDMakeSecure prints
    // the same message and exits with 0.
    expectRun({"-SecureErase", "Start", "Simple", "-LAll", "-a0"}, done("Adapter 0: No Virtual Drive Configured.\n", 1),
              1);
    ASSERT_EQ(tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}).code, 0);
    ASSERT_EQ(tarnix({"-CfgLdAdd", "-r0[252:2]", "-a0"}).code, 0);
    ASSERT_EQ(tarnix({"-LDMakeSecure", "-L0", "-a0"}).code, 0);

    // A secured virtual drive may not be overwritten; an absent one is reported.
    expectRun({"-SecureErase", "Start", "Normal", "-L0,3", "-a0"},
              "," + done("Adapter: 0: Failed to start Secure Erase on Virtual Drive 0 \n"
                         "Adapter 0: Virtual Drive 3 Does not Exist.\n",
                         0),
              0);
    expectRun({"-SecureErase", "Stop", "-L1", "-a0"}, done("Secure Erase on VD #1 is not in progress.\n", 0), 0);
    expectRun({"-SecureErase", "Start", "Normal", "ErasePattern", "00000000", "-L1", "-a0"},
              done("Adapter 0: Secure Erase is started on Virtual Drive 1.\n", 0), 0);
    Json op = ops()[0];
    EXPECT_EQ(op["kind"], "vdErase");
    EXPECT_EQ(op["patternA"], 0);
    EXPECT_EQ(op["deleteVd"], false);
    // Half of the 1200 seconds of a Normal erase, hence 10 minutes and 49%, as for a physical
    // drive.
    clock(600);
    expectRun({"-SecureErase", "ShowProg", "-L1", "-a0"},
              done("Secure Erase on VD #1 (target id #1) Completed 49% in 10 Minutes.\n", 0), 0);
    // Virtual drive 0 never started an erase, so -LAll reports it as idle, still stops virtual
    // drive 1 and exits with 0.
    expectRun({"-SecureErase", "Stop", "-LAll", "-a0"},
              done("Secure Erase on VD #0 is not in progress.\nAdapter 0: Secure Erase is stopped on Virtual Drive "
                   "1.\n",
                   0),
              0);
    EXPECT_TRUE(ops().empty());

    // With DeleteVd the virtual drive goes when its erase ends, and its drive is free again.
    ASSERT_EQ(tarnix({"-SecureErase", "Start", "Simple", "DeleteVd", "-L1", "-a0"}).code, 0);
    clock(601);
    Json c = controller();
    // Fatal on a mismatch, since the next line indexes the first element. The one left must be the
    // secured virtual drive 0.
    ASSERT_EQ(c["config"]["virtualDrives"].size(), 1u);
    EXPECT_EQ(c["config"]["virtualDrives"][0]["targetId"], 0);
    EXPECT_EQ(c["drives"][2]["state"], 0);
    expectRun({"-SecureErase", "ShowProg", "-L1", "-a0"}, done("Adapter 0: Virtual Drive 1 Does not Exist.\n", 0), 0);
}

TEST_F(SecErase, InstantSecureErase) {
    // Puts slot 0 under a key id other than the controller's k1, so the later checks show that the
    // erase clears both the flag and the id.
    editState(dir_, [](Json& s) {
        Json& sec = s["controllers"][0]["drives"][0]["security"];
        sec["secured"] = true;
        sec["keyId"] = "old";
    });
    expectRun({"-PDInstantSecureErase", "-PhysDrv[252:0]", "-a0"},
              done("Performing this operation will result in data corruption or data lost, use -force option if you "
                   "are sure to perform this operation. \n",
                   1),
              1);
    // Without -Force the command must end before it touches the drive, so the drive is still
    // secured.
    EXPECT_TRUE(controller()["drives"][0]["security"]["secured"].get<bool>());
    // A drive without instant erase is reported and skipped.
    expectRun({"-PDInstantSecureErase", "-PhysDrv[252:3,252:0]", "-Force", "-a0"},
              done("Adapter 0: Secure Erase is not allowed on device at Enclosure - 252, Slot - 3. \n"
                   "Adapter 0: Pd Secure Erase is successfully done on device at Enclosure - 252, Slot - 0.\n",
                   0),
              0);
    Json sec = controller()["drives"][0]["security"];
    EXPECT_FALSE(sec["secured"].get<bool>());
    EXPECT_EQ(sec["keyId"], "");
    expectRun({"-PDReprovision", "-PhysDrv[252:0]", "-Force", "-a0"},
              done("This option is deprecated So please use PdInstantSecureErase option.\n ", 1), 1);
    // A locked drive of a foreign key is reprovisioned.
    editState(dir_, [](Json& s) {
        // Slot 3 was refused a moment ago as a drive without instant erase. With these two flags
        // set the same drive is accepted, and the erase must also clear the lock.
        Json& secInner = s["controllers"][0]["drives"][3]["security"];
        secInner["foreignKey"] = true;
        secInner["locked"] = true;
    });
    expectRun({"-PDInstantSecureErase", "-PhysDrv[252:3]", "-Force", "-a0"},
              done("Adapter 0: Pd Secure Erase is successfully done on device at Enclosure - 252, Slot - 3.\n", 0), 0);
    EXPECT_FALSE(controller()["drives"][3]["security"]["locked"].get<bool>());
    RunResult r = tarnix({"-PDInstantSecureErase", "-PhysDrv[252:999]", "-Force", "-a0"});
    EXPECT_EQ(r.code, 1);
}

}  // namespace

}  // namespace sec_erase_test
