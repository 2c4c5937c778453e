/*
 * Hands out one manager per controller and answers questions about its drives, arrays and virtual
 * disks from a snapshot held in memory. refresh() drops the old snapshot and rebuilds it from
 * data_, the format-specific source, and a non-null cfg_ marks the configuration as loaded. Some
 * getters load what they need on first use, others fail or turn to data_ while cfg_ is null. The
 * objects handed out stay the manager's, so pointers from before a refresh() must not be used
 * after it.
 */
#include "raid/RaidManager.h"
#include "raid/PdData.h"
#include "raid/RaidModelElements.h"
#include "raid/VdIdOzm.h"
#include "raid/Adapter.h"
#include "raid/RmCfg.h"
#include "util/CtMessage.h"
#include <cstdio>
#include <new>

namespace {
// Filled from the front: entries below g_managerCount hold managers, and the count is also the
// next free slot.
RaidManager* g_managers[RaidManager::REGISTRY_SLOTS];
uint8_t g_managerCount;
bool g_initialised;
}  // namespace

RaidManager* RaidManager::getInstance(Controller* controller) {
    // Creators must be registered before the factory is asked below, since it can only try the
    // ones it has been given. The flag keeps later calls from adding them again.
    if (!g_initialised) {
        for (int i = 0; i < REGISTRY_SLOTS; ++i) g_managers[i] = nullptr;
        registerRaidCreators();
        g_initialised = true;
    }
    for (uint8_t i = 0; i < g_managerCount; ++i)
        if (g_managers[i] && g_managers[i]->getController() == controller) return g_managers[i];
    // The search comes first, so a full registry still serves controllers it already knows; only a
    // new one gets null.
    if (g_managerCount >= REGISTRY_SLOTS) return nullptr;
    RmDataFactory* factory = RmDataFactory::getInstance();
    if (!factory) return nullptr;
    RmData* data = factory->create(controller);
    if (!data) return nullptr;
    RaidManager* rm = new (std::nothrow) SnapShotRaidManager(data, controller);
    if (!rm) {
        // The manager would have taken over data and deleted it; without a manager it has to be
        // freed here.
        delete data;
        return nullptr;
    }
    g_managers[g_managerCount++] = rm;
    return rm;
}

// Resets the count but not g_initialised, so a later getInstance() builds new managers with the
// creators already registered.
void RaidManager::destroyAll() {
    for (uint8_t i = 0; i < g_managerCount; ++i) {
        delete g_managers[i];
        g_managers[i] = nullptr;
    }
    g_managerCount = 0;
}

// Runs after the derived destructor, so data_ outlives the snapshot objects that were obtained
// through it.
RaidManager::~RaidManager() { delete data_; }

SnapShotRaidManager::SnapShotRaidManager(RmData* data, Controller* controller)
    : RaidManager(data, controller), mixMatrix_(nullptr), adapter_(nullptr), allPds_(nullptr), cfg_(nullptr),
      unconfiguredPds_(nullptr), jbodPds_(nullptr), foreignCfgCount_(-1) {}

SnapShotRaidManager::~SnapShotRaidManager() {
    delete allPds_;
    delete unconfiguredPds_;
    delete cfg_;
    delete adapter_;
    delete jbodPds_;
}

// Each pointer is cleared as well as deleted, because refresh() can return early and the getters
// take a non-null pointer as loaded. The foreign configuration count is not part of the snapshot
// and survives.
void SnapShotRaidManager::dropSnapshot() {
    delete allPds_;
    allPds_ = nullptr;
    delete unconfiguredPds_;
    unconfiguredPds_ = nullptr;
    delete jbodPds_;
    jbodPds_ = nullptr;
    delete cfg_;
    cfg_ = nullptr;
    delete adapter_;
    adapter_ = nullptr;
}

// Refuses a controller with more drives than the snapshot's lists can hold, saying why.
int SnapShotRaidManager::checkDriveCount() {
    uint16_t drives = 0;
    int st = data_->getPdCount(&drives);
    if (st != 0) return st;
    // Capacity grows 4, 8, and so on up to 252; the next step, 256, would wrap to 0 in 8 bits. The
    // limit also lets the uint8_t loop counters here reach the end of a list.
    if (drives <= MAX_SNAPSHOT_DRIVES) return 0;
    ControllerId* id = controller_ ? controller_->getControllerId() : nullptr;
    char text[128];
    snprintf(text, sizeof text, "%u drives found; at most %u drives per adapter can be managed.", (unsigned)drives,
             (unsigned)MAX_SNAPSHOT_DRIVES);
    printMessage(kMsgAdapterText, id ? (int)id->getAdapterNumber() : 0, text);
    return -1;
}

