// Service control manager simulation, over the simulated system state:
//   "services": { "NAME": { "state": "running"|"stopped"|"stop_pending",
//                           "binaryPath": "\"C:\\Program Files\\x.exe\" -svc",
//                           "stopPendingQueries": N } }
// A stop leaves the service stop pending for N status queries (0: stopped at
// once). "serviceManager": { "openError": CODE } makes opening the manager fail.
#include "platform/services.h"
#include "platform/winerr.h"
#include "platform/linux/simstate.h"

#include <cstring>
#include <string>

namespace plat {

// Keeps each service's state in the shared JSON state, so a handle carries only a name and each
// call on it loads that state afresh. Stopping, starting and querying the state hold a SimLock
// from load to save, while opening and the path query only read and take none. A caller opens a
// handle, passes it to the other calls and ends with svcClose, which frees it. A pending stop
// advances by calls of svcQueryState, not by time.
struct ScHandle {
    std::string service;
};  // empty for the manager

int svcOpenManager(ScHandle** out) {
    nlohmann::json s;
    if (int err = simLoad(s)) return err;
    if (s.contains("serviceManager") && s["serviceManager"].contains("openError"))
        return s["serviceManager"]["openError"].get<int>();
    *out = new ScHandle{};
    return 0;
}

int svcOpenService(ScHandle*, const char* name, ScHandle** out) {
    nlohmann::json s;
    if (int err = simLoad(s)) return err;
    // simLoad lets a "services" that is not an object through; contains is then false, so it reads
    // as having no services.
    if (!s.contains("services") || !s["services"].contains(name)) return ERR_SERVICE_DOES_NOT_EXIST;
    *out = new ScHandle{name};
    return 0;
}

// A service without a "state" counts as stopped: it can be started but not stopped.
static std::string stateOf(const nlohmann::json& svc) { return svc.value("state", std::string("stopped")); }

int svcStop(ScHandle* h) {
    SimLock lock;
    if (int err = lock.error()) return err;
    nlohmann::json s;
    if (int err = simLoad(s)) return err;
    if (!s.contains("services") || !s["services"].contains(h->service)) return ERR_SERVICE_DOES_NOT_EXIST;
    nlohmann::json& svc = s["services"][h->service];
    // Also refuses a service that is already stop pending, so a second stop cannot begin the
    // countdown again.
    if (stateOf(svc) != "running") return ERR_SERVICE_NOT_ACTIVE;
    int pending = svc.value("stopPendingQueries", 0);
    svc["state"] = pending > 0 ? "stop_pending" : "stopped";
    svc["pendingLeft"] = pending;
    return simSave(s);
}

int svcQueryState(ScHandle* h, SvcState* state) {
    // Even a query needs the lock, since it may count down and save.
    SimLock lock;
    if (int err = lock.error()) return err;
    nlohmann::json s;
    if (int err = simLoad(s)) return err;
    if (!s.contains("services") || !s["services"].contains(h->service)) return ERR_SERVICE_DOES_NOT_EXIST;
    nlohmann::json& svc = s["services"][h->service];
    std::string st = stateOf(svc);
    if (st == "stop_pending") {
        int left = svc.value("pendingLeft", 0);
        // With stopPendingQueries 2, the first query stores 1 and the second stores "stopped", yet
        // both report stop pending; the third is the first to report stopped.
        if (left <= 1) {
            svc["state"] = "stopped";
            svc.erase("pendingLeft");
        } else {
            svc["pendingLeft"] = left - 1;
        }
        if (int err = simSave(s)) return err;
        *state = SVC_STOP_PENDING;
        return 0;
    }
    *state = st == "running" ? SVC_RUNNING : SVC_STOPPED;
    return 0;
}

int svcStart(ScHandle* h) {
    SimLock lock;
    if (int err = lock.error()) return err;
    nlohmann::json s;
    if (int err = simLoad(s)) return err;
    if (!s.contains("services") || !s["services"].contains(h->service)) return ERR_SERVICE_DOES_NOT_EXIST;
    nlohmann::json& svc = s["services"][h->service];
    // A stop pending service is refused too, so a restart has to query until the stop is complete.
    if (stateOf(svc) != "stopped") return ERR_SERVICE_ALREADY_RUNNING;
    svc["state"] = "running";
    return simSave(s);
}

int svcQueryBinaryPath(ScHandle* h, char* buf, size_t bufSize) {
    nlohmann::json s;
    if (int err = simLoad(s)) return err;
    if (!s.contains("services") || !s["services"].contains(h->service)) return ERR_SERVICE_DOES_NOT_EXIST;
    std::string path = s["services"][h->service].value("binaryPath", std::string());
    // The configuration record: a fixed part, then its strings (program path, name).
    size_t needed = 36 + path.size() + 1 + h->service.size() + 1;
    // The whole record must fit, not just the path: a 20-character path and a 4-character name
    // need 36 + 21 + 5 = 62 bytes, though only 21 are copied.
    if (needed > bufSize || path.size() + 1 > bufSize) return ERR_INSUFFICIENT_BUFFER;
    memcpy(buf, path.c_str(), path.size() + 1);
    return 0;
}

void svcClose(ScHandle* h) { delete h; }

}  // namespace plat
