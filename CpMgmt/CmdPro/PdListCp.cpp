// Drive list processor.
#include "PdListCp.h"

#include <new>

#include "TokenIds.h"

#include "Controller.h"
#include "CpController.h"
#include "CtMessage.h"
#include "PhysicalDevice.h"
#include "RaidManager.h"

namespace {
CpRegistration<PdListCp> pdListCpRegistration;

const MessageCode kMsgString = 1;
const MessageCode kMsgAdapterHeader = 18;
const MessageCode kMsgNoRaidManager = 0x30021;
const MessageCode kMsgRefreshFailed = 0x30022;
const MessageCode kMsgOperationFailed = 0x36017;
}  // namespace

CommandProcessor* PdListCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PdListCp : nullptr;
}

ArrayList<unsigned short>* PdListCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_PDLIST});
}

int compareDrives(const void* a, const void* b) {
    PhysicalDevice* pa = *static_cast<PhysicalDevice* const*>(a);
    PhysicalDevice* pb = *static_cast<PhysicalDevice* const*>(b);
    uint16_t ea = 0, eb = 0;
    if (pa->getEnclosureId(&ea) != 0 || pb->getEnclosureId(&eb) != 0) return 0;
    if (ea != eb) return ea < eb ? -1 : 1;
    uint8_t sa = 0, sb = 0;
    if (pa->getSlotNumber(&sa) != 0 || pb->getSlotNumber(&sb) != 0) return 0;
    return static_cast<int>(sa) - static_cast<int>(sb);
}

int PdListCp::process(CpController* cp, ParsedObject* record) {
    int adapter = record->getAdapter();
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    if (!rm) {
        printMessage(kMsgNoRaidManager, adapter);
        return -1;
    }
    if (rm->refresh() != 0) {
        printMessage(kMsgRefreshFailed, adapter);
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
    for (unsigned char i = 0; i < drives->count(); ++i) {
        PhysicalDevice* pd = drives->get(i);
        printMessage(kMsgString, pd->toString().c_str());
        printMessage(kMsgString, pd->toStringStatus().c_str());
        printMessage(kMsgString, pd->toStringFeatures().c_str());
    }
    return 0;
}
