// Virtual-drive creation on new drives or on the free space of a disk group.
#include "CpMgmt/CmdPro/LdAddCp.h"

#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "raid/Array.h"
#include "parsers/CfgAdd.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "util/EnclSlotId.h"
#include "util/Logger.h"
#include "raid/OzmData.h"
#include "util/NumText.h"
#include "raid/PhysicalDevice.h"
#include "raid/UnConfiguredVd.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include "CpMgmt/CmdPro/PdDriveWalk.h"
#include "ctrl/Dcmd.h"

namespace {
CpRegistration<LdAddCp> ldAddCpRegistration;


// Exit status of each span-check status 1 to 12.
const int kSpanCheckStatus[13] = {0, 11, 38, 3, 3, 3, 3, 3, 3, 9, 3, 3, 3};

const int kSpinUpBusy = 85;
const int kSpinUpOther = 86;

uint8_t raidType(uint8_t level) {
    switch (level) {
    case 0: return RAID_TYPE_0;
    case 1: return RAID_TYPE_1;
    case 5: return RAID_TYPE_5;
    case 6: return RAID_TYPE_6;
    case 10: return RAID_TYPE_10;
    case 50: return RAID_TYPE_50;
    case 60: return RAID_TYPE_60;
    default: return RAID_TYPE_NONE;
    }
}

bool isShielded(uint16_t state) { return state == 0x80 || state == 0x82 || state == 0x90; }

bool contains(ArrayList<uint8_t>* list, uint8_t v) {
    for (unsigned char i = 0; list && i < list->count(); ++i)
        if (list->get(i) == v) return true;
    return false;
}

int spanCheckFailure(int s) {
    // Span-check statuses 1 to 12 print the messages from 0x35051 on.
    printMessage(kMsgMixConfiguredUnconfiguredDrives + s - 1);
    return s >= 1 && s <= 12 ? kSpanCheckStatus[s] : s;
}

// Status -2 or -3 of a creation step kept until the run ends.
int creationResult(int st, int* kept) {
    if (st == -2) {
        printMessage(kMsgOsFailed);
        if (*kept == 0) *kept = -2;
        return 0;
    }
    if (st == -3) {
        if (*kept == 0) *kept = -1;
        return 0;
    }
    return st;
}

}  // namespace

// ---- ConfigurationCp ----

#define CFG_GETTER(name, field) \
    int ConfigurationCp::name(CfgParsedObject* r, uint8_t* out) { \
        if (!r) return -1; \
        *out = r->field(); \
        return 0; \
    }
CFG_GETTER(getWritePolicy, getWritePolicy)
CFG_GETTER(getReadPolicy, getReadPolicy)
CFG_GETTER(getIoPolicy, getIoPolicy)
CFG_GETTER(getBadBbuCaching, getBadBbuCaching)
CFG_GETTER(getEncryptionType, getEncryptionType)
#undef CFG_GETTER

int ConfigurationCp::getPowerPolicy(CfgParsedObject* r, uint8_t* out) {
    if (!r) {
        *out = 255;
        return -1;
    }
    *out = r->getPowerPolicy();
    return 0;
}

int ConfigurationCp::getStripSizeCode(CfgParsedObject* r, uint8_t* out) {
    if (!r) return -1;
    unsigned kb = r->getStripSize();
    *out = 255;
    if (kb == 0 || kb == 0xFFFF) return 0;
    if (kb & (kb - 1)) return 3;
    uint8_t code = 1;
    while (kb > 1) {
        kb >>= 1;
        ++code;
    }
    *out = code;
    return 0;
}

void ConfigurationCp::setCachePolicies(CfgParsedObject* r, UnConfiguredVd* vd) {
    uint8_t v = 0;
    if (getWritePolicy(r, &v) == 0 && v != 255) vd->setWritePolicy(v);
    if (getReadPolicy(r, &v) == 0 && v != 255) vd->setReadPolicy(v);
    if (getIoPolicy(r, &v) == 0 && v != 255) vd->setIoPolicy(v);
    if (getBadBbuCaching(r, &v) == 0 && v != 255) vd->setCachedBadBbu(v);
}

