// Instant secure erase of the listed drives, each only with -Force.
#include "CpMgmt/CmdPro/PdReprovisionCp.h"

#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "util/EnclSlotId.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "parsers/SecErase.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"

namespace {
CpRegistration<PdReprovisionCp> pdReprovisionCpRegistration;
}  // namespace

CommandProcessor* PdReprovisionCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) PdReprovisionCp : nullptr;
}

// Both codes lead here so that the older one gets its own refusal in process.
ArrayList<unsigned short>* PdReprovisionCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_PDINSTANTSECUREERASE, TOKEN_PDREPROVISION});
}

int PdReprovisionCp::process(CpController* cp, ParsedObject* parsed) {
    int adapterNo = adapterNumber(cp);
    auto* record = parsedRecord<PdReprovisionParsedObject>(parsed, adapterNo, "PdReprovisionParsedObject *");
    if (!record) return -1;
    // The refusal comes before the adapter is looked up, so the deprecated command touches no
    // drive.
    if (record->getCommand() == TOKEN_PDREPROVISION) {
        printMessage(kMsgDeprecated);
        return -1;
    }
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &adapter) != 0) return -1;
    // The lambda captures by reference, so it must not outlive this call.
    auto erase = [&](PhysicalDevice* pd, unsigned short encl, int slot) {
        int st = 0;
        // The flags start at 0, so a query that leaves its flag alone counts as a no.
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
            // A drive without instant erase can be reprovisioned only if it is locked, secured by
            // a foreign key and on an adapter that supports encryption. With flags 1, 1 and 0 it
            // is refused, and the 0 returned means that the refusal is not counted as an error.
            if (foreignKey != 1 || supported != 1 || locked != 1) {
                printMessage(kMsgAdapterSecureEraseNotAllowed, adapterNo, formatEnclosureId(encl), slot);
                return 0;
            }
            // Force is tested after eligibility, so a drive that cannot be erased gets the
            // not-allowed message even without -Force.
            if (!record->getForce()) {
                printMessage(kMsgNeedForce);
                return -1;
            }
            st = pd->reprovision();
        }
        // Whichever erase ran, its nonzero status is reduced to -1 after the message.
        if (st != 0) {
            printMessage(kMsgEraseFailed, adapterNo, formatEnclosureId(encl), slot);
            return -1;
        }
        printMessage(kMsgErased, adapterNo, formatEnclosureId(encl), slot);
        return 0;
    };
    return walkDrivesOf(this, cp, rm, enclSlotItems(record->getPdList()), erase,
                        missingDriveEnds(adapterNo, kMsgDriveNotFound));
}
