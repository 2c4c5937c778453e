// A change whose simulator state cannot be written: the command fails as the
// firmware refused it and nothing changes; a change killed part way leaves its
// temporary copy of the state only until the next change.
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/e2e/cfgmgmt_fixture.h"
#include "tests/e2e/held_run.h"

namespace sim_save_test {
namespace {

using cfgmgmt::out;

// Files the programs started meanwhile write may grow to `bytes` at most, as
// on a file system with that much room: a write past it fails, or with
// `killed` ends the writer (SIGXFSZ, no core file) as a kill would.
class FileSizeLimit {
public:
    FileSizeLimit(rlim_t bytes, bool killed) {
        getrlimit(RLIMIT_FSIZE, &oldSize_);
        getrlimit(RLIMIT_CORE, &oldCore_);
        struct rlimit size = oldSize_, core = oldCore_;
        size.rlim_cur = bytes;
        core.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &size);
        setrlimit(RLIMIT_CORE, &core);
        oldAction_ = signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &oldSize_);
        setrlimit(RLIMIT_CORE, &oldCore_);
        signal(SIGXFSZ, oldAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
private:
    struct rlimit oldSize_, oldCore_;
    void (*oldAction_)(int);
};

class SimSave : public cfgmgmt::CfgMgmt {
protected:
    // Temporary copies of the state in the folder.
    std::vector<std::string> temporaries() {
        std::vector<std::string> found;
        DIR* d = opendir(dir_.path().c_str());
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("quarnlib-sim.json.tmp.", 0) == 0) found.push_back(e->d_name);
        closedir(d);
        return found;
    }
    std::string state() { return dir_.read("quarnlib-sim.json"); }
};

TEST_F(SimSave, AChangeThatCannotBeSavedFailsAndChangesNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string body;
        int code;
    } cases[] = {
        {{"-AdpSetProp", "RebuildRate", "41", "-a0"}, "Adapter 0: Failed to Set Adapter Properties.\n", 1},
        {{"-CfgLdAdd", "-r1", "[252:0,252:1]", "-a0"}, "\nAdapter 0: Configure Adapter Failed\n", 0x2E},
        {{"-PDHSP", "-Set", "-PhysDrv", "[252:2]", "-a0"},
         "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-2 as Hot Spare Failed.\n",
         0x2E},
        {{"-AdpEventLog", "-Clear", "-a0"}, "AdpEventLog failed\n", 0x2E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        SetUp();
        const std::string before = state();
        RunResult r;
        {
            FileSizeLimit full(before.size() / 2, false);
            r = tarnix(c.args);
        }
        EXPECT_EQ(r.out, out(c.body, c.code));
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(state(), before);
        EXPECT_TRUE(temporaries().empty());
        // With room again the same command goes through.
        EXPECT_EQ(tarnix(c.args).code, 0);
        EXPECT_NE(state(), before);
    }
}

TEST_F(SimSave, AChangeKilledPartWayLeavesItsCopyOnlyUntilTheNextChange) {
    const std::string before = state();
    RunResult killed;
    {
        FileSizeLimit full(before.size() / 2, true);
        killed = tarnix({"-AdpSetProp", "RebuildRate", "41", "-a0"});
    }
    EXPECT_EQ(killed.code, -1);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(temporaries().size(), 1u);
    // Reads leave it; the next change removes it.
    EXPECT_EQ(tarnix({"-AdpGetProp", "RebuildRate", "-a0"}).out, out("Adapter 0: Rebuild Rate = 30%\n", 0));
    EXPECT_EQ(temporaries().size(), 1u);
    EXPECT_EQ(tarnix({"-AdpSetProp", "RebuildRate", "41", "-a0"}).code, 0);
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(show("/controllers/0/properties/rebuildRate"), 41);
}

// The test library that takes out the tool's waits (no_sleep) leaves the
// simulator's own: a change that finds another program holding the state's lock
// waits until it is free, instead of counting the whole wait out at once.
TEST_F(SimSave, UnderNoSleepTheSimulatorStillWaitsForTheLock) {
    const std::string lockPath = dir_.file("quarnlib-sim.json.lock");
    int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, lockPath.c_str(), IN_OPEN), 0);
    // Freed a moment after the run has opened the lock, so that it finds it held.
    std::thread holder([&] {
        struct pollfd opened = {watch, POLLIN, 0};
        poll(&opened, 1, 20000);
        usleep(100000);
        flock(lock, LOCK_UN);
    });
    RunResult r = runTarnix(dir_, {"-AdpSetProp", "RebuildRate", "41", "-a0"}, noSleepEnv());
    holder.join();
    close(watch);
    close(lock);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(show("/controllers/0/properties/rebuildRate"), 41);
}

