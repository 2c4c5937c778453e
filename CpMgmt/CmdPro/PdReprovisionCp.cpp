// Instant secure erase of the listed drives, each only with -Force.
#include "PdReprovisionCp.h"

#include <new>

#include "TokenIds.h"

#include "Adapter.h"
#include "Controller.h"
#include "CpController.h"
#include "CtMessage.h"
#include "ParserUtil.h"
#include "PhysicalDevice.h"
#include "RaidManager.h"
#include "SecErase.h"

namespace {
CpRegistration<PdReprovisionCp> pdReprovisionCpRegistration;
}  // namespace

CommandProcessor* PdReprovisionCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) PdReprovisionCp : nullptr;
}

ArrayList<unsigned short>* PdReprovisionCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_PDINSTANTSECUREERASE, TOKEN_PDREPROVISION});
}

int PdReprovisionCp::process(CpController* cp, ParsedObject* parsed) {
    int adapterNo = adapterNumber(cp);
    auto* record = parsedRecord<PdReprovisionParsedObject>(parsed, adapterNo, "PdReprovisionParsedObject *");
    if (!record) return -1;
    if (record->getCommand() == TOKEN_PDREPROVISION) {
        printMessage(kMsgDeprecated);
        return -1;
    }
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &adapter) != 0) return -1;
    ArrayList<EnclSlotId*>* drives = record->getPdList();
    for (unsigned char i = 0; drives && i < drives->count(); ++i) {
        EnclSlotId* item = drives->get(i);
        unsigned short encl = item->getEnclId();
        int st = resolveEnclosureId(cp, &encl);
        if (st != 0) return st;
        EnclSlotId key(encl, item->getSlotId());
        PhysicalDevice* pd = rm->getPd(&key);
        if (!pd) {
            printMessage(kMsgDriveNotFound, adapterNo, formatEnclosureId(encl), item->getSlotId());
            return -1;
        }
        uint8_t instant = 0, foreignKey = 0, supported = 0, locked = 0;
        pd->isInstantEraseCapable(&instant);
        if (instant == 1) {
            if (!record->getForce()) {
                printMessage(kMsgNeedForce);
                return -1;
            }
            st = pd->instantSecureErase();
        } else {
            pd->isSecuredByForeignKey(&foreignKey);
            adapter->isEncryptionSupported(&supported);
            pd->isLocked(&locked);
            if (foreignKey != 1 || supported != 1 || locked != 1) {
                printMessage(kMsgAdapterSecureEraseNotAllowed, adapterNo, formatEnclosureId(encl), item->getSlotId());
                continue;
            }
            if (!record->getForce()) {
                printMessage(kMsgNeedForce);
                return -1;
            }
            st = pd->reprovision();
        }
        if (st != 0) {
            printMessage(kMsgEraseFailed, adapterNo, formatEnclosureId(encl), item->getSlotId());
            return -1;
        }
        printMessage(kMsgErased, adapterNo, formatEnclosureId(encl), item->getSlotId());
    }
    return 0;
}
