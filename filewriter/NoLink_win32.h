// Opening a path itself on Windows, for the writer and the tool's other file services.
#pragma once
#include <windows.h>

namespace toolos {

// Opens `path` itself (a reparse point is not followed); null when it cannot be
// opened or when it is a reparse point (a symbolic link or junction).
HANDLE openNoLink(const char* path, DWORD access, DWORD disposition);

}  // namespace toolos
