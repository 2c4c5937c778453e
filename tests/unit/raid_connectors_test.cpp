// Connector modes, SAS connectors, PHY list and PHY error-counter requests of the adapter
// model against a firmware stand-in that records every request.
#include "raid/AdapterDataOzm.h"
#include "tests/unit/raid_core_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace raid_connectors_test {

namespace {

const uint32_t kModesGet = 0x07020100, kModesSet = 0x07020200, kConnectors = 0x07030000, kPhys = 0x07010000,
               kPage = 0x07040000;

// The record is 264 bytes: an 8-byte header with the count in front, then sixteen 16-byte entries,
// all zero here. The count is written as given, so a test can claim more PHYs than there are
// entries.
std::vector<uint8_t> phyList(uint32_t count) {
    std::vector<uint8_t> b(264, 0);
    put32(b, 0, count);
    return b;
}

// Byte 0 of the modes record is the connector count and one mode byte per connector follows, so
// {2, 1, 0, 0, 0} means connector 0 in mode 1 and connector 1 in mode 0.
TEST(RaidConnectors, ConnectorModesAreSetOnlyOnALoadedRecordAndCommittedOnce) {
    FakeFirmware fw;
    fw.image(kModesGet, {2, 1, 0, 0, 0});
    std::vector<uint8_t> written;
    fw.on(kModesSet, [&](uint32_t, uint8_t* d, uint32_t n) {
        written.assign(d, d + n);
        return 0;
    });
    AdapterDataOzm a(fw.ctrl());
    // Nothing cached yet: refused without a request.
    EXPECT_EQ(-1, a.setConnectorMode(2, 0));
    EXPECT_TRUE(fw.calls.empty());
    EXPECT_EQ(-1, a.commitConnectorModes());

    ASSERT_EQ(0, a.loadConnectorModes());
    EXPECT_EQ(-1, a.setConnectorMode(2, 1));  // connector 1 cannot be set (mode 0)
    EXPECT_EQ(-1, a.setConnectorMode(0, 0));  // mode 0 is never set
    EXPECT_EQ(-1, a.setConnectorMode(2, 2));  // beyond the count
    EXPECT_EQ(0, a.commitConnectorModes());   // nothing changed: no write
    EXPECT_EQ(0, fw.count(kModesSet));

    // This changes the cached copy only. The read below returns 3 from that copy, and the firmware
    // hears of it at the commit.
    ASSERT_EQ(0, a.setConnectorMode(3, 0));
    uint8_t mode = 0;
    ASSERT_EQ(0, a.getConnectorMode(&mode, 0));
    EXPECT_EQ(3, mode);
    EXPECT_EQ(-1, a.getConnectorMode(&mode, 2));
    ASSERT_EQ(0, a.commitConnectorModes());
    // The commit sends the whole record back, with connector 1 as it was loaded. A second commit
    // finds nothing pending and succeeds without a write.
    EXPECT_EQ((std::vector<uint8_t>{2, 3, 0, 0, 0}), written);
    EXPECT_EQ(0, a.commitConnectorModes());
    EXPECT_EQ(1, fw.count(kModesSet));
    EXPECT_EQ(1, fw.count(kModesGet));
}

// The 168 bytes are an 8-byte header and eight 20-byte entries, with the kind at byte 0 and the
// name at byte 4 of each. Entry 1 therefore starts at 28 and its name fills 32 to 47.
TEST(RaidConnectors, SasConnectorNamesKindsAndBounds) {
    FakeFirmware fw;
    std::vector<uint8_t> list(168, 0);
    put32(list, 0, 0x0302);  // only the low byte counts
    list[8] = 2;
    memcpy(&list[12], "Port 0 - 3", 10);
    list[28] = 3;
    memcpy(&list[32], "ABCDEFGHIJKLMNOP", 16);  // fills all 16 characters
    list[48] = 'X';                             // the next entry's kind, not part of the name
    fw.image(kConnectors, list);
    AdapterDataOzm a(fw.ctrl());
    uint8_t count = 0, kind = 0;
    ASSERT_EQ(0, a.getSasConnectorCount(&count));
    EXPECT_EQ(2, count);
    string* name = nullptr;
    ASSERT_EQ(0, a.getSasConnectorName(1, &name));
    EXPECT_STREQ("ABCDEFGHIJKLMNOP", name->c_str());
    // The name is handed out as a new string that the caller must delete.
    delete name;
    ASSERT_EQ(0, a.getSasConnectorKind(0, &kind));
    EXPECT_EQ(2, kind);
    // The pointer starts as a non-null dummy to prove that a refused lookup resets it to null, so
    // a caller never deletes a stale value.
    name = reinterpret_cast<string*>(1);
    EXPECT_EQ(-1, a.getSasConnectorName(2, &name));
    EXPECT_EQ(nullptr, name);
    EXPECT_EQ(-1, a.getSasConnectorKind(2, &kind));
    EXPECT_EQ(1, fw.count(kConnectors));
}

// The record claims 12 connectors but has room for 8. Index 7 is answered, while 8 and 11 are
// refused although both lie below the claimed count.
TEST(RaidConnectors, SasConnectorCountBeyondTheListIsBounded) {
    FakeFirmware fw;
    std::vector<uint8_t> list(168, 0);
    list[0] = 12;
    fw.image(kConnectors, list);
    AdapterDataOzm a(fw.ctrl());
    uint8_t kind = 0;
    string* name = nullptr;
    EXPECT_EQ(0, a.getSasConnectorKind(7, &kind));
    EXPECT_EQ(-1, a.getSasConnectorKind(8, &kind));
    EXPECT_EQ(-1, a.getSasConnectorName(11, &name));
}

// The reply carries a count of 4 even when the status is a failure. The status must reach the
// caller unchanged and the data must be dropped, so the next call sends a second request.
TEST(RaidConnectors, FailedListReadIsNotCached) {
    FakeFirmware fw;
    int status = 0x0C;
    fw.on(kPhys, [&](uint32_t, uint8_t* d, uint32_t) {
        d[0] = 4;
        return status;
    });
    AdapterDataOzm a(fw.ctrl());
    uint32_t count = 0;
    EXPECT_EQ(0x0C, a.getPhyCount(&count));
    status = 0;
    ASSERT_EQ(0, a.getPhyCount(&count));
    EXPECT_EQ(4u, count);
    EXPECT_EQ(2, fw.count(kPhys));
}

TEST(RaidConnectors, PhyEntriesAndDisabledPhys) {
    FakeFirmware fw;
    std::vector<uint8_t> list = phyList(20);
    // Offset 8 + 16 * 3 + 11 = 67 is byte 11 of entry 3, where 0xFF reads as disabled. The zero in
    // the same byte of entry 4 reads as enabled.
    list[8 + 16 * 3 + 11] = 0xFF;
    list[8 + 16 * 15 + 8] = 42;
    fw.image(kPhys, list);
    AdapterDataOzm a(fw.ctrl());
    uint8_t disabled = 9;
    ASSERT_EQ(0, a.isPhyDisabled(3, &disabled));
    EXPECT_EQ(1, disabled);
    ASSERT_EQ(0, a.isPhyDisabled(4, &disabled));
    EXPECT_EQ(0, disabled);
    // Only sixteen entries exist, whatever the count says.
    EXPECT_EQ(-1, a.isPhyDisabled(16, &disabled));
    uint8_t entry[16] = {};
    ASSERT_EQ(0, a.getPhyEntry(entry, 15));
    EXPECT_EQ(42, entry[8]);
    EXPECT_EQ(-1, a.getPhyEntry(entry, 16));
}

// The page request of the PHY error counters, as the firmware receives it.
struct PageSeen {
    std::vector<uint8_t> request;
};

TEST(RaidConnectors, PhyErrorCounterRequests) {
    FakeFirmware fw;
    fw.image(kPhys, phyList(16));
    PageSeen seen;
    fw.on(kPage, [&](uint32_t, uint8_t* d, uint32_t n) {
        // The request is copied before the reply is written, because both share one buffer. The 28
        // counter bytes start at offset 31, which gives the 59 bytes checked below.
        seen.request.assign(d, d + n);
        for (int i = 0; i < 28; ++i) d[31 + i] = static_cast<uint8_t>(0xA0 + i);
        return 0;
    });
    AdapterDataOzm a(fw.ctrl());
    uint8_t counters[28] = {};
    ASSERT_EQ(0, a.getPhyErrorCounters(9, counters));
    ASSERT_EQ(59u, seen.request.size());
    EXPECT_EQ(1, seen.request[0]);  // read the current page
    EXPECT_EQ(0, seen.request[1]);
    EXPECT_EQ(28, seen.request[4]);  // page data length
    EXPECT_EQ(19, seen.request[6]);  // PHY pages
    EXPECT_EQ(1, seen.request[22]);
    EXPECT_EQ(15, seen.request[23]);  // extended page
    EXPECT_EQ(1, seen.request[24]);   // PHY 9 is PHY 1 of the second group
    EXPECT_EQ(1, seen.request[28]);
    EXPECT_EQ(0xA0, counters[0]);
    EXPECT_EQ(0xA0 + 27, counters[27]);

    // The extended query passes the PHY number whole in byte 24 and leaves byte 28 zero. The plain
    // query splits it by eights: 9 becomes 1 and 1, and 7 becomes 7 and 0.
    ASSERT_EQ(0, a.getPhyErrorCountersExt(9, counters));
    EXPECT_EQ(1, seen.request[1]);
    EXPECT_EQ(9, seen.request[24]);
    EXPECT_EQ(0, seen.request[28]);

    ASSERT_EQ(0, a.getPhyErrorCounters(7, counters));
    EXPECT_EQ(7, seen.request[24]);
    EXPECT_EQ(0, seen.request[28]);

    EXPECT_EQ(-1, a.getPhyErrorCounters(16, counters));
    EXPECT_EQ(-1, a.getPhyErrorCounters(0, nullptr));
    // The two refused calls add nothing to the three page requests, so index and pointer are
    // checked before anything is sent.
    EXPECT_EQ(3, fw.count(kPage));
}

// With a count of zero even PHY 0 is out of range, so both queries stop after the list read.
TEST(RaidConnectors, NoPhysMeansNoCounterRequest) {
    FakeFirmware fw;
    fw.image(kPhys, phyList(0));
    AdapterDataOzm a(fw.ctrl());
    uint8_t counters[28] = {};
    EXPECT_EQ(-1, a.getPhyErrorCounters(0, counters));
    EXPECT_EQ(-1, a.getPhyErrorCountersExt(0, counters));
    EXPECT_EQ(0, fw.count(kPage));
}

}  // namespace

}  // namespace raid_connectors_test
