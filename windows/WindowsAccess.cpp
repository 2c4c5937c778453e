// The Windows build's controller access, registered with the controller access
// layer at start-up.
#include "PlatformAccess.h"
#include "WinExpLd.h"
#include "WindowsControllerMgmt.h"
#include "WindowsOzmDataProvider.h"

namespace {

class WindowsAccess : public PlatformAccess {
public:
    ControllerMgmt* controllerMgmt() override { return getWindowsControllerMgmt(); }
    ControllerDetectorDataProvider* cddp() override { return getWindowsCddp(); }
    OzmDataProvider* dataProvider() override { return getWindowsOzmDataProvider(); }
    ExpLd* expLd() override
    {
        static WinExpLd instance;
        return &instance;
    }
};

PlatformAccessRegistration<WindowsAccess> g_windowsAccess;

}  // namespace
