// Battery status, charge time, capacity and design displays on each battery kind.
#include "tests/e2e/bbu_fixture.h"

namespace bbu {
namespace bbu_display_test {
namespace {

// Fixed to adapter 0, like each expected body built on it; the two-adapter test at the end spells
// out its own headers.
const std::string kHeader = "BBU status for Adapter: 0\n\n";
// Simulator defaults that no row overrides. Each kind with a battery shows them; an absent battery
// ends the display after its type line.
const std::string kElectrical = "Voltage: 4012 mV\nCurrent: 0 mA\nTemperature: 27 C\n";
// The state line depends on the pack kind as well as on the firmware word, and the cache module
// and unknown kind print none, so rows add it separately from kElectrical.
const std::string kOperational = "Battery State     : Operational\n\n";
const std::string kNonOperational = "Battery State     : Non Operational\n\n";

// Takes one character per label, in label order, and needs all nine because the loop reads
// values[0] to values[8] unchecked. "NYNYNNNNN" gives Yes for Fully Charged and Initialized and No
// for the rest; anything other than 'Y' counts as No.
std::string gasGaugeBlock(const char* values) {
    static const char* const labels[] = {"Fully Discharged        ", "Fully Charged           ",
                                         "Discharging             ", "Initialized             ",
                                         "Remaining Time Alarm    ", "Discharge Terminated    ",
                                         "Over Temperature        ", "Charging Terminated     ",
                                         "Over Charged            "};
    // The expected text is compared byte for byte, so spelling, padding and blank lines must stay
    // exactly as the tool prints them.
    std::string s = "\n\nGasGuageStatus:\n";
    for (int k = 0; k < 9; ++k) s += std::string("  ") + labels[k] + ": " + (values[k] == 'Y' ? "Yes" : "No") + "\n";
    return s;
}

// Closes the status display of the gas gauge packs and of the packs with modes; plain packs print
// bbuValues instead.
const std::string kGasGaugeValues =
    "  Relative State of Charge: 100 %\n  Charger System State: 1\n  Charger System Ctrl: 0\n"
    "  Charging current: 0 mA\n  Absolute state of charge: 97 %\n  Max Error: 2 %\n";

// The battery fields are written over a freshly initialised simulator, so a row lists just what
// differs from the default pack. The body leaves out the cleared terminal line and the exit code
// line, which screen() adds.
struct StatusRow {
    const char* name;
    Fields battery;
    std::string body;
};

// One status display per battery kind the display tells apart.
TEST_F(BbuTest, StatusDisplayPerBatteryKind) {
    // Three of these values come from the plain pack rows: chargerStatus 2 reads In Progress,
    // remainingMah 900 and sohGood false. The full charge capacity is the default. The row with
    // chargerStatus 7 swaps in Unknown through with().
    const std::string bbuValues =
        "Relative State of Charge: 100 %\nCharger Status: In Progress\nRemaining Capacity: 900 mAh\n"
        "Full Charge Capacity: 1180 mAh\nisSOHGood: No\n";
    // fwStatus is a decimal bit mask. 3073 is 2048 + 1024 + 1: capacity low, replacement required,
    // pack missing; 3075 adds 2, voltage low. 215619 is 131072 + 65536 + 16384 + 2048 + 512 + 64 +
    // 2 + 1, eight bits for its eight changed lines; 1024 is absent, so replacement stays No.
    // Whether a word means Non Operational depends on the kind: 3073 does for typeCode 2 but not
    // for typeCode 1. A gasGaugeStatus of 32768 is 0x8000, shown as Over Charged or as raw
    // hexadecimal, depending on typeDetail; 512 has no line in the gas gauge block, so all nine
    // read No.
    const StatusRow rows[] = {
        {"no battery", {{"present", "false"}}, kHeader + "BatteryType: No Battery\n"},
        {"gas gauge pack, default",
         {},
         kHeader + "BatteryType: Torvix3\n" + kElectrical + kOperational + kFirmwareClear + gasGaugeBlock("NYNYNNNNN") +
             kGasGaugeValues},
        {"gas gauge pack with the failure word, remaining capacity alarm only",
         {{"typeCode", "1"}, {"fwStatus", "3075"}, {"gasGaugeStatus", "512"}},
         kHeader + "BatteryType: Halbex\n" + kElectrical + kNonOperational +
             with(with(with(with(kFirmwareClear, "  Voltage ", "Low"), "Battery Pack Missing", "Yes"),
                       "Battery Replacement required", "Yes"),
                  "Remaining Capacity Low", "Yes") +
             gasGaugeBlock("NNNNNNNNN") + kGasGaugeValues},
        {"gas gauge pack: the plain pack's failure word is operational",
         {{"typeCode", "1"}, {"fwStatus", "3073"}, {"gasGaugeStatus", "0"}},
         kHeader + "BatteryType: Halbex\n" + kElectrical + kOperational +
             with(with(with(kFirmwareClear, "Battery Pack Missing", "Yes"), "Battery Replacement required", "Yes"),
                  "Remaining Capacity Low", "Yes") +
             gasGaugeBlock("NNNNNNNNN") + kGasGaugeValues},
        {"plain pack, failure word, over charged only",
         {{"typeCode", "2"},
          {"fwStatus", "3073"},
          {"gasGaugeStatus", "32768"},
          {"chargerStatus", "2"},
          {"remainingMah", "900"},
          {"sohGood", "false"}},
         kHeader + "BatteryType: BBU\n" + kElectrical + kNonOperational +
             with(with(with(kFirmwareClear, "Battery Pack Missing", "Yes"), "Battery Replacement required", "Yes"),
                  "Remaining Capacity Low", "Yes") +
             gasGaugeBlock("NNNNNNNNY") + bbuValues},
        {"plain pack variant: gas gauge word in hexadecimal, unknown charger status",
         {{"typeCode", "2"},
          {"typeDetail", "1"},
          {"gasGaugeStatus", "32768"},
          {"chargerStatus", "7"},
          {"remainingMah", "900"},
          {"sohGood", "false"},
          {"fwStatus", "16"}},
         kHeader + "BatteryType: BBU\n" + kElectrical + kOperational +
             with(kFirmwareClear, "Charging Status", "Discharging") + "BBU GasGauge Status: 0x8000 \n" +
             with(bbuValues, "Charger Status", "Unknown")},
        {"pack with modes, first variant, failure word",
         {{"typeCode", "5"}, {"fwStatus", "215619"}},
         kHeader + "BatteryType: Halbex08\n" + kElectrical + kNonOperational +
             with(with(with(with(with(with(with(with(kFirmwareClear, "  Voltage ", "Low"), "Learn Cycle Active", "Yes"),
                                           "I2c Errors", "Yes"),
                                      "Battery Pack Missing", "Yes"),
                                 "Remaining Capacity Low", "Yes"),
                            "No space to cache offload", "Yes"),
                       "Cache Offload premium", "Yes"),
                  "Module microcode", "Yes") +
             "BBU GasGauge Status: 0x00a0 \n" + kGasGaugeValues},
        {"pack with modes, second variant: named by its design record, charging",
         {{"typeCode", "5"}, {"typeDetail", "1"}, {"fwStatus", "8"}},
         kHeader + "BatteryType: TBP-R4\n" + kElectrical + kOperational +
             with(kFirmwareClear, "Charging Status", "Charging") + "BBU GasGauge Status: 0x00a0 \n" + kGasGaugeValues},
        {"cache module",
         {{"typeCode", "6"},
          {"deviceName", "QZV-M1"},
          {"packEnergyJ", "291"},
          {"capacitance", "69"},
          {"reserveSpace", "12"},
          {"fwStatus", "8192"}},
         kHeader + "BatteryType: QZV-M1\n" + kElectrical + with(kFirmwareClear, "Transparent Learn", "Yes") +
             "BBU GasGauge Status: 0x4523 \n" +
             "  Pack energy             : 291 J \n  Capacitance             : 69 \n  Remaining reserve space : 12 \n\n"},
        {"unknown kind: its name runs on into the chemistry text, no values",
         {{"typeCode", "7"}, {"deviceName", "\"ABCDEFGH\""}},
         kHeader + "BatteryType: ABCDEFGHLION\n" + kElectrical + kFirmwareClear},
    };
    for (const StatusRow& row : rows) {
        // Initialises the simulator again in the same folder, so no field from the previous row
        // carries over; the default pack row, for one, follows a row with no battery. It must come
        // before battery(), whose settings it would otherwise wipe.
        SetUp();
        battery(row.battery);
        RunResult r = run({"-AdpBbuCmd", "-GetBbuStatus", "-a0"});
        // The row name is streamed into the failure message because all rows share this one
        // assertion.
        EXPECT_EQ(screen(row.body, 0), r.out) << row.name;
        EXPECT_EQ(0, r.code) << row.name;
    }
}

// The status display needs the design record as well as the status record, and prints its header
// only once both are read, so the failure line stands alone. The firmware answers 3 but the tool
// exits with 1, unlike the capacity display, which passes the firmware status on.
TEST_F(BbuTest, StatusReadFailuresPrintOnlyTheirLine) {
    const struct {
        const char* opcode;
        const char* text;
    } rows[] = {
        {"0x05010000", "Adapter 0: Get BBU Status Failed.\n"},
        {"0x05030000", "Adapter 0: Get BBU Design Info Failed.\n"},
    };
    for (const auto& row : rows) {
        SetUp();
        // The processor's own type read comes first; the status read is answered from it.
        fault(row.opcode, "3", "always");
        RunResult r = run({"-AdpBbuCmd", "-GetBbuStatus", "-a0"});
        EXPECT_EQ(screen(row.text, 1), r.out) << row.opcode;
    }
}

// The complete display on the default pack, byte for byte, reading each record once.
TEST_F(BbuTest, CompleteInformationOnTheDefaultPack) {
    // With no subcommand the tool runs status, charge time, capacity, design and properties in
    // that order; the expected body joins them the same way, starting with the text of the default
    // status row.
    RunResult r = run({"-AdpBbuCmd", "-a0"});
    const std::string body =
        kHeader + "BatteryType: Torvix3\n" + kElectrical + kOperational + kFirmwareClear + gasGaugeBlock("NYNYNNNNN") +
        kGasGaugeValues +
        "\n  Battery backup charge time : 8 hours\n"
        "\nBBU Capacity Info for Adapter: 0\n\n"
        "  Relative State of Charge: 100 %\n  Absolute State of charge: 97 %\n"
        "  Remaining Capacity: 1180 mAh\n  Full Charge Capacity: 1180 mAh\n"
        "  Run time to empty: Battery is not being discharged.  \n"
        "  Average time to empty: Battery is not being discharged.  \n"
        "  Estimated Time to full recharge: Battery is not being charged.  \n"
        "  Cycle Count: 12\n"
        "Max Error = 2 %\nRemaining Capacity Alarm = 120 mAh\nRemining Time Alarm = 10 Min\n"
        "\nBBU Design Info for Adapter: 0\n\n"
        "  Date of Manufacture: 05/11, 2025\n  Design Capacity: 1215 mAh\n  Design Voltage: 3700 mV\n"
        "  Specification Info: 33\n  Serial Number: 6142\n  Pack Stat Configuration: 0x2801\n"
        "  Manufacture Name: Tessmark\n  Device Name: TBP-R4\n  Device Chemistry: LION\n"
        "  Battery FRU: N/A\n"
        "  Transparent Learn = 0\n  App Data = 0\n"
        "\nBBU Properties for Adapter: 0\n\n"
        "  Auto Learn Period: 28 Days\n  Next Learn time: Jan 12 2026 09:00:00  \n"
        "  Learn Delay Interval:0 Hours\n  Auto-Learn Mode: Enabled\n";
    EXPECT_EQ(screen(body, 0), r.out);
    EXPECT_EQ(0, r.code);
    // The status and design records serve several parts of the display, so a count of one shows
    // that they are read once and shared. The refused manufacturing record counts too, as it is
    // requested but not retried. The count covers the whole trace, so this test makes a single
    // run.
    for (const char* opcode : {"0x05010000", "0x05020000", "0x05030000", "0x05050100", "0x010E0302"})
        EXPECT_EQ(1u, requests(opcode).size()) << opcode;
}

// The complete display leaves out the capacity of a cache module and goes on past
// failing parts with exit code 0.
TEST_F(BbuTest, CompleteInformationSkipsAndSurvivesParts) {
    // Type 6 is the cache module; transparentLearn is set so that the properties part has a
    // different learn mode to show.
    battery({{"typeCode", "6"}, {"deviceName", "QZV-M1"}, {"transparentLearn", "true"}});
    RunResult r = run({"-AdpBbuCmd", "-a0"});
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(std::string::npos, r.out.find("BBU Capacity Info")) << r.out;
    // An empty trace for the capacity opcode proves that the part was skipped, not tried and
    // failed.
    EXPECT_TRUE(requests("0x05020000").empty());
    // The unindented date line right after the heading is the cache module's own design layout;
    // other packs indent it by two spaces.
    EXPECT_NE(std::string::npos, r.out.find("\nBBU Design Info for Adapter: 0\n\nDate of Manufacture: 05/11, 2025\n"));
    // With transparentLearn set the mode reads Transparent, where the default pack reads Enabled.
    EXPECT_NE(std::string::npos, r.out.find("  Auto-Learn Mode: Transparent\n"));

    // Back to the default pack before the second case, so that its only change is the missing
    // battery.
    SetUp();
    battery({{"present", "false"}});
    r = run({"-AdpBbuCmd", "-a0"});
    // Without a battery the design read still succeeds and yields zeros and empty texts, while
    // capacity and properties fail and leave one line each. The exit code stays 0, although the
    // capacity display run by itself exits with 0x22 here.
    EXPECT_EQ(screen(kHeader + "BatteryType: No Battery\n"
                               "\n  Battery backup charge time : 0 hours\n"
                               "Adapter 0: Get BBU Capacity Info Failed.\n"
                               "\nBBU Design Info for Adapter: 0\n\n"
                               "  Date of Manufacture: 00/00, 0000\n  Design Capacity: 0 mAh\n"
                               "  Design Voltage: 0 mV\n  Specification Info: 0\n  Serial Number: 0\n"
                               "  Pack Stat Configuration: 0x0000\n  Manufacture Name: \n  Device Name: \n"
                               "  Device Chemistry: \n  Battery FRU: N/A\n  Transparent Learn = 0\n  App Data = 0\n"
                               "Adapter 0: Get BBU Properties Failed.\n",
                     0),
              r.out);
    EXPECT_EQ(0, r.code);
}

TEST_F(BbuTest, ChargeTimeLine) {
    // The hours are capped at 48: 48 prints as it is and 49 becomes "48 hours +". Zero prints "0
    // hours", except on oemId 6, where it becomes N/A; 12 on the same OEM prints normally, so only
    // zero is special there.
    const struct {
        const char* hours;
        const char* oem;
        const char* line;
    } rows[] = {
        {"48", "0", "48 hours"}, {"49", "0", "48 hours +"}, {"0", "0", "0 hours"},
        {"0", "6", "N/A"},       {"12", "6", "12 hours"},
    };
    for (const auto& row : rows) {
        SetUp();
        battery({{"chargeTimeHours", row.hours}});
        set("/controllers/0/oem/oemId", row.oem);
        RunResult r = run({"-AdpBbuCmd", "-a0"});
        // The line breaks on both sides pin the whole line; without the trailing ones, "48 hours"
        // would also match inside "48 hours +".
        EXPECT_NE(std::string::npos, r.out.find(std::string("\n\n  Battery backup charge time : ") + row.line + "\n\n"))
            << row.hours << " " << row.oem << "\n"
            << r.out;
    }
}

// Only the three times vary; the other lines hold the default pack's values. A space is added
// after each time, so the "not being discharged" texts, which end in a space of their own, come
// out with two, and an empty time leaves just the spaces.
std::string capacityBlock(const std::string& run, const std::string& average, const std::string& full) {
    return "\nBBU Capacity Info for Adapter: 0\n\n"
           "  Relative State of Charge: 100 %\n  Absolute State of charge: 97 %\n"
           "  Remaining Capacity: 1180 mAh\n  Full Charge Capacity: 1180 mAh\n"
           "  Run time to empty: " +
           run + " \n  Average time to empty: " + average + " \n  Estimated Time to full recharge: " + full +
           " \n  Cycle Count: 12\n";
}

// Kept out of capacityBlock because packs with modes (typeCode 5) do not print these lines.
const std::string kAlarmLines = "Max Error = 2 %\nRemaining Capacity Alarm = 120 mAh\nRemining Time Alarm = 10 Min\n";

TEST_F(BbuTest, CapacityDisplay) {
    // Minutes are split into days, hours and minutes, and zero parts are dropped: 1500 is 1440 +
    // 60, giving "1 Day, 1 Hour, " with its comma left at the end; 65534 is 45 * 1440 + 12 * 60 +
    // 14. A count of 0 prints nothing, except that time to full on oemId 6 prints N/A. Fields a
    // row leaves alone print the "not being" texts.
    const struct {
        const char* name;
        Fields battery;
        const char* oem;
        std::string body;
    } rows[] = {
        {"days and hours, hours and minutes, nothing",
         {{"runTimeToEmptyMin", "1500"}, {"averageTimeToEmptyMin", "61"}, {"averageTimeToFullMin", "0"}},
         "0",
         capacityBlock("1 Day, 1 Hour, ", "1 Hour, 1 Min.", "") + kAlarmLines},
        {"the longest count",
         {{"runTimeToEmptyMin", "65534"}},
         "0",
         capacityBlock("45 Day, 12 Hour, 14 Min.", "Battery is not being discharged. ",
                       "Battery is not being charged. ") +
             kAlarmLines},
        {"time to full 0 on OEM 6",
         {{"averageTimeToFullMin", "0"}},
         "6",
         capacityBlock("Battery is not being discharged. ", "Battery is not being discharged. ", "N/A ") + kAlarmLines},
        {"time to full on OEM 6",
         {{"averageTimeToFullMin", "90"}},
         "6",
         capacityBlock("Battery is not being discharged. ", "Battery is not being discharged. ", "1 Hour, 30 Min.") +
             kAlarmLines},
        {"pack with modes: no alarm lines",
         {{"typeCode", "5"}},
         "0",
         capacityBlock("Battery is not being discharged. ", "Battery is not being discharged. ",
                       "Battery is not being charged. ")},
    };
    for (const auto& row : rows) {
        SetUp();
        battery(row.battery);
        set("/controllers/0/oem/oemId", row.oem);
        RunResult r = run({"-AdpBbuCmd", "-GetBbuCapacityInfo", "-a0"});
        EXPECT_EQ(screen(row.body, 0), r.out) << row.name;
    }
}

// A failed read ends the capacity display with the firmware status as exit code.
TEST_F(BbuTest, CapacityFailuresReturnTheFirmwareStatus) {
    RunResult r;
    // No fault is set for the capacity read: the simulator itself answers it with 0x22 when the
    // battery is absent.
    battery({{"present", "false"}});
    r = run({"-AdpBbuCmd", "-GetBbuCapacityInfo", "-a0"});
    EXPECT_EQ(screen("Adapter 0: Get BBU Capacity Info Failed.\n", 0x22), r.out);
    EXPECT_EQ(0x22, r.code);

    // Restores the battery, so that the next failure can come only from the faulted status read.
    // That read precedes the capacity read, and its status 4 becomes the exit code.
    SetUp();
    fault("0x05010000", "4", "always");
    r = run({"-AdpBbuCmd", "-GetBbuCapacityInfo", "-a0"});
    EXPECT_EQ(screen("Adapter 0: Get BBU Status Failed.\n", 4), r.out);
    EXPECT_EQ(4, r.code);
}

TEST_F(BbuTest, DesignDisplay) {
    // The date prints as month/day, year. Shared by the pack rows only, as the cache module has
    // other units, no indent and fewer lines.
    const std::string packHead =
        "\nBBU Design Info for Adapter: 0\n\n"
        "  Date of Manufacture: 05/11, 2025\n  Design Capacity: 1215 mAh\n  Design Voltage: 3700 mV\n"
        "  Specification Info: 33\n  Serial Number: 6142\n  Pack Stat Configuration: 0x2801\n";
    // The first row shows the field widths: 12 characters of manufacturer, 8 of device name, 5 of
    // chemistry and 8 of module version, whose line appears only when one is set. 4095, 15 and 31
    // are the largest values of 12, 4 and 5 bits; month 15 shows that the date is not checked.
    // Both FRU lines of the cache module read N/A because the fixture refuses the manufacturing
    // record.
    const struct {
        const char* name;
        Fields battery;
        std::string body;
    } rows[] = {
        {"long texts are cut to their fields, module version shown",
         {{"manufacturer", "\"Tessmark Power Cells\""},
          {"deviceName", "\"TBP-R4-LONGNAME\""},
          {"chemistry", "LIPOLYMER"},
          {"moduleVersion", "\"2.10.07-build\""},
          {"appData", "7"},
          {"transparentLearn", "true"}},
         packHead + "  Manufacture Name: Tessmark Pow\n  Device Name: TBP-R4-L\n  Device Chemistry: LIPOL\n"
                    "  Battery FRU: N/A\nModule Version = 2.10.07-\n  Transparent Learn = 1\n  App Data = 7\n"},
        {"cache module: joules and the module's FRU line",
         {{"typeCode", "6"}, {"designCapacity", "288"}, {"deviceName", "QZV-M1"}, {"chemistry", "SCAP"}},
         "\nBBU Design Info for Adapter: 0\n\nDate of Manufacture: 05/11, 2025\nDesign Capacity: 288 J\n"
         "Design Voltage: 3700 mV\nSerial Number: 6142\nManufacture Name: Tessmark\nDevice Name: QZV-M1\n"
         "Device Chemistry: SCAP\nBattery FRU: N/A\nQZV FRU: N/A\n  Transparent Learn = 0\n  App Data = 0\n"},
        {"date fields printed as they are",
         {{"manufactureDate", "\"4095/15/31\""}},
         with(packHead, "Date of Manufacture", "15/31, 4095") +
             "  Manufacture Name: Tessmark\n  Device Name: TBP-R4\n  Device Chemistry: LION\n"
             "  Battery FRU: N/A\n  Transparent Learn = 0\n  App Data = 0\n"},
    };
    for (const auto& row : rows) {
        SetUp();
        battery(row.battery);
        RunResult r = run({"-AdpBbuCmd", "-GetBbuDesignInfo", "-a0"});
        EXPECT_EQ(screen(row.body, 0), r.out) << row.name;
    }

    // A missing battery alone would give a display of zeros with exit code 0, so it is the fault
    // on the design read that produces this line. The firmware status 3 is not passed on; the exit
    // code is 1.
    SetUp();
    battery({{"present", "false"}});
    fault("0x05030000", "3", "always");
    RunResult r = run({"-AdpBbuCmd", "-GetBbuDesignInfo", "-a0"});
    EXPECT_EQ(screen("Adapter 0: Get BBU Design Info Failed.\n", 1), r.out);

    SetUp();
    // The design display reads the status record too, and words that failure "Status Info Failed",
    // where the status and capacity displays say "Status Failed".
    fault("0x05010000", "3", "always");
    r = run({"-AdpBbuCmd", "-GetBbuDesignInfo", "-a0"});
    EXPECT_EQ(screen("Adapter 0: Get BBU Status Info Failed.\n", 1), r.out);
}

TEST_F(BbuTest, AllAdaptersEachShowTheirOwnBattery) {
    // Replaces the single controller made by SetUp with two, which is why the fixture's fault is
    // set again afterwards.
    RunResult r = runQuarnsim(dir_, {"init", "--controllers", "2", "--drives", "0"});
    ASSERT_EQ(0, r.code);
    fault("0x010E0302", "2", "always");
    // Only controller 1 is changed. Two different types on the screen show that each adapter's
    // display reads its own battery and not the first one's.
    battery({{"typeCode", "2"}}, 1);
    r = run({"-AdpBbuCmd", "-GetBbuStatus", "-aALL"});
    // Searches for each header together with its type line, which ties the type to the right
    // adapter without spelling out both full displays.
    EXPECT_NE(std::string::npos, r.out.find("BBU status for Adapter: 0\n\nBatteryType: Torvix3\n"));
    EXPECT_NE(std::string::npos, r.out.find("BBU status for Adapter: 1\n\nBatteryType: BBU\n"));
    EXPECT_EQ(0, r.code);
}

}  // namespace
}  // namespace bbu_display_test
}  // namespace bbu
