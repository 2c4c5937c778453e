#include "raid/RmCfg.h"
#include "raid/RaidModelElements.h"

RmCfg::RmCfg() : diskGroups(nullptr), arrays(nullptr), vds(nullptr), spares(nullptr), rawImage(nullptr), foreign(0) {}

RmCfg::~RmCfg() {
    // Arrays first: each unlinks itself from its dedicated spares, which stay alive until then.
    if (arrays) {
        for (uint8_t i = 0; i < arrays->count(); ++i) delete arrays->get(i);
        delete arrays;
    }
    if (diskGroups) {
        for (uint8_t i = 0; i < diskGroups->count(); ++i) delete diskGroups->get(i);
        delete diskGroups;
    }
    if (vds) {
        for (uint8_t i = 0; i < vds->count(); ++i) delete vds->get(i);
        delete vds;
    }
    if (spares) {
        for (uint8_t i = 0; i < spares->count(); ++i) delete spares->get(i);
        delete spares;
    }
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
