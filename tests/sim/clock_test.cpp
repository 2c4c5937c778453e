// The running clock: it follows the wall clock forward only, stops at the end
// of the controller's 32-bit clock, and ignores an anchor that is not one. A move
// of the clock ends the operations due within it, and the patrol read's runs, at
// their own moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "sim/ClockStep.h"
#include "sim/SimCore.h"
#include "sim/SimClock.h"
#include "sim/SimState.h"

namespace {

using sim::Json;

TEST(SimClock, FollowsTheWallClockForwardOnly) {
    Json s = {{"clock", 1000}, {"controllers", Json::array()}};
    EXPECT_FALSE(sim::followWallClock(s));  // standing still
    sim::runClock(s, 1000);
    ASSERT_TRUE(sim::clockRunning(s));
    const uint64_t anchor = s["clockRun"]["wallUsec"].get<uint64_t>();
    // Two seconds ago, at a thousand times the wall clock.
    s["clockRun"]["wallUsec"] = anchor - 2000000;
    EXPECT_EQ(s["clockRun"]["virtual"], 1000);
    EXPECT_TRUE(sim::followWallClock(s));
    EXPECT_GE(s["clock"].get<uint64_t>(), 3000u);
    EXPECT_LT(s["clock"].get<uint64_t>(), 3000u + 1000u * 60);
    // The wall clock was set back: the virtual clock stays and runs on from there.
    const Json before = s["clock"];
    s["clockRun"]["wallUsec"] = anchor + 3600000000ull;
    EXPECT_TRUE(sim::followWallClock(s));
    EXPECT_EQ(s["clock"], before);
    EXPECT_EQ(s["clockRun"]["virtual"], before);

    s["clock"] = sim::kClockMax - 5;
    sim::runClock(s, sim::kClockMaxSpeed);
    s["clockRun"]["wallUsec"] = s["clockRun"]["wallUsec"].get<uint64_t>() - 10000000;
    EXPECT_TRUE(sim::followWallClock(s));
    EXPECT_EQ(s["clock"].get<uint64_t>(), sim::kClockMax);
    EXPECT_FALSE(sim::followWallClock(s));

    sim::stopClock(s);
    EXPECT_FALSE(sim::clockRunning(s));
    for (const char* bad : {R"("x")", R"({"wallUsec": 1, "virtual": 1, "speed": 0})",
                            R"({"wallUsec": -1, "virtual": 1, "speed": 1})", R"({"wallUsec": 1, "speed": 1})"}) {
        s["clockRun"] = Json::parse(bad);
        EXPECT_FALSE(sim::clockRunning(s)) << bad;
        EXPECT_FALSE(sim::followWallClock(s)) << bad;
    }
}

// A RAID 5 rebuilding a member, a RAID 1 whose check was suspended, a RAID 0 being
// initialised and an automatic patrol read running: the move ends the initialisation,
// the patrol run, the rebuild, starts the next patrol run (after the rebuild's end at
// the same moment) and ends it, each with what it changes and logs stamped at its own
// moment, in time and sequence order; the check stays suspended.
TEST(SimClock, OperationsEndAtTheirOwnMoments) {
    const uint64_t t = 1767603600;
    const uint32_t fwT = static_cast<uint32_t>(t - 946684800);  // firmware time: seconds since 2000
    Json drive = {{"enclosureId", 252}, {"enclosureIndex", 1}, {"state", 24}};
    Json drives = Json::array();
    for (int slot = 0; slot < 6; ++slot) {
        drive["deviceId"] = 8 + slot;
        drive["slot"] = slot;
        drives.push_back(drive);
    }
    drives[2]["state"] = 20;
    Json s = {
        {"clock", t},
        {"controllers",
         {{{"libraryId", 0},
           {"drives", drives},
           {"config",
            {{"arrays",
              {{{"ref", 0}, {"drives", {8, 9, 10}}},
               {{"ref", 1}, {"drives", {11, 12}}},
               {{"ref", 2}, {"drives", {13}}}}},
             {"virtualDrives",
              {{{"targetId", 0}, {"raidLevel", 5}, {"arrays", {0}}, {"state", 2}},
               {{"targetId", 1}, {"raidLevel", 1}, {"arrays", {1}}, {"state", 3}},
               {{"targetId", 2}, {"raidLevel", 0}, {"arrays", {2}}, {"state", 3}}}},
             {"spares", Json::array()}}},
           {"backgroundOps",
            {{{"kind", "rebuild"}, {"target", 10}, {"startedAt", t}, {"durationSec", 3600}, {"paused", false}},
             {{"kind", "cc"}, {"target", 1}, {"startedAt", t}, {"durationSec", 60}, {"paused", true}},
             {{"kind", "init"}, {"target", 2}, {"startedAt", t - 100}, {"durationSec", 1300}, {"paused", false}},
             {{"kind", "patrol"}, {"target", 0}, {"startedAt", t - 1800}, {"durationSec", 0}, {"paused", false}}}},
           {"patrolRead",
            {{"mode", 0},
             {"delay", 1800},
             {"state", 2},
             {"runSeconds", 3600},
             {"nextStart", fwT - 1800},
             {"iterations", 4}}},
           {"events", {{"nextSeq", 1}, {"log", Json::array()}}}}}}};
    sim::advanceClock(s, 7200);
    EXPECT_EQ(t + 7200, s["clock"].get<uint64_t>());
    const Json& c = s["controllers"][0];
    EXPECT_EQ(24, c["drives"][2]["state"]);
    EXPECT_EQ(true, c["config"]["virtualDrives"][2]["consistent"]);
    ASSERT_EQ(1u, c["backgroundOps"].size());
    EXPECT_EQ("cc", c["backgroundOps"][0]["kind"]);
    EXPECT_EQ(t + 7200, c["backgroundOps"][0]["startedAt"].get<uint64_t>());
    // The next patrol run started half an hour after the first ended, and ended with the move.
    EXPECT_EQ(1, c["patrolRead"]["state"]);
    EXPECT_EQ(6, c["patrolRead"]["iterations"]);
    EXPECT_EQ(fwT + 7200 + 1800, c["patrolRead"]["nextStart"].get<uint32_t>());
    struct Logged {
        uint64_t time;
        unsigned code;
        std::string description;
    };
    const std::vector<Logged> expected = {
        {t + 1200, 0x5A, "VD 2 initialization complete"},
        {t + 1800, 0x27, "Patrol Read complete"},
        {t + 3600, 0x81, "Rebuild complete on PD 252:2"},
        {t + 3600, 0x72, "State change on PD 252:2 from REBUILD to ONLINE"},
        {t + 3600, 0x51, "State change on VD 0 to OPTIMAL"},
        {t + 3600, 0x28, "Patrol Read started"},
        {t + 7200, 0x27, "Patrol Read complete"},
    };
    const Json& log = c["events"]["log"];
    ASSERT_EQ(expected.size(), log.size()) << log.dump(1);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].description);
        EXPECT_EQ(i + 1, log[i]["seq"].get<size_t>());
        EXPECT_EQ(expected[i].time, log[i]["time"].get<uint64_t>());
        EXPECT_EQ(expected[i].code, log[i]["code"].get<unsigned>());
        EXPECT_EQ(expected[i].description, log[i]["description"]);
    }
    EXPECT_EQ(
        "0a000102"
        "14000000"
        "18000000",
        log[3]["args"]);
}