// Rebuilds the snapshot in a fixed order: adapter, drive count check, unconfigured drives, JBOD
// drives, configuration. The count is checked before the lists are built, so an oversized
// controller is refused first. A failure up to the configuration read leaves cfg_ null, which the
// getters test.
int SnapShotRaidManager::refresh() {
    dropSnapshot();
    data_->reset();
    int st = data_->getAdapter(&adapter_);
    if (st != 0) return st;
    st = checkDriveCount();
    if (st != 0) return st;
    st = data_->getUnconfiguredPds(&unconfiguredPds_);
    if (st != 0) return st;
    allPds_ = new (std::nothrow) PdList(4);
    if (!allPds_) return -1;
    for (uint8_t i = 0; i < unconfiguredPds_->count(); ++i)
        if (allPds_->add(unconfiguredPds_->get(i)) != 0) return -1;
    // JBOD drives are optional: if they cannot be read, the list stays null and the refresh goes
    // on.
    if (data_->getJbodPds(&jbodPds_) == 0) {
        for (uint8_t i = 0; i < jbodPds_->count(); ++i)
            if (allPds_->add(jbodPds_->get(i)) != 0) return -1;
    } else {
        jbodPds_ = nullptr;
    }
    st = data_->getCfg(&cfg_);
    if (st != 0) {
        cfg_ = nullptr;
        return st;
    }
    ArrayList<Array*>* arrays = cfg_->getArrays();
    for (uint8_t a = 0; arrays && a < arrays->count(); ++a) {
        PdList* members = nullptr;
        // An array whose members cannot be read is passed over, so its drives are absent from
        // allPds_ without failing the refresh.
        if (arrays->get(a)->getPds(&members) != 0 || !members) continue;
        // A row without a drive is no drive the firmware reports.
        for (uint8_t d = 0; d < members->count(); ++d)
            if (!members->get(d)->isEmptyRow() && allPds_->add(members->get(d)) != 0) return -1;
    }
    return 0;
}

// Looks in the snapshot first and asks data_ if nothing matches. Drives whose SCSI device type is
// above 1 or unreadable are skipped, while an unreadable enclosure or slot ends the search and
// leaves the answer to data_.
PhysicalDevice* SnapShotRaidManager::getPd(EnclSlotId* key) {
    if (!key) return nullptr;
    for (uint8_t i = 0; allPds_ && i < allPds_->count(); ++i) {
        PhysicalDevice* pd = allPds_->get(i);
        uint8_t type = 0xFF;
        if (pd->getScsiDeviceType(&type) != 0 || type > 1) continue;
        uint16_t encl = 0;
        uint8_t slot = 0;
        if (pd->getEnclosureId(&encl) != 0 || pd->getSlotNumber(&slot) != 0) break;
        if (encl == key->getEnclId() && slot == key->getSlotId()) return pd;
    }
    return data_->getPd(key);
}

// Finds the id of the one enclosure. Returns 0 with the id, or with 0xFFFF if there is no
// enclosure, 1 for two or more, 2 if a drive reports no enclosure, and -1 if a read fails. The
// output is written only along with 0.
int SnapShotRaidManager::getEnclosureId(uint16_t* out) {
    uint32_t n = 0;
    if (getEnclosureCount(&n) != 0) return -1;
    if (n == 0) {
        *out = 0xFFFF;
        return 0;
    }
    if (n >= 2) return 1;
    if (!cfg_) refresh();
    // With no drive to ask, the id comes from the first enclosure itself.
    if (!allPds_ || allPds_->count() == 0) {
        uint16_t id = 0;
        if (getEnclosureIdByIndex(0, &id) != 0) return -1;
        *out = id;
        return 0;
    }
    uint16_t last = 0xFFFF;
    for (uint8_t i = 0; i < allPds_->count(); ++i) {
        uint16_t encl = 0xFFFF;
        allPds_->get(i)->getEnclosureId(&encl);
        if (encl == 0xFFFF) return 2;
        last = encl;
    }
    *out = last;
    return 0;
}

// Loads the configuration on first use and keeps it until the next dropSnapshot(); the caller must
// not delete it.
int SnapShotRaidManager::getCfg(RmCfg** out) {
    if (!cfg_) {
        int st = data_->getCfg(&cfg_);
        if (st != 0) {
            cfg_ = nullptr;
            return st;
        }
    }
    *out = cfg_;
    return 0;
}

int SnapShotRaidManager::getAdapter(Adapter** out) {
    if (!adapter_) {
        int st = data_->getAdapter(&adapter_);
        if (st != 0) {
            adapter_ = nullptr;
            return st;
        }
    }
    *out = adapter_;
    return 0;
}

