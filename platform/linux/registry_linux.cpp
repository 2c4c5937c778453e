// Registry simulation: keys and values in the simulated system state.
//   "registry": { "defaultView": 32|64 (64 when absent),
//                 "view64": { "HKLM\\SOFTWARE\\X": { "Path": "C:\\x", "Count": 3 } },
//                 "view32": { ... } }
// Key paths and value names are matched without regard to case. A text value
// outside the simulated code page is refused (ERR_NO_UNICODE_TRANSLATION); a
// folder list (read by regQueryFolders, ':' between its folders as in PATH here)
// only when none of its folders is held.
#include "platform/registry.h"
#include "platform/winerr.h"
#include "platform/process.h"
#include "platform/linux/codepage.h"
#include "platform/linux/regkey.h"
#include "platform/linux/simstate.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace plat {

static const nlohmann::json* findCaseless(const nlohmann::json& obj, const std::string& name) {
    if (!obj.is_object()) return nullptr;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (strcasecmp(it.key().c_str(), name.c_str()) == 0) return &it.value();
    return nullptr;
}

int regOpenKey(Hive hive, const char* path, RegAccess access, RegView view, RegKey** out) {
    nlohmann::json state;
    if (int err = simLoad(state)) return err;
    const nlohmann::json* reg = findCaseless(state, "registry");
    if (!reg) return ERR_FILE_NOT_FOUND;
    int bits;
    std::string full;
    regLocate(state, hive, path, view, &bits, &full);
    const nlohmann::json* keys = findCaseless(*reg, bits == 32 ? "view32" : "view64");
    const nlohmann::json* key = keys ? findCaseless(*keys, full) : nullptr;
    if (!key || !key->is_object()) return ERR_FILE_NOT_FOUND;
    if (access == KEY_ALL && regDenyWrite(state)) return ERR_ACCESS_DENIED;
    *out = new RegKey{*key, full, bits};
    return 0;
}

// Whether a folder of the list `text` (PATH's form) is held by the code page.
static bool holdsAFolder(const std::string& text) {
    for (size_t at = 0;;) {
        size_t end = text.find(pathListSeparator(), at);
        const std::string folder = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string bytes;
        if (!folder.empty() && cpNarrow(folder.c_str(), &bytes)) return true;
        if (end == std::string::npos) return false;
        at = end + 1;
    }
}

static int queryValue(RegKey* key, const char* name, RegType* type, void* data, size_t* size, bool folders) {
    const nlohmann::json* v = findCaseless(key->values, name ? name : "");
    if (!v) return ERR_FILE_NOT_FOUND;
    std::string bytes;
    RegType t;
    if (v->is_string()) {
        // A text outside the code page names no file here (no short names): refused,
        // a folder list only when it holds no folder the code page holds.
        t = REG_T_SZ;
        const std::string& text = v->get_ref<const std::string&>();
        if (!cpNarrow(text.c_str(), &bytes) && !(folders && holdsAFolder(text))) return ERR_NO_UNICODE_TRANSLATION;
        bytes.push_back('\0');
    } else if (v->is_number_integer()) {
        t = REG_T_DWORD;
        uint32_t d = static_cast<uint32_t>(v->get<long long>());
        bytes.assign(reinterpret_cast<const char*>(&d), 4);
    } else {
        return ERR_INVALID_PARAMETER;
    }
    if (type) *type = t;
    size_t cap = *size;
    *size = bytes.size();
    if (!data) return 0;
    if (cap < bytes.size()) return ERR_MORE_DATA;
    memcpy(data, bytes.data(), bytes.size());
    return 0;
}

int regQueryValue(RegKey* key, const char* name, RegType* type, void* data, size_t* size) {
    return queryValue(key, name, type, data, size, false);
}

int regQueryFolders(RegKey* key, const char* name, RegType* type, void* data, size_t* size) {
    return queryValue(key, name, type, data, size, true);
}

void regCloseKey(RegKey* key) { delete key; }

}  // namespace plat
