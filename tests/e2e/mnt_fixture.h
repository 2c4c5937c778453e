// Adapter maintenance command tests: a simulated system each case shapes, the tool run
// in UTC with a request trace, exact screen and exit code.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace mnt {

// Every accepted command line first clears the terminal line.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kParseFailed = "Failed to parse command. Use -h option for usage.\n";

inline std::string screen(const std::string& body, int code) { return kAccepted + body + exitCodeLine(code); }

// The grammar's refusal names the word it stopped at; no accepted line comes first.
inline std::string invalidInput(const std::string& token) {
    return "\rInvalid input at or near token " + token + std::string(43, ' ') + "\n";
}
// The parser's refusal follows the accepted line.
const std::string kParserRefused = kAccepted + kParseFailed;

// A refusal before the controller: the row's text is the whole screen before the
// exit-code line, the exit code is 1 and nothing reaches the controller.
const int kRefused = -2;

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;  // screen body
    int code;
};

class MntTest : public ::testing::Test {
protected:
    TempDir dir_;

    void SetUp() override {
        RunResult r = runQuarnsim(dir_, {"init"});
        ASSERT_EQ(0, r.code) << r.err;
    }
    void edit(const std::function<void(nlohmann::json&)>& f) { editState(dir_, f); }
    // Controller 0 of the state file.
    nlohmann::json controller() { return nlohmann::json::parse(dir_.read("quarnlib-sim.json"))["controllers"][0]; }
    // Drives 0 and 1 online in virtual drive 0 (RAID 1); drive 2 in JBOD state.
    void configure() {
        edit([](nlohmann::json& s) {
            nlohmann::json& c = s["controllers"][0];
            c["drives"][0]["state"] = 24;
            c["drives"][1]["state"] = 24;
            c["drives"][2]["state"] = 64;
            int d0 = c["drives"][0]["deviceId"], d1 = c["drives"][1]["deviceId"];
            c["config"] = {
                {"arrays", {{{"ref", 0}, {"drives", {d0, d1}}}}},
                {"virtualDrives",
                 {{{"targetId", 0}, {"name", "a"}, {"raidLevel", 1}, {"arrays", {0}}, {"sizeBlocks", 2048}}}},
                {"spares", nlohmann::json::array()}};
        });
    }
    void fault(const std::string& opcode, const std::string& status, const std::string& count = "1") {
        RunResult r = runQuarnsim(dir_, {"fault", opcode, status, count});
        ASSERT_EQ(0, r.code) << r.err;
    }
    void clock(const std::string& seconds) {
        RunResult r = runQuarnsim(dir_, {"clock", "+" + seconds});
        ASSERT_EQ(0, r.code) << r.err;
    }
    RunResult run(std::vector<std::string> args) {
        args.push_back("-NoLog");
        return runTarnix(dir_, args, {{"TZ", "UTC"}, {"QUARNLIB_SIM_TRACE", dir_.file("trace")}});
    }
    // Runs the cases in order on the same system.
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const size_t traced = dir_.read("trace").size();
            RunResult r = run(c.args);
            if (c.code == kRefused) {
                EXPECT_EQ(c.out + exitCodeLine(1), r.out) << c.name;
                EXPECT_EQ(1, r.code) << c.name;
                EXPECT_EQ("", dir_.read("trace").substr(traced)) << c.name << ": sent to the controller";
                continue;
            }
            EXPECT_EQ(screen(c.out, c.code), r.out) << c.name;
            EXPECT_EQ(c.code, r.code) << c.name;
        }
    }
    // Direct commands traced since the trace was last cleared, for opcodes starting with prefix.
    std::vector<std::string> requests(const std::string& prefix) { return traceDcmds(dir_.read("trace"), prefix); }
    void clearTrace() { dir_.write("trace", ""); }
};

}  // namespace mnt
