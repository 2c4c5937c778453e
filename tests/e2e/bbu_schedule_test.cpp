// Battery learn schedule: show, disable, set the start, and the refusals.
#include "tests/e2e/bbu_fixture.h"

namespace bbu {
namespace bbu_schedule_test {
namespace {

// Wednesday 2026-01-07 10:30:00 on the controller's clock.
const long long kWednesday1030 = 1767781800;
// Where firmware time starts (2000-01-01 00:00:00 UTC): the state keeps the learn's time as
// firmware seconds, a line of the state's show.
const long long kFirmwareEpoch = 946684800;
// Converts Unix time to the text that show prints, newline included: 1768194000, which is
// 2026-01-12 05:00:00, becomes 821509200.
std::string firmwareSeconds(long long unixTime) { return std::to_string(unixTime - kFirmwareEpoch) + "\n"; }

// Builds the expected schedule display. It names no adapter, so the same block serves for any of
// them. The time is either "None" or a date that brings its own trailing blank.
std::string scheduleBlock(const std::string& mode, const std::string& time, const std::string& weeks) {
    return "Battery Learn Scheduling Information:\n\nAuto Learn Mode:  " + mode + "\nSchedule Time: " + time +
           "\nInterval : " + weeks + " Weeks\n";
}

// Holds for adapter 0 alone; the test with two adapters spells out the line of the second.
const char kSetOk[] = "Adapter 0:  Battery Learn Scheduling Operation Successful.\n";

// Checks the start that is computed from a day and an hour, both as shown and as stored. The day
// may be written in any mix of cases and is shown in capitals.
TEST_F(BbuTest, LearnStartIsTheNextOccurrenceOfDayAndHour) {
    const struct {
        const char* day;
        const char* hour;
        // Seconds from Wednesday 10:30. Monday 05:00 is five days less five and a half hours,
        // 432000 - 19800 = 412200. An hour that has already begun today moves to next week, so
        // Wednesday 10:00 is 604800 - 1800, while Wednesday 12:00 is still today, 5400 ahead.
        long long offset;  // from the clock to the new start
        const char* shown;
    } rows[] = {
        {"MON", "5", 412200, "MON, January 12, 2026 at 05:00:00 "},
        {"mon", "5", 412200, "MON, January 12, 2026 at 05:00:00 "},
        {"WED", "12", 5400, "WED, January 7, 2026 at 12:00:00 "},
        {"WED", "9", 604800 - 5400, "WED, January 14, 2026 at 09:00:00 "},
        {"WED", "10", 604800 - 1800, "WED, January 14, 2026 at 10:00:00 "},
        {"Thu", "0", 48600, "THU, January 8, 2026 at 00:00:00 "},
        {"TUE", "23", 6 * 86400 + 45000, "TUE, January 13, 2026 at 23:00:00 "},
        {"SAT", "10", 3 * 86400 - 1800, "SAT, January 10, 2026 at 10:00:00 "},
    };
    for (const auto& row : rows) {
        SetUp();
        set("/clock", std::to_string(kWednesday1030));
        // Automatic learn starts out disabled, so the mode 0 checked at the end of the loop shows
        // that setting a start also enables it.
        battery({{"autoLearnMode", "1"}});
        RunResult r = run({"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", row.day, row.hour, "-a0"});
        EXPECT_EQ(screen(std::string(kSetOk) + scheduleBlock("Enabled", row.shown, "4"), 0), r.out)
            << row.day << " " << row.hour;
        // The stored time is checked apart from the screen, which could show the right date while
        // another is kept.
        EXPECT_EQ(firmwareSeconds(kWednesday1030 + row.offset), show("/controllers/0/battery/nextLearnFwTime"))
            << row.day << " " << row.hour;
        EXPECT_EQ("0\n", show("/controllers/0/battery/autoLearnMode"));
    }
}

// The controller's clock within the requested hour: refused with a reason, nothing written.
TEST_F(BbuTest, LearnStartInTheCurrentHourIsRefused) {
    set("/clock", std::to_string(kWednesday1030 - 1800 + 20));
    clearTrace();
    // The clock stands 20 seconds past 10:00 here. With the clock at 10:30, the test above has the
    // same day and hour accepted for next week.
    RunResult r = run({"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", "WED", "10", "-a0"});
    EXPECT_EQ(screen("Adapter 0: Battery Learn Scheduling Operation Failed: the start is the current hour.\n", 1),
              r.out);
    EXPECT_EQ(1, r.code);
    EXPECT_TRUE(requests("0x05050200").empty());
    // This is the start the battery had before, 2026-01-12 09:00:00 in firmware seconds.
    EXPECT_EQ("821523600\n", show("/controllers/0/battery/nextLearnFwTime"));
}

// The controller's clock in its last days (Monday 2136-02-06 10:30:00; its 32 bits end on
// Tuesday at 06:28:15): a start they hold is set, a later one is refused as a start time
// past them is, never kept as the time its low 32 bits name (January 2000), nothing written.
TEST_F(BbuTest, LearnStartPastTheControllersTimeIsRefused) {
    // This is 4294895400 in firmware seconds, 71895 short of the largest 32-bit value, 4294967295.
    const long long mondayAtTheEnd = 5241580200;
    // Shared by the refused rows, and compared with a row's text below to tell whether that row
    // expects a write.
    const std::string refused =
        screen("Adapter 0: Battery Learn Scheduling Operation Failed: the start is past the controller's time.\n", 1);
    const struct {
        const char* day;
        const char* hour;
        std::string out;
        // Tuesday 06:00 is 4294965600 and still fits. Tuesday 07:00 would be 4294969200, whose low
        // 32 bits are 1904, about half an hour into 2000. Refused rows keep the earlier start,
        // 821523600.
        std::string kept;  // the learn's firmware time afterwards
    } rows[] = {
        {"MON", "12",
         screen(std::string(kSetOk) + scheduleBlock("Enabled", "MON, February 6, 2136 at 12:00:00 ", "4"), 0),
         firmwareSeconds(mondayAtTheEnd + 5400)},
        {"TUE", "6",
         screen(std::string(kSetOk) + scheduleBlock("Enabled", "TUE, February 7, 2136 at 06:00:00 ", "4"), 0),
         "4294965600\n"},
        {"TUE", "7", refused, "821523600\n"},
        {"WED", "10", refused, "821523600\n"},
        {"MON", "10", refused, "821523600\n"},  // the same day next week
    };
    for (const auto& row : rows) {
        // The offset set next is the wanted time less 1767603600, so it is right only while the
        // state's clock stands at that value after SetUp.
        SetUp();
        set("/controllers/0/clockOffset", std::to_string(mondayAtTheEnd - 1767603600));
        // Disabled beforehand, so that a refused start, which must leave the mode at 1, can be
        // told from an accepted one, which turns it to 0.
        battery({{"autoLearnMode", "1"}});
        clearTrace();
        RunResult r = run({"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", row.day, row.hour, "-a0"});
        EXPECT_EQ(row.out, r.out) << row.day << " " << row.hour;
        EXPECT_EQ(row.kept, show("/controllers/0/battery/nextLearnFwTime")) << row.day << " " << row.hour;
        // From here to the end of the loop body this flag hides the function of the same name that
        // is called above.
        const bool set = row.out != refused;
        EXPECT_EQ(set ? 1u : 0u, requests("0x05050200").size()) << row.day << " " << row.hour;
        EXPECT_EQ(set ? "0\n" : "1\n", show("/controllers/0/battery/autoLearnMode")) << row.day << " " << row.hour;
    }
}

// In a zone with daylight saving the stored start is the controller's wall-clock hour.
TEST_F(BbuTest, LearnStartInDaylightSavingTime) {
    // Wednesday 2026-07-01 10:30:00 on the controller's clock.
    const long long july = kWednesday1030 + 175 * 86400LL;
    set("/clock", std::to_string(july));
    // The zone is given to the command's environment. The start must stay 5400 seconds after the
    // controller's clock; an hour gained or lost in a local time conversion would show as 3600
    // more or less.
    RunResult r = runTarnix(dir_, {"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", "WED", "12", "-a0"},
                            {{"TZ", "EST5EDT,M3.2.0,M11.1.0"}});
    EXPECT_EQ(screen(std::string(kSetOk) + scheduleBlock("Enabled", "WED, July 1, 2026 at 12:00:00 ", "4"), 0), r.out);
    EXPECT_EQ(firmwareSeconds(july + 5400), show("/controllers/0/battery/nextLearnFwTime"));
}

// Info shows the schedule without changing it, and disabling is tried both with the write accepted
// and with it refused.
TEST_F(BbuTest, LearnScheduleInfoAndDisable) {
    const struct {
        const char* name;
        // The interval is whole weeks with the rest dropped: 1300000 seconds are a little over two
        // weeks and show as 2. It is then kept in 8 bits, so 155433600 seconds, 257 weeks, show as
        // 1. With learn mode 1 or 2 the time shows as "None" whatever is stored.
        Fields battery;
        std::string body;
    } info[] = {
        {"enabled", {}, scheduleBlock("Enabled", "MON, January 12, 2026 at 09:00:00 ", "4")},
        {"disabled, interval in whole weeks",
         {{"autoLearnMode", "1"}, {"learnPeriodSec", "1300000"}},
         scheduleBlock("Disabled", "None", "2")},
        {"interval of 257 weeks kept in 8 bits",
         {{"autoLearnMode", "2"}, {"learnPeriodSec", "155433600"}},
         scheduleBlock("Warn via Event", "None", "1")},
        {"cache module with transparent learn",
         {{"typeCode", "6"}, {"transparentLearn", "true"}},
         scheduleBlock("Transparent", "MON, January 12, 2026 at 09:00:00 ", "4")},
    };
    for (const auto& row : info) {
        SetUp();
        battery(row.battery);
        RunResult r = run({"-AdpBbuCmd", "-ScheduleLearn", "-Info", "-a0"});
        EXPECT_EQ(screen(row.body, 0), r.out) << row.name;
    }

    // The last row left a cache module with transparent learn, on which disabling is refused, so
    // the state has to be made anew.
    SetUp();
    RunResult r = run({"-AdpBbuCmd", "-ScheduleLearn", "-Dsbl", "-a0"});
    EXPECT_EQ(screen("Adapter 0: Disable: Battery Learn Scheduling Operation Successful.\n", 0), r.out);
    EXPECT_EQ("1\n", show("/controllers/0/battery/autoLearnMode"));

    SetUp();
    // Refuses the write of the properties. Here the injected status becomes the exit code, 3,
    // whereas the same refusal while setting properties from a file exits with 1.
    fault("0x05050200", "3");
    r = run({"-AdpBbuCmd", "-ScheduleLearn", "-Dsbl", "-a0"});
    EXPECT_EQ(screen("Adapter 0: Disable: Battery Learn Scheduling Operation Failed.\n", 3), r.out);
    EXPECT_EQ(3, r.code);
    // The mode is still 0, as before the refused write.
    EXPECT_EQ("0\n", show("/controllers/0/battery/autoLearnMode"));
}

// Covers what stops the command before it writes: the kind of battery, a refused read, and a
// controller without real-time scheduling.
TEST_F(BbuTest, LearnScheduleRefusals) {
    const struct {
        const char* name;
        Fields battery;
        const char* faultOpcode;
        // The words that follow -ScheduleLearn; the adapter option is added in the loop.
        std::vector<std::string> option;
        std::string body;
        // The injected status is 4 for the three faults, but a refused read of the properties or
        // the design exits with 1, and only the refused clock read passes the 4 on.
        int code;
    } rows[] = {
        {"cache module with transparent learn: disable",
         {{"typeCode", "6"}, {"transparentLearn", "true"}},
         nullptr,
         {"-Dsbl"},
         "Adapter 0: Can not set bbu Schedule Learn for QZVC Battery with Transparent Learn.\n",
         1},
        {"cache module with transparent learn: start",
         {{"typeCode", "6"}, {"transparentLearn", "true"}},
         nullptr,
         {"-SETSTARTTIME", "MON", "5"},
         "Adapter 0: Can not set bbu Schedule Learn for QZVC Battery with Transparent Learn.\n",
         1},
        {"properties refused", {}, "0x05050100", {"-Info"}, "Adapter 0: Get BBU Properties Failed.\n", 1},
        {"design refused", {}, "0x05030000", {"-Info"}, "Adapter 0: Get BBU Design Info Failed.\n", 1},
        {"controller clock refused",
         {},
         "0x01080201",
         {"-SETSTARTTIME", "MON", "5"},
         "Adapter 0: Get FW Time Failed.\n",
         4},
    };
    for (const auto& row : rows) {
        SetUp();
        battery(row.battery);
        if (row.faultOpcode) fault(row.faultOpcode, "4", "always");
        clearTrace();
        std::vector<std::string> args = {"-AdpBbuCmd", "-ScheduleLearn"};
        args.insert(args.end(), row.option.begin(), row.option.end());
        args.push_back("-a0");
        RunResult r = run(args);
        EXPECT_EQ(screen(row.body, row.code), r.out) << row.name;
        // Whatever the reason, the properties must not have been written.
        EXPECT_TRUE(requests("0x05050200").empty()) << row.name;
    }

    SetUp();
    set("/controllers/0/info/realTimeScheduling", "false");
    // Without this support even the display is refused, so Info is enough to show it.
    RunResult r = run({"-AdpBbuCmd", "-ScheduleLearn", "-Info", "-a0"});
    EXPECT_EQ(screen("Adapter 0: Real Time Scheduling is not supported.\n", 1), r.out);
    EXPECT_EQ(1, r.code);
}

// The day must be one of the three-letter names and the hour at most 23. Both faults add the
// general parse failure after their own line.
TEST_F(BbuTest, LearnStartOptionsCheckedWhileParsing) {
    const struct {
        std::vector<std::string> args;
        std::string out;
    } rows[] = {
        {{"MON", "24"}, "Invalid Hour!\n"},
        {{"MONDAY", "5"}, "Invalid Day! Check help File.\n"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.push_back("-a0");
        clearTrace();
        RunResult r = run(args);
        EXPECT_EQ(screen(row.out + "Failed to parse command. Use -h option for usage.\n", 1), r.out);
        // The properties have not even been read, which shows that the words are refused before
        // the controller is asked for anything.
        EXPECT_TRUE(requests("0x05050100").empty());
    }
}

// Every controller of -aALL gets the same day and hour.
TEST_F(BbuTest, LearnStartOnAllAdapters) {
    // The second controller is needed for -aALL to have more than one target.
    ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", "2", "--drives", "0"}).code);
    set("/clock", std::to_string(kWednesday1030));
    RunResult r = run({"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", "mon", "5", "-aALL"});
    // Both adapters are expected to show the same block, since their clocks agree.
    const std::string block = scheduleBlock("Enabled", "MON, January 12, 2026 at 05:00:00 ", "4");
    EXPECT_EQ(
        screen(std::string(kSetOk) + block + "Adapter 1:  Battery Learn Scheduling Operation Successful.\n" + block, 0),
        r.out);
    // The stored time is checked on each controller, so a start that reached just the first one
    // would be caught even if both were printed.
    for (const char* c : {"0", "1"})
        EXPECT_EQ(firmwareSeconds(kWednesday1030 + 412200),
                  show(std::string("/controllers/") + c + "/battery/nextLearnFwTime"));
}

}  // namespace
}  // namespace bbu_schedule_test
}  // namespace bbu
