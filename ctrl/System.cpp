/*
 * Forwards library loading and sleeping to toolos, hands out shared static objects, and counts
 * pauses so that ReadCache can tell when its replies are stale.
 */
#include "ctrl/System.h"
#include "ctrl/PlatformAccess.h"

#include <ctime>
#include <cstdio>
#include <string>

#include "platform/tool/ToolOs.h"

void* SystemLinux::loadLibrary(const apstring& name) {
    std::string error;
    void* handle = toolos::loadLibrary(name.c_str(), &error);
    if (!handle) printf("%s\n", error.c_str());
    return handle;
}

int SystemLinux::unloadLibrary(void* handle) { return toolos::unloadLibrary(handle); }

void* SystemLinux::findSymbol(void* handle, const apstring& name) { return toolos::findSymbol(handle, name.c_str()); }

System* getSystem() {
    static SystemLinux instance;
    return &instance;
}

// The adapter number is ignored; a registered platform's hooks take precedence over the built-in
// ones, which do nothing and return 0.
ExpLd* getExpLd(uint8_t) {
    if (PlatformAccess* access = platformAccess()) return access->expLd();
    static YbExpLd instance;
    return &instance;
}

namespace {
uint64_t g_pauses;
}  // namespace

uint64_t pauseCount() { return g_pauses; }
void pauseSeconds(unsigned seconds) {
    ++g_pauses;
    toolos::sleepSeconds(seconds);
}
