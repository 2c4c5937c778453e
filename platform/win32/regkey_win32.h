// Win32 registry back end internals shared by the read and write files.
#pragma once
#include "platform/registry.h"

#include <windows.h>

namespace plat {

struct RegKey {
    HKEY h;
};

HKEY regHive(Hive hive);
REGSAM regViewFlag(RegView view);  // KEY_WOW64_32KEY, KEY_WOW64_64KEY or none

}  // namespace plat
