// Adapter records: capability bits and limits of the controller information, the
// manufacturing defaults and the cached controller properties.
#include "tests/unit/raid_core_fixture.h"
#include "raid/AdapterDataOzm.h"
#include "raid/OzmData.h"

#include <gtest/gtest.h>

namespace raid_core_adapter_test {

namespace {

// Builds the 2048-byte controller record that the tests read at fixed offsets. Two 72-byte
// component entries start at 184, with the name at byte 0 and the version at byte 8 of each. Tests
// that need another value patch a copy of this record.
std::vector<uint8_t> info() {
    std::vector<uint8_t> b(2048);
    put32(b, 180, 2);
    memcpy(&b[184], "APP", 3);
    memcpy(&b[184 + 8], "4.760.00-8345", 13);
    memcpy(&b[184 + 72], "BIOS", 4);
    memcpy(&b[184 + 72 + 8], "6.40.04.0", 9);
    memcpy(&b[1344], "Corvane RC-9480 8i", 18);
    b[1341] = 8;
    b[1500] = 0x16;
    b[1501] = 0x01;
    b[1505] = 0x01;
    b[1506] = 0x10;
    // The smallest and largest strip size codes. The supported list is the whole range between
    // them, so 3 and 6 give the four values 3, 4, 5 and 6.
    b[1512] = 3;
    b[1513] = 6;
    b[1517] = 0x02;
    // 0x48 sets bits 3 and 6 and leaves bit 5 clear: HDD SAS/SATA mixing and SSD/HDD mixing are
    // allowed, SSD SAS/SATA mixing is not.
    b[1520] = 0x48;
    put16(b, 1888 + 10, 0x0104);
    put16(b, 1888 + 8, 0x0203);
    return b;
}

}  // namespace

// Every query here must be served from the same cached record, which the request count at the end
// proves. The OEM record is all zero, so the double-parity minimum stays at 3 drives; the OEM id
// test below covers the other value.
TEST(RaidCoreAdapter, ControllerInformationAnswersFromOneRead) {
    FakeFirmware fw;
    fw.image(OPC_CTRL_INFO_GET, info());
    fw.image(OPC_OEM_INFO_GET, std::vector<uint8_t>(24));
    AdapterDataOzm a(fw.ctrl());

    // The list is allocated by the query and belongs to the caller, here and for the strip sizes
    // below.
    ArrayList<uint8_t>* levels = nullptr;
    ASSERT_EQ(0, a.getSupportedRaidLevels(&levels));
    std::vector<int> got;
    for (uint8_t i = 0; i < levels->count(); ++i) got.push_back(levels->get(i));
    delete levels;
    EXPECT_EQ((std::vector<int>{1, 5, 6, 32, 33, 34}), got);

    ArrayList<uint8_t>* strips = nullptr;
    ASSERT_EQ(0, a.getSupportedStripSizes(&strips));
    EXPECT_EQ(4, strips->count());
    EXPECT_EQ(6, strips->get(3));
    delete strips;

    struct Flag {
        // A pointer to member lets one loop run all queries that share this signature.
        int (AdapterDataOzm::*query)(uint8_t*);
        uint8_t want;
    } flags[] = {
        {&AdapterDataOzm::isSrl3Supported, 0},
        {&AdapterDataOzm::isForeignImportAllSupported, 1},
        {&AdapterDataOzm::isSasConnectorInfoSupported, 0},
        {&AdapterDataOzm::isSpinUpBeforeConfigSupported, 1},
        {&AdapterDataOzm::isSpinDownSupported, 0},
        {&AdapterDataOzm::getAllowHddSasSataMixInVd, 1},
        {&AdapterDataOzm::getAllowSsdSasSataMixInVd, 0},
        {&AdapterDataOzm::getAllowSsdHddMixInVd, 1},
        {&AdapterDataOzm::getMaxLdsPerArray, 16},
    };
    for (const Flag& f : flags) {
        // 0xEE is neither 0, 1 nor 16, so a query that reports success without writing its answer
        // fails the comparison.
        uint8_t v = 0xEE;
        EXPECT_EQ(0, (a.*f.query)(&v));
        EXPECT_EQ(f.want, v);
    }

    uint8_t v = 0;
    EXPECT_EQ(0, a.getMinPdsForRaidLevel(&v, 32));
    EXPECT_EQ(2, v);
    EXPECT_EQ(0, a.getMaxPdsForRaidLevel(&v, 32));
    EXPECT_EQ(2, v);
    EXPECT_EQ(0, a.getMinPdsForRaidLevel(&v, 6));
    EXPECT_EQ(3, v);
    EXPECT_EQ(0, a.getMaxPdsForRaidLevel(&v, 6));
    EXPECT_EQ(32, v);
    // Level 7 is not a known level, so it is refused instead of getting a default limit.
    EXPECT_EQ(-1, a.getMaxPdsForRaidLevel(&v, 7));
    EXPECT_EQ(0, a.getMaxSpansForRaidLevel(&v, 33));
    EXPECT_EQ(8, v);

    string s;
    EXPECT_EQ(0, a.getFirmwareVersion(s));
    EXPECT_STREQ("4.760.00-8345", s.c_str());
    EXPECT_EQ(0, a.getProductName(s));
    EXPECT_STREQ("Corvane RC-9480 8i", s.c_str());
    // The component list names only APP and BIOS, so the boot block lookup finds no entry and
    // fails.
    EXPECT_EQ(-1, a.getBootBlockVersion(s));

    uint8_t update = 9;
    uint16_t fwLevel = 9, toolLevel = 9;
    // The compatibility word at offset 1532 is zero in this record, so no update is asked for.
    EXPECT_EQ(0, a.checkForwardCompatibility(&update, &fwLevel, &toolLevel));
    EXPECT_EQ(0, update);
    EXPECT_EQ(1, fw.count(OPC_CTRL_INFO_GET));
}

// Byte 1341 is a divisor in the drive limits of the spanned levels 32, 33 and 34. When it is zero
// these queries must return -1 and leave the output at 0xEE. Level 0 does not depend on it and
// still succeeds.
TEST(RaidCoreAdapter, LimitsThatDivideByARecordByteRefuseZero) {
    FakeFirmware fw;
    std::vector<uint8_t> b = info();
    b[1341] = 0;
    fw.image(OPC_CTRL_INFO_GET, b);
    AdapterDataOzm a(fw.ctrl());
    uint8_t v = 0xEE;
    for (uint8_t level : {32, 33, 34}) EXPECT_EQ(-1, a.getMaxPdsForRaidLevel(&v, level));
    EXPECT_EQ(0xEE, v);
    EXPECT_EQ(0, a.getMaxPdsForRaidLevel(&v, 0));
}

// An OEM id of 2 in byte 0 raises the minimum for levels 6 and 34 from 3 drives to 4. The
// controller record is the same as in the first test, so the difference comes from the OEM record
// alone.
TEST(RaidCoreAdapter, OemIdTwoNeedsFourDrivesForDoubleParity) {
    FakeFirmware fw;
    fw.image(OPC_CTRL_INFO_GET, info());
    std::vector<uint8_t> oem(24);
    oem[0] = 2;
    fw.image(OPC_OEM_INFO_GET, oem);
    AdapterDataOzm a(fw.ctrl());
    uint8_t v = 0;
    EXPECT_EQ(0, a.getMinPdsForRaidLevel(&v, 6));
    EXPECT_EQ(4, v);
    EXPECT_EQ(0, a.getMinPdsForRaidLevel(&v, 34));
    EXPECT_EQ(4, v);
}

// The word at 1532 is compared with the tool's own level, which is 0. A value of 3 is above it, so
// an update is reported and both levels are returned.
TEST(RaidCoreAdapter, ForwardCompatibilityWordAboveZeroNeedsAnUpdate) {
    FakeFirmware fw;
    std::vector<uint8_t> b = info();
    put16(b, 1532, 3);
    fw.image(OPC_CTRL_INFO_GET, b);
    AdapterDataOzm a(fw.ctrl());
    uint8_t update = 0;
    uint16_t fwLevel = 0, toolLevel = 9;
    ASSERT_EQ(0, a.checkForwardCompatibility(&update, &fwLevel, &toolLevel));
    EXPECT_EQ(1, update);
    EXPECT_EQ(3, fwLevel);
    EXPECT_EQ(0, toolLevel);
}

// Firmware and tool number the policies differently. Write codes 0, 1, 2 become 1, 0, 2 and read
// codes 0, 1, 2 become 2, 0, 1; code 3 is refused for both. A bad-BBU byte of 2 is refused as
// well, while 0 and 1 pass.
TEST(RaidCoreAdapter, ManufacturingDefaultsInTheToolsEncodings) {
    struct Case {
        uint8_t write, read, badBbu;
        int writeSt, wantWrite, readSt, wantRead, bbuSt;
    } cases[] = {
        {0, 0, 0, 0, 1, 0, 2, 0},
        {1, 1, 1, 0, 0, 0, 0, 0},
        {2, 2, 2, 0, 2, 0, 1, -1},
        {3, 3, 0, -1, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        FakeFirmware fw;
        std::vector<uint8_t> m(72);
        m[12] = c.write;
        m[13] = c.read;
        m[14] = c.badBbu;
        m[64] = 0x10;
        fw.image(OPC_MFG_DEFAULTS_GET, m);
        AdapterDataOzm a(fw.ctrl());
        uint8_t v = 0;
        EXPECT_EQ(c.writeSt, a.getDefaultWritePolicy(&v));
        // v is shared by all queries of a case, so after a refusal it may still hold an earlier
        // answer. The value is therefore compared only when success was expected.
        if (c.writeSt == 0) {
            EXPECT_EQ(c.wantWrite, v);
        }
        EXPECT_EQ(c.readSt, a.getDefaultReadPolicy(&v));
        if (c.readSt == 0) {
            EXPECT_EQ(c.wantRead, v);
        }
        EXPECT_EQ(c.bbuSt, a.getDefaultCachedBadBbu(&v));
        EXPECT_EQ(0, a.isJoinMirrorAllowed(&v));
        EXPECT_EQ(0, v);
        // One fetch serves all four queries, and a refused value does not cause another read.
        EXPECT_EQ(1, fw.count(OPC_MFG_DEFAULTS_GET));
    }
}

// The first access fetches the 64-byte record, the setters edit the cached copy, and the commit
// writes it back whole. Bytes that no setter touched must therefore survive the round trip.
TEST(RaidCoreAdapter, PropertySettersChangeTheCopyAndCommitWritesOnce) {
    FakeFirmware fw;
    std::vector<uint8_t> props(64);
    props[16] = 5;
    props[18] = 1;
    props[32] = 0x80;
    fw.image(OPC_PROPERTIES_GET, props);
    std::vector<uint8_t> written;
    fw.on(OPC_PROPERTIES_SET, [&](uint32_t, uint8_t* d, uint32_t n) {
        written.assign(d, d + n);
        return 0;
    });
    fw.on(OPC_ALARM_SILENCE, [](uint32_t, uint8_t*, uint32_t) { return 0; });
    AdapterDataOzm a(fw.ctrl());

    uint8_t cluster = 0;
    ASSERT_EQ(0, a.getClusterEnabled(&cluster));
    EXPECT_EQ(1, cluster);
    uint8_t rate = 60;
    ASSERT_EQ(0, a.setRebuildRate(&rate));
    // Only the low bit of these values counts: 3 switches on and 2 switches off. Byte 32 starts as
    // 0x80, gains bit 0 from the copyback call and loses bit 7 to the spin-down call, which leaves
    // 0x01.
    int32_t two = 2, three = 3;
    ASSERT_EQ(0, a.setCopybackDisabled(&three));
    ASSERT_EQ(0, a.setJbodEnabled(&two));
    ASSERT_EQ(0, a.setSpinDownUnconfiguredEnabled(2));
    ASSERT_EQ(0, a.setEccBucketLeakRate(0x1234));
    // Only 0x02 of the 0xFE reaches byte 47; the upper bits are masked off.
    ASSERT_EQ(0, a.setPerfMode(0xFE));
    // Tuned modes are byte pairs from offset 48 on, so index 7 lands at 48 + 2 * 7 = 62 and 63.
    // Index 8 would start at 64, past the end of the record, and is refused.
    ASSERT_EQ(0, a.setPerfTunedMode(7, 0xAB, 0xCD));
    EXPECT_EQ(-1, a.setPerfTunedMode(8, 1, 1));
    ASSERT_EQ(0, a.setAlarm(2));
    EXPECT_EQ(-1, a.setAlarm(3));

    ASSERT_EQ(0, a.commitProperties());
    // The first commit clears the pending change, so this one succeeds without a second write.
    ASSERT_EQ(0, a.commitProperties());
    EXPECT_EQ(1, fw.count(OPC_PROPERTIES_GET));
    EXPECT_EQ(1, fw.count(OPC_PROPERTIES_SET));
    ASSERT_EQ(64u, written.size());
    EXPECT_EQ(60, written[8]);
    EXPECT_EQ(1, written[18]);     // silencing keeps the alarm setting
    EXPECT_EQ(0x01, written[32]);  // copyback bit set by 3, spin-down bit cleared by 2
    EXPECT_EQ(0x00, written[33]);  // JBOD bit cleared by 2
    // The 16-bit rate 0x1234 is stored low byte first.
    EXPECT_EQ(0x34, written[22]);
    EXPECT_EQ(0x12, written[23]);
    EXPECT_EQ(0x02, written[47]);
    EXPECT_EQ(0xAB, written[62]);
    EXPECT_EQ(0xCD, written[63]);
}

// The setter passes the fetch status on and marks nothing as changed. The commit then has nothing
// to write: it returns 0, and neither sends a record that was never loaded nor tries the fetch
// again.
TEST(RaidCoreAdapter, FailedPropertyFetchChangesNothing) {
    FakeFirmware fw;
    fw.on(OPC_PROPERTIES_GET, [](uint32_t, uint8_t*, uint32_t) { return 0x0C; });
    AdapterDataOzm a(fw.ctrl());
    uint8_t rate = 60;
    EXPECT_EQ(0x0C, a.setRebuildRate(&rate));
    EXPECT_EQ(0, a.commitProperties());
    EXPECT_EQ(0, fw.count(OPC_PROPERTIES_SET));
    EXPECT_EQ(1, fw.count(OPC_PROPERTIES_GET));
}

// Any nonzero byte counts as on, so 7 gives state 1. Firmware status 0x22 is turned into success
// with state 3, whatever the byte says. Other failures pass through and leave the caller's state
// at 0xEE.
TEST(RaidCoreAdapter, AlarmStatus) {
    struct Case {
        int fwStatus;
        uint8_t byte;
        int status;
        uint8_t state;
    } cases[] = {{0, 0, 0, 0}, {0, 7, 0, 1}, {0x22, 0, 0, 3}, {4, 1, 4, 0xEE}};
    for (const Case& c : cases) {
        FakeFirmware fw;
        fw.on(OPC_ALARM_GET, [&](uint32_t, uint8_t* d, uint32_t) {
            d[0] = c.byte;
            return c.fwStatus;
        });
        AdapterDataOzm a(fw.ctrl());
        uint8_t state = 0xEE;
        EXPECT_EQ(c.status, a.getAlarmStatus(&state));
        EXPECT_EQ(c.state, state);
    }
}

// Each capability flag read alone: set only its bit, then every bit of the record but it.
TEST(RaidCoreAdapter, EveryCapabilityFlagReadsItsOwnBit) {
    struct Flag {
        const char* name;
        int (AdapterDataOzm::*query)(uint8_t*);
        // Byte offset and bit number of the flag within the controller record.
        size_t offset;
        int bit;
    } flags[] = {
        {"alarm", &AdapterDataOzm::isAlarmPresent, 1456, 1},
        {"memory", &AdapterDataOzm::isMemoryPresent, 1456, 4},
        {"SSD-cache RAID 5", &AdapterDataOzm::isSSCDRaid5Supported, 1501, 6},
        {"capability bit 15", &AdapterDataOzm::getRaidCapabilityBit15, 1501, 7},
        {"multipath", &AdapterDataOzm::isMultipathPortInfoSupported, 1506, 2},
        {"import all", &AdapterDataOzm::isForeignImportAllSupported, 1506, 4},
        {"connector info", &AdapterDataOzm::isSasConnectorInfoSupported, 1506, 5},
        {"allowed ops", &AdapterDataOzm::isAllowedOpsQuerySupported, 1506, 6},
        {"partner id", &AdapterDataOzm::isPartnerDeviceIdSupported, 1507, 0},
        {"security", &AdapterDataOzm::isEncryptionSupported, 1507, 2},
        {"more PHYs", &AdapterDataOzm::isMoreThan8PhysSupported, 1507, 3},
        {"expansion", &AdapterDataOzm::isExpansionWithoutPdsSupported, 1507, 4},
        {"key management", &AdapterDataOzm::isExternalKeyMgmtSupported, 1507, 5},
        {"disk cache", &AdapterDataOzm::isDiskCachePolicySupported, 1508, 4},
        {"bad blocks", &AdapterDataOzm::isBadBlockTableSupported, 1509, 1},
        {"power saving", &AdapterDataOzm::isPowerSavingSupported, 1509, 4},
        {"max power saving", &AdapterDataOzm::isMaxPowerSavingWithoutCaching, 1509, 5},
        {"break mirror", &AdapterDataOzm::isBreakMirrorSupported, 1509, 6},
        {"SSD-cache RAID", &AdapterDataOzm::isSSCDRaidSupported, 1509, 7},
        {"manual association", &AdapterDataOzm::isSSCDManualAssociationSupported, 1510, 0},
        {"spin-down", &AdapterDataOzm::isSpinDownSupported, 1517, 0},
        {"spin-up before config", &AdapterDataOzm::isSpinUpBeforeConfigSupported, 1517, 1},
        {"drive temperature", &AdapterDataOzm::isPdTemperatureSupported, 1517, 3},
        {"HDD SAS/SATA mix", &AdapterDataOzm::getAllowHddSasSataMixInVd, 1520, 3},
        {"SSD SAS/SATA mix", &AdapterDataOzm::getAllowSsdSasSataMixInVd, 1520, 5},
        {"SSD/HDD mix", &AdapterDataOzm::getAllowSsdHddMixInVd, 1520, 6},
        {"protection information", &AdapterDataOzm::isPiSupported, 1956, 0},
        {"SSD write cache", &AdapterDataOzm::getBlockSSDWriteCacheChange, 1956, 6},
        {"suspend", &AdapterDataOzm::isSuspendResumeSupported, 1956, 7},
        {"emergency spares", &AdapterDataOzm::isEmergencySpareInfoSupported, 1957, 0},
        {"level-11 layouts (bit 2)", &AdapterDataOzm::isPrl11Supported, 1501, 2},
        {"level-11 layouts (bit 3)", &AdapterDataOzm::isPrl11Supported, 1501, 3},
    };
    for (const Flag& f : flags) {
        // The lone bit catches a query that looks in the wrong place, as it would find 0. The
        // cleared bit catches one that also accepts a neighbour, as it would find 1. For the alarm
        // flag, byte 1456 is 0x02 in the first run and 0xFD in the second.
        for (bool alone : {true, false}) {
            std::vector<uint8_t> b(2048, alone ? 0x00 : 0xFF);
            if (alone) b[f.offset] = (uint8_t)(1u << f.bit);
            else b[f.offset] = (uint8_t) ~(1u << f.bit);
            // This query is true when either bit 2 or bit 3 is set. Clearing one of them would
            // still give 1, so the cleared run removes both.
            if (!alone && f.query == &AdapterDataOzm::isPrl11Supported) b[f.offset] &= (uint8_t)~0x0C;
            FakeFirmware fw;
            fw.image(OPC_CTRL_INFO_GET, b);
            // A new adapter for each run, since an old one would answer from the record it has
            // cached.
            AdapterDataOzm a(fw.ctrl());
            uint8_t v = 0xEE;
            EXPECT_EQ(0, (a.*f.query)(&v)) << f.name;
            EXPECT_EQ(alone ? 1 : 0, v) << f.name << (alone ? " alone" : " cleared");
        }
    }
    // Revertible hot spares come back as a 16-bit flag; real-time scheduling as the answer itself.
    std::vector<uint8_t> b(2048);
    b[1505] = 0x04;
    b[1957] = 0x80;
    FakeFirmware fw;
    fw.image(OPC_CTRL_INFO_GET, b);
    AdapterDataOzm a(fw.ctrl());
    // All 16 bits start nonzero, so a query that wrote just the low byte would leave 0xEE01 and
    // fail.
    uint16_t w = 0xEEEE;
    EXPECT_EQ(0, a.isRevertibleHotSpareSupported(&w));
    EXPECT_EQ(1, w);
    // The return value is the answer here, not a status: 1 means supported, while for the other
    // queries 0 means success.
    EXPECT_EQ(1, a.isRealTimeSchedulingSupported());
}

}  // namespace raid_core_adapter_test
