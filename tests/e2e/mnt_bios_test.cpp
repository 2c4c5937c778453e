// BIOS, boot drive and automatic rebuild commands end to end: each option's success,
// its refusals and the state the family's own display shows afterwards.
#include "tests/e2e/mnt_fixture.h"

namespace mnt_bios_test {

namespace {

using mnt::Case;
using mnt::kRefused;

// Runs the tool's commands against a simulated controller and compares the printed text and exit
// code of each case. The fixtures here add nothing to the shared one; a test changes the simulated
// state with edit() or configure(), makes firmware requests fail with fault(), and then reads back
// the stored state with controller() and the requests made with requests(). Cases in one list act
// on the same controller, so most depend on what the cases before them left behind and cannot be
// reordered freely.
class AdpBios : public mnt::MntTest {};

TEST_F(AdpBios, OptionsAndDisplay) {
    // Expected both before the first change and after the last one, so the list has to undo all
    // three settings: BIOS state, error handling and auto select.
    const std::string shownDefault =
        "BIOS on Adapter 0 is Enabled.\n    BIOS will Stop on error.\nAuto select Boot on Adapter 0 is Disabled.\n";
    const std::string shownChanged =
        "BIOS on Adapter 0 is Disabled.\n    BIOS will Bypass error.\nAuto select Boot on Adapter 0 is Enabled.\n";
    // Order carries part of the proof. After "two options" is refused, "enable" must answer "is
    // Enabled" and not "is Already Enabled", which shows that the refused line did not act on its
    // leading -Enbl. Repeating an option that is already in force still exits with 0; just the
    // wording changes.
    runCases({
        {"default display", {"-AdpBIOS", "-Dsply", "-a0"}, shownDefault, 0},
        {"enable while enabled", {"-AdpBIOS", "-Enbl", "-a0"}, "BIOS is Already Enabled on Adapter 0.\n", 0},
        {"disable", {"-AdpBIOS", "-Dsbl", "-a0"}, "BIOS is Disabled on Adapter 0.\n", 0},
        {"disable again", {"-AdpBIOS", "-Dsbl", "-a0"}, "BIOS is Already Disabled on Adapter 0.\n", 0},
        {"stop on error while set", {"-AdpBIOS", "-SOE", "-a0"}, "BIOS is Already Stop On Error on Adapter 0.\n", 0},
        {"bypass errors", {"-AdpBIOS", "-BE", "-a0"}, "BIOS is set to Bypass Error on Adapter 0.\n", 0},
        {"auto select on",
         {"-AdpBIOS", "-EnblAutoSelectBootLd", "-a0"},
         "Auto Select Boot is Enabled on Adapter 0.\n",
         0},
        {"auto select on again",
         {"-AdpBIOS", "-EnblAutoSelectBootLd", "-a0"},
         "Auto select Boot is already Enabled on Adapter 0.\n",
         0},
        {"changed display", {"-AdpBIOS", "-Dsply", "-a0"}, shownChanged, 0},
        {"two options", {"-AdpBIOS", "-Enbl", "-Dsbl", "-a0"}, mnt::invalidInput("-Dsbl"), kRefused},
        {"enable", {"-AdpBIOS", "-Enbl", "-a0"}, "BIOS is Enabled on Adapter 0.\n", 0},
        {"stop on error", {"-AdpBIOS", "-SOE", "-a0"}, "BIOS is set to Stop On Error on Adapter 0.\n", 0},
        {"auto select off",
         {"-AdpBIOS", "-DsblAutoSelectBootLd", "-a0"},
         "Auto Select Boot is Disabled on Adapter 0.\n",
         0},
        {"display restored", {"-AdpBIOS", "-Dsply", "-a0"}, shownDefault, 0},
    });
}

// The command has to read the record, change one setting and write the whole record back; building
// a fresh record would lose the values planted here.
TEST_F(AdpBios, WriteKeepsOtherBytesAndCarriesAValidChecksum) {
    // Bytes the command does not know about; the simulator refuses a record whose
    // 64 bytes do not sum to 0 modulo 256.
    edit([](nlohmann::json& s) {
        // Keys of rawBytes are byte positions written as JSON strings. Both lie inside the 64-byte
        // record, and the values are nonzero so that a zeroed byte shows up as a difference.
        s["controllers"][0]["bios"] = {{"rawBytes", {{"5", 0x5A}, {"40", 0xC3}}}, {"keyAgentFlags", 3}};
    });
    runCases({{"disable", {"-AdpBIOS", "-Dsbl", "-a0"}, "BIOS is Disabled on Adapter 0.\n", 0}});
    nlohmann::json bios = controller()["bios"];
    EXPECT_EQ(1, bios["disabled"]);
    EXPECT_EQ(0x5A, bios["rawBytes"]["5"]);
    EXPECT_EQ(0xC3, bios["rawBytes"]["40"]);
    EXPECT_EQ(3, bios["keyAgentFlags"]);
    // The prefix matches both the read (0x010C0100) and the write (0x010C0200). Comparing the
    // whole vector fixes their order and number: one read, then one write, each of 64 bytes.
    EXPECT_EQ(std::vector<std::string>({"0x010C0100 0x00000000 64 0x0", "0x010C0200 0x00000000 64 0x0"}),
              requests("0x010C"));
}

TEST_F(AdpBios, FirmwareRefusals) {
    // Each fault without a third argument hits one request. The first command uses up the read
    // fault and stops, so the write fault is still waiting when the second command gets past its
    // read. The third command then reads normally.
    fault("0x010C0100", "2");
    fault("0x010C0200", "3");
    runCases({
        {"read refused: nothing written", {"-AdpBIOS", "-Dsbl", "-a0"}, "Failed to get data on Adapter 0\n", 1},
        {"write refused", {"-AdpBIOS", "-Dsbl", "-a0"}, "Failed to Disable BIOS on Adapter 0.\n", 1},
        {"unchanged",
         {"-AdpBIOS", "-Dsply", "-a0"},
         "BIOS on Adapter 0 is Enabled.\n    BIOS will Stop on error.\nAuto select Boot on Adapter 0 is Disabled.\n",
         0},
    });
    // Three commands ran but one write was sent: the first stopped at its read, the second sent
    // the write that was refused, and the display does not write.
    EXPECT_EQ(1u, requests("0x010C0200").size());
}

class AdpBootDrive : public mnt::MntTest {};

TEST_F(AdpBootDrive, SetUnsetAndGet) {
    configure();
    const std::string none = "Adapter 0: No Virtual drive or Physical Drive is configured as boot drive.\n";
    // The controller keeps one boot device, so setting the JBOD drive replaces virtual drive 0.
    // The three failed sets stand between two identical -Get cases to show that they leave the
    // earlier choice in place. The last two lines are refused by the parser, after the final -Get,
    // and the stored values are checked below.
    runCases({
        {"none at first", {"-AdpBootDrive", "-Get", "-a0"}, none, 0},
        {"set vd",
         {"-AdpBootDrive", "-Set", "-L0", "-a0"},
         "Boot Virtual Drive is set to #0 (target id #0) on Adapter 0\n",
         0},
        {"get vd", {"-AdpBootDrive", "-Get", "-a0"}, "Adapter 0: Boot Virtual Drive - #0 (target id - 0).\n", 0},
        {"missing vd", {"-AdpBootDrive", "-Set", "-L5", "-a0"}, "Adapter 0: Virtual Drive 5 Does not Exist.\n", 1},
        {"drive not JBOD",
         {"-AdpBootDrive", "-Set", "-PhysDrv", "[252:1]", "-a0"},
         "Adapter 0: Physical Device at Enclosure - 252, Slot - 1 is not a JBOD disk .\n",
         1},
        {"missing drive",
         {"-AdpBootDrive", "-Set", "-PhysDrv", "[252:30]", "-a0"},
         "Adapter 0: Device at Enclosure - 252, Slot - 30 is not found.\n",
         1},
        {"still vd", {"-AdpBootDrive", "-Get", "-a0"}, "Adapter 0: Boot Virtual Drive - #0 (target id - 0).\n", 0},
        {"set jbod",
         {"-AdpBootDrive", "-Set", "-PhysDrv", "[252:2]", "-a0"},
         "Boot Physical drive is successfully set on Adapter 0\n",
         0},
        {"get jbod",
         {"-AdpBootDrive", "-Get", "-a0"},
         "Adapter 0: Boot Physical Drive -- EnclId- 252 Slotid - 2.\n",
         0},
        {"unset by vd clears whatever is set",
         {"-AdpBootDrive", "-unSet", "-L0", "-a0"},
         "Boot Virtual Drive is unset to #0 (target id #0) on Adapter 0\n",
         0},
        {"none after unset", {"-AdpBootDrive", "-Get", "-a0"}, none, 0},
        {"two drives", {"-AdpBootDrive", "-Set", "-PhysDrv", "[252:1,252:2]", "-a0"}, mnt::kParserRefused, kRefused},
        {"no operation", {"-AdpBootDrive", "-L0", "-a0"}, mnt::invalidInput("-L"), kRefused},
    });
    // The stored form is checked as well as the display: "none" is target 0xFFFF with the drive
    // flag at 0. A flag left at 1 from the JBOD case would make the same number mean a physical
    // drive.
    nlohmann::json bios = controller()["bios"];
    EXPECT_EQ(0xFFFF, bios["bootTarget"]);
    EXPECT_EQ(0, bios["bootIsDrive"]);
}

TEST_F(AdpBootDrive, NoneAfterUnsetEvenWithDeviceIdZero) {
    configure();
    // An unset stores 0xFFFF as a virtual drive, which names neither a drive with
    // device id 0 nor any virtual drive.
    edit([](nlohmann::json& s) { s["controllers"][0]["drives"][2]["deviceId"] = 0; });
    // The drive is named by enclosure and slot, so giving a drive device id 0 does not alter the
    // command line. What could go wrong is the -Get that follows, if the cleared record were
    // matched to that id.
    runCases({
        {"unset",
         {"-AdpBootDrive", "-unSet", "-PhysDrv", "[252:2]", "-a0"},
         "Boot Physical drive is successfully unset on Adapter 0\n",
         0},
        {"get",
         {"-AdpBootDrive", "-Get", "-a0"},
         "Adapter 0: No Virtual drive or Physical Drive is configured as boot drive.\n",
         0},
    });
}

// All failures here exit with 1, whatever status the firmware gave: 3 for the writes, 2 for the
// read.
TEST_F(AdpBootDrive, FailedWritesEndWithMinusOne) {
    configure();
    // "always" keeps the fault in force for all three commands; without it the second and third
    // would succeed.
    fault("0x010C0200", "3", "always");
    runCases({
        {"vd", {"-AdpBootDrive", "-Set", "-L0", "-a0"}, "Failed to set Boot Virtual Drive on Adapter 0\n", 1},
        {"drive",
         {"-AdpBootDrive", "-Set", "-PhysDrv", "[252:2]", "-a0"},
         "Failed to set Boot Physical Drive on Adapter 0\n",
         1},
        {"unset drive",
         {"-AdpBootDrive", "-unSet", "-PhysDrv", "[252:2]", "-a0"},
         "Failed to unset Boot Physical Drive on Adapter 0\n",
         1},
    });
    // Set after the write cases, since a failing read would stop them before they reached the
    // write they are meant to test.
    fault("0x010C0100", "2");
    runCases({{"read fails", {"-AdpBootDrive", "-Get", "-a0"}, "Adapter 0: Failed to get Boot Virtual Drive.\n", 1}});
}

class AdpAutoRbld : public mnt::MntTest {};

TEST_F(AdpAutoRbld, OptionsAndDisplay) {
    // Unlike the BIOS options, a repeated -Dsbl gets no "already" answer and prints the same text
    // as the first.
    runCases({
        {"default", {"-AdpAutoRbld", "-Dsply", "-a0"}, "Adapter 0: AutoRebuild is Enabled.\n", 0},
        {"disable", {"-AdpAutoRbld", "-Dsbl", "-a0"}, "Adapter 0: AutoRebuild is Disabled.\n", 0},
        {"disable again still writes", {"-AdpAutoRbld", "-Dsbl", "-a0"}, "Adapter 0: AutoRebuild is Disabled.\n", 0},
        {"shown disabled", {"-AdpAutoRbld", "-Dsply", "-a0"}, "Adapter 0: AutoRebuild is Disabled.\n", 0},
        {"enable", {"-AdpAutoRbld", "-Enbl", "-a0"}, "Adapter 0: AutoRebuild is Enabled.\n", 0},
        {"two options", {"-AdpAutoRbld", "-Enbl", "-Dsbl", "-a0"}, mnt::invalidInput("-Dsbl"), kRefused},
    });
    // Three writes come from disable, the repeated disable and enable. The displays and the
    // refused line add none.
    EXPECT_EQ(3u, requests("0x01020200").size());
    // The fallback is false, so a missing key fails the check just as a stored false would.
    EXPECT_TRUE(controller()["properties"].value("autoRebuild", false));
}

TEST_F(AdpAutoRbld, EveryControllerAndRefusals) {
    // Two controllers are needed for -aALL to differ from -a0. ASSERT stops the test here if the
    // simulator cannot be set up, as the later output would mean nothing.
    ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", "2"}).code);
    runCases({{"all",
               {"-AdpAutoRbld", "-Dsply", "-aALL"},
               "Adapter 0: AutoRebuild is Enabled.\nAdapter 1: AutoRebuild is Enabled.\n",
               0}});
    // The two faults are set one at a time, each just before its command. The texts tell them
    // apart: "Failed to Set data" for the refused commit, "Failed to get data" for the refused
    // read.
    fault("0x01020200", "3");
    runCases({{"commit refused", {"-AdpAutoRbld", "-Dsbl", "-a0"}, "Failed to Set data on Adapter 0\n", 1}});
    fault("0x01020100", "3");
    runCases({{"read refused", {"-AdpAutoRbld", "-Dsply", "-a0"}, "Failed to get data on Adapter 0\n", 1}});
}

}  // namespace

}  // namespace mnt_bios_test
