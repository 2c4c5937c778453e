// Linux back ends: the simulated Windows system state (registry, services,
// privileges, restarts), one JSON file named by TARNIX_WINSIM ("winsim.json"
// in the folder current at first use when unset). Tests write it to set up a
// system and read it back to see what changed. A missing file is an empty
// system: no keys, no services.
#pragma once
#include <nlohmann/json.hpp>

namespace plat {

nlohmann::json simLoad();
// Replaces the file whole through the tool's writer (toolos::openFile). 0, or the
// Windows error code of the failure (a full disk is ERR_DISK_FULL), the file then
// as it was: the back end's call fails with it, as the Windows call would.
int simSave(const nlohmann::json& state);

}  // namespace plat
