// The command line through scanner and grammar: what a refused or accepted text prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace frontend_test {

namespace {

const std::string kCleared = "\r" + std::string(37, ' ') + "\n";

std::string refusal(const std::string& word)
{
    return "\rInvalid input at or near token " + word + std::string(43, ' ') +
           "\n\nExit Code: 0x01\n";
}

struct RefusedCase {
    const char* what;
    std::vector<std::string> args;
    std::string out;
};

TEST(FrontendCommandLine, RefusedTextsNameTheWordAndExitWith1)
{
    const RefusedCase cases[] = {
        {"unknown word", {"-Foo"}, refusal("-Foo")},
        {"option before the command", {"-a0", "-AdpAllInfo"}, refusal("-a0")},
        {"global option before the command", {"-Silent", "-AdpAllInfo", "-a0"}, refusal("-Silent")},
        {"two commands", {"-AdpAllInfo", "-a0", "-PDList"}, refusal("-PDList")},
        {"missing adapter", {"-AdpAllInfo"}, refusal("-AdpAllInfo")},
        {"global options out of order", {"-AdpAllInfo", "-a0", "-page", "20", "-NoLog"},
         refusal("-NoLog")},
        {"one empty argument", {""}, refusal("")},
        {"two adapters where one belongs", {"-CfgLdAdd", "-r1", "[32:1,32:2]", "-a0", "1"},
         refusal("1")},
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
TEST(FrontendCommandLine, AcceptedTextsClearTheLineFirst)
{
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

TEST(FrontendCommandLine, OverLongWordEndsWithExitCode2)
{
    TempDir dir;
    RunResult r = runTarnix(dir, {"-AdpFwFlash", "-f", std::string(9000, 'x'), "-a0"});
    EXPECT_EQ(r.err, "token too large, exceeds YYLMAX\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.code, 2);
}

// A word of up to 8,191 characters reaches the grammar checker wherever it
// stands; one more character ends the program, at the end of the line too.
TEST(FrontendCommandLine, WordLimitIsTheSameAnywhereInTheLine)
{
    struct Row { size_t length; bool last; };
    const Row rows[] = {{8190, false}, {8191, false}, {8192, false}, {8190, true}, {8191, true}, {8192, true},
                        {20000, true}};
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

}  // namespace

}  // namespace frontend_test
