/*
 * Answers questions about a controller's drives, virtual drives, enclosures and snapshots, and
 * carries out deletes, clears and cache map changes. Many reads start from records held in cache_,
 * while changes and the remaining reads go to the controller through sendDcmd or
 * readTwoCallRecord. Drive elements built on demand are kept in pdCache_, which this class owns:
 * single-drive lookups and the filtered lists hand out pointers into it, whereas getAllPds makes
 * elements that the caller must delete. reset frees the cached elements, so drive pointers
 * obtained from pdCache_ must not be used after it.
 */
#include "raid/RmDataOzm.h"
#include "ctrl/Dcmd.h"
#include "raid/RaidModelElements.h"
#include "raid/VdIdOzm.h"
#include "raid/Adapter.h"
#include "raid/AdapterDataOzm.h"
#include "raid/RaidManager.h"
#include "raid/RmCfg.h"
#include "raid/LdRecords.h"
#include "raid/SnapshotRecords.h"
#include <new>

namespace {
// Gives null instead of throwing when memory runs out, so the result has to be tested before use.
uint8_t* zeroed(uint32_t n) {
    uint8_t* p = new (std::nothrow) uint8_t[n];
    if (p) memset(p, 0, n);
    return p;
}

// Firmware states of drives that are not offered as unconfigured.
bool excludedFromUnconfigured(uint16_t state) { return state == 64 || state == 128 || state == 130 || state == 144; }

// Walks the array section of a configuration record held in `size` bytes and tells whether
// one of its drive entries names deviceId.
bool inAnyArray(const uint8_t* cfg, uint32_t size, uint16_t deviceId) {
    if (!cfg || size < CFG_HEADER) return false;
    const ConfigRecord& header = recordAt<ConfigRecord>(cfg);
    uint32_t arrays = header.arrayCount;
    uint32_t arraySize = header.arrayRecordSize;
    // The stride comes from the record but is never taken below CFG_ARRAY, so a zero or small
    // value cannot make entries overlap or hold the walk in place.
    if (arraySize < CFG_ARRAY) arraySize = CFG_ARRAY;
    for (uint32_t a = 0; a < arrays; ++a) {
        // The offset is computed in 64 bits so that a large count times a large stride cannot wrap
        // and pass the size test. The first array that does not fit whole ends the walk, whatever
        // arrayCount claims.
        uint64_t off = CFG_HEADER + (uint64_t)a * arraySize;
        if (off + CFG_ARRAY > size) break;
        const ArrayRecord& rec = recordAt<ArrayRecord>(cfg, off);
        uint32_t drives = rec.driveCount > 32 ? 32 : rec.driveCount;
        for (uint32_t d = 0; d < drives; ++d)
            if (rec.drives[d].deviceId == deviceId) return true;
    }
    return false;
}

uint32_t snapshotInfoSize(const uint8_t* first) {
    const SnapshotInfoHeader& h = recordAt<SnapshotInfoHeader>(first);
    // The length is the 288 byte header plus room for each snapshot entry and each view, so with
    // both counts at 0 it stays 288.
    return uint32_t(288 + sizeof(SnapshotEntry) * h.snapshotCount + sizeof(SnapshotView) * h.viewCount);
}
uint32_t viewListSize(const uint8_t* first) {
    uint32_t n = recordAt<ViewListHeader>(first).count;
    // Bounding the count by division keeps the sum below within MAX_FW_REPLY and rules out
    // overflow in the multiplication. A count of 3 gives 152 + 456 = 608 bytes.
    if (n > (MAX_FW_REPLY - 152) / 152) return TwoCallRecord::UNUSABLE;
    return 152 + 152 * n;
}
// A target-id list: its header alone when it names no id.
uint32_t targetIdListSize(const uint8_t* first) {
    uint32_t count = reinterpret_cast<const TargetIdList*>(first)->count;
    if (count > MAX_TARGET_IDS) return TwoCallRecord::UNUSABLE;
    return count * TargetIdList::HEADER;
}

int compareVds(const void* a, const void* b) {
    VirtualDisk* x = *static_cast<VirtualDisk* const*>(a);
    VirtualDisk* y = *static_cast<VirtualDisk* const*>(b);
    VdId* ix = static_cast<VdId*>(x->getId());
    VdId* iy = static_cast<VdId*>(y->getId());
    // A virtual drive without an id is compared as number 255, which places it behind those with
    // lower numbers.
    uint8_t nx = ix ? ix->getNumber() : 255;
    uint8_t ny = iy ? iy->getNumber() : 255;
    return nx < ny ? -1 : 1;
}
}  // namespace

