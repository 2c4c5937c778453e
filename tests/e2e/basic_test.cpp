#include "tests/e2e/harness.h"
#include <gtest/gtest.h>

namespace basic_test {

TEST(Harness, RunsTarnixInATemporaryFolder) {
    TempDir dir;
    RunResult r = runTarnix(dir, {});
    EXPECT_NE(r.code, -1);
}

}  // namespace basic_test
