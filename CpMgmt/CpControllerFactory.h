// Binding classes that mirror the controller class tree, and the factory that
// picks one by the controller's type id.
#pragma once
#include "util/CBFunctor.h"
#include "CpMgmt/CpController.h"

class OemCpController : public virtual CpController {
public:
    OemCpController(Controller* c, ParsedObject* r) : CpController(c, r) {}
    unsigned short getType() override { return 1; }
};

class ProtocolCpController : public virtual CpController {
public:
    ProtocolCpController(Controller* c, ParsedObject* r) : CpController(c, r) {}
    unsigned short getType() override { return 2; }
};

class QelCpController : public OemCpController {
public:
    QelCpController(Controller* c, ParsedObject* r) : CpController(c, r), OemCpController(c, r) {}
    unsigned short getType() override { return 4; }
};

class SasCpController : public ProtocolCpController {
public:
    SasCpController(Controller* c, ParsedObject* r) : CpController(c, r), ProtocolCpController(c, r) {}
    unsigned short getType() override { return 5; }
};

class RAIDCpController : public virtual CpController {
public:
    RAIDCpController(Controller* c, ParsedObject* r) : CpController(c, r) {}
    unsigned short getType() override { return 10; }
};

class HwrCpController : public RAIDCpController {
public:
    HwrCpController(Controller* c, ParsedObject* r) : CpController(c, r), RAIDCpController(c, r) {}
    unsigned short getType() override { return 11; }
};

class QelSasHwrCpController : public QelCpController, public SasCpController, public HwrCpController {
public:
    QelSasHwrCpController(Controller* c, ParsedObject* r)
        : CpController(c, r), QelCpController(c, r), SasCpController(c, r), HwrCpController(c, r) {}
    unsigned short getType() override { return 7; }

    static CpController* create(Controller* c, ParsedObject* r);
};

typedef CBFunctor2wRet<Controller*, ParsedObject*, CpController*> CpControllerCreator;

class CpControllerFactory {
public:
    static constexpr unsigned kSlots = 32;

    static CpControllerFactory* getInstance();

    // Replaces the slot's creator; type ids of 32 and above are refused.
    virtual void registerCreator(unsigned short typeId, const CpControllerCreator& creator);
    // New binding object for the controller's type id, or none.
    virtual CpController* create(Controller* controller, ParsedObject* record);

private:
    CpControllerFactory() = default;
    CpControllerCreator slots_[kSlots];
};

// Registers X::create under X's type id when constructed.
template <class X>
class CpControllerRegistration {
public:
    explicit CpControllerRegistration(unsigned short typeId) {
        if (CpControllerFactory* f = CpControllerFactory::getInstance())
            f->registerCreator(typeId, bindFunction<Controller*, ParsedObject*, CpController*>(&X::create));
    }
    virtual ~CpControllerRegistration() {}
};

// Runs the binding registrations once per process; later calls do nothing.
void registerCpControllers();
