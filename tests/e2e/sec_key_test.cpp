// Drive-security keys on the simulator: -CreateSecurityKey, -VerifySecurityKey,
// -ChangeSecurityKey, -DestroySecurityKey/-DeleteSecurityKey, -GetKeyID, -SetKeyID,
// and that no key or pass phrase is ever printed, logged, traced or stored.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace sec_key_test {

namespace {

using Json = nlohmann::json;

// The carriage return goes back to the start of the line and the blanks overwrite what stood
// there. done() puts this text before the expected messages, and expectRun() compares whole
// outputs, so the exact number of blanks matters.
const std::string kCleared = "\r                                     \n";
// Eight characters with a digit, both letter cases and a special character: the shortest text the
// key rule accepts. kNewKey is built the same way, so a refusal in a test that uses either one has
// another cause than key strength.
const std::string kKey = "Abc123!x";
const std::string kNewKey = "Xyz789#q";
const std::string kPhrase = "Ppass#42word";

// The caller passes the label that opens the message. On OEM 2 a weak pass phrase is reported
// under "Security Key", elsewhere under "Passphrase", so the label cannot be derived from the
// option used.
std::string weakKeyText(const char* name) {
    // Converting name first makes each + join strings; two character pointers cannot be added. The
    // double blank and the blanks before the line breaks are part of the compared text.
    return std::string(name) +
           " is case-sensitive.  It must be between eight and thirty-two \ncharacters and contain at least one "
           "number, one lowercase letter, one \nuppercase letter and one non-alphanumeric character(e.g. < > @ +). \n";
}

// A completed command: the cleared line, the messages, the exit line.
std::string done(const std::string& messages, int code) { return kCleared + messages + exitCodeLine(code); }

// Four SAS drives in slots 0-3 of enclosure 252 (device ids 8-11); the drives in
// slots 0 and 1 are self-encrypting. The controller answers allowed-operation queries.
void secKeyInitSystem(const TempDir& d) {
    RunResult r = runQuarnsim(d, {"init", "--enclosures", "1", "--drives", "4", "--direct", "0", "--kinds", "sas-hdd"});
    // ASSERT_EQ returns from this function alone, which is why the function must be void. When
    // SetUp() is the caller, googletest sees the fatal failure and skips the test body.
    ASSERT_EQ(r.code, 0) << r.err;
    editState(d, [](Json& s) {
        Json& c = s["controllers"][0];
        c["info"]["allowedOpsQuery"] = true;
        // The sas-hdd kind comes without encryption, so it is switched on here for two drives,
        // enough for the mirror built later. Slots 2 and 3 stay plain, which gives the tests a
        // drive without a key id.
        c["drives"][0]["security"]["fdeCapable"] = true;
        c["drives"][1]["security"]["fdeCapable"] = true;
    });
}

// googletest builds a new fixture for each test, so every test starts with its own directory and a
// controller without a key. Within a test each command is a separate run, and what one run changes
// reaches the next through the simulator's state file in dir_. That is why the order of the steps
// matters, and why editState() between two commands can alter what the second one finds.
class SecKey : public ::testing::Test {
protected:
    TempDir dir_;
    void SetUp() override { secKeyInitSystem(dir_); }
    RunResult tarnix(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        return runTarnix(dir_, args, env);
    }
    // Compares the whole standard output and the exit code; standard error is not looked at. The
    // checks are non-fatal, so later steps still run after a mismatch. args must hold at least the
    // command word, since args[0] labels the failure.
    void expectRun(const std::vector<std::string>& args, const std::string& out, int code) {
        RunResult r = tarnix(args);
        EXPECT_EQ(r.out, out) << args[0];
        EXPECT_EQ(r.code, code) << args[0];
    }
    // Parses the state file again on each call, so the result is a snapshot taken after the last
    // finished command. A copy kept across another command would be out of date.
    Json security() { return Json::parse(dir_.read("quarnlib-sim.json"))["controllers"][0]["security"]; }
    // Returns the traced controller commands that match prefix and drops the run's output and exit
    // code. A short prefix such as 0x0115 covers the whole group of key commands, while 0x01150500
    // picks out the verify request alone.
    std::vector<std::string> sent(const std::vector<std::string>& args, const std::string& prefix) {
        std::string trace = dir_.file("trace.txt");
        runTarnix(dir_, args, {{"QUARNLIB_SIM_TRACE", trace}});
        std::vector<std::string> lines = traceDcmds(dir_.read("trace.txt"), prefix);
        // Runs add to the trace file, so it is emptied here; otherwise the next call would also
        // return the lines of this one.
        dir_.write("trace.txt", "");
        return lines;
    }
};

TEST_F(SecKey, LifecycleCreateVerifyChangeDestroy) {
    // With no key on the controller a verify ends with 1 and its own message. That differs from
    // the 3 returned further down when a key exists but does not match.
    expectRun({"-VerifySecurityKey", "-SecurityKey", kKey, "-a0"},
              done("FW does not have Security key, create Security key first. \n", 1), 1);
    expectRun({"-CreateSecurityKey", "-SecurityKey", kKey, "-KeyID", "rack7-key", "-a0"},
              done("Adapter 0: Operation successfully done.\n", 0), 0);
    EXPECT_TRUE(security()["keyAssigned"].get<bool>());
    expectRun({"-GetKeyID", "-a0"}, done("Key ID on Adapter-0: rack7-key\n", 0), 0);
    // Creating never replaces an existing key. The verify calls that follow prove it: kKey still
    // matches and kNewKey, the refused one, does not.
    expectRun({"-CreateSecurityKey", "-SecurityKey", kNewKey, "-a0"},
              done("FW already has Security key.  Can not create key but change Security key is possible. \n", 1), 1);

    expectRun({"-VerifySecurityKey", "-SecurityKey", kKey, "-a0"},
              done("Adapter 0: Security Key verification completed successfully.\n", 0), 0);
    expectRun({"-VerifySecurityKey", "-SecurityKey", kNewKey, "-a0"},
              done("Adapter 0: Security Key verification failed.\n", 3), 3);

    // A change confirmed with the wrong old key leaves the key as it was.
    expectRun({"-ChangeSecurityKey", "-OldSecurityKey", "Wrong#old1", "-SecurityKey", kNewKey, "-a0"},
              done("Adapter 0: Operation failed.\n", 3), 3);
    expectRun({"-VerifySecurityKey", "-SecurityKey", kKey, "-a0"},
              done("Adapter 0: Security Key verification completed successfully.\n", 0), 0);
    expectRun({"-ChangeSecurityKey", "-OldSecurityKey", kKey, "-SecurityKey", kNewKey, "-KeyID", "rack7-key2", "-a0"},
              done("Adapter 0: Operation successfully done.\n", 0), 0);
    expectRun({"-VerifySecurityKey", "-SecurityKey", kNewKey, "-a0"},
              done("Adapter 0: Security Key verification completed successfully.\n", 0), 0);
    expectRun({"-GetKeyID", "-a0"}, done("Key ID on Adapter-0: rack7-key2\n", 0), 0);
    expectRun({"-SetKeyID", "-KeyID", "renamed", "-a0"}, done("Creation of Key ID on Adapter 0 Successful\n", 0), 0);
    expectRun({"-GetKeyID", "-a0"}, done("Key ID on Adapter-0: renamed\n", 0), 0);

    // A secure virtual drive keeps the key from being destroyed.
    ASSERT_EQ(tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}).code, 0);
    // The mirror lies on slots 0 and 1, the two drives marked as able to encrypt. Securing it
    // gives them the controller's key id, which the -GetKeyID calls below read back from the
    // drives.
    expectRun({"-LDMakeSecure", "-L0", "-a0"},
              done("Virtual Drive: 0 (Target Id: 0)\n\nMaking LD secure is successfully done. \n", 0), 0);
    // Slot 0 shows the id as last renamed. Slot 2 is a plain drive outside the array: its id is
    // empty, yet the line is printed and the command still succeeds.
    expectRun({"-GetKeyID", "-PhysDrv[252:0,252:2]", "-a0"},
              done("Key ID on Device(Encl-252 Slot-0): renamed\nKey ID on Device(Encl-252 Slot-2): \n", 0), 0);
    // "?" names the only enclosure.
    expectRun({"-GetKeyID", "-PhysDrv[?:1]", "-a0"}, done("Key ID on Device(Encl-252 Slot-1): renamed\n", 0), 0);
    // Without -Force the command stops at the warning with code 1. The forced attempt further down
    // shows that -Force answers this warning but does not override the check for secure virtual
    // drives.
    expectRun({"-DestroySecurityKey", "-a0"},
              done("Performing this operation will result in data corruption or data lost, use -force option if "
                   "you are sure to perform this operation. \n",
                   1),
              1);
    // On this controller the delete form is invalid even with -Force. Oem2UsesThePassPhrase
    // expects the reverse, with the destroy form refused.
    expectRun({"-DeleteSecurityKey", "-Force", "-a0"}, done("Invalid input\n", 1), 1);
    expectRun({"-DestroySecurityKey", "-Force", "-a0"},
              done("Unable to destroy Security Key as one or more secure VDs are present.\n", 75), 75);
    EXPECT_TRUE(security()["keyAssigned"].get<bool>());

    // Removing the secure virtual drive lifts the block, so the same destroy command that ended
    // with 75 now succeeds. Repeating it is refused with 1, because no key is left.
    ASSERT_EQ(tarnix({"-CfgLdDel", "-L0", "-a0"}).code, 0);
    expectRun({"-DestroySecurityKey", "-Force", "-a0"}, done("Security key has been destroyed on adapter 0 \n", 0), 0);
    expectRun({"-DestroySecurityKey", "-Force", "-a0"}, done("Security key is not assigned, can not destroy. \n", 1),
              1);
    Json s = security();
    EXPECT_FALSE(s["keyAssigned"].get<bool>());
    EXPECT_EQ(s["keyDigest"], "");
}

