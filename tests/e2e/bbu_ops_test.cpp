// Battery operations: learn cycle, manufacturing sleep and seal, the gas-gauge EEPROM
// read and the battery modes.
#include "tests/e2e/bbu_fixture.h"

namespace bbu {
namespace bbu_ops_test {
namespace {

// Each row is one command against one prepared battery, with both the printed text and the exit
// code checked. The same command appears with and without a battery state that refuses it, so a
// change to the refusal rules shows up here.
TEST_F(BbuTest, OneShotOperations) {
    const struct {
        const char* name;
        // Field values laid over the battery that SetUp leaves. An empty list keeps that battery
        // as it is.
        Fields battery;
        const char* option;
        std::string body;
        int code;
    } rows[] = {
        {"learn", {}, "-BbuLearn", "Adapter 0: BBU Learn Succeeded.\n", 0},
        {"sleep", {}, "-BbuMfgSleep", "Adapter 0: BBU MFG Sleep Succeeded.\n", 0},
        {"seal", {}, "-BbuMfgSeal", "Adapter 0: BBU MFG SEAL Succeeded.\n", 0},
        {"learn without a battery", {{"present", "false"}}, "-BbuLearn", "Adapter 0: BBU Learn Failed\n", 1},
        {"learn on a sleeping pack", {{"sleeping", "true"}}, "-BbuLearn", "Adapter 0: BBU Learn Failed\n", 1},
        {"sleep on a cache module", {{"typeCode", "6"}}, "-BbuMfgSleep", "Adapter 0: BBU MFG Sleep Failed\n", 1},
        {"seal on a cache module", {{"typeCode", "6"}}, "-BbuMfgSeal", "Adapter 0: BBU MFG SEAL Failed\n", 1},
    };
    for (const auto& row : rows) {
        // The rows need a fresh state: the first row starts a learn cycle, and a sleep is refused
        // while one runs, so the second row would fail without this.
        SetUp();
        battery(row.battery);
        RunResult r = run({"-AdpBbuCmd", row.option, "-a0"});
        EXPECT_EQ(screen(row.body, row.code), r.out) << row.name;
        EXPECT_EQ(row.code, r.code) << row.name;
    }
}

// A learn cycle runs with the controller's clock: active and discharging until it ends;
// a second start is refused meanwhile.
TEST_F(BbuTest, LearnCycleProgressesWithTheClock) {
    // The expected block is the clear firmware status with two of its values changed, so the other
    // values must stay as they were before the learn.
    const std::string learning = with(with(kFirmwareClear, "Charging Status", "Discharging"), "Learn Cycle Active",
                                      "Yes");
    ASSERT_EQ(screen("Adapter 0: BBU Learn Succeeded.\n", 0), run({"-AdpBbuCmd", "-BbuLearn", "-a0"}).out);
    RunResult r = run({"-AdpBbuCmd", "-GetBbuStatus", "-a0"});
    // The block is searched for, not compared whole, because the status display prints more than
    // these lines.
    EXPECT_NE(std::string::npos, r.out.find(learning)) << r.out;
    EXPECT_EQ(screen("Adapter 0: BBU Learn Failed\n", 1), run({"-AdpBbuCmd", "-BbuLearn", "-a0"}).out);
    // Manufacturing sleep is refused for the same reason as a second learn: the cycle is still
    // active.
    EXPECT_EQ(screen("Adapter 0: BBU MFG Sleep Failed\n", 1), run({"-AdpBbuCmd", "-BbuMfgSleep", "-a0"}).out);

    // The end is pinned to the second. After 14399 seconds the cycle must still be active, and one
    // more second makes 14400, four hours, where it must be over.
    ASSERT_EQ(0, runQuarnsim(dir_, {"clock", "+14399"}).code);
    EXPECT_NE(std::string::npos, run({"-AdpBbuCmd", "-GetBbuStatus", "-a0"}).out.find(learning));
    ASSERT_EQ(0, runQuarnsim(dir_, {"clock", "+1"}).code);
    r = run({"-AdpBbuCmd", "-GetBbuStatus", "-a0"});
    EXPECT_NE(std::string::npos, r.out.find(kFirmwareClear)) << r.out;
    std::string events = show("/controllers/0/events/log");
    EXPECT_NE(std::string::npos, events.find("Battery relearn started"));
    EXPECT_NE(std::string::npos, events.find("learn complete"));
    // Once the cycle has ended, the refusal seen above must be gone and a new start accepted.
    EXPECT_EQ(screen("Adapter 0: BBU Learn Succeeded.\n", 0), run({"-AdpBbuCmd", "-BbuLearn", "-a0"}).out);
}

// The failure drill gives the pack the status word of a dead pack of its kind; the
// display names the packs with a state line non-operational.
TEST_F(BbuTest, FailedPackReportsTheStatusOfADeadPack) {
    const struct {
        const char* type;
        uint32_t status;
        const char* state;  // the state line, or null: the kind has none
    } rows[] = {
        {"1", 0x0C03, "Non Operational"}, {"2", 0x0C01, "Non Operational"}, {"3", 0x0C03, "Non Operational"},
        {"4", 0x0C03, "Non Operational"}, {"5", 0x0C03, "Non Operational"}, {"6", 0x8400, nullptr},
        {"7", 0x8400, nullptr},
    };
    for (const auto& row : rows) {
        // Adds the type code to the failure messages below, including that of the ASSERT, which
        // ends the whole test and not just the row.
        SCOPED_TRACE(row.type);
        SetUp();
        // The kind has to be set before the failure drill runs, because the drill picks the status
        // word by kind: 0x0C01 for type 2, 0x8400 for types 6 and 7.
        battery({{"typeCode", row.type}});
        ASSERT_EQ(0, runQuarnsim(dir_, {"battery", "fail"}).code);
        // The state shows the word in decimal, so 0x0C03 is compared as 3075.
        EXPECT_EQ(std::to_string(row.status) + "\n", show("/controllers/0/battery/fwStatus"));
        const std::string out = run({"-AdpBbuCmd", "-GetBbuStatus", "-a0"}).out;
        // For a kind without a state line the label itself must be missing, whatever value might
        // follow it.
        if (row.state)
            EXPECT_NE(std::string::npos, out.find(std::string("Battery State     : ") + row.state + "\n")) << out;
        else EXPECT_EQ(std::string::npos, out.find("Battery State")) << out;
        EXPECT_NE(std::string::npos, out.find("  Battery Replacement required            : Yes\n")) << out;
    }
}

TEST_F(BbuTest, GasGaugeEepromRead) {
    // Bytes 0x10.. and 0x1A.. hold the values read below.
    std::string eeprom = "[";
    // Builds a JSON array of 32 bytes, addresses 0 to 0x1F. The last row but one asks for two
    // bytes at 0x1F, one byte past the end, and is refused.
    for (int i = 0; i < 32; ++i) {
        // Values are read low byte first: 0x34 then 0x12 is 0x1234, printed as 4660, and 0x05 then
        // 0x01 is 0x0105, printed as 261. One byte at 0x1A gives 0x34, which is 52.
        int b = i == 0x10 ? 0x05 : i == 0x11 ? 0x01 : i == 0x1A ? 0x34 : i == 0x1B ? 0x12 : 0;
        eeprom += (i ? "," : "") + std::to_string(b);
    }
    battery({{"eeprom", eeprom + "]"}});
    const struct {
        std::vector<std::string> options;
        const char* value;
        int code;
        const char* mailbox;
        // Text expected ahead of the adapter line. The default lets rows without such text leave
        // it out.
        const char* before = "";
    } rows[] = {
        {{"Offset", "1A", "NumBytes", "2"}, "4660", 0, "mbox=0x00000001,0x0000001A,0x00000002"},
        {{"Offset", "0x1a", "NumBytes", "1"}, "52", 0, "mbox=0x00000001,0x0000001A,0x00000001"},
        // An address that looks decimal is read as hexadecimal.
        {{"Offset", "10", "NumBytes", "2"}, "261", 0, "mbox=0x00000001,0x00000010,0x00000002"},
        // Only the low 16 bits of the address are sent.
        {{"Offset", "1001A", "NumBytes", "2"}, "4660", 0, "mbox=0x00000001,0x0000001A,0x00000002"},
        // A refused read still prints its lines, with 0, and exits with the status.
        {{"Offset", "1F", "NumBytes", "2"}, "0", 3, "mbox=0x00000001,0x0000001F,0x00000002"},
        // The byte count is looked for three words after the sub-command only: without an
        // address it is left 0 and its value is an unexpected word.
        {{"NumBytes", "2"},
         "0",
         3,
         "mbox=0x00000001,0x00000000,0x00000000",
         "Unexpected parameter 2 given in the command line.\n"},
    };
    // The reads share the EEPROM set above, so there is no SetUp here; it would put the battery
    // back.
    for (const auto& row : rows) {
        std::vector<std::string> args = {"-AdpBbuCmd", "-GetGGEEPData"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back("-a0");
        // Drops the requests of earlier rows, so that the count of one below is about this run.
        clearTrace();
        RunResult r = run(args);
        EXPECT_EQ(screen(std::string(row.before) + "Adapter #0\n\nData Received (in decimal) = " + row.value + " \n",
                         row.code),
                  r.out)
            << args[2];
        std::vector<std::string> sent = requests("0x010EE100");
        ASSERT_EQ(1u, sent.size());
        // The length is 9 in all rows, whether one or two bytes are asked for: the byte count
        // travels in the mailbox and does not change the transfer length.
        EXPECT_NE(std::string::npos, sent[0].find(std::string(row.mailbox) + " length=9 dir=from")) << sent[0];
    }
}

// Builds the state's list of modes. The values vary with i so that a mixed-up row or column is
// noticed: i = 7 gives id 8, 55 hours, 5 years, 52 degrees and true. An entry must fit the 128
// characters, or snprintf cuts it and the JSON breaks.
std::string modesJson(int count) {
    std::string s = "[";
    for (int i = 0; i < count; ++i) {
        char entry[128];
        snprintf(entry, sizeof entry,
                 "%s{\"id\":%d,\"retentionHours\":%d,\"serviceLifeYears\":%d,\"temperatureC\":%d,"
                 "\"transparentLearn\":%s}",
                 i ? "," : "", i + 1, 48 + i, 3 + i % 5, 45 + i % 10, i % 2 ? "true" : "false");
        s += entry;
    }
    return s + "]";
}

// The display line for entry i of modesJson. It repeats the formulas used there, so the two must
// change together. The flag is true or false in the state but 1 or 0 on the screen.
std::string modeRow(int i) {
    char row[96];
    snprintf(row, sizeof row, "\n%6u %15u %18u %17u %15u\n", i + 1, 48 + i, 3 + i % 5, 45 + i % 10, i % 2);
    return row;
}

TEST_F(BbuTest, BatteryModes) {
    const std::string head = "Adapter-ID :Adapter #0\n\n";
    const std::string columns =
        "\nBbuMode-ID Retention-Time(Hrs) Service-Life(Yrs) Temperature(Dg-Centi) TransparentLearn\n";

    // An empty list is a success with its own text. A battery with no list at all is a failure
    // with status 2, as the first row of the failures shows.
    battery({{"modes", "[]"}});
    RunResult r = run({"-AdpBbuCmd", "-getBbumodes", "-a0"});
    EXPECT_EQ(screen(head + "No BBU Modes supported\n", 0), r.out);

    SetUp();
    battery({{"modes", modesJson(2)}});
    r = run({"-AdpBbuCmd", "-getBbumodes", "-a0"});
    // These two rows are written out by hand, so the column widths are checked without relying on
    // modeRow.
    EXPECT_EQ(screen(head + columns +
                         "\n     1              48                  3                45               0\n"
                         "\n     2              49                  4                46               1\n",
                     0),
              r.out);

    SetUp();
    battery({{"modes", modesJson(40)}});
    clearTrace();
    r = run({"-AdpBbuCmd", "-getBbumodes", "-a0"});
    std::string rows;
    for (int i = 0; i < 40; ++i) rows += modeRow(i);
    EXPECT_EQ(screen(head + columns + rows, 0), r.out);
    std::vector<std::string> sent = requests("0x05070100");
    // Forty modes are fetched with two requests, a short one and then a longer one. The count is
    // asserted first because both entries are indexed below.
    ASSERT_EQ(2u, sent.size());
    EXPECT_NE(std::string::npos, sent[0].find(" length=12 "));
    EXPECT_NE(std::string::npos, sent[1].find(" length=324 "));

    const struct {
        const char* name;
        Fields battery;
        const char* status;  // injected, or null
        std::string body;
        int code;
    } failures[] = {
        {"no mode information", {}, nullptr, "Adapter 0: BBU Mode Information not available.\n", 2},
        {"refused read", {{"modes", "[]"}}, "4", "Adapter 0: Get BBU Modes Failed.\n", 4},
        {"refused with status 2", {{"modes", "[]"}}, "2", "Adapter 0: BBU Mode Information not available.\n", 2},
    };
    for (const auto& f : failures) {
        SetUp();
        battery(f.battery);
        // The rows with a fault use the empty list, which succeeds without one, so the failure
        // comes from the injected status. Status 2 gives the text of a battery without modes;
        // status 4 gives the general failure text.
        if (f.status) fault("0x05070100", f.status);
        r = run({"-AdpBbuCmd", "-getBbumodes", "-a0"});
        EXPECT_EQ(screen(f.body, f.code), r.out) << f.name;
        EXPECT_EQ(f.code, r.code) << f.name;
    }
}

}  // namespace
}  // namespace bbu_ops_test
}  // namespace bbu
