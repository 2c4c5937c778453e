// The running clock: it follows the wall clock forward only, stops at the end
// of the controller's 32-bit clock, and ignores an anchor that is not one.
#include <gtest/gtest.h>

#include "sim/SimClock.h"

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

}  // namespace
