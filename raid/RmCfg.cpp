/*
 * Frees a configuration's model objects in a set order, and picks the data source for a controller
 * by trying the registered creators in turn.
 */
#include "raid/RmCfg.h"
#include "raid/RaidModelElements.h"

RmCfg::RmCfg()
    : diskGroups_(nullptr), arrays_(nullptr), vds_(nullptr), spares_(nullptr), rawImage_(nullptr), foreign_(0) {}

RmCfg::~RmCfg() {
    // Arrays first: each unlinks itself from its dedicated spares, which stay alive until then.
    deleteAll(arrays_);
    deleteAll(diskGroups_);
    deleteAll(vds_);
    deleteAll(spares_);
    delete[] rawImage_;
}

RmDataFactory* RmDataFactory::getInstance() {
    static RmDataFactory factory;
    return &factory;
}

RmDataFactory::RmDataFactory() : creators_(4) {}

RmDataFactory::~RmDataFactory() {}

void RmDataFactory::registerCreator(RmDataCreator creator) { creators_.add(creator); }

// The first creator to return an object wins, so registration order is priority; null means that
// none accepted the controller.
RmData* RmDataFactory::create(Controller* controller) {
    for (uint8_t i = 0; i < creators_.count(); ++i) {
        RmData* d = creators_.get(i)(controller);
        if (d) return d;
    }
    return nullptr;
}