int ConfigurationCp::applySsdWriteCacheBlock(Adapter* adapter, UnConfiguredVd* vd) {
    uint8_t block = 0;
    int st = adapter->getBlockSSDWriteCacheChange(&block);
    if (st != 0) {
        printMessage(kMsgText, "Fail To Get Adapter blockSSDWriteCacheChange bit.");
        printMessage(kMsgNewline);
        return st;
    }
    uint32_t oem = 0;
    adapter->getOemId(&oem);
    if (oem != 7 && block && anyDriveSsd_) vd->setDiskCachePolicy(0);
    return 0;
}

bool ConfigurationCp::encryptionTypeFits(Adapter* adapter, CfgAddParsedObject* record) {
    uint32_t oem = 0;
    adapter->getOemId(&oem);
    uint8_t enc = record->getEncryptionType();
    if ((enc == 3 && oem != 2) || ((enc == 1 || enc == 2) && oem == 2)) {
        printMessage(kMsgText, "Invalid input\n");
        return false;
    }
    return true;
}

int ConfigurationCp::checkPiSupport(Adapter* adapter, CfgAddParsedObject* record) {
    uint8_t pi = 0;
    int st = adapter->isPiSupported(&pi);
    if (st != 0) return st;
    if (record->getEnablePi() && !pi) {
        printMessage(kMsgText, "Adapter Doesn't support PI\n");
        return -1;
    }
    return 0;
}

int ConfigurationCp::applyPowerRules(Adapter* adapter, uint8_t* policy) {
    uint8_t p = *policy, vdSaving = 0, noCaching = 0, mfg = 0;
    adapter->isPowerSavingSupported(&vdSaving);
    adapter->isMaxPowerSavingWithoutCaching(&noCaching);
    adapter->getDefaultPowerSavingOptions(&mfg);
    if (!vdSaving && (p <= 6 || p == 254)) {
        printMessage(kMsgText, "Adapter does not support Power savings on logical drives.\n");
        return -1;
    }
    if (mfg != 0xFF && (mfg & 0x08) && p != 25) {
        printMessage(kMsgText, "Power savings level cannot be selected on per logical drive basis.\n");
        return -1;
    }
    if ((mfg & 0x10) && (p == 2 || p == 6)) {
        printMessage(kMsgText, "Maximum power saving on logical drives is not allowed\n");
        return -1;
    }
    if (!noCaching && p == 6) {
        printMessage(kMsgText, "Invalid power savings level input.\n");
        return -1;
    }
    if (!noCaching && p == 2) p = 6;
    if (p == 25) p = vdSaving ? 0 : 254;
    *policy = p;
    return 0;
}

int ConfigurationCp::associateWithLumidex(CpController* cp, uint8_t vdNumber, CfgAddParsedObject* record,
                                          RaidManager* rm) {
    if (!record || !rm) return -1;
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0) return -1;
    uint8_t supported = 0;
    if (adapter->isLumidexSupported(&supported) != 0) return -1;
    if (!supported) {
        printMessage(kMsgText, "Lumidex is not supported \n");
        return -1;
    }
    uint8_t manual = 0;
    if (adapter->isSSCDManualAssociationSupported(&manual) != 0 || !manual) {
        printMessage(kMsgText, "Vd association is not supported \n");
        return -1;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    VirtualDisk* cacheVd = nullptr;
    if (rm->getVds(&vds) == 0 && vds) {
        rm->sortVds(vds);
        for (unsigned char i = 0; i < vds->count() && !cacheVd; ++i)
            if (vds->get(i) && vds->get(i)->isSscd()) cacheVd = vds->get(i);
    }
    uint16_t cacheCount = 0;
    if (!cacheVd || adapter->getSSCDCount(&cacheCount) != 0 || cacheCount == 0) {
        printMessage(kMsgText, "Failed to associate the VD as there is no Lumidex\n");
        return -1;
    }
    VdId* cacheId = static_cast<VdId*>(cacheVd->getId());
    TargetIdList* map = nullptr;
    if (rm->getLdCacheMap(&map, static_cast<uint8_t>(cacheId->getTargetId())) != 0 || !map) return 1;
    ArrayList<uint8_t> ids(4);
    for (uint32_t i = 0; i < map->count && i < 255; ++i) ids.add(map->id(i));
    delete[] reinterpret_cast<uint8_t*>(map);
    if (!rm->vdExists(vdNumber, 1)) {
        printMessage(kMsgVdMissing, (int)record->getAdapter(), (int)vdNumber);
        return -1;
    }
    if (!contains(&ids, vdNumber)) ids.add(vdNumber);
    uint32_t n = ids.count();
    uint32_t length = n * 12 > 11 + n ? n * 12 : 11 + n;
    uint8_t* block = new (std::nothrow) uint8_t[length]();
    if (!block) return -1;
    wrU32(block, n * 12);
    wrU32(block + 4, n);
    for (uint32_t i = 0; i < n; ++i) block[11 + i] = ids.get(static_cast<unsigned char>(i));
    int st = sendDcmd(cp->getController(), OPC_LD_CACHE_MAP_SET, block, length, 255);
    delete[] block;
    printMessage(kMsgText, st == 0 ? "Successfully assigned VD to Cache  \n" : "Association failed ! \n");
    return st;
}

