// The battery's learn schedule and the copyback of a SMART alert among the other work on
// the clock: a move comes out as the same move second by second, and a year stays quick.
#include <gtest/gtest.h>

#include <string>

#include "sim/ClockStep.h"
#include "sim/SimState.h"
#include "tests/sim/sim_fixture.h"

namespace scheduled_work_test {
namespace {

using sim::Json;

const uint64_t kT = 1767603600;
const uint32_t kFwT = static_cast<uint32_t>(kT - 946684800);

// A RAID 1 of drives 8 and 9, a RAID 0 of drive 10, drive 11 a global hot spare; a
// continuous patrol read of `runSeconds` a run; a battery learning every `learnPeriod`
// seconds, the first `firstLearn` seconds from now.
Json controller(uint64_t runSeconds, uint64_t learnPeriod, uint64_t firstLearn, size_t capacity) {
    Json drives = Json::array();
    for (int slot = 0; slot < 4; ++slot)
        drives.push_back({{"deviceId", 8 + slot},
                          {"enclosureId", 252},
                          {"enclosureIndex", 1},
                          {"slot", slot},
                          {"state", slot == 3 ? 2 : 24},
                          {"media", "HDD"},
                          {"coercedBlocks", 1000}});
    return {{"libraryId", 0},
            {"drives", drives},
            {"properties", {{"smartCopyback", 1}, {"predictiveFailPollInterval", 30}}},
            {"copybackSeconds", 20},
            {"config",
             {{"arrays", {{{"ref", 0}, {"drives", {8, 9}}}, {{"ref", 1}, {"drives", {10}}}}},
              {"virtualDrives",
               {{{"targetId", 0}, {"raidLevel", 1}, {"arrays", {0}}, {"state", 3}},
                {{"targetId", 1}, {"raidLevel", 0}, {"arrays", {1}}, {"state", 3}}}},
              {"spares", {{{"deviceId", 11}, {"dedicatedTo", Json::array()}}}}}},
            {"backgroundOps",
             {{{"kind", "patrol"}, {"target", 0}, {"startedAt", kT}, {"durationSec", 0}, {"paused", false}}}},
            {"patrolRead",
             {{"mode", 0}, {"delay", 0xFFFFFFFFu}, {"state", 2}, {"runSeconds", runSeconds}, {"nextStart", kFwT}}},
            {"battery",
             {{"present", true},
              {"typeCode", 4},
              {"autoLearnMode", 0},
              {"learnPeriodSec", learnPeriod},
              {"nextLearnTime", kT + firstLearn},
              {"learnDurationSec", 7}}},
            {"events", {{"nextSeq", 1}, {"capacity", capacity}, {"log", Json::array()}}}};
}

size_t count(const Json& log, const std::string& description) {
    size_t n = 0;
    for (const Json& e : log) n += e["description"] == description;
    return n;
}

TEST(ScheduledWork, AMoveComesOutAsSecondBySecond) {
    for (size_t capacity : {size_t(7), size_t(1000)}) {
        SCOPED_TRACE(capacity);
        Json s = {{"clock", kT}, {"controllers", {controller(1, 50, 10, capacity)}}};
        // Drive 9 reported a SMART alert; the poll at 30 seconds copies it onto the spare.
        Json& d9 = s["controllers"][0]["drives"][1];
        d9["predictiveFailures"] = 1;
        d9["smartCopybackAt"] = kT + 30;
        Json stepped = s;
        sim::advanceClock(s, 300);
        for (int i = 0; i < 300; ++i) sim::advanceClock(stepped, 1);
        EXPECT_EQ(stepped, s);
        const Json& c = s["controllers"][0];
        EXPECT_EQ(300, c["patrolRead"]["iterations"]);
        EXPECT_EQ(kFwT + 310, c["battery"]["nextLearnFwTime"].get<uint64_t>());
        EXPECT_EQ((Json{8, 11}), c["config"]["arrays"][0]["drives"]);
        // 300 runs and their restarts, six learns, the copyback's start and end.
        EXPECT_EQ(601 + 12 + 5, c["events"]["nextSeq"].get<uint64_t>());
        if (capacity > 7) {
            EXPECT_EQ(6u, count(c["events"]["log"], "Battery relearn started"));
            EXPECT_EQ(1u, count(c["events"]["log"], "Copyback started on PD 252:3"));
        }
    }
}

// A continuous patrol read of a second a run over a year, with a learn every four weeks:
// the log holds the last of its events at their moments, the learns counted.
TEST(ScheduledWork, AYearOfPatrolRunsAndLearnsIsQuick) {
    const uint64_t year = 31536000, day = 86400;
    Json s = {{"clock", kT}, {"controllers", {controller(1, 28 * day, 7 * day, 4096)}}};
    sim::advanceClock(s, year);
    const Json& c = s["controllers"][0];
    EXPECT_EQ(year, c["patrolRead"]["iterations"].get<uint64_t>());
    EXPECT_EQ(kFwT + 371 * day, c["battery"]["nextLearnFwTime"].get<uint64_t>());
    // 13 learns, at 7 days and every 28 after.
    EXPECT_EQ(2 * year + 26 + 1, c["events"]["nextSeq"].get<uint64_t>());
    const Json& log = c["events"]["log"];
    ASSERT_EQ(4096u, log.size());
    EXPECT_EQ(2 * year + 26 - 4095, log[0]["seq"].get<uint64_t>());
    EXPECT_EQ(2 * year + 26, log[4095]["seq"].get<uint64_t>());
    EXPECT_EQ("Patrol Read started", log[4095]["description"]);
    EXPECT_EQ(kT + year, log[4095]["time"].get<uint64_t>());
    for (size_t i = 1; i < log.size(); ++i) EXPECT_EQ(log[i - 1]["seq"].get<uint64_t>() + 1, log[i]["seq"]);
}

// A battery that names none of its learn settings learns as the properties read shows
// them: automatic, every four weeks, its scheduled time long come.
TEST(ScheduledWork, ABatteryWithoutLearnSettingsLearnsByTheDefaults) {
    Json c = controller(1, 50, 10, 100);
    c["patrolRead"] = {{"mode", 2}};
    c["battery"] = {{"present", true}, {"typeCode", 4}};
    Json s = {{"clock", kT}, {"controllers", {c}}};
    sim::advanceClock(s, 1);
    const Json& b = s["controllers"][0]["battery"];
    const uint64_t period = 28 * 86400;
    EXPECT_EQ((kT / period + 1) * period - (kT - kFwT), b["nextLearnFwTime"].get<uint64_t>());
    EXPECT_EQ(1u, count(s["controllers"][0]["events"]["log"], "Battery relearn started"));
}

// The progress record of a drive the patrol read reads: the patrol bit, its progress
// entry (offset 8: progress, offset 10: seconds) and, while suspended, the paused bit.
class PatrolRecord : public SimDir {
protected:
    struct Record {
        uint32_t running, paused;
        uint16_t progress, seconds;
    };
    Record read(uint16_t deviceId) {
        uint8_t buf[32] = {};
        sim::DcmdBlock blk;
        EXPECT_EQ(0, dcmd(0x100, 0x02060000, buf, sizeof buf, 2, blk, deviceId));
        Record r;
        memcpy(&r.running, buf, 4);
        memcpy(&r.paused, buf + 16, 4);
        memcpy(&r.progress, buf + 8, 2);
        memcpy(&r.seconds, buf + 10, 2);
        return r;
    }
};

TEST_F(PatrolRecord, TheDriveBeingReadCarriesItsProgress) {
    ASSERT_EQ(0, quarnsim("init --enclosures 1 --drives 3 --direct 0 --kinds sas-hdd"));
    ASSERT_EQ(0, quarnsim("set /controllers/0/drives/0/state 24"));
    ASSERT_EQ(0, quarnsim("set /controllers/0/drives/1/state 24"));
    ASSERT_EQ(0, quarnsim("set /controllers/0/patrolRead '{\"mode\": 1, \"state\": 2, \"runSeconds\": 3600}'"));
    // The run's row as a state may be written, without a pause flag: it runs.
    ASSERT_EQ(0, quarnsim("set /controllers/0/backgroundOps '[{\"kind\": \"patrol\", \"target\": 0, \"startedAt\": " +
                          std::to_string(kT) + ", \"durationSec\": 0}]'"));
    ASSERT_EQ(0, quarnsim("clock +900"));
    Record first = read(8), second = read(9);
    EXPECT_EQ(2u, first.running);
    EXPECT_EQ(0u, first.paused);
    EXPECT_EQ(0x7FFF, first.progress);  // half its share of the run
    EXPECT_EQ(900, first.seconds);
    EXPECT_EQ(0u, second.running);
    EXPECT_EQ(0u, read(10).running);  // not online
    ASSERT_EQ(0, quarnsim("clock +1350"));
    second = read(9);
    EXPECT_EQ(2u, second.running);
    EXPECT_EQ(0x3FFF, second.progress);
    EXPECT_EQ(450, second.seconds);
    EXPECT_EQ(0u, read(8).running);
    // Suspended, it stands still; resumed, it reads on from where it stood: the time
    // suspended is not counted.
    const struct {
        uint8_t resume;
        const char* clock;
        uint32_t paused;
        uint16_t progress, seconds;
    } steps[] = {{0, "clock +600", 2, 0x3FFF, 450}, {1, "clock +450", 0, 0x7FFF, 900}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.resume);
        sim::DcmdBlock blk;
        ASSERT_EQ(0, dcmd(0x100, 0x01070600, nullptr, 0, 0, blk, step.resume));
        ASSERT_EQ(0, quarnsim(step.clock));
        second = read(9);
        EXPECT_EQ(2u, second.running);
        EXPECT_EQ(step.paused, second.paused);
        EXPECT_EQ(step.progress, second.progress);
        EXPECT_EQ(step.seconds, second.seconds);
    }
}

}  // namespace
}  // namespace scheduled_work_test
