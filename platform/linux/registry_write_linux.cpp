// Registry simulation: key creation, value writes and value enumeration, in
// the same state as registry_linux.cpp. Values are enumerated in
// the name order; a key created here is an empty object.
#include "platform/registry_write.h"
#include "platform/winerr.h"
#include "platform/linux/regkey.h"
#include "platform/linux/simstate.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

namespace plat {

// Returns a mutable iterator, so callers can overwrite the entry in place. A miss is the end of
// this same `obj`, and must be compared with that. When two keys differ only in case, the first in
// iteration order is taken.
static nlohmann::json::iterator findKey(nlohmann::json& obj, const std::string& name) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (strcasecmp(it.key().c_str(), name.c_str()) == 0) return it;
    return obj.end();
}

// The Wow6432Node prefix overrides the view asked for: HKLM with "SOFTWARE\\Wow6432Node\\X" and
// VIEW_64 gives 32 and "HKLM\\SOFTWARE\\X". A null path gives the bare hive prefix.
void regLocate(const nlohmann::json& state, Hive hive, const char* path, RegView view, int* bits, std::string* full) {
    std::string p = path ? path : "";
    static const char wow[] = "SOFTWARE\\Wow6432Node\\";
    if (strncasecmp(p.c_str(), wow, sizeof wow - 1) == 0) {
        p = "SOFTWARE\\" + p.substr(sizeof wow - 1);
        view = VIEW_32;
    }
    int b = view == VIEW_32 ? 32 : view == VIEW_64 ? 64 : 0;
    // Neither view was named, so the state's default decides: 32 only when "defaultView" is the
    // integer 32, otherwise 64.
    if (b == 0) {
        b = 64;
        auto reg = state.find("registry");
        if (reg != state.end() && reg->is_object()) {
            auto d = reg->find("defaultView");
            if (d != reg->end() && d->is_number_integer() && d->get<int>() == 32) b = 32;
        }
    }
    *bits = b;
    *full = std::string(hive == HKLM ? "HKLM\\" : "HKCU\\") + p;
}

// Only a JSON true refuses; a missing entry, a number or a text leaves writing allowed.
bool regDenyWrite(const nlohmann::json& state) {
    auto reg = state.find("registry");
    if (reg == state.end() || !reg->is_object()) return false;
    auto d = reg->find("denyWrite");
    return d != reg->end() && d->is_boolean() && d->get<bool>();
}

// The lock spans load, change and save, so that another writer taking it cannot slip in between
// and have its change overwritten. `out` and `created` are set only on success.
int regCreateKey(Hive hive, const char* path, RegView view, RegKey** out, bool* created) {
    SimLock lock;
    if (int err = lock.error()) return err;
    nlohmann::json state;
    if (int err = simLoad(state)) return err;
    if (regDenyWrite(state)) return ERR_ACCESS_DENIED;
    int bits;
    std::string full;
    regLocate(state, hive, path, view, &bits, &full);
    nlohmann::json& reg = state["registry"];
    if (!reg.is_object()) reg = nlohmann::json::object();
    nlohmann::json& keys = reg[bits == 32 ? "view32" : "view64"];
    if (!keys.is_object()) keys = nlohmann::json::object();
    auto it = findKey(keys, full);
    // An existing key is handed out under its stored spelling, and nothing is saved.
    if (it != keys.end() && it->is_object()) {
        *created = false;
        *out = new RegKey{*it, it.key(), bits};
        return 0;
    }
    keys[full] = nlohmann::json::object();
    if (int err = simSave(state)) return err;
    *created = true;
    *out = new RegKey{nlohmann::json::object(), full, bits};
    return 0;
}

int regSetValue(RegKey* key, const char* name, RegType type, const void* data, size_t size) {
    nlohmann::json value;
    if (type == REG_T_SZ) {
        const char* s = static_cast<const char*>(data);
        // Stops at the first zero byte or at `size`, so the data need not be terminated: "C:\\x"
        // with its zero, size 5, is stored as four characters.
        value = std::string(s, strnlen(s, size));
    } else if (type == REG_T_DWORD && size == 4) {
        uint32_t d;
        memcpy(&d, data, 4);
        value = d;
    } else {
        return ERR_INVALID_PARAMETER;
    }
    SimLock lock;
    if (int err = lock.error()) return err;
    nlohmann::json state;
    if (int err = simLoad(state)) return err;
    if (regDenyWrite(state)) return ERR_ACCESS_DENIED;
    // Missing levels are added to the loaded copy only; the return below leaves the saved state as
    // it was.
    nlohmann::json& keys = state["registry"][key->bits == 32 ? "view32" : "view64"];
    auto it = keys.is_object() ? findKey(keys, key->full) : keys.end();
    if (it == keys.end() || !it->is_object()) return ERR_FILE_NOT_FOUND;  // deleted meanwhile
    std::string n = name ? name : "";
    auto v = findKey(*it, n);
    // A value that exists keeps its stored name: writing "PATH" over "Path" changes only the
    // content.
    if (v != it->end()) *v = value;
    else (*it)[n] = value;
    if (int err = simSave(state)) return err;
    // Refreshed only after a successful save; regEnumValue reads this copy and not the state.
    key->values = *it;
    return 0;
}

// Walks the handle's own copy of the values, so writes through other handles don't show. A name
// added by regSetValue may shift the indexes after it.
int regEnumValue(RegKey* key, unsigned index, char* name, size_t* nameSize, RegType* type, void* data,
                 size_t* dataSize) {
    if (!key->values.is_object() || index >= key->values.size()) return ERR_NO_MORE_ITEMS;
    auto it = key->values.begin();
    std::advance(it, index);
    std::string bytes;
    RegType t;
    if (it->is_string()) {
        t = REG_T_SZ;
        bytes = it->get<std::string>();
        bytes.push_back('\0');
    } else if (it->is_number_integer()) {
        t = REG_T_DWORD;
        // Keeps the low 32 bits: -1 comes out as 0xFFFFFFFF.
        uint32_t d = static_cast<uint32_t>(it->get<long long>());
        bytes.assign(reinterpret_cast<const char*>(&d), 4);
    } else {
        // Other JSON kinds are still listed, with no data, so that one of them doesn't end the
        // enumeration.
        t = REG_T_NONE;
    }
    const std::string& n = it.key();
    // The name needs room for its terminator, hence the strict comparison: "Path" needs a
    // `nameSize` of 5. Name and data are copied together or not at all, while the sizes are
    // reported either way, the name's without its terminator.
    bool fits = n.size() < *nameSize && bytes.size() <= *dataSize;
    if (type) *type = t;
    if (fits) {
        memcpy(name, n.c_str(), n.size() + 1);
        memcpy(data, bytes.data(), bytes.size());
    }
    *nameSize = n.size();
    *dataSize = bytes.size();
    return fits ? 0 : ERR_MORE_DATA;
}

}  // namespace plat
