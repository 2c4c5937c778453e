// The one walk over the virtual drives of a record that names them with -L or -LAll.
#pragma once
#include "CtMessage.h"
#include "LdParsedObject.h"
#include "RaidManager.h"
#include "VdIdOzm.h"
#include "VirtualDisk.h"

namespace ldvisit {

// The number of the drive at loop index i: in all mode the i-th of the sorted
// list, else the record's i-th number. False, after the missing-drive message,
// when a listed number names no drive (or the sorted list is shorter).
inline bool number(RaidManager* rm, LdParsedObject* record, bool all, ArrayList<VirtualDisk*>* sorted,
                   unsigned i, int adapter, uint8_t* out) {
    if (all) {
        if (!sorted || i >= sorted->count()) return false;
        *out = static_cast<VdId*>(sorted->get(static_cast<unsigned char>(i))->getId())->getNumber();
        return true;
    }
    *out = record->getLdNumber(static_cast<unsigned char>(i));
    if (rm->vdExists(*out, 0)) return true;
    printMessage(kMsgVdMissing, adapter, (int)*out);
    return false;
}

// Looks the drive up by number, with the sequence number filled in by the model.
inline int lookup(RaidManager* rm, VdIdOzm* id, VirtualDisk** vd) {
    *vd = nullptr;
    int st = rm->getVd(id, vd);
    if (st == 0 && !*vd) st = -1;
    return st;
}

inline int targetOf(VirtualDisk* vd) { return static_cast<VdId*>(vd->getId())->getTargetId(); }

}  // namespace ldvisit
