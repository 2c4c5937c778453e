// A simulated system in a folder of its own, rehearsed as an administrator would:
// quarnsim makes things happen (it must succeed and print nothing), Tarnix shows them.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace drills {

class DrillSystem : public ::testing::Test {
protected:
    using Args = std::vector<std::string>;
    TempDir dir_;
    // The tool without its logs; its exit code must be `code`.
    RunResult tarnix(const Args& args, int code = 0) {
        Args withNoLog = args;
        withNoLog.push_back("-NoLog");
        RunResult r = runTarnix(dir_, withNoLog);
        EXPECT_EQ(r.code, code) << r.out;
        return r;
    }
    void quarnsim(const Args& args) {
        RunResult r = runQuarnsim(dir_, args);
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(r.out, "");
    }
    nlohmann::json show(const std::string& pointer) { return showState(dir_, pointer); }
};

}  // namespace drills