// A controller with online drives in a RAID 1 (VD 0) and a RAID 0 (VD 1) being
// initialised, its patrol read running since `t`.
Json patrolController(uint32_t id, uint64_t t, const Json& patrolRead, size_t capacity) {
    Json drives = Json::array();
    for (int slot = 0; slot < 3; ++slot)
        drives.push_back(
            {{"deviceId", 8 + slot}, {"enclosureId", 252}, {"enclosureIndex", 1}, {"slot", slot}, {"state", 24}});
    return {{"libraryId", id},
            {"drives", drives},
            {"config",
             {{"arrays", {{{"ref", 0}, {"drives", {8, 9}}}, {{"ref", 1}, {"drives", {10}}}}},
              {"virtualDrives",
               {{{"targetId", 0}, {"raidLevel", 1}, {"arrays", {0}}, {"state", 3}},
                {{"targetId", 1}, {"raidLevel", 0}, {"arrays", {1}}, {"state", 3}}}},
              {"spares", Json::array()}}},
            {"backgroundOps",
             {{{"kind", "init"}, {"target", 1}, {"startedAt", t}, {"durationSec", 37 + id}, {"paused", false}},
              {{"kind", "patrol"}, {"target", 0}, {"startedAt", t}, {"durationSec", 0}, {"paused", false}}}},
            {"patrolRead", patrolRead},
            {"events", {{"nextSeq", 1}, {"capacity", capacity}, {"log", Json::array()}}}};
}

