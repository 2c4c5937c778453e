// The drive walk shared by the drive processors: each drive address of a
// record in typed order, its enclosure resolved and the drive found in the
// RAID model, then handed to the operation.
#pragma once
#include <utility>
#include <vector>

#include "CpMgmt/CommandProcessor.h"
#include "CpMgmt/CpController.h"
#include "util/EnclSlotId.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"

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

// Resolves the enclosure id of one drive address (0xCCCC: the only enclosure) into
// *encl and finds the drive in the RAID model: 0 with *pd, null when there is no
// such drive; or the resolve's status after its line.
inline int findDrive(CommandProcessor* self, CpController* cp, RaidManager* rm, unsigned short typedEncl,
                     unsigned char slot, PhysicalDevice** pd, unsigned short* encl) {
    *pd = nullptr;
    *encl = typedEncl;
    int st = self->resolveEnclosureId(cp, encl);
    if (st != 0) return st;
    EnclSlotId key(*encl, slot);
    *pd = rm->getPd(&key);
    return 0;
}

// A drive of the walk that is not found: its enclosure id as resolved and as typed.
struct MissingDrive {
    unsigned short encl;
    unsigned short typedEncl;
    int slot;
};

// The walk over a model the caller holds. op(drive, resolved enclosure id, slot)
// and missing(MissingDrive): 0 goes on with the next drive, anything else ends the
// walk with that status.
template <class Op, class Missing>
int walkDrivesOf(CommandProcessor* self, CpController* cp, RaidManager* rm, const PdItems& items, Op op,
                 Missing missing) {
    for (const auto& item : items) {
        PhysicalDevice* pd = nullptr;
        unsigned short encl = 0;
        int st = findDrive(self, cp, rm, item.first, item.second, &pd, &encl);
        if (st != 0) return st;
        st = pd ? op(pd, encl, static_cast<int>(item.second))
                : missing(MissingDrive{encl, item.first, static_cast<int>(item.second)});
        if (st != 0) return st;
    }
    return 0;
}

// The usual answers to a drive that is not found: the not-found line (0x33005)
// with the adapter, the resolved enclosure id and the slot, then the walk ends
// with -1 (missingDriveEnds) or goes on (missingDriveSkipped).
inline auto missingDriveEnds(int adapter, MessageName notFound) {
    return [adapter, notFound](const MissingDrive& d) {
        printMessage(notFound, adapter, formatEnclosureId(d.encl), d.slot);
        return -1;
    };
}
inline auto missingDriveSkipped(int adapter, MessageName notFound) {
    return [adapter, notFound](const MissingDrive& d) {
        printMessage(notFound, adapter, formatEnclosureId(d.encl), d.slot);
        return 0;
    };
}

// op(drive, enclosure text, slot): 0 goes on with the next drive, anything
// else ends the walk with that status. No RAID manager: 0x30021 and -1; a
// drive that is not found: 0x33005 (with the resolved enclosure id, or the one
// typed when typedIdWhenMissing) and -1.
template <class Op>
int walkDrives(CommandProcessor* self, CpController* cp, int adapter, const PdItems& items, Op op,
               bool typedIdWhenMissing = false) {
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    return walkDrivesOf(
        self, cp, rm, items,
        [&op](PhysicalDevice* pd, unsigned short encl, int slot) { return op(pd, formatEnclosureId(encl), slot); },
        [adapter, typedIdWhenMissing](const MissingDrive& d) {
            printMessage(kMsgDriveNotFound, adapter, formatEnclosureId(typedIdWhenMissing ? d.typedEncl : d.encl),
                         d.slot);
            return -1;
        });
}
