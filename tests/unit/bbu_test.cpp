// Battery command: the parser on token orders the grammar would refuse, the firmware
// time text and the design block's FRU lines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CpMgmt/CmdPro/AdBbuCp.h"
#include "parsers/AdpBbu.h"
#include "tests/unit/parser_tokens.h"

namespace bbu_test {

namespace {

// Hand-built token lists skip the grammar, so these ids alone tell the parser which word it sees;
// kCmd is also handed to the parser's constructor.
const unsigned short kCmd = 64, kStatus = 400, kDesign = 402, kGgEeprom = 134, kSchedule = 655, kOffset = 135,
                     kNumBytes = 136, kStartTime = 519, kFile = 364, kAdapter = 532, kText = 523;

// Day names, addresses and file names all share this one id, which sets them apart from Num
// tokens: Text("1A") can be an address, Num(26) cannot.
TestTok Text(const char* text) { return Kw(kText, text); }

// What one parse gave. The single fields hold the values of the last record, while adapters gains
// one entry per record; a refused line leaves all but printed at these defaults.
struct Parsed {
    bool ok = false;
    int sub = 0, option = 0, day = 0, hour = 0;
    unsigned offset = 0, count = 0;
    std::string file;
    std::vector<int> adapters;
    std::string printed;
};

// Takes either a command line for the grammar or a null line with a hand-built token list, runs
// the parser alone and flattens its records into a Parsed.
Parsed parse(const TokenSource& source) {
    Parsed p;
    std::unique_ptr<TestTokens> tokens(makeTokens(source));
    AdpBbuParser parser(kCmd);
    ScreenOnly screen;
    testing::internal::CaptureStdout();
    ArrayList<ParsedObject*>* records = parser.parse(tokens->get());
    fflush(stdout);
    // Collected before the null check, so that a refused line still reports the message it
    // printed.
    p.printed = testing::internal::GetCapturedStdout();
    if (records == nullptr) return p;
    p.ok = true;
    for (unsigned k = 0; k < records->count(); ++k) {
        AdpBbuPo* po = static_cast<AdpBbuPo*>(records->get(static_cast<unsigned char>(k)));
        // Each record is checked through its clone, which must carry every field.
        std::unique_ptr<AdpBbuPo> copy(static_cast<AdpBbuPo*>(po->clone()));
        p.sub = copy->getSubCommand();
        p.option = copy->getScheduleOption();
        p.day = copy->learnDay;
        p.hour = copy->getLearnStart()[BBU_LEARN_START_HOUR];
        p.offset = copy->getEepromOffset();
        p.count = copy->getEepromByteCount();
        // Copied into a std::string, because the cloned record is gone at the end of this round.
        p.file = copy->getFileName().c_str();
        p.adapters.push_back(copy->getAdapter());
        // The result keeps only the hour, so the whole start array is compared here; a clone that
        // lost any other byte of it would fail.
        EXPECT_EQ(0, std::memcmp(po->getLearnStart(), copy->getLearnStart(), BBU_LEARN_START_SIZE));
        // The records and the list are both freed here by the caller; the fields were read from
        // the clone before this point.
        delete po;
    }
    delete records;
    return p;
}

TEST(AdpBbuParser, SubCommandsAndTheirOptions) {
    Parsed p = parse("-AdpBbuCmd -a0");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(BBU_SUB_ALL, p.sub);
    // Without -ScheduleLearn, day and hour carry the not-given marker instead of a value that
    // could pass for a real start time.
    EXPECT_EQ(kBbuNotGiven, p.day);
    EXPECT_EQ(kBbuNotGiven, p.hour);
    EXPECT_EQ(std::vector<int>{0}, p.adapters);

    // The offset is read as hexadecimal without a prefix, so 1A becomes 26. Two adapters in -a0,1
    // give two records, one for each, and nothing is printed.
    p = parse("-AdpBbuCmd -GetGGEEPData Offset 1A NumBytes 2 -a0,1");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(BBU_SUB_GG_EEPROM, p.sub);
    EXPECT_EQ(0x1Au, p.offset);
    EXPECT_EQ(2u, p.count);
    EXPECT_EQ((std::vector<int>{0, 1}), p.adapters);
    EXPECT_EQ("", p.printed);

    // The day name is taken in lower case and turned into a number, mon giving 1. The hour travels
    // in the start array, at BBU_LEARN_START_HOUR.
    p = parse("-AdpBbuCmd -ScheduleLearn -SETSTARTTIME mon 5 -aALL");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(BBU_SUB_SCHEDULE_LEARN, p.sub);
    EXPECT_EQ(BBU_SCHEDULE_START, p.option);
    EXPECT_EQ(1, p.day);
    EXPECT_EQ(5, p.hour);

    p = parse("-AdpBbuCmd -ScheduleLearn -Dsbl -a0");
    EXPECT_EQ(BBU_SCHEDULE_DISABLE, p.option);
    p = parse("-AdpBbuCmd -ScheduleLearn -Info -a0");
    EXPECT_EQ(BBU_SCHEDULE_INFO, p.option);

    p = parse("-AdpBbuCmd -SetBbuProperties -f bbu.txt -a0");
    EXPECT_EQ(BBU_SUB_SET_PROPERTIES, p.sub);
    EXPECT_EQ("bbu.txt", p.file);

    // The sub-commands are written as plain numbers, not constants, so a renumbered constant that
    // changes what the record carries shows up here.
    const struct {
        const char* line;
        int sub;
    } subs[] = {{"-GetBbuStatus", 1},     {"-GetBbuCapacityInfo", 2}, {"-GetBbuDesignInfo", 3}, {"-BbuLearn", 4},
                {"-GetBbuProperties", 5}, {"-BbuMfgSleep", 7},        {"-BbuMfgSeal", 8},       {"-getBbumodes", 11}};
    for (const auto& s : subs) {
        p = parse((std::string("-AdpBbuCmd ") + s.line + " -a0").c_str());
        EXPECT_EQ(s.sub, p.sub) << s.line;
    }
}

// Orders and options the grammar refuses, as the parser alone takes them.
TEST(AdpBbuParser, HandTokenLists) {
    // The last sub-command wins.
    Parsed p = parse({nullptr,
                      {Kw(kCmd, "-AdpBbuCmd"), Kw(kStatus, "-GetBbuStatus"), Kw(kDesign, "-GetBbuDesignInfo"),
                       Kw(kAdapter, "-a"), Num(0)}});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(BBU_SUB_DESIGN, p.sub);

    // The EEPROM options in the other order leave both values 0; their values are unexpected.
    p = parse({nullptr,
               {Kw(kCmd, "-AdpBbuCmd"), Kw(kGgEeprom, "-GetGGEEPData"), Kw(kNumBytes, "NumBytes"), Num(2),
                Kw(kOffset, "Offset"), Text("1A"), Kw(kAdapter, "-a"), Num(0)}});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(0u, p.offset);
    EXPECT_EQ(0u, p.count);
    // Each value left over gets its own line, in the order given, yet the command is still
    // accepted: a message here does not mean a refusal.
    EXPECT_EQ(
        "Unexpected parameter 2 given in the command line.\n"
        "Unexpected parameter 1A given in the command line.\n",
        p.printed);

    // An address that is not a text is not taken; the sub-command still stands.
    p = parse({nullptr,
               {Kw(kCmd, "-AdpBbuCmd"), Kw(kGgEeprom, "-GetGGEEPData"), Kw(kOffset, "Offset"), Num(26),
                Kw(kAdapter, "-a"), Num(0)}});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(BBU_SUB_GG_EEPROM, p.sub);
    EXPECT_EQ(0u, p.offset);
    // 26 is the same address as 1A, but as a number token it is reported as unexpected and the
    // offset stays 0.
    EXPECT_EQ("Unexpected parameter 26 given in the command line.\n", p.printed);

    // Each row must make the parser return no records at all. Six rows are refused without a word;
    // only a negative hour and an unknown day name print a message, so the expected text is part
    // of the check.
    const struct {
        const char* name;
        std::vector<TestTok> tokens;
        const char* printed;
    } refused[] = {
        {"schedule without an option",
         {Kw(kCmd, "-AdpBbuCmd"), Kw(kSchedule, "-ScheduleLearn"), Kw(kAdapter, "-a"), Num(0)},
         ""},
        {"hour as the last word",
         {Kw(kCmd, "-AdpBbuCmd"), Kw(kSchedule, "-ScheduleLearn"), Kw(kStartTime, "-SETSTARTTIME"), Text("MON"),
          Num(5)},
         ""},
        {"day as a number",
         {Kw(kCmd, "-AdpBbuCmd"), Kw(kSchedule, "-ScheduleLearn"), Kw(kStartTime, "-SETSTARTTIME"), Num(1), Num(5),
          Kw(kAdapter, "-a"), Num(0)},
         ""},
        {"hour missing",
         {Kw(kCmd, "-AdpBbuCmd"), Kw(kSchedule, "-ScheduleLearn"), Kw(kStartTime, "-SETSTARTTIME"), Text("SUN"),
          Kw(kAdapter, "-a"), Num(0)},
         ""},
        {"negative hour",
         {Kw(kCmd, "-AdpBbuCmd"), Kw(kSchedule, "-ScheduleLearn"), Kw(kStartTime, "-SETSTARTTIME"), Text("SUN"),
          Num(-1), Kw(kAdapter, "-a"), Num(0)},
         "Invalid Hour!\n"},
        {"day name with a suffix",
         {Kw(kCmd, "-AdpBbuCmd"), Kw(kSchedule, "-ScheduleLearn"), Kw(kStartTime, "-SETSTARTTIME"), Text("SUNx"),
          Num(1), Kw(kAdapter, "-a"), Num(0)},
         "Invalid Day! Check help File.\n"},
        {"file name not a text", {Kw(kCmd, "-AdpBbuCmd"), Kw(kFile, "-f"), Num(3), Kw(kAdapter, "-a"), Num(0)}, ""},
        {"file name missing", {Kw(kCmd, "-AdpBbuCmd"), Kw(kAdapter, "-a"), Num(0), Kw(kFile, "-f")}, ""},
    };
    // SUNx shows that a day name must match as a whole, not by its first three letters.
    for (const auto& row : refused) {
        p = parse({nullptr, row.tokens});
        EXPECT_FALSE(p.ok) << row.name;
        EXPECT_EQ(row.printed, p.printed) << row.name;
    }
}

// The count starts at midnight on Jan 1 2000. January and February 2000 have 31 + 29 = 60 days, or
// 5184000 seconds, so one second less is still Feb 29. The last row is the largest 32-bit count.
// Days are not padded, times are, and the text ends in a space.
TEST(AdpBbu, FirmwareTimeText) {
    const struct {
        uint32_t seconds;
        const char* text;
    } rows[] = {
        {0, "Jan 1 2000 00:00:00 "},
        {5183999, "Feb 29 2000 23:59:59 "},
        {5184000, "Mar 1 2000 00:00:00 "},
        {410313599, "Dec 31 2012 23:59:59 "},
        {3160814400u, "Feb 28 2100 12:00:00 "},
        {3160857600u, "Mar 1 2100 00:00:00 "},  // 2100 is no leap year
        {0xFFFFFFFFu, "Feb 7 2136 06:28:15 "},
    };
    for (const auto& row : rows) {
        char text[32];
        formatFwTime(row.seconds, text, sizeof text);
        EXPECT_STREQ(row.text, text) << row.seconds;
    }
}

// The FRU texts come from the manufacturing record: up to 8 characters, N/A when empty.
TEST(AdpBbu, DesignFruLines) {
    BbuDesignInfo design;
    std::memset(&design, 0, sizeof design);
    // The date is packed with the day in the lowest five bits, the month from bit 5 and the year
    // from bit 9. Here 11, 5 and 2025 print month first, as 05/11, 2025.
    design.manufactureDate = 11 | 5 << 5 | 2025 << 9;
    // Six characters are copied without a terminator; the memset above supplies the zero byte that
    // ends the name.
    std::memcpy(design.deviceName, "QZV-M1", 6);
    BatteryMfgData mfg;
    std::memset(&mfg, 0, sizeof mfg);
    std::memcpy(mfg.batteryFru, "BFRU1234", 8);  // fills the field, no NUL
    std::memcpy(mfg.moduleFru, "MOD-77", 6);
    uint8_t start[BBU_LEARN_START_SIZE] = {};
    // The 3 is the adapter number that appears in the heading of the printed block.
    AdpBbuPo po(kCmd, string(""), BBU_SUB_DESIGN, 0, 0, 3, 0, start, 0);
    AdpBbuCp cp;

    ScreenOnly screen;
    testing::internal::CaptureStdout();
    // With this battery type the block has a QZV FRU line, taken from moduleFru. The battery FRU
    // has no terminator, so the printer must stop after its 8 characters.
    cp.printDesign(&po, design, mfg, BBU_TYPE_QZVC);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(
        "\nBBU Design Info for Adapter: 3\n\nDate of Manufacture: 05/11, 2025\nDesign Capacity: 0 J\n"
        "Design Voltage: 0 mV\nSerial Number: 0\nManufacture Name: \nDevice Name: QZV-M1\n"
        "Device Chemistry: \nBattery FRU: BFRU1234\nQZV FRU: MOD-77\n  Transparent Learn = 0\n  App Data = 0\n",
        out);

    // Only the first byte is cleared and FRU1234 still follows it, so N/A must be decided by the
    // first character alone.
    mfg.batteryFru[0] = '\0';
    testing::internal::CaptureStdout();
    cp.printDesign(&po, design, mfg, 4);
    fflush(stdout);
    out = testing::internal::GetCapturedStdout();
    // For type 4 the battery line is indented and Transparent Learn follows it directly: no module
    // line is printed, though moduleFru still holds MOD-77.
    EXPECT_NE(std::string::npos, out.find("  Battery FRU: N/A\n  Transparent Learn = 0\n")) << out;
}

}  // namespace

}  // namespace bbu_test
