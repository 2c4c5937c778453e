// Controller maintenance commands end to end: shutdown, cache flush and factory
// defaults on one and several controllers, the requests they send, and firmware
// refusals with the exit code each command passes on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace adpmaint_test {

namespace {

// Output is compared as one exact string, so the carriage return, the 37 blanks and the newline
// all count. The expected text of each run in these tests starts with this line, ahead of what the
// command itself prints.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kReboot = "Please reboot the system for the changes to take effect\n";

// The argument list is taken by value so that -NoLog can be appended without touching the caller's
// list. The trace lands in the test's own directory, where dir.read("trace.txt") picks it up after
// the run.
RunResult run(const TempDir& dir, std::vector<std::string> args) {
    args.push_back("-NoLog");
    return runTarnix(dir, args, {{"QUARNLIB_SIM_TRACE", dir.file("trace.txt")}});
}

// Prepares the simulated controllers before a run. ASSERT_EQ needs a function returning void, and
// a failure leaves this helper but not the calling test, which carries on with the failure
// recorded.
void quarnsim(const TempDir& dir, const std::vector<std::string>& args) {
    RunResult r = runQuarnsim(dir, args);
    ASSERT_EQ(0, r.code) << r.err;
}

std::string shutDownOk(int a) { return "Adapter " + std::to_string(a) + ": ShutDown Successfully\n"; }
std::string flushOk(int a) { return "Cache Flush is successfully done on adapter " + std::to_string(a) + ".\n"; }
// The blank before the first newline is part of the expected text. The reboot notice belongs to
// each adapter, so a run over two adapters must print it twice.
std::string defaultsOk(int a) {
    return "Adapter " + std::to_string(a) + ": Factory Default Set Successfully. \n" + kReboot;
}

// The success text is a function pointer rather than a string because the same row serves adapter
// 0 alone and adapters 0 and 1 together.
struct Command {
    const char* word;
    const char* opcode;
    const char* mbox0;  // the mailbox word the firmware sees
    std::string (*ok)(int);
};
const Command kCommands[] = {
    {"-AdpShutDown", "0x01050000", "0x00000001", shutDownOk},
    {"-AdpCacheFlush", "0x01101000", "0x00000003", flushOk},
    {"-AdpFacDefSet", "0x010D0000", "0x00000000", defaultsOk},
};

TEST(AdpMaint, EachCommandSendsOneRequestAndReportsSuccess) {
    for (const Command& c : kCommands) {
        TempDir dir;
        RunResult r = run(dir, {c.word, "-a0"});
        EXPECT_EQ(kAccepted + c.ok(0) + exitCodeLine(0), r.out) << c.word;
        EXPECT_EQ(0, r.code) << c.word;
        // The selector is the first six characters of the opcode, 0x0105 for the shutdown, while
        // the comparison below uses the full opcode.
        std::vector<std::string> sent = traceDcmds(dir.read("trace.txt"), std::string(c.opcode).substr(0, 6));
        // For the cache flush this gives "0x01101000 0x00000003 0 0x0". Comparing whole vectors
        // fails on a wrong mailbox word and equally on a missing or repeated request.
        std::vector<std::string> want = {std::string(c.opcode) + " " + c.mbox0 + " 0 0x0"};
        EXPECT_EQ(want, sent) << c.word;
    }
}

TEST(AdpMaint, WordsAreMatchedWithoutRegardToCase) {
    TempDir dir;
    RunResult r = run(dir, {"-adpcacheflush", "-A0"});
    EXPECT_EQ(kAccepted + flushOk(0) + exitCodeLine(0), r.out);
    // No controller count is set up here, and the expected text shows that -aall then covers
    // adapter 0 alone.
    r = run(dir, {"-ADPSHUTDOWN", "-aall"});
    EXPECT_EQ(kAccepted + shutDownOk(0) + exitCodeLine(0), r.out);
}

TEST(AdpMaint, EveryControllerInOrder) {
    for (const Command& c : kCommands) {
        TempDir dir;
        // The simulator and the tool are separate runs that meet in the directory, so the two
        // controllers must be created before the command starts.
        quarnsim(dir, {"init", "--controllers", "2"});
        RunResult r = run(dir, {c.word, "-aALL"});
        // Adapter 0 must report before adapter 1, and the exit code line comes once, after both.
        EXPECT_EQ(kAccepted + c.ok(0) + c.ok(1) + exitCodeLine(0), r.out) << c.word;
        EXPECT_EQ(2u, traceDcmds(dir.read("trace.txt"), std::string(c.opcode).substr(0, 6)).size()) << c.word;
    }
}

TEST(AdpMaint, FirmwareRefusals) {
    // The code is checked twice, as printed in the last line and as the process's own result. A
    // shutdown refused with status 4 gives 4 in both places, while a flush refused with status 3
    // gives 1.
    struct Case {
        const char* word;
        const char* opcode;
        const char* status;
        std::string out;
        int code;
    } cases[] = {
        // The shutdown and factory defaults pass the firmware status on ...
        {"-AdpShutDown", "0x01050000", "4", "Adapter 0: Failed to ShutDown\n", 4},
        {"-AdpFacDefSet", "0x010D0000", "1", "Adapter 0: Factory Default Set FAILED. \n", 1},
        // ... the cache flush reports any failure as -1, whatever the status.
        {"-AdpCacheFlush", "0x01101000", "3", "Cache Flush failed on adapter 0.\n", 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        quarnsim(dir, {"fault", c.opcode, c.status, "always"});
        RunResult r = run(dir, {c.word, "-a0"});
        EXPECT_EQ(kAccepted + c.out + exitCodeLine(c.code), r.out) << c.word;
        EXPECT_EQ(c.code, r.code) << c.word;
    }
}

TEST(AdpMaint, CacheFlushFailureOnOneControllerOfTwo) {
    TempDir dir;
    quarnsim(dir, {"init", "--controllers", "2"});
    // The fault is tied to controller 1, so controller 0 still flushes and keeps its success line.
    // One failure is enough to make the whole run return 1.
    quarnsim(dir, {"fault", "0x01101000", "3", "always", "--controller", "1"});
    RunResult r = run(dir, {"-AdpCacheFlush", "-aALL"});
    EXPECT_EQ(kAccepted + flushOk(0) + "Cache Flush failed on adapter 1.\n" + exitCodeLine(1), r.out);
    EXPECT_EQ(1, r.code);
}

TEST(AdpMaint, ControllerStateAfterTheCommands) {
    TempDir dir;
    // The current rate of 90 differs from the factory rate of 30, so reading 30 afterwards proves
    // that the defaults were really copied back.
    editState(dir, [](nlohmann::json& s) {
        s["controllers"][0]["properties"]["rebuildRate"] = 90;
        s["controllers"][0]["factoryProperties"] = {{"rebuildRate", 30}};
    });
    // The order of these two runs matters: the log check below expects the factory defaults entry
    // first and the shutdown entry second.
    ASSERT_EQ(0, run(dir, {"-AdpFacDefSet", "-a0"}).code);
    ASSERT_EQ(0, run(dir, {"-AdpShutDown", "-a0"}).code);
    // The state is read from the simulator's file after both runs have ended. The object is not
    // const, so a missing key reads as null and fails the comparison.
    nlohmann::json c = nlohmann::json::parse(dir.read("quarnlib-sim.json"))["controllers"][0];
    EXPECT_EQ(30, c["properties"]["rebuildRate"]);
    EXPECT_EQ(true, c["shutdown"]);
    std::vector<std::string> logged;
    for (const nlohmann::json& e : c["events"]["log"]) logged.push_back(e["description"]);
    EXPECT_EQ((std::vector<std::string>{"Factory defaults restored", "Controller shutdown"}), logged);
    // Entry 1 is the shutdown event, and the controller must have remembered that entry's sequence
    // number as its shutdown mark.
    EXPECT_EQ(c["events"]["log"][1]["seq"], c["events"]["shutdownSeq"]);
}

}  // namespace

}  // namespace adpmaint_test
