// Per-controller entry to the RAID model.
#pragma once
#include "raid/RmData.h"

class Array;
class Spare;
class RmCfg;
class DriveMixMatrix;

typedef ArrayList<PdList*> SpanLists;

class RaidManager {
public:
    static RaidManager* getInstance(Controller* controller);
    static void destroyAll();

    RaidManager(RmData* data, Controller* controller) : controller(controller), data(data) {}

    virtual PhysicalDevice* getPd(EnclSlotId* key) = 0;
    virtual PhysicalDevice* getPdByDeviceId(uint16_t deviceId) = 0;
    virtual int getEnclosureId(uint16_t* out) = 0;
    virtual int refresh() = 0;
    virtual int getCfg(RmCfg** out) = 0;
    virtual int getAdapter(Adapter** out) = 0;
    virtual int getDiskGroups(ArrayList<DiskGroup*>** out) = 0;
    virtual int getVd(VdId* id, VirtualDisk** out) = 0;
    virtual int deleteVd(VdId* id, uint8_t force, uint8_t flag) = 0;
    virtual int getVdCount(uint8_t* count) = 0;
    virtual int getVds(ArrayList<VirtualDisk*>** out) = 0;
    virtual int getArrays(ArrayList<Array*>** out) = 0;
    virtual int getSpares(ArrayList<Spare*>** out) = 0;
    virtual int getAllPds(PdList** out) = 0;
    virtual int getUnconfiguredPds(PdList** out) = 0;
    virtual int getJbodPds(PdList** out) = 0;
    virtual int getCandidatePds(PdList** out, uint8_t sataOnly) = 0;
    virtual int getPdCount(uint16_t* count) = 0;
    virtual int canReplace(PhysicalDevice* a, PhysicalDevice* b, uint8_t* yes) = 0;
    virtual int spinUpDrives(SpanLists* spans, uint32_t* fwCount, uint32_t* collected) = 0;
    virtual int getEnclosureCount(uint32_t* count) = 0;
    virtual int getEnclosureIdByIndex(uint32_t index, uint16_t* id) = 0;
    virtual int getEnclosureType(uint16_t deviceId, uint8_t* type) = 0;
    virtual int clearConfig(uint8_t force) = 0;
    virtual int saveConfig(const apstring& path) = 0;
    virtual int restoreConfig(const apstring& path) = 0;
    virtual int buildNewConfig(void* request) = 0;
    virtual int buildNewSpanConfig(void* a, void* b, void* c) = 0;
    virtual int createVdElement(VirtualDisk** out, uint8_t raidLevel, uint8_t stripeSize, uint8_t currentCache,
                                uint8_t defaultCache, uint8_t ldParam10) = 0;
    virtual int scanForeignConfig() = 0;
    virtual int getForeignConfig(RmCfg** out, uint8_t index, uint8_t flag) = 0;
    virtual int importForeignConfig(uint8_t index) = 0;
    virtual int clearForeignConfig(uint8_t index) = 0;
    virtual int previewForeignConfig(PdList* drives) = 0;
    virtual int canCreateArray(uint8_t* yes, uint8_t* flag) = 0;
    virtual int canCreateVdOnFreeSpace(DiskGroup* group, uint8_t* yes) = 0;
    virtual int addVd(UnConfiguredVd* vd) = 0;
    virtual int addVdOnFreeSpace(UnCfgdVdOnFreeSpOnPd* vd) = 0;
    virtual int isPdUsable(PhysicalDevice* pd, uint8_t* yes) = 0;
    virtual int canPdCoverArray(PhysicalDevice* pd, Array* array, uint8_t* yes) = 0;
    virtual int canSpareCoverArray(Spare* spare, Array* array, uint8_t* yes) = 0;
    virtual int canMix(PhysicalDevice* a, PhysicalDevice* b) = 0;
    virtual int canMixWithAll(PhysicalDevice* pd, PdList* drives) = 0;
    virtual int countForeignLockedPds(uint16_t* count) = 0;
    virtual int countForeignLockedEkmPds(uint16_t* count) = 0;
    virtual int findArrayForSpans(SpanLists* spans, DiskGroup** out) = 0;
    virtual int getLastFwStatusByte() = 0;
    virtual int takeSnapshot(uint32_t mbox0, void* buffer, uint32_t length) = 0;
    virtual int getSnapshotInfo(uint32_t mbox0, uint8_t** out) = 0;
    virtual int getViewInfo(uint8_t target, void* buffer) = 0;
    virtual int getViewList(uint8_t** out) = 0;
    virtual int queryLdList(TargetIdList** out) = 0;
    virtual int vdExists(uint8_t targetId, uint8_t reread) = 0;
    virtual int sortVds(ArrayList<VirtualDisk*>* vds) = 0;
    virtual int convertCfg(ConfigRecord* record, RmCfg** out) = 0;
    virtual int getArrayUsers(PdList* drives, uint8_t targetId) = 0;
    virtual ~RaidManager();
    virtual int getSscdCount(uint8_t* count) = 0;
    virtual int getSscdMode(uint8_t* mode) = 0;
    virtual int getLdCacheMap(TargetIdList** out, uint8_t mbox0) = 0;
    virtual int setLdCacheMap(uint8_t targetId, uint8_t enable) = 0;
    virtual int isLdCached(uint8_t targetId, uint8_t* cached) = 0;
    virtual int probeVds() = 0;

