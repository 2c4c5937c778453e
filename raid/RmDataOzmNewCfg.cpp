// New virtual-drive configurations: the add record built from a candidate and sent
// to the firmware.
#include <new>
#include <vector>

#include "raid/Adapter.h"
#include "raid/Array.h"
#include "raid/ConfigRecord.h"
#include "ctrl/Dcmd.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"
#include "raid/RmDataOzm.h"
#include "raid/UnConfiguredVd.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"

namespace {


// Null covers both a missing manager and a failed getAdapter, and each caller picks its own
// fallback: findFreeTargetId and buildNewDriveConfig fail, isTargetIdReserved answers 0, and
// buildCachePolicy assumes no cache memory.
Adapter* adapterOf(Controller* controller) {
    RaidManager* rm = RaidManager::getInstance(controller);
    Adapter* a = nullptr;
    if (!rm || rm->getAdapter(&a) != 0) return nullptr;
    return a;
}

// Allocates one zero-filled block for the header, the arrays and a single LD with no spares. The
// zero fill matters because the builders leave fields unset and rely on them being 0. The counts
// written here must agree with the arguments given to cfgRecordSize, and the block must be
// released through freeRecord.
ConfigRecord* newRecord(uint32_t arrays) {
    uint32_t size = cfgRecordSize(arrays, 1, 0);
    uint8_t* raw = new (std::nothrow) uint8_t[size]();
    if (!raw) return nullptr;
    ConfigRecord* rec = reinterpret_cast<ConfigRecord*>(raw);
    rec->size = size;
    rec->arrayCount = static_cast<uint16_t>(arrays);
    rec->arrayRecordSize = 288;
    rec->ldCount = 1;
    rec->ldRecordSize = 256;
    rec->spareCount = 0;
    rec->spareRecordSize = 40;
    return rec;
}

// Deletes through the same uint8_t type that newRecord allocated. Null is accepted, so a caller
// can free after a builder that failed before allocating.
void freeRecord(ConfigRecord* rec) { delete[] reinterpret_cast<uint8_t*>(rec); }

// The `count` lowest array references that the configuration does not use.
int freeArrayRefs(ConfigRecord* cfg, uint32_t count, std::vector<uint16_t>* out) {
    // One flag for each possible 16-bit reference, so no arrayRef can index past the end. The
    // search below stops before 0xFFFF and never hands that value out. With 0, 1 and 3 in use and
    // a count of 2, the result is 2 and 4.
    std::vector<bool> used(0x10000, false);
    for (unsigned i = 0; i < cfg->arrayCount; ++i) used[cfgArray(cfg, i)->arrayRef] = true;
    for (uint32_t ref = 0; ref < 0xFFFF && out->size() < count; ++ref)
        if (!used[ref]) out->push_back(static_cast<uint16_t>(ref));
    // The vector's size serves as the counter, so it has to be empty on entry. Too few free
    // references is a failure, never a short list.
    return out->size() == count ? 0 : -1;
}

// The mirrored types depend on the span width: 2 drives per span give level 1, 4 drives give 17.
// The spanned types 10, 50 and 60 get the level of their spans; the spanning itself is expressed
// by spanDepth and the span records.
int primaryLevel(uint8_t type, uint8_t drivesPerSpan, uint8_t* level) {
    switch (type) {
    case RAID_TYPE_0: *level = 0; return 0;
    case RAID_TYPE_1:
    case RAID_TYPE_10: *level = drivesPerSpan > 2 ? 17 : 1; return 0;
    case RAID_TYPE_5:
    case RAID_TYPE_50: *level = 5; return 0;
    case RAID_TYPE_6:
    case RAID_TYPE_60: *level = 6; return 0;
    default: return -1;
    }
}

// Blocks per drive of one span of m drives for a request of R blocks over n spans.
int spanBlocks(uint8_t type, uint64_t perSpanRequest, uint64_t m, uint64_t* out) {
    // The minimum for m keeps the divisor above zero, and the unsigned subtraction from wrapping.
    // Division rounds down. For a per-span request of 1200 blocks and m = 4, type 0 gives 300,
    // type 1 gives 600, type 5 gives 400 and type 6 gives 600.
    switch (type) {
    case RAID_TYPE_0:
        if (m < 1) return -1;
        *out = perSpanRequest / m;
        return 0;
    case RAID_TYPE_1:
    case RAID_TYPE_10:
        if (m < 1) return -1;
        *out = 2 * perSpanRequest / m;
        return 0;
    case RAID_TYPE_5:
    case RAID_TYPE_50:
        if (m < 2) return -1;
        *out = perSpanRequest / (m - 1);
        return 0;
    case RAID_TYPE_6:
    case RAID_TYPE_60:
        if (m < 3) return -1;
        *out = perSpanRequest / (m - 2);
        return 0;
    default: return -1;
    }
}

}  // namespace

