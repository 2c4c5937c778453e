// System information and installer queries, from the simulated system state:
//   "system": {"arch": "x86"|"amd64"|"ia64" (x86), "wow64": true|false (false),
//              "wow64Query": false (the query is missing), "version": "6.1" (6.1)},
//   "installer": {"related": {"{UPGRADE}": ["{PRODUCT}", ...]},
//                 "products": {"{PRODUCT}": {"VersionString": "7.1"}}}
#include "platform/registry_write.h"
#include "platform/sysinfo.h"
#include "platform/winerr.h"
#include "platform/linux/codepage.h"
#include "platform/linux/simstate.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace plat {

// The state's object `name` (empty when there is none), or the refusal of the state.
static int section(const char* name, nlohmann::json& out) {
    nlohmann::json state;
    // Set before the load so that out is an object on every return; the callers' value() would
    // throw on a JSON null.
    out = nlohmann::json::object();
    if (int err = simLoad(state)) return err;
    auto it = state.find(name);
    if (it != state.end() && it->is_object()) out = *it;
    return 0;
}

int sysProcessorArch(unsigned* arch) {
    nlohmann::json s;
    if (int err = section("system", s)) return err;
    // value() throws on a member of another type, but simLoad has already refused a state whose
    // "arch" is not one of the known texts.
    std::string a = s.value("arch", "x86");
    *arch = a == "amd64" ? ARCH_AMD64 : a == "ia64" ? ARCH_IA64 : ARCH_X86;
    return 0;
}

int sysIsWow64(bool* wow64) {
    nlohmann::json s;
    if (int err = section("system", s)) return err;
    if (!s.value("wow64Query", true)) return ERR_PROC_NOT_FOUND;
    *wow64 = s.value("wow64", false);
    return 0;
}

int sysVersion(unsigned* major, unsigned* minor) {
    nlohmann::json s;
    if (int err = section("system", s)) return err;
    std::string v = s.value("version", "6.1");
    unsigned a = 0, b = 0;
    // One number is enough and the minor then stays 0: "10" gives 10.0, "6.1.5" gives 6.1, and a
    // text with no leading number is refused.
    if (sscanf(v.c_str(), "%u.%u", &a, &b) < 1) return ERR_INVALID_PARAMETER;
    *major = a;
    *minor = b;
    return 0;
}

unsigned sysProcessId() { return static_cast<unsigned>(getpid()); }

int msiRelatedProduct(const char* upgradeCode, unsigned index, char product[39]) {
    nlohmann::json inst;
    // simMisfit does not check "installer", so the type at each level is tested here before it is
    // used.
    if (int err = section("installer", inst)) return err;
    auto rel = inst.find("related");
    if (rel == inst.end() || !rel->is_object()) return ERR_NO_MORE_ITEMS;
    auto list = rel->find(upgradeCode);
    // An unknown upgrade code and an index past the end answer alike, so a caller can count up
    // from 0 until ERR_NO_MORE_ITEMS.
    if (list == rel->end() || !list->is_array() || index >= list->size()) return ERR_NO_MORE_ITEMS;
    std::string p = (*list)[index].is_string() ? (*list)[index].get<std::string>() : "";
    // A GUID in braces has 38 characters; the exact length is what lets the copy below take 39
    // bytes, terminator included.
    if (p.size() != 38) return ERR_INVALID_PARAMETER;
    memcpy(product, p.c_str(), 39);
    return 0;
}

int msiProductInfo(const char* product, const char* property, char* buf, size_t* size) {
    nlohmann::json inst;
    if (int err = section("installer", inst)) return err;
    auto prods = inst.find("products");
    if (prods == inst.end() || !prods->is_object()) return ERR_UNKNOWN_PRODUCT;
    auto p = prods->find(product);
    if (p == prods->end() || !p->is_object()) return ERR_UNKNOWN_PRODUCT;
    auto v = p->find(property);
    if (v == p->end() || !v->is_string()) return ERR_UNKNOWN_PROPERTY;
    std::string text = v->get<std::string>();
    // On entry *size is the room with the terminator, on return the length without it. For "7.1",
    // a room of 3 gives ERR_MORE_DATA and *size 3, so a retry needs *size + 1.
    size_t cap = *size;
    *size = text.size();
    if (text.size() >= cap) return ERR_MORE_DATA;
    memcpy(buf, text.c_str(), text.size() + 1);
    return 0;
}

}  // namespace plat

namespace plat {

int sysProgramPath(char* buf, size_t size) {
    char path[4096];
    // readlink writes no terminator, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n < 0) return ERR_GEN_FAILURE;
    path[n] = '\0';
    if (int err = cpPathHeld(path)) return err;
    if (static_cast<size_t>(n) >= size) return ERR_INSUFFICIENT_BUFFER;
    // Only the separators change: "/opt/app" becomes "\opt\app", with no drive letter.
    for (ssize_t i = 0; i < n; ++i) buf[i] = path[i] == '/' ? '\\' : path[i];
    buf[n] = '\0';
    return 0;
}

}  // namespace plat
