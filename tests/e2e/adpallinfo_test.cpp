// Adapter information report end to end: the whole report on the default simulated
// controller, each optional record refused, and the lines that depend on single
// bits and bytes of the records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace adpallinfo_test {

namespace {

// The blanked line before each report: a carriage return, 37 spaces and a newline. The exact
// comparisons put it before the golden text, which does not hold it.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";

// Reads a file from the golden directory beside this source, found through __FILE__. Binary mode
// keeps the line ends as stored. A file that cannot be opened gives an empty string, which shows
// up as a failed comparison and not as an error of its own.
std::string golden(const std::string& name) {
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/')) + "/golden/" + name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text with the first occurrence of `from` replaced (the case fails when absent).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The check is not fatal: a missing `from` marks the test failed and the text is returned
    // unchanged, so the comparison that follows still runs and shows the difference.
    size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Runs the report with the simulator's trace sent to trace.txt in the same directory, where a test
// can read afterwards which records were requested. The adapter argument is a list so that -aALL
// can take the place of -a0.
RunResult allInfo(const TempDir& dir, const std::vector<std::string>& adapter = {"-a0"}) {
    std::vector<std::string> args = {"-AdpAllInfo"};
    args.insert(args.end(), adapter.begin(), adapter.end());
    args.push_back("-NoLog");
    return runTarnix(dir, args, {{"QUARNLIB_SIM_TRACE", dir.file("trace.txt")}});
}

// Compares the whole output, then uses the trace to check how the report was gathered, which the
// text alone cannot show.
TEST(AdpAllInfo, DefaultControllerReportIsExact) {
    TempDir dir;
    RunResult r = allInfo(dir);
    EXPECT_EQ(kAccepted + golden("adpallinfo_default.txt") + exitCodeLine(0), r.out);
    EXPECT_EQ(0, r.code);
    // The records the dispatcher already read are not read again.
    std::vector<std::string> reads = traceDcmds(dir.read("trace.txt"));
    // Exactly one read is asked of each code: a count of 0 means the record was never fetched, 2
    // that it was fetched again.
    for (const char* op :
         {"0x01010000", "0x010E8481", "0x010E0301", "0x010E0201", "0x010B0100", "0x01080101", "0x010E0302"}) {
        int n = 0;
        // rfind with position 0 can match only at the start of the line, so a code that turns up
        // later in a line is not counted. The comparison adds 1 or 0.
        for (const std::string& l : reads) n += l.rfind(op, 0) == 0;
        EXPECT_EQ(1, n) << op;
    }
}

// The expected report is the golden one with just the lines changed that fall back to a default,
// so the comparison also proves that the other lines are untouched by the refusals.
TEST(AdpAllInfo, EveryOptionalRecordRefused) {
    TempDir dir;
    // These four are refused with status 4 and the clock below with 12, so the exit code tells
    // whose failure became the result.
    for (const char* op : {"0x010E0301", "0x010E0302", "0x010B0100", "0x010E8481"})
        ASSERT_EQ(0, runQuarnsim(dir, {"fault", op, "4", "always"}).code);
    ASSERT_EQ(0, runQuarnsim(dir, {"fault", "0x01080101", "12", "always"}).code);
    RunResult r = allInfo(dir);
    std::string want = golden("adpallinfo_default.txt");
    // Each replacement works on the result of the one before, so `want` gathers all the fallbacks:
    // empty text, a zero date, N/A, Not Set, and 90 seconds for the delay.
    want = replaced(want, "Serial No       : SK71234560\n", "Serial No       : \n");
    want = replaced(want, "Mfg. Date       : 03/14/25\n", "Mfg. Date       : 00/00/00\n");
    want = replaced(want, "Revision No     : 03A\n", "Revision No     : \n");
    want = replaced(want, "Battery FRU     : FRU4312\n", "Battery FRU     : N/A\n");
    want = replaced(want, "Current Time                     : 9:0:0 1/5, 2026\n",
                    "Current Time                     : Not Set\n");
    want = replaced(want, "POST delay\t\t\t : 10 seconds\n", "POST delay\t\t\t : 90 seconds\n");
    want = replaced(want, "Cluster Disable                  : No\n", "Cluster Disable                  : Yes\n");
    // Printed once, ahead of the report, although five records are refused.
    std::string failed = "Adapter #0: Failed to Perform AdpAll information Operation.\n";
    // Both the clock and the battery record failed: the clock's status is the result.
    EXPECT_EQ(kAccepted + failed + want + exitCodeLine(12), r.out);
    EXPECT_EQ(12, r.code);

    // With the battery record readable the clock's failure no longer counts.
    TempDir dir2;
    // The same faults without 0x010E0302, the battery record. The clock is still refused with 12,
    // yet the run ends with 0.
    for (const char* op : {"0x010E0301", "0x010B0100", "0x010E8481"})
        ASSERT_EQ(0, runQuarnsim(dir2, {"fault", op, "4", "always"}).code);
    ASSERT_EQ(0, runQuarnsim(dir2, {"fault", "0x01080101", "12", "always"}).code);
    r = allInfo(dir2);
    // `want` still carries every fallback, so only the battery line is turned back. The failure
    // line stays in the output even though the exit code is now 0.
    EXPECT_EQ(kAccepted + failed + replaced(want, "Battery FRU     : N/A\n", "Battery FRU     : FRU4312\n") +
                  exitCodeLine(0),
              r.out);
    EXPECT_EQ(0, r.code);
}

// Unlike the records above, this one has no fallback: its refusal leaves the failure line alone,
// with no report after it, and its status 4 becomes the exit code.
TEST(AdpAllInfo, UnreadableDefaultsEndTheReport) {
    TempDir dir;
    ASSERT_EQ(0, runQuarnsim(dir, {"fault", "0x010E0201", "4", "always"}).code);
    RunResult r = allInfo(dir);
    EXPECT_EQ(kAccepted + "Adapter #0: Failed to Perform AdpAll information Operation.\n" + exitCodeLine(4), r.out);
    EXPECT_EQ(4, r.code);
}

// The text from `from` up to (not including) `to`.
std::string section(const std::string& text, const std::string& from, const std::string& to) {
    // If either marker is absent the result is "(missing)", which cannot equal a written-out
    // section. The search for `to` begins at `from`, so an earlier occurrence of the end marker
    // does no harm.
    size_t at = text.find(from);
    size_t end = at == std::string::npos ? at : text.find(to, at);
    return end == std::string::npos ? "(missing)" : text.substr(at, end - at);
}

// The quick start's drill: the devices present are counted at each read (a virtual
// drive partially degraded among the degraded), the operations the simulator carries
// out stay supported, and a member of "info" turns one off.
TEST(AdpAllInfo, DevicesPresentFollowADrill) {
    TempDir dir;
    ASSERT_EQ(0, initSasDisks(dir).code);
    // A RAID 5 on slots 0 to 2, a RAID 1 on slots 3 and 4, and slot 5 as a spare dedicated to
    // array 0, the RAID 5. The drill below depends on these slots.
    for (std::vector<std::string> args : {std::vector<std::string>{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
                                          {"-CfgLdAdd", "-r1[252:3,252:4]", "-a0"},
                                          {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"}}) {
        // The loop variable is a copy, so the option can be appended here and the table stays
        // short.
        args.push_back("-NoLog");
        ASSERT_EQ(0, runTarnix(dir, args).code);
    }
    // Costs the RAID 5 a member. With no clock step after it a rebuild onto the spare has no time
    // to finish, so the drive is still counted as degraded.
    ASSERT_EQ(0, runQuarnsim(dir, {"drive", "fail", "252:1"}).code);
    // A predicted failure counts the disk as critical but leaves the RAID 1 whole: one critical
    // disk, and still only one degraded virtual drive.
    ASSERT_EQ(0, runQuarnsim(dir, {"drive", "predict", "252:3"}).code);
    // The expected section of the report after both drills. Physical Devices is one more than
    // Disks here, 9 against 8, and stays so in the later blocks.
    const std::string present =
        "Device Present\n                ================\n"
        "Virtual Drives    : 2 \n  Degraded        : 1 \n  Offline         : 0 \n"
        "Physical Devices  : 9 \n  Disks           : 8 \n  Critical Disks  : 1 \n  Failed Disks    : 1 \n\n";
    const std::string want = golden("adpallinfo_default.txt");
    // The heading that follows the section: it ends the device counts and starts the operations
    // compared further down.
    const std::string ops = "                Supported Adapter Operations";
    RunResult r = allInfo(dir);
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(present, section(r.out, "Device Present\n", ops));
    // A RAID 6 that lost one member is partially degraded, and counts as degraded too.
    TempDir six;
    ASSERT_EQ(0, initSasDisks(six).code);
    // RAID 6 survives two lost members, so losing one of four gives a state of its own, Partially
    // Degraded, which the counter must not leave out.
    ASSERT_EQ(0, runTarnix(six, {"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3]", "-a0", "-NoLog"}).code);
    ASSERT_EQ(0, runQuarnsim(six, {"drive", "fail", "252:1"}).code);
    EXPECT_NE(std::string::npos, runTarnix(six, {"-LDInfo", "-L0", "-a0", "-NoLog"})
                                     .out.find("\nState               : Partially Degraded\n"));
    EXPECT_EQ(
        "Device Present\n                ================\n"
        "Virtual Drives    : 1 \n  Degraded        : 1 \n  Offline         : 0 \n"
        "Physical Devices  : 9 \n  Disks           : 8 \n  Critical Disks  : 0 \n  Failed Disks    : 1 \n\n",
        section(allInfo(six).out, "Device Present\n", ops));
    // The same operations as on the default system.
    EXPECT_EQ(section(want, ops, "                Error Counters"),
              section(r.out, ops, "                Error Counters"));
    // WinTarnix reads the same record.
    EXPECT_EQ(r.out, runWinTarnix(dir, {"-AdpAllInfo", "-a0", "-NoLog"}).out);

    // Both virtual drives offline once two members of each are gone.
    ASSERT_EQ(0, runQuarnsim(dir, {"drive", "fail", "252:0"}).code);
    ASSERT_EQ(0, runQuarnsim(dir, {"drive", "fail", "252:3"}).code);
    // A pulled drive leaves the counts altogether: disks fall from 8 to 7, and only slots 0, 1 and
    // 3 make up the 3 failed ones. Slot 3 was the critical disk and is now counted as failed, so
    // critical falls to 0.
    ASSERT_EQ(0, runQuarnsim(dir, {"drive", "remove", "252:4"}).code);
    // Turns off two members by name. Force Offline is checked below to still say Yes, so switching
    // one operation off does not spill over to its neighbour.
    ASSERT_EQ(0, runQuarnsim(dir, {"set", "/controllers/0/info/supported/forceOnline", "false"}).code);
    ASSERT_EQ(0, runQuarnsim(dir, {"set", "/controllers/0/info/supported/bbu", "false"}).code);
    r = allInfo(dir);
    EXPECT_EQ(
        "Device Present\n                ================\n"
        "Virtual Drives    : 2 \n  Degraded        : 0 \n  Offline         : 2 \n"
        "Physical Devices  : 8 \n  Disks           : 7 \n  Critical Disks  : 0 \n  Failed Disks    : 3 \n\n",
        section(r.out, "Device Present\n", ops));
    EXPECT_NE(std::string::npos, r.out.find("\nForce Online                            : No\n"));
    EXPECT_NE(std::string::npos, r.out.find("\nBBU                             : No\n"));
    EXPECT_NE(std::string::npos, r.out.find("\nForce Offline                           : Yes\n"));
}

TEST(AdpAllInfo, AllAdaptersGetOneReportEach) {
    TempDir dir;
    // A second controller is needed, as the default system of the other tests would give -aALL
    // only one report.
    ASSERT_EQ(0, runQuarnsim(dir, {"init", "--controllers", "2"}).code);
    RunResult r = allInfo(dir, {"-aALL"});
    EXPECT_EQ(0, r.code);
    // The blank line after the number is part of the search, so it finds the heading of a report
    // and not another mention of the adapter.
    size_t first = r.out.find("Adapter #0\n\n");
    size_t second = r.out.find("Adapter #1\n\n");
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, second);
    EXPECT_LT(first, second);
    // Counts a line that each report prints once, so two headings with only one full report would
    // fail. Each search resumes one character past the last match, which ends the loop after the
    // final one.
    EXPECT_EQ(2, [&] {
        int n = 0;
        for (size_t at = r.out.find("Time taken to detect CME"); at != std::string::npos;
             at = r.out.find("Time taken to detect CME", at + 1))
            ++n;
        return n;
    }());
}

// Lines that hang on single fields of the records: each case shapes the state and
// names text that must appear and text that must not.
TEST(AdpAllInfo, FieldDependentLines) {
    using nlohmann::json;
    // Sets bytes of the controller information record by their offset, for fields that have no
    // named member in the state. The offset becomes a decimal text key: raw(s, 1500, {1, 2})
    // stores the list under "1500".
    auto raw = [](json& s, int offset, std::vector<int> bytes) {
        s["controllers"][0]["info"]["rawBytes"][std::to_string(offset)] = bytes;
    };
    // Sets one named member of the manufacturing defaults, the part of the state behind the strip
    // size, policies and spin-down lines.
    auto mfc = [](json& s, const char* key, json v) { s["controllers"][0]["manufacturing"][key] = v; };
    // A `present` text may span several lines, which also fixes their order and that nothing is
    // printed between them. `absent` texts must not occur anywhere in the output.
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"PCI identity as four hex digits",
         [](json& s) {
             // Values are printed in lower case and padded to four digits: 0x60 becomes 0060 and
             // 0x13 becomes 0013.
             s["controllers"][0]["pci"] = {{"vendorId", 0x1A2B},
                                           {"deviceId", 0x60},
                                           {"subVendorId", 0x1A2B},
                                           {"subDeviceId", 0x13}};
         },
         {"Vendor Id       : 1a2b\nDevice Id       : 0060\nSubVendorId     : 1a2b\nSubDeviceId     : 0013\n"},
         {}},
        {"device interface SAS-6G, host interface unknown",
         [&](json& s) {
             raw(s, 104, {0x10});
             raw(s, 32, {0});
             raw(s, 10, {0});
         },
         {"Device Interface  : SAS-6G\n", "Host Interface  : UNKNOWN\n\nNumber of Frontend Port: 0 \n"},
         {"ChipRevision"}},
        {"back-end ports beyond sixteen",
         [&](json& s) {
             // The count line shows the full 20, but the address list stops after port 15.
             raw(s, 111, {20});
             // The eighth 8-byte address from offset 1696, at 1752, is shown as port 15, so ports
             // 8 to 15 lie here. The lowest byte comes first: EF CD AB reads as abcdef.
             raw(s, 1696 + 7 * 8, {0xEF, 0xCD, 0xAB});
         },
         {"Number of Backend Port: 20 \n", "15        0000000000abcdef \n\n                HW Configuration"},
         {"16        "}},
        {"front-end ports listed",
         [&](json& s) {
             raw(s, 39, {2});
             // Port 1's address begins at 48, eight bytes after port 0's at 40. Only its lowest
             // byte is set, which gives 0000000000000011.
             raw(s, 48, {0x11});
         },
         {"Number of Frontend Port: 2 \nPort  :  Address\n0        0000000000000000 \n1        0000000000000011 \n"},
         {}},
        {"no images in flash, two pending",
         [&](json& s) {
             // Zeroes the four-byte count of images, so the heading stands with no version lines
             // under it. The pending images are listed separately, by name alone and with nothing
             // between them: APPBIOS.
             raw(s, 180, {0, 0, 0, 0});
             s["controllers"][0]["info"]["pendingImages"] = {{{"name", "APP"}, {"version", "1"}},
                                                             {{"name", "BIOS"}, {"version", "2"}}};
         },
         {"Image Versions in Flash:\n                ================\n\n",
          "Pending Images in Flash\n                ================\nAPPBIOS\n                PCI Info\n"},
         {"FW Version         :"}},
        {"unknown image tags print nothing, the others their line",
         [&](json& s) {
             // The tag selects the label: BCON gives the Dovbios line and NVDT the NVDATA line.
             // XXXX has none and leaves no gap, so the two lines around it follow one another
             // directly.
             s["controllers"][0]["info"]["images"] = {{{"name", "BCON"}, {"version", "7.1"}},
                                                      {{"name", "XXXX"}, {"version", "9"}},
                                                      {{"name", "NVDT"}, {"version", "3.2"}}};
         },
         {"Boot Block Version : 3.07.00.00-0003\nDovbios Version    : 7.1\nNVDATA Version     : 3.2\n\n"},
         {": 9\n"}},
        {"manufacturing date packed",
         [](json& s) {
             // Shown as month, day and two-digit year, so year 6, month 6, day 5 reads 06/05/06.
             s["controllers"][0]["mfgData"]["mfgDate"] = {{"year", 6}, {"month", 6}, {"day", 5}};
         },
         {"Mfg. Date       : 06/05/06\n"},
         {}},
        {"battery absent: no FRU",
         [](json& s) { s["controllers"][0]["battery"]["present"] = false; },
         {"Battery FRU     : N/A\n"},
         {}},
        {"empty FRU text",
         [](json& s) { s["controllers"][0]["battery"]["fru"] = ""; },
         {"Battery FRU     : N/A\n"},
         {}},
        {"RAID levels: RAID0 alone",
         [&](json& s) {
             raw(s, 1500, {0x01, 0x02});
         },
         {"RAID Level Supported             : RAID0\n"},
         {}},
        {"RAID levels: RAID00 first, then PRL 11",
         [&](json& s) {
             raw(s, 1500, {0x00, 0x04});
         },
         {"RAID Level Supported             : RAID00, PRL 11, PRL11-RLQ0 DDF layout with no span\n"},
         {}},
        {"drives and mixing",
         [&](json& s) { raw(s, 1520, {0x7F}); },
         {"Supported Drives                 : SAS, SATA\n\nAllowed Mixing:\n\nMix in Enclosure Allowed\n"
          "Mix of SAS/SATA of HDD type in VD Allowed\nMix of SAS/SATA of SSD type in VD Allowed\n"
          "Mix of SSD/HDD in VD Allowed\nSATA in Cluster Allowed\n\n"},
         {}},
        {"strip codes 0 and 1, Lumidex above its maximum",
         [&](json& s) {
             // The smallest and largest strip as codes, side by side: 0 is 512 bytes and 1 is 1
             // KB.
             raw(s, 1512, {0, 1});
             // Larger than the report allows, so 900 is cut to 512 GB.
             s["controllers"][0]["info"]["lumidexGB"] = 900;
         },
         {"Min Strip Size           : 512Bytes\nMax Strip Size           : 1 KB\n",
          "Current Size of Lumidex      : 512 GB\n"},
         {}},
        {"protection information types, no spin-down lines",
         [&](json& s) {
             // 0x05 has bits 0 and 2 set: bit 0 says protection information is supported, and bits
             // 1, 2 and 3 stand for types 1, 2 and 3, hence No, Yes, No.
             raw(s, 1956, {0x05});
             // Clearing this byte drops the spin-down lines from the report altogether; they are
             // not shown with a No.
             raw(s, 1517, {0x00});
         },
         {"Support PI                      : Yes\nSupport LDPI Type1                      : No\n"
          "Support LDPI Type2                      : Yes\nSupport LDPI Type3                      : No\n"},
         {"Spin Down time", "Enable Spin Down of UnConfigured Drives"}},
        {"no protection information: no type lines",
         [&](json& s) { raw(s, 1956, {0x00}); },
         {},
         {"Support LDPI Type1"}},
        {"POST delay from the key list",
         [](json& s) {
             // The key is found in the middle of an entry, the equals signs and spaces after it
             // are skipped, and the number ends at the first character that cannot belong to it:
             // "==  -7=3" gives -7.
             s["controllers"][0]["firmwareKeys"] = {"a=1", "x delaySOD==  -7=3"};
         },
         {"POST delay\t\t\t : -7 seconds\n"},
         {}},
        {"POST delay without an equals sign",
         [](json& s) {
             // The first entry holding the key decides. It has no value and so gives 0, and the 5
             // of the second entry is not used.
             s["controllers"][0]["firmwareKeys"] = {"delaySOD", "delaySOD=5"};
         },
         {"POST delay\t\t\t : 0 seconds\n"},
         {}},
        {"POST delay without the key",
         [](json& s) { s["controllers"][0]["firmwareKeys"] = {"other=5"}; },
         {"POST delay\t\t\t : 90 seconds\n"},
         {}},
        {"clock not set",
         [](json& s) { s["controllers"][0]["clockUnset"] = true; },
         {"Current Time                     : Not Set\n"},
         {}},
        {"strip code 0 and power saving bits 0 and 1",
         [&](json& s) {
             // The same code 0 as in the controller's strip limits, here for the default strip
             // size, which prints 512Bytes too.
             mfc(s, "stripCode", 0);
             // 3 sets bits 0 and 1, and each adds its own text with a line end, after which the
             // default spin-down time follows.
             mfc(s, "powerSavingOptions", 3);
         },
         {"Strip Size                       : 512Bytes\n",
          "Power Saving option              : Don't spin down unconfigured drives\nDon't spin down Hot spares\n"
          "Default spin down time"},
         {}},
        {"power saving bit 7 only: no text, no line end",
         [&](json& s) { mfc(s, "powerSavingOptions", 0x80); },
         {"Power Saving option              : Default spin down time in minutes: 30 \n"},
         {}},
        {"layout level 65 shows the level lines, CME time 45",
         [&](json& s) {
             // Level 65 makes the group of lines appear, with flags64 supplying their Yes and No.
             // The next level down, 64, is tried in a later case.
             mfc(s, "layoutLevel", 65);
             mfc(s, "flags64", 0x8D);
             mfc(s, "detectCMETimer", 45);
         },
         {"Enable JBOD                      : No\nTTY Log In Flash                 : Yes\n"
          "Auto Enhanced Import             : No\nBreakMirror RAID Support         : Yes\n"
          "Disable Join Mirror              : No\nEnable Shield State              : Yes\n"
          "Time taken to detect CME         : 45s\n"},
         {}},
        {"SAS only",
         [&](json& s) { mfc(s, "allowedDeviceTypes", 1); },
         {"Supported Drives                 : SAS\n"},
         {}},
        {"layout level 64 hides them",
         [&](json& s) {
             mfc(s, "layoutLevel", 64);
             // All bits of the low byte are set, so if the lines stay away it is the level that
             // hides them and not a lack of flags.
             mfc(s, "flags64", 0xFF);
         },
         {},
         {"TTY Log In Flash"}},
        {"defaults with every text choice",
         [&](json& s) {
             // Each member here takes a value whose text differs from the other choices, so one
             // run covers many branches. They are independent lines, which is why the expected
             // text is split into several pieces.
             mfc(s, "writePolicy", 2);
             mfc(s, "readPolicy", 0);
             mfc(s, "smartMode", 2);
             mfc(s, "zcrConfig", 17);
             mfc(s, "spindownMode", 3);
             mfc(s, "allowedDeviceTypes", 2);
             mfc(s, "disableAutoDetectBackplane", 2);
             mfc(s, "uncertifiedHddPolicy", 2);
             // A stored 1 is shown as 64, so the line does not print the raw value.
             mfc(s, "maxLdsPerArray", 1);
             mfc(s, "alarmDisable", 1);
         },
         {"Write Policy                     : Adaptive\nRead Policy                      : None\n",
          "SMART Mode                       : Mode 2\nAlarm Disable                    : No\n",
          "ZCR Config                       : IDSEL\n",
          "Spin Down Mode                   : Internal & External\n"
          "Allowed Device Type              : SATA Only\n",
          "Supported Drives                 : SATA\n", "Auto Detect BackPlane Enable     : SGPIO\n",
          "Un-Certified Hard Disk Drives    : Warn & allow\n", "Max LD per array                 : 64\n"},
         {}},
    };
    // A fresh directory for each case keeps one edit from leaking into the next. The checks are
    // not fatal, so a failing case still lets the rest run, and the message names both the case
    // and the text.
    for (const Case& c : cases) {
        TempDir dir;
        editState(dir, c.edit);
        RunResult r = allInfo(dir);
        EXPECT_EQ(0, r.code) << c.name;
        for (const std::string& p : c.present) EXPECT_NE(std::string::npos, r.out.find(p)) << c.name << ": " << p;
        for (const std::string& a : c.absent) EXPECT_EQ(std::string::npos, r.out.find(a)) << c.name << ": " << a;
    }
}

// The default strip size is 2 to the power (code - 1) KiB as a 64-bit number: exact up
// to code 64; 2 to the power 64 has no such number, so 65 and above show 0kB. Code 0
// is 512 bytes.
TEST(AdpAllInfo, DefaultStripSizeAtTheCodesEdges) {
    // Code 7 gives 2 to the power 6, or 64kB. Code 64 gives 2 to the power 63, which no longer
    // fits a signed 64-bit number, so the row also shows that the value is kept unsigned.
    const struct {
        int code;
        const char* text;
    } rows[] = {{0, "512Bytes"}, {1, "1kB"}, {7, "64kB"}, {63, "4611686018427387904kB"}, {64, "9223372036854775808kB"},
                {65, "0kB"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        TempDir dir;
        editState(dir, [&](nlohmann::json& s) { s["controllers"][0]["manufacturing"]["stripCode"] = row.code; });
        const RunResult r = allInfo(dir);
        EXPECT_EQ(0, r.code);
        // The label before and the next line after the value pin the whole line: with "4kB"
        // printed for "64kB", or a stray character behind it, the search finds nothing.
        EXPECT_NE(std::string::npos,
                  r.out.find(std::string("\nStrip Size                       : ") + row.text + "\nFlush Time"));
    }
}

}  // namespace

}  // namespace adpallinfo_test
