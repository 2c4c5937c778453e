// Shared set-up of the drive command cases: one enclosure (252) with eight SAS
// hard disks, device ids 8 to 15 in slots 0 to 7.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

class PdCmd : public ::testing::Test {
protected:
    TempDir dir_;
    void SetUp() override {
        RunResult r = initSasDisks(dir_);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    RunResult tarnix(const std::vector<std::string>& args) { return runTarnix(dir_, args); }
    // Runs a command that must succeed.
    void make(const std::vector<std::string>& args) {
        RunResult r = tarnix(args);
        ASSERT_EQ(r.code, 0) << r.out;
    }
    void set(const std::string& pointer, const std::string& value) {
        RunResult r = runQuarnsim(dir_, {"set", pointer, value});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    nlohmann::json show(const std::string& pointer) { return showState(dir_, pointer); }
    void clock(int seconds) {
        RunResult r = runQuarnsim(dir_, {"clock", "+" + std::to_string(seconds)});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Firmware state of the drive in slot `slot`.
    int driveState(int slot) { return show("/controllers/0/drives/" + std::to_string(slot) + "/state").get<int>(); }
    int vdState(int index) {
        return show("/controllers/0/config/virtualDrives/" + std::to_string(index) + "/state").get<int>();
    }
    // What a command prints: the cleared progress line, the text, the exit line.
    static std::string screen(const std::string& text, int code) {
        return std::string("\r                                     \n") + text + exitCodeLine(code);
    }
};

// One case of a command table: set-up commands, the command, what it prints
// and its exit code, then the states it leaves (slot -> drive state).
struct PdCase {
    const char* name;
    std::vector<std::vector<std::string>> setup;
    std::vector<std::string> command;
    std::string text;
    int code;
    std::vector<std::pair<int, int>> states;
};