// A move of the clock comes out as the same move second by second: the runs of a patrol
// read that repeats alone, taken at once, leave the count, the state and the log (as far
// as its capacity keeps it) that each run one by one leaves, among a check schedule and
// operations that end between them, on two controllers.
TEST(SimClock, RepeatedPatrolRunsComeOutAsRunByRun) {
    const uint64_t t = 1767603600;
    const uint32_t fwT = static_cast<uint32_t>(t - 946684800);
    for (size_t capacity : {size_t(7), size_t(1000)}) {
        SCOPED_TRACE(capacity);
        Json continuous = {{"mode", 0}, {"delay", 0xFFFFFFFFu}, {"state", 2}, {"runSeconds", 1}, {"nextStart", fwT}};
        Json everyFive = {{"mode", 0}, {"delay", 2}, {"state", 2}, {"runSeconds", 3}, {"nextStart", fwT}};
        Json s = {{"clock", t},
                  {"controllers",
                   {patrolController(0, t, continuous, capacity), patrolController(1, t, everyFive, capacity)}}};
        s["controllers"][1]["ccSchedule"] = {{"mode", 2}, {"start", fwT + 20}, {"delay", 30}};
        s["controllers"][1]["ldOpSeconds"] = {{"cc", 7}};
        Json stepped = s;
        sim::advanceClock(s, 100);
        for (int i = 0; i < 100; ++i) sim::advanceClock(stepped, 1);
        EXPECT_EQ(stepped, s);
        EXPECT_EQ(100, s["controllers"][0]["patrolRead"]["iterations"]);
        EXPECT_EQ(20, s["controllers"][1]["patrolRead"]["iterations"]);
        EXPECT_EQ(3, s["controllers"][1]["ccSchedule"]["iterations"]);  // at 20, 50 and 80
        EXPECT_EQ(202, s["controllers"][0]["events"]["nextSeq"]);       // 100 runs, their restarts and the init
        EXPECT_EQ(std::min<size_t>(capacity, 201), s["controllers"][0]["events"]["log"].size());
    }
}

// A patrol run whose end meets the next change of the controller (an operation's end) is
// not taken with the repeated runs: it ends by itself, once.
TEST(SimClock, APatrolRunEndingWithAnOperationIsNotRepeated) {
    const uint64_t t = 1767603600;
    const uint32_t fwT = static_cast<uint32_t>(t - 946684800);
    // Runs of 3 seconds 2 apart: the first ends at t+3, the next at t+8, as the init does.
    Json pr = {{"mode", 0}, {"delay", 2}, {"state", 2}, {"runSeconds", 3}, {"nextStart", fwT}};
    Json s = {{"clock", t}, {"controllers", {patrolController(0, t, pr, 64)}}};
    s["controllers"][0]["backgroundOps"][0]["durationSec"] = 8;
    Json stepped = s;
    sim::advanceClock(s, 8);
    for (int i = 0; i < 8; ++i) sim::advanceClock(stepped, 1);
    EXPECT_EQ(stepped, s);
    EXPECT_EQ(2, s["controllers"][0]["patrolRead"]["iterations"]);
}

