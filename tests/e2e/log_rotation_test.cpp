// The application log's rotation when runs meet: two runs that find the log at the
// limit at the same moment move it once, and a run that finds it moved or emptied
// while it waited leaves it. One run is held at a step of its rotation (the test
// library write_hold, loaded into that run only).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

namespace log_rotation_test {
namespace {

const std::vector<std::string> kLogging = {"-AdpAllInfo", "-a0"};  // writes one record to Pravik.log
const char kRecord[] = "(Pravik)(Debug) AdAlInCp 212 : AdpAllInfo option execution started";

// Starts Tarnix with `args` in `dir` (output dropped), with `env` added; its process id.
pid_t start(const TempDir& dir, const std::vector<std::string>& args,
            const std::vector<std::pair<std::string, std::string>>& env) {
    const std::string binary = binDir() + "/Tarnix";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json").c_str(), 1);
        for (const auto& e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
        std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Tarnix held at `step` of its write of Pravik.log; 0 when it ended before the hold.
pid_t startHeldAt(const TempDir& dir, const std::string& step) {
    const char* asan = getenv("ASAN_OPTIONS");
    pid_t pid = start(dir, kLogging,
                      {{"LD_PRELOAD", TARNIX_WRITE_HOLD},
                       // A runtime of the sanitizer that comes as a library need not be loaded first.
                       {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"},
                       {"WRITE_HOLD_FILE", "Pravik.log"},
                       {"WRITE_HOLD_AT", step},
                       {"WRITE_HOLD_MARKER", dir.file("held")}});
    for (int i = 0; i < 2000; ++i) {
        if (dir.exists("held")) return pid;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether process `pid` waits for a file lock.
bool waitsForLock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string mark = " " + std::to_string(pid) + " ";
    while (std::getline(locks, line))
        if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return true;
    return false;
}

// The texts of a log's records, their time stamps left out.
std::vector<std::string> records(const std::string& log) {
    std::vector<std::string> texts;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) texts.push_back(line.size() > 21 ? line.substr(21) : line);
    return texts;
}

class LogRotation : public ::testing::Test {
protected:
    TempDir dir_;
    const std::string big_ = std::string(600000, 'z');
    void SetUp() override {
        ASSERT_EQ(initSasDisks(dir_, 2).code, 0);
        dir_.write("Pravik.log", big_);
        dir_.write("Pravik.log.1", "older\n");
    }
};

// The first run is held just before it moves the log; a second run finds the log at
// the limit too, and waits for the first. The log is moved once: the copy is the
// full log, and both records go to the new one.
TEST_F(LogRotation, TwoRunsAtOnceMoveTheLogOnce) {
    pid_t first = startHeldAt(dir_, "rename");
    ASSERT_GT(first, 0) << "not held";
    pid_t second = start(dir_, kLogging, {});
    int status = 0;
    for (int i = 0; i < 500 && !waitsForLock(second); ++i) {
        if (waitpid(second, &status, WNOHANG) == second) {
            second = -second;  // ended while the first was held
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    unlink(dir_.file("held").c_str());
    EXPECT_EQ(finish(first), 0);
    if (second > 0) {
        EXPECT_EQ(finish(second), 0);
    }
    EXPECT_TRUE(dir_.read("Pravik.log.1") == big_) << "the full log was lost: " << dir_.read("Pravik.log.1").size();
    EXPECT_EQ(records(dir_.read("Pravik.log")), (std::vector<std::string>{kRecord, kRecord}));
}

// A run that takes the rotation's hold finds the log emptied meanwhile (a run that
// started it anew): it moves nothing, and its record goes to the log.
TEST_F(LogRotation, ALogEmptiedWhileWaitingIsNotMoved) {
    pid_t run = startHeldAt(dir_, "lock");
    ASSERT_GT(run, 0) << "not held";
    ASSERT_EQ(truncate(dir_.file("Pravik.log").c_str(), 0), 0);
    unlink(dir_.file("held").c_str());
    EXPECT_EQ(finish(run), 0);
    EXPECT_EQ(dir_.read("Pravik.log.1"), "older\n");
    EXPECT_EQ(records(dir_.read("Pravik.log")), (std::vector<std::string>{kRecord}));
}

}  // namespace
}  // namespace log_rotation_test
