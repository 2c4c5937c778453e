// The one walk over the virtual drives of a record that names them with -L or -LAll.
#pragma once
#include "util/CtMessage.h"
#include "parsers/LdParsedObject.h"
#include "raid/RaidManager.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include "CpMgmt/CpController.h"

namespace ldvisit {

// The number of the drive at loop index i: in all mode the i-th of the sorted
// list, else the record's i-th number. False, after the missing-drive message,
// when a listed number names no drive (or the sorted list is shorter).
inline bool number(RaidManager* rm, LdParsedObject* record, bool all, ArrayList<VirtualDisk*>* sorted, unsigned i,
                   int adapter, uint8_t* out) {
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

// How a virtual-drive processor opens: the lines it prints when the count of
// virtual drives cannot be read (countFailed with the adapter, and with
// countFailedText when given), its heading (none when 0), the line when no
// virtual drive is configured (noVd with the adapter, or with noVdText alone when
// given) and what it then answers; with strictList a list that cannot be read
// ends the run with -1, otherwise op gets the list as the model left it.
struct VdPreamble {
    MessageCode noManager;  // 0x30021, with the adapter
    MessageCode countFailed;
    const char* countFailedText;
    MessageCode heading;
    MessageCode noVd;
    const char* noVdText;
    int noVdStatus;
    bool strictList;
};

// The preamble the virtual-drive processors share, on a RAID manager the caller
// holds: the count of configured virtual drives, the heading and the
// no-virtual-drive answer, then op(rm, configured, sorted list).
template <class Op>
int withVirtualDrivesOf(RaidManager* rm, int adapter, const VdPreamble& how, Op op) {
    uint8_t configured = 0;
    if (rm->getVdCount(&configured) != 0) {
        if (how.countFailedText) printMessage(how.countFailed, adapter, how.countFailedText);
        else printMessage(how.countFailed, adapter);
        return -1;
    }
    if (how.heading) printMessage(how.heading, adapter);
    if (configured == 0) {
        if (how.noVdText) printMessage(how.noVd, how.noVdText);
        else printMessage(how.noVd, adapter);
        return how.noVdStatus;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (rm->getVds(&vds) == 0 && vds) rm->sortVds(vds);
    else if (how.strictList) return -1;
    return op(rm, configured, vds);
}

// As withVirtualDrivesOf, on the controller's RAID manager (noManager and -1
// without one).
template <class Op>
int withVirtualDrives(CpController* cp, int adapter, const VdPreamble& how, Op op) {
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    if (!rm) {
        printMessage(how.noManager, adapter);
        return -1;
    }
    return withVirtualDrivesOf(rm, adapter, how, op);
}
