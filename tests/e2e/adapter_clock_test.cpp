// One controller clock: once -AdpSetTime set it, the schedules read it, show it and run
// by it (the battery learn, the scheduled check, the patrol read).
#include <functional>
#include <string>

#include "tests/e2e/drill_fixture.h"

namespace adapter_clock_test {
namespace {

// 2027-03-15 14:30:00 UTC; the practice controller's clock starts at 2026-01-05 09:00:00.
const long long kSetTime = 1805121000;

class AdapterClock : public drills::DrillSystem {
protected:
    void SetUp() override {
        ASSERT_EQ(0, initSasDisks(dir_, 4).code);
        tarnix({"-AdpSetTime", "20270315", "14:30:00", "-a0"});
    }
    long long controllerNow() {
        return show("/clock").get<long long>() + show("/controllers/0/clockOffset").get<long long>();
    }
    // Moves the clock until the controller's own clock reads `at`.
    void clockTo(long long at) { quarnsim({"clock", "+" + std::to_string(at - controllerNow())}); }
    nlohmann::json controller() { return nlohmann::json::parse(dir_.read("quarnlib-sim.json"))["controllers"][0]; }
    bool running(const std::string& kind) {
        const auto c = controller();
        for (const auto& op : c.value("backgroundOps", nlohmann::json::array()))
            if (op.value("kind", "") == kind) return true;
        return false;
    }
    static bool has(const RunResult& r, const std::string& line) { return r.out.find(line) != std::string::npos; }
};

TEST_F(AdapterClock, TheReadsFollowTheSetTime) {
    EXPECT_EQ(kSetTime, controllerNow());
    // The learn a new controller scheduled keeps its time on the controller's clock.
    EXPECT_TRUE(has(tarnix({"-AdpBbuCmd", "-GetBbuProperties", "-a0"}), "Next Learn time: Jan 12 2026 09:00:00"));
    RunResult r = tarnix({"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", "TUE", "5", "-a0"});
    EXPECT_TRUE(has(r, "Schedule Time: TUE, March 16, 2027 at 05:00:00 \n")) << r.out;
    EXPECT_TRUE(has(tarnix({"-AdpBbuCmd", "-GetBbuProperties", "-a0"}), "Next Learn time: Mar 16 2027 05:00:00"));
    tarnix({"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"});
    tarnix({"-AdpCcSched", "-ModeConc", "-SetStartTime", "20270316", "02", "-a0"});
    EXPECT_TRUE(has(tarnix({"-AdpCcSched", "-Info", "-a0"}), "Next start time: 03/16/2027, 02:00:00\n"));
}

// Each schedule waits until the controller's clock reaches its time, and no longer.
TEST_F(AdapterClock, EachScheduleRunsByTheControllerClock) {
    const long long tuesday0200 = 1805162400, tuesday0500 = 1805173200;
    struct Case {
        const char* name;
        std::function<void()> schedule;
        long long due;  // on the controller's clock
        std::function<bool()> ran;
        bool setFor = true;  // set for a time (the patrol read's is set when the firmware first looks)
    } cases[] = {
        {"battery learn",
         [&] {
             tarnix({"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", "TUE", "5", "-a0"});
         },
         tuesday0500, [&] { return running("learn"); }},
        {"scheduled check",
         [&] {
             tarnix({"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"});
             tarnix({"-AdpCcSched", "-ModeConc", "-SetStartTime", "20270316", "02", "-a0"});
         },
         tuesday0200, [&] { return controller()["ccSchedule"].value("iterations", 0) == 1; }},
        // The first automatic patrol read starts a week after the firmware first looks.
        {"patrol read",
         [&] {
             tarnix({"-CfgLdAdd", "-r1[252:1,252:3]", "-a0"});
         },
         kSetTime + 604800, [&] { return running("patrol"); }, false},
    };
    // The controller's clock set again, six hours on, after the schedules were set: each keeps
    // its time on that clock.
    for (bool setAgain : {false, true})
        for (const Case& c : cases) {
            if (setAgain && !c.setFor) continue;
            SCOPED_TRACE(setAgain ? "the clock set again" : "the clock set once");
            SetUp();
            c.schedule();
            if (setAgain) tarnix({"-AdpSetTime", "20270315", "20:30:00", "-a0"});
            clockTo(c.due - 1);
            EXPECT_FALSE(c.ran()) << c.name;
            clockTo(c.due);
            EXPECT_TRUE(c.ran()) << c.name;
        }
}

// The learn's time shown after the clock is set again is the one it was set for.
TEST_F(AdapterClock, ALearnSetForATimeKeepsItWhenTheClockIsSetAgain) {
    tarnix({"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", "TUE", "5", "-a0"});
    tarnix({"-AdpSetTime", "20270315", "20:30:00", "-a0"});
    EXPECT_TRUE(has(tarnix({"-AdpBbuCmd", "-GetBbuProperties", "-a0"}), "Next Learn time: Mar 16 2027 05:00:00"));
    // A learn the clock ran moves on by the period, on the controller's clock.
    clockTo(1805173200);
    tarnix({"-AdpSetTime", "20270316", "11:00:00", "-a0"});
    EXPECT_TRUE(has(tarnix({"-AdpBbuCmd", "-GetBbuProperties", "-a0"}), "Next Learn time: Apr 13 2027 05:00:00"));
}


// The firmware keeps 32-bit seconds since 2000-01-01, and stamps an event from 0xFF000000
// on as seconds since its reboot: a time before 2000, or from 2135-07-28 02:08:00 on (whose
// events it could not date), is refused (0x03) as a day the calendar lacks is, and leaves
// the clock as it was.
TEST_F(AdapterClock, OnlyTimesTheFirmwareKeepsAreSet) {
    const struct {
        const char* date;
        const char* time;
        int code;
    } cases[] = {
        {"19991231", "23:59:59", 3}, {"20000101", "00:00:00", 0}, {"21350728", "02:07:59", 0},
        {"21350728", "02:08:00", 3}, {"21350729", "00:00:00", 3}, {"21360207", "06:28:15", 3},
        {"21360207", "06:28:16", 3}, {"21400101", "00:00:00", 3}, {"21500101", "00:00:00", 3},
        {"22000101", "00:00:00", 3}, {"19990101", "00:00:00", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        const nlohmann::json before = show("/controllers/0/clockOffset");
        RunResult r = tarnix({"-AdpSetTime", c.date, c.time, "-a0"}, c.code);
        EXPECT_TRUE(has(r, c.code ? "Failed to Set data on Adapter 0\n" : "New date/time is set on Adapter 0\n"))
            << r.out;
        if (c.code) {
            EXPECT_EQ(before, show("/controllers/0/clockOffset"));
        }
        // Whatever was answered, the state stays one the library reads.
        EXPECT_TRUE(has(tarnix({"-AdpGetTime", "-a0"}), "Adapter 0:"));
    }
}

// The last second set is one whose event the controller still dates: the event of the
// setting reads as a time, not as seconds since the controller's reboot.
TEST_F(AdapterClock, TheLastTimeSetStampsItsEventAsADate) {
    tarnix({"-AdpSetTime", "21350728", "02:07:59", "-a0"});
    EXPECT_TRUE(has(tarnix({"-AdpGetTime", "-a0"}), "    Date: 07/28/2135\n    Time: 02:07:59\n"));
    EXPECT_EQ(4278190079u, show("/controllers/0/events/log").back()["stamp"].get<uint64_t>());
    tarnix({"-AdpEventLog", "-GetLatest", "1", "-f", "ev.txt", "-a0"});
    const std::string ev = dir_.read("ev.txt");
    EXPECT_NE(std::string::npos, ev.find("\nTime: ")) << ev;
    EXPECT_EQ(std::string::npos, ev.find("Seconds since last reboot")) << ev;
}

// Set near its end, the controller's clock stops at its last second: the step that passes
// the end ends, the schedules held in firmware seconds (learn, check, patrol read) run once
// and come no more, and the reads and stamps stay at that second.
TEST_F(AdapterClock, AClockAtItsEndStopsThere) {
    tarnix({"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"});
    tarnix({"-AdpCcSched", "-ModeConc", "-SetStartTime", "20270316", "02", "-SetDelay", "1", "-a0"});
    // 06:28:00 on 2136-02-07, which -AdpSetTime no longer sets: a clock that ran there.
    quarnsim({"set", "/controllers/0/clockOffset", std::to_string(5241652080LL - show("/clock").get<long long>())});
    quarnsim({"clock", "+60"});
    quarnsim({"clock", "+86400"});
    const RunResult r = tarnix({"-AdpGetTime", "-a0"});
    EXPECT_TRUE(has(r, "    Date: 02/07/2136\n    Time: 06:28:15\n")) << r.out;
    EXPECT_EQ(4294967295u, show("/controllers/0/battery/nextLearnFwTime").get<uint64_t>());
    EXPECT_EQ(4294967295u, show("/controllers/0/ccSchedule/start").get<uint64_t>());
    EXPECT_EQ(1u, show("/controllers/0/ccSchedule/iterations").get<uint64_t>());
    for (const nlohmann::json& e : show("/controllers/0/events/log"))
        if (e.contains("stamp")) {
            EXPECT_LE(e["stamp"].get<uint64_t>(), 4294967295u);
        }
    EXPECT_EQ(4294967295u, show("/controllers/0/events/log").back()["stamp"].get<uint64_t>());
}

// A patrol read in Auto whose next start the clock's end held there (it never comes) takes
// its next start from the clock again when the time is set back: a delay on, as for a new
// controller. A start of its own stays where it was set.
TEST_F(AdapterClock, APatrolReadHeldAtTheClocksEndStartsAgainWhenTheTimeIsSetBack) {
    const long long march2026 = 1772366400, march20 = 1805536800;
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held at the end" : "a start of its own");
        SetUp();
        tarnix({"-CfgLdAdd", "-r1[252:1,252:3]", "-a0"});
        long long due = march20;
        if (held) {
            // 05:00 on 2136-02-07: the first start, a week on, is past the clock's end.
            quarnsim(
                {"set", "/controllers/0/clockOffset", std::to_string(5241646800LL - show("/clock").get<long long>())});
            quarnsim({"clock", "+60"});
            EXPECT_EQ(4294967295u, show("/controllers/0/patrolRead/nextStart").get<uint64_t>());
            tarnix({"-AdpSetTime", "20260301", "12:00:00", "-a0"});
            due = march2026 + 604800;
        } else {
            tarnix({"-AdpPR", "-SetStartTime", "20270320", "10", "-a0"});
            tarnix({"-AdpSetTime", "20270316", "12:00:00", "-a0"});
            EXPECT_EQ(858852000u, show("/controllers/0/patrolRead/nextStart").get<uint64_t>());
        }
        clockTo(due - 1);
        EXPECT_FALSE(running("patrol"));
        clockTo(due);
        EXPECT_TRUE(running("patrol"));
        EXPECT_TRUE(has(tarnix({"-AdpPR", "-Info", "-a0"}), "Patrol Read Mode: Auto\n")) << held;
    }
}

// Every schedule the clock's end held there (patrol read, scheduled check, learn) takes its
// next time from the clock again when the time is set back to 2026, as the firmware first
// sets one: the patrol read a delay on, the check its delay on (an hour when continuous), the
// learn a period on; and it runs then. One set for a time still ahead (the clock never
// reached it) stays; a check whose delay passes the end again is held again.
TEST_F(AdapterClock, EveryScheduleHeldAtTheClocksEndTakesItsTimeFromTheClockAgain) {
    const std::string accepted = "\r" + std::string(37, ' ') + "\n", exit0 = "\nExit Code: 0x00\n";
    const auto prInfo = [&](int iterations, const std::string& state) {
        return accepted +
               "Adapter 0: Patrol Read Information:\n\nPatrol Read Mode: Auto\nPatrol Read Execution Delay: 168 "
               "hours\nNumber of iterations completed: " +
               std::to_string(iterations) + " \nCurrent State: " + state + "\n" +
               (state == "Active" ? "Adapter 0: Number of PDs completed: 0\n" : "") +
               "Patrol Read on SSD Devices: Disabled\n" + exit0;
    };
    const auto ccInfo = [&](const std::string& delay, const std::string& start, const std::string& state,
                            int iterations, int completed) {
        return accepted + "Adapter #0\n\nOperation Mode: Concurrent\nExecution Delay: " + delay +
               "\nNext start time: " + start + "\nCurrent State: " + state +
               "\nNumber of iterations: " + std::to_string(iterations) +
               "\nNumber of VD completed: " + std::to_string(completed) + "\nExcluded VDs          : None" + exit0;
    };
    const auto learnInfo = [&](const std::string& time) {
        return accepted + "Battery Learn Scheduling Information:\n\nAuto Learn Mode:  Enabled\nSchedule Time: " + time +
               "\nInterval : 4 Weeks\n" + exit0;
    };
    // Each schedule, set at 05:00 on 2136-02-07 (a Tuesday) for 06:00 that day, the others
    // off; where the state holds its next time, and its display.
    struct Schedule {
        std::vector<Args> steps;
        std::string held;
        Args show;
        std::string record = "", lacks = "";  // a state written without the record's field
    };
    const Args noPatrol = {"-AdpPR", "-Dsbl", "-a0"};
    const Schedule patrol = {{{"-AdpPR", "-SetStartTime", "21360207", "06", "-a0"},
                              {"-CfgLdAdd", "-r1[252:1,252:3]", "-a0"}},
                             "patrolRead/nextStart",
                             {"-AdpPR", "-Info", "-a0"}};
    const auto check = [&](const std::string& hours) {
        return Schedule{{noPatrol,
                         {"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
                         {"-AdpCcSched", "-ModeConc", "-SetStartTime", "21360207", "06", "-SetDelay", hours, "-a0"}},
                        "ccSchedule/start",
                        {"-AdpCcSched", "-Info", "-a0"}};
    };
    const Schedule learn = {{noPatrol, {"-AdpBbuCmd", "-ScheduleLearn", "-SETSTARTTIME", "TUE", "6", "-a0"}},
                            "battery/nextLearnFwTime",
                            {"-AdpBbuCmd", "-ScheduleLearn", "-Info", "-a0"}};
    Schedule checkUnwritten = check("24"), learnUnwritten = learn;
    checkUnwritten.record = "ccSchedule", checkUnwritten.lacks = "delay";
    learnUnwritten.record = "battery", learnUnwritten.lacks = "learnPeriodSec";
    // 2026-03-01 12:00:00, a Sunday, where the time is set back.
    const long long setBack = 1772366400, day = 86400;
    const struct {
        const char* name;
        Schedule schedule;
        bool end;           // the clock runs on to its end
        std::string shown;  // after the time is set back
        long long due;
        std::string ran;  // then at `due`
        std::vector<std::string> logged;
    } rows[] = {
        {"patrol read",
         patrol,
         true,
         prInfo(1, "Ready"),
         setBack + 7 * day,
         prInfo(1, "Active"),
         {"Patrol Read started"}},
        {"patrol read not held", patrol, false, prInfo(0, "Stopped"), setBack + 7 * day, prInfo(0, "Stopped"), {}},
        {"check",
         check("24"),
         true,
         ccInfo("24", "03/02/2026, 12:00:00", "Ready", 1, 1),
         setBack + day,
         ccInfo("24", "03/03/2026, 12:00:00", "Active", 2, 0),
         {"VD 0 consistency check started"}},
        {"continuous check",
         check("0"),
         true,
         ccInfo("Continuous", "03/01/2026, 13:00:00", "Ready", 1, 1),
         setBack + 3600,
         ccInfo("Continuous", "03/01/2026, 14:00:00", "Active", 2, 0),
         {"VD 0 consistency check started"}},
        {"check whose delay passes the end",
         check("1193046"),
         true,
         ccInfo("1193046", "02/07/2136, 06:00:00", "Ready", 1, 1),
         setBack + day,
         ccInfo("1193046", "02/07/2136, 06:00:00", "Ready", 1, 1),
         {}},
        {"check whose record lacks its delay (a week)",
         checkUnwritten,
         true,
         ccInfo("168", "03/08/2026, 12:00:00", "Ready", 1, 1),
         setBack + 7 * day,
         ccInfo("168", "03/15/2026, 12:00:00", "Active", 2, 0),
         {"VD 0 consistency check started"}},
        {"check not held",
         check("24"),
         false,
         ccInfo("24", "02/07/2136, 06:00:00", "Stopped", 0, 0),
         setBack + day,
         ccInfo("24", "02/07/2136, 06:00:00", "Stopped", 0, 0),
         {}},
        {"learn",
         learn,
         true,
         learnInfo("SUN, March 29, 2026 at 12:00:00 "),
         setBack + 28 * day,
         learnInfo("SUN, April 26, 2026 at 12:00:00 "),
         {"Battery relearn started"}},
        {"learn whose record lacks its period (4 weeks)",
         learnUnwritten,
         true,
         learnInfo("SUN, March 29, 2026 at 12:00:00 "),
         setBack + 28 * day,
         learnInfo("SUN, April 26, 2026 at 12:00:00 "),
         {"Battery relearn started"}},
        {"learn not held",
         learn,
         false,
         learnInfo("TUE, February 7, 2136 at 06:00:00 "),
         setBack + 28 * day,
         learnInfo("TUE, February 7, 2136 at 06:00:00 "),
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        tarnix({"-AdpBbuCmd", "-ScheduleLearn", "-Dsbl", "-a0"});
        quarnsim({"set", "/controllers/0/clockOffset", std::to_string(5241646800LL - show("/clock").get<long long>())});
        run(row.schedule.steps);
        if (!row.schedule.lacks.empty())
            editState(dir_,
                      [&](nlohmann::json& s) { s["controllers"][0][row.schedule.record].erase(row.schedule.lacks); });
        if (row.end) quarnsim({"clock", "+86400"});
        EXPECT_EQ(row.end, show("/controllers/0/" + row.schedule.held).get<uint64_t>() == 4294967295u);
        tarnix({"-AdpSetTime", "20260301", "12:00:00", "-a0"});
        EXPECT_EQ(row.shown, tarnix(row.schedule.show).out);
        clockTo(row.due - 1);
        EXPECT_EQ(std::vector<std::string>{}, eventsAfter("Time established since power on"));
        clockTo(row.due);
        EXPECT_EQ(row.logged, eventsAfter("Time established since power on"));
        EXPECT_EQ(row.ran, tarnix(row.schedule.show).out);
    }
}

// Each controller of several refuses on its own, and every one is still found after.
TEST(AdapterClockSeveral, ARefusedTimeLeavesEveryControllerReadable) {
    TempDir dir;
    ASSERT_EQ(0, runQuarnsim(dir, {"init", "--controllers", "2"}).code);
    // A virtual clock at its start (1970): the offset to the firmware's last second passes
    // 32 bits, and the state still reads.
    ASSERT_EQ(0, runQuarnsim(dir, {"set", "/clock", "0"}).code);
    EXPECT_EQ(3, runTarnix(dir, {"-AdpSetTime", "22000101", "00:00:00", "-a1", "-NoLog"}).code);
    EXPECT_EQ(0, runTarnix(dir, {"-AdpSetTime", "21350728", "02:07:59", "-a1", "-NoLog"}).code);
    EXPECT_EQ(5224874879LL, showState(dir, "/controllers/1/clockOffset").get<long long>());
    RunResult r = runTarnix(dir, {"-AdpGetTime", "-aALL", "-NoLog"});
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Adapter 1:\n    Date: 07/28/2135\n    Time: 02:07:59\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Adapter 0:\n    Date: 01/01/1970\n")) << r.out;
}

}  // namespace
}  // namespace adapter_clock_test
