// Virtual-drive properties: the shared walk, the display branch and the change branch
// with its battery check for write back.
#include "CpMgmt/CmdPro/LdPropCp.h"

#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "ctrl/DpParams.h"
#include "parsers/LdProp.h"
#include "raid/LdRecords.h"
#include "CpMgmt/CmdPro/LdVisit.h"
#include "util/Logger.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/VirtualDisk.h"
#include "ctrl/Dcmd.h"
#include "raid/BbuRecords.h"
#include "raid/WriteBack.h"

namespace {
// Shows or changes one property of each selected virtual drive. process() does the checks that
// concern the whole adapter, then resolves each drive and calls display() or change(). Both report
// through two channels: the return value says whether to end the walk, and *status holds the
// result to return in that case, so it must be set before they return 1. change() edits a drive
// between beginUpdate() and endUpdate(), except for the removal of blocked access, which has its
// own call. Turning write back on also consults checkBbuForWriteBack(), which combines the
// battery's state with the progress of all drives.
CpRegistration<LdPropertyCp> ldPropertyCpRegistration;

const char kLogSource[] = "CpMgmt/CmdPro/LdPropCp";
// Values 1 and 5 share one text. Value 6 depends on the adapter: it is "Maximum without caching"
// only where withoutCaching is set, and otherwise reads the same as 2. An unknown value gives an
// empty string, never null, so the result can be printed directly.
const char* powerPolicyText(uint8_t v, uint8_t withoutCaching) {
    switch (v) {
    case 0: return "Controller Defined";
    case 1:
    case 5: return "Automatic";
    case 2: return "Maximum";
    case 6: return withoutCaching ? "Maximum without caching" : "Maximum";
    case 0xFE: return "None";
    default: return "";
    }
}

// The texts end in a newline of their own. An unknown value gives null, and callers must test for
// it before printing.
const char* accessText(uint8_t a) {
    switch (a) {
    case 0: return "Read/Write\n";
    case 2: return "ReadOnly\n";
    case 3: return "Blocked\n";
    default: return nullptr;
    }
}

// Answers 1 when the caller must stop, with the message printed and *status set to -1, and 0 when
// PI is supported, leaving *status alone. A failed query counts as not supported.
int piNotSupported(RaidManager* rm, int adapter, int* status) {
    Adapter* adapterObj = nullptr;
    if (rm->getAdapter(&adapterObj) != 0 || !adapterObj) {
        printMessage(kMsgNoAdapter, adapter);
        *status = -1;
        return 1;
    }
    uint8_t pi = 0;
    if (adapterObj->isPiSupported(&pi) != 0 || pi != 1) {
        printMessage(kMsgNewline);
        printMessage(kMsgText, "This feature is not supported on Adapter");
        printMessage(kMsgNewline);
        *status = -1;
        return 1;
    }
    return 0;
}
}  // namespace

CommandProcessor* LdPropertyCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdPropertyCp : nullptr;
}

ArrayList<unsigned short>* LdPropertyCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_SET_LDPROPERTY, TOKEN_GET_LDPROPERTY});
}

// No length is passed along, so the buffer must be large enough for the record that belongs to the
// opcode.
int LdPropertyCp::sendToController(uint32_t opcode, void* buffer, CpController* cp) {
    return ::sendDcmd(cp->getController(), opcode, buffer);
}

