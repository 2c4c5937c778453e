// A simulated system in a folder of its own, rehearsed as an administrator would:
// quarnsim makes things happen (it must succeed and print nothing), Tarnix shows them.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace drills {

class DrillSystem : public ::testing::Test {
protected:
    using Args = std::vector<std::string>;
    TempDir dir_;
    // The tool without its logs; its exit code must be `code`.
    RunResult tarnix(const Args& args, int code = 0) {
        Args withNoLog = args;
        withNoLog.push_back("-NoLog");
        RunResult r = runTarnix(dir_, withNoLog);
        EXPECT_EQ(r.code, code) << r.out;
        return r;
    }
    void quarnsim(const Args& args) {
        RunResult r = runQuarnsim(dir_, args);
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(r.out, "");
    }
    nlohmann::json show(const std::string& pointer) { return showState(dir_, pointer); }
    // `drives` disks of `kinds` in slots 0.. of enclosure 252 on each of `controllers`.
    void init(int drives, int controllers = 1, const std::string& kinds = "sas-hdd") {
        ASSERT_EQ(runQuarnsim(dir_, {"init", "--controllers", std::to_string(controllers), "--enclosures", "1",
                                     "--drives", std::to_string(drives), "--direct", "0", "--kinds", kinds})
                      .code,
                  0);
    }
    // Steps: quarnsim's arguments, or the tool's (they start with '-'), which must succeed.
    void run(const std::vector<Args>& steps) {
        for (const Args& s : steps) {
            if (s[0][0] == '-') {
                tarnix(s);
            } else {
                quarnsim(s);
            }
        }
    }
    // The rest of the line after `key` in `out`, or "".
    static std::string field(const std::string& out, const std::string& key) {
        size_t at = out.find(key);
        return at == std::string::npos ? "" : out.substr(at + key.size(), out.find('\n', at) - at - key.size());
    }
    std::string vdState(int target) {
        return field(tarnix({"-LDInfo", "-L" + std::to_string(target), "-a0"}).out, "State               : ");
    }
    std::string pdState(const std::string& slot, int a = 0) {
        return field(tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a" + std::to_string(a)}).out, "Firmware state: ");
    }
    // -CfgForeign -Scan's answer line.
    std::string scan(int a = 0) {
        const std::string out = tarnix({"-CfgForeign", "-Scan", "-a" + std::to_string(a)}).out;
        const size_t at = out.find("There");
        return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
    }
    // The event descriptions of the log, in order.
    std::vector<std::string> events(int a = 0) {
        std::vector<std::string> out;
        for (const nlohmann::json& e : show("/controllers/" + std::to_string(a) + "/events/log"))
            out.push_back(e.value("description", ""));
        return out;
    }
    // The descriptions logged after the last one that reads `from`.
    std::vector<std::string> eventsAfter(const std::string& from, int a = 0) {
        std::vector<std::string> all = events(a);
        auto at = std::find(all.rbegin(), all.rend(), from);
        return std::vector<std::string>(at.base(), all.end());
    }
};

}  // namespace drills
