// Foreign configurations: the count, the listings as they are and after an import,
// the import and the clear, one configuration or all of them.
#include "CpMgmt/CmdPro/CfgForeignCp.h"

#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "raid/Array.h"
#include "parsers/CfgForeign.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/RmCfg.h"
#include "raid/VirtualDisk.h"

namespace {
// Counts, shows, previews, imports or clears an adapter's foreign configurations. process checks
// the security key and hands it over before it scans, and a scan request ends with the count. The
// other subcommands loop over that count, for one index or, with 255, for all. Each fetched RmCfg
// goes to showForeignConfig for printing or to checkImportConfig ahead of an import, and process
// deletes it afterwards. Imports and clears shift the remaining configurations down, so the loop
// subtracts the number already finished from its index.
CpRegistration<ForeignCfgCp> foreignCfgCpRegistration;

// An adapter with this OEM ID refuses keyKind 2, and one with a different ID refuses keyKind 1.
const uint32_t kOemAcceptingSecurityKey = 2;
// The escrow key travels NUL-terminated in a 104-byte block.
const int kMaxKeyLength = 103;

int targetOf(VirtualDisk* vd) { return (int)static_cast<VdId*>(vd->getId())->getTargetId(); }
}  // namespace

CommandProcessor* ForeignCfgCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) ForeignCfgCp : nullptr;
}

ArrayList<unsigned short>* ForeignCfgCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPFRNCFG}); }

// With check at 1 the listing also warns about too many virtual drives, unsupported levels and
// missing or outdated drives; only the preview of all configurations at once asks for that.
// process ignores the return value, so a listing that breaks off does not end the command.
int ForeignCfgCp::showForeignConfig(RmCfg* cfg, CpController* cp, uint8_t check) {
    if (!cfg) return -1;
    ArrayList<DiskGroup*>* groups = cfg->getDiskGroups();
    if (!groups) {
        printMessage(kMsgNoDiskGroups);
        return -1;
    }
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &adapter) != 0) return -1;
    bool exceeded = false;
    if (check == 1) {
        ArrayList<VirtualDisk*>* vds = cfg->getVds();
        if (!vds) {
            printMessage(kMsgNoVds);
            return -1;
        }
        uint8_t maxLds = 0;
        adapter->getMaxLdCount(&maxLds);
        if ((uint8_t)vds->count() > maxLds) {
            printMessage(kMsgTooManyVds);
            // Remembered for the virtual drives below: once the limit is exceeded, a target ID of
            // 255 is no longer reported as an unsupported level.
            exceeded = true;
        }
    }
    printMessage(kMsgGroupCount, (int)groups->count());
    int plain = 0, spanned = 0, lumidex = 0;
    for (uint8_t g = 0; g < groups->count(); ++g) {
        DiskGroup* group = groups->get(g);
        ArrayList<Array*>* arrays = nullptr;
        int st = group->getArrays(&arrays);
        if (st != 0 || !arrays) {
            printMessage(kMsgFailedToGet, "Array List");
            return st != 0 ? st : -1;
        }
        const char* label = "";
        // Points at the count for this kind of group, so that the single print below both numbers
        // the group and advances the right count. A plain, a spanned and another plain group give
        // 0, 0 and 1.
        int* counter = &plain;
        if (arrays->count() > 1) {
            label = "SPANNED ";
            counter = &spanned;
        } else {
            // An empty group ends the listing here, since the test for an SSCD drive needs the
            // first array.
            if (arrays->count() == 0) {
                printMessage(kMsgFailedToGet, "Array");
                return -1;
            }
            ArrayList<VirtualDisk*>* vds = nullptr;
            st = arrays->get(0)->getVds(&vds);
            if (st != 0) {
                printMessage(kMsgFailedToGet, "VD");
                return st;
            }
            if (vds->count() > 0 && vds->get(0)->isSscd()) {
                label = "LUMIDEX ";
                counter = &lumidex;
            }
        }
        printMessage(kMsgDiskGroup, label, (*counter)++);
        printMessage(kMsgText, group->toString().c_str());
        for (uint8_t k = 0; k < arrays->count(); ++k) {
            printMessage(kMsgSpan, (int)k);
            Array* array = arrays->get(k);
            uint8_t missing = 0;
            st = array->isRecordMissing(&missing);
            if (st != 0) return st;
            ArrayList<PhysicalDevice*>* pds = nullptr;
            // A missing span leaves pds null. Its virtual drives are still listed, which is why
            // the loop over them tests pds before using it.
            if (missing) {
                printMessage(kMsgText, "(Missing Span)\n");
            } else if ((st = array->getPds(&pds)) != 0) {
                printMessage(kMsgFailedToGet, "PD");
                return st;
            }
            ArrayList<VirtualDisk*>* vds = nullptr;
            st = array->getVds(&vds);
            if (st != 0) {
                printMessage(kMsgFailedToGet, "VD");
                return st;
            }
            for (uint8_t m = 0; m < vds->count(); ++m) {
                VirtualDisk* vd = vds->get(m);
                const char* prefix = vd->isSscd() ? "Lumidex " : "";
                if (m == 0) printMessage(kMsgVdHeading, prefix);
                int target = targetOf(vd);
                printMessage(kMsgVd, prefix, (int)m, target);
                printMessage(kMsgText, vd->toString().c_str());
                if (check != 1) continue;
                if (!exceeded && target == 255) {
                    uint8_t state = 0;
                    if (vd->getState(&state) != 0) return -1;
                    if (state != 0) printMessage(kMsgUnsupportedLevel);
                }
                uint8_t level = 0;
                if (vd->getRaidLevel(&level) != 0) return -1;
                // One unavailable drive settles the matter, hence the break: the warning appears
                // at most once per virtual drive. RAID level 1 gets the message about possibly
                // outdated data, other levels the one about missing drives.
                for (uint8_t n = 0; pds && n < pds->count(); ++n) {
                    uint8_t unavailable = 0;
                    if (pds->get(n)->isInfoUnavailable(&unavailable) != 0) return -1;
                    if (unavailable != 1) continue;
                    printMessage(level == 1 ? kMsgPossiblyOutdatedDriveData : kMsgDrivesMissing);
                    break;
                }
            }
            // pds is still null for a missing span, so the drive loop below must not be reached.
            if (missing) continue;
            printMessage(kMsgPdInfo);
            for (uint8_t n = 0; n < pds->count(); ++n) {
                PhysicalDevice* pd = pds->get(n);
                printMessage(kMsgPd, (int)n);
                uint8_t unavailable = 0;
                if (pd->isInfoUnavailable(&unavailable) != 0) return -1;
                // A drive without information is reported as missing and passed over. For the
                // others, a record that cannot be read ends the listing with its status, whereas
                // CfgDsplyCp goes on to the next drive.
                if (unavailable == 1) {
                    printMessage(kMsgPhysicalDiskMissing);
                    continue;
                }
                int unreadable = 0;
                printDriveText(adapterNumber(cp), pd, &unreadable);
                if (unreadable != 0) return unreadable;
                if (check == 1 && pd->isDataOutdated() == 1) printMessage(kMsgOutdated);
            }
        }
    }
    return 0;
}

