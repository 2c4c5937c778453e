// The drive walk shared by the drive processors: each drive address of a
// record in typed order, its enclosure resolved and the drive found in the
// RAID model, then handed to the operation.
#pragma once
#include <utility>
#include <vector>

#include "CommandProcessor.h"
#include "CpController.h"
#include "EnclSlotId.h"
#include "NumText.h"
#include "ParserUtil.h"
#include "PhysicalDevice.h"
#include "RaidManager.h"

typedef std::vector<std::pair<unsigned short, unsigned char>> PdItems;

inline PdItems enclSlotItems(ArrayList<EnclSlotId*>* list) {
    PdItems items;
    for (unsigned int k = 0; list && k < list->count(); ++k) {
        EnclSlotId* d = list->get(static_cast<unsigned char>(k));
        if (d) items.push_back({d->getEnclId(), d->getSlotId()});
    }
    return items;
}

inline PdItems pdIdItems(ArrayList<PdIdListObject*>* list) {
    PdItems items;
    for (unsigned int k = 0; list && k < list->count(); ++k) {
        PdIdListObject* d = list->get(static_cast<unsigned char>(k));
        if (d) items.push_back({d->getEnclosureId(), d->getSlot()});
    }
    return items;
}

// op(drive, enclosure text, slot): 0 goes on with the next drive, anything
// else ends the walk with that status. No RAID manager: 0x30021 and -1; a
// drive that is not found: 0x33005 (with the resolved enclosure id, or the one
// typed when typedIdWhenMissing) and -1.
template <class Op>
int walkDrives(CommandProcessor* self, CpController* cp, int adapter, const PdItems& items, Op op,
               bool typedIdWhenMissing = false) {
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    if (!rm) {
        printMessage(kMsgNoRaidManager, adapter);
        return -1;
    }
    for (const auto& item : items) {
        unsigned short encl = item.first;
        int st = self->resolveEnclosureId(cp, &encl);
        if (st != 0) return st;
        EnclSlotId key(encl, item.second);
        PhysicalDevice* pd = rm->getPd(&key);
        if (!pd) {
            printMessage(kMsgDriveNotFound, adapter, formatEnclosureId(typedIdWhenMissing ? item.first : encl),
                         static_cast<int>(item.second));
            return -1;
        }
        st = op(pd, formatEnclosureId(encl), static_cast<int>(item.second));
        if (st != 0) return st;
    }
    return 0;
}
