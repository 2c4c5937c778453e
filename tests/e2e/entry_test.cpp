// The entry point and the command run end to end: output, output log and exit status.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "tests/e2e/harness.h"

namespace entry_test {

namespace {

const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kUsage = "Fatal error - Pravik invoked with wrong parameters\nExit Code: 0x01\n";
const char kNoLog[] = "<none>";

struct EntryCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    int code;
    std::string log;  // Corvsas.log afterwards; kNoLog when it must not exist
};

TEST(Entry, RunsFromTextToExitCode) {
    const EntryCase cases[] = {
        {"no argument", {}, kUsage, 1, kUsage},
        {"one empty argument",
         {""},
         "\rInvalid input at or near token " + std::string(43, ' ') + "\n\nExit Code: 0x01\n",
         1,
         kNoLog},
        {"command word without parser", {"-AdpList"}, kAccepted + "\nExit Code: 0x01\n", 1, kNoLog},
        {"parser refuses the command",
         {"-PDInfo", "-PhysDrv", "[32:1]", "-a300"},
         kAccepted + "Invalid Adapter number.\nFailed to parse command. Use -h option for usage.\n\nExit Code: 0x01\n",
         1,
         "Invalid Adapter number.\nFailed to parse command. Use -h option for usage.\n\nExit Code: 0x01\n"},
        {"log switched on once the parser exists",
         {"-AdpCount", "-Silent"},
         kAccepted,
         1,
         "\nController Count: 1.\n\nExit Code: 0x01\n"},
        {"no output log",
         {"-AdpCount", "-NoLog"},
         kAccepted + "\nController Count: 1.\n\nExit Code: 0x01\n",
         1,
         kNoLog},
    };
    for (const EntryCase& c : cases) {
        TempDir dir;
        RunResult r = runTarnix(dir, c.args);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
        if (c.log == kNoLog) EXPECT_FALSE(dir.exists("Corvsas.log")) << c.name;
        else EXPECT_EQ(dir.read("Corvsas.log"), c.log) << c.name;
    }
}

TEST(Entry, OutputLogIsAppended) {
    TempDir dir;
    dir.write("Corvsas.log", "earlier\n");
    RunResult r = runTarnix(dir, {});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(dir.read("Corvsas.log"), "earlier\n" + kUsage);
}

// Links planted at the output log and the simulator trace are not followed: the
// files they point to stay as they were and the command runs as without a log.
TEST(Entry, PlantedLinksAtLogPathsAreRefused) {
    TempDir dir;
    dir.write("victim", "private\n");
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("Corvsas.log").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("trace").c_str()), 0);
    RunResult r = runTarnix(dir, {"-AdpCount"}, {{"QUARNLIB_SIM_TRACE", dir.file("trace")}});
    EXPECT_EQ(r.out, kAccepted + "\nController Count: 1.\n\nExit Code: 0x01\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(dir.read("victim"), "private\n");
}

// A state file the simulator cannot use is named on stderr with the reason.
TEST(Entry, UnusableStateFileIsNamedOnStderr) {
    struct Row {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Row rows[] = {
        {"deeply nested", "{\"controllers\":" + std::string(60000, '[') + std::string(60000, ']') + "}",
         "nested deeper than 64 levels"},
        {"not JSON", "{ controllers", "not valid JSON"},
        {"not an object", "[1,2]", "not a JSON object"},
    };
    for (const Row& row : rows) {
        TempDir dir;
        dir.write("quarnlib-sim.json", row.text);
        RunResult r = runTarnix(dir, {"-AdpCount"});
        EXPECT_EQ(r.out, kAccepted + "\nController Count: 0.\n\nExit Code: 0x00\n") << row.what;
        EXPECT_EQ(r.err, "quarnlib: cannot read state file " + dir.file("quarnlib-sim.json") + ": " + row.reason + "\n")
            << row.what;
        EXPECT_EQ(r.code, 0) << row.what;
        EXPECT_EQ(dir.read("quarnlib-sim.json"), row.text) << row.what;
    }
}

}  // namespace

}  // namespace entry_test
