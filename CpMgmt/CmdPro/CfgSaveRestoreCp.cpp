// Configuration save and restore: the RAID manager does the work, this prints the result.
#include "CpMgmt/CmdPro/CfgSaveRestoreCp.h"

#include <new>

#include "TokenIds.h"

#include "parsers/CfgSaveRestore.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "raid/RaidManager.h"

namespace {
CpRegistration<CfgSaveRestoreCp> cfgSaveRestoreCpRegistration;

// The refreshed RAID manager of the controller, or null after its message (*status set).
RaidManager* refreshedManager(CpController* cp, int* status) {
    // The status is written only on failure, so callers look at it only when the returned pointer
    // is null. Without a manager it is -1; after a failed refresh it is the refresh status.
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    if (!rm) {
        printMessage(kMsgNoRaidManager, adapterNumber(cp));
        *status = -1;
        return nullptr;
    }
    int st = rm->refresh();
    if (st != 0) {
        printMessage(kMsgRmInit, adapterNumber(cp));
        *status = st;
        return nullptr;
    }
    return rm;
}
}  // namespace

CommandProcessor* CfgSaveRestoreCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) CfgSaveRestoreCp : nullptr;
}

ArrayList<unsigned short>* CfgSaveRestoreCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_ADPCFGSAVE, TOKEN_ADPCFGRESTORE});
}

// The command token picks the direction. A record with neither token does nothing and returns 0.
int CfgSaveRestoreCp::process(CpController* cp, ParsedObject* parsed) {
    auto* record = parsedRecord<CfgSaveRestorePo>(parsed, adapterNumber(cp), "CfgSaveRestorePo *");
    if (!record) return -1;
    if (record->getCommandToken() == TOKEN_ADPCFGSAVE) return save(cp, record);
    if (record->getCommandToken() == TOKEN_ADPCFGRESTORE) return restore(cp, record);
    return 0;
}

// Refreshes the manager before the file is written, and passes a failure status of saveConfig on
// to the caller unchanged.
int CfgSaveRestoreCp::save(CpController* cp, CfgSaveRestorePo* record) {
    int status = 0;
    RaidManager* rm = refreshedManager(cp, &status);
    if (!rm) return status;
    int st = rm->saveConfig(record->getFileName());
    if (st != 0) {
        printMessage(kMsgSaveFailed);
        return st;
    }
    printMessage(kMsgSaved);
    return 0;
}

// Unlike save, this reduces each failure of restoreConfig to -1, so the caller can't tell the
// causes apart. Only a failed refresh still returns its own status.
int CfgSaveRestoreCp::restore(CpController* cp, CfgSaveRestorePo* record) {
    int status = 0;
    RaidManager* rm = refreshedManager(cp, &status);
    if (!rm) return status;
    if (rm->restoreConfig(record->getFileName()) != 0) {
        printMessage(kMsgRestoreFailed);
        return -1;
    }
    printMessage(kMsgRestored);
    return 0;
}
