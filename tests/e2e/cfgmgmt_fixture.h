// Shared set-up of the configuration-management cases: eight identical SAS hard
// disks (device ids 8 to 15) in slots 0 to 7 of enclosure 252.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace cfgmgmt {

using Json = nlohmann::json;

// What every run prints first.
const char kCleared[] = "\r                                     \n";
// What a refused parse prints.
const char kParseFailed[] = "Failed to parse command. Use -h option for usage.\n";

inline std::string out(const std::string& body, int code) { return kCleared + body + exitCodeLine(code); }

class CfgMgmt : public ::testing::Test {
protected:
    TempDir dir_;
    void SetUp() override { init(1); }
    void init(int controllers) {
        RunResult r = initSasDisks(dir_, 8, controllers);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void set(const std::string& pointer, const std::string& value) {
        RunResult r = runQuarnsim(dir_, {"set", pointer, value});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    Json show(const std::string& pointer) { return showState(dir_, pointer); }
    void fault(const std::string& opcode, int status) {
        RunResult r = runQuarnsim(dir_, {"fault", opcode, std::to_string(status)});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    RunResult tarnix(const std::vector<std::string>& args) { return runTarnix(dir_, args); }
    RunResult traced(const std::vector<std::string>& args) {
        return runTarnix(dir_, args, {{"QUARNLIB_SIM_TRACE", dir_.file("trace.txt")}});
    }
    void make(const std::vector<std::string>& args) {
        RunResult r = tarnix(args);
        ASSERT_EQ(r.code, 0) << r.out;
    }
    // Firmware drive states of device ids 8 to 15.
    std::vector<int> driveStates() {
        std::vector<int> states;
        for (const Json& d : show("/controllers/0/drives")) states.push_back(d.value("state", -1));
        return states;
    }
};

}  // namespace cfgmgmt
