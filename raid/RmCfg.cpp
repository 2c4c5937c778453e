#include "raid/RmCfg.h"
#include "raid/RaidModelElements.h"

RmCfg::RmCfg() : diskGroups(nullptr), arrays(nullptr), vds(nullptr), spares(nullptr), rawImage(nullptr), foreign(0) {}

RmCfg::~RmCfg() {
    // Arrays first: each unlinks itself from its dedicated spares, which stay alive until then.
    deleteAll(arrays);
    deleteAll(diskGroups);
    deleteAll(vds);
    deleteAll(spares);
    delete[] rawImage;
}

RmDataFactory* RmDataFactory::getInstance() {
    static RmDataFactory factory;
    return &factory;
}

RmDataFactory::RmDataFactory() : creators(4) {}

RmDataFactory::~RmDataFactory() {}

void RmDataFactory::registerCreator(RmDataCreator creator) { creators.add(creator); }

RmData* RmDataFactory::create(Controller* controller) {
    for (uint8_t i = 0; i < creators.count(); ++i) {
        RmData* d = creators.get(i)(controller);
        if (d) return d;
    }
    return nullptr;
}
