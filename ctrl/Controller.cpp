/*
 * Builds detected controllers and passes their requests on to data providers. Each constructor
 * level adds its type id to the one list in the shared base, so a finished list starts with the
 * general id and ends with the concrete one, and matchType relies on that order. Requests try the
 * providers in the order they were added.
 */
#include "ctrl/Controller.h"

#include <cstring>

#include "ctrl/ControllerMgmt.h"
#include "ctrl/DataProvider.h"
#include "ctrl/DpParams.h"

ControllerTypeList::ControllerTypeList(uint16_t capacity)
    : capacity_(capacity), count_(0), items_(new uint16_t[capacity ? capacity : 1]) {}

ControllerTypeList::~ControllerTypeList() { delete[] items_; }

void ControllerTypeList::push(uint16_t typeId) {
    if (count_ < capacity_) items_[count_++] = typeId;
}

ControllerId::~ControllerId() {}

Controller::Controller(ControllerId* id) : typeList_(32), id_(id), providers_(new ArrayList<DataProvider*>(4)) {
    std::memset(pciInfo_, 0, sizeof pciInfo_);
    pushType(CT_CONTROLLER);
}

// The id is not freed here and must outlive the controller, which hands it to requests and PCI
// reads.
Controller::~Controller() { delete providers_; }

int Controller::processCommand(DpParams* params) {
    if (!params) return -1;
    uint8_t kind = params->paramsType();
    if (OzmDpParams* ozm = dynamic_cast<OzmDpParams*>(params)) ozm->setControllerId(getControllerId());
    for (unsigned char i = 0; i < providers_->count(); ++i) {
        DataProvider* dp = providers_->get(i);
        // The first match decides: its answer is returned even when it failed, and later providers
        // are not asked.
        if (dp && dp->supports(kind)) return dp->processCommand(params);
    }
    return -1;
}

void Controller::addDataProvider(DataProvider* provider) { providers_->add(provider); }

uint8_t Controller::getPciInfo(void* buf) {
    ControllerDetectorDataProvider* cddp = getCddp();
    if (!cddp) return 255;
    uint8_t rc = cddp->getPciInfo(getControllerId(), pciInfo_);
    // buf is written only after a successful read, so a failure leaves the caller's 112 bytes as
    // they were.
    if (rc == 0) std::memcpy(buf, pciInfo_, sizeof pciInfo_);
    return rc;
}

// The abstract levels never construct the virtual base themselves: the most derived class does.
OemController::OemController() : Controller(nullptr) { pushType(CT_OEM); }
ProtocolController::ProtocolController() : Controller(nullptr) { pushType(CT_PROTOCOL); }
RaidBaseController::RaidBaseController() : Controller(nullptr) { pushType(CT_RAID_BASE); }
QelController::QelController() : Controller(nullptr) { pushType(CT_QEL); }
SasController::SasController() : Controller(nullptr) { pushType(CT_SAS); }
HwrController::HwrController() : Controller(nullptr) { pushType(CT_HWR); }

QelSasHwrController::QelSasHwrController(ControllerId* id) : Controller(id) { pushType(CT_QEL_SAS_HWR); }

uint16_t QelSasHwrController::matchType(const ControllerTypeList& other) const {
    const ControllerTypeList& own = getTypeList();
    // Searches from the end, so the id pushed last wins. The own list is 0, 1, 4, 2, 5, 10, 11, 7,
    // so against a list of 1, 4 and 5 the answer is 5, not 4.
    for (uint16_t i = own.count(); i > 0; --i) {
        uint16_t t = own.get(i - 1);
        for (uint16_t j = 0; j < other.count(); ++j)
            if (other.get(j) == t) return t;
    }
    return CT_NONE;
}

const string& QelSasHwrController::productName() const {
    static const string name("Qel Sas Controller");
    return name;
}
