// The application log's rotation when runs meet: two runs that find the log at the
// limit at the same moment move it once, and a run that finds it moved or emptied
// while it waited leaves it. One run is held at a step of its rotation (the test
// library write_hold, loaded into that run only).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/held_run.h"

namespace log_rotation_test {
namespace {

const std::vector<std::string> kLogging = {"-AdpAllInfo", "-a0"};  // writes one record to Pravik.log
const char kRecord[] = "(Pravik)(Debug) AdAlInCp 212 : AdpAllInfo option execution started";

// Whether a process waits for a lock of the file `path`.
bool lockAwaited(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    while (std::getline(locks, line))
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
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
    bool held = false;
    pid_t first = startHeld(dir_, kLogging, &held, Hold{"Pravik.log", "rename"});
    ASSERT_TRUE(held);
    std::atomic<bool> ended{false};
    RunResult second;
    std::thread run([&] {
        second = runTarnix(dir_, kLogging);
        ended = true;
    });
    for (int i = 0; i < 500 && !ended && !lockAwaited(dir_.file("Pravik.log")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(releaseHeld(dir_, first), 0);
    run.join();
    EXPECT_EQ(second.code, 0);
    EXPECT_TRUE(dir_.read("Pravik.log.1") == big_) << "the full log was lost: " << dir_.read("Pravik.log.1").size();
    EXPECT_EQ(records(dir_.read("Pravik.log")), (std::vector<std::string>{kRecord, kRecord}));
}

// A run that takes the rotation's hold finds the log emptied meanwhile (a run that
// started it anew): it moves nothing, and its record goes to the log.
TEST_F(LogRotation, ALogEmptiedWhileWaitingIsNotMoved) {
    bool held = false;
    pid_t run = startHeld(dir_, kLogging, &held, Hold{"Pravik.log", "lock"});
    ASSERT_TRUE(held);
    ASSERT_EQ(truncate(dir_.file("Pravik.log").c_str(), 0), 0);
    EXPECT_EQ(releaseHeld(dir_, run), 0);
    EXPECT_EQ(dir_.read("Pravik.log.1"), "older\n");
    EXPECT_EQ(records(dir_.read("Pravik.log")), (std::vector<std::string>{kRecord}));
}

// The log cannot be moved to its older copy's name (a folder with a file in it was put
// there while the run was held before the move): the log stays whole, the record goes
// on into it, and what is at the copy's name stays too.
TEST_F(LogRotation, ALogThatCannotBeMovedStays) {
    bool held = false;
    pid_t run = startHeld(dir_, kLogging, &held, Hold{"Pravik.log", "rename"});
    ASSERT_TRUE(held);
    unlink(dir_.file("Pravik.log.1").c_str());
    ASSERT_EQ(mkdir(dir_.file("Pravik.log.1").c_str(), 0700), 0);
    dir_.write("Pravik.log.1/kept", "kept\n");
    EXPECT_EQ(releaseHeld(dir_, run), 0);
    const std::string log = dir_.read("Pravik.log");
    EXPECT_TRUE(log.compare(0, big_.size(), big_) == 0) << "the log was lost: " << log.size();
    EXPECT_EQ(records(log.substr(big_.size())), (std::vector<std::string>{kRecord}));
    EXPECT_EQ(dir_.read("Pravik.log.1/kept"), "kept\n");
}

}  // namespace
}  // namespace log_rotation_test
