#include "tests/e2e/harness.h"
#include <gtest/gtest.h>

namespace basic_test {

// Started without a command, the tool prints its fatal usage text and exits 1.
TEST(Harness, RunsTarnixInATemporaryFolder) {
    TempDir dir;
    RunResult r = runTarnix(dir, {});
    EXPECT_EQ("Fatal error - Pravik invoked with wrong parameters\nExit Code: 0x01\n", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(1, r.code);
}

}  // namespace basic_test
