// Adapter settings file: line splitting of both readers, over-long lines, the key
// table by layout level, and value checks of the manufacturing-defaults record.
#include "raid/MfcDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/util_child.h"

namespace settings_file_test {

namespace {

// Follows adapter settings from raw text to record bytes: reading a line, splitting it into key
// and value, finding the key for a layout level, and storing the checked value. The tests take
// these steps one at a time, mostly from tables of cases. The layout level is read from byte 62 of
// the record, so the value checks set that byte before they look up a key. Split holds one
// splitting result in a form that a table can list and compare.
struct Split {
    bool ok;
    std::string key, value;
};

// Wraps splitSettingsLine for the table. When a line is refused, the contents of the out-strings
// are ignored and empty texts are returned.
Split split(const char* line, SettingsReaderMode mode) {
    string k, v;
    bool ok = splitSettingsLine(line, mode, &k, &v);
    return {ok, ok ? k.c_str() : "", ok ? v.c_str() : ""};
}

// The modes differ over blanks: " WRITEBACK=1" keeps its leading blank in the key when applying
// and loses it when verifying. In both, keys come back in upper case while values keep their case,
// leading or repeated '=' signs are skipped, and a further '=' ends the value, so "==2=junk"
// yields 2.
TEST(SettingsFile, LineSplitting) {
    struct Case {
        const char* line;
        Split apply, verify;
    } cases[] = {
        {"writeback = 2 # default\n", {true, "WRITEBACK", " 2"}, {true, "WRITEBACK", "2"}},
        {" WRITEBACK=1\n", {true, " WRITEBACK", "1"}, {true, "WRITEBACK", "1"}},
        {"WRITEBACK==2=junk\n", {true, "WRITEBACK", "2"}, {true, "WRITEBACK", "2"}},
        {"==Key=Value\n", {true, "KEY", "Value"}, {true, "KEY", "Value"}},
        {"WRITEBACK=\n", {false, "", ""}, {false, "", ""}},
        {"WRITEBACK = \n", {false, "", ""}, {false, "", ""}},
        {"WRITEBACK\n", {false, "", ""}, {false, "", ""}},
        {"=5\n", {false, "", ""}, {false, "", ""}},
        {"# only a comment\n", {false, "", ""}, {false, "", ""}},
        {"   \n", {false, "", ""}, {false, "", ""}},
        {"", {false, "", ""}, {false, "", ""}},
    };
    for (const Case& c : cases) {
        Split a = split(c.line, SETTINGS_APPLY), v = split(c.line, SETTINGS_VERIFY);
        EXPECT_EQ(c.apply.ok, a.ok) << c.line;
        EXPECT_EQ(c.apply.key, a.key) << c.line;
        EXPECT_EQ(c.apply.value, a.value) << c.line;
        EXPECT_EQ(c.verify.ok, v.ok) << c.line;
        EXPECT_EQ(c.verify.key, v.key) << c.line;
        EXPECT_EQ(c.verify.value, v.value) << c.line;
    }
}

TEST(SettingsFile, LongLinesComeInPiecesWithoutOverflow) {
    UtilTempDir dir;
    // 10 + 290 = 300 characters, more than one 254-character piece can hold.
    std::string longLine = "WRITEBACK=" + std::string(290, '1');
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(dir.file("s.txt")) << longLine << "\nREADAHEAD=1\n" << std::string(1000, 'x');
    SettingsFile f;
    EXPECT_FALSE(f.open(dir.file("absent.txt").c_str()));
    ASSERT_TRUE(f.open(dir.file("s.txt").c_str()));
    std::vector<std::string> lines;
    string line;
    while (f.readLine(&line)) lines.push_back(line.c_str());
    // Two pieces of the first line, the short line, and four pieces of the 1000 characters: three
    // of 254 and a last of 238 without a line end.
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ(longLine.substr(0, 254), lines[0]);
    EXPECT_EQ(longLine.substr(254) + "\n", lines[1]);  // 46 characters and the line end
    EXPECT_EQ("READAHEAD=1\n", lines[2]);
    EXPECT_EQ(254u, lines[3].size());
    EXPECT_EQ(1000u - 3 * 254, lines[6].size());
}

TEST(SettingsFile, KeysByLayoutLevelAndReader) {
    EXPECT_NE(nullptr, findMfcKey("WRITEBACK", 64, true));
    // The lookup is case-sensitive, which suits the upper-case keys that splitSettingsLine
    // returns.
    EXPECT_EQ(nullptr, findMfcKey("writeback", 64, true));
    EXPECT_EQ(nullptr, findMfcKey("ENABLEPI", 64, true));
    EXPECT_NE(nullptr, findMfcKey("ENABLEPI", 72, true));
    EXPECT_NE(nullptr, findMfcKey("DETECTCMETIMER", 64, true));
    EXPECT_NE(nullptr, findMfcKey("SMARTERENABLED", 64, true));
    // This key and DISABLEHII are found only when the last argument is false; VENDORID is not
    // found at level 72 even then.
    EXPECT_EQ(nullptr, findMfcKey("DISABLEONLINECTRLRESET", 64, true));
    EXPECT_NE(nullptr, findMfcKey("DISABLEONLINECTRLRESET", 64, false));
    EXPECT_EQ(nullptr, findMfcKey("DISABLEHII", 72, true));
    EXPECT_NE(nullptr, findMfcKey("DISABLEHII", 72, false));
    EXPECT_EQ(nullptr, findMfcKey("VENDORID", 72, false));
    uint8_t rec[MFC_DEFAULTS_BYTES] = {};
    // A zero in byte 62 counts as level 64.
    EXPECT_EQ(64u, mfcLayoutLevel(rec));
    rec[62] = 72;
    EXPECT_EQ(72u, mfcLayoutLevel(rec));
}

TEST(SettingsFile, ValueChecks) {
    // Status 0 does not mean the number is stored as written: SPINDOWNTIME 0 leaves the field
    // alone, PHYPOLARITY -1 becomes 255, and BREAKMIRRORRAIDSUPPORT 7 keeps its low two bits, 3.
    // In an address an empty part is skipped and missing trailing bytes are zero.
    struct Case {
        const char* key;
        const char* value;
        int status;
        uint64_t stored;  // field value afterwards (starting from the given record)
    } cases[] = {
        {"SPINDOWNTIME", "0", 0, 0x1234},
        {"SPINDOWNTIME", "29", 3, 0x1234},
        {"SPINDOWNTIME", "30", 0, 30},
        {"SPINDOWNTIME", "65535", 0, 65535},
        {"ZCRCONFIG", "15", 3, 0x34},
        {"ZCRCONFIG", "32", 3, 0x34},
        {"ZCRCONFIG", "0", 0, 0},
        {"ZCRCONFIG", "1", 0, 1},
        {"ZCRCONFIG", "16", 0, 16},
        {"ZCRCONFIG", "31", 0, 31},
        {"WRITEBACK", "-1", 3, 0x34},
        {"WRITEBACK", " 2", 0, 2},
        {"PHYPOLARITY", "-1", 0, 255},
        {"BACKGROUNDRATE", "101", 3, 0x34},
        {"STRIPESIZE", "2", 3, 0x34},
        {"STRIPESIZE", "3", 0, 3},
        {"STRIPESIZE", "11", 0, 11},
        {"STRIPESIZE", "12", 3, 0x34},
        {"BREAKMIRRORRAIDSUPPORT", "7", 0, 3},
        {"ENABLEPI", "1", 0, 1},
        {"ENABLEPI", "2", 3, 1},
        {"SASADDRESS", "11:22:33:44:55:66:77:88", 0, 0x1122334455667788ull},
        {"SASADDRESS", "11::22", 0, 0x1122000000000000ull},
        {"SASADDRESS", "11:100", 3, 0x3434343434343434ull},
        {"SASADDRESS", "1:2:3:4:5:6:7:8:9", 3, 0x3434343434343434ull},
    };
    for (const Case& c : cases) {
        uint8_t rec[MFC_DEFAULTS_BYTES];
        // A recognisable fill shows that a refused value left its field alone: one byte still
        // reads 0x34, and bytes 56 and 57 read 0x1234.
        memset(rec, 0x34, sizeof rec);
        rec[62] = 72;
        rec[56] = 0x34;
        rec[57] = 0x12;
        rec[64] = 0x20;  // bit 5 set
        const MfcKey* k = findMfcKey(c.key, mfcLayoutLevel(rec), true);
        ASSERT_NE(nullptr, k) << c.key;
        // 3 and 11 are the inclusive limits for STRIPESIZE, so 2 and 12 are refused.
        EXPECT_EQ(c.status, mfcStore(rec, *k, c.value, 3, 11)) << c.key << "=" << c.value;
        EXPECT_EQ(c.stored, mfcFieldValue(rec, *k)) << c.key << "=" << c.value;
    }
    // Bit fields leave their neighbours alone.
    uint8_t rec[MFC_DEFAULTS_BYTES] = {};
    rec[62] = 72;
    rec[64] = 0xFF;
    const MfcKey* k = findMfcKey("DISABLEJOINMIRROR", 72, true);
    ASSERT_NE(nullptr, k);
    EXPECT_EQ(0, mfcStore(rec, *k, "0", 0, 0));
    // 0xFF with only bit 4 cleared is 0xEF.
    EXPECT_EQ(0xEF, rec[64]);
}

}  // namespace

}  // namespace settings_file_test
