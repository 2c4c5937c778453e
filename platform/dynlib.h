// Dynamic libraries: load by name, look up exports, find a loaded module.
#pragma once
#include <cstddef>

namespace plat {

struct Library;

// `name` as on Windows ("HbaApi.dll", "kernel32") through the system's search
// order, or a path.
int dlLoad(const char* name, Library** out);
void* dlSymbol(Library* lib, const char* symbol);  // null when not exported
void dlFree(Library* lib);
// Full path of a module of the process, by its name; ERR_MOD_NOT_FOUND when
// none is loaded under that name, ERR_INSUFFICIENT_BUFFER when it does not fit.
int dlModulePath(const char* name, char* buf, size_t size);

enum : int { ERR_MOD_NOT_FOUND = 126 };

}  // namespace plat
