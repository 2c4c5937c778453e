#include "System.h"
#include "PlatformAccess.h"

#include <dlfcn.h>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>

void* SystemLinux::loadLibrary(const apstring& name)
{
    // Only the loader's search path (the tool's RUNPATH is its own folder); never the
    // current folder.
    std::string file = std::string("lib") + name.c_str() + ".so";
    void* handle = dlopen(file.c_str(), RTLD_LAZY);
    if (!handle) {
        const char* err = dlerror();
        printf("%s\n", err ? err : "");
    }
    return handle;
}

int SystemLinux::unloadLibrary(void* handle) { return dlclose(handle); }

void* SystemLinux::findSymbol(void* handle, const apstring& name)
{
    return dlsym(handle, name.c_str());
}

System* getSystem()
{
    static SystemLinux instance;
    return &instance;
}

ExpLd* getExpLd(uint8_t)
{
    if (PlatformAccess* access = platformAccess()) return access->expLd();
    static YbExpLd instance;
    return &instance;
}

static const std::string& osTestRoot()
{
    static const std::string prefix = [] {
        const char* p = getenv("TARNIX_TEST_OS_ROOT");
        return std::string(p ? p : "");
    }();
    return prefix;
}

namespace {
uint64_t g_pauses;
}  // namespace

uint64_t pauseCount() { return g_pauses; }
string osFilePath(const char* path)
{
    return string((osTestRoot() + path).c_str());
}

bool osTestRootSet() { return !osTestRoot().empty(); }

void pauseSeconds(unsigned seconds) {
    ++g_pauses;
    // A virtual clock (tests) does not wait.
    const char* virtualClock = getenv("TARNIX_CLOCK");
    if (virtualClock && *virtualClock) return;
    struct timespec ts = {static_cast<time_t>(seconds), 0};
    while (nanosleep(&ts, &ts) != 0) {
    }
}