// The key rule (8 to 32 characters; a digit, a lower-case and an upper-case letter and
// a special character) for the security key and the pass phrase, and the key id length.
TEST_F(SecKey, KeyStrengthAndKeyIdRefusals) {
    const std::string keyId256(256, 'k');
    // args holds just the options between -CreateSecurityKey and -a0, and out just the messages;
    // the loop adds the rest. The weak keys each break one rule. "Abc12!x" has all four kinds of
    // character but is 7 long, so adding 26 letters gives 33, one too many, and adding 25 further
    // down gives 32, which passes.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        int code;
    } cases[] = {
        {"no special", {"-SecurityKey", "Abcdefg1"}, weakKeyText("Security Key"), 1},
        {"no upper case", {"-SecurityKey", "abcdef1!"}, weakKeyText("Security Key"), 1},
        {"no lower case", {"-SecurityKey", "ABCDEF1!"}, weakKeyText("Security Key"), 1},
        {"no digit", {"-SecurityKey", "Abcdefg!"}, weakKeyText("Security Key"), 1},
        {"seven characters", {"-SecurityKey", "Abc12!x"}, weakKeyText("Security Key"), 1},
        {"33 characters", {"-SecurityKey", "Abc12!x" + std::string(26, 'y')}, weakKeyText("Security Key"), 1},
        {"weak pass phrase", {"-SecurityKey", kKey, "-Passphrase", "password"}, weakKeyText("Passphrase"), 1},
        {"pass phrase without key", {"-Passphrase", kPhrase}, "Invalid input\n", 1},
        {"key id of 257",
         {"-SecurityKey", kKey, "-KeyID", std::string(257, 'k')},
         "KeyID must not exceed 256 characters. \n",
         1},
        {"key id of 300",
         {"-SecurityKey", kKey, "-KeyID", std::string(300, 'k')},
         "KeyID must not exceed 256 characters. \n",
         1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-CreateSecurityKey"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("-a0");
        std::string trace = dir_.file("trace.txt");
        RunResult r = runTarnix(dir_, args, {{"QUARNLIB_SIM_TRACE", trace}});
        EXPECT_EQ(r.out, done(c.out, c.code)) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
        // The short prefix matches any key command, so an empty result means the tool refused the
        // input itself and sent no key request to the controller.
        EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x0115").empty()) << c.name;
        dir_.write("trace.txt", "");
    }
    // Confirms that no refused case left a key behind. The create below depends on this too, since
    // it would be turned down if a key were already assigned.
    EXPECT_FALSE(security()["keyAssigned"].get<bool>());

    // Eight and 32 characters qualify; a key id of 256 fills its field, sent unterminated.
    expectRun({"-CreateSecurityKey", "-SecurityKey", "Abc12!x" + std::string(25, 'y'), "-Passphrase", kPhrase, "-KeyID",
               keyId256, "-a0"},
              done("Adapter 0: Operation successfully done.\n", 0), 0);
    // The id fills its field with no terminator, so the reader has to stop at the field length.
    // The exact comparison catches a lost last character as well as stray bytes after it.
    expectRun({"-GetKeyID", "-a0"}, done("Key ID on Adapter-0: " + keyId256 + "\n", 0), 0);
    expectRun({"-SetKeyID", "-KeyID", std::string(257, 'k'), "-a0"},
              done("KeyID must not exceed 256 characters. \n", 1), 1);
    // A different letter from the first id, so that the read-back cannot pass on the old value if
    // the rename had no effect.
    const std::string other(256, 'o');
    expectRun({"-SetKeyID", "-KeyID", other, "-a0"}, done("Creation of Key ID on Adapter 0 Successful\n", 0), 0);
    expectRun({"-GetKeyID", "-a0"}, done("Key ID on Adapter-0: " + other + "\n", 0), 0);
}

