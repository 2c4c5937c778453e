// Redundancy judged per span: a virtual drive takes the state of its worst span, a
// mirror set loses its data only with both copies of a pair, parity with more
// drives than its parity count; a spare rebuilds every span that can be rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/ops_fixture.h"

namespace ops_spans_test {
namespace {

using ops::Args;
using ops::fail;
using ops::Step;

class Spans : public ops::OpsTest {};

const Args kRaid10 = {"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"};
const Args kRaid50 = {"-CfgSpanAdd", "-r50", "-Array0[252:0,252:1,252:2]", "-Array1[252:3,252:4,252:5]", "-a0"};
const Args kRaid60 = {"-CfgSpanAdd", "-r60", "-Array0[252:0,252:1,252:2,252:3]", "-Array1[252:4,252:5,252:6,252:7]",
                      "-a0"};
const Args kMirror4 = {"-CfgLdAdd", "-r1[252:0,252:1,252:2,252:3]", "-a0"};
const Args kRaid6 = {"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3]", "-a0"};
const Args kRaid5 = {"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"};
const Args kRaid0 = {"-CfgLdAdd", "-r0[252:0,252:1]", "-a0"};

TEST_F(Spans, AVirtualDriveTakesItsWorstSpansState) {
    struct Case {
        const char* name;
        Args create;
        std::vector<std::string> failed;
        std::string state;
    } const cases[] = {
        {"RAID 10, one drive of each mirror", kRaid10, {"252:0", "252:2"}, "Degraded"},
        {"RAID 10, both drives of one mirror", kRaid10, {"252:2", "252:3"}, "Offline"},
        {"RAID 50, one drive of each span", kRaid50, {"252:0", "252:3"}, "Degraded"},
        {"RAID 50, two drives of one span", kRaid50, {"252:3", "252:4"}, "Offline"},
        {"RAID 60, one drive of each span", kRaid60, {"252:0", "252:4"}, "Partially Degraded"},
        {"RAID 60, two of one span and one of the other", kRaid60, {"252:0", "252:1", "252:4"}, "Degraded"},
        {"RAID 60, one of one span and two of the other", kRaid60, {"252:0", "252:4", "252:5"}, "Degraded"},
        {"RAID 60, two of each span", kRaid60, {"252:0", "252:1", "252:4", "252:5"}, "Degraded"},
        {"RAID 60, three of one span after one of the other", kRaid60, {"252:0", "252:4", "252:5", "252:6"}, "Offline"},
        {"RAID 60, three of one span", kRaid60, {"252:4", "252:5", "252:6"}, "Offline"},
        {"mirror of four, one drive", kMirror4, {"252:1"}, "Degraded"},
        {"mirror of four, one drive of each pair", kMirror4, {"252:0", "252:3"}, "Degraded"},
        {"mirror of four, both drives of a pair", kMirror4, {"252:2", "252:3"}, "Offline"},
        {"RAID 6, one drive", kRaid6, {"252:2"}, "Partially Degraded"},
        {"RAID 6, two drives", kRaid6, {"252:0", "252:3"}, "Degraded"},
        {"RAID 6, three drives", kRaid6, {"252:0", "252:1", "252:3"}, "Offline"},
        {"RAID 5, one drive", kRaid5, {"252:1"}, "Degraded"},
        {"RAID 5, two drives", kRaid5, {"252:1", "252:2"}, "Offline"},
        {"RAID 0, one drive", kRaid0, {"252:1"}, "Offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(12);
        steps({{c.create}});
        for (const std::string& slot : c.failed) steps({fail(slot)});
        EXPECT_EQ(vdState(), c.state);
    }
}

// The drill: a RAID 10 loses one drive of each mirror. The spare rebuilds
// the first, the second waits (a failed drive is no rebuild's target) for the next
// spare, and the virtual drive ends optimal.
TEST_F(Spans, ASpareRebuildsAMirrorSetThatKeptACopy) {
    init(12);
    steps({{kRaid10}, {{"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"}}, fail("252:0"), fail("252:2")});
    EXPECT_EQ(vdState(), "Degraded");
    EXPECT_EQ(pdState("252:4"), "Rebuild");
    steps({ops::clock(3600)});
    EXPECT_EQ(pdState("252:4"), "Online, Spun Up");
    EXPECT_EQ(vdState(), "Degraded");
    steps({{{"-PDRbld", "-Start", "-PhysDrv[252:2]", "-a0"}, 0x32}, {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}}});
    EXPECT_EQ(pdState("252:5"), "Rebuild");
    steps({ops::clock(3600)});
    EXPECT_EQ(vdState(), "Optimal");
}

// A mirror of four bears a lost drive as a mirror does: its spare rebuilds it.
TEST_F(Spans, AMirrorOfFourIsRebuiltOnItsSpare) {
    init(8);
    const std::vector<std::string> log = eventsOf(
        {{kMirror4}, {{"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"}}, fail("252:1"), ops::clock(3600)});
    EXPECT_EQ(vdState(), "Optimal");
    EXPECT_EQ(pdState("252:4"), "Online, Spun Up");
    EXPECT_NE(std::find(log.begin(), log.end(), "Rebuild complete on PD 252:4"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "Rebuild failed on PD 252:4"), log.end());
}

// A RAID 50 rebuilds a span while the other still holds.
TEST_F(Spans, ARaid50RebuildsEachSpan) {
    init(12);
    steps({{kRaid50},
           {{"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"}},
           {{"-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"}},
           fail("252:0"),
           fail("252:3")});
    EXPECT_EQ(pdState("252:6"), "Rebuild");
    EXPECT_EQ(pdState("252:7"), "Rebuild");
    steps({ops::clock(3600)});
    EXPECT_EQ(vdState(), "Optimal");
}

}  // namespace
}  // namespace ops_spans_test
