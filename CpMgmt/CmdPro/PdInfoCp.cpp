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
    // A drive whose record cannot be read is reported, and the run fails after
    // the other drives.
    int failed = 0;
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
        printDriveText(adapter, pd, &failed);
    }
    return failed;
}
