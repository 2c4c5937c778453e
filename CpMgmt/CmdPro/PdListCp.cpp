// Drive list processor.
#include "CpMgmt/CmdPro/PdListCp.h"

#include <new>

#include "TokenIds.h"

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "cli/ParserUtil.h"
#include "raid/PdData.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"

namespace {
CpRegistration<PdListCp> pdListCpRegistration;
}  // namespace

CommandProcessor* PdListCp::create(unsigned short oemId) { return oemId == 0 ? new (std::nothrow) PdListCp : nullptr; }

ArrayList<unsigned short>* PdListCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_PDLIST}); }

namespace {

// Enclosure and slot of a drive, 0 when its record could be read.
int driveAddress(PhysicalDevice* pd, uint16_t* encl, uint8_t* slot) {
    int st = pd->getEnclosureId(encl);
    return st != 0 ? st : pd->getSlotNumber(slot);
}

}  // namespace

// Enclosure, then slot. A drive whose address cannot be read sorts after every
// other, those among themselves by device id, so the order is total.
int compareDrives(const void* a, const void* b) {
    PhysicalDevice* pa = *static_cast<PhysicalDevice* const*>(a);
    PhysicalDevice* pb = *static_cast<PhysicalDevice* const*>(b);
    uint16_t ea = 0, eb = 0;
    uint8_t sa = 0, sb = 0;
    bool readA = driveAddress(pa, &ea, &sa) == 0;
    bool readB = driveAddress(pb, &eb, &sb) == 0;
    if (readA != readB) return readA ? -1 : 1;
    if (!readA) {
        PdIdOzm* ia = dynamic_cast<PdIdOzm*>(pa->getId());
        PdIdOzm* ib = dynamic_cast<PdIdOzm*>(pb->getId());
        uint16_t da = ia ? ia->getDeviceId() : 0xFFFF, db = ib ? ib->getDeviceId() : 0xFFFF;
        return da == db ? 0 : da < db ? -1 : 1;
    }
    if (ea != eb) return ea < eb ? -1 : 1;
    return static_cast<int>(sa) - static_cast<int>(sb);
}

int PdListCp::process(CpController* cp, ParsedObject* record) {
    int adapter = record->getAdapter();
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    if (rm->refresh() != 0) {
        printMessage(kMsgRmInit, adapter);
        return -1;
    }
    ArrayList<PhysicalDevice*>* drives = nullptr;
    int st = rm->getAllPds(&drives);
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapter, "get PD list");
        return st;
    }
    printMessage(kMsgAdapterHeader, adapter);
    if (!drives) return 0;
    drives->sort(compareDrives);
    // A drive whose record cannot be read is reported, and the run fails after
    // the drives that could be read.
    int failed = 0;
    for (unsigned char i = 0; i < drives->count(); ++i) printDriveText(adapter, drives->get(i), &failed);
    return failed;
}
