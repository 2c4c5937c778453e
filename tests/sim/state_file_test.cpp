// The state file on disk: a change that cannot be saved is refused and kept
// nowhere, the files are private, and no temporary copy outlives its writer.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/SimCore.h"
#include "sim/SimState.h"
#include "tests/sim/sim_fixture.h"

namespace sim_state_file_test {
namespace {

// Sets the controller's rebuild rate to mailbox word 0 and answers 0x5A in the
// mailbox word 1 (which a refused request must give back as it was).
int setRate(sim::Request& rq) {
    rq.controller()["properties"]["rebuildRate"] = rq.mbox[0];
    rq.mbox[1] = 0x5A;
    rq.markDirty();
    return sim::kStOk;
}
SIM_DCMD(0x7F000011, setRate);

// Answers the rebuild rate in the first data word.
int getRate(sim::Request& rq) {
    rq.put32(0, rq.controller()["properties"].value("rebuildRate", 0u));
    return sim::kStOk;
}
SIM_DCMD(0x7F000012, getRate);

constexpr uint32_t kCtrl = 0x100;
constexpr int kStIoFailed = 0x2E;

class SimStateFile : public SimDir {
protected:
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::set<std::string> names() {
        std::set<std::string> out;
        DIR* d = opendir(dir_.c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.insert(e->d_name);
        closedir(d);
        return out;
    }
    int setRateTo(uint32_t rate, uint32_t* mbox1 = nullptr) {
        sim::DcmdBlock blk;
        int status = dcmd(kCtrl, 0x7F000011, nullptr, 0, 0, blk, rate, 7);
        if (mbox1) *mbox1 = blk.mbox[1];
        return status;
    }
    uint32_t rate() {
        uint32_t r = 0;
        EXPECT_EQ(dcmd(kCtrl, 0x7F000012, &r, sizeof r), 0);
        return r;
    }
    mode_t mode(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

// Files may grow to `bytes` at most while it lives: a write past that fails
// with EFBIG (its signal ignored), as on a full file system.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit l = old_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
        oldAction_ = signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldAction_);
    }
private:
    struct rlimit old_;
    void (*oldAction_)(int);
};

TEST_F(SimStateFile, AChangeThatCannotBeSavedIsRefusedAndKeptNowhere) {
    ASSERT_EQ(quarnsim("init"), 0);
    ASSERT_EQ(setRateTo(20), 0);
    const std::string before = read(state_);
    {
        FileSizeLimit full(before.size() / 2);
        // Twice: on the process's copy, then on the file read again.
        for (uint32_t r : {41u, 42u}) {
            uint32_t mbox1 = 0;
            EXPECT_EQ(setRateTo(r, &mbox1), kStIoFailed);
            EXPECT_EQ(mbox1, 7u);
        }
        // Reads answer, from the state as it was.
        EXPECT_EQ(rate(), 20u);
    }
    EXPECT_EQ(read(state_), before);
    EXPECT_EQ(names(), (std::set<std::string>{"state.json", "state.json.lock"}));
    EXPECT_EQ(rate(), 20u);
    ASSERT_EQ(setRateTo(43), 0);
    EXPECT_EQ(sim::readStateFile(state_)["controllers"][0]["properties"]["rebuildRate"], 43);
    // The control program reports it with its own exit status.
    const std::string saved = read(state_);
    {
        FileSizeLimit full(saved.size() / 2);
        EXPECT_EQ(quarnsim("clock +60"), 2);
    }
    EXPECT_EQ(read(state_), saved);
    EXPECT_EQ(names(), (std::set<std::string>{"state.json", "state.json.lock"}));
}

TEST_F(SimStateFile, StateAndLockArePrivateWhateverTheUmask) {
    for (mode_t mask : {022, 077, 002, 0277}) {
        SCOPED_TRACE(mask);
        const std::string path = dir_ + "/umask" + std::to_string(mask) + ".json";
        setenv("QUARNLIB_SIM_STATE", path.c_str(), 1);
        mode_t old = umask(mask);
        EXPECT_EQ(setRateTo(mask), 0);  // created from the default system
        EXPECT_EQ(setRateTo(mask + 1), 0);
        umask(old);
        EXPECT_EQ(mode(path), 0600u);
        EXPECT_EQ(mode(path + ".lock"), 0600u);
    }
    // Files an earlier version left readable by all are private after the next change.
    const std::string path = dir_ + "/older.json";
    ASSERT_EQ(quarnsim("init"), 0);
    std::ofstream(path) << read(state_);
    std::ofstream(path + ".lock").flush();
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(chmod((path + ".lock").c_str(), 0644), 0);
    setenv("QUARNLIB_SIM_STATE", path.c_str(), 1);
    EXPECT_EQ(setRateTo(5), 0);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(path + ".lock"), 0600u);
    setenv("QUARNLIB_SIM_STATE", state_.c_str(), 1);
}

TEST_F(SimStateFile, TemporaryCopiesOfWritersThatAreGoneGoAtTheNextSave) {
    ASSERT_EQ(quarnsim("init"), 0);
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string g = std::to_string(gone), me = std::to_string(getpid());
    struct Case {
        std::string name;
        bool stays;
    } cases[] = {
        {"state.json.tmp." + g + ".aB3xZ9", false},  // its writer was killed
        {"state.json.tmp.Qw12Er", false},            // an older writer's name
        {"state.json.tmp." + me + ".aB3xZ9", true},  // its writer still runs
        {"state.json.tmp." + g + ".aB3xZ9.bak", true},
        {"state.json.tmp." + g, true},
        {"other.json.tmp." + g + ".aB3xZ9", true},  // another state's
        {"state.json.tmpl", true},
    };
    for (const Case& c : cases) std::ofstream(dir_ + "/" + c.name) << "{}";
    ASSERT_EQ(mkdir((dir_ + "/state.json.tmp.Zz99Yy").c_str(), 0700), 0);  // not a file: left alone

    // Reads leave them; the next save removes the stale ones.
    EXPECT_EQ(rate(), 30u);
    EXPECT_EQ(names().size(), 2 + std::size(cases) + 1);
    ASSERT_EQ(setRateTo(9), 0);
    std::set<std::string> left = names();
    for (const Case& c : cases) EXPECT_EQ(left.count(c.name), c.stays ? 1u : 0u) << c.name;
    EXPECT_EQ(left.count("state.json.tmp.Zz99Yy"), 1u);
}

// A program that runs the library ends at SIGINT or SIGTERM whenever it comes:
// the signal waits while a temporary copy exists, so none is ever left.
TEST_F(SimStateFile, SignalsThatEndAChangeLeaveNoTemporaryFile) {
    ASSERT_EQ(quarnsim("init"), 0);
    for (int round = 0; round < 16; ++round) {
        const int sig = round % 2 ? SIGINT : SIGTERM;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            signal(sig, SIG_DFL);
            for (uint32_t r = 1;; ++r) {
                if (setRateTo(r % 90 + 1) != 0) _exit(3);
                if (r == 1) {
                    (void)!write(ready[1], "x", 1);
                    close(ready[1]);
                }
            }
        }
        close(ready[1]);
        char x;
        ASSERT_EQ(::read(ready[0], &x, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(200 + 731 * round % 3000));
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(names(), (std::set<std::string>{"state.json", "state.json.lock"})) << "round " << round;
        EXPECT_FALSE(sim::readStateFile(state_).is_null());
    }
}

}  // namespace
}  // namespace sim_state_file_test
