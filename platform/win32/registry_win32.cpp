// Registry keys and values over the Win32 registry calls; the view is the
// access flag of the 32- or 64-bit registry. Texts are read wide and said in
// the code page with no best fit.
#include "platform/registry.h"
#include "platform/winerr.h"
#include "platform/win32/narrow_win32.h"
#include "platform/win32/regkey_win32.h"

#include <cstring>
#include <string>
#include <vector>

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

// Reads the value `name`; a text is said in the code page by `narrow`, which
// gives 0 or the error.
static int queryValue(RegKey* key, const char* name, RegType* type, void* data, size_t* size,
                      int (*narrow)(const wchar_t* text, std::string* out)) {
    std::wstring wname;
    if (name) {
        int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
        if (n <= 0) return ERR_FILE_NOT_FOUND;
        std::vector<wchar_t> buf(static_cast<size_t>(n));
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, buf.data(), n);
        wname.assign(buf.data());
    }
    const wchar_t* wn = name ? wname.c_str() : nullptr;
    DWORD t = 0, n = 0;
    LONG rc = RegQueryValueExW(key->h, wn, nullptr, &t, nullptr, &n);
    if (rc != ERROR_SUCCESS) return static_cast<int>(rc);
    if (t != REG_SZ && t != REG_EXPAND_SZ) {
        // Anything but a text reads as it is stored.
        n = *size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(*size);
        rc = RegQueryValueExW(key->h, wn, nullptr, &t, static_cast<BYTE*>(data), &n);
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
            *size = n;
            if (type) *type = static_cast<RegType>(t);
        }
        return static_cast<int>(rc);
    }
    // A text: read wide (it may have grown meanwhile), ended, in the code page.
    std::vector<wchar_t> text;
    do {
        text.assign(n / sizeof(wchar_t) + 2, L'\0');
        n = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
        rc = RegQueryValueExW(key->h, wn, nullptr, &t, reinterpret_cast<BYTE*>(text.data()), &n);
    } while (rc == ERROR_MORE_DATA);
    if (rc != ERROR_SUCCESS) return static_cast<int>(rc);
    text[n / sizeof(wchar_t)] = L'\0';
    std::string narrowed;
    if (int err = narrow(text.data(), &narrowed)) return err;
    if (type) *type = static_cast<RegType>(t);
    const size_t cap = *size;
    *size = narrowed.size() + 1;
    if (!data) return 0;
    if (cap < narrowed.size() + 1) return ERR_MORE_DATA;
    memcpy(data, narrowed.c_str(), narrowed.size() + 1);
    return 0;
}

static int narrowOne(const wchar_t* text, std::string* out) {
    return narrowText(text, out) || narrowPath(text, out) == 0 ? 0 : ERR_NO_UNICODE_TRANSLATION;
}

static int narrowList(const wchar_t* text, std::string* out) {
    if (narrowOne(text, out) == 0) return 0;
    return narrowFolders(text, out) > 0 ? 0 : ERR_NO_UNICODE_TRANSLATION;
}

int regQueryValue(RegKey* key, const char* name, RegType* type, void* data, size_t* size) {
    return queryValue(key, name, type, data, size, narrowOne);
}

int regQueryFolders(RegKey* key, const char* name, RegType* type, void* data, size_t* size) {
    return queryValue(key, name, type, data, size, narrowList);
}

void regCloseKey(RegKey* key) {
    if (!key) return;
    RegCloseKey(key->h);
    delete key;
}

}  // namespace plat
