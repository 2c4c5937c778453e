// Sizing rules of candidate virtual drives and the drive mix matrix.
#include <gtest/gtest.h>

#include "raid/DriveMixMatrix.h"
#include "raid/UnConfiguredVd.h"

namespace raid_cfg_sizing_test {

namespace {

const uint64_t kMask7 = ~0ULL << 7;  // strip of 128 blocks

// Size of a request of `s` blocks over `spans` spans of `n` drives, as the candidates compute it.
uint64_t sizeFor(uint8_t type, uint64_t s, uint64_t spans, uint64_t n, uint64_t mask) {
    if (s < MIN_VD_BLOCKS) s = MIN_VD_BLOCKS;
    uint64_t d = 0, per = 0;
    EXPECT_EQ(vdsize::perDriveFor(type, s / spans, n, mask, &d), 0);
    EXPECT_EQ(vdsize::spanCapacity(type, d, n, &per), 0);
    return per * spans;
}

TEST(RaidCfgSizing, CapacityPerSpanFollowsTheDataDrivesOfEachType) {
    struct Case {
        uint8_t type;
        uint64_t perDrive, n, capacity;
    } cases[] = {
        {RAID_TYPE_0, 1000, 3, 3000},  {RAID_TYPE_1, 1000, 2, 1000},  {RAID_TYPE_10, 1000, 4, 2000},
        {RAID_TYPE_5, 1000, 4, 3000},  {RAID_TYPE_50, 1000, 3, 2000}, {RAID_TYPE_6, 1000, 4, 2000},
        {RAID_TYPE_60, 1000, 5, 3000},
    };
    for (const Case& c : cases) {
        uint64_t out = 0;
        EXPECT_EQ(vdsize::spanCapacity(c.type, c.perDrive, c.n, &out), 0) << int(c.type);
        EXPECT_EQ(out, c.capacity) << int(c.type);
    }
}

TEST(RaidCfgSizing, DegenerateSpansAndUnknownTypesAreRefusedWithoutDividing) {
    struct Case {
        uint8_t type;
        uint64_t n;
    } cases[] = {{RAID_TYPE_0, 0},  {RAID_TYPE_1, 0}, {RAID_TYPE_1, 1},    {RAID_TYPE_10, 1},
                 {RAID_TYPE_5, 0},  {RAID_TYPE_5, 1}, {RAID_TYPE_50, 1},   {RAID_TYPE_6, 2},
                 {RAID_TYPE_60, 0}, {RAID_TYPE_6, 1}, {RAID_TYPE_NONE, 4}, {17, 4}};
    for (const Case& c : cases) {
        uint64_t out = 12345;
        EXPECT_EQ(vdsize::perDriveFor(c.type, 1000000, c.n, kMask7, &out), -1) << int(c.type) << "/" << c.n;
        EXPECT_EQ(vdsize::spanCapacity(c.type, 1000, c.n, &out), -1) << int(c.type) << "/" << c.n;
        EXPECT_EQ(out, 12345u);
    }
}

TEST(RaidCfgSizing, SpannedMirrorOnFreshDrivesUsesTheSmallestDriveOfAllSpans) {
    // Two spans of 2 drives; the smallest of all drives is 1,000,000 blocks.
    uint64_t p = 1000000 & kMask7, per = 0;
    ASSERT_EQ(vdsize::spanCapacity(RAID_TYPE_10, p, 2, &per), 0);
    EXPECT_EQ(per * 2, 1999872u);
    // A request of 1,000,000 blocks: 500,000 per span, 499,968 per drive.
    EXPECT_EQ(sizeFor(RAID_TYPE_10, 1000000, 2, 2, kMask7), 999936u);
}

TEST(RaidCfgSizing, Raid5OnAFreeSegmentRoundsPerDriveToWholeStrips) {
    uint64_t max = 0;
    ASSERT_EQ(vdsize::spanCapacity(RAID_TYPE_5, 1000100 & kMask7, 4, &max), 0);
    EXPECT_EQ(max, 3000192u);
    EXPECT_EQ(sizeFor(RAID_TYPE_5, 1000000, 1, 4, kMask7), 999936u);
    // Below the least size a request is raised to 204,800 blocks first.
    EXPECT_EQ(sizeFor(RAID_TYPE_5, 100, 1, 4, kMask7), 204672u);
    // A whole number of strips per drive is kept as asked.
    EXPECT_EQ(sizeFor(RAID_TYPE_5, 999936, 1, 4, kMask7), 999936u);
}

TEST(RaidCfgSizing, MixMatrixFollowsTheFlagsOfItsFirstInitOnly) {
    DriveMixMatrix none;
    none.init(0, 0, 0);
    for (uint8_t i = 0; i < 4; ++i)
        for (uint8_t j = 0; j < 4; ++j) EXPECT_EQ(none.canMix(i, j), i == j ? 1 : 0) << int(i) << int(j);
    EXPECT_EQ(none.canMix(4, 4), 0);

    DriveMixMatrix media;
    media.init(1, 0, 0);
    EXPECT_EQ(media.canMix(0, 2), 1);
    EXPECT_EQ(media.canMix(1, 3), 1);
    EXPECT_EQ(media.canMix(0, 1), 0);
    EXPECT_EQ(media.canMix(2, 3), 0);
    media.init(0, 1, 1);
    EXPECT_EQ(media.canMix(0, 1), 0);
    EXPECT_EQ(media.isHddSsdMixAllowed(), 1);

    DriveMixMatrix interfaces;
    interfaces.init(0, 1, 1);
    EXPECT_EQ(interfaces.canMix(0, 1), 1);
    EXPECT_EQ(interfaces.canMix(2, 3), 1);
    EXPECT_EQ(interfaces.canMix(1, 2), 0);
}

}  // namespace

}  // namespace raid_cfg_sizing_test