// A null controller leaves controllerId_ null as well, which is why notifyLdChange tests it before
// asking for the adapter number.
RmData::RmData(Controller* controller)
    : controller_(controller), controllerId_(controller ? controller->getControllerId() : nullptr) {}

// A constructor cannot return a failure, so a missing record cache is noticed here and the object
// deleted again. The destructor accepts a null cache_ and then skips the release.
RmData* RmDataOzm::create(Controller* controller) {
    RmDataOzm* d = new (std::nothrow) RmDataOzm(controller);
    if (d && !d->cache_) {
        delete d;
        return nullptr;
    }
    return d;
}

RmDataOzm::RmDataOzm(Controller* controller)
    : RmData(controller), cache_(OzmData::getInstance(controller)), pdCache_(nullptr), enclosures_(nullptr) {}

RmDataOzm::~RmDataOzm() {
    // Gives back what getInstance supplied in the constructor; the two calls must stay paired.
    if (cache_) OzmData::release(controller_);
    deleteAll(pdCache_);
    delete[] reinterpret_cast<uint8_t*>(enclosures_);
}

// The record cache is reset first, so that getAllPds below builds the new elements from a newly
// obtained drive list. If that list cannot be had, pdCache_ stays null, 0 is still returned, and
// later lookups fill the cache one drive at a time.
int RmDataOzm::reset() {
    if (cache_) cache_->reset();
    deleteAll(pdCache_);
    pdCache_ = nullptr;
    pdIndexList_ = nullptr;  // a new list may take the old one's place
    PdList* all = nullptr;
    if (getAllPds(&all) == 0) pdCache_ = all;
    return 0;
}

// Ownership moves inward to outward: the data takes over the id and the element takes over the
// data. Each failure therefore deletes only the outermost object made so far.
PhysicalDevice* RmDataOzm::makePdElement(uint8_t enclIndex, uint8_t slot, uint16_t deviceId, uint16_t enclId) {
    PdIdOzm* id = new (std::nothrow) PdIdOzm(enclIndex, slot, deviceId, enclId);
    if (!id) return nullptr;
    PdDataOzm* data = new (std::nothrow) PdDataOzm(controller_, id);
    if (!data) {
        delete id;
        return nullptr;
    }
    RaidElement* e = RaidElementFactory::getInstance()->create(RAID_ELEMENT_PD, data, controller_);
    if (!e) {
        delete data;
        return nullptr;
    }
    return static_cast<PhysicalDevice*>(e);
}

