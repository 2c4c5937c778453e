// Adapter boot drive processor: sets, clears or shows the virtual drive or JBOD drive
// the controller's BIOS boots from.
#include "CpMgmt/CmdPro/AdBootDrvCp.h"

#include <new>

#include "parsers/AdpBootDrive.h"
#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/EnclSlotId.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"
#include "TokenIds.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"

namespace {
// Shows, sets or clears the boot device kept in the adapter's BIOS data. process() gets a
// refreshed RAID manager and adapter, answers a get through showBootDrive(), and sends the rest to
// setBootPd() when a drive list was given or to setBootVd() otherwise. Both setters identify the
// device first and only then load, change and commit the BIOS data, so a device that can't be
// found leaves that data alone.
CpRegistration<AdpBootDriveCp> adpBootDriveCpRegistration;

// The one drive state that setBootPd() accepts, for unsetting as well as for setting.
const uint16_t kJbod = 64;

// Both queries must succeed before a device is printed. A virtual drive takes precedence, so a
// physical one is shown only when no virtual drive was returned.
int showBootDrive(Adapter* ad, int adapter) {
    VirtualDisk* vd = nullptr;
    if (ad->getBootVirtualDisk(&vd) != 0) {
        printMessage(kMsgAdapterFailedGetBoot, adapter);
        return -1;
    }
    PhysicalDevice* pd = nullptr;
    if (ad->getBootPhysicalDevice(&pd) != 0) {
        printMessage(kMsgAdapterFailedGetBootPhysical, adapter);
        return -1;
    }
    if (vd) {
        VdId* id = static_cast<VdId*>(vd->getId());
        printMessage(kMsgAdapterBootVirtualDrive, adapter, id->getNumber(), id->getTargetId());
    } else if (pd) {
        uint16_t encl = 0;
        uint8_t slot = 0;
        pd->getEnclosureId(&encl);
        pd->getSlotNumber(&slot);
        printMessage(kMsgAdapterBootPhysicalDrive, adapter, encl, slot);
    } else {
        printMessage(kMsgAdapterNoVirtualDrivePhysical, adapter);
    }
    return 0;
}

// A failed search returns the status of findDrive() unchanged, while the failures found here
// return -1 after their own message.
int setBootPd(CommandProcessor* self, CpController* cp, RaidManager* rm, Adapter* ad, int adapter, EnclSlotId* drive,
              bool unset) {
    PhysicalDevice* pd = nullptr;
    unsigned short encl = 0;
    int st = findDrive(self, cp, rm, drive->getEnclId(), drive->getSlotId(), &pd, &encl);
    if (st != 0) return st;
    // The search can succeed without yielding a drive, so the pointer needs its own check. The
    // message prints encl, which was handed to findDrive(), and not the enclosure id from the
    // command.
    if (!pd) {
        printMessage(kMsgDriveNotFound, adapter, formatEnclosureId(encl), drive->getSlotId());
        return -1;
    }
    uint16_t state = 0;
    // A state that can't be read is refused just like a wrong one, before the BIOS data is loaded.
    if (pd->getState(&state) != 0 || state != kJbod) {
        printMessage(kMsgAdapterPhysicalDeviceEnclosure, adapter, formatEnclosureId(encl), drive->getSlotId());
        return -1;
    }
    // Each step runs only if the one before it returned 0, so nothing is committed after a failed
    // load or a refused change. One message covers all three failures.
    st = ad->loadBiosData();
    if (st == 0) st = unset ? ad->unsetBootPhysicalDevice(pd) : ad->setBootPhysicalDevice(pd);
    if (st == 0) st = ad->commitBiosData();
    if (st != 0) {
        printMessage(unset ? kMsgFailedUnsetBootPhysical : kMsgFailedSetBootPhysical, adapter);
        return -1;
    }
    printMessage(unset ? kMsgBootPhysicalDriveSuccessfullyUnset : kMsgBootPhysicalDriveSuccessfully, adapter);
    return 0;
}

int setBootVd(RaidManager* rm, Adapter* ad, int adapter, unsigned char ld, bool unset) {
    uint8_t count = 0;
    if (rm->getVdCount(&count) != 0) {
        printMessage(kMsgVdCount, adapter);
        return -1;
    }
    if (!rm->vdExists(ld, 0)) {
        printMessage(kMsgVdMissing, adapter, ld);
        return -1;
    }
    VdIdOzm id(ld, ld, VdIdOzm::SEQUENCE_UNKNOWN);
    VirtualDisk* vd = nullptr;
    int st = rm->getVd(&id, &vd);
    if (st != 0 || !vd) {
        printMessage(kMsgVdMissing, adapter, ld);
        // A zero status with no virtual drive becomes -1, so the caller never takes the missing
        // drive for success.
        return st != 0 ? st : -1;
    }
    VdId* vdId = static_cast<VdId*>(vd->getId());
    // The target id is used only in the success message. Without an id object the drive number
    // stands in, so drive 2 is then reported with target 2.
    int target = vdId ? vdId->getTargetId() : ld;
    st = ad->loadBiosData();
    if (st == 0) st = unset ? ad->unsetBootVirtualDisk(vd) : ad->setBootVirtualDisk(vd);
    if (st == 0) st = ad->commitBiosData();
    if (st != 0) {
        printMessage(unset ? kMsgFailedUnsetBootVirtual : kMsgFailedSetBootVirtual, adapter);
        return -1;
    }
    printMessage(unset ? kMsgBootVirtualDriveUnset : kMsgBootVirtualDriveSet, ld, target, adapter);
    return 0;
}
}  // namespace

CommandProcessor* AdpBootDriveCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpBootDriveCp : nullptr;
}

ArrayList<unsigned short>* AdpBootDriveCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPBOOTDRV}); }

int AdpBootDriveCp::process(CpController* cp, ParsedObject* record) {
    int adapter = adapterNumber(cp);
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    if (refreshedAdapter(cp, &rm, &ad) != 0) return -1;
    AdpBootDriveParsedObject* po = static_cast<AdpBootDriveParsedObject*>(record);
    if (!po) {
        printMessage(kMsgOperationFailed, adapter, "Adapter Boot drive");
        return -1;
    }
    if (po->getOption() == TOKEN_GET) return showBootDrive(ad, adapter);
    // Anything that is neither get nor unset is handled as a set.
    bool unset = po->getOption() == TOKEN_UNSET;
    ArrayList<EnclSlotId*>* drives = po->getDriveList();
    // Only the first drive of the list is used, and a non-empty list makes the virtual drive
    // number irrelevant.
    if (drives && drives->count() > 0) return setBootPd(this, cp, rm, ad, adapter, drives->get(0), unset);
    return setBootVd(rm, ad, adapter, po->getLdNumber(), unset);
}