// Answers 0 if write back is possible now and -1 if not, after printing the reason. The battery is
// judged first on its own and then again together with the progress of each virtual drive, since a
// running operation can change the verdict.
int LdPropertyCp::checkBbuForWriteBack(CpController* cp) {
    int adapter = adapterNumber(cp);
    RaidManager* rm = raidManagerOf(cp);
    if (!rm) return -1;
    uint8_t bbu[64];
    memset(bbu, 0, sizeof bbu);
    int st = sendToController(OPC_BBU_STATUS, bbu, cp);
    if (st != 0) {
        logFirmwareFailure(kLogSource, __LINE__, OPC_BBU_STATUS, st);
        printMessage(kMsgAdapterText, adapter, "Get BBU Status Failed.");
        return -1;
    }
    // A typed view of the raw buffer, which therefore has to outlive every use of battery below.
    const BbuStatus& battery = recordAt<BbuStatus>(bbu);
    MessageCode why;
    // The null progress asks about the battery alone. The reason in why is read only when the
    // answer is no.
    if (!writeBackPossible(battery, nullptr, &why)) {
        printMessage(why);
        return -1;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (rm->getVds(&vds) == 0 && vds) {
        rm->sortVds(vds);
        for (unsigned char i = 0; i < vds->count(); ++i) {
            LdProgress progress;
            memset(&progress, 0, sizeof progress);
            // A drive whose progress cannot be read is passed over and does not block write back.
            // In the same way, an unreadable drive list leaves the battery's own verdict standing.
            if (vds->get(i)->getProgress(&progress) == 0 && !writeBackPossible(battery, &progress, &why)) {
                printMessage(why);
                return -1;
            }
        }
    }
    return 0;
}

int LdPropertyCp::process(CpController* cp, ParsedObject* parsed) {
    int adapter = adapterNumber(cp);
    auto* record = parsedRecord<LdPropParsedObject>(parsed, adapter, "ldPropPoPtr");
    if (!record) return -1;
    unsigned short command = record->getCommandToken();
    unsigned short property = record->getProperty();
    unsigned count = record->getLdCount();
    RaidManager* rm = nullptr;
    Adapter* adapterObj = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &adapterObj) != 0) return -1;
    // Support for changing the disk cache policy belongs to the adapter, so it is settled once
    // before any drive is visited. Displaying the policy does not go through this check.
    if (command == TOKEN_SET_LDPROPERTY && (property == TOKEN_DSKCACHE_EN || property == TOKEN_DSKCACHE_DIS)) {
        uint8_t supported = 1;
        if (adapterObj->isDiskCachePolicySupported(&supported) != 0) {
            printMessage(kMsgOperationFailed, adapter, "LD properties");
            return -1;
        }
        if (supported == 0) {
            printMessage(kMsgChangeSettingAdapterNot, "DiskCache Policy", adapter);
            return -1;
        }
    }
    bool all = record->getLdNumber(0) == LdParsedObject::kAll;
    const VdPreamble how = {0, kMsgVdCount, nullptr, 0, kMsgText, "No Logical drive configured.\n", -1, false};
    return withVirtualDrivesOf(
        rm, adapter, how, [&](RaidManager*, uint8_t configured, ArrayList<VirtualDisk*>* vds) -> int {
            // count was captured by reference and held the number of drives typed; for kAll the
            // configured count takes over.
            if (all) count = configured;
            removeBlockedQualified_ = false;
            int status = 0;
            bool handled = false;
            for (unsigned i = 0; i < count; ++i) {
                uint8_t number = 0;
                // A number that cannot be resolved is skipped, whereas a failed lookup below ends
                // the whole run with -1.
                if (!ldvisit::number(rm, record, all, vds, i, adapter, &number)) continue;
                VdIdOzm id(number, number, VdIdOzm::SEQUENCE_UNKNOWN);
                VirtualDisk* vd = nullptr;
                if (ldvisit::lookup(rm, &id, &vd) != 0) {
                    printMessage(kMsgFailedToGet, "VD object");
                    return -1;
                }
                // Records that at least one drive was really found, so the closing message about
                // blocked access is not printed when every number was skipped.
                handled = true;
                int end = command == TOKEN_GET_LDPROPERTY ? display(cp, record, vd, adapter, number, &status)
                                                          : change(cp, record, vd, adapter, number, &status);
                // A nonzero answer ends the walk, and is not in itself an error: the result is
                // whatever was placed in status, which may be 0.
                if (end) return status;
            }
            if (command == TOKEN_GET_LDPROPERTY) return 0;
            // A drive that qualifies for the removal ends the walk inside the loop. Arriving here
            // with handled set means that each drive found was passed over, which is explained to
            // the user and returned as 0.
            if (property == TOKEN_REMOVE_BLKACCESS && handled && !removeBlockedQualified_) {
                printMessage(kMsgText, "Access Policy is not Blocked on Vd object or SSCD is not Offline \n");
                return 0;
            }
            return status;
        });
}

