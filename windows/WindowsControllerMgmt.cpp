/*
 * Finds the controllers on Windows, gives each an id and builds controller objects from those ids.
 * The explorer enumerates SCSI adapters, copies each into a WindowsCtrlId and sorts the ids by PCI
 * location, which each id asks of the driver when first needed. Creation then goes id by id: the
 * detector data provider supplies the PCI identity, the detected type selects what the factory
 * builds, and the data provider is attached last. The id also carries the device path through
 * which later requests reach the adapter.
 */
#include "windows/WindowsControllerMgmt.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ctrl/DpParams.h"
#include "raid/DriverRecords.h"
#include "windows/WindowsOzmDataProvider.h"

// The reply buffer is sized by the constant but read through the struct, so the two sizes must
// agree.
static_assert(sizeof(DriverPciInfo) == DRIVER_PCI_INFO_SIZE, "driver PCI block size");

// ---- WindowsCtrlId ----------------------------------------------------------

WindowsCtrlId::WindowsCtrlId(uint16_t vendorId, uint16_t deviceId, uint16_t subVendorId, uint16_t subDeviceId,
                             const std::string& devicePath)
    : ControllerId(255), vendorId_(vendorId), deviceId_(deviceId), subVendorId_(subVendorId), subDeviceId_(subDeviceId),
      devicePath_(devicePath), pciInfo_(nullptr) {}

// The block is owned by this id alone, as copying is deleted; it is still null if no location was
// read, which delete[] accepts.
WindowsCtrlId::~WindowsCtrlId() { delete[] pciInfo_; }

// `block` must have room for 112 bytes. A result of 0 means that it was filled.
int readDriverPciInfo(WindowsCtrlId* id, uint8_t* block) {
    DriverOzmDPParams params(OPC_DRIVER_PCI_INFO, 0, 0, 0, block, 0, 0, 0);
    // The provider takes the device path from this id, so it must be set before the command is
    // sent.
    params.setControllerId(id);
    // No controller exists yet: straight to the provider.
    return getWindowsOzmDataProvider()->processCommand(&params);
}

// The driver's reply is cached on success only. After a failure pciInfo_ stays null, so the next
// call asks the driver again.
uint16_t WindowsCtrlId::pciLocation() {
    if (!pciInfo_) {
        uint8_t* block = new (std::nothrow) uint8_t[DRIVER_PCI_INFO_SIZE]();
        if (!block) return 0xFFFF;
        if (readDriverPciInfo(this, block) != 0) {
            delete[] block;
            return 0xFFFF;
        }
        pciInfo_ = block;
    }
    const DriverPciInfo& pci = recordAt<DriverPciInfo>(pciInfo_);
    uint8_t bus = uint8_t(pci.bus);
    uint8_t device = pci.device & 0x1F;
    uint8_t function = pci.function & 0x07;
    // Bus 3, device 5, function 1 give 0x0300 | 0x28 | 0x01 = 0x0329. The masks above keep device
    // to 5 bits and function to 3, so neither can spill into its neighbour.
    return uint16_t(bus << 8 | device << 3 | function);
}

// The sort passes pointers to list elements, which are themselves pointers, hence the extra
// dereference.
int compareByPciLocation(const void* a, const void* b) {
    WindowsCtrlId* x = dynamic_cast<WindowsCtrlId*>(*static_cast<ControllerId* const*>(a));
    WindowsCtrlId* y = dynamic_cast<WindowsCtrlId*>(*static_cast<ControllerId* const*>(b));
    // An id of another class gets the same 0xFFFF as one whose driver does not answer, so both
    // sort to the end.
    uint16_t lx = x ? x->pciLocation() : 0xFFFF;
    uint16_t ly = y ? y->pciLocation() : 0xFFFF;
    // Equal locations compare equal, so the order is consistent for the sort.
    return lx < ly ? -1 : lx > ly ? 1 : 0;
}

// ---- WindowsControllerExplorer --------------------------------------------

WindowsControllerExplorer* WindowsControllerExplorer::getInstance() {
    static WindowsControllerExplorer instance;
    return &instance;
}

WindowsControllerExplorer::~WindowsControllerExplorer() { freeList(); }

// Resetting the pointer lets this run again, from the next count or the destructor, without
// deleting the list twice.
void WindowsControllerExplorer::freeList() {
    deleteAll(list_);
    list_ = nullptr;
}

