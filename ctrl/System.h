// Operating-system services of the controller access layer and the virtual-drive hooks.
#pragma once
#include <cstdint>
#include "util/CppStr.h"

class Controller;

class System {
public:
    virtual ~System() {}
    // Opens the library <name> (lib<name>.so, <name>.dll) through the loader's search path,
    // never from the working folder; prints the loader's error on failure.
    virtual void* loadLibrary(const apstring& name) = 0;
    virtual int unloadLibrary(void* handle) = 0;
    virtual void* findSymbol(void* handle, const apstring& name) = 0;
};

class SystemLinux : public System {
public:
    void* loadLibrary(const apstring& name) override;
    int unloadLibrary(void* handle) override;
    void* findSymbol(void* handle, const apstring& name) override;
};

System* getSystem();

// Hooks through which configuration changes reach the operating-system side.
class ExpLd {
public:
    virtual int onLdChange(Controller* ctrl, uint16_t targetId, uint8_t mode) = 0;
    virtual int getOsDeviceName(uint32_t vdKey, char* name, Controller* ctrl) = 0;
    virtual int lookupOsDeviceName(uint32_t vdKey, char* name, Controller* ctrl) = 0;
    virtual ~ExpLd() {}
};

enum : uint8_t { LD_CHANGE_CREATE = 0, LD_CHANGE_DELETE = 1, LD_CHANGE_CLEAR = 3 };
enum { OS_DEVICE_NAME_SIZE = 100 };

class YbExpLd : public ExpLd {
public:
    int onLdChange(Controller*, uint16_t, uint8_t) override { return 0; }
    int getOsDeviceName(uint32_t, char*, Controller*) override { return 0; }
    int lookupOsDeviceName(uint32_t, char*, Controller*) override { return 0; }
};

ExpLd* getExpLd(uint8_t adapterNumber);

// Waits the given seconds in-process (no shell).
void pauseSeconds(unsigned seconds);
// How many pauses the process has made (a pause makes cached firmware reads stale).
uint64_t pauseCount();
