// Adapter properties end to end over the whole property table: each property is set
// to a valid value and read back, and meets one refusal that changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace adpprop_table_test {

namespace {

// Stands in front of every expected output below, of refusals as well as successes, because the
// whole output is compared.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kParseFailed = "Failed to parse command. Use -h option for usage.\n";
const std::string kSetFailed = "Adapter 0: Failed to Set Adapter Properties.\n";

// Gives the last line of a run, with at least two lower-case hex digits: 1 becomes "Exit Code:
// 0x01" and 0x22 becomes "Exit Code: 0x22". The newline in front leaves a blank line after the
// text before it, which ends in a newline of its own.
std::string exitLine(int code) {
    // The fixed text takes 14 characters, an int at most 8 hex digits, then come the newline and
    // the terminator: 24 bytes, so 32 cannot be cut short.
    char buf[32];
    snprintf(buf, sizeof buf, "\nExit Code: 0x%.2x\n", code);
    return buf;
}

// The text goes in as it stands, blanks included. "Enable Spin Down of Unconfigured Drives : "
// ends in a blank, so the expected line has two blanks between the colon and "success.", and
// trimming the table entry would break the comparison.
std::string success(const std::string& text) { return "Adapter 0: Set " + text + " success.\n"; }

using Args = std::vector<std::string>;

// Describes one command that must fail. It runs on a system of its own, where the row's valid set
// has never been made.
struct Refusal {
    Args setup;  // quarnsim arguments; empty: none
    // The whole command except the adapter, with -AdpSetProp or -AdpGetProp included, unlike the
    // set and get of a row. This lets a refusal test either direction: the -SpinUpEncDelay and
    // -ENABLEEUG rows refuse a get.
    Args args;
    // What is printed between the accepted prefix and the exit line. A refusal of several lines is
    // written here in full, each with its newline.
    std::string out;
    // Checked twice, once as the number printed in the exit line and once as the exit code of the
    // process.
    int code;
};

// Ties the arguments of a set to two different texts: the success line of the set and the line a
// later get prints. The wording often differs between them, as in "Spin up delay to 12" and
// "Spinup Drive Delay = 12s", so neither can be derived from the other.
struct PropertyRow {
    Args set;           // -AdpSetProp arguments before -a0
    std::string text;   // the success text
    Args get;           // -AdpGetProp arguments before -a0
    std::string shown;  // what the get prints afterwards
    Refusal refusal;
    // Comes last and has a default so that rows without a precondition can leave it out. It
    // prepares the valid set only; the refusal half never runs it. The -DisableLdPS and -enblPI
    // rows build on that: the same command succeeds with the setup and is refused without it.
    Args setup = {};  // quarnsim arguments the valid set needs
};

// Takes the list by value and appends to the copy, so a refusal's arguments in the table stay as
// written. The adapter has to be the last argument, after all values of the option.
Args with(Args a, const std::string& adapter = "-a0") {
    a.push_back(adapter);
    return a;
}

// Returns the printed text below the pointer without parsing it. Two calls can then be compared as
// strings, which covers all properties at once.
std::string show(const TempDir& dir, const std::string& pointer) {
    RunResult r = runQuarnsim(dir, {"show", pointer});
    return r.out;
}

// This setup and the two after it switch off a capability under info, not a property. A command
// with valid arguments then gets past the parser and is refused for lack of support, which an
// out-of-range value could not show.
const Args kNoSpinDown = {"set", "/controllers/0/info/spinDown", "false"};
const Args kNoPowerSaving = {"set", "/controllers/0/info/powerSaving", "false"};
const Args kNoEmergencySpares = {"set", "/controllers/0/info/emergencySpareInfo", "false"};
// Used by the -NCQDsbl and -AutoEnhancedImportEnbl rows, whose options take no value, so there is
// no bad number to refuse. The fault answers 3, yet both rows expect exit code 1. The -DPMenable
// row differs: its fault answers 4 and the run ends with 4.
const Args kPropertiesWriteFails = {"fault", "0x01020200", "3", "always"};

// Two lines, the reason and then the general failure line, with a blank line in front. It is built
// from kSetFailed at start-up, so it has to stay below that constant: within one source file such
// objects are initialised in the order of their definitions.
const std::string kSpinDownUnsupported = "\nAdapter 0: Spin Down of UnConfigured drive option is not supported.\n" +
                                         kSetFailed;
// The whole refusal: no adapter number and no kSetFailed line follow, unlike the spin-down text
// above. The same text is expected from a set and from a get.
const std::string kNoPowerSavingText = "Adapter does not support Power savings on logical drives.\n";
const std::string kNoEmergencyText = "Adapter does not support Emergency Spare.\n";

// Each row runs in two halves on separate systems: first the valid set and the get that reads it
// back, then the refusal. To add a property, add a row whose refusal fails for one reason only, so
// that the expected text shows which check answered.
TEST(AdpPropTable, EachPropertyIsSetReadBackAndRefused) {
    // Most numeric options are refused by the parser, one step above the allowed range or further.
    // -SpinupDriveCount accepts 255 and refuses 256, -PredFailPollInterval refuses 65536. The
    // limit of -SpinDownTime is checked later and has its own text: 1440 is accepted, while 1441
    // gives the SpinDown message followed by kSetFailed.
    const std::string parseFailed = kParseFailed;
    // The shown text may be a translation of the value: -CoercionMode 2 reads back as "1GB", and
    // -DisableLdPS with -time 90 as "1:30", one hour and 30 minutes. In some rows 1 means off, as
    // for -LoadBalanceMode, where it reads "Disabled". Some options are read under another name,
    // such as -NCQDsbl through -NCQDsply. Odd blanks and spellings in the texts are part of what
    // is compared.
    const PropertyRow rows[] = {
        {{"-EnableJBOD", "1"},
         "JBOD to Enable",
         {"-EnableJBOD"},
         "Adapter 0: JBOD: Enabled\n",
         {{}, {"-AdpSetProp", "-EnableJBOD", "2"}, parseFailed, 1}},
        {{"-RebuildRate", "55"},
         "rebuild rate to 55%",
         {"-RebuildRate"},
         "Adapter 0: Rebuild Rate = 55%\n",
         {{}, {"-AdpSetProp", "-RebuildRate", "101"}, parseFailed, 1}},
        {{"-PatrolReadRate", "40"},
         "Patrol Read Rate to 40%",
         {"-PatrolReadRate"},
         "Adapter 0: Patrol Read Rate = 40%\n",
         {{}, {"-AdpSetProp", "-PatrolReadRate", "101"}, parseFailed, 1}},
        {{"-BgiRate", "100"},
         "BGI Rate to 100%",
         {"-BgiRate"},
         "Adapter 0: BGI Rate = 100%\n",
         {{}, {"-AdpSetProp", "-BgiRate", "200"}, parseFailed, 1}},
        {{"-CCRate", "0"},
         "Check consistency rate to 0%",
         {"-CCRate"},
         "Adapter 0: Check Consistency Rate = 0%\n",
         {{}, {"-AdpSetProp", "-CCRate", "101"}, parseFailed, 1}},
        {{"-ReconRate", "45"},
         "Reconstruction Rate to 45%",
         {"-ReconRate"},
         "Adapter 0: Reconstruction Rate = 45%\n",
         {{}, {"-AdpSetProp", "-ReconRate", "101"}, parseFailed, 1}},
        {{"-SpinupDriveCount", "255"},
         "Spin up Drive Count to 255",
         {"-SpinupDriveCount"},
         "Adapter 0: Spinup Drive Count = 255\n",
         {{}, {"-AdpSetProp", "-SpinupDriveCount", "256"}, parseFailed, 1}},
        {{"-SpinupDelay", "12"},
         "Spin up delay to 12",
         {"-SpinupDelay"},
         "Adapter 0: Spinup Drive Delay = 12s\n",
         {{}, {"-AdpSetProp", "-SpinupDelay", "300"}, parseFailed, 1}},
        {{"-CoercionMode", "2"},
         "Coercion Mode to 2",
         {"-CoercionMode"},
         "Adapter 0: Coercion Mode : 1GB\n",
         {{}, {"-AdpSetProp", "-CoercionMode", "3"}, parseFailed, 1}},
        {{"-PredFailPollInterval", "600"},
         "Predictive Fail Poll Interval to 600 Seconds",
         {"-PredFailPollInterval"},
         "Adapter 0: Predictive Fail Poll Interval = 600s\n",
         {{}, {"-AdpSetProp", "-PredFailPollInterval", "65536"}, parseFailed, 1}},
        // The controller reports no cluster support: the setting may only be turned off.
        {{"-ClusterEnable", "0"},
         "cluster to Disable",
         {"-ClusterEnable"},
         "Adapter 0: Cluster : Disabled\n",
         {{}, {"-AdpSetProp", "-ClusterEnable", "2"}, parseFailed, 1}},
        {{"-CacheFlushInterval", "10"},
         "Cache Flash Interval to 10",
         {"-CacheFlushInterval"},
         "Adapter 0: Cache Flush Interval = 10s\n",
         {{}, {"-AdpSetProp", "-CacheFlushInterval", "256"}, parseFailed, 1}},
        {{"-BatWarnDsbl", "1"},
         "Battery Warning to Disable",
         {"-BatWarnDsbl"},
         "Adapter 0: Battery Warning : Disabled\n",
         {{}, {"-AdpSetProp", "-BatWarnDsbl", "2"}, parseFailed, 1}},
        {{"-EccBucketSize", "20"},
         "Ecc Bucket size to 20",
         {"-EccBucketSize"},
         "Adapter 0: Ecc Bucket Size : 20\n",
         {{}, {"-AdpSetProp", "-EccBucketSize", "256"}, parseFailed, 1}},
        {{"-EccBucketLeakRate", "720"},
         "Ecc Bucket leak rate to 720minutes",
         {"-EccBucketLeakRate"},
         "Adapter 0: Ecc Bucket Leak Rate: 720minutes\n",
         {{}, {"-AdpSetProp", "-EccBucketLeakRate", "65536"}, parseFailed, 1}},
        {{"-AbortCCOnError", "1"},
         "Abort CC On Error to Enable",
         {"-AbortCCOnError"},
         "Adapter 0: Abort CC on Error : 1.\n",
         {{}, {"-AdpSetProp", "-AbortCCOnError", "2"}, parseFailed, 1}},
        {{"-AutoDetectBackPlaneDsbl", "3"},
         "AutoDetect Backplane Disabled to : 3",
         {"-AutoDetectBackPlaneDsbl"},
         "Adapter 0: AutoDetect BackPlane Disabled : SGPIO/i2c SEP.\n",
         {{}, {"-AdpSetProp", "-AutoDetectBackPlaneDsbl", "4"}, parseFailed, 1}},
        {{"-NCQDsbl"},
         "NCQ to Disabled",
         {"-NCQDsply"},
         "Adapter 0: NCQ Status is Disabled\n",
         {kPropertiesWriteFails, {"-AdpSetProp", "-NCQDsbl"}, kSetFailed, 1}},
        {{"-DisableOCR", "1"},
         "Online Controller Reset Disabled",
         {"-DisableOCR"},
         "Adapter 0: Online Controller Reset : Disabled.\n",
         {{}, {"-AdpSetProp", "-DisableOCR", "2"}, parseFailed, 1}},
        {{"-BootWithPinnedCache", "1"},
         "Boot with Pinned Cache Enabled",
         {"-BootWithPinnedCache"},
         "Adapter 0: Boot with Pinned Cache : Enabled.\n",
         {{}, {"-AdpSetProp", "-BootWithPinnedCache", "2"}, parseFailed, 1}},
        // The controller without an alarm refuses the alarm commands with 0x22.
        {{"-AlarmDsbl"},
         "alarm to Disabled",
         {"-AlarmDsply"},
         "Adapter 0: Alarm Status is Disabled\n",
         {{"set", "/controllers/0/info/alarmPresent", "false"}, {"-AdpSetProp", "-AlarmEnbl"}, kSetFailed, 0x22}},
        {{"-AutoEnhancedImportEnbl"},
         "Auto Enhanced Import to Enable",
         {"-AutoEnhancedImportDsply"},
         "Adapter 0:Auto Enhanced Import is Enabled\n",
         {kPropertiesWriteFails, {"-AdpSetProp", "-AutoEnhancedImportDsbl"}, kSetFailed, 1}},
        {{"-RstrHotSpareOnInsert", "1"},
         "Restore Hot Spare on Insertion is Enabled",
         {"-RstrHotSpareOnInsert"},
         "Adapter 0: Restore Hot Spare on Insertion : Enabled.\n",
         {{}, {"-AdpSetProp", "-RstrHotSpareOnInsert", "2"}, parseFailed, 1}},
        {{"-SSDSMARTCpyBkEnbl", "1"},
         "Copyback on SMART error for SSD device is Enable",
         {"-SSDSMARTCpyBkEnbl"},
         "Adapter 0: Copyback on SMART error for SSD device: Enabled\n",
         {{}, {"-AdpSetProp", "-SSDSMARTCpyBkEnbl", "2"}, parseFailed, 1}},
        {{"-EnblSpinDownUnConfigDrvs", "1"},
         "Enable Spin Down of Unconfigured Drives : ",
         {"-EnblSpinDownUnConfigDrvs"},
         "Adapter 0: Spin Down of UnConfigured Drives: Enabled\n",
         {kNoSpinDown, {"-AdpSetProp", "-EnblSpinDownUnConfigDrvs", "1"}, kSpinDownUnsupported, 1}},
        {{"-MaintainPdFailHistoryEnbl", "0"},
         "Maintain PD Fail History is Disable",
         {"-MaintainPdFailHistoryEnbl"},
         "Adapter 0: Maintain PD Fail History is: Disabled\n",
         {{}, {"-AdpSetProp", "-MaintainPdFailHistoryEnbl", "2"}, parseFailed, 1}},
        {{"-PrCorrectUncfgdAreas", "0"},
         "PR Correct Unconfigured Areas to Disable",
         {"-PrCorrectUncfgdAreas"},
         "Adapter 0: PR Correct Unconfigured Areas: Disabled\n",
         {{}, {"-AdpSetProp", "-PrCorrectUncfgdAreas", "2"}, parseFailed, 1}},
        {{"-DsblSpinDownHSP", "1"},
         "Disable spin Down of Hot Spares : ",
         {"-DsblSpinDownHSP"},
         "Adapter 0: Spin Down of Hot Spares: Disabled\n",
         {kNoSpinDown, {"-AdpSetProp", "-DsblSpinDownHSP", "1"}, kSpinDownUnsupported, 1}},
        {{"-SpinDownTime", "1440"},
         "SpinDown time: 1440 minutes",
         {"-SpinDownTime"},
         "Adapter 0: Spin Down time is: 1440 Minutes\n",
         {{},
          {"-AdpSetProp", "-SpinDownTime", "1441"},
          "SpinDown time value should be less than 1440 Minutes\n" + kSetFailed,
          1}},
        {{"-ExposeEnclDevicesEnbl", "0"},
         "Expose Enclosure Devices to Disable",
         {"-ExposeEnclDevicesEnbl"},
         "Adapter 0: Expose Enclosure Devices is: Disabled\n",
         {{}, {"-AdpSetProp", "-ExposeEnclDevicesEnbl", "2"}, parseFailed, 1}},
        // Any number passes the parser; the controller refuses more than 100 percent.
        {{"-DefaultViewSpace", "20%"},
         "Default View Space to 20 Percent",
         {"-DefaultViewSpace"},
         "Adapter 0: Default View space is 20 percent\n",
         {{}, {"-AdpSetProp", "-DefaultViewSpace", "101%"}, kSetFailed, 1}},
        {{"-AutoSnapshotSpace", "15%"},
         "Auto Snapshot Space to 15 Percent",
         {"-AutoSnapshotSpace"},
         "Adapter 0: Auto Snapshot space is 15 percent\n",
         {{}, {"-AdpSetProp", "-AutoSnapshotSpace", "150%"}, kSetFailed, 1}},
        {{"-DefaultSnapshotSpace", "30%"},
         "Default Snapshot Space to 30 Percent",
         {"-DefaultSnapshotSpace"},
         "Adapter 0: Default Snapshot space is 30 percent\n",
         {{}, {"-AdpSetProp", "-DefaultSnapshotSpace", "101%"}, kSetFailed, 1}},
        {{"-UseDiskActivityforLocate", "1"},
         "Use Disk Activity For Locate to Enabled",
         {"-UseDiskActivityforLocate"},
         "Adapter 0: Use disk activity for locate : Enabled \n",
         {{}, {"-AdpSetProp", "-UseDiskActivityforLocate", "2"}, parseFailed, 1}},
        {{"-CopyBackDsbl", "1"},
         "CopyBack to Disable",
         {"-CopyBackDsbl"},
         "Adapter 0: Copyback: Disabled\n",
         {{}, {"-AdpSetProp", "-CopyBackDsbl", "2"}, parseFailed, 1}},
        {{"-SMARTCpyBkEnbl", "1"},
         "Copyback on SMART error is Enable",
         {"-SMARTCpyBkEnbl"},
         "Adapter 0: Copyback on SMART error: Enabled\n",
         {{}, {"-AdpSetProp", "-SMARTCpyBkEnbl", "2"}, parseFailed, 1}},
        {{"-LoadBalanceMode", "1"},
         "Load Balance Mode to Disable",
         {"-LoadBalanceMode"},
         "Adapter 0: Load Balance Mode: Disabled\n",
         {{}, {"-AdpSetProp", "-LoadBalanceMode", "2"}, parseFailed, 1}},
        {{"-UseFDEOnlyEncrypt", "1"},
         "Use FDE Only Encryption to Enable",
         {"-UseFDEOnlyEncrypt"},
         "Adapter 0: FDE Only Encryption: Enabled\n",
         {{}, {"-AdpSetProp", "-UseFDEOnlyEncrypt", "2"}, parseFailed, 1}},
        {{"-DefaultLdPSPolicy", "-Automatic"},
         "Default LD power savings policy to Automatic",
         {"-DefaultLdPSPolicy"},
         "\n Adapter 0: Default power savings policy : Automatic \n",
         {kNoPowerSaving, {"-AdpSetProp", "-DefaultLdPSPolicy", "-Automatic"}, kNoPowerSavingText, 1}},
        {{"-DisableLdPS", "-interval", "4", "-time", "90"},
         "Disable LD power saving schedule ",
         {"-DisableLdPsTime"},
         "\n Adapter 0: Power savings disabled time : 1:30 \n",
         {{},
          {"-AdpSetProp", "-DisableLdPS", "-interval", "4", "-time", "90"},
          "Failed to schedule disable power savings on the adapter.\n",
          1},
         {"set", "/controllers/0/manufacturing/powerSavingOptions", "64"}},
        {{"-SpinUpEncDrvCnt", "8"},
         "Spin up enclosure drive count to 8",
         {"-SpinUpEncDrvCnt"},
         "\n Adapter 0: Spin up enclosure drive count : 8 \n",
         {kNoPowerSaving, {"-AdpSetProp", "-SpinUpEncDrvCnt", "8"}, kNoPowerSavingText, 1}},
        {{"-SpinUpEncDelay", "3"},
         "Spin up enclosure delay to 3",
         {"-SpinUpEncDelay"},
         "\n Adapter 0: Spin up enclosure delay : 3 second(s) \n",
         {kNoPowerSaving, {"-AdpGetProp", "-SpinUpEncDelay"}, kNoPowerSavingText, 1}},
        {{"-DPMenable", "1"},
         "DPM is Enabled",
         {"-DPMenable"},
         "DPM is Enabled on Adapter 0.\n",
         {{"fault", "0x0A030000", "4", "always"}, {"-AdpSetProp", "-DPMenable", "1"}, kSetFailed, 4}},
        {{"-ENABLEEGHSP", "1"},
         "Emergency GHSP : Enabled",
         {"-ENABLEEGHSP"},
         "Emergency Global HSP: Enabled\n",
         {kNoEmergencySpares, {"-AdpSetProp", "-ENABLEEGHSP", "1"}, kNoEmergencyText, 1}},
        {{"-ENABLEEUG", "1"},
         "Emergency Unconfigured Good Spare : Enabled",
         {"-ENABLEEUG"},
         "Emergency UnConfigured Good HSP: Enabled\n",
         {kNoEmergencySpares, {"-AdpGetProp", "-ENABLEEUG"}, kNoEmergencyText, 1}},
        {{"-ENABLEESMARTER", "1"},
         "Emergency Spare for SMARTER : Enabled",
         {"-ENABLEESMARTER"},
         "Emergency Spare For SMARTer: Enabled\n",
         {kNoEmergencySpares, {"-AdpSetProp", "-ENABLEESMARTER", "1"}, kNoEmergencyText, 1}},
        {{"-PreventPIImport", "1"},
         "Prevent PI Import to Enable",
         {"-PreventPIImport"},
         "Adapter 0: Prevent foreign PI Import : Enabled\n",
         {{}, {"-AdpSetProp", "-PreventPIImport", "2"}, parseFailed, 1}},
        {{"-enblPI", "1"},
         "PI to Enable",
         {"-enblPI"},
         "Adapter 0: PI : Enabled\n",
         {{}, {"-AdpSetProp", "-enblPI", "1"}, "Adapter 0: PI is not supported.\n" + kSetFailed, 1},
         {"set", "/controllers/0/info/protectionInformation", "true"}},
        {{"-Perfmode", "1"},
         "Perf Mode :  1",
         {"-Perfmode"},
         "Perf Tuned Mode : Least Latency\n",
         {{"set", "/controllers/0/info/perfTuning", "false"},
          {"-AdpSetProp", "-Perfmode", "1"},
          "Fw Not Support Perf Tuning\n",
          1}},
        {{"-SupportSSDPatrolRead", "1"},
         "Patrol Read on SSD Devices is Enable",
         {"-SupportSSDPatrolRead"},
         "Adapter 0: Patrol Read on SSD Devices: Enabled\n",
         {{"set", "/controllers/0/info/ssdPatrolReadSupported", "false"},
          {"-AdpSetProp", "-SupportSSDPatrolRead", "1"},
          "\nAdapter 0: Operation not supported \n" + kSetFailed,
          1}},
        {{"-ForceSGPIO", "1"},
         "ForceSGPIO to Enable",
         {"-ForceSGPIO"},
         "Adapter 0: ForceSGPIO : Enabled\n",
         {{}, {"-AdpSetProp", "-ForceSGPIO", "2"}, parseFailed, 1}},
    };
    // No row sees the state of another, because each half makes its own directory. Rows can be
    // added, removed or reordered freely.
    for (const PropertyRow& row : rows) {
        // The option name marks which row failed, since the checks below share the same lines for
        // all rows. It needs at least one entry in set.
        SCOPED_TRACE(row.set[0]);
        {
            TempDir dir;
            if (!row.setup.empty()) {
                // A fatal check: if the precondition cannot be made, the set would fail for a
                // reason that has nothing to do with the property. It ends the whole test, so
                // later rows are not run.
                ASSERT_EQ(0, runQuarnsim(dir, row.setup).code);
            }
            // Puts the command in front of the row's arguments, and with() adds the adapter behind
            // them. The first rate row becomes -AdpSetProp -RebuildRate 55 -a0.
            Args set = {"-AdpSetProp"};
            set.insert(set.end(), row.set.begin(), row.set.end());
            RunResult r = runTarnix(dir, with(set));
            // The whole output is compared, so an extra warning fails the row too. For
            // -RebuildRate this is the prefix, "Adapter 0: Set rebuild rate to 55% success.", a
            // blank line and "Exit Code: 0x00".
            EXPECT_EQ(kAccepted + success(row.text) + exitLine(0), r.out);
            EXPECT_EQ(0, r.code);
            Args get = {"-AdpGetProp"};
            get.insert(get.end(), row.get.begin(), row.get.end());
            // A second process in the same directory, so the value has to come from the stored
            // state and not from the memory of the run that set it.
            r = runTarnix(dir, with(get));
            EXPECT_EQ(kAccepted + row.shown + exitLine(0), r.out);
            EXPECT_EQ(0, r.code);
        }
        {
            // A new system, so the value just set cannot influence the refusal and row.setup is
            // not in force.
            TempDir dir;
            const Refusal& no = row.refusal;
            ASSERT_EQ(0, runQuarnsim(dir, {"show"}).code);  // the default system
            if (!no.setup.empty()) {
                ASSERT_EQ(0, runQuarnsim(dir, no.setup).code);
            }
            // Taken after the refusal's setup and before the command, so a difference found later
            // can only come from the command itself.
            std::string before = show(dir, "/controllers/0/properties");
            RunResult r = runTarnix(dir, with(no.args));
            // For the alarm row the code 0x22 is expected as "Exit Code: 0x22" here and as 34 in
            // the check that follows.
            EXPECT_EQ(kAccepted + no.out + exitLine(no.code), r.out);
            EXPECT_EQ(no.code, r.code);
            // Compares all properties, not just the one named, so a refused command that altered a
            // neighbouring field fails as well. In the rows that refuse a get it shows that
            // reading has no side effect.
            EXPECT_EQ(before, show(dir, "/controllers/0/properties")) << "a refusal changed the properties";
        }
    }
}

}  // namespace

}  // namespace adpprop_table_test