// Searches the configuration for a virtual drive with PI and reports it through pi. A non-zero
// return means the configuration could not be examined, and process then ends the command without
// importing it. The early failures leave pi unwritten, so the caller sets it to 0 first.
int ForeignCfgCp::checkImportConfig(RmCfg* cfg, CpController* cp, uint8_t* pi) {
    if (!cfg) return -1;
    ArrayList<DiskGroup*>* groups = cfg->getDiskGroups();
    if (!groups) {
        printMessage(kMsgNoDiskGroups);
        return -1;
    }
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &adapter) != 0) return -1;
    ArrayList<VirtualDisk*>* all = cfg->getVds();
    if (!all) {
        printMessage(kMsgNoVds);
        return -1;
    }
    uint8_t maxLds = 0;
    adapter->getMaxLdCount(&maxLds);
    // Exceeding the limit only prints a message here; it does not change the return value, and the
    // import goes ahead.
    if ((uint8_t)all->count() > maxLds) printMessage(kMsgTooManyVds);
    *pi = 0;
    for (uint8_t g = 0; g < groups->count(); ++g) {
        ArrayList<Array*>* arrays = nullptr;
        int st = groups->get(g)->getArrays(&arrays);
        if (st != 0 || !arrays) {
            printMessage(kMsgFailedToGet, "Array List");
            return st != 0 ? st : -1;
        }
        for (uint8_t k = 0; k < arrays->count(); ++k) {
            ArrayList<VirtualDisk*>* vds = nullptr;
            st = arrays->get(k)->getVds(&vds);
            if (st != 0) {
                printMessage(kMsgFailedToGet, "VD");
                return st;
            }
            for (uint8_t m = 0; m < vds->count(); ++m) {
                uint8_t value = 0;
                st = vds->get(m)->getPi(&value);
                if (st != 0) return st;
                // The first virtual drive with PI decides the answer, so the rest are not read.
                if (value != 0) {
                    *pi = 1;
                    return 0;
                }
            }
        }
    }
    return 0;
}