// Only an automatic patrol read with drives to read starts again after its run.
TEST(SimClock, OnlyAnAutomaticPatrolReadRepeats) {
    const uint64_t t = 1767603600;
    const struct {
        const char* what;
        int mode;
        int driveState;
        unsigned iterations;
    } rows[] = {{"auto", 0, 24, 100}, {"manual", 1, 24, 1}, {"no online drive", 0, 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Json pr = {{"mode", row.mode}, {"delay", 0xFFFFFFFFu}, {"state", 2}, {"runSeconds", 1}};
        Json s = {{"clock", t}, {"controllers", {patrolController(0, t, pr, 4096)}}};
        for (Json& d : s["controllers"][0]["drives"]) d["state"] = row.driveState;
        sim::advanceClock(s, 100);
        EXPECT_EQ(row.iterations, s["controllers"][0]["patrolRead"]["iterations"].get<unsigned>());
    }
}

// A continuous patrol read of a second a run, over a year: the move takes no step per
// run, and the log holds the last of its events at their moments.
TEST(SimClock, AYearOfOneSecondPatrolRunsIsQuick) {
    const uint64_t t = 1767603600, year = 31536000;
    Json continuous = {{"mode", 0}, {"delay", 0xFFFFFFFFu}, {"state", 2}, {"runSeconds", 1}, {"nextStart", 0}};
    Json s = {{"clock", t}, {"controllers", {patrolController(0, t, continuous, 4096)}}};
    // A suspended check, which ends nothing meanwhile.
    s["controllers"][0]["backgroundOps"][0] = {
        {"kind", "cc"}, {"target", 0}, {"startedAt", t}, {"durationSec", 60}, {"paused", true}};
    sim::advanceClock(s, year);
    const Json& c = s["controllers"][0];
    EXPECT_EQ(year, c["patrolRead"]["iterations"].get<uint64_t>());
    EXPECT_EQ(2, c["patrolRead"]["state"]);  // the next run began as the move ended
    ASSERT_EQ(2u, c["backgroundOps"].size());
    EXPECT_EQ("patrol", c["backgroundOps"][1]["kind"]);
    EXPECT_EQ(t + year, c["backgroundOps"][1]["startedAt"].get<uint64_t>());
    EXPECT_EQ(2 * year + 1, c["events"]["nextSeq"].get<uint64_t>());
    const Json& log = c["events"]["log"];
    ASSERT_EQ(4096u, log.size());
    EXPECT_EQ(2 * year - 4095, log[0]["seq"].get<uint64_t>());
    EXPECT_EQ("Patrol Read complete", log[0]["description"]);
    EXPECT_EQ(t + year - 2047, log[0]["time"].get<uint64_t>());
    EXPECT_EQ(2 * year, log[4095]["seq"].get<uint64_t>());
    EXPECT_EQ("Patrol Read started", log[4095]["description"]);
    EXPECT_EQ(t + year, log[4095]["time"].get<uint64_t>());
}

// The controller's clock keeps the Gregorian calendar: the last day of each month is set,
// the day after it refused (0x03), also where the tool's own parse lets a date through
// (29 February of a year divisible by 100 and not by 400).
TEST(ControllerClock, SetsOnlyDaysTheCalendarHas) {
    const unsigned lastDay[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    auto set = [](unsigned year, unsigned month, unsigned day) {
        Json system = {{"clock", 1767603600}}, ctrl = Json::object();
        std::vector<uint8_t> data = {static_cast<uint8_t>(year & 0xFF),
                                     static_cast<uint8_t>(year >> 8),
                                     static_cast<uint8_t>(month),
                                     static_cast<uint8_t>(day),
                                     12,
                                     0,
                                     0,
                                     0};
        sim::Request rq(sim::Request::kDcmd, system, ctrl, 0x01080102, sim::kDirToCtrl, data);
        return sim::findDcmdHandler(0x01080102)(rq);
    };
    for (unsigned month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(set(2023, month, lastDay[month - 1]), sim::kStOk);
        EXPECT_EQ(set(2023, month, lastDay[month - 1] + 1), sim::kStInvalidParameter);
    }
    const struct {
        unsigned year;
        int status;  // of 29 February
    } leap[] = {{2000, sim::kStOk},
                {2024, sim::kStOk},
                {2100, sim::kStInvalidParameter},
                {2023, sim::kStInvalidParameter},
                {2096, sim::kStOk}};
    for (const auto& l : leap) EXPECT_EQ(set(l.year, 2, 29), l.status) << l.year;
    EXPECT_EQ(set(2024, 2, 30), sim::kStInvalidParameter);
}

}  // namespace

namespace {

// A controller clock that passes the end of the firmware's time stops at its last second, and
// a schedule held in firmware seconds comes once more and no longer: the step ends.
TEST(ControllerClock, SchedulesAtTheClocksEndComeNoMore) {
    const uint64_t t = 1767603600;
    // The controller's clock ten seconds before its end.
    const int64_t offset = sim::kFirmwareEnd - 10 - int64_t(t);
    const uint32_t fwT = uint32_t(sim::kClockMax - 10);
    const struct {
        const char* what;
        std::function<void(Json&)> schedule;
        const char* pointer;  // the schedule's next time
    } rows[] = {
        {"patrol read",
         [&](Json& c) {
             c["patrolRead"] = {{"mode", 0}, {"delay", 5}, {"nextStart", fwT + 2}, {"runSeconds", 1}};
         },
         "/patrolRead/nextStart"},
        {"check",
         [&](Json& c) {
             c["ccSchedule"] = {{"mode", 2}, {"start", fwT + 2}, {"delay", 0xFFFFFFFFu}};
         },
         "/ccSchedule/start"},
        {"learn",
         [&](Json& c) {
             c["battery"] = {{"present", true},    {"typeCode", 4},         {"learnPeriodSec", 5},
                             {"autoLearnMode", 0}, {"learnDurationSec", 1}, {"nextLearnFwTime", fwT + 2}};
         },
         "/battery/nextLearnFwTime"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Json c = patrolController(0, t, {{"mode", 2}}, 64);
        c["backgroundOps"] = Json::array();
        c["clockOffset"] = offset;
        row.schedule(c);
        Json s = {{"clock", t}, {"controllers", {c}}};
        sim::advanceClock(s, 86400);
        EXPECT_EQ(t + 86400, s["clock"].get<uint64_t>());
        EXPECT_EQ(sim::kClockMax, s["controllers"][0].at(Json::json_pointer(row.pointer)).get<uint64_t>());
        EXPECT_EQ(uint32_t(sim::kClockMax), sim::firmwareTime(s["controllers"][0], t + 86400));
    }
}

}  // namespace
