// System information over Win32 and the installer's product queries.
#include "platform/registry_write.h"
#include "platform/sysinfo.h"
#include "platform/winerr.h"
#include "platform/win32/narrow_win32.h"

#include <cstring>
#include <string>

#include <windows.h>
#include <msi.h>

namespace plat {

// In a 32-bit process on 64-bit Windows this gives the emulated processor, so sysIsWow64 is needed
// to tell such a system from a 32-bit one.
int sysProcessorArch(unsigned* arch) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    *arch = si.wProcessorArchitecture;
    return 0;
}

int sysIsWow64(bool* wow64) {
    // Looked up at run time: older systems lack the query.
    typedef BOOL(WINAPI * IsWow64Fn)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleA("kernel32");
    FARPROC p = kernel ? GetProcAddress(kernel, "IsWow64Process") : nullptr;
    if (!p) return ERR_PROC_NOT_FOUND;
    IsWow64Fn query;
    static_assert(sizeof query == sizeof p, "function pointer size");
    // The bytes are copied because a direct cast between unrelated function pointer types can draw
    // compiler warnings.
    memcpy(&query, &p, sizeof query);
    BOOL w = FALSE;
    if (!query(GetCurrentProcess(), &w)) return static_cast<int>(GetLastError());
    *wow64 = w != FALSE;
    return 0;
}

// From Windows 8.1 on, the system reports the newest version the program's manifest declares
// support for, which may be lower than the real one.
int sysVersion(unsigned* major, unsigned* minor) {
    OSVERSIONINFOA v;
    memset(&v, 0, sizeof v);
    // The call fails unless the structure's size is set first.
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExA(&v)) return static_cast<int>(GetLastError());
    *major = v.dwMajorVersion;
    *minor = v.dwMinorVersion;
    return 0;
}

unsigned sysProcessId() { return GetCurrentProcessId(); }

// Enumeration starts at index 0 and goes up by one until ERROR_NO_MORE_ITEMS. The 39 characters
// are a 38-character product code and its ending zero.
int msiRelatedProduct(const char* upgradeCode, unsigned index, char product[39]) {
    return static_cast<int>(MsiEnumRelatedProductsA(upgradeCode, 0, index, product));
}

int msiProductInfo(const char* product, const char* property, char* buf, size_t* size) {
    DWORD n = *size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(*size);
    UINT rc = MsiGetProductInfoA(product, property, buf, &n);
    // The length returned leaves out the ending zero: for "1.2.3" it is 5, and the buffer needs 6.
    if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) *size = n;
    return static_cast<int>(rc);
}

int sysProgramPath(char* buf, size_t size) {
    std::string path;
    if (int rc = modulePath(nullptr, &path)) return rc;
    if (path.size() >= size) return ERR_INSUFFICIENT_BUFFER;
    memcpy(buf, path.c_str(), path.size() + 1);
    return 0;
}

}  // namespace plat