// An unreadable configuration gives the same answer as an unused ID, 0. A nonzero force is handed
// on to the cache's getConfig.
int RmDataOzm::isTargetIdInConfig(uint8_t target, uint8_t force) {
    ConfigRecord* cfg = nullptr;
    if (cache_->getConfig(&cfg, force) != 0 || !cfg) return 0;
    for (unsigned i = 0; i < cfg->ldCount; ++i)
        if (cfgLd(cfg, i)->properties.targetId == target) return 1;
    return 0;
}

// A failed hidden-list query reserves nothing: the configuration check still applies.
int RmDataOzm::isTargetIdReserved(uint8_t target) {
    Adapter* a = adapterOf(controller_);
    uint8_t snapshot = 0, lumidex = 0;
    if (!a) return 0;
    if (a->isSnapshotSupported(&snapshot) != 0) snapshot = 0;
    if (a->isLumidexSupported(&lumidex) != 0) lumidex = 0;
    // The hidden list is queried only when the adapter reports at least one of the two features; a
    // failed feature query counts as not supported.
    if (!snapshot && !lumidex) return 0;
    TargetIdList* list = nullptr;
    if (queryLdList(&list) != 0 || !list) return 0;
    int reserved = 0;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->id(i) == target) reserved = 1;
    // The list returned by queryLdList belongs to this function and is released as a byte array,
    // so the scan must not leave early without freeing it.
    delete[] reinterpret_cast<uint8_t*>(list);
    return reserved;
}

// Returns the lowest ID below the adapter's maximum that is neither in the configuration nor
// reserved. With 0 and 1 configured and 2 reserved, the result is 3. The reserved check comes
// second because it may query the controller again for each candidate. On failure *out is left
// untouched.
int RmDataOzm::findFreeTargetId(uint8_t* out) {
    Adapter* a = adapterOf(controller_);
    uint8_t max = 0;
    if (!a || a->getMaxLdCount(&max) != 0) return -1;
    for (unsigned t = 0; t < max; ++t) {
        if (isTargetIdInConfig(static_cast<uint8_t>(t), 0) || isTargetIdReserved(static_cast<uint8_t>(t))) continue;
        *out = static_cast<uint8_t>(t);
        return 0;
    }
    return -1;
}

// Builds the policy byte bit by bit; a setting with an unlisted value adds nothing. With cache
// memory, read policy 1 gives 0x0C, write policy 0 adds 0x01, IO policy 1 adds nothing and a
// bad-BBU setting of 0 leaves 0x10 clear: 0x0D. Without cache memory the same settings give 0x0C.
int RmDataOzm::buildCachePolicy(UnConfiguredVd* vd, uint8_t* out) {
    // A failed read leaves no cache memory: write through, direct IO.
    uint8_t b = 0;
    Adapter* a = adapterOf(controller_);
    if (!a || a->isMemoryPresent(&b) != 0) b = 0;
    uint8_t v = 0;
    switch (vd->getReadPolicy()) {
    case 0: v = static_cast<uint8_t>((v | 0x04) & ~0x08); break;
    case 1: v |= 0x0C; break;
    case 2: v &= static_cast<uint8_t>(~0x0C); break;
    default: break;
    }
    switch (vd->getWritePolicy()) {
    case 0: v = static_cast<uint8_t>(b ? (v | 0x01) : (v & ~0x01)); break;
    case 1: v &= static_cast<uint8_t>(~0x01); break;
    case 3: v |= 0x11; break;
    default: break;
    }
    switch (vd->getIoPolicy()) {
    case 0: v = static_cast<uint8_t>(b ? (v | 0x60) : (v & ~0x60)); break;
    case 1: v &= static_cast<uint8_t>(~0x60); break;
    default: break;
    }
    // Must follow the write policy switch, which may already have set 0x10 for write policy 3. A
    // setting of 0 keeps the bit in that case and clears it otherwise; a setting of 1 sets it
    // whatever the write policy.
    if (b) {
        switch (vd->getCachedBadBbu()) {
        case 0: v = static_cast<uint8_t>(vd->getWritePolicy() == 3 ? (v | 0x10) : (v & ~0x10)); break;
        case 1: v |= 0x10; break;
        default: break;
        }
    }
    *out = v;
    return 0;
}

