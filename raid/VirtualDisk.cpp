// Virtual drive facade.
#include "raid/VirtualDisk.h"

#include "raid/Array.h"
#include "raid/PhysicalDevice.h"
#include "raid/Spare.h"

// The cast gives null for data of another type as well as for null data, so a caller must check
// the result before using it.
RaidElement* VirtualDisk::create(RaidElementData* data, Controller* controller) {
    VdData* vd = dynamic_cast<VdData*>(data);
    return vd ? new VirtualDisk(vd, controller) : nullptr;
}

VirtualDisk::VirtualDisk(VdData* dataArg, Controller* controller)
    : RaidElement(dataArg, controller), vdData_(dataArg), dedicatedSpares(nullptr) {}

// The cached list goes with the drive, so a pointer handed out by getDedicatedSpares must not be
// used afterwards.
VirtualDisk::~VirtualDisk() { delete dedicatedSpares; }

string VirtualDisk::toString() { return vdData_->toString(); }

int VirtualDisk::getDedicatedSpares(ArrayList<Spare*>** out) {
    ArrayList<Span*>* spans = nullptr;
    int st = getSpans(&spans);
    if (st != 0 || !spans) {
        *out = nullptr;
        return st;
    }
    // Tested only after getSpans, so a failing span read is reported even when a list is already
    // cached.
    if (dedicatedSpares) {
        *out = dedicatedSpares;
        return 0;
    }
    ArrayList<Spare*>* list = new ArrayList<Spare*>(4);
    int last = 0;
    for (uint8_t i = 0; i < spans->count(); ++i) {
        Array* array = nullptr;
        last = spans->get(i)->getArray(&array);
        if (last != 0 || !array) continue;
        ArrayList<Spare*>* spares = nullptr;
        last = array->getSpares(&spares);
        if (last != 0 || !spares) continue;
        for (uint8_t k = 0; k < spares->count(); ++k) {
            PhysicalDevice* pd = nullptr;
            last = spares->get(k)->getPd(&pd);
            if (last != 0 || !pd) continue;
            uint16_t id = 0;
            last = pd->getDeviceId(&id);
            if (last != 0) continue;
            bool seen = false;
            // The same spare can be listed by several arrays, so the device id decides: if two
            // arrays both list a spare with id 12, the second is dropped. A listed spare whose id
            // cannot be read now matches nothing.
            for (uint8_t m = 0; m < list->count() && !seen; ++m) {
                PhysicalDevice* other = nullptr;
                uint16_t otherId = 0;
                if (list->get(m)->getPd(&other) == 0 && other && other->getDeviceId(&otherId) == 0)
                    seen = otherId == id;
            }
            if (!seen) list->add(spares->get(k));
        }
    }
    // An empty result is not cached: the member stays null and the next call searches again.
    if (list->count() == 0) {
        delete list;
        list = nullptr;
    }
    dedicatedSpares = list;
    *out = list;
    return last;
}

// Stops at the first foreign drive found. Unlike getDedicatedSpares, which passes over an array it
// cannot read, this gives up at the first failing status and leaves `*out` unwritten.
int VirtualDisk::hasForeignPd(uint8_t* out) {
    ArrayList<Span*>* spans = nullptr;
    int st = getSpans(&spans);
    if (st != 0) return st;
    if (!spans) return -1;
    for (uint8_t i = 0; i < spans->count(); ++i) {
        Span* span = spans->get(i);
        if (!span) return -1;
        Array* array = nullptr;
        st = span->getArray(&array);
        if (st != 0) return st;
        // A span without an array has no drives to ask about and is passed over, while a null span
        // counts as an error.
        if (!array) continue;
        uint8_t missing = 0;
        st = array->isRecordMissing(&missing);
        if (st != 0) return st;
        if (missing) continue;
        uint8_t foreign = 0;
        st = array->hasForeignPd(&foreign);
        if (st != 0) return st;
        if (foreign == 1) {
            *out = 1;
            return 0;
        }
    }
    *out = 0;
    return 0;
}
