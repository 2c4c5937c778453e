// A change the simulator cannot save: the tool's run says why once on standard error,
// and a state written in place behind another program's lock waits once per run.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/file_size_limit.h"

namespace adapter_save_test {
namespace {

// Three virtual drives; the state named by its full path.
class UnsavedChange : public drills::DrillSystem {
protected:
    void SetUp() override {
        ASSERT_EQ(0, initSasDisks(dir_, 8).code);
        for (const char* drives : {"-r0[252:0]", "-r0[252:1]", "-r0[252:2]"}) tarnix({"-CfgLdAdd", drives, "-a0"});
        path_ = dir_.file("quarnlib-sim.json");
    }
    RunResult run(const std::vector<std::string>& args, const std::string& wait = "30") {
        std::vector<std::string> withNoLog = args;
        withNoLog.push_back("-NoLog");
        return runTarnix(dir_, withNoLog, {{"QUARNLIB_SIM_STATE", path_}, {"QUARNLIB_SIM_LOCK_WAIT", wait}});
    }
    std::string said(const std::string& why) {
        return "quarnlib: cannot write state file " + path_ + ": " + why + "\n";
    }
    std::string path_;
};

TEST_F(UnsavedChange, TheRunSaysWhyOnce) {
    const std::string before = dir_.read("quarnlib-sim.json");
    RunResult r;
    {
        FileSizeLimit full(before.size() / 2);
        r = run({"-AdpSetProp", "RebuildRate", "41", "-a0"});
    }
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(said("File too large"), r.err);
    // Each of the three writes fails alike: said once.
    {
        FileSizeLimit full(before.size() / 2);
        r = run({"-LDSetProp", "-Name", "x", "-LALL", "-a0"});
    }
    EXPECT_NE(0, r.code);
    EXPECT_EQ(said("File too large"), r.err);
    EXPECT_EQ(before, dir_.read("quarnlib-sim.json"));
    // A change that is saved says nothing.
    EXPECT_EQ("", run({"-AdpSetProp", "RebuildRate", "41", "-a0"}).err);
}

// A state with two names is written in place, under a lock of the file itself.
TEST_F(UnsavedChange, AnOutsideLockIsWaitedForOncePerRun) {
    ASSERT_EQ(0, link(path_.c_str(), dir_.file("second.json").c_str()));
    const int held = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    const auto start = std::chrono::steady_clock::now();
    RunResult r = run({"-LDSetProp", "-Name", "x", "-LALL", "-a0"}, "1");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(0, r.code);
    EXPECT_EQ(said("timed out after 1 s waiting for another program's lock of it"), r.err);
    EXPECT_GE(took, 1.0);
    EXPECT_LT(took, 1.95);  // three writes, one wait
    // Free again, the next run waits afresh and goes through.
    close(held);
    r = run({"-LDSetProp", "-Name", "x", "-LALL", "-a0"}, "1");
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_EQ("", r.err);
    EXPECT_EQ("x", show("/controllers/0/config/virtualDrives/2/name"));
}

}  // namespace
}  // namespace adapter_save_test