// The LD record shared by both builders, without spans.
int RmDataOzm::fillLdRecord(UnConfiguredVd* vd, LdRecord* ld, uint8_t drivesPerSpan, uint8_t spans) {
    uint8_t count = 0, target = 0;
    int st = getVdCount(&count);
    if (st != 0) return st;
    if (findFreeTargetId(&target) != 0) return -1;
    uint8_t level = 0;
    if (primaryLevel(vd->getRaidType(), drivesPerSpan, &level) != 0) return -1;
    // Created only after the target ID and the RAID level are known, so a failure in either leaves
    // the candidate's ID unchanged. The current VD count becomes its first argument, and the
    // sequence is marked unknown because the firmware has not created the drive yet.
    VdIdOzm* id = new (std::nothrow) VdIdOzm(count, target, VdIdOzm::SEQUENCE_UNKNOWN);
    if (!id) return -1;
    vd->setVdId(id);
    uint8_t policy = 0;
    st = buildCachePolicy(vd, &policy);
    if (st != 0) return st;
    ld->properties.targetId = target;
    ld->properties.sequence = 0;
    ld->properties.accessPolicy = 0;
    ld->properties.defaultCachePolicy = policy;
    ld->properties.currentCachePolicy = policy;
    ld->properties.diskCachePolicy = vd->getDiskCachePolicy();
    // Copies exactly 15 bytes without stopping at a terminator, so getName must point to at least
    // that many readable bytes.
    memcpy(ld->properties.name, vd->getName(), 15);
    ld->parameters.state = 3;
    ld->parameters.initState = 0;
    ld->parameters.drivesPerSpan = drivesPerSpan;
    ld->parameters.primaryRaidLevel = level;
    ld->parameters.raidQualifier = level == 5 || level == 6 ? 3 : 0;
    ld->parameters.spanDepth = spans;
    ld->parameters.encryptionType = vd->getSecure();
    ld->parameters.stripSize = vd->getStripSize();
    return 0;
}

