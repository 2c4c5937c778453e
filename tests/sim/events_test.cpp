// Simulator event log: the record written by the firmware offsets, the sequence numbers
// of an empty and a full log, the drop of the oldest events past the capacity, and the
// table of the events the simulator logs.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "sim/events.h"

namespace events_test {

namespace {

using sim::Json;

// Reads a little-endian word byte by byte, so the host's byte order does not matter. The top byte
// is cast before the shift because a promoted int would overflow from 0x80 up, as in the
// 0xFF00012C below.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

TEST(SimEvents, RecordFieldsAtTheirOffsets) {
    Json e = {{"seq", 7},         {"time", 946684800 + 90}, {"code", 0x3F},         {"class", -1},
              {"locale", 0x0102}, {"argType", 9},           {"args", "0102030405"}, {"description", "strip"}};
    uint8_t r[256];
    // Filled with a nonzero pattern so that a byte the encoder ought to clear but skips shows up
    // as 0xEE rather than passing as zero.
    memset(r, 0xEE, sizeof r);
    sim::encodeEvent(e, r);
    EXPECT_EQ(7u, le32(r));
    EXPECT_EQ(90u, le32(r + 4));  // seconds since 2000-01-01
    EXPECT_EQ(0x3Fu, le32(r + 8));
    // The locale is two bytes, low byte first: 0x0102 gives 02 at offset 12 and 01 at 13. The
    // class is a single byte at 15, where -1 reads 0xFF.
    EXPECT_EQ(0x02, r[12]);
    EXPECT_EQ(0x01, r[13]);
    EXPECT_EQ(0xFF, r[15]);
    EXPECT_EQ(9, r[16]);
    // Five bytes come from the hex text; the sixth, zero, shows that the space after the arguments
    // is cleared.
    const uint8_t args[] = {1, 2, 3, 4, 5, 0};
    EXPECT_EQ(0, memcmp(args, r + 32, sizeof args));
    EXPECT_STREQ("strip", reinterpret_cast<const char*>(r + 128));

    // A time before 2000 is reported boot-relative; an explicit stamp is kept as it is.
    sim::encodeEvent(Json{{"time", 300}}, r);
    // 300 is 0x12C in the low bits, with 0xFF in the top byte as the mark of a boot-relative time.
    EXPECT_EQ(0xFF00012Cu, le32(r + 4));
    sim::encodeEvent(Json{{"time", 946684800}, {"stamp", 5}}, r);
    // The time alone would encode as 0, so a 5 here can only come from the stamp.
    EXPECT_EQ(5u, le32(r + 4));
}

TEST(SimEvents, SequenceNumbersAndCapacity) {
    Json system = {{"clock", 946684800 + 10}};
    Json ctrl = Json::object();
    EXPECT_EQ(0u, sim::newestEventSeq(ctrl));
    EXPECT_EQ(1u, sim::oldestEventSeq(ctrl));  // empty: newest below oldest
    ctrl["events"] = {{"nextSeq", 1}, {"capacity", 3}, {"log", Json::array()}};
    // Each call returns the number it gave, 1 to 5. With room for three, events 1 and 2 are
    // dropped while the numbering runs on, leaving 3 to 5.
    for (int i = 0; i < 5; ++i) EXPECT_EQ((uint32_t)i + 1, sim::logRawEvent(system, ctrl, 1, 0, 0x20, "e"));
    EXPECT_EQ(5u, sim::newestEventSeq(ctrl));
    EXPECT_EQ(3u, sim::oldestEventSeq(ctrl));
    // An assertion, since the next line indexes the third entry.
    ASSERT_EQ(3u, ctrl["events"]["log"].size());
    EXPECT_EQ(946684810u, ctrl["events"]["log"][2]["time"].get<uint64_t>());
    uint32_t seq = sim::logRawEvent(system, ctrl, 2, 2, 0x02, "drive", 10,
                                    sim::pdEventArg(Json{{"deviceId", 0x0114}, {"enclosureIndex", 1}, {"slot", 3}}));
    EXPECT_EQ(6u, seq);
    // Device id low byte first (0x0114 as 14 01), then enclosure index 01 and slot 03.
    EXPECT_EQ("14010103", ctrl["events"]["log"].back()["args"].get<std::string>());
}

// Each event has a code of its own, a class, a locale, and an argument type that
// names the drive or virtual drive when its locale is one of theirs.
TEST(SimEvents, TableGivesEachEventItsOwnCode) {
    size_t n = 0;
    const sim::EventEntry* table = sim::eventTable(&n);
    // Without entries the loop below would pass having checked nothing.
    ASSERT_GT(n, 0u);
    std::set<uint32_t> codes;
    for (size_t i = 0; i < n; ++i) {
        const sim::EventEntry& e = table[i];
        SCOPED_TRACE(e.name);
        // The insertion reports false when an earlier entry already holds the code.
        EXPECT_TRUE(codes.insert(e.code).second) << "code used twice";
        EXPECT_NE(0u, e.code);
        EXPECT_NE(0, e.locale);
        EXPECT_GE(e.eventClass, sim::kEvInfo);
        EXPECT_LE(e.eventClass, sim::kEvFatal);
        // Checked in one direction only: an entry of another locale may have any argument type.
        if (e.locale == sim::kLocPd) {
            EXPECT_TRUE(e.argType == sim::kArgPd || e.argType == sim::kArgPdState || e.argType == sim::kArgSpare);
        }
        if (e.locale == sim::kLocLd) {
            EXPECT_TRUE(e.argType == sim::kArgLd || e.argType == sim::kArgLdState);
        }
    }
}

TEST(SimEvents, TableEventsAndTheirArguments) {
    Json system = {{"clock", 946684800 + 10}};
    // No log is set up here, so the first row also needs logEvent to create one.
    Json ctrl = Json::object();
    const Json drive = {{"deviceId", 13}, {"enclosureIndex", 1}, {"enclosureId", 252}, {"slot", 5}};
    struct Row {
        const char* name;
        sim::Event event;
        std::vector<uint8_t> args;
        std::vector<std::string> words;
        // kTableClass keeps the table's class; another value replaces it, as the two rows of code
        // 0x72 show with classes 0 and 2.
        int eventClass;
        Json expected;  // code, class, locale, argType, args, description
    };
    // Arguments are hex text, numbers low byte first: device 13, enclosure index 1, slot 5 give
    // 0d000105, and states 20 and 24 give 14000000 and 18000000. The enclosure id 252 appears only
    // in the words, which fill the description.
    const std::vector<Row> rows = {
        {"a drive's state change",
         sim::Event::kPdStateChange,
         sim::pdStateEventArg(drive, 20, 24),
         {"PD 252:5", "REBUILD", "ONLINE"},
         sim::kTableClass,
         {0x72, 0, 2, 15,
          "0d000105"
          "14000000"
          "18000000",
          "State change on PD 252:5 from REBUILD to ONLINE"}},
        {"a failure raises the class",
         sim::Event::kPdStateChange,
         sim::pdStateEventArg(drive, 24, 17),
         {"PD 252:5", "ONLINE", "FAILED"},
         sim::kEvCritical,
         {0x72, 2, 2, 15,
          "0d000105"
          "18000000"
          "11000000",
          "State change on PD 252:5 from ONLINE to FAILED"}},
        {"a virtual drive's state change",
         sim::Event::kVdStateChange,
         sim::ldStateEventArg(3, 2, 3),
         {"3", "OPTIMAL"},
         sim::kTableClass,
         {0x51, 0, 1, 8,
          "03000000"
          "02000000"
          "03000000",
          "State change on VD 3 to OPTIMAL"}},
        {"a spare dedicated to two arrays, revertible",
         sim::Event::kSpareCreated,
         sim::spareEventArg(drive, Json{{"dedicatedTo", {0, 2}}, {"revertible", true}}),
         {},
         sim::kTableClass,
         {0x54, 0, 2, 22,
          "0d000105"
          "00000000"
          "03000002"
          "0000"
          "0200",
          "Hot spare created"}},
        {"a rebuild's end",
         sim::Event::kRebuildComplete,
         sim::pdEventArg(drive),
         {"PD 252:5"},
         sim::kTableClass,
         {0x81, 0, 2, 10, "0d000105", "Rebuild complete on PD 252:5"}},
        {"a new virtual drive",
         sim::Event::kVdCreated,
         sim::ldEventArg(1),
         {},
         sim::kTableClass,
         {0x52, 0, 1, 2, "01000000", "Created VD"}},
    };
    // The rows share one controller, so its log grows by an event a row and the last entry is the
    // row's own.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        sim::logEvent(system, ctrl, r.event, r.args, r.words, r.eventClass);
        const Json& e = ctrl["events"]["log"].back();
        EXPECT_EQ(r.expected[0], e["code"]);
        EXPECT_EQ(r.expected[1], e["class"]);
        EXPECT_EQ(r.expected[2], e["locale"]);
        EXPECT_EQ(r.expected[3], e["argType"]);
        EXPECT_EQ(r.expected[4], e["args"]);
        EXPECT_EQ(r.expected[5], e["description"]);
        EXPECT_EQ(946684810u, e["time"].get<uint64_t>());
    }
}

}  // namespace

}  // namespace events_test
