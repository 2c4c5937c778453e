// The command line through scanner and grammar: what a refused or accepted text prints.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace frontend_test {

namespace {

const std::string kCleared = "\r" + std::string(37, ' ') + "\n";

std::string refusal(const std::string& word) {
    return "\rInvalid input at or near token " + word + std::string(43, ' ') + "\n\nExit Code: 0x01\n";
}

struct RefusedCase {
    const char* what;
    std::vector<std::string> args;
    std::string out;
};

TEST(FrontendCommandLine, RefusedTextsNameTheWordAndExitWith1) {
    const RefusedCase cases[] = {
        {"unknown word", {"-Foo"}, refusal("-Foo")},
        {"option before the command", {"-a0", "-AdpAllInfo"}, refusal("-a0")},
        {"global option before the command", {"-Silent", "-AdpAllInfo", "-a0"}, refusal("-Silent")},
        {"two commands", {"-AdpAllInfo", "-a0", "-PDList"}, refusal("-PDList")},
        {"missing adapter", {"-AdpAllInfo"}, refusal("-AdpAllInfo")},
        {"global options out of order", {"-AdpAllInfo", "-a0", "-page", "20", "-NoLog"}, refusal("-NoLog")},
        {"one empty argument", {""}, refusal("")},
        {"two adapters where one belongs", {"-CfgLdAdd", "-r1", "[32:1,32:2]", "-a0", "1"}, refusal("1")},
        {"neither kind of list", {"-PDInfo", "-PhysDrv", "[1,2:3]", "-a0"}, "[" + refusal("1")},
        {"argument holding blanks", {"-AdpAllInfo -a0 -Foo"}, refusal("-Foo")},
    };
    for (const RefusedCase& c : cases) {
        TempDir dir;
        RunResult r = runTarnix(dir, c.args);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.code, 1) << c.what;
        // The scan runs with the output log off.
        EXPECT_EQ(dir.read("Corvsas.log").find("Invalid input"), std::string::npos) << c.what;
    }
}

// How the run goes on depends on the command; the front end only clears the line.
TEST(FrontendCommandLine, AcceptedTextsClearTheLineFirst) {
    const std::vector<std::string> cases[] = {
        {"-AdpAllInfo", "-aALL"},
        {"-LDInfo", "-Lall", "-aALL"},
        {"-AdpPR", "-SetStartTime", "20240229", "10", "-a0"},
        {"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", "MON", "5", "-a0"},
        {"-AdpCount", "-page"},
    };
    for (const std::vector<std::string>& args : cases) {
        TempDir dir;
        RunResult r = runTarnix(dir, args, {}, "\n\n\n");
        EXPECT_EQ(r.out.substr(0, kCleared.size()), kCleared) << args[0];
        EXPECT_EQ(r.out.find("Invalid input"), std::string::npos) << args[0];
    }
}

// A character no token takes is written out as it is met and skipped, before
// -Silent holds: "-L-1" names virtual drive 1, and a silent run prints the
// minus sign and the cleared line, nothing else.
TEST(FrontendCommandLine, MinusSignBeforeANumberIsEchoedAndSkipped) {
    TempDir dir;
    ASSERT_EQ(runTarnix(dir, {"-CfgLdAdd", "-r0", "[252:0]", "-a0", "-NoLog"}).code, 0);
    ASSERT_EQ(runTarnix(dir, {"-CfgLdAdd", "-r0", "[252:1]", "-a0", "-NoLog"}).code, 0);
    RunResult r = runTarnix(dir, {"-CfgLdDel", "-L-1", "-a0", "-Silent", "-NoLog"});
    EXPECT_EQ(r.out, "-" + kCleared);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(runTarnix(dir, {"-LDInfo", "-L1", "-a0", "-NoLog"}).out.find("Virtual Drive 1 Does not Exist."),
              std::string::npos);
    EXPECT_EQ(runTarnix(dir, {"-LDInfo", "-L0", "-a0", "-NoLog"}).out.find("Does not Exist"), std::string::npos);
}

TEST(FrontendCommandLine, OverLongWordEndsWithExitCode2) {
    TempDir dir;
    RunResult r = runTarnix(dir, {"-AdpFwFlash", "-f", std::string(9000, 'x'), "-a0"});
    EXPECT_EQ(r.err, "token too large, exceeds YYLMAX\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.code, 2);
}

// A word of up to 8,191 characters reaches the grammar checker wherever it
// stands; one more character ends the program, at the end of the line too.
TEST(FrontendCommandLine, WordLimitIsTheSameAnywhereInTheLine) {
    struct Row {
        size_t length;
        bool last;
    };
    const Row rows[] = {{8190, false}, {8191, false}, {8192, false}, {8190, true},
                        {8191, true},  {8192, true},  {20000, true}};
    for (const Row& row : rows) {
        const std::string word(row.length, 'x');
        std::vector<std::string> args = {"-AdpAllInfo", "-a0"};
        args.insert(row.last ? args.end() : args.begin() + 1, word);
        TempDir dir;
        RunResult r = runTarnix(dir, args);
        const std::string where = std::to_string(row.length) + (row.last ? " last" : " inside");
        if (row.length <= 8191) {
            // The message line is cut to the message buffer; the word reached the checker.
            EXPECT_EQ(r.out.substr(0, 200), refusal(word).substr(0, 200)) << where;
            EXPECT_EQ(r.out.substr(r.out.size() - 17), "\nExit Code: 0x01\n") << where;
            EXPECT_EQ(r.err, "") << where;
            EXPECT_EQ(r.code, 1) << where;
        } else {
            EXPECT_EQ(r.out, "") << where;
            EXPECT_EQ(r.err, "token too large, exceeds YYLMAX\n") << where;
            EXPECT_EQ(r.code, 2) << where;
        }
    }
    // Blanks after a word do not count against it.
    TempDir dir;
    RunResult r = runTarnix(dir, {"-AdpAllInfo", "-a0", std::string(8191, 'x') + std::string(3000, ' ')});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "");
}

