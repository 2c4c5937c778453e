// Drive information processor.
#include "PdInfoCp.h"

#include <new>

#include "TokenIds.h"

#include "Controller.h"
#include "CpController.h"
#include "CtMessage.h"
#include "EnclSlotId.h"
#include "ListParsers.h"
#include "ParserUtil.h"
#include "PhysicalDevice.h"
#include "RaidManager.h"

namespace {
CpRegistration<PdInfoCp> pdInfoCpRegistration;

const MessageCode kMsgString = 1;
const MessageCode kMsgNoRaidManager = 0x30021;
const MessageCode kMsgDriveNotFound = 0x33005;
}  // namespace

CommandProcessor* PdInfoCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) PdInfoCp : nullptr;
}

ArrayList<unsigned short>* PdInfoCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_PDINFO});
}

int PdInfoCp::process(CpController* cp, ParsedObject* record) {
    auto* po = parsedRecord<PdInfoParsedObject>(record, record ? record->getAdapter() : 255, "PdInfoParsedObject *");
    if (!po) return -1;
    int adapter = po->getAdapter();
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    if (!rm) {
        printMessage(kMsgNoRaidManager, adapter);
        return -1;
    }
    ArrayList<EnclSlotId*>* drives = po->getPdList();
    for (unsigned char i = 0; drives && i < drives->count(); ++i) {
        EnclSlotId* item = drives->get(i);
        unsigned short encl = item->getEnclId();
        int st = resolveEnclosureId(cp, &encl);
        if (st != 0) return st;
        EnclSlotId key(encl, item->getSlotId());
        PhysicalDevice* pd = rm->getPd(&key);
        if (!pd) {
            printMessage(kMsgDriveNotFound, adapter, formatEnclosureId(encl), item->getSlotId());
            continue;
        }
        printMessage(kMsgString, pd->toString().c_str());
        printMessage(kMsgString, pd->toStringStatus().c_str());
        printMessage(kMsgString, pd->toStringFeatures().c_str());
    }
    return 0;
}
