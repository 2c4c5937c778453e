// The entry point end to end: output, output log and exit status.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const char kUsage[] = "Fatal error - Pravik invoked with wrong parameters\nExit Code: 0x01\n";

TEST(Entry, NoArgumentPrintsUsageAndLogsIt) {
    TempDir dir;
    dir.write("Corvsas.log", "earlier\n");
    RunResult r = runTarnix(dir, {});
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(dir.read("Corvsas.log"), std::string("earlier\n") + kUsage);  // appended
}

}  // namespace