// Texts that reach the 104-byte key blocks unchecked by the key rule must still fit them.
TEST_F(SecKey, OverlongVerifyAndOldKeysAreRefusedBeforeSending) {
    // A key must exist first. Without one, verify stops at its "does not have Security key"
    // message, and the checks for an empty trace would pass without ever testing the length.
    ASSERT_EQ(tarnix({"-CreateSecurityKey", "-SecurityKey", kKey, "-a0"}).code, 0);
    // 103 characters and a terminator make exactly 104 bytes; 104 characters leave no room for the
    // terminator. Neither text meets the key rule, which shows that verify limits the length but
    // not the strength.
    const std::string fits(103, 'a'), tooLong(104, 'a');
    EXPECT_EQ(sent({"-VerifySecurityKey", "-SecurityKey", fits, "-a0"}, "0x01150500").size(), 1u);
    EXPECT_TRUE(sent({"-VerifySecurityKey", "-SecurityKey", tooLong, "-a0"}, "0x0115").empty());
    EXPECT_TRUE(
        sent({"-ChangeSecurityKey", "-OldSecurityKey", tooLong, "-SecurityKey", kNewKey, "-a0"}, "0x0115").empty());
    // sent() drops the output, so the same commands run again here to check what the user sees.
    expectRun({"-VerifySecurityKey", "-SecurityKey", tooLong, "-a0"}, done("Invalid input\n", 1), 1);
    expectRun({"-ChangeSecurityKey", "-OldSecurityKey", tooLong, "-SecurityKey", kNewKey, "-a0"},
              done("Invalid input\n", 1), 1);
}

