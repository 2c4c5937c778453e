// Enclosure information and status on the simulator: the enclosure list, the
// inquiry block and the element status from the enclosure-services pages.
#include <functional>

#include "tests/e2e/pdcmd_fixture.h"

namespace enc_info_test {

namespace {

using Json = nlohmann::json;

// Two small enclosures (one element of each kind), each with a drive in its one slot.
class EncCmd : public PdCmd {
protected:
    // Each test starts from a state that init writes and the edit below then trims.
    // ElementStatusTable also calls this directly to get back to that state between rows, so it
    // must not depend on being run only once per test.
    void SetUp() override {
        RunResult r = runQuarnsim(dir_, {"init", "--enclosures", "2", "--drives", "2", "--direct", "0", "--kinds",
                                         "sas-hdd"});
        ASSERT_EQ(r.code, 0) << r.err;
        // The expected texts below list one element of each kind per enclosure, so the counts are
        // cut to one here. Alarms and SIM modules are left alone: the single one of each that the
        // texts show comes from what init writes.
        editState(dir_, [](Json& s) {
            for (Json& e : s["controllers"][0]["enclosures"]) {
                e["slots"] = 1;
                e["powerSupplies"] = 1;
                e["fans"] = 1;
                e["temperatureSensors"] = 1;
                e["voltageSensors"] = 1;
            }
        });
    }
    // The index is the position in the state's array, not a device id: position 0 is device 252
    // and position 1 is device 251. The callback gets a reference, so it edits the enclosure in
    // place within the state.
    void enclosure(int index, const std::function<void(Json&)>& edit) {
        editState(dir_, [&](Json& s) { edit(s["controllers"][0]["enclosures"][index]); });
    }
};

// What -EncStatus prints after "Enclosure N " for a healthy enclosure. The uneven spacing around
// the colons is part of the expected output, since tests compare it verbatim. Voltage sensors are
// absent because only -EncInfo lists them.
const char kStatusBlock[] =
    "\n\nNumber of Slots              : 1 \n\n"
    "Slot                         : 0 \nSlot Status                  : OK\n\n"
    "Number of Power Supplies     : 1 \n\n"
    "Power Supply                 : 0 \nPower Supply Status          : OK\n\n"
    "Number of Fans               : 1 \n\n"
    "Fan                          : 0 \nFan Speed              :Medium Speed\nFan Status                   : OK\n\n"
    "Number of Temperature Sensors : 1 \n\n"
    "Temp Sensor                  : 0 \nTemperature                  : 25 \nTemperature Sensor Status    : OK\n\n"
    "Number of Alarms             : 1 \n\n"
    "Alarm                        : 0 \nAlarm Status                 : OK\n\n"
    "Number of SIM Modules        : 1 \n\n"
    "SIM Module                   : 0 \nSIM Module Status            :OK\n\n";

TEST_F(EncCmd, NoEnclosure) {
    editState(dir_, [](Json& s) {
        s["controllers"][0]["enclosures"] = Json::array();
        // Drives that kept 252 or 251 would name enclosures that are gone, so they are moved to an
        // id that none has.
        for (Json& d : s["controllers"][0]["drives"]) d["enclosureId"] = 65535;
    });
    // Having no enclosure is not an error: both commands exit with 0. The information still prints
    // its count line, while the status prints nothing of its own.
    EXPECT_EQ(screen("    Number of enclosures on adapter 0 -- 0\n\n", 0), tarnix({"-EncInfo", "-a0"}).out);
    EXPECT_EQ(screen("", 0), tarnix({"-EncStatus", "-a0"}).out);
}

TEST_F(EncCmd, StatusOfTwoEnclosures) {
    RunResult r = tarnix({"-EncStatus", "-a0"});
    // The whole screen is compared, so an extra, missing or reordered line in either enclosure
    // fails the test.
    EXPECT_EQ(screen(std::string("Enclosure 0 ") + kStatusBlock + "Enclosure 1 " + kStatusBlock, 0), r.out);
}

TEST_F(EncCmd, InformationOfTwoEnclosures) {
    RunResult r = tarnix({"-EncInfo", "-a0"});
    // The summary, inquiry data and element details of enclosure 0. The details differ from those
    // of -EncStatus: voltage sensors and chassis are listed, but slots, alarms and SIM modules
    // appear only as counts in the summary.
    std::string first =
        "    Enclosure 0:\n"
        "    Device ID                     : 252\n"
        "    Number of Slots               : 1\n"
        "    Number of Power Supplies      : 1\n"
        "    Number of Fans                : 1\n"
        "    Number of Temperature Sensors : 1\n"
        "    Number of Alarms              : 1\n"
        "    Number of SIM Modules         : 1\n"
        "    Number of Physical Drives     : 1\n"
        "    Status                        : Normal\n"
        "    Position                      : Unavailable\n"
        "    Connector Name                : Unavailable\n"
        "    Enclosure type                : SES\n"
        "    FRU Part Number               : N/A\n"
        "    Enclosure Serial Number       : N/A \n"
        "    ESM Serial Number             : N/A \n"
        "    Enclosure Zoning Mode         : N/A \n"
        "    Partner Device Id             : Unavailable\n\n"
        "    Inquiry data                  :\n"
        "        Vendor Identification     : KESTREL \n"
        "        Product Identification    : KX-Backplane 8  \n"
        "        Product Revision Level    : 0D21\n"
        "        Vendor Specific           : KX040712            \n\n"
        "Number of Voltage Sensors         :1\n\n"
        "Voltage Sensor                    :0\n"
        "Voltage Sensor Status             :OK\n"
        "Voltage Value                     :12000 milli volts\n\n"
        "Number of Power Supplies     : 1 \n\n"
        "Power Supply                 : 0 \nPower Supply Status          : OK\n\n"
        "Number of Fans               : 1 \n\n"
        "Fan                          : 0 \nFan Speed              :Medium Speed\nFan Status                   : OK\n\n"
        "Number of Temperature Sensors : 1 \n\n"
        "Temp Sensor                  : 0 \nTemperature                  : 25 \nTemperature Sensor Status    : OK\n\n"
        "Number of Chassis             : 1 \n\n"
        "Chassis                      : 0 \nChassis Status               : OK\n\n";
    ASSERT_EQ(0, r.code);
    // Finding the text at position 0 makes this a prefix match: the output must begin with it, and
    // what follows is left open. The second enclosure is then checked only by its heading and
    // device id.
    EXPECT_EQ(0u, r.out.find(std::string("\r                                     \n") +
                             "    Number of enclosures on adapter 0 -- 2\n\n" + first))
        << r.out;
    EXPECT_NE(std::string::npos, r.out.find("    Enclosure 1:\n    Device ID                     : 251\n")) << r.out;
}

TEST_F(EncCmd, ElementStatusTable) {
    struct Case {
        const char* name;
        const char* key;  // "ses" element kind
        // The four status bytes of one element. The low four bits of the first are the status
        // code: 0x11 reads as 1, OK, while 0x09 has no valid meaning.
        Json element;
        const char* expected;  // a text the status output holds
        // Set for the voltage rows, because -EncStatus prints no voltage sensors.
        bool info;             // -EncInfo rather than -EncStatus
    };
    // Temperatures are byte 2 less 20, so 45 gives 25 and 10 gives -10, but a sensor that is not
    // installed shows its raw 0 rather than -20. Voltages are bytes 2 and 3 as a signed big-endian
    // number in units of 10 millivolts: 0x04B0 is 1200, giving 12000, and 0xFF9C is -100, giving
    // -1000. Each flag bit adds its own line: 0x02 and 0x1B together hold five bits and give five
    // lines.
    const std::vector<Case> cases = {
        {"temperature 45 is 25", "temperature", {1, 0, 45, 0}, "Temperature                  : 25 \n", false},
        {"temperature 10 is -10", "temperature", {1, 0, 10, 0}, "Temperature                  : -10 \n", false},
        {"not installed shows the byte",
         "temperature",
         {5, 0, 0, 0},
         "Temperature                  : 0 \nTemperature Sensor Status    : Not Installed\n",
         false},
        {"high bits of the code ignored", "powerSupply", {0x11, 0, 0, 0}, "Power Supply Status          : OK\n", false},
        {"invalid code",
         "powerSupply",
         {0x09, 0, 0, 0},
         "Power Supply Status          : INVALID STATUS VALUE\n",
         false},
        {"supply flags in order",
         "powerSupply",
         {2, 0, 0x02, 0x1B},
         "Power Supply           : DC Failed \nPower Supply           : AC Failed \n"
         "Power Supply           : Device is Off \nPower Supply           : Over Temperature Failed \n"
         "Power Supply           : DC Over Current \nPower Supply Status          : Critical\n",
         false},
        {"alarm muted",
         "alarm",
         {1, 0, 0, 0x42},
         "Alarm Status             :Alarm Muted\nAlarm Status             :Critical Sound if Alarm Not Muted\n",
         false},
        {"fan at high speed",
         "fan",
         {3, 0, 0, 7},
         "Fan Speed              :High Speed\nFan Status                   : Non Critical\n",
         false},
        {"voltage 0x04B0",
         "voltage",
         {1, 0, 0x04, 0xB0},
         "Voltage Value                     :12000 milli volts\n\n",
         true},
        {"negative voltage",
         "voltage",
         {1, 0x02, 0xFF, 0x9C},
         "Voltage Sensor                :Crit Over\nVoltage Sensor Status             :OK\n"
         "Voltage Value                     :-1000 milli volts\n\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the state anew for each row; otherwise the element set by an earlier row would
        // still be there and could change this row's output.
        SetUp();
        // The kind maps to a list of elements, so the four bytes are wrapped in an outer array
        // holding just that one element.
        enclosure(0, [&](Json& e) { e["ses"][c.key] = Json::array({c.element}); });
        RunResult r = tarnix({c.info ? "-EncInfo" : "-EncStatus", "-a0"});
        EXPECT_EQ(0, r.code);
        EXPECT_NE(std::string::npos, r.out.find(c.expected)) << r.out;
    }
}

TEST_F(EncCmd, BothSlotElementTypesDeviceSlotsWin) {
    enclosure(0, [](Json& e) {
        e["bothSlotTypes"] = true;
        // Array device slots (listed first) say critical, device slots say OK.
        e["ses"]["arraySlot"] = Json::array({{2, 0, 0, 0}});
    });
    RunResult r = tarnix({"-EncStatus", "-a0"});
    // The warning ends without a line break, so "Enclosure 0" follows it directly. The slot reads
    // OK although the array device slot was set to code 2, which shows that the device slots
    // listed later win.
    EXPECT_EQ(0u, r.out.find("\r                                     \nGetEnclStatusFunc: Both Array Device and Device "
                             "Elements were found!! One will override the other depending upon occurrence in config "
                             "structEnclosure 0 \n\nNumber of Slots              : 1 \n\n"
                             "Slot                         : 0 \nSlot Status                  : OK\n"))
        << r.out;
}

// An enclosure on no connector (0xFF) is summarised but has no status; the
// running number of -EncStatus skips it.
TEST_F(EncCmd, EnclosureWithoutConnectorHasNoStatus) {
    enclosure(0, [](Json& e) { e["port"] = 255; });
    RunResult status = tarnix({"-EncStatus", "-a0"});
    // The enclosure printed as number 0 here is the second one in the state; -EncInfo below still
    // calls it number 1.
    EXPECT_EQ(screen(std::string("Enclosure 0 ") + kStatusBlock, 0), status.out);
    RunResult info = tarnix({"-EncInfo", "-a0"});
    size_t first = info.out.find("    Enclosure 0:");
    size_t second = info.out.find("    Enclosure 1:");
    // Both positions serve as substring bounds below, so the second heading has to exist before
    // they are used.
    ASSERT_NE(std::string::npos, second);
    // The voltage sensor heading marks the element details: the enclosure without a connector must
    // stop after its summary, and the other must still have them.
    EXPECT_EQ(std::string::npos, info.out.substr(first, second - first).find("Number of Voltage Sensors"));
    EXPECT_NE(std::string::npos, info.out.substr(second).find("Number of Voltage Sensors"));
}

// Enclosure device ids above 255 reach their own enclosure, not the one whose
// id shares the low byte.
TEST_F(EncCmd, SixteenBitEnclosureIdsAreNotAliased) {
    editState(dir_, [](Json& s) {
        Json& c = s["controllers"][0];
        c["enclosures"][0]["deviceId"] = 300;
        c["enclosures"][0]["fans"] = 3;
        c["enclosures"][1]["deviceId"] = 44;  // 300 & 0xFF
        // The drives follow their enclosures to the new ids, 252 to 300 and the rest to 44, so
        // each enclosure keeps its drive.
        for (Json& d : c["drives"]) d["enclosureId"] = d["enclosureId"] == 252 ? 300 : 44;
    });
    RunResult r = tarnix({"-EncStatus", "-a0"});
    ASSERT_EQ(0, r.code) << r.out;
    size_t second = r.out.find("Enclosure 1 ");
    ASSERT_NE(std::string::npos, second) << r.out;
    // The fan counts tell the enclosures apart. If 300 were cut to its low byte, both lookups
    // would use 44 and could not return 3 fans for one and 1 for the other.
    EXPECT_NE(std::string::npos, r.out.substr(0, second).find("Number of Fans               : 3 \n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.substr(second).find("Number of Fans               : 1 \n")) << r.out;
}

TEST_F(EncCmd, StatusPageFailureEndsTheCommand) {
    // Makes the simulator fail the drive command 0x1C, the SCSI opcode of Receive Diagnostic
    // Results, with status 0x2D.
    RunResult f = runQuarnsim(dir_, {"fault", "pd:0x1C", "0x2D"});
    ASSERT_EQ(0, f.code) << f.err << f.out;
    RunResult r = tarnix({"-EncStatus", "-a0"});
    // The failure is reported twice, the second time with the function's name in front, and its
    // status becomes the exit code. Nothing is printed for enclosure 251, as the command ends at
    // the first failure.
    EXPECT_EQ(screen("Receive Diagnostic for page code 1 failed!!! Encl Dev Id 252, rval 0x2D\n"
                     "GetEnclStatusFunc: Receive Diagnostic for page code 1 failed!!! Encl Dev Id 252, rval 0x2D\n",
                     0x2D),
              r.out);
}

}  // namespace

}  // namespace enc_info_test
