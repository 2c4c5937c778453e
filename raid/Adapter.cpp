/*
 * Wraps element data in an Adapter, giving null for other data or when memory runs out.
 */
#include "raid/Adapter.h"
#include <new>

RaidElement* Adapter::create(RaidElementData* data, Controller* controller) {
    AdapterData* ad = dynamic_cast<AdapterData*>(data);
    if (!ad) return nullptr;
    return new (std::nothrow) Adapter(ad, controller);
}
