// Adapter settings command (-AdpSettings Read) end to end: the key table's value
// checks against what the simulated controller stores, comments, "=" runs, over-long
// lines and unknown keys, the refusals that write nothing, and the OEM and mode gates.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace adpsettings_test {

namespace {

using nlohmann::json;

const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
// Command code of the write. The tests use the same string to count writes in the trace and to
// inject a refusal of that command, so both have to mean the same command.
const char kWrite[] = "0x010E0202";

// The key is printed as the command knows it, in upper case. An empty key is a case of its own:
// when the firmware turns down the finished record, no key is named and the line ends in "key: .".
std::string refused(const std::string& key) {
    return "\nFailed to Program the Adapter because of invalid value of key: " + key + ".\n";
}
std::string invalidKey(const std::string& key) { return "\nInvalid Key: " + key + "\n"; }

// GoogleTest makes a new fixture object for each test, so each starts with its own directory. Runs
// within one test share it and see what earlier runs stored.
class AdpSettings : public ::testing::Test {
protected:
    TempDir dir_;

    // A controller of the OEM the command serves, at the given layout level.
    void setUp(int layoutLevel = 0, int controllers = 1) {
        // GoogleTest does not call this function, whose name differs from its SetUp hook; tests
        // that need the served OEM call it themselves. The init has to come before the edit, which
        // loops over the controllers found in the state.
        if (controllers > 1) {
            ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", std::to_string(controllers)}).code);
        }
        editState(dir_, [layoutLevel](json& s) {
            for (json& c : s["controllers"]) {
                c["oem"]["oemId"] = 8;
                // Level 0 means "leave the stored level alone", so a plain setUp() keeps the
                // simulator's own level, the one the "level 64" block below relies on.
                if (layoutLevel) c["manufacturing"]["layoutLevel"] = layoutLevel;
            }
        });
    }
    RunResult apply(const std::string& file, const std::string& adapter = "-a0", const char* mode = "Read") {
        dir_.write("settings.txt", file);
        // Emptied before each run, so writes() counts the writes of the latest run even if that
        // run sends no command at all.
        dir_.write("trace.txt", "");
        return runTarnix(dir_, {"-AdpSettings", mode, "-f", "settings.txt", adapter, "-NoLog"},
                         {{"QUARNLIB_SIM_TRACE", dir_.file("trace.txt")}});
    }
    // Parses the state file anew on each call and returns a copy. A result kept from before a run
    // therefore stays as it was and can be compared with a later call.
    json manufacturing(int controller = 0) {
        return json::parse(dir_.read("quarnlib-sim.json"))["controllers"][controller]["manufacturing"];
    }
    // Manufacturing-defaults writes of the last run.
    size_t writes() { return traceDcmds(dir_.read("trace.txt"), kWrite).size(); }
};

TEST_F(AdpSettings, ValueChecksOfTheKeyTable) {
    struct Case {
        const char* line;
        const char* field;  // the simulator's name of the field
        // For accepted lines this is what ends up in the record, not always the number in the
        // line. MAXCHAINEDENCLOSURES=258 stores 258 - 256 = 2, and SMARTERENABLED=1 sets a single
        // bit, 0x40, in flags65. SASADDRESS groups are hex bytes filled from the top: 11::22 gives
        // 0x1122 followed by six zero bytes.
        json stored;        // null: refused
    } cases[] = {
        {"WRITEBACK=2", "writePolicy", 2},
        {"WRITEBACK=3", "writePolicy", nullptr},
        {"WRITEBACK=-1", "writePolicy", nullptr},  // 4294967295 as an unsigned number
        {"READAHEAD=0", "readPolicy", 0},
        {"BACKGROUNDRATE=100", "backGroundRate", 100},
        {"BACKGROUNDRATE=101", "backGroundRate", nullptr},
        {"FLUSHTIME=255", "flushTime", 255},
        {"FLUSHTIME=256", "flushTime", nullptr},
        {"PHYPOLARITY=-1", "phyPolarity", 255},  // no check: the low 8 bits
        {"MAXCHAINEDENCLOSURES=258", "maxChainedEnclosures", 2},
        {"STRIPESIZE=3", "stripCode", 3},    // the controller's smallest ...
        {"STRIPESIZE=11", "stripCode", 11},  // ... and largest strip size code
        {"STRIPESIZE=2", "stripCode", nullptr},
        {"STRIPESIZE=12", "stripCode", nullptr},
        {"ZCRCONFIG=0", "zcrConfig", 0},
        {"ZCRCONFIG=1", "zcrConfig", 1},
        {"ZCRCONFIG=16", "zcrConfig", 16},
        {"ZCRCONFIG=31", "zcrConfig", 31},
        {"ZCRCONFIG=15", "zcrConfig", nullptr},
        {"ZCRCONFIG=32", "zcrConfig", nullptr},
        {"SPINDOWNTIME=0", "spinDownTime", 30},  // leaves the value read
        {"SPINDOWNTIME=29", "spinDownTime", nullptr},
        {"SPINDOWNTIME=30", "spinDownTime", 30},
        {"SPINDOWNTIME=65535", "spinDownTime", 65535},
        {"SPINDOWNTIME=65536", "spinDownTime", nullptr},
        {"DELAYPOST=7", "delayPOST", 7},
        {"DELAYPOST=8", "delayPOST", nullptr},
        {"ENABLEJBOD=1", "EnableJBOD", 1},
        {"ENABLEJBOD=2", "EnableJBOD", nullptr},
        {"DISABLEPOWERSAVINGS=1", "powerSavingOptions", 1},
        {"DETECTCMETIMER=9", "detectCMETimer", 9},  // known at every level
        {"SMARTERENABLED=1", "flags65", 0x40},
        {"SSDSMARTERENABLED=2", "flags65", nullptr},
        {"SASADDRESS=11:22:33:44:55:66:77:88", "sasAddress", 0x1122334455667788ull},
        {"SASADDRESS=11::22", "sasAddress", 0x1122000000000000ull},  // empty groups are skipped
        {"SASADDRESS=11:100", "sasAddress", nullptr},
        {"SASADDRESS=1:2:3:4:5:6:7:8:9", "sasAddress", nullptr},  // a ninth group
        {"writeback = 1 # a comment", "writePolicy", 1},
        {"WRITEBACK==0==junk", "writePolicy", 0},
    };
    setUp();
    json before = manufacturing();
    for (const Case& c : cases) {
        RunResult r = apply(std::string(c.line) + "\n");
        // The text before the first "=" is only needed for refused lines. Those are written in
        // upper case and without blanks in the table, so it matches the printed key.
        std::string key = std::string(c.line).substr(0, std::string(c.line).find('='));
        if (c.stored.is_null()) {
            EXPECT_EQ(kAccepted + refused(key) + exitCodeLine(3), r.out) << c.line;
            EXPECT_EQ(3, r.code) << c.line;
            // The value check comes before the write, so a refused line must not reach the
            // controller even with an unchanged record.
            EXPECT_EQ(0u, writes()) << c.line;
        } else {
            EXPECT_EQ(kAccepted + exitCodeLine(0), r.out) << c.line;
            EXPECT_EQ(0, r.code) << c.line;
            EXPECT_EQ(c.stored, manufacturing()[c.field]) << c.line;
        }
        // Puts the whole record back so that each case starts from the same values. SPINDOWNTIME=0
        // is expected to leave 30, which holds only if no earlier case left another time behind.
        editState(dir_, [&before](json& s) { s["controllers"][0]["manufacturing"] = before; });
    }
}

TEST_F(AdpSettings, FileWithoutFieldKeysWritesTheRecordBackAsRead) {
    setUp();
    // The address from info is the reference: the write sends the complete record, so an address
    // lost on the way would be stored over the real one.
    uint64_t sas = json::parse(dir_.read("quarnlib-sim.json"))["controllers"][0]["info"]["sasAddress"];
    RunResult r = apply(
        "# comment only\n"
        "\n"
        " WRITEBACK=1\n"  // a blank before the key is part of it
        "wrongkey = 5\n"
        "VENDORID=1000\n"  // only the verification knows these
        "DISABLEONLINECTRLRESET=1\n"
        "WRITEBACK=\n"  // no value, no "=", no key: skipped silently
        "WRITEBACK\n"
        "=5\n"
        "SUBVENDORID=1D6A\n"  // accepted, no effect
        "SUBDEVICEID=4120\n"
        "SUBOEM=3\n"
        "oem=8\n");
    // Messages appear in file order. Keys are shown in upper case, "wrongkey" as "WRONGKEY", and
    // the leading blank of " WRITEBACK" is kept. None of the unknown keys stops the run, which
    // still ends with code 0.
    EXPECT_EQ(kAccepted + invalidKey(" WRITEBACK") + invalidKey("WRONGKEY") + invalidKey("VENDORID") +
                  invalidKey("DISABLEONLINECTRLRESET") + "OEM =8\n" + exitCodeLine(0),
              r.out);
    EXPECT_EQ(0, r.code);
    // The record is written once even though no line changed a field.
    EXPECT_EQ(1u, writes());
    json m = manufacturing();
    EXPECT_EQ(sas, m["sasAddress"]);
    EXPECT_EQ(1, m["writePolicy"]);
    EXPECT_EQ(7, m["stripCode"]);
    EXPECT_EQ(30, m["spinDownTime"]);
    EXPECT_EQ(0, m["disableOnlineCtrlReset"]);
}

TEST_F(AdpSettings, EmptyFileWritesTheRecordBack) {
    setUp();
    RunResult r = apply("");
    EXPECT_EQ(kAccepted + exitCodeLine(0), r.out);
    // An empty file is not an error and is not a reason to skip the write.
    EXPECT_EQ(1u, writes());
}

TEST_F(AdpSettings, ARefusedValueOnTheTenthLineWritesNothing) {
    setUp();
    json before = manufacturing();
    std::string file;
    // Rates 11 to 19 make nine valid lines, so WRITEBACK=3 is the tenth.
    for (int rate = 11; rate <= 19; ++rate) file += "BACKGROUNDRATE=" + std::to_string(rate) + "\n";
    file += "WRITEBACK=3\nNOTAKEY=1\nFLUSHTIME=9\n";  // nothing after the refused line is read
    RunResult r = apply(file);
    EXPECT_EQ(kAccepted + refused("WRITEBACK") + exitCodeLine(3), r.out);
    EXPECT_EQ(3, r.code);
    EXPECT_EQ(0u, writes());
    // The nine accepted rates are not stored either: values are collected first and written
    // together after the last line.
    EXPECT_EQ(before, manufacturing());
}

TEST_F(AdpSettings, TheLastOfRepeatedKeysIsWritten) {
    setUp();
    // The second line is in lower case, so this also shows that both spellings reach the same
    // field.
    RunResult r = apply("FLUSHTIME=9\nflushtime=12\n");
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_EQ(12, manufacturing()["flushTime"]);
}

TEST_F(AdpSettings, AnOverLongLineIsReadInPieces) {
    setUp();
    // 254 characters of comment, then the rest of the line comes as a line of its own.
    RunResult r = apply("# " + std::string(252, 'x') + "BACKGROUNDRATE=55 # tail\n");
    EXPECT_EQ(kAccepted + exitCodeLine(0), r.out);
    // The second piece starts without the "#", so it is no longer a comment and its key counts.
    // Had the rest been dropped with the comment, the rate would have kept its old value.
    EXPECT_EQ(55, manufacturing()["backGroundRate"]);
}

TEST_F(AdpSettings, LevelKeysAboveLayoutLevel64) {
    {
        SCOPED_TRACE("level 64");
        setUp();
        RunResult r = apply("ENABLEPI=1\nDETECTCMETIMER=3\n");
        // At this level ENABLEPI is reported as unknown while DETECTCMETIMER on the next line
        // still takes effect.
        EXPECT_EQ(kAccepted + invalidKey("ENABLEPI") + exitCodeLine(0), r.out);
        EXPECT_EQ(0, manufacturing()["flags64"]);
        EXPECT_EQ(3, manufacturing()["detectCMETimer"]);
    }
    {
        SCOPED_TRACE("level 72");
        setUp(72);
        RunResult r = apply(
            "ENABLEPI=1\nTTYLOGINFLASH=1\nBREAKMIRRORRAIDSUPPORT=6\nDISABLEJOINMIRROR=1\n"
            "ENABLEEMERGENCYSPARE=1\n");
        EXPECT_EQ(kAccepted + invalidKey("ENABLEEMERGENCYSPARE") + exitCodeLine(0), r.out);
        json m = manufacturing();
        // 6 is binary 110, its low two bits are 2, and shifted left by two that is 8. With 0x20
        // and 0x01 the sum is 0x29.
        EXPECT_EQ(0x20 | 0x01 | (2 << 2), m["flags64"]);  // the low 2 bits of 6
        EXPECT_EQ(true, m["joinMirrorDisabled"]);
        EXPECT_EQ(72, m["layoutLevel"]);
        r = apply("ENABLEPI=2\n");
        EXPECT_EQ(kAccepted + refused("ENABLEPI") + exitCodeLine(3), r.out);
    }
}

TEST_F(AdpSettings, OnlyReadOnTheOemItServes) {
    struct Case {
        const char* name;
        int oem;
        const char* mode;
    } cases[] = {
        {"another OEM", 0, "Read"},
        {"another OEM", 7, "Read"},
        {"Write", 8, "Write"},
        {"Write", 8, "write"},
    };
    for (const Case& c : cases) {
        // A separate system for each case, since the OEM differs from the one setUp() stores.
        TempDir d;
        editState(d, [&c](json& s) { s["controllers"][0]["oem"]["oemId"] = c.oem; });
        d.write("settings.txt", "WRITEBACK=2\n");
        RunResult r = runTarnix(d, {"-AdpSettings", c.mode, "-f", "settings.txt", "-a0", "-NoLog"},
                                {{"QUARNLIB_SIM_TRACE", d.file("trace.txt")}});
        EXPECT_EQ(kAccepted + exitCodeLine(1), r.out) << c.name;
        EXPECT_EQ(1, r.code) << c.name;
        // The shorter string is the common start of the read code 0x010E0201 and the write code
        // 0x010E0202: the gate has to act before the record is even read.
        EXPECT_TRUE(traceDcmds(d.read("trace.txt"), "0x010E02").empty()) << c.name;
    }
}

TEST_F(AdpSettings, UnreadableFileEndsQuietly) {
    setUp();
    // Calls the program directly, because apply() would create the settings file that has to be
    // absent.
    RunResult r = runTarnix(dir_, {"-AdpSettings", "Read", "-f", "absent.txt", "-a0", "-NoLog"},
                            {{"QUARNLIB_SIM_TRACE", dir_.file("trace.txt")}});
    EXPECT_EQ(kAccepted + exitCodeLine(1), r.out);
    EXPECT_EQ(0u, writes());
}

TEST_F(AdpSettings, FailedReadOfTheCurrentRecordWritesNothing) {
    setUp();
    json before = manufacturing();
    // Makes the read of the current record fail with 4, which is also the exit code expected
    // below. Without that record there is nothing to merge the file's keys into, so no write may
    // follow.
    ASSERT_EQ(0, runQuarnsim(dir_, {"fault", "0x010E0201", "4", "always"}).code);
    RunResult r = apply("WRITEBACK=2\n");
    EXPECT_EQ(kAccepted + "\nFailed to get current setting on the adapter\n" + exitCodeLine(4), r.out);
    EXPECT_EQ(4, r.code);
    EXPECT_EQ(0u, writes());
    EXPECT_EQ(before, manufacturing());  // the SAS address and every other field kept
}

TEST_F(AdpSettings, FirmwareRefusesTheWrite) {
    {
        SCOPED_TRACE("injected refusal");
        setUp();
        ASSERT_EQ(0, runQuarnsim(dir_, {"fault", kWrite, "3", "always"}).code);
        RunResult r = apply("WRITEBACK=2\n");
        EXPECT_EQ(kAccepted + refused("") + exitCodeLine(3), r.out);
        EXPECT_EQ(3, r.code);
        // The fault was set to "always" and would refuse the writes of the next block too.
        ASSERT_EQ(0, runQuarnsim(dir_, {"fault", "clear"}).code);
    }
    {
        SCOPED_TRACE("a stored strip size the controller does not support");
        // 2 lies below the smallest supported code, 3. The value is put straight into the state
        // because the command itself would refuse STRIPESIZE=2.
        editState(dir_, [](json& s) { s["controllers"][0]["manufacturing"]["stripCode"] = 2; });
        // The file does not mention the strip size, but the write carries the whole record, so the
        // stored 2 gets it refused. Adding STRIPESIZE=4 in the next run makes the same WRITEBACK=0
        // go through.
        RunResult r = apply("WRITEBACK=0\n");
        EXPECT_EQ(kAccepted + refused("") + exitCodeLine(3), r.out);
        EXPECT_EQ(1, manufacturing()["writePolicy"]);
        r = apply("WRITEBACK=0\nSTRIPESIZE=4\n");
        EXPECT_EQ(kAccepted + exitCodeLine(0), r.out);
        EXPECT_EQ(0, manufacturing()["writePolicy"]);
    }
}

TEST_F(AdpSettings, EachControllerOnItsOwn) {
    setUp(0, 2);
    json first = manufacturing(0);
    RunResult r = apply("FLUSHTIME=17\n", "-a1");
    EXPECT_EQ(kAccepted + exitCodeLine(0), r.out);
    // The whole record of the first controller is compared, so a write that reached both would be
    // noticed in any field.
    EXPECT_EQ(first, manufacturing(0));
    EXPECT_EQ(17, manufacturing(1)["flushTime"]);
    json events = json::parse(dir_.read("quarnlib-sim.json"))["controllers"][1]["events"]["log"];
    // Exactly one entry: the run is logged once on the controller it addressed, and making the two
    // controllers leaves no event behind.
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("Manufacturing defaults updated", events[0]["description"]);
}

}  // namespace

}  // namespace adpsettings_test
