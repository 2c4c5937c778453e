// The Windows build's controller access, registered with the controller access
// layer at start-up.
#include "ctrl/PlatformAccess.h"
#include "windows/WinExpLd.h"
#include "windows/WinProgressDisplays.h"
#include "windows/WinReport.h"
#include "windows/WindowsControllerMgmt.h"
#include "windows/WindowsOzmDataProvider.h"

namespace {

// Adapts the free report functions to the virtual interface and holds no state of its own.
class WindowsReport : public PlatformReport {
public:
    // The leading :: is required here and in the methods below: the member name hides the free
    // function, so without it the call would resolve to the method itself and recurse.
    int printDriverVersion(Controller* controller) override { return ::printDriverVersion(controller); }
    void printOperatingSystem() override { ::printOperatingSystem(); }
    void printProcessor() override { ::printProcessor(); }
    void printPhysicalMemory() override { ::printPhysicalMemory(); }
    void formatOperatingSystem(char* field) override { ::formatOperatingSystem(field); }
};

class WindowsAccess : public PlatformAccess {
public:
    ControllerMgmt* controllerMgmt() override { return getWindowsControllerMgmt(); }
    ControllerDetectorDataProvider* cddp() override { return getWindowsCddp(); }
    OzmDataProvider* dataProvider() override { return getWindowsOzmDataProvider(); }
    ExpLd* expLd() override {
        // Built on the first call and kept until the program ends; callers get a pointer that they
        // must not delete.
        static WinExpLd instance;
        return &instance;
    }
    PlatformReport* report() override {
        static WindowsReport instance;
        return &instance;
    }
    ProgressDisplays* progressDisplays() override { return getWindowsProgressDisplays(); }
};

// Its constructor runs during static initialisation, so no explicit call is needed.
PlatformAccessRegistration<WindowsAccess> g_windowsAccess;

}  // namespace
