// Parsed drive commands.
#include "parsers/PdParsedObjects.h"

#include <new>

#include "util/EnclSlotId.h"

// Passes on the same list pointer, not a copy, so the clone joins the records that share these
// drives.
ParsedObject* PdReplaceMissingParsedObject::clone() {
    return new (std::nothrow) PdReplaceMissingParsedObject(getCommandToken(), getPdList(), array, row, getAdapter());
}

// Shares the drive list with the source record, as the replace-missing clone does.
ParsedObject* PdClrParsedObject::clone() {
    return new (std::nothrow) PdClrParsedObject(getCommandToken(), getPdList(), operation, getAdapter());
}

ParsedObject* PdPrpRmvParsedObject::clone() {
    return new (std::nothrow) PdPrpRmvParsedObject(getCommandToken(), getPdList(), undo, getAdapter());
}

// Returns a new list the caller must release. A null source gives an empty list, so a null result
// means only that the list could not be allocated. Null entries are skipped, so three entries with
// one null give two drives.
ArrayList<PdIdListObject*>* copyPdIdList(ArrayList<EnclSlotId*>* drives) {
    ArrayList<PdIdListObject*>* list = new (std::nothrow) ArrayList<PdIdListObject*>(4);
    if (!list || !drives) return list;
    for (unsigned char i = 0; i < drives->count(); ++i) {
        EnclSlotId* d = drives->get(i);
        if (d) list->add(new (std::nothrow) PdIdListObject(d->getEnclId(), d->getSlotId(), -1, -1));
    }
    return list;
}

// Same rules for a list that is already in record form. Only enclosure and slot are carried over;
// the last two constructor arguments are set to -1 again.
ArrayList<PdIdListObject*>* copyPdIdList(ArrayList<PdIdListObject*>* drives) {
    ArrayList<PdIdListObject*>* list = new (std::nothrow) ArrayList<PdIdListObject*>(4);
    if (!list || !drives) return list;
    for (unsigned char i = 0; i < drives->count(); ++i) {
        PdIdListObject* d = drives->get(i);
        if (d) list->add(new (std::nothrow) PdIdListObject(d->getEnclosureId(), d->getSlot(), -1, -1));
    }
    return list;
}

ArrayList<unsigned int*>* PdHspParsedObject::copyArrays(ArrayList<unsigned int*>* numbers) {
    ArrayList<unsigned int*>* list = new (std::nothrow) ArrayList<unsigned int*>(4);
    if (!list || !numbers) return list;
    for (unsigned char i = 0; i < numbers->count(); ++i) {
        // A null entry becomes 0 instead of being skipped, so later numbers keep their positions:
        // 5, null, 7 gives 5, 0, 7.
        unsigned int* n = new (std::nothrow) unsigned int(numbers->get(i) ? *numbers->get(i) : 0);
        if (n) list->add(n);
    }
    return list;
}

// Both lists were copied by the constructor, so this record alone releases them.
PdHspParsedObject::~PdHspParsedObject() {
    deleteAll(pdList);
    deleteAll(arrays);
}

// The constructor copies both lists again, so source and clone can be destroyed in either order.
ParsedObject* PdHspParsedObject::clone() {
    return new (std::nothrow)
        PdHspParsedObject(getCommandToken(), pdList, arrays, enclAffinity, dedicated, revertible, set, getAdapter());
}

// Passing pdList selects the PdIdListObject overload of copyPdIdList, which gives the clone its
// own drives.
ParsedObject* PdOnLineParsedObject::clone() {
    return new (std::nothrow) PdOnLineParsedObject(getCommandToken(), pdList, operation, locateMode, getAdapter());
}

ParsedObject* PdRebuildParsedObject::clone() {
    return new (std::nothrow) PdRebuildParsedObject(getCommandToken(), pdList, operation, getAdapter());
}
