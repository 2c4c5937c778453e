// Physical drive facade.
#include "raid/PhysicalDevice.h"
#include "raid/Spare.h"

// The cast gives null both for null data and for data of another kind, and a null result lets
// RaidElementFactory::create go on to the next creator of that type.
RaidElement* PhysicalDevice::create(RaidElementData* data, Controller* controller) {
    PdData* pd = dynamic_cast<PdData*>(data);
    if (!pd) return nullptr;
    return new PhysicalDevice(pd, controller);
}

PhysicalDevice::PhysicalDevice(PdData* dataArg, Controller* controller)
    : RaidElement(dataArg, controller), pdData_(dataArg), array(nullptr), spare(nullptr) {}

string PhysicalDevice::withTail(const string& text) {
    if (spare) return text + spare->toString();
    return text + string("\n");
}

bool PhysicalDevice::isEmptyRow() {
    // A null id, or one that is not a PdIdOzm, makes the cast null, and the element then does not
    // count as an empty row.
    PdIdOzm* id = dynamic_cast<PdIdOzm*>(getId());
    return id && id->getDeviceId() == 0xFFFF;
}

string PhysicalDevice::toString() { return withTail(pdData_->toString()); }
string PhysicalDevice::toStringStatus() { return withTail(pdData_->toStringStatus()); }
string PhysicalDevice::toStringFeatures() { return withTail(pdData_->toStringFeatures()); }