int LdPropertyCp::display(CpController* cp, LdPropParsedObject* record, VirtualDisk* vd, int adapter, int number,
                          int* status) {
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    int target = ldvisit::targetOf(vd);
    uint8_t v = 0;
    int st = 0;
    // Each case that succeeds returns 0 from inside the switch. Leaving by break means that a read
    // failed with its status in st, and the common tail prints the error and ends the walk.
    switch (record->getProperty()) {
    case TOKEN_CACHE:
        if ((st = vd->getCurrentCachePolicy(&v)) != 0) break;
        printMessage(kMsgCache, adapter, number, target);
        // The policy byte packs several settings: 0x01 write back, 0x0C read ahead, 0x60 cached
        // I/O and 0x10 write cache with a bad BBU. For example, 0x15 prints WriteBack, ReadAhead,
        // Direct and "Write Cache OK if bad BBU". This is the current policy, while change() edits
        // the default one, so the two can differ.
        printMessage(kMsgText, (v & 0x01) ? "WriteBack, " : "WriteThrough, ");
        // Both read bits together mean adaptive, so that test has to come before the one for 0x04
        // alone. With neither bit, or with 0x08 alone, the text is ReadAheadNone.
        printMessage(kMsgText, (v & 0x0C) == 0x0C ? "ReadAdaptive, " : (v & 0x04) ? "ReadAhead, " : "ReadAheadNone, ");
        printMessage(kMsgText, (v & 0x60) == 0x60 ? "Cached, " : "Direct, ");
        printMessage(kMsgText, (v & 0x10) ? "Write Cache OK if bad BBU" : "No Write Cache if bad BBU");
        printMessage(kMsgNewline);
        return 0;
    case TOKEN_ACCESS: {
        uint8_t current = 0;
        // Both policies are read before anything is printed, so a failure leaves no half-finished
        // entry.
        if ((st = vd->getAccessPolicy(&v)) != 0 || (st = vd->getCurrentAccessPolicy(&current)) != 0) break;
        printMessage(kMsgAccess, adapter, number, target);
        if (const char* t = accessText(v)) printMessage(kMsgText, t);
        if (const char* t = accessText(current)) {
            printMessage(kMsgText, "Current Access Policy: ");
            printMessage(kMsgText, t);
        }
        if (!vd->isSscd()) {
            uint8_t offline = 0;
            if (vd->getSscdOffline(&offline) != 0) offline = 0;
            // The explanation appears only when the drive is blocked now (3) though its own
            // setting is something else, and the associated caching drive is offline. A failed
            // offline query was turned into 0 above, which suppresses the text.
            if (current == 3 && v != 3 && offline == 1)
                printMessage(kMsgText,
                             "Reason for difference in Access Policy: Associated Lumidex - SSD Caching "
                             "virtual drive is offline\n");
        }
        printMessage(kMsgNewline);
        return 0;
    }
    case TOKEN_DSKCACHE:
        if ((st = vd->getDiskCachePolicy(&v)) != 0) break;
        printMessage(kMsgDiskCache, adapter, number, target);
        if (v == 0) printMessage(kMsgText, "Disk's Default\n");
        else if (v == 1) printMessage(kMsgText, "Enabled\n");
        else if (v == 2) printMessage(kMsgText, "Disabled\n");
        return 0;
    case TOKEN_NAME: {
        char* name = nullptr;
        if ((st = vd->getName(&name)) != 0) break;
        char shown[16];
        // Exactly 15 bytes are copied, so the name's buffer must have that many readable. The zero
        // in the last place ends the string even if the name fills all 15.
        memcpy(shown, name, 15);
        shown[15] = 0;
        printMessage(kMsgName, adapter, number, target, shown);
        return 0;
    }
    case TOKEN_CONSISTENCY:
        if ((st = vd->getConsistent(&v)) != 0) break;
        printMessage(kMsgConsistency, number, target, v ? "Consistent" : "Inconsistent");
        return 0;
    case TOKEN_PSPOLICY: {
        Adapter* adapterObj = nullptr;
        uint8_t supported = 0, withoutCaching = 0, current = 0;
        // Lack of support holds for the whole adapter, so the walk ends here instead of repeating
        // the message for each drive.
        if (rm->getAdapter(&adapterObj) != 0 || !adapterObj || adapterObj->isPowerSavingSupported(&supported) != 0 ||
            supported != 1) {
            printMessage(kMsgText, "Adapter does not support Power savings on logical drives.\n");
            *status = -1;
            return 1;
        }
        if ((st = vd->getDefaultPowerPolicy(&v)) != 0 || (st = vd->getCurrentPowerPolicy(&current)) != 0) break;
        printMessage(kMsgNewline);
        printMessage(kMsgConsistency, number, target, " ");
        // This query only refines the wording for value 6, so its failure is not an error and
        // falls back to the plain "Maximum".
        if (adapterObj->isMaxPowerSavingWithoutCaching(&withoutCaching) != 0) withoutCaching = 0;
        printMessage(kMsgNewline);
        printMessage(kMsgNewline);
        printMessage(kMsgText, "Default power saving policy : ");
        printMessage(kMsgText, powerPolicyText(v, withoutCaching));
        printMessage(kMsgNewline);
        printMessage(kMsgText, "Current power saving policy : ");
        printMessage(kMsgText, powerPolicyText(current, withoutCaching));
        printMessage(kMsgNewline);
        printMessage(kMsgNewline);
        return 0;
    }
    case TOKEN_DSBLPI: {
        if (piNotSupported(rm, adapter, status)) return 1;
        if ((st = vd->getPi(&v)) != 0) break;
        printMessage(kMsgConsistency, number, target, "");
        printMessage(kMsgText, "PI Enabled : ");
        if (v == 0) {
            printMessage(kMsgText, " No \n ");
        } else if (v <= 7) {
            char text[32];
            snprintf(text, sizeof text, " Yes,PI with type %d\n", v);
            printMessage(kMsgText, text);
        } else if (v == 8) {
            printMessage(kMsgText, " Yes,Proprietary type\n");
        } else {
            printMessage(kMsgText, " Unknown \n");
        }
        return 0;
    }
    default:
        printMessage(kMsgInvalidOption);
        *status = -1;
        return 1;
    }
    // The drive's records could not be read.
    printMessage(kMsgFailedToGet, "VD object");
    *status = st;
    return 1;
}

