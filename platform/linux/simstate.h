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

// The state file's lock for a change: held from its making to its end, so that
// a load, the change and its save are one step that no other program's change
// comes between (each would otherwise save over the other's). The lock is the
// file "<state>.lock" beside the state; holders in one process nest. A folder
// where no lock can be made (one the caller may not write) leaves the change
// unlocked: its save fails there all the same. error() is 0, or the Windows code
// the change fails with (ERR_SHARING_VIOLATION when another program held the
// lock for 30 seconds, ERR_ACCESS_DENIED when the lock is no regular file).
class SimLock {
public:
    SimLock();
    ~SimLock();
    SimLock(const SimLock&) = delete;
    SimLock& operator=(const SimLock&) = delete;
    int error() const { return error_; }
private:
    int error_ = 0;
    bool held_ = false;
};

// Why a state is refused ("/system/arch: not a text"), or "" when it is not.
std::string simMisfit(const nlohmann::json& state);

// The room of the record of the refusal said last (tarnixWinsimRefusalRecord).
constexpr size_t kRefusalRoom = 1024;

}  // namespace plat
