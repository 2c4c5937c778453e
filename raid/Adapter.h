// Adapter facade: one per controller; every operation forwards to its AdapterData.
#pragma once
#include "raid/AdapterData.h"

class Adapter : public RaidElement {
public:
    static RaidElement* create(RaidElementData* data, Controller* controller);
    Adapter(AdapterData* dataArg, Controller* controller) : RaidElement(dataArg, controller), data(dataArg) {}
    string toString() override { return data->toString(); }

#define ADAPTER_OP(name, params, args) \
    int name params { return data->name args; }
    ADAPTER_PROPERTY_OPS
    ADAPTER_INFO_OPS
    ADAPTER_EVENT_OPS
    ADAPTER_CONNECTOR_OPS
    ADAPTER_BIOS_OPS
    ADAPTER_SCHEDULE_OPS
    ADAPTER_SECURITY_OPS
#undef ADAPTER_OP

    int isSpannedRaidLevel(uint8_t level) { return data->isSpannedRaidLevel(level); }
    int isRealTimeSchedulingSupported() { return data->isRealTimeSchedulingSupported(); }

    // The boot virtual drive or boot drive as a model element; out unchanged when there
    // is none (or it is not found).
    int getBootVirtualDisk(VirtualDisk** out);
    int getBootPhysicalDevice(PhysicalDevice** out);

    AdapterData* getAdapterData() const { return data; }

private:
    AdapterData* data;
};