int LdPropertyCp::change(CpController* cp, LdPropParsedObject* record, VirtualDisk* vd, int adapter, int number,
                         int* status) {
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    unsigned short property = record->getProperty();
    int target = ldvisit::targetOf(vd);
    bool all = record->getLdNumber(0) == LdParsedObject::kAll;

    // An adapter can forbid changes to the write cache of certain drives. That is checked before
    // beginUpdate(), so a refusal leaves the virtual drive untouched.
    if (property == TOKEN_DSKCACHE_EN || property == TOKEN_DSKCACHE_DIS) {
        Adapter* adapterObj = nullptr;
        uint8_t block = 0;
        int st = rm->getAdapter(&adapterObj);
        if (st == 0 && adapterObj) st = adapterObj->getBlockSSDWriteCacheChange(&block);
        if (st != 0 || !adapterObj) {
            printMessage(kMsgText, "Fail To Get Adapter blockSSDWriteCacheChange bit. AdpID = ");
            printMessage(kMsgNumber, adapter);
            printMessage(kMsgText, "\n");
            *status = st != 0 ? st : -1;
            return 1;
        }
        if (block) {
            ArrayList<PhysicalDevice*> drives(32);
            // Collects the physical drives behind this target. One drive with media type 1 is
            // enough to refuse the change for the whole virtual drive.
            st = rm->getArrayUsers(&drives, static_cast<uint8_t>(target));
            if (st != 0) {
                printMessage(kMsgText, "Fail To Get Pd List in LD. AdpID =");
                printMessage(kMsgNumber, adapter);
                printMessage(kMsgText, "\n");
                *status = st;
                return 1;
            }
            for (unsigned char k = 0; k < drives.count(); ++k) {
                // Preset to a value that does not match the test below, so a drive whose type is
                // not filled in does not cause a refusal.
                uint8_t media = 0xFF;
                drives.get(k)->getMediaType(&media);
                if (media == 1) {
                    printMessage(kMsgText, "Not Allowed To Change Disk Cache Policy. AdpID =");
                    printMessage(kMsgNumber, adapter);
                    printMessage(kMsgText, "\n");
                    *status = -1;
                    return 1;
                }
            }
        }
    }

    if (property == TOKEN_REMOVE_BLKACCESS) {
        uint8_t offline = 0, access = 0, current = 0;
        vd->getSscdOffline(&offline);
        vd->getAccessPolicy(&access);
        vd->getCurrentAccessPolicy(&current);
        // Only a drive that is blocked now, is not set to blocked itself and has its caching drive
        // offline qualifies. Others return 0 without a message, so the walk moves on. The three
        // values start at 0, so reads that leave them untouched do not qualify a drive.
        if (!(access != 3 && current == 3 && offline == 1)) return 0;
        removeBlockedQualified_ = true;
        // For a kAll request the argument is 1 and the success message names the adapter instead
        // of a drive. The return of 1 below then ends the walk after this single call.
        int st = vd->removeBlockedAccess(all ? 1 : 0);
        if (st != 0) printMessage(kMsgSetFailedOn, "Remove Blocked access ", adapter, number);
        else if (all) printMessage(kMsgAdapterText, adapter, "Remove Blocked access is Success");
        else printMessage(kMsgVdSetSuccess, "Remove Blocked access ", adapter, number, number);
        *status = st;
        return 1;
    }

    if (vd->beginUpdate() != 0) {
        printMessage(kMsgText, "\nbeginUpdate() failed on Vd object\n");
        *status = -1;
        return 1;
    }
    uint8_t p = 0;
    // All cache options live in this one byte, so each case below starts from the present default
    // and alters only its own bits. Writing a bare constant would reset the other options.
    vd->getDefaultCachePolicy(&p);
    const char* result = "";
    char nameResult[40];
    int st = 0;
    switch (property) {
    case TOKEN_RA:
        // Both read bits are cleared before 0x04 is set, otherwise an adaptive drive would stay
        // adaptive: 0x0D becomes 0x01 and then 0x05.
        st = vd->setDefaultCachePolicy(static_cast<uint8_t>((p & ~0x0C) | 0x04));
        result = "Read Policy to ReadAhead";
        break;
    case TOKEN_RAN:
        st = vd->setDefaultCachePolicy(static_cast<uint8_t>(p & ~0x0C));
        result = "Read Policy to NoReadAhead";
        break;
    case TOKEN_WT:
        st = vd->setDefaultCachePolicy(static_cast<uint8_t>(p & ~0x01));
        result = "Write Policy to WriteThrough";
        break;
    case TOKEN_WB:
        result = "Write Policy to WriteBack";
        // An immediate request is refused when the battery check fails, and the policy is not
        // written. Otherwise the policy is stored first and a failed check only adds a notice,
        // leaving st at 0.
        if (record->immediate == 1) {
            st = checkBbuForWriteBack(cp) != 0 ? -1 : vd->setDefaultCachePolicy(static_cast<uint8_t>(p | 0x01));
        } else {
            st = vd->setDefaultCachePolicy(static_cast<uint8_t>(p | 0x01));
            if (st == 0 && checkBbuForWriteBack(cp) != 0) printMessage(kMsgWbLater);
        }
        break;
    case TOKEN_FORCED_WB:
        // Sets write back (0x01) together with permission to cache on a bad BBU (0x10), so the
        // battery check is not made here.
        st = vd->setDefaultCachePolicy(static_cast<uint8_t>(p | 0x11));
        result = "Write Policy to Forced WriteBack";
        break;
    case TOKEN_CACHE_BADBBU:
        st = vd->setDefaultCachePolicy(static_cast<uint8_t>(p | 0x10));
        result = "Write Cache OK if bad BBU";
        break;
    case TOKEN_CACHE_BADBBU_NO:
        st = vd->setDefaultCachePolicy(static_cast<uint8_t>(p & ~0x10));
        result = "No Write Cache if bad BBU";
        break;
    case TOKEN_CIO:
        // Both bits are set because display() shows Cached only when 0x60 is complete.
        st = vd->setDefaultCachePolicy(static_cast<uint8_t>(p | 0x60));
        result = "Cache Policy to Cached";
        break;
    case TOKEN_DIO:
        st = vd->setDefaultCachePolicy(static_cast<uint8_t>(p & ~0x60));
        result = "Cache Policy to Direct";
        break;
    case TOKEN_ACCESS_RW:
        // The access values 0, 2 and 3 are the ones accessText() turns back into words.
        st = vd->setAccessPolicy(0);
        result = "Access Policy to Read/Write";
        break;
    case TOKEN_ACCESS_RO:
        st = vd->setAccessPolicy(2);
        result = "Access Policy to Read Only";
        break;
    case TOKEN_ACCESS_BLK:
        st = vd->setAccessPolicy(3);
        result = "Access Policy to Blocked";
        break;
    case TOKEN_DSKCACHE_EN:
        st = vd->setDiskCachePolicy(1);
        result = "Disk Cache Policy to Enabled";
        break;
    case TOKEN_DSKCACHE_DIS:
        st = vd->setDiskCachePolicy(2);
        result = "Disk Cache Policy to Disabled";
        break;
    case TOKEN_NAME: {
        // A missing name is replaced by an empty string, so neither setName() nor the format below
        // receives null.
        const char* name = record->getName() ? record->getName() : "";
        st = vd->setName(name);
        snprintf(nameResult, sizeof nameResult, "name to %s", name);
        // result points into nameResult and is printed after the switch, which is why the buffer
        // is declared outside this case. It has room for 31 characters of the name after "name to
        // "; snprintf cuts the rest from the message only.
        result = nameResult;
        break;
    }
    case TOKEN_CONSISTENT:
        st = vd->setConsistent(1);
        result = "target Consistent";
        break;
    case TOKEN_INCONSISTENT:
        st = vd->setConsistent(0);
        result = "target Inconsistent";
        break;
    case TOKEN_DSBLPI: {
        if (piNotSupported(rm, adapter, status)) return 1;
        st = vd->disablePi();
        if (st == 0) {
            result = "PI Disabled";
            break;
        }
        // Statuses 1 and 12 have a message of their own; anything else is logged with the opcode
        // and reported in general terms. In each case the original status is returned and the walk
        // ends.
        if (st == 1) {
            printMessage(kMsgAdapterText, adapter, "PI is not enabled on LD.");
        } else if (st == 12) {
            printMessage(kMsgAdapterText, adapter, "TargetId is invalid.");
        } else {
            logFirmwareFailure(kLogSource, __LINE__, OPC_LD_DISABLE_PI, st);
            printMessage(kMsgAdapterText, adapter, "Set PI Disable Failed.");
        }
        *status = st;
        return 1;
    }
    default:
        printMessage(kMsgInvalidOption);
        *status = -1;
        return 1;
    }
    // A setter that fails ends the walk with -1; its own status is not passed on.
    if (st != 0) {
        printMessage(kMsgAdapterSetPropertyFailed, adapter);
        *status = -1;
        return 1;
    }
    // The success message waits for endUpdate(), since a setter that succeeded does not yet mean
    // the update did. Either way the return is 0, so the remaining drives are still handled.
    st = vd->endUpdate();
    if (st == 0) printMessage(kMsgVdSetSuccess, result, adapter, number, target);
    else printMessage(kMsgSetFailedOn, result, adapter, number);
    *status = st;
    return 0;
}
