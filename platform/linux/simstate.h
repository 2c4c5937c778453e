// Linux back ends: the simulated Windows system state (registry, services,
// privileges, restarts), one JSON file named by TARNIX_WINSIM ("winsim.json"
// in the folder current at first use when unset). Tests write it to set up a
// system and read it back to see what changed. A missing (or empty) file is an
// empty system: no keys, no services.
#pragma once
#include <nlohmann/json.hpp>

namespace plat {

// Reads the state into `state`. A file that is not a JSON object, or that holds
// a member the back ends read of another kind than they read it as, is refused:
// standard error gets "winsim: cannot read state file PATH: WHY" and the result
// is ERR_FILE_CORRUPT, which the back end's call then fails with (nothing is
// written over the file). A file that cannot be read is refused the same way,
// with the Windows code of the failure (ERR_ACCESS_DENIED for one the user may
// not read). A missing file is an empty system: 0.
int simLoad(nlohmann::json& state);
// Replaces the file whole through the tool's writer (toolos::openFile). 0, or the
// Windows error code of the failure (a full disk is ERR_DISK_FULL), the file then
// as it was: the back end's call fails with it, as the Windows call would.
int simSave(const nlohmann::json& state);

// Why a state is refused ("/system/arch: not a text"), or "" when it is not.
std::string simMisfit(const nlohmann::json& state);

// The room of the record of the refusal said last (tarnixWinsimRefusalRecord).
constexpr size_t kRefusalRoom = 1024;

}  // namespace plat
