// Battery command tests: one simulated controller whose battery each case sets up,
// the tool run in UTC, exact screen and exit code.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

namespace bbu {

// Every accepted command line first clears the terminal line.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";

inline std::string screen(const std::string& body, int code) {
    char line[32];
    snprintf(line, sizeof line, "\nExit Code: 0x%.2x\n", code);
    return kAccepted + body + line;
}

typedef std::vector<std::pair<std::string, std::string>> Fields;

class BbuTest : public ::testing::Test {
protected:
    TempDir dir_;

    void SetUp() override {
        RunResult r = runQuarnsim(dir_, {"init", "--drives", "0"});
        ASSERT_EQ(0, r.code) << r.err;
        // The battery's manufacturing record is refused, so the FRU lines read N/A.
        fault("0x010E0302", "2", "always");
    }
    void set(const std::string& pointer, const std::string& value) {
        RunResult r = runQuarnsim(dir_, {"set", pointer, value});
        ASSERT_EQ(0, r.code) << pointer << " " << r.err;
    }
    // Battery fields of controller 0 (JSON values).
    void battery(const Fields& fields, int controller = 0) {
        for (const auto& f : fields)
            set("/controllers/" + std::to_string(controller) + "/battery/" + f.first, f.second);
    }
    void fault(const std::string& opcode, const std::string& status, const std::string& count = "1") {
        RunResult r = runQuarnsim(dir_, {"fault", opcode, status, count});
        ASSERT_EQ(0, r.code) << r.err;
    }
    std::string show(const std::string& pointer) { return runQuarnsim(dir_, {"show", pointer}).out; }
    RunResult run(const std::vector<std::string>& args) {
        return runTarnix(dir_, args, {{"TZ", "UTC"}, {"QUARNLIB_SIM_TRACE", dir_.file("trace")}});
    }
    // Trace lines of the last runs that name the opcode.
    std::vector<std::string> requests(const std::string& opcode) {
        std::vector<std::string> lines;
        std::string trace = dir_.read("trace");
        size_t at = 0;
        while (at < trace.size()) {
            size_t end = trace.find('\n', at);
            if (end == std::string::npos) end = trace.size();
            std::string line = trace.substr(at, end - at);
            if (line.find("opcode=" + opcode + " ") != std::string::npos) lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }
    void clearTrace() { dir_.write("trace", ""); }
};

// The firmware status block with nothing set, charging status None.
const std::string kFirmwareClear =
    "BBU Firmware Status:\n\n"
    "  Charging Status              : None\n"
    "  Voltage                                 : OK\n"
    "  Temperature                             : OK\n"
    "  Learn Cycle Requested\t                  : No\n"
    "  Learn Cycle Active                      : No\n"
    "  Learn Cycle Status                      : OK\n"
    "  Learn Cycle Timeout                     : No\n"
    "  I2c Errors Detected                     : No\n"
    "  Battery Pack Missing                    : No\n"
    "  Battery Replacement required            : No\n"
    "  Remaining Capacity Low                  : No\n"
    "  Periodic Learn Required                 : No\n"
    "  Transparent Learn                       : No\n"
    "  No space to cache offload               : No\n"
    "  Pack is about to fail & should be replaced : No\n"
    "  Cache Offload premium feature required  : No\n"
    "  Module microcode update required        : No\n";

// The text with the value after the line's label replaced.
inline std::string with(std::string text, const std::string& label, const std::string& value) {
    size_t at = text.find(label);
    EXPECT_NE(std::string::npos, at) << label;
    if (at == std::string::npos) return text;
    size_t colon = text.find(": ", at);
    size_t end = text.find('\n', colon);
    return text.replace(colon + 2, end - colon - 2, value);
}

}  // namespace bbu
