// Learn cycles as the firmware runs them: refused on a pack that must be replaced, and
// started by the Auto Learn schedule on the virtual clock.
#include <nlohmann/json.hpp>

#include "tests/e2e/bbu_fixture.h"

namespace bbu {
namespace bbu_learn_test {
namespace {

// The simulated system starts at 09:00 on Monday 5 January 2026; its first learn is
// scheduled a week later.
const uint64_t kStart = 1767603600;
const uint64_t kDay = 86400;

const std::string kLearning = with(with(kFirmwareClear, "Charging Status", "Discharging"), "Learn Cycle Active", "Yes");

class Learn : public BbuTest {
protected:
    void clock(uint64_t seconds) {
        RunResult r = runQuarnsim(dir_, {"clock", "+" + std::to_string(seconds)});
        ASSERT_EQ(0, r.code) << r.err;
    }
    void drill(const std::vector<std::string>& args) {
        RunResult r = runQuarnsim(dir_, args);
        ASSERT_EQ(0, r.code) << r.err;
    }
    // The battery's events, each as "SECONDS DESCRIPTION" from the system's start.
    std::vector<std::string> batteryEvents() {
        std::vector<std::string> lines;
        for (const auto& e : nlohmann::json::parse(show("/controllers/0/events/log"))) {
            const std::string text = e["description"].get<std::string>();
            if (text.find("Battery") == 0)
                lines.push_back(std::to_string(e["time"].get<uint64_t>() - kStart) + " " + text);
        }
        return lines;
    }
    // The "Next Learn time" of -GetBbuProperties.
    std::string nextLearn() {
        const std::string out = run({"-AdpBbuCmd", "-GetBbuProperties", "-a0"}).out;
        const size_t at = out.find("Next Learn time: ");
        if (at == std::string::npos) return out;
        return out.substr(at + 17, out.find('\n', at) - at - 17);
    }
    std::string status() { return run({"-AdpBbuCmd", "-GetBbuStatus", "-a0"}).out; }
};

// A pack that must be replaced cannot be discharged and charged: the learn is refused
// with 0x32 and the pack keeps its failed state; a new pack learns again.
TEST_F(Learn, APackThatMustBeReplacedTakesNoLearn) {
    const struct {
        const char* name;
        Fields battery;
        bool failDrill;
        bool refused;
    } rows[] = {
        {"gas-gauge pack failed", {}, true, true},
        {"BBU failed", {{"typeCode", "2"}}, true, true},
        {"cache module failed", {{"typeCode", "6"}}, true, true},
        {"replacement required alone", {{"fwStatus", "1024"}}, false, true},
        {"capacity low alone", {{"fwStatus", "2048"}}, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        battery(row.battery);
        if (row.failDrill) drill({"battery", "fail"});
        const std::string before = status();
        clearTrace();
        RunResult r = run({"-AdpBbuCmd", "-BbuLearn", "-a0"});
        if (!row.refused) {
            EXPECT_EQ(screen("Adapter 0: BBU Learn Succeeded.\n", 0), r.out);
            continue;
        }
        EXPECT_EQ(screen("Adapter 0: BBU Learn Failed\n", 1), r.out);
        EXPECT_EQ(1, r.code);
        std::vector<std::string> sent = requests("0x05040000");
        ASSERT_EQ(1u, sent.size());
        EXPECT_NE(std::string::npos, sent[0].find(" status=0x32")) << sent[0];
        EXPECT_EQ(before, status());
        EXPECT_NE(std::string::npos, before.find("  Learn Cycle Active                      : No\n")) << before;
        EXPECT_NE(std::string::npos, before.find("  Battery Replacement required            : Yes\n")) << before;
        clock(5 * 3600);
        for (const std::string& e : batteryEvents()) EXPECT_EQ(std::string::npos, e.find("relearn")) << e;
        EXPECT_EQ(before, status());
        if (!row.failDrill) continue;
        drill({"battery", "replace"});
        EXPECT_EQ(screen("Adapter 0: BBU Learn Succeeded.\n", 0), run({"-AdpBbuCmd", "-BbuLearn", "-a0"}).out);
        EXPECT_NE(std::string::npos, status().find(kLearning));
    }
}

// With Auto Learn Mode enabled the learn starts at its scheduled time, the schedule moves
// on by the period, and both displays follow.
TEST_F(Learn, TheScheduledLearnRunsOnTheClock) {
    clock(7 * kDay - 1);
    EXPECT_NE(std::string::npos, status().find(kFirmwareClear));
    EXPECT_EQ("Jan 12 2026 09:00:00  ", nextLearn());
    clock(1);
    EXPECT_NE(std::string::npos, status().find(kLearning));
    EXPECT_EQ(batteryEvents(), (std::vector<std::string>{"604800 Battery relearn started"}));
    EXPECT_EQ("Feb 9 2026 09:00:00  ", nextLearn());
    EXPECT_EQ(screen("Battery Learn Scheduling Information:\n\nAuto Learn Mode:  Enabled\n"
                     "Schedule Time: MON, February 9, 2026 at 09:00:00 \nInterval : 4 Weeks\n",
                     0),
              run({"-AdpBbuCmd", "-ScheduleLearn", "-Info", "-a0"}).out);
    clock(4 * 3600);
    EXPECT_NE(std::string::npos, status().find(kFirmwareClear));
    EXPECT_EQ(batteryEvents(),
              (std::vector<std::string>{"604800 Battery relearn started", "619200 Battery relearn complete"}));
}

TEST_F(Learn, ScheduleTable) {
    const struct {
        const char* name;
        Fields battery;
        std::vector<std::vector<std::string>> drills;  // before the clock moves
        uint64_t seconds;                              // one move of the clock
        std::vector<std::string> events;               // the battery's, from the start
        const char* next;                              // the schedule's time afterwards
    } rows[] = {
        {"two periods in one move",
         {},
         {},
         60 * kDay,
         {"604800 Battery relearn started", "619200 Battery relearn complete", "3024000 Battery relearn started",
          "3038400 Battery relearn complete"},
         "Mar 9 2026 09:00:00  "},
        {"the learn delay",
         {{"learnDelayHours", "2"}},
         {},
         8 * kDay,
         {"612000 Battery relearn started", "626400 Battery relearn complete"},
         "Feb 9 2026 09:00:00  "},
        {"a scheduled time long past",
         {{"nextLearnTime", std::to_string(kStart - 100 * kDay)}},
         {},
         1,
         {"0 Battery relearn started"},
         "Jan 17 2026 09:00:00  "},
        {"auto learn disabled", {{"autoLearnMode", "1"}}, {}, 60 * kDay, {}, "None "},
        {"warn via event", {{"autoLearnMode", "2"}}, {}, 60 * kDay, {}, "None "},
        {"no period", {{"learnPeriodSec", "0"}}, {}, 60 * kDay, {}, "Jan 12 2026 09:00:00  "},
        // A pack that cannot learn skips its learns; the schedule moves on past the move.
        {"a failed pack",
         {},
         {{"battery", "fail"}},
         30 * kDay,
         {"0 Battery has failed and cannot support data retention"},
         "Feb 9 2026 09:00:00  "},
        {"a failed pack, many periods",
         {{"learnPeriodSec", "3600"}},
         {{"battery", "fail"}},
         7 * kDay + 1800,
         {"0 Battery has failed and cannot support data retention"},
         "Jan 12 2026 10:00:00  "},
        {"a failed pack with a learn delay",
         {{"learnPeriodSec", "3600"}, {"learnDelayHours", "2"}},
         {{"battery", "fail"}},
         7 * kDay + 9000,
         {"0 Battery has failed and cannot support data retention"},
         "Jan 12 2026 10:00:00  "},
        {"a sleeping pack", {{"sleeping", "true"}}, {}, 30 * kDay, {}, "Feb 9 2026 09:00:00  "},
        // A new pack's first learn is a period away.
        {"a replaced pack",
         {},
         {{"battery", "fail"}, {"clock", "+86400"}, {"battery", "replace"}},
         28 * kDay,
         {"0 Battery has failed and cannot support data retention", "86400 Battery replaced",
          "2505600 Battery relearn started"},
         "Mar 3 2026 09:00:00  "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        battery(row.battery);
        for (const auto& d : row.drills) drill(d);
        clock(row.seconds);
        EXPECT_EQ(batteryEvents(), row.events);
        EXPECT_EQ(row.next, nextLearn());
    }
}

// A scheduled learn that falls in a running one is skipped to the first one due once it
// has ended, however short the period.
TEST_F(Learn, AScheduledLearnWaitsForTheRunningOne) {
    battery({{"learnPeriodSec", "3600"}});
    clock(7 * kDay - 3 * 3600);
    ASSERT_EQ(screen("Adapter 0: BBU Learn Succeeded.\n", 0), run({"-AdpBbuCmd", "-BbuLearn", "-a0"}).out);
    clock(5 * 3600 - 1);
    EXPECT_EQ(batteryEvents(),
              (std::vector<std::string>{"594000 Battery relearn started", "608400 Battery relearn complete",
                                        "608400 Battery relearn started"}));
    EXPECT_EQ("Jan 12 2026 11:00:00  ", nextLearn());
}

// -SETSTARTTIME schedules the learn the clock then runs.
TEST_F(Learn, TheStartTimeSetByTheToolComes) {
    battery({{"autoLearnMode", "1"}});
    ASSERT_EQ(0, run({"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", "WED", "12", "-a0"}).code);
    clock(2 * kDay + 3 * 3600 - 1);
    EXPECT_EQ(batteryEvents(), std::vector<std::string>{"0 Battery properties changed"});
    clock(1);
    EXPECT_EQ(batteryEvents(),
              (std::vector<std::string>{"0 Battery properties changed", "183600 Battery relearn started"}));
    EXPECT_EQ("Feb 4 2026 12:00:00  ", nextLearn());
}

}  // namespace
}  // namespace bbu_learn_test
}  // namespace bbu
