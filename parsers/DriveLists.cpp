// Owned drive lists of the parsers and their records.
#include "parsers/DriveLists.h"

#include <new>

// Takes null as nothing to do. The items go before the list, which holds the pointers needed to
// reach them.
void deleteEnclSlotList(ArrayList<EnclSlotId*>* list) {
    if (!list) return;
    for (unsigned i = 0; i < list->count(); ++i) delete list->get(static_cast<unsigned char>(i));
    delete list;
}

// Null means either no input list or a failed allocation, so callers must look at their own list
// to know which.
ArrayList<EnclSlotId*>* copyEnclSlotList(ArrayList<EnclSlotId*>* list) {
    if (!list) return nullptr;
    ArrayList<EnclSlotId*>* copy = new (std::nothrow) ArrayList<EnclSlotId*>(list->count());
    if (!copy) return nullptr;
    for (unsigned i = 0; i < list->count(); ++i) {
        EnclSlotId* d = list->get(static_cast<unsigned char>(i));
        EnclSlotId* c = new (std::nothrow) EnclSlotId(d->getEnclId(), d->getSlotId());
        if (!c || copy->add(c) != 0) {
            // An item that could not be added is not yet in the copy and needs its own delete; it
            // may be null, which delete accepts.
            delete c;
            deleteEnclSlotList(copy);
            return nullptr;
        }
    }
    return copy;
}
