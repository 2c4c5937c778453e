// Configuration data over the firmware's direct commands and the per-controller record cache.
#pragma once
#include <unordered_map>
#include "RmData.h"
#include "OzmData.h"

class VdIdOzm;
class UnCfgdVdOnFreshPd;
class Array;
class Spare;
class Span;
class ArrayIdOzm;
class DiskGroupId;
struct LdRecord;
struct ArrayRecord;
struct SpareRecord;
struct SpanRecord;


// Drive firmware states that keep a drive out of the unconfigured list.
enum : uint16_t { PD_STATE_JBOD = 64 };

class RmDataOzm : public RmData {
public:
    // A new configuration-data object, or null when the controller's record cache cannot be had.
    static RmData* create(Controller* controller);

    explicit RmDataOzm(Controller* controller);
    ~RmDataOzm() override;

    PhysicalDevice* getPd(EnclSlotId* key) override;
    PhysicalDevice* getPdByDeviceId(uint16_t deviceId) override;
    int getPdCount(uint16_t* count) override;
    int countForeignLockedPds(uint16_t* count) override;
    int countForeignLockedEkmPds(uint16_t* count) override;
    int getVd(VdIdOzm* id, VirtualDisk** out) override;
    int resolveVdId(VdIdOzm* id, uint32_t unused, uint8_t flag) override;
    int getVdCount(uint8_t* count) override;
    int spinUpDrives(ArrayList<PdList*>* spans, uint32_t* fwCount, uint32_t* collected) override;
    int reset() override;
    int clearConfig(uint8_t force) override;
    int saveConfig(const apstring& path) override;
    int restoreConfig(const apstring& path) override;
    int getAdapter(Adapter** out) override;
    int getAllPds(PdList** out) override;
    int getUnconfiguredPds(PdList** out) override;
    int getEnclosureCount(uint32_t* count) override;
    int getEnclosureIdByIndex(uint32_t index, uint16_t* id) override;
    int getEnclosureType(uint16_t deviceId, uint8_t* type) override;
    int getCfg(RmCfg** out) override;
    int deleteVd(VdId* id, uint8_t force, uint8_t flag) override;
    int buildNewConfig(void* request) override;
    int buildNewSpanConfig(void* a, void* b, void* c) override;
    int createVdElement(VirtualDisk** out, uint8_t raidLevel, uint8_t stripeSize, uint8_t currentCache,
                        uint8_t defaultCache, uint8_t ldParam10) override;
    int scanForeignConfig() override;
    int getForeignConfig(RmCfg** out, uint8_t index, uint8_t preview) override;
    int importForeignConfig(uint8_t index) override;
    int clearForeignConfig(uint8_t index) override;
    int previewForeignConfig(PdList* drives) override;
    int canCreateArray(uint8_t* yes) override;
    int canCreateVdOnFreeSpace(DiskGroup* group, uint8_t* yes) override;
    int addVd(UnConfiguredVd* vd) override;
    int addVdOnFreeSpace(UnCfgdVdOnFreeSpOnPd* vd) override;
    int getJbodPds(PdList** out) override;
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

    OzmData* getCache() const { return cache; }

    // Element makers; each creates the element through the element factory.
    PhysicalDevice* makePdElement(uint8_t enclIndex, uint8_t slot, uint16_t deviceId, uint16_t enclId);
    int makeVdElement(VdIdOzm* id, LdRecord* record, VirtualDisk** out);
    int makeArrayElement(ArrayIdOzm* id, ArrayRecord* record, Array** out);
    int makeDiskGroupElement(DiskGroupId* id, DiskGroup** out);
    int makeSpareElement(SpareRecord* record, Spare** out);
    int makeSpanElement(SpanRecord* record, Span** out);
    Array* findArray(ArrayList<Array*>* arrays, uint16_t arrayRef);

private:
    RmDataOzm(const RmDataOzm&);
    RmDataOzm& operator=(const RmDataOzm&);
    int twoCallRead(uint32_t opcode, uint32_t mbox0, uint32_t firstSize, uint32_t (*sizeOf)(const uint8_t*),
                    uint8_t** out);
    int readTargetIdList(uint32_t opcode, uint32_t mbox0, TargetIdList** out);
    int loadEnclosures();
    int countForeignLocked(uint16_t* count, bool ekm);
    int ldInfoWalk(uint8_t* count, uint8_t* mode);
    int notifyLdChange(uint16_t target, uint8_t mode);
    // New configurations.
    int isTargetIdInConfig(uint8_t target, uint8_t force);
    int isTargetIdReserved(uint8_t target);
    int findFreeTargetId(uint8_t* out);
    int buildCachePolicy(UnConfiguredVd* vd, uint8_t* out);
    int fillLdRecord(UnConfiguredVd* vd, LdRecord* ld, uint8_t drivesPerSpan, uint8_t spans);
    int buildNewDriveConfig(UnCfgdVdOnFreshPd* vd, ConfigRecord** out);
    int buildFreeSpaceConfig(UnCfgdVdOnFreeSpOnPd* vd, ConfigRecord** out);
    int sendNewConfig(ConfigRecord* rec);

    // Position in pdCache of a drive element by device id; checked on use and
    // rebuilt when the list was replaced or grew.
    PhysicalDevice* cachedPd(uint16_t deviceId);

    OzmData* cache;
    PdList* pdCache;
    EnclosureListRecord* enclosures;
    std::unordered_map<uint16_t, uint8_t> pdIndex;
    const PdList* pdIndexList = nullptr;
    uint8_t pdIndexCount = 0;
};