// Searches the cached elements first, by the enclosure and slot they report themselves, then the
// drive list record. Both searches accept SCSI device type 0 alone. The result stays the property
// of pdCache_, so the caller must not delete it.
PhysicalDevice* RmDataOzm::getPd(EnclSlotId* key) {
    if (!key || !cache_) return nullptr;
    for (uint8_t i = 0; pdCache_ && i < pdCache_->count(); ++i) {
        PhysicalDevice* pd = pdCache_->get(i);
        uint8_t type = 0xFF;
        if (pd->getScsiDeviceType(&type) != 0 || type != 0) continue;
        uint16_t encl = 0;
        uint8_t slot = 0;
        if (pd->getEnclosureId(&encl) != 0 || pd->getSlotNumber(&slot) != 0) return nullptr;
        if (encl == key->getEnclId() && slot == key->getSlotId()) return pd;
    }
    PdListRecord* list = nullptr;
    if (cache_->getPdList(&list) != 0) return nullptr;
    for (uint32_t i = 0; i < list->count; ++i) {
        PdListEntry* e = list->entry(i);
        if (e->enclDeviceId != key->getEnclId() || e->slotNumber != key->getSlotId() || e->scsiDevType != 0) continue;
        PhysicalDevice* pd = makePdElement(e->enclIndex, key->getSlotId(), e->deviceId, key->getEnclId());
        if (!pd) return nullptr;
        // pdCache_ is null until reset or a first lookup fills it. A drive that could not be added
        // has no owner yet and is deleted here.
        if (!pdCache_) pdCache_ = new (std::nothrow) PdList(4);
        if (!pdCache_ || pdCache_->add(pd) != 0) {
            delete pd;
            return nullptr;
        }
        return pd;
    }
    return nullptr;
}

static uint16_t elementDeviceId(PhysicalDevice* pd) {
    PdIdOzm* id = pd ? dynamic_cast<PdIdOzm*>(pd->getId()) : nullptr;
    return id ? id->getDeviceId() : 0xFFFF;
}

PhysicalDevice* RmDataOzm::cachedPd(uint16_t deviceId) {
    if (!pdCache_) return nullptr;
    // The index is valid only for the list it was built from, so both address and length are
    // compared. When the list grows from 5 to 6 drives, the next lookup rebuilds the index.
    if (pdIndexList_ != pdCache_ || pdIndexCount_ != pdCache_->count()) {
        pdIndex_.clear();
        // emplace keeps the first position when two elements share a device id, the same choice
        // the linear search below makes. Elements without a usable id share the key 0xFFFF.
        for (uint8_t i = 0; i < pdCache_->count(); ++i) pdIndex_.emplace(elementDeviceId(pdCache_->get(i)), i);
        pdIndexList_ = pdCache_;
        pdIndexCount_ = pdCache_->count();
    }
    auto it = pdIndex_.find(deviceId);
    if (it == pdIndex_.end() || it->second >= pdCache_->count()) return nullptr;
    PhysicalDevice* pd = pdCache_->get(it->second);
    if (elementDeviceId(pd) == deviceId) return pd;
    // A list replaced by one of the same size at the same place: look again.
    pdIndexList_ = nullptr;
    for (uint8_t i = 0; i < pdCache_->count(); ++i)
        if (elementDeviceId(pdCache_->get(i)) == deviceId) return pdCache_->get(i);
    return nullptr;
}

PhysicalDevice* RmDataOzm::getPdByDeviceId(uint16_t deviceId) {
    // By the element's own id: no record is read to find a drive.
    if (PhysicalDevice* pd = cachedPd(deviceId)) return pd;
    // The element is made from the device id alone, with 255 for enclosure index and slot. No
    // record is consulted, so getting an element does not prove that the drive exists.
    PhysicalDevice* pd = makePdElement(255, 255, deviceId, 0xFFFF);
    if (!pd) return nullptr;
    if (!pdCache_) pdCache_ = new (std::nothrow) PdList(4);
    if (!pdCache_ || pdCache_->add(pd) != 0) {
        delete pd;
        return nullptr;
    }
    return pd;
}

// Counts SCSI device types 0 and 1, the same limit getUnconfiguredPds applies. On failure *count
// is left as it was.
int RmDataOzm::getPdCount(uint16_t* count) {
    PdListRecord* list = nullptr;
    int st = cache_->getPdList(&list);
    if (st != 0) return st;
    uint16_t n = 0;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->entry(i)->scsiDevType <= 1) ++n;
    *count = n;
    return 0;
}