// On OEM 2 controllers the pass phrase is the key; the delete form destroys it.
TEST_F(SecKey, Oem2UsesThePassPhrase) {
    editState(dir_, [](Json& s) { s["controllers"][0]["oem"]["oemId"] = 2; });
    // Giving both options is refused on OEM 2, although each value is strong enough on its own.
    expectRun({"-CreateSecurityKey", "-SecurityKey", kKey, "-Passphrase", kPhrase, "-a0"}, done("Invalid input\n", 1),
              1);
    expectRun({"-CreateSecurityKey", "-Passphrase", "weakphrase", "-a0"}, done(weakKeyText("Security Key"), 1), 1);
    expectRun({"-CreateSecurityKey", "-Passphrase", kPhrase, "-KeyID", "oem2", "-a0"},
              done("Adapter 0: Operation successfully done.\n", 0), 0);
    expectRun({"-VerifySecurityKey", "-Passphrase", kPhrase, "-a0"},
              done("Adapter 0: Security Key verification completed successfully.\n", 0), 0);
    // The text is the right secret, but it comes under the wrong option. The option decides here,
    // not the value.
    expectRun({"-VerifySecurityKey", "-SecurityKey", kPhrase, "-a0"}, done("Invalid input\n", 1), 1);
    expectRun({"-ChangeSecurityKey", "-OldSecurityKey", kPhrase, "-SecurityKey", kNewKey, "-a0"},
              done("Invalid input\n", 1), 1);
    expectRun({"-ChangeSecurityKey", "-OldPassphrase", kPhrase, "-Passphrase", "New#phrase9", "-a0"},
              done("Adapter 0: Operation successfully done.\n", 0), 0);
    expectRun({"-VerifySecurityKey", "-Passphrase", "New#phrase9", "-a0"},
              done("Adapter 0: Security Key verification completed successfully.\n", 0), 0);
    expectRun({"-DestroySecurityKey", "-Force", "-a0"}, done("Invalid input\n", 1), 1);
    expectRun({"-DeleteSecurityKey", "-Force", "-a0"}, done("Security key has been destroyed on adapter 0 \n", 0), 0);
}

