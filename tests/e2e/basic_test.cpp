#include "harness.h"
#include <gtest/gtest.h>

TEST(Harness, RunsTarnixInATemporaryFolder) {
    TempDir dir;
    RunResult r = runTarnix(dir, {});
    EXPECT_NE(r.code, -1);
}
