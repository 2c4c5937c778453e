// Key id get and set.
#include "CpMgmt/CmdPro/AdpPdKeyIDSetGetCp.h"

#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "parsers/KeyId.h"
#include "util/EnclSlotId.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"

namespace {
CpRegistration<AdpPdKeyIDSetGetCp> keyIdCpRegistration;

// Longest key id: 256 characters fill its 256-byte field, sent unterminated.
const int kMaxKeyId = 256;
}  // namespace

CommandProcessor* AdpPdKeyIDSetGetCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) AdpPdKeyIDSetGetCp : nullptr;
}

ArrayList<unsigned short>* AdpPdKeyIDSetGetCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_GET_KEYID, TOKEN_SET_KEYID});
}

// Serves both tokens in one pass: shared checks first, then the set branch, then the get for the
// controller or for drives. The adapter is refreshed before it is queried.
int AdpPdKeyIDSetGetCp::process(CpController* cp, ParsedObject* parsed) {
    int adapterNo = adapterNumber(cp);
    auto* record = parsedRecord<AdPdKeyIDGetSetParsedObject>(parsed, adapterNo, "AdPdKeyIDGetSetParsedObject *");
    if (!record) return -1;
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    if (adapterAfterRefresh(cp, &rm, &adapter) != 0) return -1;
    uint8_t supported = 0;
    // The flag starts at 0 and the call's status is not used, so a query that leaves the flag
    // untouched counts as no encryption support.
    adapter->isEncryptionSupported(&supported);
    if (!supported) {
        printMessage(kMsgEncryptionDisabled, adapterNo);
        return -1;
    }
    if (record->getCommandToken() == TOKEN_SET_KEYID) {
        string id = record->getKeyId();
        // The limit is inclusive: 256 characters pass and 257 are refused before anything is sent
        // to the adapter.
        if (id.length() > kMaxKeyId) {
            printMessage(kMsgKeyIdTooLong);
            return -1;
        }
        if (adapter->setSecurityKeyId(id) != 0) {
            printMessage(kMsgFailedCreateKeyId, adapterNo);
            return -1;
        }
        printMessage(kMsgSetDone, adapterNo);
        return 0;
    }
    ArrayList<EnclSlotId*>* drives = record->getPdList();
    // A null list means no drives were named, so the request is for the controller's own key id.
    if (!drives) {
        string id;
        if (adapter->getSecurityKeyId(id) != 0) {
            printMessage(kMsgCtrlKeyIdFailed, adapterNo);
            return -1;
        }
        printMessage(kMsgCtrlKeyId, adapterNo, id.c_str());
        return 0;
    }
    // Run for a drive by the walk below; it prints either the key id or a failure line naming
    // enclosure and slot, and returns -1 on failure so the walk can see the outcome.
    auto showKeyId = [](PhysicalDevice* pd, unsigned short encl, int slot) {
        string id;
        if (pd->getKeyId(id) != 0) {
            printMessage(kMsgDriveKeyIdFailed, formatEnclosureId(encl), slot);
            return -1;
        }
        printMessage(kMsgDriveKeyId, formatEnclosureId(encl), slot, id.c_str());
        return 0;
    };
    return walkDrivesOf(this, cp, rm, enclSlotItems(drives), showKeyId, missingDriveEnds(adapterNo, kMsgDriveNotFound));
}
