// Dispatch end to end on the simulator: the adapter count, adapters that are
// not present, and the walk over several adapters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"

namespace dispatch_test {

namespace {

// Printed when the grammar accepts the command text.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";

std::string exitLine(const char* hex) { return std::string("\nExit Code: 0x") + hex + "\n"; }

struct DispatchCase {
    const char* name;
    std::vector<std::vector<std::string>> setup;  // quarnsim runs; none: the default system
    std::vector<std::string> args;
    std::string out;
    int code;
};

TEST(Dispatch, CommandsOnSimulatedControllers) {
    const DispatchCase cases[] = {
        {"adapter count, default system",
         {},
         {"-AdpCount"},
         kAccepted + "\nController Count: 1.\n" + exitLine("01"),
         1},
        {"adapter count, three controllers",
         {{"init", "--controllers", "3"}},
         {"-adpCount"},
         kAccepted + "\nController Count: 3.\n" + exitLine("03"),
         3},
        {"adapter count, no controller",
         {{"init", "--controllers", "0"}},
         {"-AdpCount"},
         kAccepted + "\nController Count: 0.\n" + exitLine("00"),
         0},
        {"adapter count skips a controller that cannot be read",
         {{"init", "--controllers", "3"}, {"fault", "ctrlinfo", "0x800A", "always", "--controller", "1"}},
         {"-AdpCount"},
         kAccepted + "Invalid controller\n\nController Count: 2.\n" + exitLine("02"),
         2},
        {"adapter not present",
         {{"init", "--controllers", "3"}},
         {"-PDInfo", "-PhysDrv", "[32:1]", "-a5"},
         kAccepted + "User specified controller is not present.\nFailed to get CpController object.\n" + exitLine("01"),
         1},
        {"no controller at all",
         {{"init", "--controllers", "0"}},
         {"-PDInfo", "-PhysDrv", "[32:1]", "-a0"},
         kAccepted +
             "ERROR:Could not detect controller.\nFailed to get ControllerId List.\n"
             "Failed to get CpController object.\n" +
             exitLine("01"),
         1},
        // A command that fails on each controller of an explicit list runs on every one of them.
        {"failing command, adapter list",
         {{"init", "--controllers", "2"}, {"fault", "0x030D0000", "4", "always"}},
         {"-GetPreservedCacheList", "-a0,1"},
         "," + kAccepted + "Failed to get data on Adapter 0\nFailed to get data on Adapter 1\n" + exitLine("04"),
         4},
        // A failure on one controller of -aALL leaves the others of that record unrun.
        {"failing command, all adapters",
         {{"init", "--controllers", "2"}, {"fault", "0x030D0000", "4", "always"}},
         {"-GetPreservedCacheList", "-aALL"},
         kAccepted + "Failed to get data on Adapter 0\n" + exitLine("04"),
         4},
        // -aALL with no controller found: nothing runs and the command fails.
        {"all adapters, no controller",
         {{"init", "--controllers", "0"}},
         {"-PDList", "-aALL"},
         kAccepted + exitLine("01"),
         1},
        // A count command runs every record; its status is the last result.
        {"count after an absent adapter",
         {{"init", "--controllers", "2"}},
         {"-LDGetNum", "-a5,1"},
         "," + kAccepted +
             "User specified controller is not present.\nFailed to get CpController object.\n"
             " Number of Virtual Drives Configured on Adapter 1: 0\n" +
             exitLine("00"),
         0},
        {"absent adapter after a count",
         {{"init", "--controllers", "2"}},
         {"-LDGetNum", "-a0,5"},
         "," + kAccepted +
             " Number of Virtual Drives Configured on Adapter 0: 0\n"
             "User specified controller is not present.\nFailed to get CpController object.\n" +
             exitLine("01"),
         1},
    };
    for (const DispatchCase& c : cases) {
        TempDir dir;
        for (const auto& s : c.setup) ASSERT_EQ(runQuarnsim(dir, s).code, 0) << c.name;
        RunResult r = runTarnix(dir, c.args);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
    }
}

}  // namespace

namespace {

// A success on a later adapter does not hide the failure on an earlier one.
TEST(Dispatch, LaterSuccessKeepsEarlierFailure) {
    TempDir dir;
    RunResult r = runTarnix(dir, {"-PDList", "-a5,0"});
    const std::string head = "," + kAccepted +
                             "User specified controller is not present.\nFailed to get CpController object.\n"
                             "Adapter #0\n";
    EXPECT_EQ(r.out.substr(0, head.size()), head);  // the list of adapter 0 still runs
    const std::string tail = exitLine("01");
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.code, 1);
}

}  // namespace

namespace {

std::string pdCount(int adapter, int count) {
    return " Number of Physical Drives on Adapter " + std::to_string(adapter) + ": " + std::to_string(count) + "\n";
}

// Adapters named in any order bind to the controller of that number: controllers
// already made are found again, a repeated number runs once, and a count command
// ends with the last record's count.
TEST(Dispatch, AdapterNumbersSelectTheirControllers) {
    const DispatchCase cases[] = {
        {"higher adapter first",
         {},
         {"-PDGetNum", "-a1,0"},
         "," + kAccepted + pdCount(1, 6) + pdCount(0, 4) + exitLine("04"),
         4},
        {"same adapter twice", {}, {"-PDGetNum", "-a2,2"}, "," + kAccepted + pdCount(2, 2) + exitLine("02"), 2},
        {"all three in reverse",
         {},
         {"-PDGetNum", "-a2,1,0"},
         ",," + kAccepted + pdCount(2, 2) + pdCount(1, 6) + pdCount(0, 4) + exitLine("04"),
         4},
        {"absent adapter between present ones",
         {},
         {"-PDGetNum", "-a0,3,1"},
         ",," + kAccepted + pdCount(0, 4) +
             "User specified controller is not present.\nFailed to get CpController object.\n" + pdCount(1, 6) +
             exitLine("06"),
         6},
    };
    const int drives[] = {4, 6, 2};
    for (const DispatchCase& c : cases) {
        TempDir dir;
        ASSERT_EQ(runQuarnsim(dir, {"init", "--controllers", "3", "--drives", "6"}).code, 0);
        nlohmann::json state = nlohmann::json::parse(dir.read("quarnlib-sim.json"));
        for (int k = 0; k < 3; ++k) {
            nlohmann::json& list = state["controllers"][k]["drives"];
            while (static_cast<int>(list.size()) > drives[k]) list.erase(list.size() - 1);
        }
        dir.write("quarnlib-sim.json", state.dump(1));
        RunResult r = runTarnix(dir, c.args);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
    }
}

}  // namespace

}  // namespace dispatch_test
