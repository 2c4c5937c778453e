// The simulator's state file as every program that uses it sees it: only a
// regular file of the user's own (never through a link, never another user's),
// a lock wait that a run waits once, and an event counter that leaves the log
// room to move on.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "tests/e2e/cfgmgmt_fixture.h"
#include "tests/e2e/run_as_nobody.h"

namespace sim_state_path_test {
namespace {

using cfgmgmt::out;

const char kNotDetected[] =
    "ERROR:Could not detect controller.\nFailed to get ControllerId List.\nFailed to get CpController object.\n";

RunResult asNobody(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("/usr/bin/setpriv", all, dir.path());
}

// A program of the build run on the state `state`, ended after 20 s so that a run
// that waits without bound fails the test instead of hanging it.
RunResult bounded(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                  const std::string& state, const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> all = {"-s", "KILL", "20", binDir() + "/" + program};
    all.insert(all.end(), args.begin(), args.end());
    std::map<std::string, std::string> withState = env;
    withState["QUARNLIB_SIM_STATE"] = state;
    return runProgram("/usr/bin/timeout", all, dir.path(), withState);
}

class SimStatePath : public cfgmgmt::CfgMgmt {};

// A state path that is a symbolic link is refused by quarnsim and the tool alike,
// before a lock is made beside it, whether it leads to a state or to nothing;
// the file it leads to stays as it was.
TEST_F(SimStatePath, ALinkAtTheStateIsRefusedByEveryProgram) {
    const std::string text = dir_.read("quarnlib-sim.json");
    ASSERT_EQ(rename(dir_.file("quarnlib-sim.json").c_str(), dir_.file("real.json").c_str()), 0);
    ASSERT_EQ(unlink(dir_.file("quarnlib-sim.json.lock").c_str()), 0);
    ASSERT_EQ(symlink("real.json", dir_.file("state.json").c_str()), 0);
    ASSERT_EQ(symlink("none.json", dir_.file("dangling.json").c_str()), 0);
    for (const char* link : {"state.json", "dangling.json"}) {
        SCOPED_TRACE(link);
        const std::string path = dir_.file(link);
        const std::string why = "cannot use state file " + path + ": a symbolic link\n";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"show"}, {"init", "--drives", "4"}, {"set", "/clock", "5"}}) {
            RunResult r = bounded(dir_, "quarnsim", args, path);
            EXPECT_EQ(r.out, "") << args[0];
            EXPECT_EQ(r.err, "quarnsim: " + why) << args[0];
            EXPECT_EQ(r.code, 2) << args[0];
        }
        RunResult r = bounded(dir_, "Tarnix", {"-PDList", "-aALL"}, path);
        EXPECT_EQ(r.out, out("", 1));
        EXPECT_EQ(r.err, "quarnlib: " + why);
        EXPECT_EQ(r.code, 1);
        r = bounded(dir_, "Tarnix", {"-CfgLdAdd", "-r0[252:0]", "-a0"}, path);
        EXPECT_EQ(r.out, out(kNotDetected, 1));
        EXPECT_EQ(r.err, "quarnlib: " + why);
        EXPECT_EQ(r.code, 1);
    }
    EXPECT_EQ(dir_.read("real.json"), text);
    EXPECT_EQ(dir_.names(), (std::vector<std::string>{"Corvsas.log", "dangling.json", "real.json", "state.json"}));
}

