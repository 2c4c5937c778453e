// Configuration checks of the RAID manager against a fake firmware.
#include "tests/unit/raid_core_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "raid/ConfigRecord.h"
#include "raid/PdDataOzm.h"
#include "raid/PhysicalDevice.h"
#include "raid/RaidManager.h"

namespace raid_cfg_checks_test {

namespace {

// In these tests a drive in state 0 is usable; 0x80 and 24 stand for drives the checks must turn
// down.
struct Drive {
    uint16_t state;  // firmware state
    bool sata;
    bool ssd;
    uint64_t coerced;
};

// Drives 10 upwards, an empty configuration and `lds` virtual drives out of `maxLds`.
struct Firmware : FakeFirmware {
    // The handlers read these fields at each call, so a test can change them and call refresh to
    // show the manager a new set.
    std::map<uint16_t, Drive> drives;
    uint8_t lds = 0;
    uint8_t maxLds = 64;
    Firmware() {
        on(0x01010000, [this](uint32_t, uint8_t* d, uint32_t n) {
            memset(d, 0, n);
            // The limit sits at byte 1343 of the answer and is written only if the caller's buffer
            // reaches that far.
            if (n > 1343) d[1343] = maxLds;
            return 0;
        });
        on(0x02010000, [this](uint32_t, uint8_t* d, uint32_t n) {
            // An 8-byte header with the drive count at byte 4, then 24 bytes per drive: the id at
            // 0, the enclosure at 2 and the slot at 5 of each entry. With drives 10 and 11, the
            // second has its id at byte 32 and slot 1 at byte 37.
            std::vector<uint8_t> img(8 + 24 * drives.size(), 0);
            put32(img, 4, drives.size());
            size_t i = 0;
            for (const auto& e : drives) {
                put16(img, 8 + 24 * i, e.first);
                put16(img, 10 + 24 * i, 252);
                img[13 + 24 * i] = static_cast<uint8_t>(e.first - 10);
                ++i;
            }
            memcpy(d, img.data(), n < img.size() ? n : img.size());
            return 0;
        });
        on(0x02020000, [this](uint32_t m0, uint8_t* d, uint32_t n) {
            auto it = drives.find(m0 & 0xFFFF);
            // The low 16 bits of the first word are the device id. An unknown drive or a buffer
            // too small for the whole record gives status 12.
            if (it == drives.end() || n < sizeof(PdInfo)) return 12;
            PdInfo p;
            memset(&p, 0, sizeof(p));
            p.deviceId = it->first;
            p.enclosureId = 252;
            p.slotNumber = static_cast<uint8_t>(it->first - 10);
            p.fwState = it->second.state;
            p.interfaceCode = it->second.sata ? 0x30 : 0x20;
            p.mediaType = it->second.ssd ? 1 : 0;
            p.coercedSize = it->second.coerced;
            memcpy(d, &p, sizeof(p));
            return 0;
        });
        on(0x03010000, [this](uint32_t, uint8_t* d, uint32_t n) {
            memset(d, 0, n);
            d[0] = lds;
            // Entries of 16 bytes follow an 8-byte header, each starting with its drive number.
            // The loop ends at the buffer's end, though d[0] still gives the full count.
            for (uint8_t i = 0; i < lds && 8 + 16u * i < n; ++i) d[8 + 16 * i] = i;
            return 0;
        });
        on(0x04010000, [](uint32_t, uint8_t* d, uint32_t n) {
            memset(d, 0, n);
            std::vector<uint8_t> h(32, 0);
            // The first word is 32, the size of the header itself, so no entries follow it.
            put32(h, 0, 32);
            memcpy(d, h.data(), n < 32 ? n : 32);
            return 0;
        });
    }
};

class RaidCfgChecks : public ::testing::Test {
protected:
    Firmware fw_;
    RaidManager* rm_ = nullptr;
    // getInstance hands out managers that destroyAll clears; one left over would still refer to
    // the fw_ of a finished test. fw_ is still alive at this point.
    void TearDown() override { RaidManager::destroyAll(); }
    // Call it after filling fw_, as refresh reads the fake's answers. A later change to fw_ needs
    // another refresh.
    void start() {
        rm_ = RaidManager::getInstance(fw_.ctrl());
        ASSERT_NE(rm_, nullptr);
        ASSERT_EQ(rm_->refresh(), 0);
    }
    // The caller owns the returned list, but the drives in it belong to the manager.
    PdList* span(std::vector<uint16_t> ids) {
        PdList* l = new PdList(4);
        for (uint16_t id : ids) l->add(rm_->getPdByDeviceId(id));
        return l;
    }
    // Frees the span lists and the outer list, never the drives they point to.
    static void drop(SpanLists* spans) {
        for (unsigned char i = 0; i < spans->count(); ++i) delete spans->get(i);
        delete spans;
    }
};

TEST_F(RaidCfgChecks, CandidatesAreTheUsableUnconfiguredDrivesSmallestFirst) {
    fw_.drives = {{10, {0, false, false, 3000}},
                  {11, {0, true, false, 1000}},
                  {12, {0x80, false, false, 500}},
                  {13, {0, true, true, 2000}}};
    start();
    PdList* list = nullptr;
    ASSERT_EQ(rm_->getCandidatePds(&list, 0), 0);
    std::vector<uint16_t> ids;
    for (unsigned char i = 0; i < list->count(); ++i) {
        uint16_t id = 0;
        list->get(i)->getDeviceId(&id);
        ids.push_back(id);
    }
    // Ordered by coerced size, 1000, 2000, 3000, and not by id. Drive 12 is the smallest but its
    // state 0x80 rules it out.
    EXPECT_EQ(ids, (std::vector<uint16_t>{11, 13, 10}));
    delete list;
    ASSERT_EQ(rm_->getCandidatePds(&list, 1), 0);
    EXPECT_EQ(list->count(), 2);
    delete list;
    // No usable drive: status 12 and no list.
    fw_.drives = {{10, {0x80, false, false, 3000}}};
    ASSERT_EQ(rm_->refresh(), 0);
    // Reset because the old pointer was deleted; the check below then shows that a failed call
    // hands out no list.
    list = nullptr;
    EXPECT_EQ(rm_->getCandidatePds(&list, 0), 12);
    EXPECT_EQ(list, nullptr);
}

TEST_F(RaidCfgChecks, NewArraysNeedRoomForAVirtualDriveAndAUsableDrive) {
    fw_.drives = {{10, {0, false, false, 1000}}};
    fw_.lds = 2;
    fw_.maxLds = 2;
    start();
    // 9 is neither answer, so a 0 or 1 found afterwards was written by the call.
    uint8_t yes = 9, nonPi = 9;
    // Two virtual drives out of two leave no room, giving 26 even though drive 10 is usable.
    EXPECT_EQ(rm_->canCreateArray(&yes, &nonPi), 26);
    EXPECT_EQ(yes, 0);
    fw_.maxLds = 3;
    fw_.drives = {{10, {0x80, false, false, 1000}}};
    ASSERT_EQ(rm_->refresh(), 0);
    // Now there is room for a third virtual drive, but the only physical drive is unusable, which
    // has its own status, 11.
    EXPECT_EQ(rm_->canCreateArray(&yes, &nonPi), 11);
    fw_.drives = {{10, {0, false, false, 1000}}};
    ASSERT_EQ(rm_->refresh(), 0);
    EXPECT_EQ(rm_->canCreateArray(&yes, &nonPi), 0);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(nonPi, 1);
}

TEST_F(RaidCfgChecks, SpanListsOfNewDrivesAreCheckedForShape) {
    for (uint16_t id = 10; id < 18; ++id) fw_.drives[id] = {0, false, false, 1000};
    fw_.drives[17].state = 24;
    start();
    // A marker that is never dereferenced: finding null later proves that the call wrote to it.
    DiskGroup* group = reinterpret_cast<DiskGroup*>(1);
    EXPECT_EQ(rm_->findArrayForSpans(nullptr, &group), 6);
    SpanLists empty(4);
    EXPECT_EQ(rm_->findArrayForSpans(&empty, &group), 7);

    // Spans of 3 and 4 drives differ in length, giving 3; an empty span gives 7, like an empty
    // outer list. Drive 17, in state 24, gives 1 in either place. Two equal spans of unused drives
    // pass with a null group, as no existing array holds them.
    struct Case {
        std::vector<std::vector<uint16_t>> spans;
        int status;
    } cases[] = {
        {{{10, 11, 12}, {13, 14, 15, 16}}, 3},
        {{{10, 11}, {}}, 7},
        {{{10, 17}}, 1},
        {{{17, 10}}, 1},
        {{{10, 11}, {12, 13}}, 0},
    };
    for (const Case& c : cases) {
        SpanLists* spans = new SpanLists(4);
        for (const auto& s : c.spans) spans->add(span(s));
        group = reinterpret_cast<DiskGroup*>(1);
        EXPECT_EQ(rm_->findArrayForSpans(spans, &group), c.status) << c.spans[0][0] << "," << c.spans.size();
        if (c.status == 0) {
            EXPECT_EQ(group, nullptr);
        }
        drop(spans);
    }
}

TEST_F(RaidCfgChecks, DrivesMixOnlyWithTheirOwnKindByDefault) {
    fw_.drives = {{10, {0, false, false, 1000}}, {11, {0, true, false, 1000}}, {12, {0, false, false, 1000}}};
    start();
    PhysicalDevice* sas = rm_->getPdByDeviceId(10);
    EXPECT_EQ(rm_->canMix(sas, rm_->getPdByDeviceId(12)), 1);
    // Drive 11 differs from drive 10 only in being SATA, so the interface alone decides this
    // refusal.
    EXPECT_EQ(rm_->canMix(sas, rm_->getPdByDeviceId(11)), 0);
    PdList none(4);
    // An empty list holds no drive that could conflict, so the answer is yes.
    EXPECT_EQ(rm_->canMixWithAll(sas, &none), 1);
}

}  // namespace

}  // namespace raid_cfg_checks_test
