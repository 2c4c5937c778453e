// Controller clock commands end to end: setting and reading the simulated clock,
// the date and time checks of the parser, and firmware refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace adptime_test {

namespace {

// Carriage return, 37 blanks and a line feed. Tests that compare whole output expect it ahead of a
// command's own text, so one blank more or less fails them.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kColons = "::";  // the scanner echoes the time's colons
const std::string kParseFailed = "Failed to parse command. Use -h option for usage.\n";

// Expected block for one adapter. It starts with its own line break, so blocks for several
// adapters can simply be joined.
std::string shown(int adapter, const std::string& date, const std::string& time) {
    return "\nAdapter " + std::to_string(adapter) + ":\n    Date: " + date + "\n    Time: " + time + "\n";
}

// The argument list comes in by value, so adding the flag leaves the caller's list alone. The
// trace lands in the test's own directory, where traceDcmds results show which commands reached
// the controller.
RunResult run(const TempDir& dir, std::vector<std::string> args) {
    args.push_back("-NoLog");
    return runTarnix(dir, args, {{"QUARNLIB_SIM_TRACE", dir.file("trace.txt")}});
}

TEST(AdpTime, SetThenGet) {
    // The set items go to the command as written, in either order; date and time are what the next
    // read must show, so 0:0:0 comes back as 00:00:00.
    struct Case {
        const char* name;
        std::vector<std::string> set;
        std::string date, time;
    } cases[] = {
        {"date first", {"20120229", "23:59:59"}, "02/29/2012", "23:59:59"},
        {"time first", {"23:59:59", "20120229"}, "02/29/2012", "23:59:59"},
        {"midnight", {"20261231", "0:0:0"}, "12/31/2026", "00:00:00"},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so a clock set by one case cannot make the next one pass.
        TempDir dir;
        std::vector<std::string> args = {"-AdpSetTime"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        args.push_back("-a0");
        RunResult r = run(dir, args);
        EXPECT_EQ(kColons + kAccepted + "New date/time is set on Adapter 0\n" + exitCodeLine(0), r.out) << c.name;
        EXPECT_EQ(0, r.code) << c.name;
        // A second process reads the clock back, so the first must have left it in the directory's
        // state.
        r = run(dir, {"-AdpGetTime", "-a0"});
        EXPECT_EQ(kAccepted + shown(0, c.date, c.time) + exitCodeLine(0), r.out) << c.name;
    }
}

TEST(AdpTime, DefaultClockOnEveryAdapter) {
    TempDir dir;
    ASSERT_EQ(0, runQuarnsim(dir, {"init", "--controllers", "2"}).code);
    RunResult r = run(dir, {"-AdpGetTime", "-aALL"});
    // The accepted line and the exit code appear once, around one block per adapter.
    EXPECT_EQ(kAccepted + shown(0, "01/05/2026", "09:00:00") + shown(1, "01/05/2026", "09:00:00") + exitCodeLine(0),
              r.out);
}

TEST(AdpTime, MalformedDatesAndTimesAreRefusedBeforeTheController) {
    struct Case {
        const char* name;
        std::vector<std::string> items;
    } cases[] = {
        {"29 February of a year not divisible by 4", {"20110229", "1:2:3"}},
        {"30 February", {"20120230", "1:2:3"}},
        {"31 April", {"20120431", "1:2:3"}},
        {"month 13", {"20121301", "1:2:3"}},
        {"day 0", {"20120100", "1:2:3"}},
        {"hour 24 is read as a date with month 0", {"24:00:00", "20120101"}},
        {"minute 60", {"20120101", "1:60:0"}},
        {"second 60", {"20120101", "1:0:60"}},
        {"two dates", {"20120101", "20120102", "1", "2"}},
        {"a second time", {"1:2:3", "4"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args = {"-AdpSetTime"};
        args.insert(args.end(), c.items.begin(), c.items.end());
        args.push_back("-a0");
        RunResult r = run(dir, args);
        // Searched for, not compared whole, because the scanner may echo colons before the
        // message.
        EXPECT_NE(std::string::npos, r.out.find(kParseFailed)) << c.name << ": " << r.out;
        EXPECT_EQ(1, r.code) << c.name;
        // No traced set command means the parser stopped the input before anything was sent.
        EXPECT_TRUE(traceDcmds(dir.read("trace.txt"), "0x01080102").empty()) << c.name;
    }
    // Only divisibility by 4 is tested: 29 February 2100 passes the parser, and the
    // controller, which keeps the real calendar, refuses the day (0x03); 2000 has one.
    TempDir dir;
    RunResult r = run(dir, {"-AdpSetTime", "21000229", "12:00:00", "-a0"});
    EXPECT_EQ(3, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Failed to Set data on Adapter 0\n")) << r.out;
    EXPECT_EQ(1u, traceDcmds(dir.read("trace.txt"), "0x01080102").size());
    // Divisible by 400, so 2000 is a leap year for the parser and the controller alike.
    EXPECT_EQ(0, run(dir, {"-AdpSetTime", "20000229", "12:00:00", "-a0"}).code);
    EXPECT_NE(std::string::npos, run(dir, {"-AdpGetTime", "-a0"}).out.find("Date: 02/29/2000")) << r.out;
}

TEST(AdpTime, FirmwareRefusalsAreReported) {
    TempDir dir;
    // Reading and setting get different statuses, 4 and 3, so each exit code shows which refusal
    // was reported.
    ASSERT_EQ(0, runQuarnsim(dir, {"fault", "0x01080101", "4", "always"}).code);
    ASSERT_EQ(0, runQuarnsim(dir, {"fault", "0x01080102", "3", "always"}).code);
    RunResult r = run(dir, {"-AdpGetTime", "-a0"});
    EXPECT_EQ(kAccepted + "Failed to get data on Adapter 0\n" + exitCodeLine(4), r.out);
    EXPECT_EQ(4, r.code);
    r = run(dir, {"-AdpSetTime", "20120101", "1:2:3", "-a0"});
    EXPECT_EQ(kColons + kAccepted + "Failed to Set data on Adapter 0\n" + exitCodeLine(3), r.out);
    EXPECT_EQ(3, r.code);
}

}  // namespace

}  // namespace adptime_test
