// Registry keys and values over the Win32 registry calls; the view is the
// access flag of the 32- or 64-bit registry.
#include "platform/registry.h"
#include "platform/winerr.h"
#include "platform/win32/regkey_win32.h"

#include <windows.h>

namespace plat {

HKEY regHive(Hive hive) { return hive == HKCU ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

REGSAM regViewFlag(RegView view) { return view == VIEW_32 ? KEY_WOW64_32KEY : view == VIEW_64 ? KEY_WOW64_64KEY : 0; }

int regOpenKey(Hive hive, const char* path, RegAccess access, RegView view, RegKey** out) {
    HKEY h;
    REGSAM sam = (access == KEY_ALL ? KEY_ALL_ACCESS : KEY_QUERY_VALUE) | regViewFlag(view);
    LONG rc = RegOpenKeyExA(regHive(hive), path, 0, sam, &h);
    if (rc != ERROR_SUCCESS) return static_cast<int>(rc);
    *out = new RegKey{h};
    return 0;
}

int regQueryValue(RegKey* key, const char* name, RegType* type, void* data, size_t* size) {
    DWORD t = 0;
    DWORD n = *size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(*size);
    LONG rc = RegQueryValueExA(key->h, name, nullptr, &t, static_cast<BYTE*>(data), &n);
    if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        *size = n;
        if (type) *type = static_cast<RegType>(t);
    }
    return static_cast<int>(rc);
}

void regCloseKey(RegKey* key) {
    if (!key) return;
    RegCloseKey(key->h);
    delete key;
}

}  // namespace plat
