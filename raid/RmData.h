// Configuration data interface behind the RAID manager.
#pragma once
#include "raid/RaidDeps.h"

class PhysicalDevice;
class VirtualDisk;
class DiskGroup;
class Adapter;
class RmCfg;
class VdId;
class VdIdOzm;
class EnclSlotId;
class UnConfiguredVd;
class UnCfgdVdOnFreeSpOnPd;
struct ConfigRecord;

#pragma pack(push, 1)
// Reply of the hidden-virtual-drive query and of the cache association map.
struct TargetIdList {
    enum { HEADER = 12 };
    uint32_t counter;   // kept in step with count
    uint32_t count;
    uint8_t reserved[3];
    uint8_t ids[1];     // count target ids, one per byte
    uint8_t id(uint32_t i) const { return reinterpret_cast<const uint8_t*>(this)[11 + i]; }
};
#pragma pack(pop)

typedef ArrayList<PhysicalDevice*> PdList;

class RmData {
public:
    explicit RmData(Controller* controller);

    virtual PhysicalDevice* getPd(EnclSlotId* key) = 0;
    virtual PhysicalDevice* getPdByDeviceId(uint16_t deviceId) = 0;
    virtual int getPdCount(uint16_t* count) = 0;
    virtual int countForeignLockedPds(uint16_t* count) = 0;
    virtual int countForeignLockedEkmPds(uint16_t* count) = 0;
    virtual int getVd(VdIdOzm* id, VirtualDisk** out) = 0;
    virtual int resolveVdId(VdIdOzm* id, uint32_t unused, uint8_t flag) = 0;
    virtual int getVdCount(uint8_t* count) = 0;
    virtual int spinUpDrives(ArrayList<PdList*>* spans, uint32_t* fwCount, uint32_t* collected) = 0;
    virtual int reset() = 0;
    virtual int clearConfig(uint8_t force) = 0;
    virtual int saveConfig(const apstring& path) = 0;
    virtual int restoreConfig(const apstring& path) = 0;
    virtual int getAdapter(Adapter** out) = 0;
    virtual int getAllPds(PdList** out) = 0;
    virtual int getUnconfiguredPds(PdList** out) = 0;
    virtual int getEnclosureCount(uint32_t* count) = 0;
    virtual int getEnclosureIdByIndex(uint32_t index, uint16_t* id) = 0;
    virtual int getEnclosureType(uint16_t deviceId, uint8_t* type) = 0;
    virtual int getCfg(RmCfg** out) = 0;
    virtual int deleteVd(VdId* id, uint8_t force, uint8_t flag) = 0;
    virtual int buildNewConfig(void* request) = 0;
    virtual int buildNewSpanConfig(void* a, void* b, void* c) = 0;
    virtual int createVdElement(VirtualDisk** out, uint8_t raidLevel, uint8_t stripeSize, uint8_t currentCache,
                                uint8_t defaultCache, uint8_t ldParam10) = 0;
    virtual int scanForeignConfig() = 0;
    virtual int getForeignConfig(RmCfg** out, uint8_t index, uint8_t preview) = 0;
    virtual int importForeignConfig(uint8_t index) = 0;
    virtual int clearForeignConfig(uint8_t index) = 0;
    virtual int previewForeignConfig(PdList* drives) = 0;
    virtual int canCreateArray(uint8_t* yes) = 0;
    virtual int canCreateVdOnFreeSpace(DiskGroup* group, uint8_t* yes) = 0;
    virtual int addVd(UnConfiguredVd* vd) = 0;
    virtual int addVdOnFreeSpace(UnCfgdVdOnFreeSpOnPd* vd) = 0;
    virtual int getJbodPds(PdList** out) = 0;
    virtual int takeSnapshot(uint32_t mbox0, void* buffer, uint32_t length) = 0;
    virtual int getSnapshotInfo(uint32_t mbox0, uint8_t** out) = 0;
    virtual int getViewInfo(uint8_t target, void* buffer) = 0;
    virtual int getViewList(uint8_t** out) = 0;
    virtual int queryLdList(TargetIdList** out) = 0;
    virtual ~RmData() {}
    virtual int vdExists(uint8_t targetId, uint8_t reread) = 0;
    virtual int sortVds(ArrayList<VirtualDisk*>* vds) = 0;
    virtual int convertCfg(ConfigRecord* record, RmCfg** out) = 0;
    virtual int getArrayUsers(PdList* drives, uint8_t targetId) = 0;
    virtual int getSscdCount(uint8_t* count) = 0;
    virtual int getSscdMode(uint8_t* mode) = 0;
    virtual int getLdCacheMap(TargetIdList** out, uint8_t mbox0) = 0;
    virtual int setLdCacheMap(uint8_t targetId, uint8_t enable) = 0;
    virtual int isLdCached(uint8_t targetId, uint8_t* cached) = 0;
    virtual int probeVds() = 0;

    Controller* getController() const { return controller; }

protected:
    Controller* controller;
    ControllerId* controllerId;
};