// The blank-separated pieces of a secret argument.
std::vector<std::string> frontendSecretPieces(const std::string& secret) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < secret.size()) {
        size_t end = secret.find_first_of(" \t\n", at);
        if (end == std::string::npos) end = secret.size();
        if (end > at) pieces.push_back(secret.substr(at, end - at));
        at = end + 1;
    }
    return pieces;
}

// A key or pass phrase holding a blank (or empty) is refused as one word: the
// invalid-input line names its keyword, and no piece of it is printed or written
// to any file (output log, application and debug logs).
TEST(FrontendCommandLine, SecretHoldingABlankIsRefusedNamingItsKeyword) {
    struct SecretCase {
        const char* what;
        std::vector<std::string> args;
        std::string secret;
        std::string out;
    };
    const SecretCase cases[] = {
        {"key with a blank",
         {"-CreateSecurityKey", "-SecurityKey", "Abc@12345 Qx7Secret", "-a0"},
         "Abc@12345 Qx7Secret",
         refusal("-SecurityKey")},
        {"pass phrase with a blank",
         {"-CreateSecurityKey", "-SecurityKey", "Abc@12345", "-Passphrase", "Pp#42 word@Zz", "-a0"},
         "Pp#42 word@Zz",
         refusal("-Passphrase")},
        {"old key with blanks",
         {"-ChangeSecurityKey", "-OldSecurityKey", "Old#1 Key 9x", "-SecurityKey", "Xyz789#q", "-a0"},
         "Old#1 Key 9x",
         refusal("-OldSecurityKey")},
        {"old pass phrase with a blank",
         {"-ChangeSecurityKey", "-OldPassphrase", "Ol#d2 Phrase", "-Passphrase", "Ppass#42word", "-a0"},
         "Ol#d2 Phrase",
         refusal("-OldPassphrase")},
        {"verified key with a tab",
         {"-VerifySecurityKey", "-SecurityKey", "Tab#Key1\tTail@9z", "-a0"},
         "Tab#Key1\tTail@9z",
         refusal("-SecurityKey")},
        {"key with a line break",
         {"-VerifySecurityKey", "-SecurityKey", "Line#Key1\nNext@9z", "-a0"},
         "Line#Key1\nNext@9z",
         refusal("-SecurityKey")},
        {"leading blank",
         {"-VerifySecurityKey", "-SecurityKey", " Lead#Key1", "-a0"},
         " Lead#Key1",
         refusal("-SecurityKey")},
        {"trailing blank",
         {"-VerifySecurityKey", "-SecurityKey", "Trail#Key1 ", "-a0"},
         "Trail#Key1 ",
         refusal("-SecurityKey")},
        {"keyword in lower case",
         {"-CreateSecurityKey", "-securitykey", "Low#Key1 @@x", "-a0"},
         "Low#Key1 @@x",
         refusal("-securitykey")},
        {"escrow key of a foreign configuration",
         {"-CfgForeign", "-Scan", "-SecurityKey", "Esc#row1 K@y", "-a0"},
         "Esc#row1 K@y",
         refusal("-SecurityKey")},
        // An empty key does not take the next word for the key.
        {"empty key", {"-VerifySecurityKey", "-SecurityKey", "", "-a0"}, "", refusal("-SecurityKey")},
        // Refused before the key: the rest of the line is read without showing it.
        {"unknown command before a key",
         {"-Foo", "-SecurityKey", "Drain#1 @x@ Key", "-a0"},
         "Drain#1 @x@ Key",
         refusal("-Foo")},
    };
    for (const SecretCase& c : cases) {
        TempDir dir;
        RunResult r = runTarnix(dir, c.args);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.code, 1) << c.what;
        DIR* d = opendir(dir.path().c_str());
        ASSERT_NE(d, nullptr);
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string data = dir.read(name);
            for (const std::string& piece : frontendSecretPieces(c.secret))
                EXPECT_EQ(data.find(piece), std::string::npos) << c.what << ": " << name << " holds " << piece;
        }
        closedir(d);
    }
}

}  // namespace

}  // namespace frontend_test
