/*
 * Picks the controller wrapper for a parsed command by using the controller's type id as an index
 * into a table of creators. registerCpControllers has to run before the first create, otherwise
 * the slot is still empty and create answers null.
 */
#include "CpMgmt/CpControllerFactory.h"

#include <new>

CpController* QelSasHwrCpController::create(Controller* c, ParsedObject* r) {
    return new (std::nothrow) QelSasHwrCpController(c, r);
}

CpControllerFactory* CpControllerFactory::getInstance() {
    // Never destroyed: bindings may be made until the very end of the run.
    static CpControllerFactory* factory = new (std::nothrow) CpControllerFactory();
    return factory;
}

void CpControllerFactory::registerCreator(unsigned short typeId, const CpControllerCreator& creator) {
    if (typeId >= kSlots) return;
    // A second registration for the same type replaces the first.
    slots_[typeId] = creator;
}

CpController* CpControllerFactory::create(Controller* controller, ParsedObject* record) {
    if (!controller) return nullptr;
    unsigned short type = controller->getType();
    if (type >= kSlots) return nullptr;
    CpControllerCreator creator = slots_[type];
    // An unfilled slot equals a default-built creator and must not be called.
    if (creator == CpControllerCreator()) return nullptr;
    return creator(controller, record);
}

namespace {
bool g_bindingsPending = true;
}

void registerCpControllers() {
    if (!g_bindingsPending) return;
    g_bindingsPending = false;
    CpControllerRegistration<QelSasHwrCpController> registration(CT_QEL_SAS_HWR);
}
