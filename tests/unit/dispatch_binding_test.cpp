// Controller-binding factory: which binding class a controller gets.
#include <gtest/gtest.h>

#include "CpMgmt/CpControllerFactory.h"
#include "CpMgmt/CpControllerMgmt.h"

namespace dispatch_binding_test {

namespace {

class CountRecord : public ParsedObject {
public:
    CountRecord() : ParsedObject(TOKEN_ADPCOUNT, 255) {}
    ParsedObject* clone() override { return nullptr; }
};

// A controller that answers a chosen type id.
class TypedController : public QelController {
public:
    // Controller is initialised directly although the class derives from QelController. It is a
    // virtual base, so the most derived class has to construct it.
    TypedController(ControllerId* id, uint16_t type) : Controller(id), type_(type) {}
    uint16_t getType() const override { return type_; }
    uint16_t matchType(const ControllerTypeList&) const override { return CT_NONE; }
    const string& productName() const override { return name_; }

private:
    uint16_t type_;
    string name_;
};

// Makes a plain CpController, whose type is 0. The standard creator's binding answers 7, so the
// type tells which creator ran.
CpController* testBinding(Controller* c, ParsedObject* r) { return new CpController(c, r); }

TEST(DispatchBinding, ControllerTypeSelectsTheBindingClass) {
    CpControllerMgmt mgmt;  // runs the binding registration
    CpControllerFactory* factory = CpControllerFactory::getInstance();
    YbCtrlId id(0x100, 255);

    QelSasHwrController qel(&id);
    CpController* cp = factory->create(&qel, new CountRecord);
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->getType(), 7);
    // The binding must refer to the very controller passed in. That controller lives on the stack,
    // so deleting the binding must leave it alone.
    EXPECT_EQ(cp->getController(), &qel);
    EXPECT_NE(dynamic_cast<QelSasHwrCpController*>(cp), nullptr);
    delete cp;

    // Types without a creator must give null and not a default binding. 32 and 255 also lie beyond
    // the last slot.
    const uint16_t unbound[] = {CT_QEL, 0, 31, 32, 255};
    for (uint16_t type : unbound) {
        TypedController other(&id, type);
        // The record is on the stack here: a refused create() must not take ownership of it or
        // delete it.
        CountRecord record;
        EXPECT_EQ(factory->create(&other, &record), nullptr) << type;
    }
    EXPECT_EQ(factory->create(nullptr, nullptr), nullptr);
}

TEST(DispatchBinding, RegistrationRunsOncePerProcess) {
    CpControllerMgmt first;
    CpControllerFactory* factory = CpControllerFactory::getInstance();
    factory->registerCreator(CT_QEL_SAS_HWR, bindFunction<Controller*, ParsedObject*, CpController*>(&testBinding));
    factory->registerCreator(32, bindFunction<Controller*, ParsedObject*, CpController*>(&testBinding));
    // A repeated registration would replace testBinding, and the type checked below would be 7
    // instead of 0.
    CpControllerMgmt second;  // must not put the standard creator back

    YbCtrlId id(0x100, 255);
    QelSasHwrController qel(&id);
    CpController* cp = factory->create(&qel, nullptr);
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->getType(), 0);  // the plain binding of testBinding
    delete cp;
    TypedController wide(&id, 32);
    EXPECT_EQ(factory->create(&wide, nullptr), nullptr);  // slot 32 does not exist

    // The factory is shared by the whole process. The standard creator is put back by hand because
    // constructing another CpControllerMgmt does not do it, and later tests would get the plain
    // binding.
    factory->registerCreator(CT_QEL_SAS_HWR,
                             bindFunction<Controller*, ParsedObject*, CpController*>(&QelSasHwrCpController::create));
}

}  // namespace

}  // namespace dispatch_binding_test
