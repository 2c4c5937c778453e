// Virtual-drive power-saving policy: controller checks first, then one edit cycle per drive.
#include "CpMgmt/CmdPro/LdPwPolCp.h"

#include <cstring>
#include <new>

#include "TokenIds.h"

#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "ctrl/DpParams.h"
#include "parsers/LdPowerPolicy.h"
#include "CpMgmt/CmdPro/LdVisit.h"
#include "util/Logger.h"
#include "raid/RaidManager.h"
#include "raid/VirtualDisk.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/MfcDefaults.h"
#include "ctrl/Dcmd.h"

namespace {
// Sets the power-saving policy of virtual drives. Two controller queries come first, and one flag
// byte of each answer decides whether the request may go on and which number a policy token turns
// into. After that, each drive that is found goes through beginUpdate(), setPowerPolicy() and
// endUpdate(), in that order. A failed controller check ends the command before a drive is
// touched, while a failure inside the loop leaves the drives handled earlier as they were set.
CpRegistration<LdPowerPolicyCp> ldPowerPolicyCpRegistration;

const char kLogSource[] = "CpMgmt/CmdPro/LdPwPolCp";

// Index into the raw 72-byte answer, so it has to stay below 72. The whole byte is kept, and
// process() tests its bits 0x08 and 0x10.
const size_t kMfcPowerFlags = offsetof(MfcDefaultsRecord, disablePowerSavings);

// TOKEN_MAX depends on the controller: 2 where flag 0x20 is set, otherwise 6, the same number as
// TOKEN_DONOTCACHE. A token outside the four gives 0xFE.
uint8_t policyValue(unsigned short policy, bool tellsMaximum) {
    switch (policy) {
    case TOKEN_DEFAULT: return 0;
    case TOKEN_AUTO: return 1;
    case TOKEN_MAX: return tellsMaximum ? 2 : 6;
    case TOKEN_DONOTCACHE: return 6;
    default: return 0xFE;
    }
}
}  // namespace

CommandProcessor* LdPowerPolicyCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdPowerPolicyCp : nullptr;
}

ArrayList<unsigned short>* LdPowerPolicyCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_LDSETPOWERPOLICY});
}

int LdPowerPolicyCp::process(CpController* cp, ParsedObject* parsed) {
    Controller* controller = cp->getController();
    int adapter = adapterNumber(cp);
    auto* record = parsedRecord<LdPowerPolicyParsedObject>(parsed, adapter, "LdPowerPolicyParsedObject");
    if (!record) return -1;
    unsigned short policy = record->getPolicy();
    unsigned count = record->getLdCount();
    RaidManager* rm = RaidManager::getInstance(controller);
    if (!rm) {
        printMessage(kMsgNoRaidManager, adapter);
        return -1;
    }
    // The decision needs a record that was really read: a failed read is not taken as a clear flag.
    ControllerInfo info;
    int st = readControllerInfo(controller, &info);
    if (st != 0) {
        printMessage(kMsgText, "\nFailed to read controller information from adapter\n");
        logFirmwareFailure(kLogSource, __LINE__, OPC_CTRL_INFO_GET, st);
        return -1;
    }
    uint8_t powerFlags = info.vdOps[1];
    if (!(powerFlags & 0x10)) {
        printMessage(kMsgText, "Adapter does not support Power savings on logical drives.\n");
        return -1;
    }
    uint8_t mfc[72];
    memset(mfc, 0, sizeof mfc);
    st = sendDcmd(controller, OPC_MFG_DEFAULTS_GET, mfc);
    if (st != 0) {
        printMessage(kMsgText, "\nFailed to read MFC default data from adapter\n");
        logFirmwareFailure(kLogSource, __LINE__, OPC_MFG_DEFAULTS_GET, st);
        return -1;
    }
    uint8_t mfcFlags = mfc[kMfcPowerFlags];
    // A byte of 0xFF passes here although bit 0x08 is set in it; 0x08 or 0x18 ends the command.
    if (mfcFlags != 0xFF && (mfcFlags & 0x08)) {
        printMessage(kMsgText, "Power savings level cannot be set on per logical drive basis.\n");
        return -1;
    }
    bool tellsMaximum = (powerFlags & 0x20) != 0;
    // Has to come before policyValue(), which gives 6 for this token on every controller. Past
    // this check, a 6 on a controller without flag 0x20 can come from TOKEN_MAX alone.
    if (policy == TOKEN_DONOTCACHE && !tellsMaximum) {
        printMessage(kMsgText, "Invalid power savings level input.\n");
        return -1;
    }
    bool all = record->getLdNumber(0) == LdParsedObject::kAll;
    // No heading is printed, and an adapter without virtual drives answers -1. An unreadable drive
    // list does not end the run by itself, because strictList is false.
    const VdPreamble how = {kMsgNoRaidManager, kMsgOperationFailed, "LD", 0, kMsgNoVd, nullptr, -1, false};
    return withVirtualDrivesOf(
        rm, adapter, how, [&](RaidManager*, uint8_t configured, ArrayList<VirtualDisk*>* vds) -> int {
            // In all mode the first entry of the record is the kAll mark and not a drive number,
            // so the loop runs over the configured count instead.
            if (all) count = configured;
            int status = 0;
            for (unsigned i = 0; i < count; ++i) {
                uint8_t number = 0;
                // A number that names no drive is skipped after its message, and the remaining
                // drives are still handled. The lookup and update failures below end the command
                // instead.
                if (!ldvisit::number(rm, record, all, vds, i, adapter, &number)) continue;
                VdIdOzm id(number, number, VdIdOzm::SEQUENCE_UNKNOWN);
                VirtualDisk* vd = nullptr;
                if (ldvisit::lookup(rm, &id, &vd) != 0) {
                    printMessage(kMsgFailedToGet, "VD object");
                    return -1;
                }
                if (vd->beginUpdate() != 0) {
                    printMessage(kMsgText, "\nbeginUpdate() failed on Vd object\n");
                    return -1;
                }
                uint8_t value = policyValue(policy, tellsMaximum);
                // Tests the translated number, so both forms of the maximum, 2 and 6, are refused
                // when bit 0x10 is set.
                if ((mfcFlags & 0x10) && (value == 2 || value == 6)) {
                    printMessage(kMsgText, "Maximum power saving on logical drives is not allowed\n");
                    return -1;
                }
                if (vd->setPowerPolicy(value) != 0) {
                    printMessage(kMsgAdapterSetPropertyFailed, adapter);
                    return -1;
                }
                status = vd->endUpdate();
                if (status == 0)
                    printMessage(kMsgVdSetSuccess, "LdPowerPolicy", adapter, (int)number, ldvisit::targetOf(vd));
                else printMessage(kMsgSetFailedOn, "LdPowerPolicy", adapter, (int)number);
            }
            return status;
        });
}
