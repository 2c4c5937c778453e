// Shared set-up of the firmware-rule drills: SAS disks in enclosure 252 (device ids
// from 8), steps run as an administrator would (quarnsim makes things happen, Tarnix
// asks and shows), and what a user then sees: states, exit codes, the event log.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace ops {

using Args = std::vector<std::string>;

// A step: quarnsim when its first word is "quarnsim", else Tarnix.
struct Step {
    Args args;
    int code = 0;  // its exit code
};

class OpsTest : public ::testing::Test {
protected:
    TempDir dir_;
    void init(int drives) { ASSERT_EQ(initSasDisks(dir_, drives).code, 0); }
    RunResult run(const Args& args) {
        if (!args.empty() && args[0] == "quarnsim") return runQuarnsim(dir_, Args(args.begin() + 1, args.end()));
        Args withNoLog = args;
        withNoLog.push_back("-NoLog");
        return runTarnix(dir_, withNoLog);
    }
    void steps(const std::vector<Step>& list) {
        for (const Step& s : list) {
            RunResult r = run(s.args);
            EXPECT_EQ(r.code, s.code) << s.args[0] << " " << (s.args.size() > 1 ? s.args[1] : "") << "\n"
                                      << r.out << r.err;
        }
    }
    // The value after a label of a Tarnix report ("State               : ").
    std::string field(const Args& command, const std::string& label) {
        const std::string out = run(command).out;
        const size_t at = out.find(label);
        if (at == std::string::npos) return "";
        return out.substr(at + label.size(), out.find('\n', at) - at - label.size());
    }
    std::string vdState(int vd = 0) {
        return field({"-LDInfo", "-L" + std::to_string(vd), "-a0"}, "State               : ");
    }
    std::string pdState(const std::string& slot) {
        return field({"-PDInfo", "-PhysDrv[" + slot + "]", "-a0"}, "Firmware state: ");
    }
    // Every event's description, oldest first.
    std::vector<std::string> events() {
        run({"-AdpEventLog", "-GetEvents", "-f", "events.txt", "-a0"});
        const std::string log = dir_.read("events.txt");
        std::vector<std::string> out;
        const std::string label = "Event Description: ";
        for (size_t at = log.find(label); at != std::string::npos; at = log.find(label, at + 1))
            out.push_back(log.substr(at + label.size(), log.find('\n', at) - at - label.size()));
        return out;
    }
    // The events the steps log.
    std::vector<std::string> eventsOf(const std::vector<Step>& list) {
        const size_t before = events().size();
        steps(list);
        const std::vector<std::string> all = events();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(before, all.size())), all.end());
    }
};

// Common steps.
inline Step quarnsim(const Args& args) {
    Args a = {"quarnsim"};
    a.insert(a.end(), args.begin(), args.end());
    return {a, 0};
}
inline Step fail(const std::string& slot) { return quarnsim({"drive", "fail", slot}); }
inline Step clock(int seconds) { return quarnsim({"clock", "+" + std::to_string(seconds)}); }

}  // namespace ops