// ---- LdAddCp ----

CommandProcessor* LdAddCp::create(unsigned short variant) {
    return variant == 0 ? new (std::nothrow) LdAddCp : nullptr;
}

ArrayList<unsigned short>* LdAddCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_ADPCFGADD, TOKEN_ADPCFGSPANADD});
}

LdAddCp::~LdAddCp() { freeSpanDrives(); }

void LdAddCp::freeSpanDrives() {
    deleteAll(spanDrives_);
    spanDrives_ = nullptr;
}

int LdAddCp::buildSpanDriveLists(CpController* cp, CfgAddParsedObject* record) {
    freeSpanDrives();
    allDrivesSsd_ = anyDriveSsd_ = 0;
    ArrayList<PdIdList*>* arrays = record->getDriveArrays();
    if (!arrays || arrays->count() == 0) return -1;
    spanDrives_ = new (std::nothrow) SpanLists(4);
    if (!spanDrives_) {
        printMessage(kMsgNoMemory, "Pd List");
        return -1;
    }
    unsigned previous = 0;
    for (unsigned char a = 0; a < arrays->count(); ++a) {
        PdIdList* wanted = arrays->get(a);
        PdList* list = new (std::nothrow) PdList(4);
        if (!list) {
            printMessage(kMsgNoMemory, "Pd List");
            return -1;
        }
        spanDrives_->add(list);
        if (a > 0 && wanted->count() != previous) return 9;
        previous = wanted->count();
        bool ssdSeen = false, allSsd = true;
        unsigned short missingEncl = 0;
        unsigned char missingSlot = 0;
        for (unsigned char k = 0; k < wanted->count(); ++k) {
            PhysicalDevice* pd = nullptr;
            unsigned short encl = 0;
            int st = findDrive(this, cp, raidManager_, wanted->get(k)->getEnclosureId(), wanted->get(k)->getSlot(), &pd,
                               &encl);
            if (st != 0) return st;
            if (!pd) {
                missingEncl = encl;
                missingSlot = wanted->get(k)->getSlot();
                break;
            }
            uint16_t state = 0;
            pd->getState(&state);
            if (isShielded(state)) {
                printMessage(kMsgText, "Cannot create configuration with disks in Shielded state. \n");
                return -1;
            }
            // Solid-state only as read: a drive whose information cannot be read is none.
            uint8_t media = 0;
            if (pd->getMediaType(&media) == 0 && media == 1) ssdSeen = true;
            else allSsd = false;
            list->add(pd);
        }
        if (list->count() < wanted->count()) {
            printMessage(kMsgNotDisk, formatEnclosureId(missingEncl), (int)missingSlot);
            return 12;
        }
        if (ssdSeen) anyDriveSsd_ = 1;
        allDrivesSsd_ = allSsd && list->count() > 0 ? 1 : 0;
    }
    return 0;
}

int LdAddCp::waitForSpinUp(CpController*, CfgAddParsedObject*, SpanLists* spans) {
    bool announced = false;
    uint32_t down = 0;
    for (int poll = 1;; ++poll) {
        uint32_t up = 0, collected = down;
        int st = raidManager_->spinUpDrives(spans, &up, &collected);
        if (poll == 1 || collected) down = collected;
        if (st == 0) {
            if (down == 0) return 0;
            if (up == down) {
                printMessage(kMsgSpinUpDone, (int)up);
                return 0;
            }
            printMessage(kMsgSpinUpPartial, (int)up, (int)down);
            printMessage(kMsgSpinUpFailed);
            return -1;
        }
        if (st == kSpinUpBusy) {
            if (!announced) printMessage(kMsgSpinUpStart);
            announced = true;
            printMessage(kMsgSpinUpProgress, (int)down, (int)up);
        } else if (st == kSpinUpOther) {
            printMessage(kMsgSpinUpOther);
        } else {
            printMessage(kMsgSpinUpFailed);
            return st;
        }
        // The wait is bounded: a controller that stays busy ends the creation.
        if (poll >= MAX_SPIN_UP_POLLS) {
            printMessage(kMsgSpinUpFailed);
            return st;
        }
    }
}