// Works on its own list of new elements rather than pdCache_, and deletes it at the end. A query
// that fails counts as a no, so an unreadable drive is left out without failing the call.
int RmDataOzm::countForeignLocked(uint16_t* count, bool ekm) {
    PdList* all = nullptr;
    int st = getAllPds(&all);
    if (st != 0) return st;
    uint16_t n = 0;
    for (uint8_t i = 0; i < all->count(); ++i) {
        PhysicalDevice* pd = all->get(i);
        uint8_t foreign = 0, locked = 0, attention = 0;
        if (pd->isSecuredByForeignKey(&foreign) != 0 || !foreign) continue;
        if (pd->isLocked(&locked) != 0 || !locked) continue;
        if (ekm && (pd->needsEkmAttention(&attention) != 0 || !attention)) continue;
        ++n;
    }
    deleteAll(all);
    *count = n;
    return 0;
}

int RmDataOzm::countForeignLockedPds(uint16_t* count) { return countForeignLocked(count, false); }

int RmDataOzm::countForeignLockedEkmPds(uint16_t* count) { return countForeignLocked(count, true); }

int RmDataOzm::getVd(VdIdOzm* id, VirtualDisk** out) {
    if (!id || id->getNumber() == 255) return -1;
    LdListRecord* list = nullptr;
    int st = cache_->getLdList(&list);
    if (st != 0) return st;
    // The id's number is a position in the logical drive list, so 2 means the third entry.
    if (id->getNumber() >= list->count) return -1;
    const LdListEntry& e = list->entries[id->getNumber()];
    // Only values still unset are filled in; a sequence or target id supplied by the caller is
    // kept.
    if (id->getSequence() == VdIdOzm::SEQUENCE_UNKNOWN) id->setSequence(e.sequence);
    if (id->getTargetId() == 255) id->setTargetId(e.targetId);
    // makeVdElement takes charge of the id from here, while the failures above leave it with the
    // caller.
    return makeVdElement(id, nullptr, out);
}

int RmDataOzm::resolveVdId(VdIdOzm* id, uint32_t, uint8_t flag) {
    if (!flag || !id || id->getNumber() == 255) return -1;
    LdListRecord* list = nullptr;
    int st = cache_->getLdList(&list);
    if (st != 0) return st;
    // Here the number is compared with target ids, not used as a list position as in getVd.
    // Without a match the sequence stays unknown and the call still returns 0.
    if (id->getSequence() == VdIdOzm::SEQUENCE_UNKNOWN) {
        for (uint32_t i = 0; i < list->count; ++i) {
            if (list->entries[i].targetId == id->getNumber()) {
                id->setSequence(list->entries[i].sequence);
                break;
            }
        }
    }
    return 0;
}

int RmDataOzm::getVdCount(uint8_t* count) {
    LdListRecord* list = nullptr;
    int st = cache_->getLdList(&list);
    if (st != 0) return st;
    *count = (uint8_t)list->count;
    return 0;
}

// An adapter without a hook gives 0, the same answer as a hook that succeeded.
int RmDataOzm::notifyLdChange(uint16_t target, uint8_t mode) {
    uint8_t adapter = controllerId_ ? (uint8_t)controllerId_->getAdapterNumber() : 255;
    ExpLd* hook = getExpLd(adapter);
    return hook ? hook->onLdChange(controller_, target, mode) : 0;
}

int RmDataOzm::clearConfig(uint8_t force) {
    TargetIdList* map = nullptr;
    int mapSt = getLdCacheMap(&map, 0);
    // A map that cannot be read is treated as empty. In that case map is still null, and deleting
    // null does nothing.
    bool empty = mapSt != 0 || map->count == 0;
    delete[] reinterpret_cast<uint8_t*>(map);
    int hook = 0;
    // The hook is told before the command is sent, and its failure does not stop the clear. A
    // command error takes precedence, so -2 means the configuration was cleared although the hook
    // failed.
    if (empty || force) hook = notifyLdChange(0, LD_CHANGE_CLEAR) != 0 ? -2 : 0;
    int st = sendDcmd(controller_, OPC_CFG_CLEAR, nullptr, 0, force == 1 ? 1 : 0);
    if (st != 0) return st;
    return hook;
}

