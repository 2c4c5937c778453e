// Firmware list counts that the report commands size buffers from.
#include "raid/OzmData.h"
#include "tests/unit/raid_core_fixture.h"

#include <gtest/gtest.h>

namespace raid_report_records_test {

namespace {

// A drive list claiming more devices than 16-bit device ids can name is refused before any
// buffer is sized from its count; the largest possible list is still read.
TEST(RaidReportRecords, DriveListCountIsBoundedBeforeSizing) {
    const struct {
        uint32_t count;
        int status;
        int calls;
    } cases[] = {
        {0xFFFFFFFFu, -1, 1},
        {0x0AAAAAABu, -1, 1},  // fits 32 bits when multiplied, yet names no real list
        {0x10000u, -1, 1},
        {0xFFFFu, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        FakeFirmware fw;
        fw.on(OPC_PD_LIST, [&](uint32_t, uint8_t* d, uint32_t n) {
            if (n >= 8) {
                d[4] = (uint8_t)c.count;
                d[5] = (uint8_t)(c.count >> 8);
                d[6] = (uint8_t)(c.count >> 16);
                d[7] = (uint8_t)(c.count >> 24);
            }
            return 0;
        });
        OzmData cache(fw.ctrl());
        PdListRecord* list = nullptr;
        EXPECT_EQ(c.status, cache.getPdList(&list));
        EXPECT_EQ(c.calls, fw.count(OPC_PD_LIST));
        if (c.status == 0) {
            ASSERT_NE(nullptr, list);
            EXPECT_EQ(8u + 24u * c.count, fw.calls[1].length);
        }
    }
}

}  // namespace

}  // namespace raid_report_records_test
