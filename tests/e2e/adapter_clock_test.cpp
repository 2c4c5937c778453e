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

}  // namespace
}  // namespace adapter_clock_test
