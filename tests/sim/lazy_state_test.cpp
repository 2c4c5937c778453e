// The library's state: quick reading of state texts, controllers read only
// when addressed, untouched controllers saved as they were read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/JsonText.h"
#include "sim/LibBlock.h"
#include "sim/SimCore.h"
#include "sim/SimState.h"
#include "tests/sim/sim_fixture.h"

namespace lazy_state_test {

extern "C" void QuarnSimFollowClock(time_t (*clock)());

namespace {

using sim::Json;

// Whatever the quick reader takes, it reads as the general parser does; what
// it declines the general parser still decides.
TEST(SimJsonText, QuickReadingMatchesTheGeneralParser) {
    const char* taken[] = {
        "{}",
        "[]",
        " { } ",
        "0",
        "-0",
        "17",
        "-17",
        "18446744073709551615",
        "-9223372036854775808",
        "true",
        "false",
        "null",
        "\"\"",
        "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"",
        "\"\x7f\"",
        "{\"a\":[1,{\"b\":[]},\"x\",null,true],\"c\":{\"d\":{}}}",
        "\r\n\t[ 1 , 2 ]\n",
    };
    for (const char* text : taken) {
        Json quick;
        ASSERT_TRUE(sim::quickParse(text, text + strlen(text), quick)) << text;
        Json general = Json::parse(text);
        EXPECT_EQ(quick, general) << text;
        EXPECT_EQ(quick.dump(), general.dump()) << text;  // same number kinds
        EXPECT_TRUE(sim::quickCheck(text, text + strlen(text))) << text;
    }
    const char* declined[] = {
        "",
        " ",
        "{",
        "}",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "01",
        "-",
        "1.5",
        "1e3",
        "-1E2",
        "18446744073709551616",
        "-9223372036854775809",
        "\"\\u0041\"",
        "\"\xc3\xa9\"",
        "\"a\nb\"",
        "\"\\x\"",
        "tru",
        "truex",
        "nul",
        "{} {}",
        "[1 2]",
        "{1:2}",
        "\"open",
        "{\"a\":1,\"a\":2}",
        "{\"a\":1,\"b\":2,\"a\":3}",
        "[{\"x\":{\"a\":1,\"a\":2}}]",
    };
    for (const char* text : declined) {
        Json quick;
        EXPECT_FALSE(sim::quickParse(text, text + strlen(text), quick)) << text;
        EXPECT_FALSE(sim::quickCheck(text, text + strlen(text))) << text;
    }
    // Keys out of order: read when built; a check that builds nothing cannot
    // tell them from a repeat and declines.
    const std::string unordered = "{\"b\":1,\"a\":{\"d\":2,\"c\":3}}";
    Json read;
    ASSERT_TRUE(sim::quickParse(unordered.data(), unordered.data() + unordered.size(), read));
    EXPECT_EQ(read, Json::parse(unordered));
    EXPECT_FALSE(sim::quickCheck(unordered.data(), unordered.data() + unordered.size()));
    // A repeated key is refused by the general reading too, however it is spelled.
    for (const char* text : {"{\"a\":1,\"a\":2}", "[{\"x\":{\"a\":1,\"\\u0061\":2}}]", "{\"a/\":1,\"a\\/\":2}"}) {
        std::string why;
        EXPECT_FALSE(sim::readJson(text, text + strlen(text), read, &why)) << text;
        EXPECT_EQ(why.rfind("the key \"a", 0), 0u) << why;
    }
    // Nesting beyond what the quick reader follows goes to the general parser.
    std::string deep = std::string(200, '[') + std::string(200, ']');
    Json quick;
    EXPECT_FALSE(sim::quickParse(deep.data(), deep.data() + deep.size(), quick));
}

class SimLazy : public SimDir {
protected:
    // Drive list of a controller: the number of devices it answers.
    static uint32_t deviceCount(uint32_t ctrl) {
        static uint8_t list[65536];
        EXPECT_EQ(dcmd(ctrl, 0x02010000, list, sizeof list), 0);
        uint32_t n;
        memcpy(&n, list + 4, 4);
        return n;
    }

    // A state change: the controller's alarm on or off.
    static int setAlarm(uint32_t ctrl, bool on) {
        return dcmd(ctrl, on ? 0x01030200 : 0x01030300, nullptr, 0, sim::kDirNone);
    }

