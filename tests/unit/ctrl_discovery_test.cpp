// Controller discovery: management object, detect lists, factory.
#include <gtest/gtest.h>

#include <string>

#include "ctrl/Controller.h"
#include "ctrl/ControllerMgmt.h"

namespace ctrl_discovery_test {

namespace {

// These two detect functions ignore the ids they are given. A list returns 255 when nothing claims
// the controller, so this one means "not mine", while the 9 of the next one counts as a claim.
uint16_t answer255(CddpData*) { return 255; }
uint16_t answer9(CddpData*) { return 9; }

TEST(CtrlDiscovery, ManagementKinds) {
    testing::internal::CaptureStdout();
    ControllerMgmt* m = getControllerMgmt(255);
    EXPECT_NE(m, nullptr);
    // Kinds 0 and 255 share one instance, so the pointers must be equal, not just non-null.
    EXPECT_EQ(getControllerMgmt(0), m);
    EXPECT_EQ(getControllerMgmt(2), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    // Kind 2 above is refused silently, but kind 1 also prints a line, hence a second capture.
    EXPECT_EQ(getControllerMgmt(1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error getting YbControllerMgmt instance\n");
}

TEST(CtrlDiscovery, AnyPciIdsDetectAsQelSasHwr) {
    getControllerMgmt(255);  // runs the registrations
    const uint16_t ids[][4] = {{0x0411, 0, 0x1C7E, 0}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0, 0}};
    for (const auto& i : ids) {
        CddpData d(i[0], i[1], i[2], i[3]);
        EXPECT_EQ(detectType(&d), 7);
    }
    YbCtrlId id(1, 255);
    Controller* c = getControllerFactory()->create(7, &id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getType(), 7);
    c->release();
    // A type the factory cannot build gives null, not a controller of another type.
    EXPECT_EQ(getControllerFactory()->create(4, &id), nullptr);
    EXPECT_EQ(getControllerFactory()->create(200, &id), nullptr);
}

TEST(CtrlDiscovery, DetectListTakesTheFirstClaimAndAtMost32Functions) {
    ControllerDetectMethodList l;
    CddpData d(0, 0, 0, 0);
    EXPECT_EQ(l.run(&d), 255);
    for (int i = 0; i < 32; ++i) l.add(answer255);
    l.add(answer9);  // the 33rd is ignored
    EXPECT_EQ(l.count(), 32);
    // Had the 33rd function been stored, the run would reach answer9 and return 9.
    EXPECT_EQ(l.run(&d), 255);

    ControllerDetectMethodList m;
    m.add(answer255);
    m.add(answer9);
    // A 255 does not end the walk; the list goes on to the next function.
    EXPECT_EQ(m.run(&d), 9);
}

TEST(CtrlDiscovery, CreateAllOfAnEmptyListIsNone) {
    ControllerMgmt* m = getControllerMgmt(255);
    EXPECT_EQ(m->createAll(nullptr), nullptr);
    ArrayList<ControllerId*> empty(0);
    EXPECT_EQ(m->createAll(&empty), nullptr);
}

}  // namespace

}  // namespace ctrl_discovery_test
