// Patrol read on SSD devices, as the adapter says it is set: while it is disabled the
// patrol read passes over the virtual drives of solid-state drives alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace adapter_patrol_ssd_test {
namespace {

using Args = std::vector<std::string>;

// The default mixture of twelve drives: SAS hard disks in slots 0, 4, 6 and 10, SAS
// solid-state drives in slots 2 and 8, SATA ones in 1 and 7; a run reads the drives one
// after another, each an equal share of its hour.
class PatrolSsd : public drills::DrillSystem {
protected:
    void SetUp() override {
        const RunResult r = runQuarnsim(dir_, {"init", "--enclosures", "1", "--drives", "12", "--direct", "0",
                                               "--kinds", "mix"});
        ASSERT_EQ(r.code, 0) << r.err;
        tarnix({"-AdpPR", "-EnblMan", "-a0"});
    }
    // The slot of the drive the summary shows under patrol read, or "" for none.
    std::string reading() {
        const std::string out = tarnix({"-ShowSummary", "-a0"}).out;
        const size_t at = out.find("Operation In Progress : Patrol Read");
        if (at == std::string::npos) return "";
        const size_t slot = out.rfind(": Slot ", at);
        return out.substr(slot + 7, out.find(' ', slot + 7) - slot - 7);
    }
};

TEST_F(PatrolSsd, VirtualDrivesOfSolidStateDrivesAloneArePassedOverWhileItIsDisabled) {
    const struct {
        const char* name;
        std::vector<Args> before;
        std::vector<std::string> read;  // the slot read at the start and every 900 s after
    } rows[] = {
        {"beside hard disks", {{"-CfgLdAdd", "-r1[252:0,252:6]", "-a0"}}, {"0", "0", "6", "6", ""}},
        {"the setting enabled",
         {{"-CfgLdAdd", "-r1[252:0,252:6]", "-a0"},
          {"quarnsim", "set", "/controllers/0/properties/ssdPatrolRead", "1"},
          {"-AdpPR", "-SSDPatrolReadEnbl", "-a0"}},
         {"0", "2", "6", "8", ""}},
        {"a virtual drive of both kinds",
         {{"quarnsim", "set", "/controllers/0/info/ssdHddMix", "true"}, {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}},
         {"0", "0", "1", "1", ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        tarnix({"-CfgLdAdd", "-r1[252:8,252:2]", "-a0"});
        for (const Args& a : row.before) {
            if (a[0] == "quarnsim") quarnsim(Args(a.begin() + 1, a.end()));
            else tarnix(a);
        }
        tarnix({"-AdpPR", "-Start", "-a0"});
        std::vector<std::string> read;
        for (size_t k = 0; k < row.read.size(); ++k) {
            if (k) quarnsim({"clock", "+900"});
            read.push_back(reading());
        }
        EXPECT_EQ(read, row.read);
    }
}

// With nothing else to read the start is refused, as for no drive left to read; enabled,
// the solid-state drives are read.
TEST_F(PatrolSsd, NothingElseToReadRefusesTheStart) {
    tarnix({"-CfgLdAdd", "-r1[252:2,252:8]", "-a0"});
    EXPECT_EQ(tarnix({"-AdpPR", "-Start", "-a0"}, 0x58).out,
              "\r                                     \nAdapter 0: Patrol Read can't be started, as PDs are either not "
              "ONLINE, or are in a VD with an active process, or are in an excluded VD \n" +
                  exitCodeLine(0x58));
    quarnsim({"set", "/controllers/0/properties/ssdPatrolRead", "1"});
    tarnix({"-AdpPR", "-SSDPatrolReadEnbl", "-a0"});
    tarnix({"-AdpPR", "-Start", "-a0"});
    EXPECT_EQ(reading(), "2");
    quarnsim({"clock", "+3600"});
    EXPECT_EQ(eventsAfter("Patrol Read started"), std::vector<std::string>{"Patrol Read complete"});
}

}  // namespace
}  // namespace adapter_patrol_ssd_test
