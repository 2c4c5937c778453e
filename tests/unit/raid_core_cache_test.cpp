// Firmware record cache: two-call list reads, configuration sizing, bounds of the
// virtual-drive list and of the per-controller table.
#include "tests/unit/raid_core_fixture.h"
#include "raid/OzmData.h"
#include "raid/RmDataOzm.h"

#include <gtest/gtest.h>

#include <memory>

namespace raid_core_cache_test {

namespace {

// A configuration record with the given section counts; every byte of the record past
// the header holds its offset's low byte, so a short read is visible.
std::vector<uint8_t> configImage(uint16_t arrays, uint16_t lds, uint16_t spares) {
    // A 32-byte header, then 288 bytes per array, 256 per virtual drive and 40 per spare. Two
    // arrays and one spare give 32 + 576 + 40 = 648.
    uint32_t size = 32 + 288u * arrays + 256u * lds + 40u * spares;
    std::vector<uint8_t> b(size);
    // The | 1 keeps each filler byte nonzero, so a tail left at zero can never match the image.
    for (uint32_t i = 32; i < size; ++i) b[i] = (uint8_t)(i | 1);
    put32(b, 0, size);
    put16(b, 4, arrays);
    put16(b, 6, 288);
    put16(b, 8, lds);
    put16(b, 10, 256);
    put16(b, 12, spares);
    put16(b, 14, 40);
    return b;
}

// An 8-byte header with the entry count at offset 4, then 24 bytes per drive with the type in byte
// 6 of the entry. Ids count up from 10 so that entries can be told apart.
std::vector<uint8_t> pdList(const std::vector<uint8_t>& types) {
    std::vector<uint8_t> b(8 + 24 * types.size());
    put32(b, 4, (uint32_t)types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        put16(b, 8 + 24 * i, (uint16_t)(10 + i));
        put16(b, 10 + 24 * i, 252);
        b[13 + 24 * i] = (uint8_t)i;
        b[14 + 24 * i] = types[i];
    }
    return b;
}

}  // namespace

// The size is the header plus all sections: 4/0/3 gives 32 + 1152 + 120 = 1304. 2/0/0 needs 608,
// which the first 616 bytes already cover, so the answer is 0. 1/1/1 needs exactly 616 and is
// still read again. 0/0/2 asks for 616 + 40 = 656.
TEST(RaidCoreCache, ConfigurationReadSizeFollowsEveryHeaderCount) {
    struct Case {
        uint16_t arrays, lds, spares;
        uint32_t size;  // 0: the first 616-byte reply is the record
    } cases[] = {
        {0, 0, 0, 0},   {1, 0, 1, 0}, {0, 0, 1, 0},   {0, 0, 2, 656}, {1, 1, 1, 616},
        {1, 2, 0, 832}, {2, 0, 0, 0}, {2, 0, 1, 648}, {3, 0, 0, 896}, {4, 0, 3, 1304},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> h = configImage(c.arrays, c.lds, c.spares);
        EXPECT_EQ(c.size, configReadSize(h.data())) << c.arrays << "/" << c.lds << "/" << c.spares;
    }
}

// The first call fetches 616 bytes and its header shows that 648 are needed, so a second call
// reads the record whole. Comparing all 648 bytes proves that the last 32 arrived too.
TEST(RaidCoreCache, ArraysWithoutVirtualDrivesAreReadWhole) {
    FakeFirmware fw;
    std::vector<uint8_t> img = configImage(2, 0, 1);
    fw.image(OPC_CFG_READ, img);
    OzmData cache(fw.ctrl());
    ConfigRecord* rec = nullptr;
    ASSERT_EQ(0, cache.getConfig(&rec, 0));
    ASSERT_EQ(2u, fw.calls.size());
    EXPECT_EQ(616u, fw.calls[0].length);
    EXPECT_EQ(648u, fw.calls[1].length);
    ASSERT_EQ(648u, cache.getConfigSize());
    EXPECT_EQ(0, memcmp(img.data(), rec, img.size()));

    // Cached until forced; a forced read replaces the record.
    ASSERT_EQ(0, cache.getConfig(&rec, 0));
    EXPECT_EQ(2u, fw.calls.size());
    // The new record is only 72 bytes long, so the first 616-byte reply is enough and the forced
    // read costs one call. The cached size follows the buffer, not the size named in the header.
    fw.image(OPC_CFG_READ, configImage(0, 0, 1));
    ASSERT_EQ(0, cache.getConfig(&rec, 1));
    EXPECT_EQ(3u, fw.calls.size());
    EXPECT_EQ(616u, cache.getConfigSize());
    ASSERT_EQ(0, cache.getConfig(&rec, 0));
    EXPECT_EQ(3u, fw.calls.size());
}

// The handler fills in a count even when it fails. The failed reply must not be kept, so the
// second lookup sends a new request.
TEST(RaidCoreCache, FailedReadsCacheNothing) {
    FakeFirmware fw;
    int status = 4;
    fw.on(OPC_LD_LIST, [&](uint32_t, uint8_t* d, uint32_t) {
        d[0] = 1;
        return status;
    });
    OzmData cache(fw.ctrl());
    LdListRecord* list = nullptr;
    EXPECT_EQ(4, cache.getLdList(&list));
    status = 0;
    ASSERT_EQ(0, cache.getLdList(&list));
    EXPECT_EQ(1u, list->count);
    EXPECT_EQ(2, fw.count(OPC_LD_LIST));
}

// The list holds 64 virtual drives. A higher count is refused and the output stays at 0xEE; if
// 0xFFFFFFFF were merely narrowed to the 8-bit result, it would pass as 255.
TEST(RaidCoreCache, VirtualDriveCountsAboveTheListAreRefused) {
    struct Case {
        uint32_t count;
        int status;
    } cases[] = {{0, 0}, {3, 0}, {64, 0}, {65, -1}, {0xFFFFFFFF, -1}};
    for (const Case& c : cases) {
        FakeFirmware fw;
        fw.on(OPC_LD_LIST, [&](uint32_t, uint8_t* d, uint32_t) {
            memcpy(d, &c.count, 4);
            return 0;
        });
        std::unique_ptr<RmData> rm(RmDataOzm::create(fw.ctrl()));
        ASSERT_TRUE(rm);
        uint8_t n = 0xEE;
        EXPECT_EQ(c.status, rm->getVdCount(&n)) << c.count;
        EXPECT_EQ(c.status == 0 ? (uint8_t)c.count : 0xEE, n);
    }
}

TEST(RaidCoreCache, DriveListIsReadInTwoCallsOncePerRefresh) {
    FakeFirmware fw;
    std::vector<uint8_t> list = pdList({0, 1, 13, 0, 5});
    fw.image(OPC_PD_LIST, list);
    std::unique_ptr<RmData> rm(RmDataOzm::create(fw.ctrl()));
    ASSERT_TRUE(rm);
    uint16_t n = 0;
    ASSERT_EQ(0, rm->getPdCount(&n));
    EXPECT_EQ(3, n);
    ASSERT_EQ(0, rm->getPdCount(&n));
    ASSERT_EQ(2, fw.count(OPC_PD_LIST));
    // The first call has room for the header and one entry, 8 + 24 = 32 bytes, and serves to learn
    // the count. The second is sized for all five drives. The repeated count query above sends
    // nothing.
    EXPECT_EQ(32u, fw.calls[0].length);
    EXPECT_EQ(8u + 24 * 5, fw.calls[1].length);
}

// Another agent's change between the two calls of a list or configuration read:
// the second reply names another size than it was read with, so both calls are
// made again; a record that changes on every call is refused after a few rounds,
// and no record ever claims more than it holds.
TEST(RaidCoreCache, RecordsChangingBetweenTheirTwoCallsAreReadAgain) {
    struct Case {
        const char* what;
        uint32_t opcode;
        std::vector<std::vector<uint8_t>> replies;  // one per call, the last one repeated
        int status;
        int calls;
        uint32_t size;  // bytes of the record handed out
    };
    const Case cases[] = {
        {"drive list grown", OPC_PD_LIST, {pdList({0, 0}), pdList(std::vector<uint8_t>(9, 0))}, 0, 4, 8 + 24 * 9},
        {"drive list shrunk", OPC_PD_LIST, {pdList({0, 0, 0}), pdList({0})}, 0, 4, 8 + 24},
        {"drive list changing on every call",
         OPC_PD_LIST,
         {pdList({0}), pdList({0, 0}), pdList({0}), pdList({0, 0}), pdList({0}), pdList({0, 0}), pdList({0}),
          pdList({0, 0}), pdList({0})},
         -1,
         8,
         0},
        {"virtual drive added", OPC_CFG_READ, {configImage(1, 1, 0), configImage(2, 2, 0)}, 0, 4, 1120},
        {"configuration cleared", OPC_CFG_READ, {configImage(2, 2, 0), configImage(0, 0, 0)}, 0, 3, 616},
    };
    // A grown drive list takes 2 rounds of 2 calls: the second reply names 9 drives in a buffer
    // sized for 2, so the next round starts over. The list that never settles is given up after 4
    // rounds, 8 calls. The cleared configuration needs 3 calls, because its new round already ends
    // with the 616-byte reply.
    for (const Case& c : cases) {
        FakeFirmware fw;
        size_t call = 0;
        fw.on(c.opcode, [&](uint32_t, uint8_t* d, uint32_t n) {
            // Once the replies run out the last one repeats, which models a record that has
            // settled.
            const std::vector<uint8_t>& b = c.replies[call < c.replies.size() ? call : c.replies.size() - 1];
            ++call;
            memcpy(d, b.data(), n < b.size() ? n : b.size());
            return 0;
        });
        OzmData cache(fw.ctrl());
        uint32_t size = 0, count = 0, held = 0;
        int st;
        if (c.opcode == OPC_PD_LIST) {
            PdListRecord* list = nullptr;
            st = cache.getPdList(&list);
            if (st == 0) {
                // The drive list has no size query, so the length of the last request stands for
                // the bytes held.
                size = fw.calls.back().length;
                count = list->count;
                held = (size - 8) / 24;
            }
        } else {
            ConfigRecord* rec = nullptr;
            st = cache.getConfig(&rec, 0);
            size = cache.getConfigSize();
            if (st == 0) {
                count = rec->ldCount;
                // The room left after header and arrays, in whole virtual drives: (1120 - 32 -
                // 576) / 256 = 2. The check in front keeps the unsigned subtraction from wrapping.
                held = size >= 32 + 288u * rec->arrayCount ? (size - 32 - 288u * rec->arrayCount) / 256 : 0;
            }
        }
        EXPECT_EQ(c.status, st) << c.what;
        EXPECT_EQ(c.calls, fw.count(c.opcode)) << c.what;
        EXPECT_EQ(c.size, size) << c.what;
        EXPECT_LE(count, held) << c.what;
    }
}

// Asks for one controller more than the table has slots. Each of the others gets an instance that
// a repeated lookup returns again, and the extra one gets null.
TEST(RaidCoreCache, TableServesEveryDiscoverableControllerAndNoMore) {
    std::vector<std::unique_ptr<FakeFirmware>> fws;
    std::vector<OzmData*> got;
    for (int i = 0; i < OzmData::TABLE_SLOTS + 1; ++i) {
        fws.emplace_back(new FakeFirmware);
        got.push_back(OzmData::getInstance(fws.back()->ctrl()));
    }
    for (int i = 0; i < OzmData::TABLE_SLOTS; ++i) {
        ASSERT_NE(nullptr, got[i]);
        EXPECT_EQ(got[i], OzmData::getInstance(fws[i]->ctrl()));
    }
    EXPECT_EQ(nullptr, got[OzmData::TABLE_SLOTS]);
    // A released slot is used again.
    EXPECT_EQ(0, OzmData::release(fws[3]->ctrl()));
    EXPECT_EQ(-1, OzmData::release(fws[3]->ctrl()));
    // The controller refused above now fits, because releasing number 3 freed a slot. Releasing
    // the same one twice returns -1.
    EXPECT_NE(nullptr, OzmData::getInstance(fws[OzmData::TABLE_SLOTS]->ctrl()));
    for (auto& f : fws) OzmData::release(f->ctrl());
}

// The 4616 bytes are an 8-byte header and 32 entries of 144 bytes, with the id at byte 0 and the
// type at byte 13. Index 2 is refused because the count is 2, although the buffer has room for it.
TEST(RaidCoreCache, EnclosureLookupsStayInsideTheList) {
    FakeFirmware fw;
    std::vector<uint8_t> b(4616);
    put32(b, 0, 2);
    put16(b, 8, 252);
    b[8 + 13] = 7;
    put16(b, 8 + 144, 251);
    b[8 + 144 + 13] = 9;
    fw.image(OPC_ENCL_LIST, b);
    std::unique_ptr<RmData> rm(RmDataOzm::create(fw.ctrl()));
    uint16_t id = 0;
    EXPECT_EQ(0, rm->getEnclosureIdByIndex(1, &id));
    EXPECT_EQ(251, id);
    EXPECT_EQ(-1, rm->getEnclosureIdByIndex(2, &id));
    uint8_t type = 0xAA;
    EXPECT_EQ(0, rm->getEnclosureType(251, &type));
    EXPECT_EQ(9, type);
    type = 0xAA;
    // An unknown enclosure id is not an error: the call returns 0 and leaves the output as it was,
    // so callers must preset it.
    EXPECT_EQ(0, rm->getEnclosureType(5, &type));
    EXPECT_EQ(0xAA, type);
    EXPECT_EQ(1, fw.count(OPC_ENCL_LIST));
}

namespace {

// Counts a corrupted reply claims are bounded before anything is allocated: the
// second call of a refused read is never sent, and no buffer beyond the bound is asked for.
TEST(RaidCoreCache, CorruptedCountsAreBoundedBeforeAllocating) {
    struct Case {
        const char* what;
        uint32_t opcode;
        std::vector<uint8_t> reply;
        int expected;  // 0 read, -1 refused
    };
    std::vector<uint8_t> hugeList(8), maxList(8);
    // 178,956,970 entries of 24 bytes plus the header come to 4,294,967,288, which just fits in 32
    // bits. The size does not wrap to a small number, so only an explicit bound can refuse it.
    put32(hugeList, 4, 0xAAAAAAA);  // 4 GB of entries
    // 65,535 entries need 1,572,848 bytes, below the 2 MB limit checked at the end, so this count
    // is accepted.
    put32(maxList, 4, 0xFFFF);
    const Case cases[] = {
        {"drive list of 179 million drives", OPC_PD_LIST, hugeList, -1},
        {"drive list of 65535 drives", OPC_PD_LIST, maxList, 0},
        {"configuration with 65535 arrays", OPC_CFG_READ, configImage(0xFFFF, 0, 0), -1},
        {"configuration with 257 virtual drives", OPC_CFG_READ, configImage(0, 257, 0), -1},
        {"configuration with 256 spares", OPC_CFG_READ, configImage(0, 1, 256), 0},
    };
    for (const Case& c : cases) {
        FakeFirmware fw;
        uint32_t largest = 0;
        std::vector<uint8_t> reply = c.reply;
        fw.on(c.opcode, [&](uint32_t, uint8_t* d, uint32_t n) {
            if (n > largest) largest = n;
            memcpy(d, reply.data(), n < reply.size() ? n : reply.size());
            return 0;
        });
        OzmData cache(fw.ctrl());
        int st;
        if (c.opcode == OPC_PD_LIST) {
            PdListRecord* list = nullptr;
            st = cache.getPdList(&list);
        } else {
            ConfigRecord* rec = nullptr;
            st = cache.getConfig(&rec, 0);
        }
        EXPECT_EQ(c.expected, st) << c.what;
        EXPECT_LE(largest, 2u * 1024 * 1024) << c.what;
        if (c.expected != 0) {
            // A count above the bound is refused at once and not retried like a record that
            // changed between its two calls.
            EXPECT_EQ(1, fw.count(c.opcode)) << c.what;
        }
    }
}

}  // namespace

}  // namespace raid_core_cache_test
