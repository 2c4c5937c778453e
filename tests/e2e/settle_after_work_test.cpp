// What the firmware's rules ask for settles after every change, a change the clock's
// scheduled work makes too: a rebuild due when the work starts begins with it, not at the
// next request that changes something.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"

namespace settle_after_work_test {
namespace {

using Json = nlohmann::json;

// The simulated system's clock at its start (09:00 on 5 January 2026) in firmware
// seconds (since 2000-01-01).
constexpr uint64_t kEpoch2000 = 946684800;

// A case: the requests before the state is written, what it writes of the scheduled
// work, and 252:0's state once the clock moved past the work's start.
struct Case {
    const char* name;
    std::vector<std::vector<std::string>> before;
    std::function<void(Json& controller, uint64_t fwNow)> schedule;
    const char* state;
};

const Case kCases[] = {
    // The control: with nothing scheduled in the step nothing settles in it.
    {"NothingScheduled", {}, [](Json&, uint64_t) {}, "Offline"},
    {"PatrolRead",
     {},
     [](Json& c, uint64_t now) {
         c["patrolRead"] = {{"mode", 0}, {"nextStart", now + 100}, {"delay", 604800}};
     },
     "Rebuild"},
    {"CheckSchedule",
     {},
     [](Json& c, uint64_t now) {
         c["ccSchedule"] = {{"mode", 1}, {"start", now + 100}, {"delay", 604800}};
     },
     "Rebuild"},
    {"SmartCopyback",
     {{"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
      {"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"},
      {"drive", "predict", "252:2"}},
     [](Json&, uint64_t) {},
     "Rebuild"},
};

void PrintTo(const Case& k, std::ostream* os) { *os << k.name; }

class SettleAfterWork : public drills::DrillSystem, public ::testing::WithParamInterface<Case> {};

TEST_P(SettleAfterWork, ADueRebuildStartsWithTheScheduledWork) {
    const Case& k = GetParam();
    // Two mirrors; 252:0 back in its row of the first by hand, offline, while automatic
    // rebuild was off.
    ASSERT_EQ(
        runQuarnsim(dir_, {"init", "--enclosures", "1", "--drives", "6", "--direct", "0", "--kinds", "sas-hdd"}).code,
        0);
    run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"},
         {"-AdpAutoRbld", "-Dsbl", "-a0"},
         {"drive", "remove", "252:0"},
         {"clock", "+60"},
         {"drive", "insert", "252:0"},
         {"-PdReplaceMissing", "-PhysDrv[252:0]", "-Array0", "-row0", "-a0"}});
    if (!k.before.empty()) run(k.before);
    // The state as written: automatic rebuild on and 252:0's rebuild due, which no settle
    // has seen yet.
    editState(dir_, [&](Json& s) {
        Json& c = s["controllers"][0];
        c["properties"]["autoRebuild"] = true;
        for (Json& d : c["drives"])
            if (d.value("enclosureId", 0) == 252 && d.value("slot", -1) == 0) d["rebuildDue"] = true;
        k.schedule(c, s["clock"].get<uint64_t>() - kEpoch2000);
    });
    run({{"clock", "+400"}});
    EXPECT_EQ(pdState("252:0"), k.state);
}

INSTANTIATE_TEST_SUITE_P(Work, SettleAfterWork, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace settle_after_work_test
