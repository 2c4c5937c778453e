// Per-controller entry to the RAID model.
#pragma once
#include "raid/RmData.h"

class Array;
class Spare;
class RmCfg;
class DriveMixMatrix;

class RaidManager {
public:
    static RaidManager* getInstance(Controller* controller);
    static void destroyAll();

    // Takes ownership of data, which the destructor deletes.
    RaidManager(RmData* data, Controller* controller) : controller_(controller), data_(data) {}
    virtual ~RaidManager();

// One list of operations yields the pure virtual methods here and the overrides below, so the two
// classes cannot drift apart.
#define RM_OP(type, name, params, args) virtual type name params = 0;
    RM_FORWARDED_OPS
    RM_SNAPSHOT_OPS
    RM_MANAGER_OPS
#undef RM_OP

    Controller* getController() const { return controller_; }
    RmData* getRmData() const { return data_; }

    enum { REGISTRY_SLOTS = 32 };

protected:
    Controller* controller_;
    RmData* data_;

private:
    // Copying is blocked, since two managers would delete the same data_.
    RaidManager(const RaidManager&);
    RaidManager& operator=(const RaidManager&);
};

class SnapShotRaidManager : public RaidManager {
public:
    SnapShotRaidManager(RmData* data, Controller* controller);
    ~SnapShotRaidManager() override;

#define RM_OP(type, name, params, args) type name params override;
    RM_FORWARDED_OPS
    RM_SNAPSHOT_OPS
    RM_MANAGER_OPS
#undef RM_OP

    // Most drives a snapshot list can hold: a list grown from 4 slots by 4 in 8 bits.
    enum { MAX_SNAPSHOT_DRIVES = 252 };

private:
    void dropSnapshot();
    int checkDriveCount();

    DriveMixMatrix* mixMatrix_;
    Adapter* adapter_;
    // Unconfigured, JBOD and array member drives together, filled by refresh(); rows without a
    // drive are left out.
    PdList* allPds_;
    RmCfg* cfg_;
    PdList* unconfiguredPds_;
    PdList* jbodPds_;
    // -1 until a scan has given another result; refresh() leaves it alone.
    int foreignCfgCount_;
};
