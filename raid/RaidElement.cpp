/*
 * Holds the ownership chain of the RAID model and the factory that builds its elements. Deleting
 * an element deletes its data, which in turn deletes its id. The factory keeps a list of creators
 * for each type number, and create returns the first element that one of them makes.
 * registerRaidCreators fills these lists and has to run before create can succeed.
 */
#include "raid/RaidElement.h"
#include "raid/RmCfg.h"
#include "raid/RmDataOzm.h"
#include "raid/Adapter.h"
#include "raid/RaidModelElements.h"

RaidElementId::~RaidElementId() {}

// Accepts a null controller, which leaves the controller id null too. The id passed in is owned
// from here on.
RaidElementData::RaidElementData(Controller* controller, RaidElementId* idArg)
    : controller_(controller), controllerId_(controller ? controller->getControllerId() : nullptr), id(idArg) {}

RaidElementData::~RaidElementData() { delete id; }

RaidElement::~RaidElement() { delete data; }

RaidElementFactory* RaidElementFactory::getInstance() {
    static RaidElementFactory factory;
    return &factory;
}

RaidElementFactory::RaidElementFactory() {
    for (int i = 0; i < TYPE_SLOTS; ++i) creators_[i] = nullptr;
}

RaidElementFactory::~RaidElementFactory() {
    for (int i = 0; i < TYPE_SLOTS; ++i) delete creators_[i];
}

void RaidElementFactory::registerCreator(uint8_t type, RaidElementCreator creator) {
    if (type >= TYPE_SLOTS) return;
    if (!creators_[type]) creators_[type] = new ArrayList<RaidElementCreator>(4);
    if (creators_[type]) creators_[type]->add(creator);
}

// Creators are asked in the order they were registered, so an earlier one wins. When the result is
// null, this function has not deleted data.
RaidElement* RaidElementFactory::create(uint8_t type, RaidElementData* data, Controller* controller) {
    if (type >= TYPE_SLOTS || !creators_[type]) return nullptr;
    ArrayList<RaidElementCreator>* list = creators_[type];
    for (uint8_t i = 0; i < list->count(); ++i) {
        RaidElement* e = list->get(i)(data, controller);
        if (e) return e;
    }
    return nullptr;
}

void registerRaidCreators() {
    // Without this flag a second call would append every creator to its list again.
    static bool done = false;
    if (done) return;
    done = true;
    RaidElementFactory* f = RaidElementFactory::getInstance();
    if (!f) return;
    f->registerCreator(RAID_ELEMENT_ADAPTER, RaidElementCreator::bindFunction(&Adapter::create));
    f->registerCreator(RAID_ELEMENT_PD, RaidElementCreator::bindFunction(&PhysicalDevice::create));
    f->registerCreator(RAID_ELEMENT_VD, RaidElementCreator::bindFunction(&VirtualDisk::create));
    f->registerCreator(RAID_ELEMENT_ARRAY, RaidElementCreator::bindFunction(&ArrayHmg::create));
    f->registerCreator(RAID_ELEMENT_DISK_GROUP, RaidElementCreator::bindFunction(&DiskGroup::create));
    f->registerCreator(RAID_ELEMENT_SPARE, RaidElementCreator::bindFunction(&Spare::create));
    f->registerCreator(RAID_ELEMENT_SPAN, RaidElementCreator::bindFunction(&Span::create));
    RmDataFactory* rf = RmDataFactory::getInstance();
    if (!rf) return;
    rf->registerCreator(RmDataCreator::bindFunction(&RmDataOzm::create));
}