int LdAddCp::createVdOnNewDrives(CpController* cp, CfgAddParsedObject* record, VdId** out) {
    if (!record) return -1;
    int n = adapterNumber(cp);
    Adapter* adapter = nullptr;
    if (raidManager_->getAdapter(&adapter) != 0) return -1;
    ArrayList<uint8_t>* levels = nullptr;
    int st = adapter->getSupportedRaidLevels(&levels);
    if (st != 0) return st;
    uint8_t piSupported = 0;
    st = adapter->isPiSupported(&piSupported);
    if (st != 0) {
        delete levels;
        return st;
    }
    uint8_t type = raidType(record->getRaidLevel());
    bool offered = contains(levels, type);
    delete levels;
    if (!offered) return 30;

    ArrayList<PdIdList*>* arrays = record->getDriveArrays();
    // A record of the automatic configuration names no array: sized from the drives chosen.
    if (!arrays && (!spanDrives_ || spanDrives_->count() == 0)) return -1;
    uint8_t perSpan = arrays ? arrays->get(0)->count() : spanDrives_->get(0)->count();
    UnCfgdVdOnFreshPd* vd = UnCfgdVdOnFreshPd::create(cp->getController());
    if (!vd) return -1;
    ArrayList<PdList*>* spans = new (std::nothrow) ArrayList<PdList*>(4);
    auto done = [&](int status) {
        deleteAll(spans);
        delete vd;
        return status;
    };
    if (!spans) return done(-1);
    vd->getCandidateDrives(nullptr);
    ArrayList<uint8_t>* allowed = nullptr;
    st = vd->allowedRaidTypes(&allowed);
    if (st != 0 && !allowed) return done(30);
    bool ok = contains(allowed, type);
    delete allowed;
    if (!ok) return done(30);
    vd->setRaidType(type);
    uint8_t minPds = 0, maxPds = 0;
    if (adapter->getMaxPdsForRaidLevel(&maxPds, type) != 0 || adapter->getMinPdsForRaidLevel(&minPds, type) != 0 ||
        perSpan > maxPds || perSpan < minPds)
        return done(3);
    vd->setDrivesPerSpan(perSpan);

    uint8_t encryption = record->getEncryptionType() == 3 ? 1 : record->getEncryptionType();
    bool shortSpan = false;
    *vd->spanListSlot() = spans;
    for (unsigned char a = 0; a < spanDrives_->count(); ++a) {
        PdList* drives = spanDrives_->get(a);
        PdList* span = new (std::nothrow) PdList(4);
        if (!span) return done(-1);
        spans->add(span);
        for (unsigned char k = 0; k < drives->count(); ++k) {
            PhysicalDevice* pd = drives->get(k);
            if (record->getEnablePi()) {
                uint16_t eligible = 0;
                if (pd->isPiEligible(&eligible) != 0) return done(1);
                if (!eligible) continue;
            }
            // The span being filled is the last list; it must accept the drive.
            bool fits = vd->canAddDrive(pd) && vd->canAddToSpan(pd);
            if (!fits) break;
            uint16_t secured = 0;
            if (pd->isSecured(&secured) == 0 && secured == 1 && encryption != 1 && !record->force) {
                printMessage(kMsgSecuredDrive, n);
                break;
            }
            span->add(pd);
        }
        if (span->count() < drives->count()) shortSpan = true;
    }
    if (shortSpan) {
        printMessage(kMsgOperationFailed, n, "configuration");
        return done(3);
    }
    st = waitForSpinUp(cp, record, spanDrives_);
    if (st != 0) return done(st);

    uint8_t code = 255;
    st = getStripSizeCode(record, &code);
    if (st == 3) return done(3);
    if (code != 255) vd->setStripSize(code);
    setCachePolicies(record, vd);
    st = applySsdWriteCacheBlock(adapter, vd);
    if (st != 0) return done(st);
    if (record->getEncryptionType() != 255) vd->setSecure(encryption);

    uint64_t max = 0, size = 0;
    st = vd->getMaxSize(&max);
    if (st != 0) return done(st);
    size = max;
    if (record->getSizes()->count() > 0) {
        size = *record->getSizes()->get(0);
        if (size > max) return done(13);
    }
    vd->setSize(size);
    uint64_t computed = 0;
    st = vd->computeSize(&computed);
    if (st != 0) return done(st);
    vd->setSize(computed);

    uint8_t mfg = 0;
    st = adapter->getDefaultPowerSavingOptions(&mfg);
    if (st != 0) {
        printMessage(kMsgText, "\nFailed to read MFC default data from adapter\n");
        logFirmwareFailure("CpMgmt/CmdPro/LdAddCp", __LINE__, OPC_MFG_DEFAULTS_GET, st);
        return done(-1);
    }
    uint8_t policy = record->getPowerPolicy();
    if (applyPowerRules(adapter, &policy) != 0) return done(-1);
    vd->setPowerPolicy(policy);
    vd->setPi(record->getEnablePi() ? 8 : 0);

    st = raidManager_->addVd(vd);
    *out = vd->getVdId();
    if (st == 0 && *out) {
        uint8_t number = (*out)->getNumber();
        printMessage(kMsgCreatedVd, n, (int)number);
        if (record->assignToCache && associateWithLumidex(cp, number, record, raidManager_) != 0) st = -3;
    }
    return done(st);
}