int RmDataOzm::getAdapter(Adapter** out) {
    AdapterDataOzm* data = new (std::nothrow) AdapterDataOzm(controller_);
    if (!data) return -1;
    RaidElement* e = RaidElementFactory::getInstance()->create(RAID_ELEMENT_ADAPTER, data, controller_);
    if (!e) {
        delete data;
        return -1;
    }
    *out = static_cast<Adapter*>(e);
    return 0;
}

// Makes a new element for each entry, whatever its device type. The caller owns both list and
// elements and frees them with deleteAll, unlike the lists of getUnconfiguredPds and getJbodPds,
// whose elements belong to pdCache_.
int RmDataOzm::getAllPds(PdList** out) {
    PdListRecord* list = nullptr;
    int st = cache_->getPdList(&list);
    if (st != 0) return st;
    PdList* pds = new (std::nothrow) PdList((uint8_t)list->count);
    if (!pds) return -1;
    for (uint32_t i = 0; i < list->count; ++i) {
        PdListEntry* e = list->entry(i);
        PhysicalDevice* pd = makePdElement(e->enclIndex, e->slotNumber, e->deviceId, e->enclDeviceId);
        if (!pd || pds->add(pd) != 0) {
            // This drive is in no list yet, so deleteAll would miss it.
            delete pd;
            deleteAll(pds);
            return -1;
        }
    }
    *out = pds;
    return 0;
}

int RmDataOzm::getUnconfiguredPds(PdList** out) {
    PdListRecord* list = nullptr;
    int st = cache_->getPdList(&list);
    if (st != 0) return st;
    ConfigRecord* cfg = nullptr;
    st = cache_->getConfig(&cfg, 0);
    if (st != 0) return st;
    const uint8_t* cfgBytes = reinterpret_cast<const uint8_t*>(cfg);
    PdList* pds = new (std::nothrow) PdList(4);
    if (!pds) return -1;
    for (uint32_t i = 0; i < list->count; ++i) {
        PdListEntry* e = list->entry(i);
        if (e->scsiDevType > 1 || inAnyArray(cfgBytes, cache_->getConfigSize(), e->deviceId)) continue;
        PhysicalDevice* pd = getPdByDeviceId(e->deviceId);
        if (!pd) {
            // Only the list is deleted, since its elements belong to pdCache_.
            delete pds;
            return 3;
        }
        uint16_t state = 0;
        // A drive is dropped only for a known excluded state; one whose state cannot be read stays
        // in the list.
        if (pd->getState(&state) == 0 && excludedFromUnconfigured(state)) continue;
        if (pds->add(pd) != 0) {
            delete pds;
            return -1;
        }
    }
    *out = pds;
    return 0;
}

int RmDataOzm::getJbodPds(PdList** out) {
    PdListRecord* list = nullptr;
    int st = cache_->getJbodPdList(&list);
    if (st != 0) return st;
    PdList* pds = new (std::nothrow) PdList(4);
    if (!pds) return -1;
    for (uint32_t i = 0; i < list->count; ++i) {
        PhysicalDevice* pd = getPdByDeviceId(list->entry(i)->deviceId);
        if (!pd) {
            delete pds;
            return 3;
        }
        uint16_t state = 0;
        // Being in the JBOD record is not enough, as the drive must also report that state itself.
        // An unreadable state leaves the drive out, the opposite of getUnconfiguredPds.
        if (pd->getState(&state) == 0 && state == PD_STATE_JBOD && pds->add(pd) != 0) {
            delete pds;
            return -1;
        }
    }
    *out = pds;
    return 0;
}

// The enclosure list is read on first use and kept until this object is destroyed. The enclosure
// methods must call this before they touch enclosures_.
int RmDataOzm::loadEnclosures() {
    if (enclosures_) return 0;
    return cache_->getEnclosureList(&enclosures_);
}

