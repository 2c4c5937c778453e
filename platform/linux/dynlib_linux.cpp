// Dynamic libraries over dlopen. A Windows name "X.dll" is the host file
// "libX.so" (found through the loading module's run path, as a Windows
// library beside the program); a name without extension gets ".so" too.
// The simulated system can hide exports of a library, as an older version
// that lacks them: "dynlib": {"hidden": {"HbaApi.dll": ["HBA_SendScsiInquiry"]}}.
#include "platform/dynlib.h"
#include "platform/winerr.h"
#include "platform/linux/codepage.h"
#include "platform/linux/hostpath.h"
#include "platform/linux/simstate.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <strings.h>

namespace plat {

struct Library {
    void* handle;
    std::string name;
};

static std::string hostLibName(const char* name) {
    std::string n = name;
    size_t slash = n.find_last_of("\\/");
    std::string dir = slash == std::string::npos ? "" : n.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".dll") == 0) base.resize(base.size() - 4);
    if (base.size() < 3 || base.compare(base.size() - 3, 3, ".so") != 0) base = "lib" + base + ".so";
    return dir.empty() ? base : hostPath((dir + base).c_str());
}

int dlLoad(const char* name, Library** out) {
    if (!name || !*name) return ERR_INVALID_PARAMETER;
    void* h = dlopen(hostLibName(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return ERR_MOD_NOT_FOUND;
    *out = new Library{h, name};
    return 0;
}

void* dlSymbol(Library* lib, const char* symbol) {
    nlohmann::json state;
    simLoad(state);  // a refused state hides nothing (the refusal is reported)
    auto d = state.find("dynlib");
    if (d != state.end() && d->is_object()) {
        auto hidden = d->find("hidden");
        if (hidden != d->end() && hidden->is_object()) {
            for (auto it = hidden->begin(); it != hidden->end(); ++it) {
                if (strcasecmp(it.key().c_str(), lib->name.c_str()) != 0 || !it->is_array()) continue;
                for (const auto& s : *it)
                    if (s.is_string() && s.get<std::string>() == symbol) return nullptr;
            }
        }
    }
    return dlsym(lib->handle, symbol);
}

void dlFree(Library* lib) {
    if (!lib) return;
    dlclose(lib->handle);
    delete lib;
}

namespace {
struct ModuleSearch {
    std::string want;
    std::string found;
};
}  // namespace

static int findModule(struct dl_phdr_info* info, size_t, void* arg) {
    auto* s = static_cast<ModuleSearch*>(arg);
    const char* path = info->dlpi_name;
    if (!path || !*path) return 0;
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    if (s->want != base) return 0;
    s->found = path;
    return 1;
}

int dlModulePath(const char* name, char* buf, size_t size) {
    ModuleSearch s{hostLibName(name), ""};
    dl_iterate_phdr(findModule, &s);
    if (s.found.empty()) return ERR_MOD_NOT_FOUND;
    if (int err = cpPathHeld(s.found.c_str())) return err;
    // Windows spelling: the host path with backslashes.
    std::string win = s.found;
    for (char& c : win)
        if (c == '/') c = '\\';
    if (win.size() >= size) return ERR_INSUFFICIENT_BUFFER;
    memcpy(buf, win.c_str(), win.size() + 1);
    return 0;
}

}  // namespace plat
