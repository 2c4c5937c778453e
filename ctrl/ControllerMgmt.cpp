/*
 * Finds the controllers the access library reaches and builds an object for each. The first
 * management object registers the supported ids, the detect functions and the creator. After that
 * explore reads library ids, and create takes one id through the PCI identity read, the detect
 * lists and the factory, then attaches a data provider. The registration flag, the supported list
 * and the detect lists are process-wide, so management objects share them.
 */
#include "ctrl/ControllerMgmt.h"

#include <cstdio>
#include <cstring>

#include "ctrl/DataProvider.h"
#include "ctrl/LibCommand.h"
#include "ctrl/PlatformAccess.h"
#include "ctrl/CtrlInfoRecord.h"

namespace {

// Owns its entries. It is filled once during registration and not refilled after
// freeVendorDeviceIdList, because g_registered stays true.
ArrayList<CtVendorDeviceId*>* g_supported = nullptr;
bool g_registered = false;

void addSupportedIds(ArrayList<CtVendorDeviceId*>* ids) {
    if (!g_supported) g_supported = new ArrayList<CtVendorDeviceId*>(4);
    for (unsigned char i = 0; i < ids->count(); ++i) g_supported->add(ids->get(i));
}

ControllerDetectMethodList* rootDetectList() {
    static ControllerDetectMethodList* list = [] {
        ControllerDetectMethodList* l = new ControllerDetectMethodList;
        getDetectListContainer()->add(l);
        return l;
    }();
    return list;
}

// Returns the slot by reference so that qelDetectList can fill it, while detectQelController can
// look at it without creating a list.
ControllerDetectMethodList*& qelDetectListSlot() {
    static ControllerDetectMethodList* list = nullptr;
    return list;
}

ControllerDetectMethodList* qelDetectList() {
    ControllerDetectMethodList*& list = qelDetectListSlot();
    if (!list) {
        list = new ControllerDetectMethodList;
        getDetectListContainer()->add(list);
    }
    return list;
}

// A more specific answer replaces CT_QEL once the list has functions; with the registration below
// the result is CT_QEL_SAS_HWR. A list that finds nothing gives CT_NONE, not CT_QEL.
uint16_t detectQelController(CddpData* data) {
    ControllerDetectMethodList* list = qelDetectListSlot();
    if (list && list->count() > 0) return list->run(data);
    return CT_QEL;
}

// Claims whatever it is given, so a function added to the same list after it would not be reached.
uint16_t detectQelSasHwrController(CddpData*) { return CT_QEL_SAS_HWR; }

Controller* createQelSasHwrController(ControllerId* id) { return new QelSasHwrController(id); }

// PCI ids of the controller models the tool serves.
const struct {
    uint32_t vendor;
    uint32_t device;
} kSupportedIds[] = {
    {0x1C7E, 0x0411}, {0x1D93, 0x0520}, {0x1D93, 0x0521}, {0x1D93, 0x0522}, {0x1D93, 0x0523},
    {0x1D93, 0x0530}, {0x1D93, 0x0531}, {0x1D93, 0x0532}, {0x1D93, 0x0533}, {0x1D93, 0x0540},
    {0x1D93, 0x0541}, {0x1D93, 0x0550}, {0x1D93, 0x0551}, {0x1D93, 0x0560},
};

void registerControllerClasses() {
    // QelController below Controller.
    rootDetectList()->add(detectQelController);

    // QelSasHwrController below QelController.
    ArrayList<CtVendorDeviceId*>* ids = new ArrayList<CtVendorDeviceId*>(16);
    for (const auto& p : kSupportedIds) ids->add(new CtVendorDeviceId(p.vendor, p.device));
    addSupportedIds(ids);
    // Removes the temporary list; the id objects now belong to g_supported.
    delete ids;
    qelDetectList()->add(detectQelSasHwrController);
    // The id must equal the one the detect function answers, or create finds an empty slot.
    getControllerFactory()->registerCreator(CT_QEL_SAS_HWR, createQelSasHwrController);
}

}  // namespace

// ---- detect lists and factory ---------------------------------------------

void ControllerDetectMethodList::add(DetectFn fn) {
    if (count_ < MAX_FNS) fns_[count_++] = fn;
}

uint16_t ControllerDetectMethodList::run(CddpData* data) const {
    for (uint8_t i = 0; i < count_; ++i) {
        uint16_t t = fns_[i](data);
        if (t != CT_NONE) return t;
    }
    return CT_NONE;
}

ControllerDetectMethodListContainer::~ControllerDetectMethodListContainer() { deleteAll(lists_); }

void ControllerFactory::registerCreator(uint16_t typeId, ControllerCreator creator) {
    // Ids of 32 and above are ignored, and a second registration for an id replaces the first.
    if (typeId < SLOTS) creators_[typeId] = creator;
}

Controller* ControllerFactory::create(uint16_t typeId, ControllerId* id) const {
    if (typeId >= SLOTS || !creators_[typeId]) return nullptr;
    return creators_[typeId](id);
}

ControllerFactory* getControllerFactory() {
    static ControllerFactory instance;
    return &instance;
}

ControllerDetectMethodListContainer* getDetectListContainer() {
    static ControllerDetectMethodListContainer instance;
    return &instance;
}

uint16_t detectType(CddpData* data) {
    if (!g_registered) return CT_NONE;
    return rootDetectList()->run(data);
}

ArrayList<CtVendorDeviceId*>* supportedControllerList() { return g_supported; }

void freeVendorDeviceIdList() {
    deleteAll(g_supported);
    // Cleared so that a second call, or a lookup of the list, does not meet freed memory.
    g_supported = nullptr;
}

