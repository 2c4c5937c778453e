// Virtual-drive deletion: each named drive in turn, stopping at the first failed delete.
#include "CpMgmt/CmdPro/LdDelCp.h"

#include <cstdio>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "parsers/LdDel.h"
#include "raid/RaidManager.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"

namespace {
// One processor serves both delete commands and tells them apart by the record's token. It
// refreshes the model, sorts the drive list, then for each pass picks a number, looks the drive
// up, applies the snapshot and cache-drive checks and calls deleteVd() on the manager. A named
// drive that does not exist or a drive with a snapshot is passed over, while a failed lookup or
// delete ends the command.
CpRegistration<LdDelCp> ldDelCpRegistration;
}  // namespace

CommandProcessor* LdDelCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdDelCp : nullptr;
}

ArrayList<unsigned short>* LdDelCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_LDDEL, TOKEN_CFGLUMIDEXDEL});
}

int LdDelCp::process(CpController* cp, ParsedObject* parsed) {
    int adapter = adapterNumber(cp);
    auto* record = parsedRecord<LdDelParsedObject>(parsed, adapter, "LdDelParsedObject *");
    if (!record) return -1;
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    rm->refresh();
    Adapter* adapterObj = nullptr;
    if (rm->getAdapter(&adapterObj) != 0) return -1;
    uint8_t configured = 0;
    if (rm->getVdCount(&configured) != 0) {
        printMessage(kMsgVdCount, adapter);
        return -1;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    // The list is used only when all drives are asked for; named drives are found by number
    // through the manager.
    if (rm->getVds(&vds) == 0 && vds) rm->sortVds(vds);
    unsigned passes = record->all ? configured : record->lds->count();
    int status = 0;
    for (unsigned i = 0; i < passes; ++i) {
        uint8_t number;
        if (record->all) {
            // The count and the list come from separate calls, so the index is held to the list's
            // own length as well.
            if (!vds || i >= vds->count()) break;
            number = static_cast<VdId*>(vds->get(static_cast<unsigned char>(i))->getId())->getNumber();
        } else {
            number = record->lds->get(static_cast<unsigned char>(i));
            if (!rm->vdExists(number, 0)) {
                printMessage(kMsgVdMissing, adapter, (int)number);
                continue;
            }
        }
        VdIdOzm id(number, number, VdIdOzm::SEQUENCE_UNKNOWN);
        VirtualDisk* vd = nullptr;
        // A drive the model cannot find is not deleted blindly.
        if (rm->getVd(&id, &vd) != 0 || !vd) {
            printMessage(kMsgDeleteFailed, adapter, (int)number);
            return -1;
        }
        // Everything needed from the drive and its id is read before the delete; afterwards only
        // the saved numbers are printed.
        int target = id.getTargetId();
        if (vd->isSnapshotEnabled()) {
            printf("Snapshot is enabled on the Virtual Disk %d. Cannot delete Virtual Disk %d\n", number, number);
            // Nothing later resets this, so one drive with a snapshot makes the whole command
            // return -1 although the others are still deleted.
            status = -1;
            continue;
        }
        uint8_t cache = vd->isSscd() ? 1 : 0;
        uint8_t lumidex = 0;
        adapterObj->isLumidexSupported(&lumidex);
        if (record->getCommandToken() == TOKEN_CFGLUMIDEXDEL) {
            if (!lumidex) {
                printMessage(kMsgText, "Lumidex is not supported \n");
                return -1;
            }
            if (!cache) {
                // With all drives asked for, ordinary drives are passed over silently; naming one
                // explicitly is an error.
                if (record->all) continue;
                printMessage(kMsgText, "VD is not Lumidex\n");
                return -1;
            }
        } else if (lumidex && cache && !record->force) {
            // The reverse case: the plain delete leaves cache drives alone when run over all
            // drives, but stops with the message when one is named without force.
            if (record->all) continue;
            printMessage(kMsgText,
                         "You have chosen to delete Virtual Disk . All the data on the virtual disk will be lost and "
                         "the preserved cache for this virtual drives will be discarded. You have TO use the -force "
                         "option to proceed.\n");
            return -1;
        }
        // The flags sit in different positions in the two calls. A cache drive gives (1, 1) with
        // force and (1, 0) without; an ordinary drive gives (1, 0) and (0, 0).
        int st = record->force ? rm->deleteVd(&id, 1, cache) : rm->deleteVd(&id, cache, 0);
        // A result of -2 counts as deleted: the success line is printed, a second message follows,
        // and the loop goes on.
        if (st != 0 && st != -2) {
            printMessage(kMsgDeleteFailed, adapter, (int)number);
            return st;
        }
        printMessage(kMsgDeleted, adapter, (int)number, target);
        if (st == -2) printMessage(kMsgOsFailed);
    }
    return status;
}
