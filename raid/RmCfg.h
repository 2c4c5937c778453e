// One configuration of a controller as model objects, and the configuration-data factory.
#pragma once
#include "raid/RaidDeps.h"

class DiskGroup;
class Array;
class VirtualDisk;
class Spare;
class RmData;

// Owns its four lists, their elements and the raw image; the destructor frees them all, so callers
// of the getters must not.
class RmCfg {
public:
    RmCfg();
    virtual ~RmCfg();
    ArrayList<DiskGroup*>* getDiskGroups() const { return diskGroups_; }
    ArrayList<Array*>* getArrays() const { return arrays_; }
    ArrayList<VirtualDisk*>* getVds() const { return vds_; }
    ArrayList<Spare*>* getSpares() const { return spares_; }
    uint8_t* getRawImage() const { return rawImage_; }
    uint8_t isForeign() const { return foreign_; }
    // This and the other pointer setters take ownership and do not free an earlier value, so set
    // each one once per object.
    int setDiskGroups(ArrayList<DiskGroup*>* l) {
        diskGroups_ = l;
        return 0;
    }
    int setArrays(ArrayList<Array*>* l) {
        arrays_ = l;
        return 0;
    }
    int setVds(ArrayList<VirtualDisk*>* l) {
        vds_ = l;
        return 0;
    }
    int setSpares(ArrayList<Spare*>* l) {
        spares_ = l;
        return 0;
    }
    // The image must come from new[], as the destructor releases it with delete[].
    int setRawImage(uint8_t* image) {
        rawImage_ = image;
        return 0;
    }
    int setForeign(uint8_t f) {
        foreign_ = f;
        return 0;
    }
private:
    // Copying is blocked because two copies would free the same lists.
    RmCfg(const RmCfg&);
    RmCfg& operator=(const RmCfg&);
    ArrayList<DiskGroup*>* diskGroups_;
    ArrayList<Array*>* arrays_;
    ArrayList<VirtualDisk*>* vds_;
    ArrayList<Spare*>* spares_;
    uint8_t* rawImage_;
    uint8_t foreign_;
};

// A creator returns null to decline a controller, and the factory then tries the next one.
typedef CBFunctor1wRet<Controller*, RmData*> RmDataCreator;

class RmDataFactory {
public:
    static RmDataFactory* getInstance();
    RmDataFactory();
    void registerCreator(RmDataCreator creator);
    virtual RmData* create(Controller* controller);
    virtual ~RmDataFactory();
private:
    // Kept in registration order, which is the order create() tries them.
    ArrayList<RmDataCreator> creators_;
};
