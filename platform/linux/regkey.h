// Registry simulation internals shared by the read and write back ends.
#pragma once
#include "platform/registry.h"

#include <nlohmann/json.hpp>
#include <string>

namespace plat {

struct RegKey {
    nlohmann::json values;
    std::string full;  // "HKLM\\..." as stored
    int bits = 64;     // the view it lives in
};

// Where a key lives: the view (32 or 64) and the stored path. A
// "SOFTWARE\\Wow6432Node\\..." path names the 32-bit view's "SOFTWARE\\...",
// as on a 64-bit system.
void regLocate(const nlohmann::json& state, Hive hive, const char* path, RegView view, int* bits, std::string* full);
// The registry refuses write access ("registry": {"denyWrite": true}).
bool regDenyWrite(const nlohmann::json& state);

}  // namespace plat
