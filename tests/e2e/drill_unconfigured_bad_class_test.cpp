// The class of the state change a drill logs when a drive ends unconfigured bad:
// a free drive or a hot spare that fails is critical; a failed drive put back while
// the controller keeps the fail history is a warning.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace drill_unconfigured_bad_class_test {
namespace {

class UnconfiguredBadClass : public drills::DrillSystem {
protected:
    // Every "State change on PD ... to UNCONFIGURED_BAD" of the event log as the tool
    // reads it, with its class: (class, description). Each case's init starts a fresh
    // state, its log empty.
    std::vector<std::pair<int, std::string>> badChanges() {
        tarnix({"-AdpEventLog", "-GetEvents", "-f", "events.txt", "-a0"});
        const std::string log = dir_.read("events.txt");
        std::vector<std::pair<int, std::string>> out;
        const std::string key = "\nClass: ";
        for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
            const int cls = std::stoi(log.substr(at + key.size()));
            const size_t d = log.find("Event Description: ", at);
            if (d == std::string::npos) break;
            std::string description = log.substr(d + 19, log.find('\n', d) - d - 19);
            const std::string bad = " to UNCONFIGURED_BAD";
            if (description.size() > bad.size() &&
                description.compare(description.size() - bad.size(), bad.size(), bad) == 0)
                out.emplace_back(cls, description);
        }
        return out;
    }
};

TEST_F(UnconfiguredBadClass, EachDrillLogsItsClass) {
    struct Case {
        const char* name;
        std::vector<Args> steps;  // quarnsim's arguments, or the tool's
        std::vector<std::pair<int, std::string>> changes;
    };
    const std::vector<Case> cases = {
        {"a free drive fails",
         {{"drive", "fail", "252:4"}},
         {{2, "State change on PD 252:4 from UNCONFIGURED_GOOD to UNCONFIGURED_BAD"}}},
        {"a hot spare fails",
         {{"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"}, {"drive", "fail", "252:4"}},
         {{2, "State change on PD 252:4 from HOT_SPARE to UNCONFIGURED_BAD"}}},
        {"a failed drive put back, its fail history kept",
         {{"drive", "fail", "252:4"}, {"drive", "remove", "252:4"}, {"drive", "insert", "252:4"}},
         {{2, "State change on PD 252:4 from UNCONFIGURED_GOOD to UNCONFIGURED_BAD"},
          {1, "State change on PD 252:4 from UNCONFIGURED_GOOD to UNCONFIGURED_BAD"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(initSasDisks(dir_, 8).code, 0);
        run(c.steps);
        EXPECT_EQ(badChanges(), c.changes);
    }
}

}  // namespace
}  // namespace drill_unconfigured_bad_class_test