// A state with two names is written in place, under a lock of the file itself:
// another program that holds that lock keeps a change waiting only as long as
// $QUARNLIB_SIM_LOCK_WAIT says, and the change then fails with the state as it
// was at both names; once the lock is free the same change goes through.
TEST_F(SimSave, AnOutsideLockOfAStateWrittenInPlaceHoldsAChangeOnlyForTheLockWait) {
    ASSERT_EQ(link(dir_.file("quarnlib-sim.json").c_str(), dir_.file("second.json").c_str()), 0);
    const std::string before = state();
    const int held = open(dir_.file("quarnlib-sim.json").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    for (const int wait : {1, 0}) {
        SCOPED_TRACE(wait);
        const std::map<std::string, std::string> env = {{"QUARNLIB_SIM_STATE", dir_.file("quarnlib-sim.json")},
                                                        {"QUARNLIB_SIM_LOCK_WAIT", std::to_string(wait)}};
        // Ended after 20 s, so that a wait without bound fails instead of hanging.
        auto bounded = [&](const std::string& program, std::vector<std::string> args) {
            args.insert(args.begin(), {"-s", "KILL", "20", binDir() + "/" + program});
            const auto start = std::chrono::steady_clock::now();
            RunResult r = runProgram("/usr/bin/timeout", args, dir_.path(), env);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_GE(took, wait);
            // Waited once (twice would be 2 s for a wait of 1; a wait of 0 that waits is killed at 20 s).
            EXPECT_LT(took, wait ? 1.95 * wait : 5.0);
            return r;
        };
        RunResult r = bounded("Tarnix", {"-AdpSetProp", "RebuildRate", "41", "-a0"});
        EXPECT_EQ(r.out, out("Adapter 0: Failed to Set Adapter Properties.\n", 1));
        EXPECT_EQ(r.code, 1);
        r = bounded("quarnsim", {"set", "/controllers/0/properties/rebuildRate", "42"});
        EXPECT_EQ(r.err, "quarnsim: cannot write state file " + dir_.file("quarnlib-sim.json") + ": timed out after " +
                             std::to_string(wait) + " s waiting for another program's lock of it\n");
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(dir_.read("second.json"), before);
        EXPECT_TRUE(temporaries().empty());
    }
    close(held);
    EXPECT_EQ(tarnix({"-AdpSetProp", "RebuildRate", "41", "-a0"}).code, 0);
    EXPECT_EQ(show("/controllers/0/properties/rebuildRate"), 41);
    EXPECT_EQ(dir_.read("second.json"), state());
}

// A state with two names is written in place. A change killed part way (kill -9
// once its first bytes are out) leaves the state torn, and beside it what the
// write kept: the next command, a read or a change, puts the older state back first,
// whole at both names, and goes on as if the killed change had not been made.
TEST_F(SimSave, AStateWrittenInPlaceAndKilledPartWayIsWholeForTheNextCommand) {
    // A state of more than one 64 KiB write.
    ASSERT_EQ(initSasDisks(dir_, 120).code, 0);
    ASSERT_GT(state().size(), size_t(1) << 16);
    ASSERT_EQ(link(dir_.file("quarnlib-sim.json").c_str(), dir_.file("second.json").c_str()), 0);
    const std::string before = state();
    struct Row {
        std::vector<std::string> args;
        std::string out;
        int rate;
    };
    const Row rows[] = {
        {{"-AdpGetProp", "RebuildRate", "-a0"}, "Adapter 0: Rebuild Rate = 30%\n", 30},
        {{"-AdpSetProp", "RebuildRate", "42", "-a0"}, "Adapter 0: Set rebuild rate to 42% success.\n", 42},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0]);
        dir_.write("quarnlib-sim.json", before);
        Hold hold;
        hold.file = "quarnlib-sim.json";
        hold.at = "part";
        bool held = false;
        pid_t pid = startHeld(dir_, {"-CfgLdAdd", "-r0", "[252:0]", "-a0"}, &held, hold);
        ASSERT_TRUE(held) << "the change wrote no state in place";
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        unlink(dir_.file("held").c_str());
        EXPECT_TRUE(state() != before);
        EXPECT_EQ(temporaries().size(), 1u);
        RunResult r = tarnix(row.args);
        EXPECT_EQ(r.out, out(row.out, 0)) << r.err;
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(show("/controllers/0/properties/rebuildRate"), row.rate);
        EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 0u);
        if (row.rate == 30) {
            EXPECT_TRUE(state() == before);
        }
        EXPECT_TRUE(dir_.read("second.json") == state());
        EXPECT_TRUE(temporaries().empty());
    }
}

