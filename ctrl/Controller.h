// Detected controllers, their identities and the class-level type ids.
#pragma once
#include <cstdint>
#include "util/CppStr.h"
#include "util/List.h"

class DpParams;
class DataProvider;

// The ids double as slot numbers in ControllerFactory, so a class that is to be created needs an
// id below 32. CT_NONE lies outside that range and means no type in detection and matching.
enum : uint16_t {
    CT_CONTROLLER = 0,
    CT_OEM = 1,
    CT_PROTOCOL = 2,
    CT_QEL = 4,
    CT_SAS = 5,
    CT_QEL_SAS_HWR = 7,
    CT_RAID_BASE = 10,
    CT_HWR = 11,
    CT_NONE = 255,
};

// Fixed-capacity list of 16-bit type ids.
class ControllerTypeList {
public:
    explicit ControllerTypeList(uint16_t capacity);
    virtual ~ControllerTypeList();
    ControllerTypeList(const ControllerTypeList&) = delete;
    ControllerTypeList& operator=(const ControllerTypeList&) = delete;
    // Drops the id without notice once capacity_ entries are stored.
    void push(uint16_t typeId);
    uint16_t count() const { return count_; }
    // An index past the end reads as CT_NONE instead of touching memory outside the array.
    uint16_t get(uint16_t index) const { return index < count_ ? items_[index] : uint16_t(CT_NONE); }
private:
    uint16_t capacity_;
    uint16_t count_;
    uint16_t* items_;
};

// Identity of a controller; the adapter number is 255 until the controller is numbered.
class ControllerId {
public:
    explicit ControllerId(uint32_t adapterNumber) : adapterNumber_(adapterNumber) {}
    // Pure to keep the class abstract, yet defined in the source file because derived destructors
    // still call it.
    virtual ~ControllerId() = 0;
    uint32_t getAdapterNumber() const { return adapterNumber_; }
    void setAdapterNumber(uint32_t n) { adapterNumber_ = n; }
private:
    uint32_t adapterNumber_;
};

// Controller id of the access library.
class YbCtrlId : public ControllerId {
public:
    // Both numbers have the same type, so the compiler does not catch a swap: the library id comes
    // first.
    YbCtrlId(uint32_t libraryId, uint32_t adapterNumber) : ControllerId(adapterNumber), libraryId_(libraryId) {}
    ~YbCtrlId() override {}
    uint32_t getLibraryId() const { return libraryId_; }
private:
    uint32_t libraryId_;
};

// A PCI vendor id and device id pair.
class CtVendorDeviceId {
public:
    CtVendorDeviceId(uint32_t vendor, uint32_t device) : vendor_(vendor), device_(device) {}
    virtual ~CtVendorDeviceId() {}
    uint32_t vendor() const { return vendor_; }
    uint32_t device() const { return device_; }
private:
    uint32_t vendor_;
    uint32_t device_;
};

// Size of the buffer a caller of getPciInfo must supply.
enum { PCI_INFO_SIZE = 112 };

// Virtual base of every controller class.
class Controller {
public:
    explicit Controller(ControllerId* id);
    virtual uint16_t getType() const { return CT_CONTROLLER; }
    virtual const ControllerTypeList& getTypeList() const { return typeList_; }
    virtual const string& productName() const = 0;
    virtual ControllerId* getControllerId() const { return id_; }
    // Deletes the object itself, so it must come from new and not be touched afterwards.
    virtual void release() { delete this; }
    virtual uint8_t firstAdapterNumber() const = 0;
    virtual string vendorName() const = 0;
    virtual ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Hands the request to the first provider that supports its kind; -1 when none does.
    int processCommand(DpParams* params);
    // Order matters: an earlier provider takes a request kind that a later one supports too.
    void addDataProvider(DataProvider* provider);
    // Copies the 112-byte PCI information block into buf when the platform provides it.
    uint8_t getPciInfo(void* buf);

protected:
    // Called once in each controller constructor; the order of these calls is what matchType
    // searches backwards.
    void pushType(uint16_t typeId) { typeList_.push(typeId); }

private:
    ControllerTypeList typeList_;
    ControllerId* id_;
    ArrayList<DataProvider*>* providers_;
    uint8_t pciInfo_[PCI_INFO_SIZE];
};

// Virtual inheritance here and in the two classes below gives a combined controller a single
// Controller part, hence one id, one provider list and one type list for all three branches.
class OemController : public virtual Controller {
public:
    OemController();
    uint16_t getType() const override { return CT_OEM; }
    virtual uint16_t matchType(const ControllerTypeList& other) const = 0;
    ~OemController() override {}
};

class ProtocolController : public virtual Controller {
public:
    ProtocolController();
    uint16_t getType() const override { return CT_PROTOCOL; }
    virtual uint16_t matchType(const ControllerTypeList& other) const = 0;
    ~ProtocolController() override {}
};

class RaidBaseController : public virtual Controller {
public:
    RaidBaseController();
    uint16_t getType() const override { return CT_RAID_BASE; }
    virtual uint16_t matchType(const ControllerTypeList& other) const = 0;
    ~RaidBaseController() override {}
};

class QelController : public OemController {
public:
    QelController();
    uint16_t getType() const override { return CT_QEL; }
    // Settles this for the combined class as well, since the SAS and HWR branches leave it open.
    uint8_t firstAdapterNumber() const override { return 0; }
    string vendorName() const override { return string("Qel"); }
    ~QelController() override {}
};

class SasController : public ProtocolController {
public:
    SasController();
    uint16_t getType() const override { return CT_SAS; }
    ~SasController() override {}
};

class HwrController : public RaidBaseController {
public:
    HwrController();
    uint16_t getType() const override { return CT_HWR; }
    ~HwrController() override {}
};

// The concrete controller class of every detected controller.
class QelSasHwrController : public QelController, public SasController, public HwrController {
public:
    explicit QelSasHwrController(ControllerId* id);
    // Needed because the three branches each override getType; without one final version here the
    // class would not compile.
    uint16_t getType() const override { return CT_QEL_SAS_HWR; }
    // One body serves the pure declarations of all three branches.
    uint16_t matchType(const ControllerTypeList& other) const override;
    const string& productName() const override;
    ~QelSasHwrController() override {}
};
