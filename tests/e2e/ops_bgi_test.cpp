// Background initialisation: it starts by itself on a new parity virtual drive of
// five drives or more a span (seven for RAID 6), as a row of the operations table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/ops_fixture.h"

namespace ops_bgi_test {
namespace {

using ops::Args;
using ops::clock;
using ops::fail;
using ops::Step;

class Bgi : public ops::OpsTest {
protected:
    // Drops the first output line, the cleared terminal line, and keeps the report with its exit
    // code. If there were no newline, npos + 1 wraps to 0 and the whole output is returned.
    std::string progress() {
        const std::string out = run({"-LDBI", "-ShowProg", "-L0", "-a0"}).out;
        return out.substr(out.find('\n') + 1);
    }
};

// Five members is the smallest RAID 5 that starts the operation, so the tests below create it
// whenever they need one running. The step expects exit code 0 by default.
const Step kRaid5Of5 = {{"-CfgLdAdd", "-r5[252:0,252:1,252:2,252:3,252:4]", "-a0"}};
const std::string kNone = "Background Initialization on VD #0 is not in Progress.\n\nExit Code: 0x00\n";
// Minutes are simulated time: after clock(900) the tests expect done(49, 15).
std::string done(int percent, int minutes) {
    return "Background Initialization on VD #0 (target id #0) Complete " + std::to_string(percent) + "% in " +
           std::to_string(minutes) + " Minutes.\n\nExit Code: 0x00\n";
}

TEST_F(Bgi, StartsOnANewParityDriveOfFiveOrMore) {
    struct Case {
        const char* name;
        Args create;
        bool starts;
    } const cases[] = {
        {"RAID 5 of five", {"-CfgLdAdd", "-r5[252:0,252:1,252:2,252:3,252:4]", "-a0"}, true},
        {"RAID 5 of four", {"-CfgLdAdd", "-r5[252:0,252:1,252:2,252:3]", "-a0"}, false},
        {"RAID 6 of seven", {"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3,252:4,252:5,252:6]", "-a0"}, true},
        {"RAID 6 of six", {"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3,252:4,252:5]", "-a0"}, false},
        {"RAID 1", {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, false},
        {"RAID 50 of two spans of five",
         {"-CfgSpanAdd", "-r50", "-Array0[252:0,252:1,252:2,252:3,252:4]", "-Array1[252:5,252:6,252:7,252:8,252:9]",
          "-a0"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twelve drives cover the largest case, the RAID 50 on slots 0 to 9; a new set-up per case
        // also makes the created drive number 0 again, as progress() expects.
        init(12);
        std::vector<std::string> log = eventsOf({{c.create}});
        // Each member's change comes first, then the creation's own events.
        size_t members = 0;
        // Each slot is written 252:n with one colon, and the other arguments have none, so colons
        // count the members: 5 + 5 = 10 for the RAID 50.
        for (const std::string& a : c.create) members += static_cast<size_t>(std::count(a.begin(), a.end(), ':'));
        // Guards the indexing and the erase below against a log shorter than the number of
        // members.
        ASSERT_GE(log.size(), members);
        for (size_t k = 0; k < members; ++k) EXPECT_EQ(log[k].find("State change on PD 252:"), 0u) << log[k];
        log.erase(log.begin(), log.begin() + static_cast<long>(members));
        // What remains is the creation event, followed by the start event if the operation starts.
        EXPECT_EQ(log.size(), c.starts ? 2u : 1u);
        if (c.starts) {
            EXPECT_EQ(log.back(), "VD 0 background initialization started");
        }
        // The clock has not moved since creation, so a started operation stands at 0% and 0
        // minutes.
        EXPECT_EQ(progress(), c.starts ? done(0, 0) : kNone);
    }
}

// It runs on the clock and leaves the drive consistent; it is not started again.
TEST_F(Bgi, RunsToItsEnd) {
    init(8);
    steps({kRaid5Of5, clock(900)});
    EXPECT_EQ(progress(), done(49, 15));
    // The second 900 seconds bring the total to 1800, by which time it has finished.
    EXPECT_EQ(eventsOf({clock(900)}), std::vector<std::string>{"VD 0 background initialization complete"});
    EXPECT_EQ(progress(), kNone);
    // A long further wait logs nothing, which shows that a consistent drive does not start it
    // again.
    EXPECT_EQ(eventsOf({clock(9000)}), std::vector<std::string>{});
}

// Suspend, resume and abort; a check waits for it; an initialisation replaces it.
TEST_F(Bgi, SuspendResumeAbortAndWhatMayRunBeside) {
    init(8);
    // The second 600 seconds pass while it is suspended and must not count: after the resume below
    // it reports 10 minutes and 33%, not 20 minutes.
    steps({kRaid5Of5, clock(600), {{"-LDBI", "-Suspend", "-L0", "-a0"}}, clock(600)});
    EXPECT_EQ(progress(), "LD-BGI is in Suspend Stage\n\nExit Code: 0x00\n");
    steps({{{"-LDBI", "-Resume", "-L0", "-a0"}}});
    EXPECT_EQ(progress(), done(33, 10));
    // Refused with 0x18 while the background initialisation is active, even with -force.
    steps({{{"-LDCC", "-Start", "-force", "-L0", "-a0"}, 0x18}});
    // The abort is the one event in the 9000 seconds: the operation does not restart, and the
    // refused check was not queued to run later.
    EXPECT_EQ(eventsOf({{{"-LDBI", "-Abort", "-L0", "-a0"}}, clock(9000)}),
              std::vector<std::string>{"VD 0 background initialization aborted"});
    EXPECT_EQ(progress(), kNone);

    init(8);
    // Starting the initialisation aborts the background one first, hence the order of the last two
    // events.
    EXPECT_EQ(eventsOf({kRaid5Of5, {{"-LDInit", "-Start", "-L0", "-a0"}}}),
              (std::vector<std::string>{"State change on PD 252:0 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on PD 252:1 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on PD 252:2 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on PD 252:3 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on PD 252:4 from UNCONFIGURED_GOOD to ONLINE", "Created VD",
                                        "VD 0 background initialization started",
                                        "VD 0 background initialization aborted", "VD 0 fast initialization started"}));
    // After a completed initialisation no background initialisation follows.
    EXPECT_EQ(eventsOf({clock(9000)}), std::vector<std::string>{"VD 0 initialization complete"});

    // An initialisation stopped half way leaves the data for the administrator to mend.
    init(8);
    // The creation and the abort of the background run are logged in this call, before eventsOf
    // takes its starting count, so they do not appear in the list compared below.
    steps({kRaid5Of5, {{"-LDInit", "-Start", "-full", "-L0", "-a0"}}});
    EXPECT_EQ(eventsOf({{{"-LDInit", "-Abort", "-L0", "-a0"}}, clock(9000)}),
              std::vector<std::string>{"VD 0 initialization aborted"});
    EXPECT_EQ(progress(), kNone);
}

// A member fails: it stops, and starts again once a spare has rebuilt the array.
TEST_F(Bgi, StopsOnADegradedDriveAndStartsAgainWhenOptimal) {
    init(8);
    steps({kRaid5Of5, {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}}});
    // Slot 1 is a member of the array and slot 5 its waiting spare. The abort is expected as the
    // third event, so the size is checked before indexing.
    const std::vector<std::string> failed = eventsOf({fail("252:1")});
    ASSERT_GE(failed.size(), 3u);
    EXPECT_EQ(failed[2], "VD 0 background initialization aborted");
    EXPECT_EQ(progress(), kNone);
    // One hour is enough for the rebuild to end. The start is the last event, so the new run
    // begins after the rebuild and has not finished within that hour.
    const std::vector<std::string> rebuilt = eventsOf({clock(3600)});
    ASSERT_FALSE(rebuilt.empty());
    EXPECT_EQ(rebuilt.back(), "VD 0 background initialization started");
}

}  // namespace
}  // namespace ops_bgi_test
