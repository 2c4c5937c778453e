// Controller discovery: which controllers the access library reaches, and which
// controller object to build for each.
#pragma once
#include <cstdint>
#include "ctrl/Controller.h"
#include "util/CppStr.h"
#include "util/List.h"

class ControllerMgmt {
public:
    // Performs the one-time registration that detectType and create depend on.
    ControllerMgmt();
    virtual ArrayList<ControllerId*>* explore() = 0;
    virtual ArrayList<Controller*>* createAll(ArrayList<ControllerId*>* ids) = 0;
    virtual Controller* create(ControllerId* id) = 0;
    // Frees the supported list shared by the process, whichever management object goes.
    virtual ~ControllerMgmt();
    ControllerMgmt(const ControllerMgmt&) = delete;
    ControllerMgmt& operator=(const ControllerMgmt&) = delete;
};

// In getControllerMgmt LIBRARY and DEFAULT lead to the same object unless a platform access takes
// over.
enum : uint8_t { MGMT_KIND_LIBRARY = 0, MGMT_KIND_ERROR = 1, MGMT_KIND_DEFAULT = 255 };

class YbControllerMgmt : public ControllerMgmt {
public:
    explicit YbControllerMgmt(uint8_t kind) : kind_(kind) {}
    // Null covers a failed library call as well as no controllers found, so callers cannot tell
    // these apart.
    ArrayList<ControllerId*>* explore() override;
    ArrayList<Controller*>* createAll(ArrayList<ControllerId*>* ids) override;
    Controller* create(ControllerId* id) override;
private:
    uint8_t kind_;
};

class YbOzmControllerMgmt : public YbControllerMgmt {
public:
    YbOzmControllerMgmt() : YbControllerMgmt(MGMT_KIND_LIBRARY) {}
};

class ControllerExplorer {
public:
    virtual ArrayList<ControllerId*>* explore(ArrayList<CtVendorDeviceId*>* supported) = 0;
    virtual ~ControllerExplorer() {}
};

class YbControllerExplorer : public ControllerExplorer {
public:
    ArrayList<ControllerId*>* explore(ArrayList<CtVendorDeviceId*>* supported) override;
};

// PCI identity of a controller.
class CddpData {
public:
    // Four values of one type in the order device, subsystem, vendor, sub-vendor. The vendor does
    // not come first, and a swapped pair would compile.
    CddpData(uint16_t deviceId, uint16_t subsystemId, uint16_t vendorId, uint16_t subVendorId)
        : deviceId_(deviceId), subsystemId_(subsystemId), vendorId_(vendorId), subVendorId_(subVendorId) {}
    virtual ~CddpData() {}
    uint16_t deviceId() const { return deviceId_; }
    uint16_t subsystemId() const { return subsystemId_; }
    uint16_t vendorId() const { return vendorId_; }
    uint16_t subVendorId() const { return subVendorId_; }
private:
    uint16_t deviceId_;
    uint16_t subsystemId_;
    uint16_t vendorId_;
    uint16_t subVendorId_;
};

class ControllerDetectorDataProvider {
public:
    // The caller deletes the result; null means the identity could not be read.
    virtual CddpData* getCddpData(ControllerId* id) = 0;
    // 0 means pciInfo was filled; it must have room for PCI_INFO_SIZE bytes.
    virtual uint8_t getPciInfo(ControllerId* id, void* pciInfo) = 0;
    virtual ~ControllerDetectorDataProvider() {}
};

class YbCddp : public ControllerDetectorDataProvider {
public:
    // Reads the controller information; prints why when it cannot.
    CddpData* getCddpData(ControllerId* id) override;
    // The library path offers no PCI block, so Controller::getPciInfo passes 255 on and leaves the
    // caller's buffer alone.
    uint8_t getPciInfo(ControllerId*, void*) override { return 255; }
};

// Answers a type id, or 255 when it does not claim the controller.
typedef uint16_t (*DetectFn)(CddpData* data);
// Answers a new controller that keeps the id pointer, so the id must stay valid.
typedef Controller* (*ControllerCreator)(ControllerId* id);

class ControllerDetectMethodList {
public:
    ControllerDetectMethodList() : count_(0), fns_{} {}
    // Ignores functions beyond the 32nd.
    void add(DetectFn fn);
    uint8_t count() const { return count_; }
    // The first answer other than 255, in the order added; 255 when none.
    uint16_t run(CddpData* data) const;
private:
    enum { MAX_FNS = 32 };
    uint8_t count_;
    DetectFn fns_[MAX_FNS];
};

// Owns the lists added to it and deletes them when it is destroyed, which for the shared instance
// is at process exit.
class ControllerDetectMethodListContainer {
public:
    ControllerDetectMethodListContainer() : lists_(new ArrayList<ControllerDetectMethodList*>(4)) {}
    ~ControllerDetectMethodListContainer();
    // A copy would share lists_ and delete the same lists twice.
    ControllerDetectMethodListContainer(const ControllerDetectMethodListContainer&) = delete;
    ControllerDetectMethodListContainer& operator=(const ControllerDetectMethodListContainer&) = delete;
    void add(ControllerDetectMethodList* list) { lists_->add(list); }
private:
    ArrayList<ControllerDetectMethodList*>* lists_;
};

class ControllerFactory {
public:
    // Null marks a slot without a creator, which create tests before calling.
    ControllerFactory() : creators_{} {}
    void registerCreator(uint16_t typeId, ControllerCreator creator);
    // Null when the id is out of range or has no creator.
    Controller* create(uint16_t typeId, ControllerId* id) const;
private:
    enum { SLOTS = 32 };
    ControllerCreator creators_[SLOTS];
};

// MGMT_KIND_LIBRARY or MGMT_KIND_DEFAULT: the process-wide management; MGMT_KIND_ERROR prints
// an error; none otherwise.
ControllerMgmt* getControllerMgmt(uint8_t kind);
ControllerExplorer* getControllerExplorer();
ControllerDetectorDataProvider* getCddp();
ControllerFactory* getControllerFactory();
ControllerDetectMethodListContainer* getDetectListContainer();
// Answers CT_NONE until the first ControllerMgmt has been constructed.
uint16_t detectType(CddpData* data);
// The supported-controller list (none before the registrations or after it was freed).
ArrayList<CtVendorDeviceId*>* supportedControllerList();
// Pointers taken from supportedControllerList are dead after this.
void freeVendorDeviceIdList();
