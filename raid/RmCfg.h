// One configuration of a controller as model objects, and the configuration-data factory.
#pragma once
#include "raid/RaidDeps.h"

class DiskGroup;
class Array;
class VirtualDisk;
class Spare;
class RmData;

class RmCfg {
public:
    RmCfg();
    virtual ~RmCfg();
    ArrayList<DiskGroup*>* getDiskGroups() const { return diskGroups; }
    ArrayList<Array*>* getArrays() const { return arrays; }
    ArrayList<VirtualDisk*>* getVds() const { return vds; }
    ArrayList<Spare*>* getSpares() const { return spares; }
    uint8_t* getRawImage() const { return rawImage; }
    uint8_t isForeign() const { return foreign; }
    int setDiskGroups(ArrayList<DiskGroup*>* l) {
        diskGroups = l;
        return 0;
    }
    int setArrays(ArrayList<Array*>* l) {
        arrays = l;
        return 0;
    }
    int setVds(ArrayList<VirtualDisk*>* l) {
        vds = l;
        return 0;
    }
    int setSpares(ArrayList<Spare*>* l) {
        spares = l;
        return 0;
    }
    int setRawImage(uint8_t* image) {
        rawImage = image;
        return 0;
    }
    int setForeign(uint8_t f) {
        foreign = f;
        return 0;
    }
private:
    RmCfg(const RmCfg&);
    RmCfg& operator=(const RmCfg&);
    ArrayList<DiskGroup*>* diskGroups;
    ArrayList<Array*>* arrays;
    ArrayList<VirtualDisk*>* vds;
    ArrayList<Spare*>* spares;
    uint8_t* rawImage;
    uint8_t foreign;
};

typedef CBFunctor1wRet<Controller*, RmData*> RmDataCreator;

class RmDataFactory {
public:
    static RmDataFactory* getInstance();
    RmDataFactory();
    void registerCreator(RmDataCreator creator);
    virtual RmData* create(Controller* controller);
    virtual ~RmDataFactory();
private:
    ArrayList<RmDataCreator> creators;
};
