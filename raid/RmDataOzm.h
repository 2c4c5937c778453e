// Configuration data over the firmware's direct commands and the per-controller record cache.
#pragma once
#include <unordered_map>
#include "raid/RmData.h"
#include "raid/OzmData.h"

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

#define RM_OP(type, name, params, args) type name params override;
    RM_FORWARDED_OPS
    RM_SNAPSHOT_OPS
    RM_DATA_OPS
#undef RM_OP

    OzmData* getCache() const { return cache_; }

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

    OzmData* cache_;
    PdList* pdCache_;
    EnclosureListRecord* enclosures_;
    std::unordered_map<uint16_t, uint8_t> pdIndex_;
    const PdList* pdIndexList_ = nullptr;
    uint8_t pdIndexCount_ = 0;
};
