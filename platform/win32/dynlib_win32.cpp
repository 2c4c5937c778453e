// Dynamic libraries over LoadLibrary and GetProcAddress.
#include "platform/dynlib.h"
#include "platform/winerr.h"
#include "platform/win32/narrow_win32.h"

#include <cstring>
#include <string>
#include <windows.h>

namespace plat {

// Loads libraries, finds their symbols and tells a loaded module's path. A Library holds one
// reference to its module until dlFree, after which pointers from dlSymbol must not be used.
struct Library {
    HMODULE h;
};

int dlLoad(const char* name, Library** out) {
    if (!name || !*name) return ERR_INVALID_PARAMETER;
    HMODULE h = LoadLibraryA(name);
    if (!h) return static_cast<int>(GetLastError());
    *out = new Library{h};
    return 0;
}

void* dlSymbol(Library* lib, const char* symbol) {
    FARPROC p = GetProcAddress(lib->h, symbol);
    void* v;
    static_assert(sizeof v == sizeof p, "function pointer size");
    // Copied bytewise, as C++ does not guarantee a cast between function and object pointers.
    memcpy(&v, &p, sizeof v);
    return v;
}

void dlFree(Library* lib) {
    if (!lib) return;
    FreeLibrary(lib->h);
    delete lib;
}

int dlModulePath(const char* name, char* buf, size_t size) {
    HMODULE h = GetModuleHandleA(name);
    if (!h) return ERR_MOD_NOT_FOUND;
    std::string path;
    if (int rc = modulePath(h, &path)) return rc;
    // Equal is already too small: 10 characters need 11 bytes.
    if (path.size() >= size) return ERR_INSUFFICIENT_BUFFER;
    memcpy(buf, path.c_str(), path.size() + 1);
    return 0;
}

}  // namespace plat
