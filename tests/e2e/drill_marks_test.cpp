// A drive pulled from its slot and put back comes up afresh: nothing of what was
// asked of it before it was pulled (prepared for removal) holds once it is back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/report_common.h"

namespace drill_marks_test {
namespace {

TEST(DrillMarks, ADrivePutBackIsPreparedForRemovalAgain) {
    TempDir dir;
    ASSERT_EQ(initSasDisks(dir, 4).code, 0);
    const std::vector<std::string> prepare = {"-PdPrpRmv", "-PhysDrv[252:3]", "-a0", "-NoLog"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first" : "after it was put back");
        RunResult r = runTarnix(dir, prepare);
        EXPECT_EQ(r.out, report::framed("\nPrepare for removal Success\n", 0));
        EXPECT_EQ(r.code, 0);
        for (const char* step : {"remove", "insert"}) {
            r = runQuarnsim(dir, {"drive", step, "252:3"});
            ASSERT_EQ(r.code, 0) << r.err;
        }
    }
    // Until it is pulled, a second request is refused.
    RunResult r = runTarnix(dir, prepare);
    ASSERT_EQ(r.code, 0) << r.out;
    r = runTarnix(dir, prepare);
    EXPECT_EQ(r.out, report::framed("\nAdapter: 0: Prepare for removal Failed\n", 0x32));
    EXPECT_EQ(r.code, 0x32);
}

}  // namespace
}  // namespace drill_marks_test
