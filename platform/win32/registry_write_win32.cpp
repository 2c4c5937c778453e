// Key creation, value writes and value enumeration over the Win32 registry.
#include "platform/registry_write.h"
#include "platform/winerr.h"
#include "platform/win32/regkey_win32.h"

#include <windows.h>

namespace plat {

// Opens the key if it exists and makes it otherwise; *created tells the two apart. On failure
// neither output is written; on success the caller owns *out and ends it with regCloseKey.
int regCreateKey(Hive hive, const char* path, RegView view, RegKey** out, bool* created) {
    HKEY h;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(regHive(hive), path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS | regViewFlag(view), nullptr, &h, &disposition);
    if (rc != ERROR_SUCCESS) return static_cast<int>(rc);
    *created = disposition == REG_CREATED_NEW_KEY;
    *out = new RegKey{h};
    return 0;
}

// size counts bytes and, for a text, must include the ending zero.
int regSetValue(RegKey* key, const char* name, RegType type, const void* data, size_t size) {
    if (size > MAXDWORD) return ERR_INVALID_PARAMETER;
    return static_cast<int>(RegSetValueExA(key->h, name, 0, static_cast<DWORD>(type), static_cast<const BYTE*>(data),
                                           static_cast<DWORD>(size)));
}

int regEnumValue(RegKey* key, unsigned index, char* name, size_t* nameSize, RegType* type, void* data,
                 size_t* dataSize) {
    // Clamped, not just cast: a size of 0x100000000 would otherwise turn into 0.
    DWORD n = *nameSize > MAXDWORD ? MAXDWORD : static_cast<DWORD>(*nameSize);
    DWORD d = *dataSize > MAXDWORD ? MAXDWORD : static_cast<DWORD>(*dataSize);
    DWORD t = 0;
    LONG rc = RegEnumValueA(key->h, index, name, &n, nullptr, &t, static_cast<BYTE*>(data), &d);
    // On success *nameSize comes back without the ending zero, though going in it counted room for
    // it. A loop over indexes must therefore set both sizes again before each call.
    if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        *nameSize = n;
        *dataSize = d;
        if (type) *type = static_cast<RegType>(t);
    }
    return static_cast<int>(rc);
}

}  // namespace plat