// Each call replaces the previous enumeration. The old list goes first, so after a failure list_
// is null and the count is 0.
uint8_t WindowsControllerExplorer::countControllers() {
    freeList();
    ArrayList<ScsiControllerIdWin*>* list = nullptr;
    if (GenScsiDevMgrWin::getInstance()->enumerateControllers(&list) != 0 || !list) return 0;
    list_ = list;
    return list_->count();
}

ArrayList<ControllerId*>* WindowsControllerExplorer::explore(ArrayList<CtVendorDeviceId*>* supported) {
    if (!supported) return nullptr;
    uint8_t count = countControllers();
    // A count above 0 also guarantees that list_ is set for the loop below.
    if (count == 0) return nullptr;
    ArrayList<ControllerId*>* ids = new ArrayList<ControllerId*>(count);
    for (unsigned char i = 0; i < list_->count(); ++i) {
        ScsiControllerIdWin* s = list_->get(i);
        // The id keeps its own copy of the path, so it stays valid when the next enumeration frees
        // list_.
        WindowsCtrlId* id = new (std::nothrow) WindowsCtrlId(s->getVendorId(), s->getDeviceId(), s->getSubVendorId(),
                                                             s->getSubDeviceId(), s->getDevicePath());
        if (!id) {
            printf("ERROR:Could not communicate to get ctrlID.\n");
            // One failed allocation drops the ids made so far; the caller gets null instead of a
            // partial list.
            deleteAll(ids);
            return nullptr;
        }
        ids->add(id);
    }
    // The enumeration order is replaced by bus, device and function order. Sorting may send driver
    // commands, since the comparison reads each location on demand.
    ids->sort(compareByPciLocation);
    return ids;
}

// ---- WindowsControllerMgmt --------------------------------------------------

ArrayList<ControllerId*>* WindowsControllerMgmt::explore() {
    ArrayList<CtVendorDeviceId*>* supported = supportedControllerList();
    if (!supported) return nullptr;
    return WindowsControllerExplorer::getInstance()->explore(supported);
}

ArrayList<Controller*>* WindowsControllerMgmt::createAll(ArrayList<ControllerId*>* ids) {
    // Null `ids` give an empty list, not null.
    ArrayList<Controller*>* list = new ArrayList<Controller*>(ids ? ids->count() : 0);
    for (unsigned char i = 0; ids && i < ids->count(); ++i) {
        Controller* c = create(ids->get(i));
        // An id that yields no controller is skipped, so positions in this list need not match
        // those in `ids`.
        if (c) list->add(c);
    }
    return list;
}

Controller* WindowsControllerMgmt::create(ControllerId* id) {
    CddpData* data = getWindowsCddp()->getCddpData(id);
    if (!data) return nullptr;
    uint16_t type = detectType(data);
    // The detection data is needed only for the type, and is released before any of the early
    // returns below.
    delete data;
    if (type == CT_NONE) return nullptr;
    ControllerFactory* factory = getControllerFactory();
    if (!factory) return nullptr;
    Controller* c = factory->create(type, id);
    if (!c) return nullptr;
    // Attached before the controller is handed out, so the caller receives it with its path to the
    // driver in place.
    c->addDataProvider(getWindowsOzmDataProvider());
    return c;
}

// ---- WindowsCddp ----------------------------------------------------------------

CddpData* WindowsCddp::getCddpData(ControllerId* id) {
    WindowsCtrlId* w = dynamic_cast<WindowsCtrlId*>(id);
    if (!w) return nullptr;
    return new (std::nothrow) CddpData(w->getDeviceId(), w->getSubDeviceId(), w->getVendorId(), w->getSubVendorId());
}

uint8_t WindowsCddp::getPciInfo(ControllerId* id, void* pciInfo) {
    WindowsCtrlId* w = dynamic_cast<WindowsCtrlId*>(id);
    if (!w || !pciInfo) return 255;
    // The reply goes to a local block first, so on failure the caller's memory stays untouched. On
    // success 112 bytes are copied, which `pciInfo` must be able to hold.
    uint8_t block[DRIVER_PCI_INFO_SIZE] = {};
    if (readDriverPciInfo(w, block) != 0) return 255;
    memcpy(pciInfo, block, sizeof block);
    return 0;
}

// ---- process-wide instances -----------------------------------------------------

WindowsControllerMgmt* getWindowsControllerMgmt() {
    static WindowsControllerMgmt instance;
    return &instance;
}

WindowsCddp* getWindowsCddp() {
    static WindowsCddp instance;
    return &instance;
}
