// Battery properties: the display and the properties file.
#include "tests/e2e/bbu_fixture.h"

namespace bbu {
namespace bbu_props_test {
namespace {

// Builds the expected display for adapter 0. A date is passed with its own trailing blank, which
// adds to the blank after the time here, while "None" is passed without one. The BBU mode line is
// not part of the block; the row that expects it appends it.
std::string propertiesBlock(const std::string& period, const std::string& next, const std::string& delay,
                            const std::string& mode) {
    return "\nBBU Properties for Adapter: 0\n\n  Auto Learn Period: " + period + " Days\n  Next Learn time: " + next +
           " \n  Learn Delay Interval:" + delay + " Hours\n  Auto-Learn Mode: " + mode + "\n";
}

// Covers how stored values turn into text. Next learn times are given as Unix time: 951868800 is
// 60 days after 2000-01-01, which is March 1 because that February has 29 days. A period of 90000
// seconds is 25 hours and shows as 1 day, so the rest is dropped.
TEST_F(BbuTest, PropertiesDisplay) {
    const struct {
        const char* name;
        // The rows fix how fields combine. Transparent learn shows as "Transparent" with mode 0,
        // but mode 7 still shows as "Disabled" and hides the date. The BBU mode line needs both
        // type 5 and mode support; either one alone leaves it out.
        Fields battery;
        std::string body;
    } rows[] = {
        {"firmware time 0",
         {{"nextLearnTime", "946684800"}, {"learnDelayHours", "5"}},
         propertiesBlock("28", "Jan 1 2000 00:00:00 ", "5", "Enabled")},
        {"60 days", {{"nextLearnTime", "951868800"}}, propertiesBlock("28", "Mar 1 2000 00:00:00 ", "0", "Enabled")},
        {"last second of 2012",
         {{"nextLearnTime", "1356998399"}, {"learnPeriodSec", "90000"}},
         propertiesBlock("1", "Dec 31 2012 23:59:59 ", "0", "Enabled")},
        {"automatic learn off", {{"autoLearnMode", "1"}}, propertiesBlock("28", "None", "0", "Disabled")},
        {"warn via event", {{"autoLearnMode", "2"}}, propertiesBlock("28", "None", "0", "Warn via Event")},
        {"transparent learn",
         {{"transparentLearn", "true"}},
         propertiesBlock("28", "Jan 12 2026 09:00:00 ", "0", "Transparent")},
        {"transparent learn, other mode",
         {{"transparentLearn", "true"}, {"autoLearnMode", "7"}},
         propertiesBlock("28", "None", "0", "Disabled")},
        {"pack with modes shows its mode",
         {{"typeCode", "5"}, {"modeSupported", "true"}, {"bbuMode", "3"}},
         propertiesBlock("28", "Jan 12 2026 09:00:00 ", "0", "Enabled") + "  BBU Mode = 3\n"},
        {"pack with modes but without mode support",
         {{"typeCode", "5"}, {"bbuMode", "3"}},
         propertiesBlock("28", "Jan 12 2026 09:00:00 ", "0", "Enabled")},
        {"mode support on another kind",
         {{"modeSupported", "true"}, {"bbuMode", "3"}},
         propertiesBlock("28", "Jan 12 2026 09:00:00 ", "0", "Enabled")},
    };
    for (const auto& row : rows) {
        SetUp();
        battery(row.battery);
        RunResult r = run({"-AdpBbuCmd", "-GetBbuProperties", "-a0"});
        EXPECT_EQ(screen(row.body, 0), r.out) << row.name;
    }

    // The display depends on three reads, and a refusal of one replaces the whole block with that
    // read's own message.
    const struct {
        const char* opcode;
        const char* text;
    } failures[] = {
        {"0x05050100", "Adapter 0: Get BBU Properties Failed.\n"},
        {"0x05010000", "Adapter 0: Get BBU Status Failed.\n"},
        {"0x05030000", "Adapter 0: Get BBU Design Info Failed.\n"},
    };
    for (const auto& f : failures) {
        SetUp();
        fault(f.opcode, "3", "always");
        RunResult r = run({"-AdpBbuCmd", "-GetBbuProperties", "-a0"});
        // The exit code is 1 although the injected status is 3: this command does not pass the
        // controller's status on.
        EXPECT_EQ(screen(f.text, 1), r.out) << f.opcode;
    }
}

// The texts below are whole expected bodies for adapter 0, shared by the rows of the file tests.
const char kSucceeded[] = "Adapter 0: Set BBU Properties Succeeded.\n";
const char kNoMatch[] = "Adapter 0: No Property match found in File. Set BBU Properties Failed.\n";
// A refused learn mode prints the failure line and then the reason.
const char kBadLearnMode[] = "Adapter 0: Set BBU Properties Failed.\n\nInvalid AutoLearn mode \n";
// A refused BBU mode prints the reason alone, with no adapter line before it, unlike a refused
// learn mode.
const char kBadBbuMode[] = "\nInvalid bbuMode mode \n";
const char kNoBbuMode[] = "Adapter 0: Does not support BBU Mode.\n";

// Battery fields that allow a BBU mode, with modes 3 and 200 listed.
const Fields kModePack = {{"typeCode", "5"}, {"modeSupported", "true"}, {"modes", "[{\"id\":3},{\"id\":200}]"}};

// One properties file, the battery it is applied to and what must be left behind. Refused rows
// expect "0" in the three state fields, the values the battery had before, which shows that
// nothing was stored.
struct FileRow {
    const char* name;
    std::string file;
    Fields battery;
    std::string body;
    int code;
    // Battery fields afterwards: learn delay, automatic learn mode, BBU mode.
    const char* delay;
    // The three expected values are text because they are compared with the state's printed
    // output.
    const char* mode;
    const char* bbuMode;
};

// Runs a file through the command and checks the screen, the exit code, the number of writes and
// the stored fields, so a row that prints success without storing, or stores in spite of a
// refusal, fails.
TEST_F(BbuTest, PropertiesFile) {
    // Blanks before a key carry no meaning, so these only make the line long: the key starts at
    // the 256th character and its value must still be found.
    const std::string padding(255, ' ');
    // Numbers are cut to their low 8 bits: a delay of 300 is stored as 44, and learn mode 258
    // becomes 2 and is accepted. The learn mode is judged after that cut, and 0, 1 and 2 are
    // allowed, the last just without transparent learn. Ignored lines do no harm beside a valid
    // one, but a file with no usable line at all is a failure.
    const FileRow rows[] = {
        {"each key", "learnDelayInterval = 24\nautoLearnMode = 1\nbbuMode = 3\n", kModePack, kSucceeded, 0, "24", "1",
         "3"},
        {"delay keeps its low 8 bits", "learnDelayInterval=300", {}, kSucceeded, 0, "44", "0", "0"},
        {"blanks around the = and at the ends",
         "  \t learnDelayInterval   =   9  \t \r\n",
         {},
         kSucceeded,
         0,
         "9",
         "0",
         "0"},
        {"later lines win",
         "autoLearnMode=1\nlearnDelayInterval=5\nautoLearnMode=0\nlearnDelayInterval=6\n",
         {},
         kSucceeded,
         0,
         "6",
         "0",
         "0"},
        {"leading = skipped, value ends at the next =", "==learnDelayInterval=7=8\n", {}, kSucceeded, 0, "7", "0", "0"},
        {"value read like atoi", "learnDelayInterval=12hours\nautoLearnMode=+1\n", {}, kSucceeded, 0, "12", "1", "0"},
        {"learn mode: low 8 bits", "autoLearnMode=258\n", {}, kSucceeded, 0, "0", "2", "0"},
        {"learn mode 2 on a pack without transparent learn", "autoLearnMode=2\n", {}, kSucceeded, 0, "0", "2", "0"},
        {"BBU mode 200, a listed mode", "bbuMode=200\n", kModePack, kSucceeded, 0, "0", "0", "200"},
        {"unknown and differently cased keys are ignored",
         "LearnDelayInterval=5\nfoo=1\n# comment\n",
         {},
         kNoMatch,
         1,
         "0",
         "0",
         "0"},
        {"empty file", "", {}, kNoMatch, 1, "0", "0", "0"},
        {"lines without key or value",
         "learnDelayInterval=\n=5\nlearnDelayInterval\n \n",
         {},
         kNoMatch,
         1,
         "0",
         "0",
         "0"},
        // A line longer than the reader's buffer arrives in pieces, each read as a line.
        {"long line read in pieces",
         padding + "learnDelayInterval=13\n" + std::string(600, 'x') + "\n",
         {},
         kSucceeded,
         0,
         "13",
         "0",
         "0"},
        {"learn mode 3", "autoLearnMode=3\n", {}, kBadLearnMode, 1, "0", "0", "0"},
        {"learn mode -1", "autoLearnMode=-1\n", {}, kBadLearnMode, 1, "0", "0", "0"},
        {"learn mode 2 with transparent learn",
         "autoLearnMode=2\n",
         {{"transparentLearn", "true"}},
         kBadLearnMode,
         1,
         "0",
         "0",
         "0"},
        {"BBU mode 0", "bbuMode=0\n", kModePack, kBadBbuMode, 1, "0", "0", "0"},
        {"BBU mode 256", "bbuMode=256\n", kModePack, kBadBbuMode, 1, "0", "0", "0"},
        {"BBU mode on another kind", "bbuMode=3\n", {{"modeSupported", "true"}}, kNoBbuMode, 1, "0", "0", "0"},
        {"BBU mode without mode support", "bbuMode=3\n", {{"typeCode", "5"}}, kNoBbuMode, 1, "0", "0", "0"},
        // Nothing of a file with a refused value reaches the controller.
        {"refused value after valid lines",
         "learnDelayInterval=9\nautoLearnMode=1\nautoLearnMode=7\n",
         {},
         kBadLearnMode,
         1,
         "0",
         "0",
         "0"},
        {"refused value before valid lines", "bbuMode=1\nlearnDelayInterval=9\n", {}, kNoBbuMode, 1, "0", "0", "0"},
    };
    for (const FileRow& row : rows) {
        // Starting afresh matters because a successful row stores values that a later refused row
        // expects to be 0.
        SetUp();
        battery(row.battery);
        // The command below names the file without a directory, so it has to lie where the command
        // runs.
        dir_.write("props.txt", row.file);
        clearTrace();
        RunResult r = run({"-AdpBbuCmd", "-SetBbuProperties", "-f", "props.txt", "-a0"});
        EXPECT_EQ(screen(row.body, row.code), r.out) << row.name;
        EXPECT_EQ(row.code, r.code) << row.name;
        // A good file causes exactly one write, however many lines it has; a refused one causes
        // none. That is why a bad value on the last line also undoes the valid lines before it.
        EXPECT_EQ(row.code == 0 ? 1u : 0u, requests("0x05050200").size()) << row.name;
        EXPECT_EQ(std::string(row.delay) + "\n", show("/controllers/0/battery/learnDelayHours")) << row.name;
        EXPECT_EQ(std::string(row.mode) + "\n", show("/controllers/0/battery/autoLearnMode")) << row.name;
        EXPECT_EQ(std::string(row.bbuMode) + "\n", show("/controllers/0/battery/bbuMode")) << row.name;
    }
}

// The record goes back whole: fields the file does not name keep their values.
TEST_F(BbuTest, PropertiesFileKeepsTheRestOfTheRecord) {
    // The values differ from the usual ones, for example a period of 14 days in place of 28, so a
    // write that filled the unnamed fields with defaults would be noticed.
    battery({{"learnPeriodSec", "1209600"}, {"learnDelayHours", "3"}, {"nextLearnTime", "1768000000"}});
    dir_.write("props.txt", "autoLearnMode=2\n");
    RunResult r = run({"-AdpBbuCmd", "-SetBbuProperties", "-f", "props.txt", "-a0"});
    EXPECT_EQ(screen(kSucceeded, 0), r.out);
    EXPECT_EQ("1209600\n", show("/controllers/0/battery/learnPeriodSec"));
    EXPECT_EQ("3\n", show("/controllers/0/battery/learnDelayHours"));
    // The time goes in as Unix time and is kept as seconds since 2000-01-01, so 946684800 is taken
    // off: 1768000000 becomes 821315200.
    EXPECT_EQ(std::to_string(1768000000 - 946684800) + "\n", show("/controllers/0/battery/nextLearnFwTime"));
    EXPECT_EQ("2\n", show("/controllers/0/battery/autoLearnMode"));
}

// Covers failures outside the file's contents: the file itself, the kind of battery, and the reads
// and the write that the command needs.
TEST_F(BbuTest, PropertiesFileRefusals) {
    const struct {
        const char* name;
        Fields battery;
        // Opcode to refuse, or null when the battery or the file alone causes the failure.
        const char* faultOpcode;
        const char* file;  // null: not written
        std::string body;
    } rows[] = {
        {"file cannot be opened", {}, nullptr, nullptr, "Adapter 0: Failed open file.\n"},
        {"cache module with transparent learn",
         {{"typeCode", "6"}, {"transparentLearn", "true"}},
         nullptr,
         "learnDelayInterval=1\n",
         "Adapter 0: Can not set bbu properties for QZVC Battery with Transparent Learn.\n"},
        {"firmware refuses the write",
         {},
         "0x05050200",
         "learnDelayInterval=1\n",
         "Adapter 0: Set BBU Properties Failed.\n"},
        {"no battery",
         {{"present", "false"}},
         nullptr,
         "learnDelayInterval=1\n",
         "Adapter 0: Get BBU Properties Failed.\n"},
        {"design record refused",
         {},
         "0x05030000",
         "learnDelayInterval=1\n",
         "Adapter 0: Get BBU Design Info Failed.\n"},
    };
    for (const auto& row : rows) {
        SetUp();
        battery(row.battery);
        // The injected status is 3, yet the command exits with 1 in these rows too.
        if (row.faultOpcode) fault(row.faultOpcode, "3");
        // The row without a file relies on SetUp leaving no props.txt behind.
        if (row.file) dir_.write("props.txt", row.file);
        RunResult r = run({"-AdpBbuCmd", "-SetBbuProperties", "-f", "props.txt", "-a0"});
        EXPECT_EQ(screen(row.body, 1), r.out) << row.name;
        // The files here ask for a delay of 1, so a 0 afterwards proves that the refused command
        // stored nothing.
        EXPECT_EQ("0\n", show("/controllers/0/battery/learnDelayHours")) << row.name;
    }
}

}  // namespace
}  // namespace bbu_props_test
}  // namespace bbu