// Unlike getCfg(), this getter and the three after it do not load anything: they answer -1 until
// cfg_ exists. A return of 0 can still come with a null list, as a new RmCfg has none.
int SnapShotRaidManager::getDiskGroups(ArrayList<DiskGroup*>** out) {
    if (!cfg_) return -1;
    *out = cfg_->getDiskGroups();
    return 0;
}

int SnapShotRaidManager::getVds(ArrayList<VirtualDisk*>** out) {
    if (!cfg_) return -1;
    *out = cfg_->getVds();
    return 0;
}

int SnapShotRaidManager::getArrays(ArrayList<Array*>** out) {
    if (!cfg_) return -1;
    *out = cfg_->getArrays();
    return 0;
}

int SnapShotRaidManager::getSpares(ArrayList<Spare*>** out) {
    if (!cfg_) return -1;
    *out = cfg_->getSpares();
    return 0;
}

// Matches by target id in the loaded configuration, then falls back to data_. On a match the
// status is that of resolveVdId(), and the disk is handed out even if that status is not 0.
int SnapShotRaidManager::getVd(VdId* id, VirtualDisk** out) {
    VdIdOzm* wanted = dynamic_cast<VdIdOzm*>(id);
    ArrayList<VirtualDisk*>* vds = cfg_ ? cfg_->getVds() : nullptr;
    for (uint8_t i = 0; wanted && vds && i < vds->count(); ++i) {
        VirtualDisk* vd = vds->get(i);
        VdId* vid = static_cast<VdId*>(vd->getId());
        if (!vid) break;
        if (vid->getTargetId() == wanted->getTargetId()) {
            int st = data_->resolveVdId(wanted, 0, 1);
            *out = vd;
            return st;
        }
    }
    VirtualDisk* vd = nullptr;
    if (data_->getVd(wanted, &vd) != 0) return -1;
    *out = vd;
    return 0;
}

// While cfg_ is null the drive list comes from data_ instead of the snapshot; the next two getters
// choose the same way.
int SnapShotRaidManager::getAllPds(PdList** out) {
    if (cfg_) {
        *out = allPds_;
        return 0;
    }
    return data_->getAllPds(out);
}

int SnapShotRaidManager::getUnconfiguredPds(PdList** out) {
    if (cfg_) {
        *out = unconfiguredPds_;
        return 0;
    }
    return data_->getUnconfiguredPds(out);
}

int SnapShotRaidManager::getJbodPds(PdList** out) {
    if (cfg_) {
        *out = jbodPds_;
        return 0;
    }
    return data_->getJbodPds(out);
}

int SnapShotRaidManager::scanForeignConfig() {
    // -1 stands for not scanned yet, so a scan that itself answers -1 is tried again on the next
    // call. Other results are kept for the life of the manager.
    if (foreignCfgCount_ != -1) return foreignCfgCount_;
    foreignCfgCount_ = data_->scanForeignConfig();
    return foreignCfgCount_;
}

int SnapShotRaidManager::getForeignConfig(RmCfg** out, uint8_t index, uint8_t flag) {
    // Index 255 with flag 1 addresses all foreign configurations together, which needs an adapter
    // that supports importing them all; otherwise the answer is -1 and data_ is not asked.
    if (flag == 1 && index == 255) {
        Adapter* a = nullptr;
        int st = getAdapter(&a);
        if (st != 0) return st;
        uint8_t all = 0;
        st = a->isForeignImportAllSupported(&all);
        if (st != 0) return st;
        if (!all) return -1;
    }
    return data_->getForeignConfig(out, index, flag);
}

int SnapShotRaidManager::importForeignConfig(uint8_t index) {
    if (index == 255) {
        Adapter* a = nullptr;
        uint8_t all = 0;
        if (getAdapter(&a) != 0 || a->isForeignImportAllSupported(&all) != 0 || !all) return -1;
    }
    return data_->importForeignConfig(index);
}

int SnapShotRaidManager::isPdUsable(PhysicalDevice* pd, uint8_t* yes) {
    if (!pd) return -1;
    return pd->isConfigurable(yes);
}

int SnapShotRaidManager::getLastFwStatusByte() {
    uint32_t w = lastFirmwareStatus();
    // Counts only if bits 16 to 23 are 1 and the low 16 bits are not 0. For 0x0201001A those are
    // 0x01 and 0x001A, so the result is 0x1A, or 26.
    if (w != 0 && ((w >> 16) & 0xFF) == 1 && (w & 0xFFFF) != 0) return (int)(w & 0xFF);
    return 0;
}

// Operations answered by the configuration data_ object.
#define RM_OP(type, name, params, args) \
    type SnapShotRaidManager::name params { return data_->name args; }
// The header declares the methods from this same list, so a new entry is declared and forwarded
// together; data_ needs a method of the same name that accepts args.
RM_FORWARDED_OPS
#undef RM_OP
