// The process's console, simulated: the console of the program is its
// standard output. The system state sets what attaching answers and
// records the consoles a program creates:
//   "console": {"attachParent": 0|code (0), "attachOwn": 0|code (6),
//               "noAttach": true (the system cannot attach)},
//   "consolesCreated": [{"title": "..."}]
#include "platform/conattach.h"
#include "platform/sysinfo.h"
#include "platform/winerr.h"
#include "platform/linux/simstate.h"

#include <cstdio>

namespace plat {

static bool g_attached = false;
static int g_created = -1;  // index in "consolesCreated" of the console made here

int conAttach(unsigned pid) {
    nlohmann::json state;
    if (int err = simLoad(state)) return err;
    nlohmann::json con = state.value("console", nlohmann::json::object());
    if (!con.is_object()) con = nlohmann::json::object();
    if (con.value("noAttach", false)) return ERR_PROC_NOT_FOUND;
    int err = pid == ATTACH_PARENT ? con.value("attachParent", 0) : con.value("attachOwn", 6);
    if (err == 0 || err == ERR_ACCESS_DENIED) g_attached = true;  // denied: it has one already
    return err;
}

int conCreate() {
    SimLock lock;
    if (int err = lock.error()) return err;
    nlohmann::json state;
    if (int err = simLoad(state)) return err;
    nlohmann::json& list = state["consolesCreated"];
    if (!list.is_array()) list = nlohmann::json::array();
    list.push_back({{"title", ""}});
    if (int err = simSave(state)) return err;
    g_created = static_cast<int>(list.size()) - 1;
    g_attached = true;
    return 0;
}

int conSetTitle(const char* title) {
    if (!g_attached) return ERR_INVALID_HANDLE;
    if (g_created < 0) return 0;
    SimLock lock;
    if (int err = lock.error()) return err;
    nlohmann::json state;
    if (int err = simLoad(state)) return err;
    nlohmann::json& list = state["consolesCreated"];
    if (list.is_array() && static_cast<size_t>(g_created) < list.size()) list[g_created]["title"] = title ? title : "";
    return simSave(state);
}

int conWrite(const char* text, size_t len, size_t* written) {
    *written = 0;
    if (!g_attached) return ERR_INVALID_HANDLE;
    *written = fwrite(text, 1, len, stdout);
    fflush(stdout);
    return *written == len ? 0 : ERR_GEN_FAILURE;
}

int conRelease() {
    if (!g_attached) return ERR_INVALID_PARAMETER;
    g_attached = false;
    g_created = -1;
    return 0;
}

}  // namespace plat
