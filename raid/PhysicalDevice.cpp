// Physical drive facade.
#include "raid/PhysicalDevice.h"
#include "raid/Spare.h"

RaidElement* PhysicalDevice::create(RaidElementData* data, Controller* controller) {
    PdData* pd = dynamic_cast<PdData*>(data);
    if (!pd) return nullptr;
    return new PhysicalDevice(pd, controller);
}

PhysicalDevice::PhysicalDevice(PdData* data, Controller* controller)
    : RaidElement(data, controller), pdData(data), array(nullptr), spare(nullptr) {}

string PhysicalDevice::withTail(const string& text) {
    if (spare) return text + spare->toString();
    return text + string("\n");
}

string PhysicalDevice::toString() { return withTail(pdData->toString()); }
string PhysicalDevice::toStringStatus() { return withTail(pdData->toStringStatus()); }
string PhysicalDevice::toStringFeatures() { return withTail(pdData->toStringFeatures()); }
