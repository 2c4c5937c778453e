// Record helpers of the adapter maintenance commands: the BIOS record checksum, the
// drive statistics time stamps, the device-id lists of the drive firmware download and
// the bounds of the performance monitor's result block.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "raid/BiosData.h"
#include "CpMgmt/CmdPro/DpmStatCp.h"
#include "parsers/DriveLists.h"
#include "util/FileIO.h"
#include "parsers/PdFwDownload.h"
#include "CpMgmt/CmdPro/PerfMonCp.h"

namespace mnt_records_test {

TEST(BiosChecksum, MakesTheRecordSumToZero) {
    uint8_t record[64] = {};
    record[0] = 0xFA;
    record[1] = 0xFA;  // bytes 0 to 62 sum to 0x1F4
    setBiosChecksum(record);
    EXPECT_EQ(0x0C, record[63]);
    record[63] = 0x55;  // the old checksum does not count
    setBiosChecksum(record);
    EXPECT_EQ(0x0C, record[63]);
}

TEST(DpmTime, CalendarDates) {
    struct {
        uint32_t stamp;
        const char* text;
    } cases[] = {
        {0, "00-01-01,00:00:00 "},
        {5184000, "00-03-01,00:00:00 "},           // 2000 is a leap year
        {31536000, "00-12-31,00:00:00 "},          // last day of a leap year
        {131328000 + 3723, "04-02-29,01:02:03 "},  // 29 February 2004
        {3155760000u, "100-01-01,00:00:00 "},      // 2100
        {3155760000u - 86400 * 306 + 59, "99-03-01,00:00:59 "},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.text, formatDpmTime(c.stamp).c_str()) << c.stamp;
}

TEST(DeviceIdList, OnlyDecimalSixteenBitIds) {
    struct {
        const char* text;
        std::vector<int> ids;  // empty: refused
    } cases[] = {
        {"5,7", {5, 7}},    {" 261 , 0 ", {261, 0}},
        {"65535", {65535}}, {"65536", {}},
        {"5a", {}},         {"a5", {}},
        {"5,,7", {}},       {"5,", {}},
        {"-1", {}},         {"99999999999", {}},
        {",5", {}},
    };
    for (const auto& c : cases) {
        ArrayList<EnclSlotId*>* list = parseDeviceIdList(c.text);
        if (c.ids.empty()) {
            EXPECT_EQ(nullptr, list) << c.text;
            deleteEnclSlotList(list);
            continue;
        }
        ASSERT_NE(nullptr, list) << c.text;
        ASSERT_EQ(c.ids.size(), list->count()) << c.text;
        for (unsigned i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(c.ids[i], list->get(static_cast<unsigned char>(i))->getEnclId()) << c.text;
            EXPECT_EQ(0, list->get(static_cast<unsigned char>(i))->getSlotId()) << c.text;
        }
        deleteEnclSlotList(list);
    }
}

namespace {
std::string perfText(const uint8_t* block, uint32_t size) {
    char path[] = "/tmp/perfmonXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    FileIO* io = FileIO::getInstance();
    FileHandle* f = io->open(path, "w");
    writePerfMonResults(block, f, size);
    io->close(f);
    std::string text;
    FILE* in = fopen(path, "rb");
    for (int ch; in && (ch = fgetc(in)) != EOF;) text += static_cast<char>(ch);
    if (in) fclose(in);
    remove(path);
    return text;
}
}  // namespace

TEST(PerfMonResults, OverallSectionOutsideTheBlockOrTooShort) {
    const std::string none = "CACHE METRICS,None to Report\nLD OVERALL METRICS,None to Report\n\n\n\n";
    uint8_t block[48 + 224] = {};
    struct {
        uint32_t offset, length, period;
    } cases[] = {
        {sizeof block, 120, 60},        // at the end of the block
        {sizeof block + 400, 120, 60},  // past it
        {40, 119, 60},                  // shorter than one record
        {40, 120, 0},                   // no collection period
    };
    for (const auto& c : cases) {
        memset(block, 0, sizeof block);
        block[0] = static_cast<uint8_t>(c.offset);
        block[1] = static_cast<uint8_t>(c.offset >> 8);
        if (c.offset + 8 <= sizeof block) {
            block[c.offset] = static_cast<uint8_t>(c.length);
            block[c.offset + 4] = static_cast<uint8_t>(c.period);
        }
        EXPECT_EQ(none, perfText(block, sizeof block)) << c.offset << " " << c.length;
    }
    // A record count beyond the block writes only the records that fit.
    memset(block, 0, sizeof block);
    block[0] = 40;
    block[40] = 0xF0;  // 240 bytes: two records, one fits
    block[41] = 0;
    block[44] = 60;
    block[48] = 7;  // target id of the first record
    std::string text = perfText(block, sizeof block);
    EXPECT_NE(std::string::npos, text.find("LD OVERALL METRICS\n,Collection Period (sec),60\n,Target LD,7\n"));
    EXPECT_EQ(std::string::npos, text.find(",Target LD,0\n"));
}

}  // namespace mnt_records_test