    Controller* getController() const { return controller; }
    RmData* getRmData() const { return data; }

    enum { REGISTRY_SLOTS = 32 };

protected:
    Controller* controller;
    RmData* data;

private:
    RaidManager(const RaidManager&);
    RaidManager& operator=(const RaidManager&);
};

class SnapShotRaidManager : public RaidManager {
public:
    SnapShotRaidManager(RmData* data, Controller* controller);
    ~SnapShotRaidManager() override;

    PhysicalDevice* getPd(EnclSlotId* key) override;
    PhysicalDevice* getPdByDeviceId(uint16_t deviceId) override;
    int getEnclosureId(uint16_t* out) override;
    int refresh() override;
    int getCfg(RmCfg** out) override;
    int getAdapter(Adapter** out) override;
    int getDiskGroups(ArrayList<DiskGroup*>** out) override;
    int getVd(VdId* id, VirtualDisk** out) override;
    int deleteVd(VdId* id, uint8_t force, uint8_t flag) override;
    int getVdCount(uint8_t* count) override;
    int getVds(ArrayList<VirtualDisk*>** out) override;
    int getArrays(ArrayList<Array*>** out) override;
    int getSpares(ArrayList<Spare*>** out) override;
    int getAllPds(PdList** out) override;
    int getUnconfiguredPds(PdList** out) override;
    int getJbodPds(PdList** out) override;
    int getCandidatePds(PdList** out, uint8_t sataOnly) override;
    int getPdCount(uint16_t* count) override;
    int canReplace(PhysicalDevice* a, PhysicalDevice* b, uint8_t* yes) override;
    int spinUpDrives(SpanLists* spans, uint32_t* fwCount, uint32_t* collected) override;
    int getEnclosureCount(uint32_t* count) override;
    int getEnclosureIdByIndex(uint32_t index, uint16_t* id) override;
    int getEnclosureType(uint16_t deviceId, uint8_t* type) override;
    int clearConfig(uint8_t force) override;
    int saveConfig(const apstring& path) override;
    int restoreConfig(const apstring& path) override;
    int buildNewConfig(void* request) override;
    int buildNewSpanConfig(void* a, void* b, void* c) override;
    int createVdElement(VirtualDisk** out, uint8_t raidLevel, uint8_t stripeSize, uint8_t currentCache,
                        uint8_t defaultCache, uint8_t ldParam10) override;
    int scanForeignConfig() override;
    int getForeignConfig(RmCfg** out, uint8_t index, uint8_t flag) override;
    int importForeignConfig(uint8_t index) override;
    int clearForeignConfig(uint8_t index) override;
    int previewForeignConfig(PdList* drives) override;
    int canCreateArray(uint8_t* yes, uint8_t* flag) override;
    int canCreateVdOnFreeSpace(DiskGroup* group, uint8_t* yes) override;
    int addVd(UnConfiguredVd* vd) override;
    int addVdOnFreeSpace(UnCfgdVdOnFreeSpOnPd* vd) override;
    int isPdUsable(PhysicalDevice* pd, uint8_t* yes) override;
    int canPdCoverArray(PhysicalDevice* pd, Array* array, uint8_t* yes) override;
    int canSpareCoverArray(Spare* spare, Array* array, uint8_t* yes) override;
    int canMix(PhysicalDevice* a, PhysicalDevice* b) override;
    int canMixWithAll(PhysicalDevice* pd, PdList* drives) override;
    int countForeignLockedPds(uint16_t* count) override;
    int countForeignLockedEkmPds(uint16_t* count) override;
    int findArrayForSpans(SpanLists* spans, DiskGroup** out) override;
    int getLastFwStatusByte() override;
    int takeSnapshot(uint32_t mbox0, void* buffer, uint32_t length) override;
    int getSnapshotInfo(uint32_t mbox0, uint8_t** out) override;
    int getViewInfo(uint8_t target, void* buffer) override;
    int getViewList(uint8_t** out) override;
    int queryLdList(TargetIdList** out) override;
    int vdExists(uint8_t targetId, uint8_t reread) override;
    int sortVds(ArrayList<VirtualDisk*>* vds) override;
    int convertCfg(ConfigRecord* record, RmCfg** out) override;
    int getArrayUsers(PdList* drives, uint8_t targetId) override;
    int getSscdCount(uint8_t* count) override;
    int getSscdMode(uint8_t* mode) override;
    int getLdCacheMap(TargetIdList** out, uint8_t mbox0) override;
    int setLdCacheMap(uint8_t targetId, uint8_t enable) override;
    int isLdCached(uint8_t targetId, uint8_t* cached) override;
    int probeVds() override;

    // Most drives a snapshot list can hold: a list grown from 4 slots by 4 in 8 bits.
    enum { MAX_SNAPSHOT_DRIVES = 252 };

private:
    void dropSnapshot();
    int checkDriveCount();

    DriveMixMatrix* mixMatrix;
    Adapter* adapter;
    PdList* allPds;
    RmCfg* cfg;
    PdList* unconfiguredPds;
    PdList* jbodPds;
    int foreignCfgCount;
};