// A state reached through a bind mount of the file itself (b/state.json), once a
// save through its other name (a/state.json) has put a new file there: the file
// at b/ has no name left, and what a program saved into it would go with the
// unmount. Every program through b/ refuses it, and nothing is written there.
TEST(SimSaveBind, AStateReplacedThroughAnotherNameIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "makes a bind mount, which needs root";
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("b").c_str(), 0700), 0);
    const std::map<std::string, std::string> viaA = {{"QUARNLIB_SIM_STATE", dir.file("a/state.json")}};
    const std::map<std::string, std::string> viaB = {{"QUARNLIB_SIM_STATE", dir.file("b/state.json")}};
    ASSERT_EQ(runProgram("quarnsim", {"init"}, dir.path(), viaA).code, 0);
    dir.write("b/state.json", "");
    if (mount(dir.file("a/state.json").c_str(), dir.file("b/state.json").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "needs a bind mount, which this run may not make";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{dir.file("b/state.json")};
    // Both names reach one file.
    RunResult r = runProgram("quarnsim", {"show", "/controllers/0/drives"}, dir.path(), viaB);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string drives = r.out;
    ASSERT_EQ(runProgram("quarnsim", {"init", "--drives", "4"}, dir.path(), viaA).code, 0);
    const std::string held = dir.read("b/state.json");
    const std::string why = "cannot use state file " + dir.file("b/state.json") +
                            ": the state file was replaced through another name\n";
    r = runProgram("quarnsim", {"init"}, dir.path(), viaB);
    EXPECT_EQ(r.err, "quarnsim: " + why);
    EXPECT_EQ(r.code, 2);
    r = runProgram("quarnsim", {"show", "/controllers/0/drives"}, dir.path(), viaB);
    EXPECT_EQ(r.err, "quarnsim: " + why);
    EXPECT_EQ(r.code, 2);
    r = runProgram("Tarnix", {"-CfgLdAdd", "-r0[252:1]", "-a0", "-NoLog"}, dir.path(), viaB);
    EXPECT_EQ(r.out, out("ERROR:Could not detect controller.\nFailed to get ControllerId List.\n"
                         "Failed to get CpController object.\n",
                         1));
    EXPECT_EQ(r.err, "quarnlib: " + why);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(dir.read("b/state.json"), held);
    // The name that leads to the file goes on.
    r = runProgram("Tarnix", {"-CfgLdAdd", "-r0[252:1]", "-a0", "-NoLog"}, dir.path(), viaA);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(runProgram("quarnsim", {"show", "/controllers/0/drives"}, dir.path(), viaA).out, drives);
}

}  // namespace
}  // namespace sim_save_test
