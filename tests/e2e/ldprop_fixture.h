// Virtual-drive property, operation and information tests: one simulated controller
// with eight SAS hard disks (device ids 8 to 15, slots 0 to 7 of enclosure 252) and
// the virtual drives each case creates; exact screen and exit code.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace ldtest {

using Json = nlohmann::json;

// Every accepted command line first clears the terminal line.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";

inline std::string screen(const std::string& body, int code) {
    char line[32];
    snprintf(line, sizeof line, "\nExit Code: 0x%.2x\n", code);
    return kAccepted + body + line;
}

class LdTest : public ::testing::Test {
protected:
    TempDir dir_;

    void SetUp() override {
        RunResult r = initSasDisks(dir_);
        ASSERT_EQ(r.code, 0) << r.err;
        set("/controllers/0/info/allowedOpsQuery", "true");
    }
    void set(const std::string& pointer, const std::string& value) {
        RunResult r = runQuarnsim(dir_, {"set", pointer, value});
        ASSERT_EQ(r.code, 0) << pointer << " " << r.err;
    }
    Json show(const std::string& pointer) { return showState(dir_, pointer); }
    void clock(int seconds) {
        RunResult r = runQuarnsim(dir_, {"clock", "+" + std::to_string(seconds)});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void fault(const std::string& opcode, const std::string& status, const std::string& count = "1") {
        RunResult r = runQuarnsim(dir_, {"fault", opcode, status, count});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    RunResult run(const std::vector<std::string>& args) {
        return runTarnix(dir_, args, {{"QUARNLIB_SIM_TRACE", dir_.file("trace")}});
    }
    // Runs a command that must succeed.
    void make(const std::vector<std::string>& args) {
        RunResult r = run(args);
        ASSERT_EQ(r.code, 0) << r.out;
    }
    // VD 0: RAID 1 on slots 0 and 1; VD 1: RAID 5 on slots 2 to 4.
    void twoDrives() {
        make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        make({"-CfgLdAdd", "-r5[252:2,252:3,252:4]", "-a0"});
    }
    Json vd(int index) { return show("/controllers/0/config/virtualDrives/" + std::to_string(index)); }
    // Trace lines of direct commands with the opcode ("0x03060100"), whole; the trace is emptied.
    std::vector<std::string> requests(const std::string& opcode) {
        std::vector<std::string> lines;
        std::istringstream in(dir_.read("trace"));
        std::string line;
        while (std::getline(in, line))
            if (line.find("opcode=" + opcode) != std::string::npos) lines.push_back(line);
        dir_.write("trace", "");
        return lines;
    }
    // The mailbox words of a trace line ("0x00000000,0x00000001,0x00000000").
    static std::string mailbox(const std::string& line) {
        size_t at = line.find("mbox=");
        return at == std::string::npos ? "" : line.substr(at + 5, 32);
    }
};

}  // namespace ldtest