// Builds a record with one new array per span of unused drives. From the moment the record is
// allocated it is stored in *out, so on a later error the caller still receives it and must free
// it.
int RmDataOzm::buildNewDriveConfig(UnCfgdVdOnFreshPd* vd, ConfigRecord** out) {
    *out = nullptr;
    Adapter* a = adapterOf(controller_);
    if (!a) return -1;
    uint8_t w = 0, slicing = 0;
    int st = a->isSrl3Supported(&w);
    if (st == 0) st = a->isSpannedArraySlicingSupported(&slicing);
    if (st != 0) return st;
    if (w && slicing) return -1;
    ArrayList<PdList*>* spans = vd->getSpanLists();
    // These limits, and the one of 32 drives below, bound the indexes used later into ld->spans
    // and ar->drives.
    if (!spans || spans->count() == 0 || spans->count() > 8) return -1;
    uint32_t n = spans->count();
    ConfigRecord* rec = newRecord(n);
    if (!rec) return -1;
    *out = rec;
    ConfigRecord* cfg = nullptr;
    st = cache_->getConfig(&cfg, 0);
    if (st != 0) return st;
    std::vector<uint16_t> refs;
    if (freeArrayRefs(cfg, n, &refs) != 0) return -1;
    // The smallest drive of each span and of all spans is needed before any array can be sized,
    // hence a separate pass ahead of the one that fills the arrays.
    std::vector<uint64_t> smallest(n, 0);
    uint64_t smin = 0;
    for (uint32_t i = 0; i < n; ++i) {
        PdList* list = spans->get(static_cast<unsigned char>(i));
        if (!list || list->count() == 0 || list->count() > 32) return -1;
        st = vd->getSmallestDriveSize(list, &smallest[i]);
        if (st != 0) return st;
        if (i == 0 || smallest[i] < smin) smin = smallest[i];
    }
    uint64_t mask = 0;
    vd->getStripMask(&mask);
    uint32_t oem = 0;
    st = a->getOemId(&oem);
    if (st != 0) return st;
    for (uint32_t i = 0; i < n; ++i) {
        PdList* list = spans->get(static_cast<unsigned char>(i));
        ArrayRecord* ar = cfgArray(rec, i);
        ar->arrayRef = refs[i];
        ar->driveCount = list->count();
        // With w set, each array is sized by its own smallest drive; otherwise all share the
        // overall smallest. Smallest drives of 1000 and 800 blocks give 1000 and 800, or 800 and
        // 800, before the mask is applied.
        ar->size = mask & (w ? smallest[i] : smin);
        for (unsigned char k = 0; k < list->count(); ++k) {
            PhysicalDevice* pd = list->get(k);
            if (!pd) return -1;
            st = pd->getDeviceId(&ar->drives[k].deviceId);
            if (st == 0) st = pd->getSequenceNumber(&ar->drives[k].sequence);
            if (st != 0) return st;
            // A fixed state is written for fresh drives, whereas buildFreeSpaceConfig reads the
            // current state from each member.
            ar->drives[k].fwState = 24;
        }
    }
    LdRecord* ld = cfgLd(rec, 0);
    // The width of the first span stands for all spans, in both the LD record and the block
    // calculation below.
    uint8_t m = spans->get(0)->count();
    st = fillLdRecord(vd, ld, m, static_cast<uint8_t>(n));
    if (st != 0) return st;
    // Has to come after fillLdRecord, which writes the candidate's own disk cache policy.
    if (ld->properties.diskCachePolicy && oem == 9) ld->properties.diskCachePolicy = 2;
    ld->parameters.isSscd = vd->isSscd();
    // For an SSCD candidate the power policies and piType keep the zeros from newRecord.
    if (!vd->isSscd()) {
        ld->properties.defaultPowerPolicy = vd->getPowerPolicy();
        ld->properties.currentPowerPolicy = vd->getPowerPolicy();
        ld->parameters.piType = vd->getPi();
    }
    uint8_t type = vd->getRaidType();
    bool spanned = type == RAID_TYPE_10 || type == RAID_TYPE_50 || type == RAID_TYPE_60;
    ld->parameters.secondaryRaidLevel = spanned && w ? 3 : 0;
    uint64_t r = vd->getSize(), max = 0;
    st = vd->getMaxSize(&max);
    if (st != 0) return st;
    for (uint32_t k = 0; k < n; ++k) {
        SpanRecord* span = &ld->spans[k];
        span->arrayRef = refs[k];
        span->startBlock = 0;
        uint64_t blocks = 0;
        // A type that is not spanned is computed from the whole request. A spanned one below the
        // maximum first splits it: 8000 blocks of type 50 over 2 spans of 5 drives give 4000 per
        // span and 1000 per drive. At or above the maximum, each span takes the full size of its
        // array, the same expression as ar->size, so no division rounds it down.
        if (!spanned) {
            if (spanBlocks(type, r, m, &blocks) != 0) return -1;
        } else if (r < max) {
            if (spanBlocks(type, r / n, m, &blocks) != 0) return -1;
        } else {
            blocks = mask & (w ? smallest[k] : smin);
        }
        span->blockCount = blocks;
    }
    return 0;
}