int RmDataOzm::getEnclosureCount(uint32_t* count) {
    int st = loadEnclosures();
    if (st != 0) return st;
    *count = enclosures_->count;
    return 0;
}

int RmDataOzm::getEnclosureIdByIndex(uint32_t index, uint16_t* id) {
    int st = loadEnclosures();
    if (st != 0) return st;
    // Two limits apply: the count in the record and the number of entries it has room for.
    if (index >= enclosures_->count || index >= EnclosureListRecord::MAX_ENTRIES) return -1;
    *id = enclosures_->entries[index].deviceId;
    return 0;
}

int RmDataOzm::getEnclosureType(uint16_t deviceId, uint8_t* type) {
    int st = loadEnclosures();
    if (st != 0) return st;
    // An unknown device id leaves *type untouched and still returns 0, so *type needs a value
    // beforehand.
    for (uint32_t i = 0; i < enclosures_->count && i < EnclosureListRecord::MAX_ENTRIES; ++i) {
        if (enclosures_->entries[i].deviceId == deviceId) {
            *type = enclosures_->entries[i].type;
            break;
        }
    }
    return 0;
}

int RmDataOzm::deleteVd(VdId* id, uint8_t force, uint8_t flag) {
    if (!id) return -1;
    LdListRecord* list = nullptr;
    int st = cache_->getLdList(&list);
    if (st != 0) return st;
    uint16_t target = id->getTargetId();
    const LdListEntry* entry = nullptr;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->entries[i].targetId == target) {
            entry = &list->entries[i];
            break;
        }
    // The command needs the entry's ldRef, so a target id missing from the list is refused before
    // the hook or the controller hears of it.
    if (!entry) return -1;
    uint32_t ref = entry->ldRef();
    int hook = 0;
    // With force set the hook is not asked. Otherwise its failure does not prevent the deletion
    // and is reported as -2 once the command has succeeded.
    if (!force) hook = notifyLdChange((uint16_t)ref, LD_CHANGE_DELETE) != 0 ? -2 : 0;
    st = sendDcmd(controller_, OPC_LD_DELETE, nullptr, 0, ref, flag);
    if (st != 0) return st;
    return hook;
}

int RmDataOzm::buildNewConfig(void*) { return -1; }

int RmDataOzm::buildNewSpanConfig(void*, void*, void*) { return -1; }

int RmDataOzm::createVdElement(VirtualDisk** out, uint8_t raidLevel, uint8_t stripeSize, uint8_t currentCache,
                               uint8_t defaultCache, uint8_t ldParam10) {
    // Number and target id are 255 and the sequence is unknown, the values getVd and resolveVdId
    // treat as not set.
    VdIdOzm* id = new (std::nothrow) VdIdOzm(255, 255, VdIdOzm::SEQUENCE_UNKNOWN);
    if (!id) return -1;
    VdDataOzm* vd = new (std::nothrow)
        VdDataOzm(controller_, id, raidLevel, stripeSize, currentCache, defaultCache, ldParam10, 0);
    if (!vd) {
        delete id;
        return -1;
    }
    RaidElement* e = RaidElementFactory::getInstance()->create(RAID_ELEMENT_VD, vd, controller_);
    if (!e) {
        delete vd;
        return -1;
    }
    *out = static_cast<VirtualDisk*>(e);
    return 0;
}

int RmDataOzm::canCreateArray(uint8_t* yes) {
    *yes = 1;
    return 0;
}

int RmDataOzm::canCreateVdOnFreeSpace(DiskGroup*, uint8_t* yes) {
    *yes = 1;
    return 0;
}

int RmDataOzm::takeSnapshot(uint32_t mbox0, void* buffer, uint32_t length) {
    return sendDcmd(controller_, OPC_SNAP_TAKE, buffer, length, mbox0);
}

