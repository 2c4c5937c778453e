// The entry point and the command run end to end: output, output log and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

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
        {"one empty argument", {""},
         "\rInvalid input at or near token " + std::string(43, ' ') + "\n\nExit Code: 0x01\n", 1, kNoLog},
        {"command word without parser", {"-AdpList"}, kAccepted + "\nExit Code: 0x01\n", 1, kNoLog},
        {"parser refuses the command", {"-PDInfo", "-PhysDrv", "[32:1]", "-a300"},
         kAccepted + "Invalid Adapter number.\nFailed to parse command. Use -h option for usage.\n\nExit Code: 0x01\n", 1,
         "Invalid Adapter number.\nFailed to parse command. Use -h option for usage.\n\nExit Code: 0x01\n"},
        {"log switched on once the parser exists", {"-AdpCount", "-Silent"}, kAccepted, 1,
         "\nController Count: 1.\n\nExit Code: 0x01\n"},
        {"no output log", {"-AdpCount", "-NoLog"}, kAccepted + "\nController Count: 1.\n\nExit Code: 0x01\n", 1,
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

}  // namespace
