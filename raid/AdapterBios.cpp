// BIOS settings and boot device: the cached BIOS record of the adapter data and the
// facade lookups that turn its boot target into a model element.
#include "raid/Adapter.h"
#include "raid/AdapterDataOzm.h"
#include "ctrl/Dcmd.h"
#include "raid/BiosData.h"
#include "raid/OzmData.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include <new>

// The getters and setters below call this first; biosData may be used only after it has returned
// 0.
int AdapterDataOzm::loadBiosData() { return fetch(&biosData, BIOS_DATA_SIZE, OPC_BIOS_DATA_GET); }

// The setters change only the record in memory and mark it dirty; this sends it to the controller.
// With nothing changed it returns 0 and sends no command. The mark is cleared before the send, so
// after a failure another commit sends nothing until a setter has run again.
int AdapterDataOzm::commitBiosData() {
    if (!biosDataDirty) return 0;
    biosDataDirty = 0;
    if (!biosData) return -1;
    // The setters leave the checksum alone, so it is worked out here, after the last change and
    // before the send.
    setBiosChecksum(biosData);
    return sendDcmd(controller_, OPC_BIOS_DATA_SET, biosData, BIOS_DATA_SIZE);
}

// The stored byte has the opposite sense: 0 means enabled. A record that cannot be loaded reads as
// not enabled, so the caller cannot tell a failure from a disabled BIOS.
int AdapterDataOzm::isBiosEnabled() { return loadBiosData() == 0 && biosData[BIOS_DISABLED] == 0 ? 1 : 0; }

int AdapterDataOzm::setBiosEnabled(uint8_t v) {
    int st = loadBiosData();
    if (st != 0) return st;
    // Inverted on the way in: v = 1 stores 0, and v = 0 stores 1.
    biosData[BIOS_DISABLED] = v == 0 ? 1 : 0;
    biosDataDirty = 1;
    return 0;
}

// Inverted like the flag above: stopping on error is a continue byte of 0, and a failed load gives
// 0.
int AdapterDataOzm::isStopOnError() { return loadBiosData() == 0 && biosData[BIOS_CONTINUE_ON_ERROR] == 0 ? 1 : 0; }

int AdapterDataOzm::setStopOnError(uint8_t v) {
    int st = loadBiosData();
    if (st != 0) return st;
    biosData[BIOS_CONTINUE_ON_ERROR] = v == 0 ? 1 : 0;
    biosDataDirty = 1;
    return 0;
}

namespace {

// One 16-bit field holds either a virtual disk's target id or a drive's device id, and the second
// byte says which. Both are written together, since target 5 alone could mean either; setting one
// kind of boot device thus replaces the other.
void storeBootTarget(uint8_t* record, uint16_t target, uint8_t isDrive) {
    wrU16(record + BIOS_BOOT_TARGET, target);
    record[BIOS_BOOT_IS_DRIVE] = isDrive;
}

}  // namespace

int AdapterDataOzm::setBootVirtualDisk(VirtualDisk* vd) {
    VdIdOzm* idLocal = vd ? dynamic_cast<VdIdOzm*>(vd->getId()) : nullptr;
    if (!idLocal) return -1;
    int st = loadBiosData();
    if (st != 0) return st;
    storeBootTarget(biosData, idLocal->getTargetId(), 0);
    biosDataDirty = 1;
    return 0;
}

int AdapterDataOzm::setBootPhysicalDevice(PhysicalDevice* pd) {
    uint16_t deviceId = 0;
    int st = pd ? pd->getDeviceId(&deviceId) : -1;
    if (st != 0) return st;
    st = loadBiosData();
    if (st != 0) return st;
    storeBootTarget(biosData, deviceId, 1);
    biosDataDirty = 1;
    return 0;
}