// For replies whose length depends on counts near their start: sizeOf works out the whole length
// from the first firstSize bytes. The record is a byte array that the caller frees with delete[].
int RmDataOzm::twoCallRead(uint32_t opcode, uint32_t mbox0, uint32_t firstSize, uint32_t (*sizeOf)(const uint8_t*),
                           uint8_t** out) {
    uint32_t size = 0;
    return readTwoCallRecord(controller_, {opcode, mbox0, mbox0, firstSize, sizeOf}, out, &size);
}

int RmDataOzm::getSnapshotInfo(uint32_t mbox0, uint8_t** out) {
    return twoCallRead(OPC_SNAPSHOT_INFO, mbox0, 288, &snapshotInfoSize, out);
}

int RmDataOzm::getViewInfo(uint8_t target, void* buffer) {
    return sendDcmd(controller_, OPC_VIEW_INFO, buffer, 0, target);
}

int RmDataOzm::getViewList(uint8_t** out) { return twoCallRead(OPC_VIEW_LIST, 0, 152, &viewListSize, out); }

// Serves both the hidden drive query and the cache map, which share one layout. On failure *out is
// not written, which clearConfig relies on.
int RmDataOzm::readTargetIdList(uint32_t opcode, uint32_t mbox0, TargetIdList** out) {
    uint8_t* rec = nullptr;
    uint32_t size = 0;
    int st = readTwoCallRecord(controller_, {opcode, mbox0, mbox0, TargetIdList::HEADER, &targetIdListSize}, &rec,
                               &size);
    if (st != 0) return st;
    // Never claim more ids than the reply holds.
    if (rdU32(rec + 4) > size - 11) wrU32(rec + 4, size - 11);
    *out = reinterpret_cast<TargetIdList*>(rec);
    return 0;
}

int RmDataOzm::queryLdList(TargetIdList** out) { return readTargetIdList(OPC_LD_HIDDEN_QUERY, 2, out); }

int RmDataOzm::getLdCacheMap(TargetIdList** out, uint8_t mbox0) {
    return readTargetIdList(OPC_LD_CACHE_MAP_GET, mbox0, out);
}

int RmDataOzm::isLdCached(uint8_t targetId, uint8_t* cached) {
    TargetIdList* map = nullptr;
    int st = getLdCacheMap(&map, 0);
    if (st != 0) return st;
    uint8_t found = 0;
    for (uint32_t i = 0; i < map->count; ++i)
        if (map->id(i) == targetId) found = 1;
    delete[] reinterpret_cast<uint8_t*>(map);
    *cached = found;
    return 0;
}

// The map is changed by reading it whole, building an edited copy and sending that back in place
// of the old one.
int RmDataOzm::setLdCacheMap(uint8_t targetId, uint8_t enable) {
    TargetIdList* map = nullptr;
    int st = getLdCacheMap(&map, 0);
    if (st != 0) return st;
    uint32_t count = map->count;
    int at = -1;
    for (uint32_t i = 0; i < count; ++i)
        if (map->id(i) == targetId) {
            at = (int)i;
            break;
        }
    const uint8_t* old = reinterpret_cast<const uint8_t*>(map);
    // The map is already as requested, so nothing is sent.
    if ((at >= 0 && enable == 1) || (at < 0 && enable == 0)) {
        delete[] old;
        return 0;
    }
    uint8_t* upd = nullptr;
    uint32_t size = 0;
    if (at < 0) {
        // Ids start at byte 11, so one more than count needs count + 12 bytes. Going from 3 ids to
        // 4 takes 15 bytes, with the new id at byte 14.
        size = count + 12;
        upd = zeroed(size);
        if (upd) {
            memcpy(upd, old, 11 + count);
            wrU32(upd, rdU32(old) + 1);
            wrU32(upd + 4, count + 1);
            upd[11 + count] = targetId;
        }
    } else {
        // One id fewer needs count + 10 bytes, so going from 3 ids to 2 takes 13. The id was
        // found, so count is at least 1 and the subtractions cannot wrap.
        size = count + 10;
        upd = zeroed(size);
        if (upd) {
            memcpy(upd, old, 11);
            wrU32(upd, rdU32(old) - 1);
            wrU32(upd + 4, count - 1);
            uint32_t k = 11;
            for (uint32_t i = 0; i < count; ++i)
                if ((int)i != at) upd[k++] = old[11 + i];
        }
    }
    delete[] old;
    if (!upd) return -1;
    st = sendDcmd(controller_, OPC_LD_CACHE_MAP_SET, upd, size, 255);
    delete[] upd;
    return st;
}

