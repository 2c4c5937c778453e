#include "System.h"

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
    static YbExpLd instance;
    return &instance;
}

string osFilePath(const char* path)
{
    static const std::string prefix = [] {
        const char* p = getenv("TARNIX_TEST_OS_ROOT");
        return std::string(p ? p : "");
    }();
    return string((prefix + path).c_str());
}

void pauseSeconds(unsigned seconds) {
    // A virtual clock (tests) does not wait.
    const char* virtualClock = getenv("TARNIX_CLOCK");
    if (virtualClock && *virtualClock) return;
    struct timespec ts = {static_cast<time_t>(seconds), 0};
    while (nanosleep(&ts, &ts) != 0) {
    }
}
