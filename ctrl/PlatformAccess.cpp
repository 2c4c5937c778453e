/*
 * Keeps one factory pointer and asks it for the access object on each call; without a factory, the
 * getters return null.
 */
#include "ctrl/PlatformAccess.h"

namespace {

// The local static is ready whichever registration object runs first during start-up.
PlatformAccessFactory& factorySlot() {
    static PlatformAccessFactory factory = nullptr;
    return factory;
}

}  // namespace

void registerPlatformAccess(PlatformAccessFactory factory) { factorySlot() = factory; }

PlatformAccess* platformAccess() {
    PlatformAccessFactory f = factorySlot();
    return f ? f() : nullptr;
}

PlatformReport* platformReport() {
    PlatformAccess* access = platformAccess();
    return access ? access->report() : nullptr;
}

ProgressDisplays* platformProgressDisplays() {
    PlatformAccess* access = platformAccess();
    return access ? access->progressDisplays() : nullptr;
}