// A lock key binding of 4 confirms a change without the old key.
TEST_F(SecKey, BindingFourChangesWithoutTheOldKey) {
    ASSERT_EQ(tarnix({"-CreateSecurityKey", "-SecurityKey", kKey, "-a0"}).code, 0);
    // The binding is changed after the key exists, so the create above runs under the default
    // setting and just the change runs under binding 4.
    editState(dir_, [](Json& s) { s["controllers"][0]["security"]["lockKeyBinding"] = 4; });
    expectRun({"-ChangeSecurityKey", "-SecurityKey", kNewKey, "-a0"},
              done("Adapter 0: Operation successfully done.\n", 0), 0);
    // Success of the change alone would not show that the key was replaced; verifying with the new
    // key does.
    expectRun({"-VerifySecurityKey", "-SecurityKey", kNewKey, "-a0"},
              done("Adapter 0: Security Key verification completed successfully.\n", 0), 0);
}

// The same command runs three times, and each state edit removes the reason for the refusal before
// it: first missing controller support, then the missing client or boot agent. The last run
// succeeds with code 0, asks for a reboot and leaves the ekms flag set.
TEST_F(SecKey, ExternalKeyManagement) {
    expectRun({"-CreateSecurityKey", "-useEKMS", "-a0"}, done("External Key Management Server is not supported\n", 1),
              1);
    editState(dir_, [](Json& s) { s["controllers"][0]["info"]["externalKeyMgmt"] = true; });
    expectRun({"-CreateSecurityKey", "-useEKMS", "-a0"},
              done("Neither External Key Management Client nor boot agent are availbale in the system.\n Hence the "
                   "requested operation can not be performed.\n",
                   1),
              1);
    editState(dir_, [](Json& s) { s["controllers"][0]["bios"]["keyAgentFlags"] = 0x10; });
    expectRun({"-CreateSecurityKey", "-useEKMS", "-a0"},
              done("Please reboot the system for the changes to take effect\n", 0), 0);
    EXPECT_TRUE(security()["ekms"].get<bool>());
}

// With encryption off, a well-formed command reports that encryption is disabled. A form this
// controller does not accept, such as the delete command or the old pass phrase option, still gets
// "Invalid input", so the form is checked before the encryption state.
TEST_F(SecKey, EncryptionDisabledAndFormChecksComeFirst) {
    editState(dir_, [](Json& s) { s["controllers"][0]["info"]["driveSecurity"] = false; });
    expectRun({"-CreateSecurityKey", "-SecurityKey", kKey, "-a0"}, done("Encryption is disabled on adapter 0 \n", 1),
              1);
    expectRun({"-GetKeyID", "-a0"}, done("Encryption is disabled on adapter 0 \n", 1), 1);
    expectRun({"-DeleteSecurityKey", "-a0"}, done("Invalid input\n", 1), 1);
    expectRun({"-ChangeSecurityKey", "-OldPassphrase", kPhrase, "-Passphrase", kPhrase, "-a0"},
              done("Invalid input\n", 1), 1);
}