int LdAddCp::createVdOnFreeSpace(CpController* cp, CfgAddParsedObject* record, DiskGroup* group, VdId** out,
                                 uint8_t sizeIndex, uint8_t afterVd) {
    if (!record) return -1;
    int n = adapterNumber(cp);
    ArrayList<Array*>* arrays = nullptr;
    int st = group->getArrays(&arrays);
    if (st != 0) return st;
    if (!arrays) return 3;
    if (arrays->count() == 0 || !arrays->get(0)) return -1;
    uint8_t type = raidType(record->getRaidLevel());

    ArrayList<ArraySpaceInfo*>* layout = nullptr;
    st = arrays->get(0)->getSpaceSegments(&layout);
    if (st != 0) return st;
    if (!layout) return 3;
    ArraySpaceInfo* chosen = nullptr;
    for (unsigned char i = 0; i < layout->count() && !chosen; ++i) {
        ArraySpaceInfo* s = layout->get(i);
        if (afterVd == 255) {
            if (!s->getOwner()) chosen = s;
        } else if (s->getOwner() && static_cast<VdId*>(s->getOwner()->getId())->getNumber() == afterVd) {
            ArraySpaceInfo* next = i + 1 < layout->count() ? layout->get(static_cast<unsigned char>(i + 1)) : nullptr;
            if (!next || next->getOwner()) {
                deleteAll(layout);
                return 3;
            }
            chosen = next;
        }
    }
    if (!chosen) {
        deleteAll(layout);
        return 3;
    }
    UnCfgdVdOnFreeSpOnPd* vd = UnCfgdVdOnFreeSpOnPd::create(cp->getController(), group);
    ArrayList<ArraySpaceInfo*>* free = nullptr;
    auto done = [&](int status) {
        deleteAll(layout);
        deleteAll(free);
        delete vd;
        return status;
    };
    if (!vd) return done(3);
    if (vd->getFreeSegments(&free) != 0 || !free || free->count() == 0) return done(3);
    ArraySpaceInfo* segment = nullptr;
    for (unsigned char i = 0; i < free->count() && !segment; ++i)
        if (free->get(i)->equals(chosen)) segment = free->get(i);
    if (!segment) return done(3);
    ArrayList<uint8_t>* allowed = nullptr;
    if (vd->allowedRaidTypes(&allowed) != 0 || !allowed) return done(30);
    bool ok = contains(allowed, type);
    delete allowed;
    if (!ok) return done(30);
    vd->setFreeSegment(segment);
    if (!vd->isAllowed()) return done(3);

    uint8_t encryption = record->getEncryptionType() == 3 ? 1 : record->getEncryptionType();
    if (encryption == 255) encryption = 0;
    if (encryption != vd->getSecure()) {
        printMessage(kMsgEncryptionMismatch);
        return done(-1);
    }
    Adapter* adapter = nullptr;
    if (raidManager_->getAdapter(&adapter) != 0) {
        printMessage(kMsgNoAdapter, n);
        return done(-1);
    }
    uint8_t mfg = 0;
    st = adapter->getDefaultPowerSavingOptions(&mfg);
    if (st != 0) {
        printMessage(kMsgText, "\nFailed to read MFC default data from adapter\n");
        logFirmwareFailure("CpMgmt/CmdPro/LdAddCp", __LINE__, OPC_MFG_DEFAULTS_GET, st);
        return done(-1);
    }
    uint8_t policy = record->getPowerPolicy();
    if (applyPowerRules(adapter, &policy) != 0) return done(-1);
    vd->setPowerPolicy(policy);
    vd->setRaidType(type);
    vd->setPi(record->getEnablePi() ? 8 : 0);

    uint8_t code = 255;
    st = getStripSizeCode(record, &code);
    if (st == 3) return done(3);
    if (code != 255) vd->setStripSize(code);

    uint64_t max = 0, size = 0;
    st = vd->getMaxSize(&max);
    if (st != 0) return done(st);
    size = max;
    if (sizeIndex < record->getSizes()->count()) {
        size = *record->getSizes()->get(sizeIndex);
        if (size > max) return done(13);
    }
    vd->setSize(size);
    uint64_t computed = 0;
    st = vd->computeSize(&computed);
    if (st != 0) return done(st);
    vd->setSize(computed);

    setCachePolicies(record, vd);
    st = applySsdWriteCacheBlock(adapter, vd);
    if (st != 0) return done(st);

    st = raidManager_->addVdOnFreeSpace(vd);
    *out = st == 0 ? vd->getVdId() : nullptr;
    if (st != 0 && vd->getVdId()) delete vd->getVdId();
    if (*out) {
        uint8_t number = (*out)->getNumber();
        printMessage(kMsgCreatedVd, n, (int)number);
        if (record->assignToCache && associateWithLumidex(cp, number, record, raidManager_) != 0) st = -3;
    }
    return done(st);
}

