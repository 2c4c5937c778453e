// Controller discovery of the Windows build: the SCSI adapters that report the
// controller's management logical unit, ordered by PCI location.
#pragma once
#include <cstdint>
#include <string>

#include "ctrl/ControllerMgmt.h"
#include "windows/GenScsiDevMgmt/GenScsiDevMgr.h"

// 112-byte reply of driver command 0xF0010200.
enum : uint32_t { DRIVER_PCI_INFO_SIZE = 112 };

class WindowsCtrlId : public ControllerId {
public:
    WindowsCtrlId(uint16_t vendorId, uint16_t deviceId, uint16_t subVendorId, uint16_t subDeviceId,
                  const std::string& devicePath);
    ~WindowsCtrlId() override;
    WindowsCtrlId(const WindowsCtrlId&) = delete;
    WindowsCtrlId& operator=(const WindowsCtrlId&) = delete;
    uint16_t getVendorId() const { return vendorId_; }
    uint16_t getDeviceId() const { return deviceId_; }
    uint16_t getSubVendorId() const { return subVendorId_; }
    uint16_t getSubDeviceId() const { return subDeviceId_; }
    std::string getDevicePath() const { return devicePath_; }
    // bus << 8 | device << 3 | function, read once; 0xFFFF while the driver does not answer.
    uint16_t pciLocation();

private:
    uint16_t vendorId_;
    uint16_t deviceId_;
    uint16_t subVendorId_;
    uint16_t subDeviceId_;
    std::string devicePath_;
    uint8_t* pciInfo_;
};

// Sort order of controller ids: -1, 0 or 1 by PCI location.
int compareByPciLocation(const void* a, const void* b);

// Sends driver command 0xF0010200 for the id into the 112-byte block; the status.
int readDriverPciInfo(WindowsCtrlId* id, uint8_t* block);

class WindowsControllerExplorer : public ControllerExplorer {
public:
    static WindowsControllerExplorer* getInstance();
    WindowsControllerExplorer() : list_(nullptr) {}
    ~WindowsControllerExplorer() override;
    WindowsControllerExplorer(const WindowsControllerExplorer&) = delete;
    WindowsControllerExplorer& operator=(const WindowsControllerExplorer&) = delete;
    ArrayList<ControllerId*>* explore(ArrayList<CtVendorDeviceId*>* supported) override;
    uint8_t countControllers();

private:
    void freeList();
    ArrayList<ScsiControllerIdWin*>* list_;
};

class WindowsControllerMgmt : public ControllerMgmt {
public:
    ArrayList<ControllerId*>* explore() override;
    ArrayList<Controller*>* createAll(ArrayList<ControllerId*>* ids) override;
    Controller* create(ControllerId* id) override;
};

class WindowsCddp : public ControllerDetectorDataProvider {
public:
    CddpData* getCddpData(ControllerId* id) override;
    uint8_t getPciInfo(ControllerId* id, void* pciInfo) override;
};

WindowsControllerMgmt* getWindowsControllerMgmt();
WindowsCddp* getWindowsCddp();