int RmDataOzm::vdExists(uint8_t targetId, uint8_t reread) {
    ConfigRecord* cfg = nullptr;
    // A configuration that cannot be read gives 0, which a caller cannot tell from a target id
    // that is not there.
    if (cache_->getConfig(&cfg, reread) != 0) return 0;
    const uint8_t* c = reinterpret_cast<const uint8_t*>(cfg);
    uint32_t size = cache_->getConfigSize();
    uint32_t arrays = cfg->arrayCount, arraySize = cfg->arrayRecordSize, lds = cfg->ldCount, ldSize = cfg->ldRecordSize;
    if (ldSize < CFG_LD) ldSize = CFG_LD;
    // Logical drive records follow the last array record, so their start depends on the number and
    // stride of the arrays.
    uint64_t start = CFG_HEADER + (uint64_t)arrays * arraySize;
    for (uint32_t i = 0; i < lds; ++i) {
        uint64_t off = start + (uint64_t)i * ldSize;
        // Only the first byte of each record, its target id, is read, so that byte is all that has
        // to lie inside the record.
        if (off + 1 > size) break;
        if (c[off] == targetId) return 1;
    }
    return 0;
}

int RmDataOzm::sortVds(ArrayList<VirtualDisk*>* vds) {
    if (vds) vds->sort(&compareVds);
    return 0;
}

int RmDataOzm::ldInfoWalk(uint8_t* count, uint8_t* mode) {
    LdListRecord* list = nullptr;
    int st = cache_->getLdList(&list);
    if (st != 0) return st;
    uint8_t n = 0, m = 0;
    LdInfo info;
    for (uint32_t i = 0; i < list->count; ++i) {
        // Cleared before each query so that nothing from the previous virtual drive remains. One
        // failed query ends the walk with both outputs unwritten.
        memset(&info, 0, sizeof info);
        st = sendDcmd(controller_, OPC_LD_INFO, &info, sizeof info, list->entries[i].targetId);
        if (st != 0) return st;
        if (!info.parameters.isSscd) continue;
        ++n;
        if (mode) {
            // Mode 0 means no such virtual drive, 1 at least one, and 2 at least one whose default
            // cache policy has bit 0 set. As 2 cannot be exceeded, the walk stops there; the count
            // is then incomplete, but getSscdMode does not ask for it.
            m = 1;
            if (info.properties.defaultCachePolicy & 1) {
                m = 2;
                break;
            }
        }
    }
    if (count) *count = n;
    if (mode) *mode = m;
    return 0;
}

int RmDataOzm::getSscdCount(uint8_t* count) { return ldInfoWalk(count, nullptr); }

int RmDataOzm::getSscdMode(uint8_t* mode) { return ldInfoWalk(nullptr, mode); }

int RmDataOzm::probeVds() {
    RaidManager* rm = RaidManager::getInstance(controller_);
    if (!rm) return 1;
    ArrayList<VirtualDisk*>* vds = nullptr;
    // Without a list there is nothing to probe, which counts as success. Otherwise the first
    // virtual drive that fails its read ends the probe with 1.
    if (rm->getVds(&vds) != 0 || !vds) return 0;
    rm->sortVds(vds);
    for (uint8_t i = 0; i < vds->count(); ++i)
        if (vds->get(i)->probeRead() != 0) return 1;
    return 0;
}
