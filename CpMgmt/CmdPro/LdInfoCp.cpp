// Virtual-drive information: header, description and dedicated hot spares of each named drive.
#include "LdInfoCp.h"

#include <new>

#include "TokenIds.h"

#include "Controller.h"
#include "CpController.h"
#include "CtMessage.h"
#include "LdInfo.h"
#include "ParserUtil.h"
#include "PhysicalDevice.h"
#include "RaidManager.h"
#include "Spare.h"
#include "VirtualDisk.h"

namespace {
CpRegistration<LdInfoCp> ldInfoCpRegistration;
}  // namespace

CommandProcessor* LdInfoCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdInfoCp : nullptr;
}

ArrayList<unsigned short>* LdInfoCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_LDINFO}); }

int LdInfoCp::process(CpController* cp, ParsedObject* parsed) {
    int adapter = adapterNumber(cp);
    auto* record = parsedRecord<LdInfoParsedObject>(parsed, adapter, "LdInfoParsedObject *...");
    if (!record) return -1;
    unsigned count = record->getLdCount();
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    if (!rm) {
        printMessage(kMsgNoRaidManager, adapter);
        return -1;
    }
    uint8_t configured = 0;
    if (rm->getVdCount(&configured) != 0) {
        printMessage(kMsgVdCount, adapter);
        return -1;
    }
    bool all = record->getLdNumber(0) == LdParsedObject::kAll;
    if (all) count = configured;
    printMessage(kMsgHeading, adapter);
    if (configured == 0) {
        printMessage(kMsgNoVd, adapter);
        return 0;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (rm->getVds(&vds) != 0 || !vds) return -1;
    rm->sortVds(vds);
    int status = 0;
    for (unsigned i = 0; i < count; ++i) {
        uint8_t number;
        if (all) {
            if (i >= vds->count()) break;
            number = static_cast<VdId*>(vds->get(static_cast<unsigned char>(i))->getId())->getNumber();
        } else {
            number = record->getLdNumber(static_cast<unsigned char>(i));
            if (!rm->vdExists(number, 0)) {
                printMessage(kMsgVdMissing, adapter, (int)number);
                status = -1;
                continue;
            }
        }
        VirtualDisk* vd = nullptr;
        for (unsigned char k = 0; k < vds->count() && !vd; ++k)
            if (static_cast<VdId*>(vds->get(k)->getId())->getNumber() == number) vd = vds->get(k);
        if (!vd) {
            printMessage(kMsgVdMissing, adapter, (int)number);
            status = -1;
            continue;
        }
        int target = static_cast<VdId*>(vd->getId())->getTargetId();
        printMessage(kMsgVd, vd->isSscd() ? "Lumidex " : "", target, target);
        printMessage(kMsgText, vd->toString().c_str());
        printMessage(kMsgNewline);
        printMessage(kMsgNewline);
        ArrayList<Spare*>* spares = nullptr;
        int st = vd->getDedicatedSpares(&spares);
        if (st != 0) {
            printMessage(kMsgFailedToGet, "Hot Spare");
            return st;
        }
        status = 0;
        if (!spares || spares->count() == 0) continue;
        printMessage(kMsgSpareCount, (int)spares->count());
        for (unsigned char k = 0; k < spares->count(); ++k) {
            PhysicalDevice* pd = nullptr;
            st = spares->get(k)->getPd(&pd);
            if (st != 0 || !pd) {
                printMessage(kMsgFailedToGet, "PD object");
                return st != 0 ? st : -1;
            }
            uint16_t encl = 0;
            uint8_t slot = 0;
            st = pd->getEnclosureId(&encl);
            if (st == 0) st = pd->getSlotNumber(&slot);
            if (st != 0) {
                printMessage(kMsgFailedToGet, "PD ID");
                return st;
            }
            printMessage(kMsgText, "    ");
            printMessage(kMsgNumber, (int)k);
            printMessage(kMsgText, ": ");
            printMessage(kMsgEnclSlot, formatEnclosureId(encl), (int)slot);
        }
    }
    return status;
}
