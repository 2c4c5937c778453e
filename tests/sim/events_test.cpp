// Simulator event log: the record written by the firmware offsets, the sequence numbers
// of an empty and a full log, and the drop of the oldest events past the capacity.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/events.h"

namespace events_test {

namespace {

using sim::Json;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

TEST(SimEvents, RecordFieldsAtTheirOffsets) {
    Json e = {{"seq", 7},         {"time", 946684800 + 90}, {"code", 0x3F},         {"class", -1},
              {"locale", 0x0102}, {"argType", 9},           {"args", "0102030405"}, {"description", "strip"}};
    uint8_t r[256];
    memset(r, 0xEE, sizeof r);
    sim::encodeEvent(e, r);
    EXPECT_EQ(7u, le32(r));
    EXPECT_EQ(90u, le32(r + 4));  // seconds since 2000-01-01
    EXPECT_EQ(0x3Fu, le32(r + 8));
    EXPECT_EQ(0x02, r[12]);
    EXPECT_EQ(0x01, r[13]);
    EXPECT_EQ(0xFF, r[15]);
    EXPECT_EQ(9, r[16]);
    const uint8_t args[] = {1, 2, 3, 4, 5, 0};
    EXPECT_EQ(0, memcmp(args, r + 32, sizeof args));
    EXPECT_STREQ("strip", reinterpret_cast<const char*>(r + 128));

    // A time before 2000 is reported boot-relative; an explicit stamp is kept as it is.
    sim::encodeEvent(Json{{"time", 300}}, r);
    EXPECT_EQ(0xFF00012Cu, le32(r + 4));
    sim::encodeEvent(Json{{"time", 946684800}, {"stamp", 5}}, r);
    EXPECT_EQ(5u, le32(r + 4));
}

TEST(SimEvents, SequenceNumbersAndCapacity) {
    Json system = {{"clock", 946684800 + 10}};
    Json ctrl = Json::object();
    EXPECT_EQ(0u, sim::newestEventSeq(ctrl));
    EXPECT_EQ(1u, sim::oldestEventSeq(ctrl));  // empty: newest below oldest
    ctrl["events"] = {{"nextSeq", 1}, {"capacity", 3}, {"log", Json::array()}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ((uint32_t)i + 1, sim::logEvent(system, ctrl, 1, 0, 0x20, "e"));
    EXPECT_EQ(5u, sim::newestEventSeq(ctrl));
    EXPECT_EQ(3u, sim::oldestEventSeq(ctrl));
    ASSERT_EQ(3u, ctrl["events"]["log"].size());
    EXPECT_EQ(946684810u, ctrl["events"]["log"][2]["time"].get<uint64_t>());
    uint32_t seq = sim::logEvent(system, ctrl, 2, 2, 0x02, "drive", 10,
                                 sim::pdEventArg(Json{{"deviceId", 0x0114}, {"enclosureIndex", 1}, {"slot", 3}}));
    EXPECT_EQ(6u, seq);
    EXPECT_EQ("14010103", ctrl["events"]["log"].back()["args"].get<std::string>());
}

}  // namespace

}  // namespace events_test
