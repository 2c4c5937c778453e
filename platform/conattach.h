// The process's console: attach, create, title, write, release.
#pragma once
#include <cstddef>

namespace plat {

enum : unsigned { ATTACH_PARENT = 0xFFFFFFFFu };

// Attaches to the console of process `pid` (ATTACH_PARENT: the parent's);
// ERR_PROC_NOT_FOUND when the system cannot attach consoles at all.
int conAttach(unsigned pid);
int conCreate();
int conSetTitle(const char* title);
// Writes to the standard output of the attached or created console;
// ERR_INVALID_HANDLE when the process has none.
int conWrite(const char* text, size_t len, size_t* written);
int conRelease();

}  // namespace plat