int LdAddCp::spanArrays(VdId* vdId, ArrayList<Array*>** out) {
    VirtualDisk* vd = nullptr;
    int st = raidManager_->getVd(vdId, &vd);
    if (st != 0) return st;
    if (!vd) return 3;
    ArrayList<Span*>* spans = nullptr;
    st = vd->getSpans(&spans);
    if (st != 0) return st;
    if (!spans) return 3;
    ArrayList<Array*>* arrays = new (std::nothrow) ArrayList<Array*>(4);
    if (!arrays) return -1;
    for (unsigned char i = 0; i < spans->count(); ++i) {
        Array* a = nullptr;
        st = spans->get(i)->getArray(&a);
        if (st != 0 || !a) {
            delete arrays;
            return st != 0 ? st : 3;
        }
        arrays->add(a);
    }
    *out = arrays;
    return 0;
}

int LdAddCp::addDedicatedHotSpares(CpController* cp, ArrayList<PdIdListObject*>* spares, VdId* vdId) {
    if (!spares || spares->count() == 0) return 0;
    int n = adapterNumber(cp);
    raidManager_->refresh();
    ArrayList<Array*>* arrays = nullptr;
    if (vdId) {
        int st = spanArrays(vdId, &arrays);
        if (st != 0) return st;
    }
    int last = 0;
    for (unsigned char i = 0; i < spares->count(); ++i) {
        unsigned char slot = spares->get(i)->getSlot();
        PhysicalDevice* pd = nullptr;
        unsigned short encl = 0;
        int st = findDrive(this, cp, raidManager_, spares->get(i)->getEnclosureId(), slot, &pd, &encl);
        if (st != 0) {
            last = st;
            break;
        }
        if (!pd) {
            printMessage(kMsgNewline);
            printMessage(kMsgNewline);
            printMessage(kMsgDriveNotFound, n, formatEnclosureId(encl), (int)slot);
            printMessage(kMsgHotSpare, n, "Set", formatEnclosureId(encl), (int)slot, "Failed");
            // A spare that was asked for and not made is a failure of the run.
            last = -1;
            break;
        }
        uint16_t state = 0;
        pd->getState(&state);
        if (isShielded(state)) {
            printMessage(kMsgText, "Cannot set a disk in Shielded state as hotspare.\n");
            last = -1;
            break;
        }
        st = pd->makeHotSpare(arrays, 1, 0);
        printMessage(kMsgHotSpare, n, "Set", formatEnclosureId(encl), (int)slot, st == 0 ? "Success" : "Failed");
        last = st;
        if (st != 0) break;
    }
    delete arrays;
    return last;
}

