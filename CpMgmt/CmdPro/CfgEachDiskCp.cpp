// One RAID 0 virtual drive per configurable drive.
#include "CpMgmt/CmdPro/CfgEachDiskCp.h"

#include <cstdio>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "parsers/CfgAdd.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "util/CtPrint.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/UnConfiguredVd.h"
#include "raid/VdIdOzm.h"

namespace {
// Builds RAID 0 virtual drives on the unconfigured drives that qualify, one per drive. process
// checks the request against the adapter, then walks the unconfigured list and calls
// createRaid0OnDrive, which may wake the drive through spinUpDrive before it fills in a new
// virtual drive and passes it to the RaidManager. A success changes the list, so process
// refreshes, fetches it anew and starts again at index 0; a failed creation only moves it on to
// the next entry.
CpRegistration<CfgEachDiskCp> cfgEachDiskCpRegistration;

// Passes two integers whatever the format holds; one with a single %d ignores the second, hence
// the 0 given for the empty-list message.
void printLine(const char* format, int a, int b) {
    char text[160];
    snprintf(text, sizeof text, format, a, b);
    printString(apstring(text));
}
}  // namespace

CommandProcessor* CfgEachDiskCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) CfgEachDiskCp : nullptr;
}

ArrayList<unsigned short>* CfgEachDiskCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_ADPCFGEACHDSKRAID0});
}

int CfgEachDiskCp::spinUpDrive(PhysicalDevice* pd) {
    uint16_t power = 0;
    int st = pd->getPowerState(&power);
    if (st != 0) return st;
    // State 0 needs no spin-up and returns without a message; any other value leads to one.
    if (power == 0) return 0;
    uint16_t encl = 0;
    uint8_t slot = 0;
    // Both values only feed the messages, so their read status does not stop the spin-up.
    pd->getEnclosureId(&encl);
    pd->getSlotNumber(&slot);
    printMessage(kMsgSpinningUp, formatEnclosureId(encl), (int)slot);
    st = pd->spinUp();
    if (st != 0) {
        printMessage(kMsgDeviceEnclosureSlotFailed, formatEnclosureId(encl), (int)slot);
        return st;
    }
    printMessage(kMsgSpunUp, formatEnclosureId(encl), (int)slot);
    return 0;
}

int CfgEachDiskCp::createRaid0OnDrive(CpController* cp, CfgAddParsedObject* record, RaidManager* rm,
                                      PhysicalDevice* pd) {
    int n = adapterNumber(cp);
    UnCfgdVdOnFreshPd* vd = UnCfgdVdOnFreshPd::create(cp->getController());
    if (!vd) return -1;
    ArrayList<PdList*>* spans = new (std::nothrow) ArrayList<PdList*>(4);
    PdList* span = new (std::nothrow) PdList(4);
    // Each exit below goes through done, which frees both lists, the VdId and the virtual drive.
    // It also serves a failed allocation, because deleting a null pointer has no effect.
    auto done = [&](int status) {
        delete span;
        delete spans;
        delete vd->getVdId();
        delete vd;
        return status;
    };
    if (!spans || !span) return done(-1);
    vd->setRaidType(RAID_TYPE_0);
    vd->getCandidateDrives(nullptr);
    if (!vd->canAddDrive(pd) || !vd->canAddToSpan(pd)) return done(38);
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0) {
        printMessage(kMsgNoAdapter, n);
        return done(-1);
    }
    uint8_t spinFirst = 0;
    // A failed query counts as no support, and the drive is then configured without a spin-up.
    if (adapter->isSpinUpBeforeConfigSupported(&spinFirst) == 0 && spinFirst) {
        int st = spinUpDrive(pd);
        if (st != 0) return done(st);
    }
    // 255 marks a strip size that was not given; if it is still there after the call, setStripSize
    // is skipped and vd keeps its own value.
    uint8_t code = 255;
    if (getStripSizeCode(record, &code) == 3) return done(3);
    if (code != 255) vd->setStripSize(code);
    span->add(pd);
    spans->add(span);
    *vd->spanListSlot() = spans;
    vd->setDrivesPerSpan(1);
    setCachePolicies(record, vd);
    uint8_t enc = record->getEncryptionType();
    // Type 3 is stored as 1, 255 leaves the setting untouched, and other values pass through
    // unchanged.
    if (enc != 255) vd->setSecure(enc == 3 ? 1 : enc);
    uint8_t media = 0;
    pd->getMediaType(&media);
    // Set afresh for this drive before applySsdWriteCacheBlock, so that the previous drive's value
    // does not carry over.
    anyDriveSsd_ = media == 1 ? 1 : 0;
    int st = applySsdWriteCacheBlock(adapter, vd);
    if (st != 0) return done(st);
    vd->setPi(record->getEnablePi() ? 8 : 0);
    // The coerced size is only the starting value: computeSize runs with it in place, and its
    // result replaces it before addVd.
    uint64_t size = 0, computed = 0;
    pd->getCoercedSize(&size);
    vd->setSize(size);
    st = vd->computeSize(&computed);
    if (st != 0) return done(st);
    vd->setSize(computed);
    st = rm->addVd(vd);
    // With -2 neither the created message nor the cache association follows, although process
    // still counts the drive as configured.
    if (st == 0 && vd->getVdId()) {
        uint8_t number = vd->getVdId()->getNumber();
        printMessage(kMsgCreatedVd, n, (int)number);
        if (record->assignToCache) associateWithLumidex(cp, number, record, rm);
    }
    spans->remove(0);
    return done(st);
}

