// The event log's counter never starts its numbers again at 0: at its last number it
// holds, and each later event takes that number in the place of the one before it.
#include <string>

#include "tests/e2e/drill_fixture.h"

namespace adapter_event_counter_test {
namespace {

class EventCounter : public drills::DrillSystem {};

TEST_F(EventCounter, TheCounterHoldsAtItsLastNumber) {
    ASSERT_EQ(0, initSasDisks(dir_, 2).code);
    quarnsim({"set", "/controllers/0/events/capacity", "2"});
    // The highest counter an edit may set for a log of two.
    quarnsim({"set", "/controllers/0/events/nextSeq", "4294967293"});
    const char* given[] = {"4294967293\n", "4294967294\n", "4294967294\n", "4294967294\n"};
    for (int i = 0; i < 4; ++i) {
        RunResult r = runQuarnsim(dir_, {"event", "0x1234", "0", "e" + std::to_string(i)});
        EXPECT_EQ(given[i], r.out) << i;
    }
    EXPECT_EQ(4294967295u, show("/controllers/0/events/nextSeq"));
    const auto log = show("/controllers/0/events/log");
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(4294967293u, log[0]["seq"]);
    EXPECT_EQ("e0", log[0]["description"]);
    EXPECT_EQ(4294967294u, log[1]["seq"]);
    EXPECT_EQ("e3", log[1]["description"]);
    // The tool reads the newest as the last number.
    tarnix({"-AdpEventLog", "-GetLatest", "1", "-f", "ev.txt", "-a0"});
    const std::string ev = dir_.read("ev.txt");
    EXPECT_NE(std::string::npos, ev.find("seqNum: 0xfffffffe\n")) << ev;
    EXPECT_NE(std::string::npos, ev.find("Event Description: e3\n")) << ev;
}

// A patrol read that repeats alone uses up its events' numbers at once: they stop at
// the last number too.
TEST_F(EventCounter, NumbersUsedUpAtOnceStopAtTheEnd) {
    ASSERT_EQ(0, initSasDisks(dir_, 2).code);
    tarnix({"-CfgLdAdd", "-r0[252:0]", "-a0"});
    quarnsim({"set", "/controllers/0/events/capacity", "2"});
    quarnsim({"set", "/controllers/0/events/nextSeq", "4294967290"});
    quarnsim({"set", "/controllers/0/patrolRead", "{\"mode\": 0, \"delay\": 0, \"runSeconds\": 10}"});
    quarnsim({"clock", "+100000"});
    EXPECT_EQ(4294967295u, show("/controllers/0/events/nextSeq"));
    const auto log = show("/controllers/0/events/log");
    ASSERT_FALSE(log.empty());
    // Even the oldest event kept took the last number.
    EXPECT_EQ(4294967294u, log.front()["seq"]);
    EXPECT_EQ(4294967294u, log.back()["seq"]);
}

}  // namespace
}  // namespace adapter_event_counter_test