int LdAddCp::process(CpController* cp, ParsedObject* parsed) {
    int n = adapterNumber(cp);
    auto* record = parsedRecord<CfgAddParsedObject>(parsed, n, "CfgAddParsedObject *");
    if (!record) return -1;
    allDrivesSsd_ = 0;
    Adapter* adapter = nullptr;
    if (adapterAfterRefresh(cp, &raidManager_, &adapter) != 0) return -1;
    if (!encryptionTypeFits(adapter, record)) return -1;
    int st = checkPiSupport(adapter, record);
    if (st != 0) return st;
    ArrayList<PdIdList*>* arrays = record->getDriveArrays();
    unsigned arrayCount = arrays ? arrays->count() : 0;
    if (record->getRaidLevel() >= 10 && record->getRaidLevel() != 255 && arrayCount < 2) {
        printMessage(kMsgNeedTwoArrays);
        return 30;
    }
    if (record->getSizes()->count() > 0 && arrayCount >= 2) {
        uint8_t slicing = 0;
        if (adapter->isSpannedArraySlicingSupported(&slicing) != 0 || !slicing) {
            printMessage(kMsgNoSlicing, n);
            return 3;
        }
    }
    st = buildSpanDriveLists(cp, record);
    if (st != 0) {
        printMessage(kMsgCfgFailed, n);
        return st;
    }
    uint8_t policy = record->getPowerPolicy();
    if (allDrivesSsd_ && (policy == 2 || policy == 6)) {
        printMessage(kMsgText, "Invalid power savings level input.\n");
        return -1;
    }
    DiskGroup* group = nullptr;
    st = raidManager_->findArrayForSpans(spanDrives_, &group);
    if (st != 0) return spanCheckFailure(st);

    uint8_t afterVd = record->getAfterLd();
    VdId* made = nullptr;
    unsigned madeCount = 0;
    int kept = 0;
    if (!group) {
        uint8_t yes = 0, nonPi = 0;
        st = raidManager_->canCreateArray(&yes, &nonPi);
        if (st != 0) {
            printMessage(kMsgOperationFailed, n, "configuration");
            return st;
        }
        st = createVdOnNewDrives(cp, record, &made);
        if (st != 0 && st != -2 && st != -3) {
            printMessage(kMsgCfgFailed, n);
            delete made;
            return st;
        }
        creationResult(st, &kept);
        madeCount = 1;
        st = addDedicatedHotSpares(cp, record->getHotSpares(), made);
        if (st != 0) {
            printMessage(kMsgCfgFailed, n);
            delete made;
            return st;
        }
    }
    unsigned count = record->getSizes()->count() ? record->getSizes()->count() : 1;
    st = 0;
    for (unsigned i = madeCount; i < count; ++i) {
        if (i > 0) {
            raidManager_->refresh();
            if (made && afterVd != 255) {
                VirtualDisk* vd = nullptr;
                if (raidManager_->getVd(made, &vd) == 0 && vd) afterVd = static_cast<VdId*>(vd->getId())->getNumber();
            }
            st = buildSpanDriveLists(cp, record);
            if (st != 0) {
                printMessage(kMsgCfgFailed, n);
                break;
            }
            st = raidManager_->findArrayForSpans(spanDrives_, &group);
            if (st != 0) {
                st = spanCheckFailure(st);
                break;
            }
        }
        uint8_t yes = 0;
        st = raidManager_->canCreateVdOnFreeSpace(group, &yes);
        if (st == 26) break;
        if (st != 0) {
            printMessage(kMsgCfgFailed, n);
            break;
        }
        delete made;
        made = nullptr;
        st = createVdOnFreeSpace(cp, record, group, &made, static_cast<uint8_t>(i), afterVd);
        if (st != 0 && st != -2 && st != -3) {
            printMessage(kMsgCfgFailed, n);
            break;
        }
        st = creationResult(st, &kept);
        if (i == 0 && record->getHotSpares()->count() > 0) {
            st = addDedicatedHotSpares(cp, record->getHotSpares(), made);
            if (st != 0) {
                printMessage(kMsgCfgFailed, n);
                break;
            }
        }
    }
    // A creation that went through with a later failed step keeps that failure.
    if (st == 0) st = kept;
    if (st == 0) printMessage(kMsgConfigured, n);
    delete made;
    return st;
}
