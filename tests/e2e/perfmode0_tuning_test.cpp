// Performance mode 0's tuning, set and read back: the first pair of the properties'
// tuning table, the pair of mode 1 left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/report_common.h"
#include "tests/e2e/simedit.h"

namespace perfmode0_tuning_test {
namespace {

// Each case sets the OEM id in the simulator's state, runs the set command, then checks its
// output, the stored array and the text of a separate get command. The cases differ in OEM id and
// in the option that gives the second value.
TEST(PerfMode0Tuning, IsReadBack) {
    struct Case {
        const char* name;
        const char* oem;
        std::vector<std::string> set;
        std::string setOut, tuning, getOut;
    };
    // The second value is not stored as typed: 20 is kept as 2 and 75 as 3, yet both read back as
    // typed.
    const std::vector<Case> cases = {
        {"order count (this OEM)",
         "0",
         {"-NumIOsToOrder", "20"},
         "Adapter 0: Set Perf Mode :  0 Max Flush Lines :  4 , Number of Order IOs : 20 \n success.\n",
         "[4,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0]",
         "Perf Tuned Mode : 0,  Max Flush lines = 4,  Number Order IOs  = 20\n"
         "Perf Tuned Mode : 1,  Max Flush lines = 0,  Number Order IOs  = 0\n"},
        {"latency (OEM 2)",
         "2",
         {"-MaxPdLatencyMs", "75"},
         "Adapter 0: Set Perf Mode :  0 Max Flush Lines :  4 , Max PD I/O Latency(ms) : 75 \n success.\n",
         "[4,3,0,0,0,0,0,0,0,0,0,0,0,0,0,0]",
         "Perf Tuned Mode : 0,  Max Flush lines = 4,  Max PD I/O Latency(ms) = 75\n"
         "Perf Tuned Mode : 1,  Max Flush lines = 0,  Max PD I/O Latency(ms) = 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A failure here ends the whole test, later cases included, since the expected texts
        // depend on the OEM id.
        ASSERT_EQ(runQuarnsim(dir, {"set", "/controllers/0/oem/oemId", c.oem}).code, 0);
        std::vector<std::string> args = {"-AdpSetProp", "-Perfmode", "0", "-MaxFlushLines", "4"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        args.push_back("-a0");
        EXPECT_EQ(runTarnix(dir, args).out, report::framed(c.setOut, 0));
        // Compared as parsed JSON, so spacing does not matter; the zeros after the first pair show
        // nothing else was written.
        EXPECT_EQ(showState(dir, "/controllers/0/properties/perfTuning"), nlohmann::json::parse(c.tuning));
        EXPECT_EQ(runTarnix(dir, {"-AdpGetProp", "-PERFMODEVALUES", "-a0"}).out, report::framed(c.getOut, 0));
    }
}

}  // namespace
}  // namespace perfmode0_tuning_test