int CfgEachDiskCp::process(CpController* cp, ParsedObject* parsed) {
    int n = adapterNumber(cp);
    auto* record = parsedRecord<CfgAddParsedObject>(parsed, n, "CfgAddParsedObject *");
    if (!record) return -1;
    raidManager_ = raidManagerOf(cp, n);
    if (!raidManager_) return -1;
    if (raidManager_->refresh() != 0) return -1;
    Adapter* adapter = nullptr;
    if (raidManager_->getAdapter(&adapter) != 0) {
        printMessage(kMsgNoAdapter, n);
        return -1;
    }
    // This test and checkPiSupport judge the request as a whole, so they run before any drive has
    // been changed.
    if (!encryptionTypeFits(adapter, record)) return -1;
    uint8_t policy = record->getPowerPolicy();
    PdList* drives = nullptr;
    int st = raidManager_->getUnconfiguredPds(&drives);
    if (st != 0) {
        printMessage(kMsgOperationFailed, n, "to get unconfig pd list");
        return st;
    }
    if (!drives) {
        printMessage(kMsgOperationFailed, n, "creating pdListPtr");
        return 12;
    }
    if (drives->count() == 0) {
        printLine("\nThere is no configurable physical drive available on adapter %d.\n", n, 0);
        return 12;
    }
    uint8_t yes = 0, nonPi = 0;
    st = raidManager_->canCreateArray(&yes, &nonPi);
    if (st != 0) {
        printMessage(kMsgOperationFailed, n, "configuration");
        return st;
    }
    st = checkPiSupport(adapter, record);
    if (st != 0) return st;
    int configured = 0;
    st = 0;
    // The header has no increment because i moves only past a drive that was skipped or failed.
    // With drives A, B and C where A fails, i becomes 1 and B is configured; the walk then
    // restarts at 0, so A is tried again before C.
    for (unsigned char i = 0; drives && i < drives->count();) {
        PhysicalDevice* pd = drives->get(i);
        uint8_t ok = 0;
        // A drive whose state cannot be read is passed over, never asked again in this pass.
        if (!pd || pd->isConfigurable(&ok) != 0 || !ok) {
            ++i;
            continue;
        }
        if (record->getEnablePi()) {
            uint16_t eligible = 0;
            // One ineligible drive, or a failed query, ends the whole command with -1; drives
            // configured earlier in the loop stay configured.
            if (pd->isPiEligible(&eligible) != 0) return -1;
            if (!eligible) {
                printMessage(kMsgText, "PD Doesn't support PI\n");
                return -1;
            }
        }
        uint16_t encl = 0;
        uint8_t slot = 0, media = 0;
        pd->getEnclosureId(&encl);
        pd->getSlotNumber(&slot);
        pd->getMediaType(&media);
        // Policies 2 and 6 are refused for media type 1, which createRaid0OnDrive takes as SSD.
        // Only this drive is passed over.
        if (media == 1 && (policy == 2 || policy == 6)) {
            char text[160];
            snprintf(text, sizeof text, "Invalid power savings level input for physical device at Encl-%d:Slot-%d.\n",
                     encl, slot);
            printMessage(kMsgText, text);
            ++i;
            continue;
        }
        st = createRaid0OnDrive(cp, record, raidManager_, pd);
        // -2 counts as configured: the drive enters the total, and the message about the operating
        // system is added.
        if (st != 0 && st != -2) {
            printLine("Failed to configure physical device at Encl-%d:Slot-%d.\n", encl, slot);
            ++i;
            continue;
        }
        printLine("Configured physical device at Encl-%d:Slot-%d.\n", encl, slot);
        if (st == -2) printMessage(kMsgOsFailed);
        ++configured;
        raidManager_->refresh();
        if (raidManager_->getUnconfiguredPds(&drives) != 0 || !drives) break;
        // With no drives left there is nothing to ask, and st keeps the 0 or -2 of the last
        // creation.
        if (drives->count() > 0) {
            st = raidManager_->canCreateArray(&yes, &nonPi);
            if (st != 0) break;
        }
        i = 0;
    }
    printLine("\n%d physical devices are Configured on adapter %d.\n", configured, n);
    // This is the last status set in the loop; the printed count tells how many drives succeeded.
    return st;
}