    std::string readFile() {
        std::ifstream in(state_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void writeFile(const std::string& text) { std::ofstream(state_, std::ios::binary) << text; }

    // What setAlarm changes in a controller: the alarm byte and the properties' sequence word.
    static void alarmSet(Json& controller, bool on) {
        Json& props = controller["properties"];
        props["alarmEnabled"] = on;
        props["sequence"] = props.value("sequence", 0) + 1;
    }
};

TEST_F(SimLazy, UntouchedControllersAreSavedAsReadAndNothingIsLost) {
    // Three large controllers (more than the library keeps parsed at once),
    // written by hand with indentation, so a controller written out again
    // would show.
    ASSERT_EQ(quarnsim("init --controllers 3 --drives 200 --enclosures 9 --direct 0"), 0);
    Json original = sim::readStateFile(state_);
    ASSERT_EQ(original["controllers"].size(), 3u);
    writeFile(original.dump(1));
    std::string third = original["controllers"][2].dump(1);
    for (size_t at = third.find('\n'); at != std::string::npos; at = third.find('\n', at + 2))
        third.insert(at + 1, "  ");  // its indentation inside the list

    uint8_t reply[68] = {};
    ASSERT_EQ(request(0, 3, 0, reply, sizeof reply), 0);
    EXPECT_EQ(reply[0], 3);
    EXPECT_EQ(deviceCount(0x100), 209u);  // 200 drives and 9 enclosures
    EXPECT_EQ(deviceCount(0x101), 209u);
    ASSERT_EQ(setAlarm(0x100, false), 0);
    ASSERT_EQ(setAlarm(0x101, false), 0);
    EXPECT_EQ(deviceCount(0x100), 209u);

    // Never addressed: byte for byte as read.
    std::string saved = readFile();
    EXPECT_NE(saved.find(third), std::string::npos);
    Json expected = original;
    alarmSet(expected["controllers"][0], false);
    alarmSet(expected["controllers"][1], false);
    Json now = sim::readStateFile(state_);
    EXPECT_EQ(now, expected);

    // Another program's change is seen by the next request, and the next
    // save keeps it and everything else.
    ASSERT_EQ(quarnsim("set /controllers/2/drives/0 '{\"deviceId\":900}'"), 0);
    ASSERT_EQ(quarnsim("set /controllers/1/properties/alarmEnabled true"), 0);
    EXPECT_EQ(deviceCount(0x102), 209u);
    ASSERT_EQ(setAlarm(0x102, false), 0);
    ASSERT_EQ(setAlarm(0x100, true), 0);
    expected["controllers"][2]["drives"][0] = Json{{"deviceId", 900}};
    alarmSet(expected["controllers"][0], true);
    alarmSet(expected["controllers"][1], true);  // the set advances the sequence word as well
    alarmSet(expected["controllers"][2], false);
    EXPECT_EQ(sim::readStateFile(state_), expected);

    // Controllers parsed earlier are dropped and read again from the text last
    // saved, changes included.
    EXPECT_EQ(deviceCount(0x101), 209u);
    ASSERT_EQ(setAlarm(0x102, true), 0);
    ASSERT_EQ(setAlarm(0x101, false), 0);
    alarmSet(expected["controllers"][1], false);
    alarmSet(expected["controllers"][2], true);
    EXPECT_EQ(sim::readStateFile(state_), expected);
}

TEST_F(SimLazy, ControllerInformationIsTheFirmwareRecord) {
    // The library's controller information of a controller not parsed yet is the
    // record the direct command answers, its drives counted: failed, predicting a
    // failure and one attached to a PHY directly (the last) among them.
    ASSERT_EQ(quarnsim("init --controllers 2 --drives 30 --enclosures 2"), 0);
    ASSERT_EQ(quarnsim("set /controllers/1/info/productName 'RC-9480 16e'"), 0);
    for (const char* drill : {"drive fail 252:1", "drive predict 252:2", "drive predict 251:0"})
        ASSERT_EQ(quarnsim(std::string(drill) + " --controller 1"), 0) << drill;
    for (uint32_t id : {0x100u, 0x101u}) {
        uint8_t viaLibrary[2048], viaFirmware[2048];
        memset(viaLibrary, 0xA5, sizeof viaLibrary);
        memset(viaFirmware, 0x5A, sizeof viaFirmware);
        ASSERT_EQ(request(1, 0, id, viaLibrary, sizeof viaLibrary), 0);
        ASSERT_EQ(dcmd(id, 0x01010000, viaFirmware, sizeof viaFirmware), 0);
        EXPECT_EQ(memcmp(viaLibrary, viaFirmware, sizeof viaLibrary), 0) << std::hex << id;
    }
    EXPECT_EQ(request(1, 0, 0x102, nullptr, 0), 0x800A);
}

TEST_F(SimLazy, NestingLimitHoldsInsideControllers) {
    // 64 levels in all are read; one more refuses the file, as it always did.
    ASSERT_EQ(quarnsim("init --controllers 2 --drives 2"), 0);
    Json s = sim::readStateFile(state_);
    for (int depth : {64, 65}) {
        Json deep = Json::array();
        for (int i = 4; i < depth; ++i) deep = Json::array({deep});  // "extra" is level 4
        s["controllers"][1]["extra"] = deep;
        writeFile(s.dump());
        uint8_t reply[68] = {};
        EXPECT_EQ(request(0, 3, 0, reply, sizeof reply), depth == 64 ? 0 : 0x8004) << depth;
    }
}

TEST_F(SimLazy, TextsTheQuickReaderDeclinesAreReadWhole) {
    // A fraction, an escaped code point and keys out of order: read by the
    // general parser, and still saved with the change.
    ASSERT_EQ(quarnsim("init --controllers 2 --drives 4"), 0);
    Json s = sim::readStateFile(state_);
    s["controllers"][1]["info"]["productName"] = "RC\u00e9";
    s["ratio"] = 1.5;
    std::string text = s.dump();
    text.insert(1, "\"zone\":7,");  // before "clock"
    writeFile(text);
    ASSERT_EQ(setAlarm(0x101, false), 0);
    Json now = sim::readStateFile(state_);
    s["zone"] = 7;
    alarmSet(s["controllers"][1], false);
    EXPECT_EQ(now, s);
}

time_t g_callerNow = 1000;
time_t callerClock() { return g_callerNow; }

TEST_F(SimLazy, TheCallersClockMovesOperationsOfControllersNotReadYet) {
    // A request to controller 0 moves the clock; the operation on controller 1,
    // never addressed, ends all the same and its end is saved.
    ASSERT_EQ(quarnsim("init --controllers 2 --drives 4"), 0);
    Json s = sim::readStateFile(state_);
    uint64_t clock = s["clock"].get<uint64_t>();
    s["controllers"][1]["backgroundOps"] = Json::array(
        {Json{{"kind", "cc"}, {"target", 0}, {"startedAt", clock}, {"durationSec", 10}}});
    writeFile(s.dump());
    setenv("QUARNLIB_SIM_FOLLOW_CLOCK", "1", 1);
    QuarnSimFollowClock(callerClock);
    EXPECT_EQ(deviceCount(0x100), 6u);
    g_callerNow += 20;
    EXPECT_EQ(deviceCount(0x100), 6u);
    unsetenv("QUARNLIB_SIM_FOLLOW_CLOCK");
    QuarnSimFollowClock(callerClock);
    Json now = sim::readStateFile(state_);
    EXPECT_EQ(now["clock"].get<uint64_t>(), clock + 20);
    EXPECT_EQ(now["controllers"][1]["backgroundOps"], Json::array());
}

// While a request runs on the process's copy, another program saves the
// file: the request's change must not be saved over it.
int g_racerCalls = 0;
time_t racingClock() {
    if (++g_racerCalls == 2) {
        // The second request, after it found its copy current.
        std::string cmd = "QUARNLIB_SIM_STATE='" + std::string(getenv("QUARNLIB_SIM_STATE")) +
                          "' '" QUARNSIM_PATH "' set /controllers/0/properties/rebuildRate 77 >/dev/null 2>&1";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    return g_callerNow;
}

TEST_F(SimLazy, AChangeMadeOnAStaleCopyRunsAgainOnTheSavedState) {
    ASSERT_EQ(quarnsim("init --controllers 1 --drives 4"), 0);
    uint64_t clock = sim::readStateFile(state_)["clock"].get<uint64_t>();
    setenv("QUARNLIB_SIM_FOLLOW_CLOCK", "1", 1);
    QuarnSimFollowClock(racingClock);
    EXPECT_EQ(deviceCount(0x100), 6u);  // reads the copy; the caller's clock is seen
    g_callerNow += 30;
    // Alarm off, with the mailbox and data the request was given (the second
    // run starts from them again) while the file changed under the first run.
    ASSERT_EQ(setAlarm(0x100, false), 0);
    unsetenv("QUARNLIB_SIM_FOLLOW_CLOCK");
    QuarnSimFollowClock(callerClock);
    EXPECT_EQ(g_racerCalls, 3);
    Json now = sim::readStateFile(state_);
    EXPECT_EQ(now["controllers"][0]["properties"]["rebuildRate"], 77);
    EXPECT_EQ(now["controllers"][0]["properties"]["alarmEnabled"], false);
    EXPECT_EQ(now["clock"].get<uint64_t>(), clock + 30);  // moved once, by the caller's 30 s
}

}  // namespace

}  // namespace lazy_state_test