// A drive list the tool cannot read fails the command instead of asking for the
// controller's key id.
TEST_F(SecKey, MalformedDriveListFailsGetKeyId) {
    // The distinctive id makes a fallback visible: if a bad list were ignored, the command would
    // print ctrl-id.
    ASSERT_EQ(tarnix({"-CreateSecurityKey", "-SecurityKey", kKey, "-KeyID", "ctrl-id", "-a0"}).code, 0);
    // The second list starts with a valid drive, so it shows that one bad entry fails the whole
    // list rather than being skipped.
    for (const char* list : {"-PhysDrv[252:999]", "-PhysDrv[252:0,77777:1]"}) {
        std::string trace = dir_.file("trace.txt");
        RunResult r = runTarnix(dir_, {"-GetKeyID", list, "-a0"}, {{"QUARNLIB_SIM_TRACE", trace}});
        EXPECT_EQ(r.code, 1) << list;
        EXPECT_EQ(r.out.find("ctrl-id"), std::string::npos) << list;
        EXPECT_EQ(r.out, kCleared + "Failed to parse command. Use -h option for usage.\n" + exitCodeLine(1)) << list;
        EXPECT_TRUE(traceDcmds(dir_.read("trace.txt"), "0x0115").empty()) << list;
        dir_.write("trace.txt", "");
    }
    // This list is well formed but names an empty slot, as the drives fill slots 0 to 3. It passes
    // the parser and gets the message for a missing device instead of the parse error.
    expectRun({"-GetKeyID", "-PhysDrv[252:7]", "-a0"},
              done("Adapter 0: Device at Enclosure - 252, Slot - 7 is not found.\n", 1), 1);
}

// Hex of `text` as the data trace writes it, in upper case and in lower case.
std::vector<std::string> secKeyHexForms(const std::string& text) {
    std::string upper, lower;
    // Room for two hex digits and the terminator.
    char b[3];
    // The unsigned type keeps bytes above 0x7F from being sign-extended, which would yield more
    // than two digits. As an example, "id1" becomes 696431.
    for (unsigned char ch : text) {
        snprintf(b, sizeof b, "%02X", ch);
        upper += b;
        snprintf(b, sizeof b, "%02x", ch);
        lower += b;
    }
    return {upper, lower};
}