// ---- management -------------------------------------------------------------

ControllerMgmt::ControllerMgmt() {
    // Without the flag each further management object would add the 14 ids and the detect
    // functions again.
    if (!g_registered) {
        g_registered = true;
        registerControllerClasses();
    }
}

ControllerMgmt::~ControllerMgmt() { freeVendorDeviceIdList(); }

ControllerMgmt* getControllerMgmt(uint8_t kind) {
    // A platform access overrides the kind altogether, even MGMT_KIND_ERROR.
    if (PlatformAccess* access = platformAccess()) return access->controllerMgmt();
    if (kind == MGMT_KIND_ERROR) {
        printf("Error getting YbControllerMgmt instance\n");
        return nullptr;
    }
    if (kind != MGMT_KIND_LIBRARY && kind != MGMT_KIND_DEFAULT) return nullptr;
    static YbOzmControllerMgmt instance;
    return &instance;
}

ControllerExplorer* getControllerExplorer() {
    static YbControllerExplorer instance;
    return &instance;
}

ControllerDetectorDataProvider* getCddp() {
    if (PlatformAccess* access = platformAccess()) return access->cddp();
    static YbCddp instance;
    return &instance;
}

ArrayList<ControllerId*>* YbControllerMgmt::explore() {
    if (kind_ == MGMT_KIND_ERROR) {
        printf("Error getting YbControllerMgmt instance\n");
        return nullptr;
    }
    ControllerExplorer* explorer = getControllerExplorer();
    if (!explorer) {
        printf("Error getting ybctrlexpl instance\n");
        return nullptr;
    }
    return explorer->explore(g_supported);
}

ArrayList<Controller*>* YbControllerMgmt::createAll(ArrayList<ControllerId*>* ids) {
    if (!ids || ids->count() == 0) return nullptr;
    // Ids whose controller cannot be built are skipped, so the result may be shorter than ids, or
    // empty, and positions need not correspond.
    ArrayList<Controller*>* list = new ArrayList<Controller*>(ids->count());
    for (unsigned char i = 0; i < ids->count(); ++i) {
        Controller* c = create(ids->get(i));
        if (c) list->add(c);
    }
    return list;
}

Controller* YbControllerMgmt::create(ControllerId* id) {
    ControllerDetectorDataProvider* cddp = getCddp();
    if (kind_ == MGMT_KIND_ERROR || !cddp) return nullptr;
    CddpData* data = cddp->getCddpData(id);
    if (!data) return nullptr;
    uint16_t type = detectType(data);
    // Detection is the last user of the identity, so a detect function must not keep the pointer.
    delete data;
    if (type == CT_NONE) return nullptr;
    Controller* c = getControllerFactory()->create(type, id);
    if (!c) return nullptr;
    // Without a provider processCommand would answer -1 to each request.
    c->addDataProvider(getOzmDataProvider(0));
    return c;
}

// ---- explorer and detector data ---------------------------------------------

ArrayList<ControllerId*>* YbControllerExplorer::explore(ArrayList<CtVendorDeviceId*>*) {
    QuarnlibDp* dp = getQuarnlibDp();
    if (!dp) return nullptr;
    uint8_t reply[LIB_CTRL_LIST_SIZE] = {};
    LibCommand cmd;
    // Fields not set below, such as ctrlId, go to the library as zero.
    std::memset(&cmd, 0, sizeof cmd);
    cmd.cmdType = LIB_GROUP_LIBRARY;
    cmd.cmd = LIB_CMD_CTRL_LIST;
    cmd.dataSize = sizeof reply;
    cmd.data = reply;
    if (dp->callLibrary(&cmd) != 0) return nullptr;
    // Low byte first: bytes 3 and 0 give 3, bytes 2 and 1 give 258.
    uint16_t count = uint16_t(reply[0] | reply[1] << 8);
    if (count == 0) return nullptr;
    if (count > LIB_CTRL_LIST_MAX) count = LIB_CTRL_LIST_MAX;
    ArrayList<ControllerId*>* ids = new ArrayList<ControllerId*>(uint8_t(count));
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t libId;
        // Ids follow a four-byte head, so entry 2 starts at byte 12. Copying avoids an unaligned
        // read; the value is taken in host byte order.
        std::memcpy(&libId, reply + 4 + 4 * i, sizeof libId);
        ids->add(new YbCtrlId(libId, 255));
    }
    return ids;
}

CddpData* YbCddp::getCddpData(ControllerId* id) {
    // A null id or one of another class makes the cast null, and the answer is then null without a
    // message.
    YbCtrlId* yb = dynamic_cast<YbCtrlId*>(id);
    QuarnlibDp* dp = getQuarnlibDp();
    if (!yb || !dp) return nullptr;
    ControllerInfo* reply = new ControllerInfo();
    LibCommand cmd;
    std::memset(&cmd, 0, sizeof cmd);
    cmd.cmdType = LIB_GROUP_CTRL;
    cmd.cmd = LIB_CMD_CTRL_INFO;
    cmd.ctrlId = yb->getLibraryId();
    cmd.dataSize = sizeof *reply;
    cmd.data = reply;
    int rc = dp->callLibrary(&cmd);
    CddpData* data = nullptr;
    if (rc == LIB_STATUS_INVALID_CONTROLLER) {
        printf("Invalid controller\n");
    } else if (rc != 0) {
        printf("GetCtrlInfo : ProcessLibCommand failed; retCode = 0x%X\n", unsigned(rc));
    } else {
        data = new CddpData(reply->pciDeviceId, reply->pciSubDeviceId, reply->pciVendorId, reply->pciSubVendorId);
    }
    delete reply;
    return data;
}