// A file another user made where root's state is to go (a sticky folder all may
// write) takes none of it: root's quarnsim and tool refuse it, before a lock is
// made, and it stays that user's and empty. So does another user's lock beside
// root's own state.
TEST_F(SimStatePath, AnotherUsersFileTakesNoState) {
    ASSERT_EQ(chmod(dir_.path().c_str(), 01777), 0);
    if (const std::string why = whyNobodyCannotRun({"/bin/sh", dir_.path()}); !why.empty()) GTEST_SKIP() << why;
    RunResult made = asNobody(dir_, {"/bin/sh", "-c", "umask 077; : > root-state.json; : > own.json.lock"});
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string state = dir_.file("root-state.json");
    const std::string why = "cannot use state file " + state + ": owned by another user\n";
    RunResult r = bounded(dir_, "quarnsim", {"init", "--drives", "4"}, state);
    EXPECT_EQ(r.err, "quarnsim: " + why);
    EXPECT_EQ(r.code, 2);
    r = bounded(dir_, "Tarnix", {"-CfgLdAdd", "-r0[252:0]", "-a0"}, state);
    EXPECT_EQ(r.out, out(kNotDetected, 1));
    EXPECT_EQ(r.err, "quarnlib: " + why);
    EXPECT_EQ(r.code, 1);
    struct stat st;
    ASSERT_EQ(stat(state.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(dir_.exists("root-state.json.lock"), false);

    // Root's own state, beside another user's lock.
    const std::string own = dir_.file("own.json");
    dir_.write("own.json", dir_.read("quarnlib-sim.json"));
    ASSERT_EQ(chmod(own.c_str(), 0600), 0);
    r = bounded(dir_, "quarnsim", {"show", "/clock"}, own);
    EXPECT_EQ(r.err, "quarnsim: cannot open " + own + ".lock: owned by another user\n");
    EXPECT_EQ(r.code, 2);
    r = bounded(dir_, "Tarnix", {"-AdpCount"}, own);
    EXPECT_EQ(r.out, out("\nController Count: 0.\n", 0));
    EXPECT_EQ(r.err, "quarnlib: cannot open " + own + ".lock: owned by another user\n");
    ASSERT_EQ(stat((own + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

// A run waits for a lock another program holds once, $QUARNLIB_SIM_LOCK_WAIT
// seconds, not once per request: -AdpCount then counts 0 and standard error says
// why.
TEST_F(SimStatePath, ARunWaitsForAHeldLockOnce) {
    const int held = open(dir_.file("quarnlib-sim.json.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    for (const char* wait : {"1", "0"}) {
        SCOPED_TRACE(wait);
        const auto start = std::chrono::steady_clock::now();
        RunResult r = bounded(dir_, "Tarnix", {"-AdpCount"}, dir_.file("quarnlib-sim.json"),
                              {{"QUARNLIB_SIM_LOCK_WAIT", wait}});
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.out, out("\nController Count: 0.\n", 0));
        EXPECT_EQ(r.err, std::string("quarnlib: timed out after ") + wait + " s waiting for the lock " +
                             dir_.file("quarnlib-sim.json.lock") + "\n");
        EXPECT_EQ(r.code, 0);
        EXPECT_GE(took, atoi(wait));
        // Once: twice would take 2 s for a wait of 1 (a run that waits without bound is killed at 20 s).
        EXPECT_LT(took, atoi(wait) ? 1.95 * atoi(wait) : 5.0);
    }
    close(held);
    EXPECT_EQ(tarnix({"-AdpCount"}).out, out("\nController Count: 1.\n", 1));
}

// An event log's counter that quarnsim sets leaves room for a full log before its
// last number, so that the log moves on without starting again at 0 (where the
// tool would find no event); a counter the edit leaves as it was is not judged.
TEST_F(SimStatePath, AnEventCounterSetLeavesRoomForAFullLog) {
    struct Case {
        std::vector<std::string> args;
        int controller;  // refused, for this controller; -1: taken
        const char* value;
        const char* capacity;
        const char* last;
    };
    auto check = [this](const Case& c) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const std::string before = dir_.read("quarnlib-sim.json");
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = runQuarnsim(dir_, args);
        char want[400] = "";
        if (c.controller >= 0)
            snprintf(want, sizeof want,
                     "quarnsim: set: /controllers/%d/events/nextSeq: %s would leave the event log's counter no "
                     "room: a log of %s events needs it at %s or below\n",
                     c.controller, c.value, c.capacity, c.last);
        EXPECT_EQ(r.err, want);
        EXPECT_EQ(r.code, c.controller >= 0 ? 2 : 0);
        if (c.controller >= 0) {
            EXPECT_EQ(dir_.read("quarnlib-sim.json"), before);
        }
    };
    const Case toTheEdge[] = {
        {{"/controllers/0/events/nextSeq", "4294967295"}, 0, "4294967295", "4096", "4294963199"},
        {{"/controllers/0/events/nextSeq", "4294963200"}, 0, "4294963200", "4096", "4294963199"},
        {{"/controllers/0/events", "{\"nextSeq\":4294967000,\"log\":[]}"}, 0, "4294967000", "4096", "4294963199"},
        {{"/controllers/1", "{\"libraryId\":257,\"events\":{\"nextSeq\":4294967295}}"},
         1,
         "4294967295",
         "4096",
         "4294963199"},
        {{"/controllers/0/events/nextSeq", "4294963199"}, -1, "", "", ""},
    };
    for (const Case& c : toTheEdge) check(c);
    // The highest counter a full log leaves room for: the events logged from it are read.
    for (const char* e : {"one", "two"}) ASSERT_EQ(runQuarnsim(dir_, {"event", "0x71", "0", e}).code, 0);
    EXPECT_EQ(tarnix({"-AdpEventLog", "-GetEventLogInfo", "-a0"}).out,
              out("Adapter #0\n\nNewest Seqnum: 0xfffff000\nOldest Seqnum: 0xffffefff\nClear Seqnum: 0x00000000\n"
                  "Shutdown Seqnum: 0x00000000\nReboot Seqnum: 0x00000001\n\nSuccess in AdpEventLog\n",
                  0));
    // The room is the log's capacity; the counter, now past the room of a log of
    // 4096, stays as it is through edits that leave it.
    const Case byCapacity[] = {
        {{"/controllers/0/events/capacity", "5"}, -1, "", "", ""},
        {{"/controllers/0/events/nextSeq", "4294967291"}, 0, "4294967291", "5", "4294967290"},
        {{"/controllers/0/events/nextSeq", "4294967290"}, -1, "", "", ""},
        {{"/controllers/0/events/capacity", "4096"}, -1, "", "", ""},
        {{"/controllers/0/events/nextSeq", "4294967290"}, -1, "", "", ""},
        {{"/controllers/0/events/nextSeq", "4294967291"}, 0, "4294967291", "4096", "4294963199"},
    };
    for (const Case& c : byCapacity) check(c);
}

}  // namespace
}  // namespace sim_state_path_test