// The argument is ignored: whichever boot target is stored, of either kind, is cleared.
int AdapterDataOzm::unsetBootVirtualDisk(VirtualDisk*) {
    int st = loadBiosData();
    if (st != 0) return st;
    storeBootTarget(biosData, BIOS_NO_BOOT_TARGET, 0);
    biosDataDirty = 1;
    return 0;
}

// The device id is fetched only to turn down a null or unreadable drive; the clearing is shared
// with the virtual disk case.
int AdapterDataOzm::unsetBootPhysicalDevice(PhysicalDevice* pd) {
    uint16_t deviceId = 0;
    int st = pd ? pd->getDeviceId(&deviceId) : -1;
    if (st != 0) return st;
    return unsetBootVirtualDisk(nullptr);
}

int AdapterDataOzm::getBootVirtualDisk(VdIdOzm** out) {
    int st = loadBiosData();
    if (st != 0) return st;
    uint16_t target = rdU16(biosData + BIOS_BOOT_TARGET);
    // No boot target, or one of the other kind, is a success that leaves *out as it was, so the
    // caller has to preset it to recognise this.
    if (target == BIOS_NO_BOOT_TARGET_READ || biosData[BIOS_BOOT_IS_DRIVE] != 0) return 0;
    // The record gives only the target id. The caller owns the new object and must delete it.
    VdIdOzm* idLocal = new (std::nothrow) VdIdOzm(255, target, VdIdOzm::SEQUENCE_UNKNOWN);
    if (!idLocal) return -1;
    *out = idLocal;
    return 0;
}

int AdapterDataOzm::getBootPhysicalDevice(uint16_t* out) {
    int st = loadBiosData();
    if (st != 0) return st;
    uint16_t target = rdU16(biosData + BIOS_BOOT_TARGET);
    if (target == BIOS_NO_BOOT_TARGET_READ || biosData[BIOS_BOOT_IS_DRIVE] == 0) return 0;
    if (!out) return -1;
    *out = target;
    return 0;
}

// Gets the boot id from the cached record, then looks for its equal among the manager's virtual
// disks. *out receives the list's own pointer; a target that matches no disk still returns 0.
int Adapter::getBootVirtualDisk(VirtualDisk** out) {
    VdIdOzm* bootId = nullptr;
    int st = data->getBootVirtualDisk(&bootId);
    if (st != 0) return st;
    if (!bootId) return 0;
    int result = 0;
    RaidManager* rm = RaidManager::getInstance(getController());
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (!rm || rm->getVds(&vds) != 0 || !vds) {
        result = -1;
    } else {
        for (unsigned i = 0; i < vds->count(); ++i) {
            VirtualDisk* vd = vds->get(i);
            RaidElementId* id = vd ? vd->getId() : nullptr;
            // An entry without an id ends the search with -1, whereas the drive search below skips
            // entries it cannot read.
            if (!id) {
                result = -1;
                break;
            }
            if (bootId->equals(id)) {
                *out = vd;
                break;
            }
        }
    }
    // Failures past the null check set result instead of returning, so that the id is freed on
    // each of those paths.
    delete bootId;
    return result;
}

int Adapter::getBootPhysicalDevice(PhysicalDevice** out) {
    // Preset so that an unchanged value after a successful call means there is no boot drive.
    uint16_t bootId = BIOS_NO_BOOT_TARGET_READ;
    int st = data->getBootPhysicalDevice(&bootId);
    if (st != 0) return st;
    if (bootId == BIOS_NO_BOOT_TARGET_READ) return 0;
    RaidManager* rm = RaidManager::getInstance(getController());
    PdList* pds = nullptr;
    if (!rm || rm->getAllPds(&pds) != 0 || !pds) return -1;
    for (unsigned i = 0; i < pds->count(); ++i) {
        uint16_t deviceId = BIOS_NO_BOOT_TARGET_READ;
        PhysicalDevice* pd = pds->get(i);
        if (pd && pd->getDeviceId(&deviceId) == 0 && deviceId == bootId) {
            *out = pd;
            break;
        }
    }
    return 0;
}