int ForeignCfgCp::process(CpController* cp, ParsedObject* parsed) {
    auto* record = parsedRecord<ForeignCfgParsedObject>(parsed, adapterNumber(cp), "ForeignCfgParsedObject *");
    if (!record) return -1;
    int adapterNo = record->getAdapter();
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    if (!rm) {
        printMessage(kMsgText, "\nFailed to get RM instance\n");
        return -1;
    }
    rm->refresh();
    Adapter* adapter = nullptr;
    int st = rm->getAdapter(&adapter);
    if (st != 0) {
        printMessage(kMsgNoAdapter, adapterNo);
        return st;
    }
    if (!adapter) {
        printMessage(kMsgOperationFailed, adapterNo, "Foreign Config");
        return -1;
    }
    // Each return between here and setEscrowKey wipes the key text first, and a new early return
    // has to do the same. After setEscrowKey the wipe comes before the status test, so it covers
    // success and failure alike.
    string key = record->getKeyText();
    uint32_t oem = 0;
    adapter->getOemId(&oem);
    // A key longer than its block is refused before anything reaches the controller.
    if ((record->keyKind == 1 && oem != kOemAcceptingSecurityKey) ||
        (record->keyKind == 2 && oem == kOemAcceptingSecurityKey) || key.length() > kMaxKeyLength) {
        wipeKeyText(key);
        printMessage(kMsgText, "Invalid input\n");
        return -1;
    }
    uint8_t encryption = 0, keyAssigned = 0, keyFailed = 0;
    adapter->isEncryptionSupported(&encryption);
    // Without encryption support both key flags stay 0. They serve only to explain a failed import
    // further down.
    if (encryption == 1) {
        adapter->isSecurityKeyAssigned(&keyAssigned);
        adapter->isSecurityKeyFailed(&keyFailed);
    }
    uint8_t importAll = 0;
    st = adapter->isForeignImportAllSupported(&importAll);
    if (st != 0) {
        wipeKeyText(key);
        printMessage(kMsgOperationFailed, adapterNo, "Foreign Config");
        return st;
    }
    if (key.length() > 0) {
        if (encryption != 1) {
            wipeKeyText(key);
            printMessage(kMsgEncryptionDisabled, adapterNo);
            return -1;
        }
        st = adapter->setEscrowKey(key);
        wipeKeyText(key);
        if (st != 0) {
            printMessage(kMsgEscrowFailed, adapterNo);
            return st;
        }
        // The adapter is fetched again after this refresh, so the code below does not rely on the
        // pointer obtained before it.
        rm->refresh();
        if (rm->getAdapter(&adapter) != 0 || !adapter) {
            printMessage(kMsgNoAdapter, adapterNo);
            return -1;
        }
    }
    int count = rm->scanForeignConfig();
    if (count == -1) return -1;
    // Having nothing to work on is a success for every subcommand, import and clear included.
    if (count == 0) {
        printMessage(kMsgThereNoForeignConfiguration, adapterNo);
        return 0;
    }
    unsigned short sub = record->getSubCommand();
    if (sub == TOKEN_SCAN) {
        printMessage(kMsgThereForeignConfigurationS, count, adapterNo);
        return 0;
    }
    uint8_t index = record->getConfigIndex();
    // 255 stands for all configurations and skips the range test. With a count of 3, the other
    // accepted values are 0 to 2.
    if (index != 255 && index >= count) {
        printMessage(kMsgNoSuchConfig, (int)index, adapterNo);
        return -1;
    }
    // One request for everything needs both the adapter's support and no chosen index. Without
    // that support, an import or preview of all goes through the loop one configuration at a time.
    bool allAtOnce = importAll == 1 && index == 255;
    int status = 0;
    int done = 0;  // configurations this command imported or cleared; the firmware renumbers the rest
    for (int i = 0; i < count; ++i) {
        if (index != 255 && i != index) continue;
        // With three configurations that all import, i runs 0, 1, 2 while done is 0, 1, 2, so the
        // firmware is asked for index 0 each time. If the first one fails, done stays 0 and the
        // second is asked for as 1. Messages keep using i, the number from before the command.
        uint8_t fwIndex = (uint8_t)(i - done);
        RmCfg* cfg = nullptr;
        if (sub == TOKEN_DISPLAY) {
            // The last argument selects the view: 0 gives the configuration as it stands, 1 as it
            // would be after an import. A failed fetch ends the display at once, whereas the
            // previews go on to the next round.
            st = rm->getForeignConfig(&cfg, (uint8_t)i, 0);
            if (st != 0) {
                printMessage(kMsgFailedGetForeignConfiguration, i, adapterNo);
                return st;
            }
            printMessage(kMsgShow, i, adapterNo);
            showForeignConfig(cfg, cp, 0);
            delete cfg;
            status = 0;
        } else if (sub == TOKEN_PREVIEW && allAtOnce) {
            st = rm->getForeignConfig(&cfg, 255, 1);
            status = st;
            if (st != 0) {
                printMessage(kMsgGetAllFailed, adapterNo);
                continue;
            }
            printMessage(kMsgShowAll, adapterNo);
            showForeignConfig(cfg, cp, 1);
            delete cfg;
            PdList* left = new (std::nothrow) PdList(4);
            // The drives returned in left are printed by enclosure and slot, each followed by the
            // conflict message. If the allocation or the query fails, this part is left out and
            // status does not change.
            if (left && rm->previewForeignConfig(left) == 0) {
                for (uint8_t d = 0; d < left->count(); ++d) {
                    uint16_t encl = 0;
                    uint8_t slot = 0;
                    if (left->get(d)->getEnclosureId(&encl) != 0 || left->get(d)->getSlotNumber(&slot) != 0) continue;
                    printMessage(kMsgEnclSlot, formatEnclosureId(encl), (int)slot);
                    printMessage(kMsgConflict);
                }
            }
            delete left;
            break;
        } else if (sub == TOKEN_PREVIEW) {
            // A preview removes nothing, so i needs no correction here.
            st = rm->getForeignConfig(&cfg, (uint8_t)i, 1);
            status = st;
            if (st != 0) {
                printMessage(kMsgFailedGetForeignConfiguration, i, adapterNo);
                continue;
            }
            printMessage(kMsgShowAfterImport, i, adapterNo);
            showForeignConfig(cfg, cp, 0);
            delete cfg;
        } else if (sub == TOKEN_IMPORT) {
            // This index must match the one given to importForeignConfig below, so that the
            // configuration examined is the one imported.
            st = rm->getForeignConfig(&cfg, allAtOnce ? 255 : fwIndex, 1);
            if (st != 0) {
                status = st;
                printMessage(kMsgGetAllFailed, adapterNo);
                continue;
            }
            uint8_t pi = 0;
            st = checkImportConfig(cfg, cp, &pi);
            delete cfg;
            if (st != 0) return st;
            uint8_t piSupported = 0;
            // A failed support query counts as no support. This only prints a message; the import
            // request is still sent, and its status decides the outcome.
            if (pi && (adapter->isPiSupported(&piSupported) != 0 || !piSupported))
                printMessage(kMsgText, "Controller is unable to import PI enable foreign configuration \n");
            st = rm->importForeignConfig(allAtOnce ? 255 : fwIndex);
            status = st;
            // -2 counts as imported: done advances and the success message is followed by the one
            // about the operating system, while status keeps -2.
            if (st != 0 && st != -2) {
                if (encryption == 1) {
                    // A failed key is reported ahead of an unassigned one, so at most one of these
                    // two explanations appears.
                    if (keyFailed == 1) printMessage(kMsgLockKeyFailed, adapterNo);
                    else if (keyAssigned == 0) printMessage(kMsgNoSecurityKey);
                }
                if (allAtOnce) printMessage(kMsgImportAllFailed, adapterNo);
                else printMessage(kMsgImportFailed, i, adapterNo);
            } else {
                ++done;
                if (allAtOnce) printMessage(kMsgImportedAll, adapterNo);
                else printMessage(kMsgImported, i, adapterNo);
                if (st == -2) printMessage(kMsgOsFailed);
            }
            if (allAtOnce) break;
        } else if (sub == TOKEN_CLEAR) {
            // There is no single request for clearing everything, so 255 clears one configuration
            // per round. done advances only on status 0, which keeps fwIndex in step with what is
            // left.
            st = rm->clearForeignConfig(fwIndex);
            status = st;
            if (st != 0) {
                printMessage(kMsgFailedClearForeignConfiguration, i, adapterNo);
            } else {
                printMessage(kMsgForeignConfigurationClearedController, i, adapterNo);
                ++done;
            }
        } else {
            return -1;
        }
    }
    // Holds the status of the last round handled; failures in earlier rounds show only in their
    // messages.
    return status;
}
