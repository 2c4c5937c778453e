// Small helpers for end-to-end cases that shape the simulator's state file directly
// and read back the requests the simulator saw.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

// The simulator state at a JSON pointer, as `quarnsim show` prints it.
inline nlohmann::json showState(const TempDir& dir, const std::string& pointer) {
    return nlohmann::json::parse(runQuarnsim(dir, {"show", pointer}).out);
}

// Creates the default system (when absent), lets `edit` change it and writes it back.
inline void editState(const TempDir& dir, const std::function<void(nlohmann::json&)>& edit) {
    if (!dir.exists("quarnlib-sim.json")) {
        RunResult r = runQuarnsim(dir, {"init"});
        ASSERT_EQ(0, r.code) << r.err;
    }
    nlohmann::json state = nlohmann::json::parse(dir.read("quarnlib-sim.json"));
    edit(state);
    dir.write("quarnlib-sim.json", state.dump(1));
}

// Direct commands of the simulator trace, as "OPCODE MBOX0 LENGTH STATUS" lines
// ("0x010F0200 0x00008000 32768 0x0").
inline std::vector<std::string> traceDcmds(const std::string& trace) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    std::string line;
    auto word = [&line](const char* key) {
        size_t at = line.find(key);
        if (at == std::string::npos) return std::string();
        at += strlen(key);
        return line.substr(at, line.find_first_of(", ", at) - at);
    };
    while (std::getline(in, line)) {
        if (line.rfind("dcmd ", 0) != 0) continue;
        out.push_back(word("opcode=") + " " + word("mbox=") + " " + word("length=") + " " + word("status="));
    }
    return out;
}

// The trace lines of opcodes that begin with `prefix` ("0x010F" for the flash requests).
inline std::vector<std::string> traceDcmds(const std::string& trace, const std::string& prefix) {
    std::vector<std::string> all = traceDcmds(trace), out;
    for (const std::string& l : all)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// The exit-code line the tool ends with.
inline std::string exitCodeLine(int code) {
    char buf[32];
    snprintf(buf, sizeof buf, "\nExit Code: 0x%.2x\n", code & 0xFF);
    return buf;
}
