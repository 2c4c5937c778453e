// Configuration data commands: virtual-drive delete, configuration clear, the cache
// association map and the virtual-drive id lookups.
#include "tests/unit/raid_core_fixture.h"
#include "raid/RmDataOzm.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"

#include <gtest/gtest.h>

#include <memory>

namespace raid_core_data_test {

namespace {

// A virtual-drive list with the given (target id, sequence) entries.
std::vector<uint8_t> ldList(const std::vector<std::pair<uint8_t, uint16_t>>& lds) {
    // The fixed 1032 bytes are an 8-byte header plus 64 entries of 16 bytes, so callers must pass
    // at most 64 drives.
    std::vector<uint8_t> b(1032);
    put32(b, 0, (uint32_t)lds.size());
    for (size_t i = 0; i < lds.size(); ++i) {
        // An entry holds its target id in byte 0 and its sequence, little-endian, in bytes 2 and
        // 3. With {3, 0x1234} as the second entry, b[24] is 3, b[26] is 0x34 and b[27] is 0x12.
        b[8 + 16 * i] = lds[i].first;
        put16(b, 10 + 16 * i, lds[i].second);
    }
    return b;
}

// A cache association map holding the given target ids (first call: header only).
void cacheMap(FakeFirmware& fw, std::vector<uint8_t> ids) {
    // The handler captures the ids by value, so it stays usable after the argument is gone, and it
    // builds the same map on each call however often it is updated.
    fw.on(OPC_LD_CACHE_MAP_GET, [ids](uint32_t, uint8_t* d, uint32_t n) {
        // Ids start at offset 11, so 12 bytes plus the ids leaves one spare byte and gives an
        // empty map a full 12-byte header.
        std::vector<uint8_t> b(12 + ids.size());
        // The counter in word 0 starts 100 above the count, which lets a test tell the two fields
        // apart: ids {1, 4} give 102 and 2.
        put32(b, 0, (uint32_t)ids.size() + 100);
        put32(b, 4, (uint32_t)ids.size());
        for (size_t i = 0; i < ids.size(); ++i) b[11 + i] = ids[i];
        memcpy(d, b.data(), n < b.size() ? n : b.size());
        return 0;
    });
}

}  // namespace

TEST(RaidCoreData, DeleteSendsTheListReferenceOfTheTargetId) {
    FakeFirmware fw;
    fw.image(OPC_LD_LIST, ldList({{0, 7}, {3, 0x1234}}));
    uint32_t ref = 0;
    fw.on(OPC_LD_DELETE, [&](uint32_t m0, uint8_t*, uint32_t) {
        ref = m0;
        return 0;
    });
    std::unique_ptr<RmData> rm(RmDataOzm::create(fw.ctrl()));
    VdIdOzm missing(0, 5, 0xFFFF), present(0, 3, 0xFFFF);
    // Target 5 is not in the list, so the delete fails before a command goes out, which the count
    // of 0 confirms.
    EXPECT_EQ(-1, rm->deleteVd(&missing, 0, 0));
    EXPECT_EQ(0, fw.count(OPC_LD_DELETE));
    EXPECT_EQ(0, rm->deleteVd(&present, 1, 1));
    // The sequence from the list fills the upper half and the target id the lower: 0x1234 << 16 |
    // 3. The 0xFFFF that the id was built with must not show up here.
    EXPECT_EQ(0x12340003u, ref);
    EXPECT_EQ(-1, rm->deleteVd(nullptr, 0, 0));
}

TEST(RaidCoreData, VirtualDriveIdsTakeTheirSequenceFromTheList) {
    FakeFirmware fw;
    fw.image(OPC_LD_LIST, ldList({{0, 7}, {3, 0x1234}}));
    std::unique_ptr<RmData> rm(RmDataOzm::create(fw.ctrl()));
    VdIdOzm id(0, 3, 0xFFFF);
    // Only the last argument differs between these two calls: with 0 the lookup is refused, with 1
    // it succeeds and writes the sequence into the id.
    EXPECT_EQ(-1, rm->resolveVdId(&id, 0, 0));
    EXPECT_EQ(0, rm->resolveVdId(&id, 0, 1));
    EXPECT_EQ(0x1234, id.getSequence());
    VdIdOzm unknown(255, 255, 0xFFFF);
    EXPECT_EQ(-1, rm->resolveVdId(&unknown, 0, 1));
    // Three lookups cost one list read, so a call either reuses the list already fetched or fails
    // without asking for it.
    EXPECT_EQ(1, fw.count(OPC_LD_LIST));
}

TEST(RaidCoreData, CacheMapUpdates) {
    // Enabling a target already in the map and disabling an absent one send nothing. A new id is
    // appended, so {1, 4} plus 2 becomes {1, 4, 2}, and a removal closes the gap, so {1, 4, 6}
    // without 4 becomes {1, 6}.
    struct Case {
        std::vector<uint8_t> before;
        uint8_t target, enable;
        std::vector<uint8_t> sent;  // empty: nothing sent
    } cases[] = {
        {{1, 4}, 4, 1, {}}, {{1, 4}, 2, 0, {}}, {{1, 4}, 2, 1, {1, 4, 2}}, {{1, 4, 6}, 4, 0, {1, 6}}, {{}, 9, 1, {9}},
    };
    for (const Case& c : cases) {
        FakeFirmware fw;
        cacheMap(fw, c.before);
        std::vector<uint8_t> sent;
        uint32_t mbox = 0;
        fw.on(OPC_LD_CACHE_MAP_SET, [&](uint32_t m0, uint8_t* d, uint32_t n) {
            sent.assign(d, d + n);
            mbox = m0;
            return 0;
        });
        std::unique_ptr<RmData> rm(RmDataOzm::create(fw.ctrl()));
        // An update that needs no command also returns 0, so only the command count tells the two
        // outcomes apart.
        ASSERT_EQ(0, rm->setLdCacheMap(c.target, c.enable));
        if (c.sent.empty()) {
            EXPECT_EQ(0, fw.count(OPC_LD_CACHE_MAP_SET));
            continue;
        }
        ASSERT_EQ(1, fw.count(OPC_LD_CACHE_MAP_SET));
        // The mailbox word is 255 whichever target changes, because the whole map is sent.
        EXPECT_EQ(255u, mbox);
        // This must stop the test on a short buffer, since the checks below index up to offset 11
        // plus the number of ids.
        ASSERT_GE(sent.size(), 11 + c.sent.size());
        EXPECT_EQ(c.sent.size(), sent[4]);
        EXPECT_EQ(100 + c.sent.size(), sent[0]);  // the counter moves with the count
        EXPECT_EQ(c.sent, std::vector<uint8_t>(sent.begin() + 11, sent.begin() + 11 + c.sent.size()));
        // The start value 9 is neither answer, so a query that leaves its output untouched is
        // noticed.
        uint8_t cached = 9;
        // The first id of each non-empty map survives its update, so it must be reported as
        // cached. For the empty map target 0 is asked, which is in neither the old nor the new
        // map.
        EXPECT_EQ(0, rm->isLdCached(c.before.empty() ? 0 : c.before[0], &cached));
        EXPECT_EQ(c.before.empty() ? 0 : 1, cached);
    }
}

TEST(RaidCoreData, ClearSendsForceInTheMailbox) {
    for (uint8_t force : {0, 1}) {
        FakeFirmware fw;
        cacheMap(fw, {2});
        // Starting at 7 makes both rounds fail if the clear command never reaches the handler.
        uint32_t mbox = 7;
        fw.on(OPC_CFG_CLEAR, [&](uint32_t m0, uint8_t*, uint32_t) {
            mbox = m0;
            return 0;
        });
        std::unique_ptr<RmData> rm(RmDataOzm::create(fw.ctrl()));
        EXPECT_EQ(0, rm->clearConfig(force));
        EXPECT_EQ(force, mbox);
    }
}

TEST(RaidCoreData, ElementForAVirtualDriveStillToBeCreated) {
    registerRaidCreators();
    FakeFirmware fw;
    std::unique_ptr<RmData> rm(RmDataOzm::create(fw.ctrl()));
    VirtualDisk* vd = nullptr;
    // The element is handed to the caller, who deletes it below while the configuration data and
    // the controller still exist.
    ASSERT_EQ(0, rm->createVdElement(&vd, 5, 7, 1, 1, 0));
    ASSERT_NE(nullptr, vd);
    VdIdOzm* id = dynamic_cast<VdIdOzm*>(vd->getId());
    ASSERT_NE(nullptr, id);
    // A drive that does not exist yet has no number, target id or sequence, so the id carries the
    // all-ones values 255, 255 and 0xFFFF.
    EXPECT_EQ(255, id->getNumber());
    EXPECT_EQ(255, id->getTargetId());
    EXPECT_EQ(0xFFFF, id->getSequence());
    delete vd;
    EXPECT_TRUE(fw.calls.empty());
}

TEST(RaidCoreData, NoSpinUpWithoutTheControllersSupport) {
    FakeFirmware fw;
    // A zeroed controller information record has no feature bit set, spin-up support included.
    fw.image(OPC_CTRL_INFO_GET, std::vector<uint8_t>(2048));
    std::unique_ptr<RmData> rm(RmDataOzm::create(fw.ctrl()));
    uint32_t fwCount = 7, collected = 7;
    // A null drive list is accepted here: the call succeeds after a single command, sends no
    // spin-up and leaves fwCount at its start value.
    EXPECT_EQ(0, rm->spinUpDrives(nullptr, &fwCount, &collected));
    EXPECT_EQ(1u, fw.calls.size());
    EXPECT_EQ(0, fw.count(OPC_SPIN_UP));
    EXPECT_EQ(7u, fwCount);
}

}  // namespace raid_core_data_test
