// A simulated server for Hwprobe runs: the host program, Hwprobe and the
// linked hardware-information stand-in copied into ROOT/bin (the stand-ins
// loaded at run time only when the system is to have them), the system
// state ROOT/winsim.json, Windows drives under ROOT (C:\ is ROOT/C) and the
// working folder ROOT/work.
#pragma once
#include "tests/e2e/harness.h"

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class HwprobeRig {
public:
    explicit HwprobeRig(bool hbaLibrary = false);
    const TempDir& root() const { return root_; }
    // Merges `patch` into the system state (a JSON merge patch).
    void system(const std::string& patch) const;
    nlohmann::json state() const;
    // The framework key's values in the 32-bit view ({} when absent).
    nlohmann::json frameworkKey() const;
    void table(const std::string& text) const { root_.write("bin/System_Ids_2_Abstract_Ids.txt", text); }
    // Runs the host of ROOT/`bin` (the folder the rig made, moved there).
    RunResult run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
                  const std::string& bin = "bin") const;
    std::string normalise(std::string text) const;
private:
    TempDir root_;
};

// A server whose Kobhw answers model, board and chassis.
std::string kobhw(const std::string& model, const std::string& board, const std::string& chassis);
