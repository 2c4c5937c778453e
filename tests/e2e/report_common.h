// Shared pieces of the report command tests: the framing every run prints and state set-up.
#pragma once
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"

namespace report {

// Every accepted command line first clears the terminal line.
inline const std::string& accepted() {
    static const std::string line = "\r" + std::string(37, ' ') + "\n";
    return line;
}

inline std::string exitLine(int code) {
    char buf[32];
    snprintf(buf, sizeof buf, "\nExit Code: 0x%.2x\n", code);
    return buf;
}

// The whole stdout of an accepted command that printed `body` and ended with `code`.
inline std::string framed(const std::string& body, int code) { return accepted() + body + exitLine(code); }

// The default system, edited by `edit` on its parsed state.
template <class Edit>
void makeState(const TempDir& dir, Edit edit) {
    RunResult r = runQuarnsim(dir, {"init"});
    ASSERT_EQ(0, r.code) << r.err;
    nlohmann::json state = nlohmann::json::parse(dir.read("quarnlib-sim.json"));
    edit(state);
    dir.write("quarnlib-sim.json", state.dump(1));
}

}  // namespace report