// Builds a record that places a new LD on the arrays of an existing disk group, so the array
// references are taken over, not allocated. As in buildNewDriveConfig, *out may hold a record even
// on failure, and the caller frees it.
int RmDataOzm::buildFreeSpaceConfig(UnCfgdVdOnFreeSpOnPd* vd, ConfigRecord** out) {
    *out = nullptr;
    DiskGroup* group = nullptr;
    int st = vd->getDiskGroup(&group);
    if (st != 0) return st;
    if (!group) return -1;
    ArrayList<Array*>* arrays = nullptr;
    st = group->getArrays(&arrays);
    if (st != 0) return st;
    if (!arrays || arrays->count() == 0 || arrays->count() > 8) return -1;
    uint32_t n = arrays->count();
    ConfigRecord* rec = newRecord(n);
    if (!rec) return -1;
    *out = rec;
    uint8_t m = 0;
    for (uint32_t i = 0; i < n; ++i) {
        Array* array = arrays->get(static_cast<unsigned char>(i));
        if (!array) return -1;
        ArrayRecord* ar = cfgArray(rec, i);
        uint16_t ref = 0;
        st = array->getArrayRef(&ref);
        if (st != 0) return st;
        ArrayList<VirtualDisk*>* vds = nullptr;
        // Stays 3 for an array without virtual drives, which sends it down the path that builds
        // the array record from its members.
        uint8_t state = 3;
        if (array->getVds(&vds) == 0 && vds && vds->count() > 0 && vds->get(0)) vds->get(0)->getState(&state);
        PdList* members = nullptr;
        st = array->getPds(&members);
        if (st != 0) return st;
        if (!members || members->count() > 32) return -1;
        // Taken before the branch below, because the width is needed even when the first array's
        // record is copied and the rest of the loop body is skipped.
        if (i == 0) m = members->count();
        // For any other state the array's record is copied whole from the cached configuration,
        // with its size and drive entries, instead of being rebuilt from the drive objects.
        if (state != 3) {
            ConfigRecord* cfg = nullptr;
            st = cache_->getConfig(&cfg, 0);
            if (st != 0) return st;
            for (unsigned k = 0; k < cfg->arrayCount; ++k)
                if (cfgArray(cfg, k)->arrayRef == ref) memcpy(ar, cfgArray(cfg, k), sizeof(ArrayRecord));
            continue;
        }
        ar->arrayRef = ref;
        ar->driveCount = members->count();
        st = array->getSize(&ar->size);
        if (st != 0) return st;
        for (unsigned char k = 0; k < members->count(); ++k) {
            PhysicalDevice* pd = members->get(k);
            if (!pd) return -1;
            st = pd->getDeviceId(&ar->drives[k].deviceId);
            if (st == 0) st = pd->getSequenceNumber(&ar->drives[k].sequence);
            if (st == 0) st = pd->getState(&ar->drives[k].fwState);
            if (st != 0) return st;
        }
    }
    LdRecord* ld = cfgLd(rec, 0);
    st = fillLdRecord(vd, ld, m, static_cast<uint8_t>(n));
    if (st != 0) return st;
    ld->parameters.secondaryRaidLevel = 0;
    ld->properties.defaultPowerPolicy = vd->getPowerPolicy();
    ld->properties.currentPowerPolicy = vd->getPowerPolicy();
    ld->parameters.piType = vd->getPi();
    ArraySpaceInfo* segment = nullptr;
    if (vd->getFreeSegment(&segment) != 0 || !segment) return -1;
    // Each span carries an equal share, and all start at the block of the chosen free segment. A
    // type 10 request of 6000 blocks over 2 arrays of 4 drives gives 3000 per span and 1500 per
    // drive.
    uint64_t d = vd->getSize() / n;
    for (uint32_t l = 0; l < n; ++l) {
        Array* array = arrays->get(static_cast<unsigned char>(l));
        if (!array) return -1;
        SpanRecord* span = &ld->spans[l];
        st = array->getArrayRef(&span->arrayRef);
        if (st != 0) return st;
        span->startBlock = segment->getStart();
        if (spanBlocks(vd->getRaidType(), d, m, &span->blockCount) != 0) return -1;
    }
    return 0;
}

// Relies on rec->size still being the allocated length that newRecord stored.
int RmDataOzm::sendNewConfig(ConfigRecord* rec) { return sendDcmd(controller_, OPC_CFG_ADD, rec, rec->size); }

// Accepts only a candidate on fresh drives; null or another kind fails the cast and returns -1. A
// result of -2 differs from the other errors: the firmware has accepted the configuration and only
// the change notice failed, so repeating the call would request a second drive.
int RmDataOzm::addVd(UnConfiguredVd* candidate) {
    UnCfgdVdOnFreshPd* vd = dynamic_cast<UnCfgdVdOnFreshPd*>(candidate);
    if (!vd) return -1;
    uint8_t sscd = vd->isSscd();
    uint8_t ok = 0;
    int st = vd->canCreate(&ok);
    if (st != 0) return st;
    if (!ok) return -1;
    ConfigRecord* rec = nullptr;
    st = buildNewDriveConfig(vd, &rec);
    if (st == 0) st = sendNewConfig(rec);
    // Runs on success and failure alike, since the builder can fail with the record already
    // allocated.
    freeRecord(rec);
    if (st != 0) return st;
    // No creation notice is sent for an SSCD candidate.
    if (!sscd && notifyLdChange(0, LD_CHANGE_CREATE) != 0) return -2;
    return 0;
}

// Follows the same steps and result codes as addVd, including -2 for a drive that was created but
// not announced, but it sends the notice for every candidate.
int RmDataOzm::addVdOnFreeSpace(UnCfgdVdOnFreeSpOnPd* vd) {
    if (!vd) return -1;
    uint8_t ok = 0;
    int st = vd->canCreate(&ok);
    if (st != 0) return st;
    if (!ok) return -1;
    ConfigRecord* rec = nullptr;
    st = buildFreeSpaceConfig(vd, &rec);
    if (st == 0) st = sendNewConfig(rec);
    freeRecord(rec);
    if (st != 0) return st;
    if (notifyLdChange(0, LD_CHANGE_CREATE) != 0) return -2;
    return 0;
}
