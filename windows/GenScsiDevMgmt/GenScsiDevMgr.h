// Generic SCSI device library: which SCSI adapters of the system are supported
// controllers, with their PCI ids and the storage-port path that reaches them.
#pragma once
#include <cstdint>
#include <string>

#include "util/List.h"

class ScsiControllerId {
public:
    virtual ~ScsiControllerId() {}
    virtual ScsiControllerId* clone() const = 0;
    virtual uint16_t getVendorId() const = 0;
    virtual uint16_t getDeviceId() const = 0;
    virtual uint16_t getSubVendorId() const = 0;
    virtual uint16_t getSubDeviceId() const = 0;
    virtual std::string getDevicePath() const = 0;
};

class ScsiControllerIdWin : public ScsiControllerId {
public:
    // Parses the PCI ids out of a hardware id of the form
    // PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssuuuu&REV_rr.
    ScsiControllerIdWin(const std::string& hardwareId, const std::string& devicePath);
    ScsiControllerId* clone() const override;
    uint16_t getVendorId() const override { return vendorId_; }
    uint16_t getDeviceId() const override { return deviceId_; }
    uint16_t getSubVendorId() const override { return subVendorId_; }
    uint16_t getSubDeviceId() const override { return subDeviceId_; }
    std::string getDevicePath() const override { return devicePath_; }

private:
    uint16_t vendorId_;
    uint16_t deviceId_;
    uint16_t subVendorId_;
    uint16_t subDeviceId_;
    std::string hardwareId_;
    std::string devicePath_;
};

class GenScsiDevMgr {
public:
    virtual ~GenScsiDevMgr() {}
    // Fills *list with a new list of the supported controllers; 0 on success,
    // else the system error that stopped the enumeration of the adapter class
    // (*list is then null).
    virtual int enumerateControllers(ArrayList<ScsiControllerIdWin*>** list) = 0;
};

class GenScsiDevMgrWin : public GenScsiDevMgr {
public:
    static GenScsiDevMgrWin* getInstance();
    GenScsiDevMgrWin() : current_(nullptr) {}
    int enumerateControllers(ArrayList<ScsiControllerIdWin*>** list) override;
    ArrayList<ScsiControllerIdWin*>* getControllerList() const { return current_; }

private:
    // One member of the adapter class; false ends the enumeration.
    bool probeScsiAdapter(uint32_t index, int* classError);
    void scanAdapterInterface(const std::string& instanceId);

    ArrayList<ScsiControllerIdWin*>* current_;
    std::string hardwareId_;
};
