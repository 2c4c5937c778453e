// Spares come into service whenever a degraded array and a spare it may use meet,
// with automatic rebuild on: not only at the moment a member fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/ops_fixture.h"

namespace ops_spares_test {
namespace {

using ops::Args;
using ops::clock;
using ops::fail;
using ops::quarnsim;
using ops::Step;

class Spares : public ops::OpsTest {};

const Step kRaid5 = {{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"}};
const Step kGlobal = {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}};
const Step kDedicated = {{"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"}};

// Each case leaves the RAID 5 degraded and the drive in slot 5 a spare it may use at
// some step; the spare then rebuilds, in place of the lost member, and the clock
// brings the array back to optimal.
TEST_F(Spares, ASpareMeetsADegradedArray) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int rebuilds = 1;  // the spare's rebuilds the steps start
    } const cases[] = {
        {"global spare set after the failure", {kRaid5, fail("252:1"), kGlobal}},
        {"dedicated spare set after the failure", {kRaid5, fail("252:1"), kDedicated}},
        {"spare set after a member was pulled", {kRaid5, quarnsim({"drive", "remove", "252:1"}), kGlobal}},
        {"spare put back with restore on insertion",
         {kRaid5,
          {{"-AdpSetProp", "RstrHotSpareOnInsert", "1", "-a0"}},
          kGlobal,
          quarnsim({"drive", "remove", "252:5"}),
          fail("252:1"),
          quarnsim({"drive", "insert", "252:5"})}},
        {"automatic rebuild turned on again",
         {kRaid5, {{"-AdpAutoRbld", "-Dsbl", "-a0"}}, kGlobal, fail("252:1"), {{"-AdpAutoRbld", "-Enbl", "-a0"}}}},
        {"spare freed by a copyback that ended on an array degraded meanwhile",
         {kRaid5, kDedicated, fail("252:1"), clock(3600), quarnsim({"drive", "replace", "252:1"}), clock(600),
          fail("252:0"), clock(3000)},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        const std::vector<std::string> log = eventsOf(c.steps);
        EXPECT_EQ(pdState("252:5"), "Rebuild");
        EXPECT_EQ(vdState(), "Degraded");
        EXPECT_EQ(std::count(log.begin(), log.end(), "Rebuild started on PD 252:5"), c.rebuilds);
        steps({clock(3600)});
        EXPECT_EQ(vdState(), "Optimal");
        EXPECT_EQ(pdState("252:5"), "Online, Spun Up");
    }
}

// A spare the array may not use stays a spare.
TEST_F(Spares, ASpareStaysWhereItMayNotServe) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } const cases[] = {
        {"automatic rebuild off", {kRaid5, {{"-AdpAutoRbld", "-Dsbl", "-a0"}}, fail("252:1"), kGlobal, clock(3600)}},
        {"dedicated to another array",
         {kRaid5,
          {{"-CfgLdAdd", "-r1[252:3,252:4]", "-a0"}},
          fail("252:1"),
          {{"-PDHSP", "-Set", "-Dedicated", "-Array1", "-PhysDrv[252:5]", "-a0"}},
          clock(3600)}},
        {"an array that lost its data", {kRaid5, fail("252:1"), fail("252:2"), kGlobal, clock(3600)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        steps(c.steps);
        EXPECT_EQ(pdState("252:5"), "Hotspare, Spun Up");
        EXPECT_NE(vdState(), "Optimal");
    }
}

// Two spares and a RAID 6 that lost two drives meet at once: both rows are taken.
TEST_F(Spares, EveryLostRowOfAnArrayTakesASpare) {
    init(8);
    steps({{{"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3]", "-a0"}},
           {{"-AdpAutoRbld", "-Dsbl", "-a0"}},
           {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}},
           {{"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"}},
           fail("252:1"),
           fail("252:2"),
           {{"-AdpAutoRbld", "-Enbl", "-a0"}}});
    EXPECT_EQ(pdState("252:5"), "Rebuild");
    EXPECT_EQ(pdState("252:6"), "Rebuild");
    steps({clock(3600)});
    EXPECT_EQ(vdState(), "Optimal");
}

// A failed member is no rebuild's target: -PDRbld -Start is refused with 50, the
// spare takes the row instead.
TEST_F(Spares, AFailedMemberIsRebuiltOnlyOnASpare) {
    init(8);
    steps({kRaid5, fail("252:1"), {{"-PDRbld", "-Start", "-PhysDrv[252:1]", "-a0"}, 0x32}, kGlobal});
    EXPECT_EQ(pdState("252:1"), "Unconfigured(bad)");
    EXPECT_EQ(pdState("252:5"), "Rebuild");
}

}  // namespace
}  // namespace ops_spares_test
