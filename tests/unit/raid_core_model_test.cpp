// RAID elements, ids, the element and configuration-data factories and the manager registry.
#include "tests/unit/raid_core_fixture.h"
#include "raid/RaidElement.h"
#include "raid/RaidManager.h"
#include "raid/RmCfg.h"
#include "raid/VdIdOzm.h"

#include <gtest/gtest.h>

namespace raid_core_model_test {

namespace {

// Checks ids, the element factory, the manager registry and the last-status byte. The counted id
// and data types raise g_deleted in their destructors, and the two creator functions append their
// number to g_creatorCalls, so the factory test can see who was asked and what was freed. Both
// variables are shared by the whole process, which is why that test resets them before it starts.
int g_deleted;
std::vector<int> g_creatorCalls;

struct CountedId : RaidElementId {
    string toString() override { return string(); }
    ~CountedId() override { ++g_deleted; }
};

struct CountedData : RaidElementData {
    explicit CountedData(RaidElementId* idArg) : RaidElementData(nullptr, idArg) {}
    string toString() override { return string(); }
    ~CountedData() override { ++g_deleted; }
};

struct PlainElement : RaidElement {
    PlainElement(RaidElementData* d, Controller* c) : RaidElement(d, c) {}
    string toString() override { return string(); }
};

// A null result passes the request on to the next creator and leaves the data with the caller.
RaidElement* refuse(RaidElementData*, Controller*) {
    g_creatorCalls.push_back(1);
    return nullptr;
}
RaidElement* accept(RaidElementData* d, Controller* c) {
    g_creatorCalls.push_back(2);
    return new PlainElement(d, c);
}

}  // namespace

TEST(RaidCoreModel, VdIdKeepsTargetIdAndComparesByIt) {
    // The number is the low byte of the target id: 0x0103 gives 3, and 0x0205 below gives 5.
    VdIdOzm id(7, 0x0103, 0xFFFF);
    EXPECT_EQ(3, id.getNumber());
    EXPECT_EQ(0x0103, id.getTargetId());
    EXPECT_EQ(0xFFFF, id.getSequence());
    id.setTargetId(0x0205);
    EXPECT_EQ(5, id.getNumber());

    // a and b share target id 4 but differ in the first argument and the sequence, while c differs
    // from a in its target id.
    VdIdOzm a(0, 4, 1), b(9, 4, 2), c(0, 5, 1);
    DiskGroupId group(4);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&c));
    // The disk group has the same number, 4, yet an id of another type is never equal.
    EXPECT_FALSE(a.equals(&group));
    EXPECT_FALSE(a.equals(nullptr));
    DgData dg(nullptr, new DiskGroupId(2));
    EXPECT_STREQ("", a.toString().c_str());
    EXPECT_STREQ("", group.toString().c_str());
    EXPECT_STREQ("", dg.toString().c_str());
}

TEST(RaidCoreModel, FactoryAsksCreatorsInOrderUntilOneAnswers) {
    RaidElementFactory f;
    g_creatorCalls.clear();
    g_deleted = 0;
    CountedData* data = new CountedData(new CountedId);
    // With no creator registered the factory returns null and does not delete the data, which is
    // passed in again below.
    EXPECT_EQ(nullptr, f.create(RAID_ELEMENT_SPAN, data, nullptr));
    EXPECT_TRUE(g_creatorCalls.empty());

    f.registerCreator(RAID_ELEMENT_SPAN, RaidElementCreator::bindFunction(&refuse));
    f.registerCreator(RAID_ELEMENT_SPAN, RaidElementCreator::bindFunction(&accept));
    // This third creator would append another 1 if the factory kept asking after a success, and
    // the expected {1, 2} rules that out.
    f.registerCreator(RAID_ELEMENT_SPAN, RaidElementCreator::bindFunction(&refuse));
    RaidElement* e = f.create(RAID_ELEMENT_SPAN, data, nullptr);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ((std::vector<int>{1, 2}), g_creatorCalls);
    delete e;
    EXPECT_EQ(2, g_deleted);  // the element takes its data and id with it
}

TEST(RaidCoreModel, EmptyConfigurationAndFactoryWithoutCreators) {
    // Destroying a configuration that was never filled has to work with all its lists still unset
    // or empty.
    delete new RmCfg;
    RmDataFactory f;
    FakeFirmware fw;
    EXPECT_EQ(nullptr, f.create(fw.ctrl()));
}

TEST(RaidCoreModel, OneManagerPerController) {
    // Both fakes are alive together, so their controllers have different addresses and need
    // separate managers.
    FakeFirmware a, b;
    RaidManager* ra = RaidManager::getInstance(a.ctrl());
    ASSERT_NE(nullptr, ra);
    EXPECT_EQ(ra, RaidManager::getInstance(a.ctrl()));
    RaidManager* rb = RaidManager::getInstance(b.ctrl());
    ASSERT_NE(nullptr, rb);
    EXPECT_NE(ra, rb);
    RaidManager::destroyAll();
}

TEST(RaidCoreModel, LastFirmwareStatusByte) {
    FakeFirmware fw;
    RaidManager* rm = RaidManager::getInstance(fw.ctrl());
    ASSERT_NE(nullptr, rm);
    // The low byte 0x1A is returned once, and reading it clears it, so the next call gives 0.
    setLastFirmwareStatus(0x0201001A);
    EXPECT_EQ(0x1A, rm->getLastFwStatusByte());
    EXPECT_EQ(0, rm->getLastFwStatusByte());
    // The low byte is the same, but the upper half is 0x0202 instead of 0x0201, and the result is
    // 0.
    setLastFirmwareStatus(0x0202001A);
    EXPECT_EQ(0, rm->getLastFwStatusByte());
    RaidManager::destroyAll();
}

}  // namespace raid_core_model_test
