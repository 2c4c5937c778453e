// Configuration data interface behind the RAID manager.
#pragma once
#include "raid/RaidDeps.h"
#include "raid/RmOps.h"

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
    uint32_t counter;  // kept in step with count
    uint32_t count;
    uint8_t reserved[3];
    uint8_t ids[1];  // count target ids, one per byte
    uint8_t id(uint32_t i) const { return reinterpret_cast<const uint8_t*>(this)[11 + i]; }
};
#pragma pack(pop)

typedef ArrayList<PhysicalDevice*> PdList;
typedef ArrayList<PdList*> SpanLists;

class RmData {
public:
    explicit RmData(Controller* controller);
    virtual ~RmData() {}

#define RM_OP(type, name, params, args) virtual type name params = 0;
    RM_FORWARDED_OPS
    RM_SNAPSHOT_OPS
    RM_DATA_OPS
#undef RM_OP

    Controller* getController() const { return controller_; }

protected:
    Controller* controller_;
    ControllerId* controllerId_;
};
