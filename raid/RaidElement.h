// RAID elements: facades over format-neutral data objects, their ids and the element factory.
#pragma once
#include "raid/RaidDeps.h"

class RaidElementId {
public:
    virtual string toString() = 0;
    // Pure virtual, yet it needs a definition, because each derived destructor calls it; the same
    // goes for RaidElementData.
    virtual ~RaidElementId() = 0;
};

// Derived data classes use the id to tell the firmware which object they mean, as PdDataOzm::load
// does with its device id.
class RaidElementData {
public:
    RaidElementData(Controller* controller, RaidElementId* id);
    virtual string toString() = 0;
    virtual ~RaidElementData() = 0;
    RaidElementId* getId() const { return id; }
    Controller* getController() const { return controller_; }
    ControllerId* getControllerId() const { return controllerId_; }
protected:
    Controller* controller_;
    ControllerId* controllerId_;
    RaidElementId* id;
};

class RaidElement {
public:
    RaidElement(RaidElementData* dataArg, Controller* controller) : controller_(controller), data(dataArg) {}
    virtual string toString() = 0;
    virtual ~RaidElement();
    // An element may have no data object; its id is then null, and SnapShotRaidManager::getVd
    // tests for that before it compares target ids.
    RaidElementId* getId() const { return data ? data->getId() : nullptr; }
    RaidElementData* getData() const { return data; }
    Controller* getController() const { return controller_; }
protected:
    Controller* controller_;
    RaidElementData* data;
};

// Number of a disk group, counted from 0 in configuration order.
class DiskGroupId : public RaidElementId {
public:
    explicit DiskGroupId(uint8_t number) : number_(number) {}
    string toString() override { return string(); }
    ~DiskGroupId() override {}
    uint8_t getNumber() const { return number_; }
private:
    uint8_t number_;
};

class DgData : public RaidElementData {
public:
    // The base keeps the id as a RaidElementId, so code that needs getNumber() must cast the
    // pointer from getId() back to DiskGroupId.
    DgData(Controller* controller, DiskGroupId* idArg) : RaidElementData(controller, idArg) {}
    string toString() override { return string(); }
    ~DgData() override {}
};

// Element type codes (the factory's index).
enum RaidElementType : uint8_t {
    RAID_ELEMENT_ADAPTER = 0,
    RAID_ELEMENT_PD = 1,
    RAID_ELEMENT_VD = 2,
    RAID_ELEMENT_ARRAY = 3,
    RAID_ELEMENT_DISK_GROUP = 4,
    RAID_ELEMENT_SPARE = 5,
    RAID_ELEMENT_SPAN = 6,
};

// Takes the data object and the controller in the order RaidElementFactory::create receives them,
// without the type code.
typedef CBFunctor2wRet<RaidElementData*, Controller*, RaidElement*> RaidElementCreator;

class RaidElementFactory {
public:
    static RaidElementFactory* getInstance();
    RaidElementFactory();
    virtual void registerCreator(uint8_t type, RaidElementCreator creator);
    virtual RaidElement* create(uint8_t type, RaidElementData* data, Controller* controller);
    virtual ~RaidElementFactory();
private:
    enum { TYPE_SLOTS = 16 };
    // One list of creators per type code; the codes 0 to 6 fit the 16 slots, and a new code must
    // stay below 16 to have one.
    ArrayList<RaidElementCreator>* creators_[TYPE_SLOTS];
};

// Fills the element factory and the configuration-data factory; runs once per process.
void registerRaidCreators();
