// Version, processor and physical memory of the system over Win32.
#include "platform/osinfo.h"

#include <cstring>
#include <windows.h>

namespace plat {

// Asks Windows for its version, processor and memory size, each function on its own. A failed
// version or memory query gives zeros instead of an error.
void osGetVersion(OsVersion* out) {
    OSVERSIONINFOEXA v;
    memset(&v, 0, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&v))) {
        *out = OsVersion{0, 0, 0, std::string()};
        return;
    }
    // From Windows 8.1 on, these numbers stop at 6.2 unless the program's manifest declares
    // support for later systems.
    out->major = v.dwMajorVersion;
    out->minor = v.dwMinorVersion;
    out->build = v.dwBuildNumber;
    out->servicePack = v.szCSDVersion;
}

void osGetProcessor(ProcessorInfo* out) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    out->level = si.wProcessorLevel;
    out->revision = si.wProcessorRevision;
}

uint64_t osTotalPhysicalMemory() {
    MEMORYSTATUSEX m;
    memset(&m, 0, sizeof m);
    m.dwLength = sizeof m;
    return GlobalMemoryStatusEx(&m) ? m.ullTotalPhys : 0;
}

}  // namespace plat
