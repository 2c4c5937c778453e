// The entry point and the command run end to end: output, output log and exit status.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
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
        // Members of the wrong kind and numbers out of range, in both ways of reading.
        {"drives a string", "{\"controllers\":[{\"libraryId\":256,\"drives\":\"x\"}]}",
         "/controllers/0/drives: not an array"},
        {"enclosures null", "{\"controllers\":[{\"libraryId\":256,\"enclosures\":null}]}",
         "/controllers/0/enclosures: not an array"},
        {"arrays a string", "{\"controllers\":[{\"libraryId\":256},{\"config\":{\"arrays\":\"x\"}}]}",
         "/controllers/1/config/arrays: not an array"},
        {"device id 1e30", "{\"controllers\":[{\"drives\":[{\"deviceId\":8},{\"deviceId\":1e30}]}]}",
         "/controllers/0/drives/1/deviceId: not an integer from 0 to 65535"},
        {"coerced size 2^64+5", "{\"controllers\":[{\"drives\":[{\"coercedBlocks\":18446744073709551621}]}]}",
         "/controllers/0/drives/0/coercedBlocks: not an integer from 0 to 18446744073709551615"},
        {"negative slot", "{\"controllers\":[{\"drives\":[{\"slot\":-1}]}]}",
         "/controllers/0/drives/0/slot: not an integer from 0 to 255"},
        {"clock past 32 bits", "{\"clock\":4294967296,\"controllers\":[]}",
         "/clock: not an integer from 0 to 4294967295"},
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
    // Larger than a state may be: refused before it is read.
    TempDir dir;
    dir.write("quarnlib-sim.json", "{}");
    ASSERT_EQ(truncate(dir.file("quarnlib-sim.json").c_str(), (off_t(64) << 20) + 1), 0);
    RunResult r = runTarnix(dir, {"-AdpCount"});
    EXPECT_EQ(r.out, kAccepted + "\nController Count: 0.\n\nExit Code: 0x00\n");
    EXPECT_EQ(r.err, "quarnlib: cannot read state file " + dir.file("quarnlib-sim.json") + ": larger than 64 MiB\n");
    EXPECT_EQ(r.code, 0);
}

// A FIFO at the state, at its lock, at the output log or at the trace is
// refused at once (not waited on), as a link or a folder there is.
TEST(Entry, FifosAtTheFilePathsAreRefusedAtOnce) {
    const std::string counted = kAccepted + "\nController Count: 1.\n\nExit Code: 0x01\n";
    const std::string none = kAccepted + "\nController Count: 0.\n\nExit Code: 0x00\n";
    struct Row {
        const char* fifo;
        std::string out;
        int code;
        std::string err;  // the folder's path stands for $DIR
    } rows[] = {
        {"quarnlib-sim.json", none, 0, "quarnlib: cannot use state file $DIR/quarnlib-sim.json: not a regular file\n"},
        {"quarnlib-sim.json.lock", none, 0, "quarnlib: cannot open $DIR/quarnlib-sim.json.lock: not a regular file\n"},
        {"Corvsas.log", counted, 1, ""},
        {"trace", counted, 1, "quarnlib: cannot write trace file $DIR/trace: not a regular file\n"},
    };
    for (const Row& row : rows) {
        TempDir dir;
        ASSERT_EQ(mkfifo(dir.file(row.fifo).c_str(), 0600), 0) << row.fifo;
        // Under timeout: a run that waits on the FIFO fails the test instead of hanging it.
        RunResult r = runProgram("/usr/bin/timeout", {"-s", "KILL", "20", binDir() + "/Tarnix", "-AdpCount"},
                                 dir.path(),
                                 {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")},
                                  {"QUARNLIB_SIM_TRACE", dir.file("trace")}});
        std::string err = row.err;
        if (size_t at = err.find("$DIR"); at != std::string::npos) err.replace(at, 4, dir.path());
        EXPECT_EQ(r.out, row.out) << row.fifo;
        EXPECT_EQ(r.err, err) << row.fifo;
        EXPECT_EQ(r.code, row.code) << row.fifo;
    }
    // quarnsim too.
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("quarnlib-sim.json").c_str(), 0600), 0);
    RunResult r = runProgram("/usr/bin/timeout", {"-s", "KILL", "20", binDir() + "/quarnsim", "show"}, dir.path(),
                             {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
    EXPECT_EQ(r.err, "quarnsim: cannot use state file " + dir.file("quarnlib-sim.json") + ": not a regular file\n");
    EXPECT_EQ(r.code, 2);
}

}  // namespace

}  // namespace entry_test
