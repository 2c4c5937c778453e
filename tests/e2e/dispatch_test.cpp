// Dispatch end to end on the simulator: the adapter count and adapters that are
// not present.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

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
        {"adapter count, default system", {}, {"-AdpCount"},
         kAccepted + "\nController Count: 1.\n" + exitLine("01"), 1},
        {"adapter count, three controllers", {{"init", "--controllers", "3"}}, {"-adpCount"},
         kAccepted + "\nController Count: 3.\n" + exitLine("03"), 3},
        {"adapter count, no controller", {{"init", "--controllers", "0"}}, {"-AdpCount"},
         kAccepted + "\nController Count: 0.\n" + exitLine("00"), 0},
        {"adapter count skips a controller that cannot be read",
         {{"init", "--controllers", "3"}, {"fault", "ctrlinfo", "0x800A", "always", "--controller", "1"}},
         {"-AdpCount"},
         kAccepted + "Invalid controller\n\nController Count: 2.\n" + exitLine("02"), 2},
        {"adapter not present", {{"init", "--controllers", "3"}}, {"-PDInfo", "-PhysDrv", "[32:1]", "-a5"},
         kAccepted + "User specified controller is not present.\nFailed to get CpController object.\n" +
             exitLine("01"),
         1},
        {"no controller at all", {{"init", "--controllers", "0"}}, {"-PDInfo", "-PhysDrv", "[32:1]", "-a0"},
         kAccepted + "ERROR:Could not detect controller.\nFailed to get ControllerId List.\n"
                     "Failed to get CpController object.\n" + exitLine("01"),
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