// Every key-carrying command, run with the output log, the application and debug logs
// and the simulator trace on (and once more with the trace's data too), through
// success, refusal and syntax errors: no byte printed and no file written holds a key
// or pass phrase, as text or as the trace's hex.
void secKeyExpectNoSecretAnywhere(const TempDir& dir, bool traceData) {
    // The words all differ, so a hit tells which secret leaked and which command supplied it.
    // "weakkeytext" fails the key rule and is listed because a refused key must not be echoed
    // either.
    const std::vector<std::string> secrets = {"Sec#Key11", "Sec#Key22", "Pass#Phr33",
                                              "Bad#Old44", "Sec#Key55", "weakkeytext"};
    const std::vector<std::string> logs = {"-AppLogFile", "out.log", "-SetDbgLevel", "0", "-LogFile", "app.log"};
    // The commands share one controller and run in this order: Sec#Key11 is created, checked and
    // changed to Sec#Key22, and the key is destroyed before the syntax errors start. Moving an
    // entry changes which path the later ones take.
    const std::vector<std::vector<std::string>> commands = {
        {"-CreateSecurityKey", "-SecurityKey", "weakkeytext", "-a0"},
        {"-CreateSecurityKey", "-SecurityKey", "Sec#Key11", "-Passphrase", "Pass#Phr33", "-KeyID", "id1", "-a0"},
        {"-CreateSecurityKey", "-SecurityKey", "Sec#Key11", "-a0"},
        {"-VerifySecurityKey", "-SecurityKey", "Sec#Key11", "-a0"},
        {"-VerifySecurityKey", "-SecurityKey", "Sec#Key22", "-a0"},
        {"-VerifySecurityKey", "-Passphrase", "Pass#Phr33", "-a0"},
        {"-ChangeSecurityKey", "-OldSecurityKey", "Bad#Old44", "-SecurityKey", "Sec#Key22", "-a0"},
        {"-ChangeSecurityKey", "-OldSecurityKey", "Sec#Key11", "-SecurityKey", "Sec#Key22", "-Passphrase", "Pass#Phr33",
         "-a0"},
        {"-ChangeSecurityKey", "-OldPassphrase", "Pass#Phr33", "-Passphrase", "Sec#Key55", "-a0"},
        {"-CfgForeign", "-Scan", "-SecurityKey", "Sec#Key55", "-a0"},
        {"-DestroySecurityKey", "-Force", "-a0"},
        // Syntax errors right after a key, run without the log options so that the
        // key is the last word the scanner read. The invalid-input message then names the
        // key's option word, never the key: naming the word read last would print a secret
        // on the screen and into the output log.
        {"-VerifySecurityKey", "-SecurityKey", "Sec#Key22"},
        {"-ChangeSecurityKey", "-OldSecurityKey", "Bad#Old44"},
        {"-CreateSecurityKey", "-SecurityKey", "Sec#Key11", "-Passphrase", "Pass#Phr33"},
        {"-VerifySecurityKey", "-SecurityKey", "Sec#Key22", "Sec#Key55", "-a0"},
        {"-CreateSecurityKey", "-Passphrase", "Pass#Phr33", "-SecurityKey", "Sec#Key55", "-a0"},
        {"-ChangeSecurityKey", "-OldPassphrase", "Bad#Old44", "-SecurityKey", "Sec#Key55", "-a0"},
    };
    std::map<std::string, std::string> env = {{"QUARNLIB_SIM_TRACE", dir.file("trace.txt")}};
    if (traceData) env["QUARNLIB_SIM_TRACE_DATA"] = "1";
    std::string printed;
    for (const auto& cmd : commands) {
        std::vector<std::string> args = cmd;
        // Commands that end in -a0 get the log options appended. The ones that end in a secret run
        // as they are, so that the secret stays the last word on the line.
        bool complete = cmd.back() == "-a0";
        if (complete) args.insert(args.end(), logs.begin(), logs.end());
        RunResult r = runTarnix(dir, args, env);
        printed += r.out + r.err;
        for (const std::string& s : secrets)
            EXPECT_EQ((r.out + r.err).find(s), std::string::npos) << cmd[0] << " printed " << s;
    }
    // The Windows build reaches the controller through the miniport, traced alike.
    RunResult win = runWinTarnix(dir, {"-VerifySecurityKey", "-SecurityKey", "Sec#Key11", "-a0"}, env);
    printed += win.out + win.err;
    // The runs did reach the controller and the logs.
    EXPECT_NE(printed.find("Security key has been destroyed"), std::string::npos);
    // Shows that the syntax-error path was really taken and that its message names the option
    // word.
    EXPECT_NE(printed.find("Invalid input at or near token -SecurityKey"), std::string::npos);
    const std::string trace = dir.read("trace.txt");
    // Finding no secret would mean little if the requests had never been sent, so each of these
    // opcodes must appear in the trace.
    for (const char* opcode : {"0x01150100", "0x01150500", "0x01150700", "0x01150800"})
        EXPECT_NE(trace.find(std::string("opcode=") + opcode), std::string::npos) << opcode;
    // Compares two truth values: data must be in the trace when it was asked for and must be
    // absent when it was not.
    EXPECT_EQ(trace.find(" data=") != std::string::npos, traceData);
    EXPECT_TRUE(dir.exists("out.log"));

    DIR* d = opendir(dir.path().c_str());
    ASSERT_NE(d, nullptr);
    int files = 0;
    // Scans every entry of the directory, the simulator's state file included, so a file added by
    // a later feature is covered without a change here. The checks inside are non-fatal, so the
    // loop always gets to closedir().
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        ++files;
        std::string data = dir.read(name);
        for (const std::string& s : secrets) {
            EXPECT_EQ(data.find(s), std::string::npos) << name << " holds " << s;
            for (const std::string& hex : secKeyHexForms(s))
                EXPECT_EQ(data.find(hex), std::string::npos) << name << " holds " << s << " as " << hex;
        }
    }
    closedir(d);
    // The state file, trace.txt and out.log already make three. A lower count would mean the scan
    // missed files and its clean result proved nothing.
    EXPECT_GE(files, 3);
}

TEST_F(SecKey, NoKeyIsPrintedLoggedTracedOrStored) { secKeyExpectNoSecretAnywhere(dir_, false); }

// A plain TEST has no fixture, so the directory and the system are set up by hand. The closing
// check looks for 216 asterisks where the hex of the bytes before the key id would stand, then
// 696431 for "id1" and a 00 byte. It shows that the masking covers the secret part and leaves the
// key id readable.
TEST(SecKeyTraceData, NoKeyIsPrintedLoggedTracedOrStoredWithTheDataTraced) {
    TempDir dir;
    secKeyInitSystem(dir);
    secKeyExpectNoSecretAnywhere(dir, true);
    // The key requests' other bytes are traced as sent: the key id of a create.
    EXPECT_NE(dir.read("trace.txt").find(" data=" + std::string(216, '*') + secKeyHexForms("id1")[0] + "00"),
              std::string::npos);
}

}  // namespace

}  // namespace sec_key_test
