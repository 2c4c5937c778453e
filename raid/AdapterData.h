// Adapter data interface: the controller's settings, capabilities and controller-wide commands.
#pragma once
#include "raid/RaidElement.h"
#include "raid/AdapterOps.h"

class VdIdOzm;

class AdapterData : public RaidElementData {
public:
    explicit AdapterData(Controller* controller) : RaidElementData(controller, nullptr) {}
    ~AdapterData() override {}

#define ADAPTER_OP(name, params, args) virtual int name params = 0;
    ADAPTER_PROPERTY_OPS
    ADAPTER_INFO_OPS
    ADAPTER_EVENT_OPS
    ADAPTER_CONNECTOR_OPS
    ADAPTER_BIOS_OPS
    ADAPTER_SCHEDULE_OPS
    ADAPTER_SECURITY_OPS
#undef ADAPTER_OP

    // Answers 1 for the spanned RAID levels 32, 33 and 34, else 0 (not a status).
    virtual int isSpannedRaidLevel(uint8_t level) = 0;
    // Answers 1 when real-time scheduling is supported, else 0 (also when the record cannot be read).
    virtual int isRealTimeSchedulingSupported() = 0;

    // The boot virtual drive's id (a new object the caller deletes); out unchanged when
    // the record names none or names a drive.
    virtual int getBootVirtualDisk(VdIdOzm** out) = 0;
    // The boot drive's device id; out unchanged when the record names none or a virtual drive.
    virtual int getBootPhysicalDevice(uint16_t* out) = 0;
};
