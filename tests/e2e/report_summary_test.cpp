// Summary command end to end: the report on the screen and in its file, the health rule,
// the System section's host files under the test path prefix, and its failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/report_common.h"
#include "tests/e2e/simedit.h"

namespace report_summary_test {

namespace {

using nlohmann::json;
using report::framed;

// Builds one drive record; what the arguments leave out is the same for every drive made here. The
// reports' "279.335 GB" follows from coercedBlocks: 585809920 blocks of 512 bytes are 585809920 /
// 2097152 = 279.3359 GB, cut rather than rounded to three decimals. The raw and non-coerced counts
// would give 279.396 and 279.365, so a change to the coerced count also changes the text in
// driveBody.
json drive(int id, int encl, int slot, const char* iface, const char* media, int state, const char* vendor,
           const char* product, int port) {
    // 0xFFFF as enclosure id marks a drive outside the enclosures, which gets enclosure index 0.
    // Other drives get index 1, the index of the one enclosure in optimalDrives. The device id
    // also goes into the serial and the first SAS address, so drives with different ids differ
    // there: id 8 gives S8 and 5000C50000000108.
    return {{"deviceId", id},
            {"sequence", 1},
            {"enclosureId", encl},
            {"enclosureIndex", encl == 0xFFFF ? 0 : 1},
            {"slot", slot},
            {"interface", iface},
            {"media", media},
            {"blockSize", 512},
            {"rawBlocks", 585937500ULL},
            {"nonCoercedBlocks", 585871964ULL},
            {"coercedBlocks", 585809920ULL},
            {"state", state},
            {"vendor", vendor},
            {"product", product},
            {"revision", "C204"},
            {"serial", "S" + std::to_string(id)},
            {"wwn", "5000C50000000100"},
            {"sasAddresses", json::array({0x5000C50000000100ULL + id, 0})},
            {"ports", json::array({port, 255})},
            {"deviceSpeed", 4},
            {"linkSpeed", 4},
            {"temperature", 30},
            {"foreign", false},
            {"spunUp", true},
            {"security", {{"fdeCapable", false}, {"fdeEnabled", false}, {"secured", false}, {"locked", false}}}};
}

// One enclosure with two drives for a RAID 1 (a SAS disk and a SATA SSD, on a controller
// that allows the HDD/SSD mix), one direct-attached spare-less drive, a battery and two
// named connectors.
void optimalDrives(json& s) {
    // Replaces the lists of the default system instead of adding to them, so the expected texts
    // depend on the values set here and not on what init creates.
    json& c = s["controllers"][0];
    c["info"]["sasConnectorInfo"] = true;
    c["info"]["ssdHddMix"] = true;
    // A drive's first port number picks its connector by position in this list: port 0 gives "Port
    // A" and port 1 gives "Port B". The expected reports show kind 2 as Internal and kind 3 as
    // External.
    c["connectors"] = json::array(
        {{{"name", "Port A"}, {"kind", 2}, {"mode", 1}}, {{"name", "Port B"}, {"kind", 3}, {"mode", 1}}});
    c["enclosures"] = json::array({{{"deviceId", 252},
                                    {"index", 1},
                                    {"position", 1},
                                    {"port", 0},
                                    {"vendor", "KESTREL"},
                                    {"product", "KX-Backplane 8"},
                                    {"revision", "0D21"},
                                    {"serial", "KX1"},
                                    {"sasAddress", 0x500605B0123AB03FULL},
                                    {"slots", 8}}});
    // The position in this array matters, because the health cases edit drives by index: 0 and 1
    // become the RAID 1 members, 2 stays unconfigured. Drives 8 and 9 name enclosure 252 and sit
    // in slots 4 and 5, the pair that makeSystem hands to -CfgLdAdd.
    c["drives"] = json::array({drive(8, 252, 4, "SAS", "HDD", 0, "HALDEN", "HD300SS", 0),
                               drive(9, 252, 5, "SATA", "SSD", 0, "ATA", "TRL480", 0),
                               drive(10, 0xFFFF, 0, "SAS", "HDD", 0, "VEXTOR", "VX4000", 1)});
    // The configuration is emptied along with the drives it referred to; the array and the virtual
    // drive are then created by the tool in makeSystem.
    c["config"] = {{"arrays", json::array()}, {"virtualDrives", json::array()}, {"spares", json::array()}};
    c["battery"] = {{"present", true}, {"typeCode", 2}, {"deviceName", "BBU-R4"}};
}

// The optimal system: the drives above, the RAID 1 "data" made by the tool, then `edit`.
void makeSystem(const TempDir& dir, const std::function<void(json&)>& edit) {
    // The order of the three steps matters. The drives must exist before -CfgLdAdd can use them,
    // the virtual drive must exist before -LDSetProp can name it as L0, and the edit comes last so
    // that it can change the finished configuration, for example config.virtualDrives[0]. The
    // function returns void because the ASSERT macros need that; a failing one leaves this helper,
    // not the calling test.
    report::makeState(dir, optimalDrives);
    // The first element spells out its type because the element type of the braced list is deduced
    // from it; the second one is then converted to the same vector type.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-CfgLdAdd", "-r1[252:4,252:5]", "-a0", "-NoLog"},
          {"-LDSetProp", "-Name", "data", "-L0", "-a0", "-NoLog"}}) {
        RunResult r = runTarnix(dir, args);
        ASSERT_EQ(0, r.code) << r.out;
    }
    editState(dir, edit);
}

void makeSystem(const TempDir& dir) {
    makeSystem(dir, [](json&) {});
}

// Host files in the folder that stands in for the system (osRootEnv): /proc/version and
// the driver's version file.
std::map<std::string, std::string> hostFiles(const TempDir& dir, const std::string& procVersion,
                                             const std::string& driverVersion) {
    // An empty version string means that the file does not exist, while "\n" makes a file with an
    // empty line; SystemSectionFromTheHostFiles depends on this difference. The folders are
    // created in both cases. The returned environment has to be passed to runTarnix for the run to
    // read these files.
    const std::string root = dir.file("root");
    // mkdir creates a single level, so the list goes from parent to child, starting with the root
    // folder itself as the empty string.
    for (const char* d :
         {"", "/proc", "/sys", "/sys/bus", "/sys/bus/pci", "/sys/bus/pci/drivers", "/sys/bus/pci/drivers/corvane_sas"})
        mkdir((root + d).c_str(), 0755);
    if (!procVersion.empty()) dir.write("root/proc/version", procVersion);
    if (!driverVersion.empty()) dir.write("root/sys/bus/pci/drivers/corvane_sas/version", driverVersion);
    return osRootEnv(root);
}

// The report keeps the part before the opening parenthesis, including the space in front of it.
// That is why the Operating System line in kSystem ends with a space.
const char kProcVersion[] = "Linux version 6.1.0-28-amd64 (builder@host) (gcc 12.2.0) #1 SMP\n";
const char kDriverVersion[] = "07.727.03.00-rc1\n";

const std::string kSystem =
    "System\n"
    "\tOperating System:  Linux version 6.1.0-28-amd64 \n"
    "\tDriver Version: 07.727.03.00-rc1\n";

// Stops before the controller's status line, since the text and the line end after it differ
// between the tests and between screen and file. Bus 2 comes from the driver's PCI location; when
// that read fails the report shows bus 0 instead, as FailuresEndTheRunWithTheStatus checks.
const std::string kController =
    "Hardware\n"
    "        Controller\n"
    "                 ProductName       : Corvane RC-9480 8i(Bus 2, Dev 0)\n"
    "                 SAS Address       : 500605b0123abc00\n"
    "                 FW Package Version: 24.21.0-0037\n";

// The product id is padded with spaces to 16 columns: "KX-Backplane 8" has 14 characters and is
// followed by two spaces. The closing blank line belongs to the block in both forms of the report.
const std::string kEnclosure =
    "        Enclosure\n"
    "                 Product Id        : KX-Backplane 8  \n"
    "                 Type              : SES\n"
    "                 Status            : OK\n"
    "\n";

// The part of a drive block after its connector line.
std::string driveBody(const char* vendor, const char* product, const char* state, const char* type) {
    // Vendor and product must be passed already padded, to 8 and 16 columns, as in "ATA     ".
    // Capacity and power state are fixed because the drives made by drive() share their block
    // counts and are spun up. The blank line after a drive is left to the caller.
    return std::string("                Vendor Id          : ") + vendor + "\n" +
           "                Product Id         : " + product + "\n" + "                State              : " + state +
           "\n" + "                Disk Type          : " + type + "\n" +
           "                Capacity           : 279.335 GB\n"
           "                Power State        : Active\n";
}

// The screen form differs from kFileReport in small ways that both constants pin down. The screen
// has no blank line between the battery status and the enclosure, writes "<Encl Pos 1 >" and
// "Target Id 0 ,VD name", and puts a space at the end of the slot and RAID level lines; the file
// writes "<External> : Slot". Both constants are built from kSystem, kController and kEnclosure
// during start-up, so those must stay defined above them in this file.
const std::string kScreenReport = kSystem + "\tCLI Version: 8.03.07\n" + "\n" + kController +
                                  "                 Status            : Optimal"
                                  "\n        BBU\n"
                                  "                 BBU Type          : BBU\n"
                                  "                 Status            : Healthy"
                                  "\n" +
                                  kEnclosure +
                                  "        PD \n"
                                  "                Connector          : Port A<Internal><Encl Pos 1 >: Slot 4 \n" +
                                  driveBody("HALDEN  ", "HD300SS         ", "Online", "SAS,Hard Disk Device") + "\n" +
                                  "                Connector          : Port A<Internal><Encl Pos 1 >: Slot 5 \n" +
                                  driveBody("ATA     ", "TRL480          ", "Online", "SATA,Solid State Device") +
                                  "\n" + "                Connector          : Port B<External>: Slot 0 \n" +
                                  driveBody("VEXTOR  ", "VX4000          ", "Unconfigured Good",
                                            "SAS,Hard Disk Device") +
                                  "\n" +
                                  "Storage\n\n"
                                  "       Virtual Drives\n"
                                  "                Virtual drive      : Target Id 0 ,VD name data\n"
                                  "                Size               : 279.335 GB\n"
                                  "                State              : Optimal\n"
                                  "                RAID Level         : 1 \n"
                                  "\n";

const std::string kFileReport = kSystem + "\tCLI Version: 8.03.07\n\n" + kController +
                                "                 Status            : Optimal\n"
                                "        BBU\n"
                                "                 BBU Type          : BBU\n"
                                "                 Status            : Healthy\n"
                                "\n" +
                                kEnclosure +
                                "        PD \n"
                                "                Connector          : Port A<Internal><Encl Pos 1>: Slot 4\n" +
                                driveBody("HALDEN  ", "HD300SS         ", "Online", "SAS,Hard Disk Device") + "\n" +
                                "                Connector          : Port A<Internal><Encl Pos 1>: Slot 5\n" +
                                driveBody("ATA     ", "TRL480          ", "Online", "SATA,Solid State Device") + "\n" +
                                "                Connector          : Port B<External> : Slot 0\n" +
                                driveBody("VEXTOR  ", "VX4000          ", "Unconfigured Good", "SAS,Hard Disk Device") +
                                "\n" +
                                "Storage\n\n"
                                "       Virtual Drives\n"
                                "                Virtual drive      : Target Id 0,VD name data\n"
                                "                Size               : 279.335 GB\n"
                                "                State              : Optimal\n"
                                "                RAID Level         : 1\n"
                                "\n";

TEST(ReportSummary, OptimalSystemOnTheScreenAndInTheFile) {
    // The same system and host files serve all three runs, so the screen and file texts describe
    // one state and differ in layout alone.
    TempDir dir;
    makeSystem(dir);
    auto env = hostFiles(dir, kProcVersion, kDriverVersion);
    RunResult r = runTarnix(dir, {"-ShowSummary", "-a0"}, env);
    EXPECT_EQ(framed(kScreenReport, 0), r.out);
    EXPECT_EQ(0, r.code);

    // With -f right after the command word nothing of the report reaches the screen.
    r = runTarnix(dir, {"-ShowSummary", "-f", "out.txt", "-a0"}, env);
    // An empty body still leaves the cleared line and the exit code line on the screen, which
    // framed() adds.
    EXPECT_EQ(framed("", 0), r.out);
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(kFileReport, dir.read("out.txt"));

    // The file is rewritten, not appended to.
    r = runTarnix(dir, {"-ShowSummary", "-f", "out.txt", "-a0"}, env);
    EXPECT_EQ(kFileReport, dir.read("out.txt"));
}

// The BBU heading is part of the text so that the match can only be the controller's status line;
// battery and enclosure have status lines with the same label. The texts are in file form and need
// a battery to be present, so the case without one spells out its own text.
const char kNeedsAttention[] = "                 Status            : Need Attention\n        BBU\n";
const char kOptimal[] = "                 Status            : Optimal\n        BBU\n";

// Returns a reference into the state, so edits through it are kept. Assigning to a key that does
// not exist adds it, which is how cases set fields such as "faulty" or "fwStatus" that
// optimalDrives leaves out; a misspelt key would be added just as silently.
json& ctrl0(json& s) { return s["controllers"][0]; }

// The controller's status by the health rule, and the item that caused it.
TEST(ReportSummary, ControllerStatusFollowsEveryHealthSource) {
    // The edit is a plain function pointer, so the lambdas cannot capture anything. It converts to
    // the std::function that makeSystem takes.
    struct Case {
        const char* name;
        void (*edit)(json&);
        std::vector<std::string> shown;  // texts of the report, in file form
    };
    // Each edit changes a single source of health while the rest stays as optimalDrives and the
    // tool left it, so a changed controller status can be traced to that source. Drive states 17,
    // 1 and 16 call for attention, but 20, a rebuild, does not. The battery bit 0x2000 has no
    // text: the battery's status line is then missing from the report, yet the controller still
    // needs attention.
    const Case cases[] = {
        {"failed drive",
         [](json& s) { ctrl0(s)["drives"][2]["state"] = 17; },
         {kNeedsAttention, "State              : Failed\n"}},
        {"unconfigured bad drive",
         [](json& s) { ctrl0(s)["drives"][2]["state"] = 1; },
         {kNeedsAttention, "State              : Unconfigured Bad\n"}},
        {"offline drive",
         [](json& s) { ctrl0(s)["drives"][0]["state"] = 16; },
         {kNeedsAttention, "State              : Offline\n"}},
        {"rebuilding drive is not a fault",
         [](json& s) { ctrl0(s)["drives"][0]["state"] = 20; },
         {kOptimal, "State              : Rebuild\n"}},
        {"degraded virtual drive",
         [](json& s) { ctrl0(s)["config"]["virtualDrives"][0]["state"] = 2; },
         {kNeedsAttention, "State              : Degraded\n"}},
        {"partially degraded virtual drive",
         [](json& s) { ctrl0(s)["config"]["virtualDrives"][0]["state"] = 1; },
         {kNeedsAttention, "State              : Partially Degraded\n"}},
        {"faulty enclosure",
         [](json& s) { ctrl0(s)["enclosures"][0]["faulty"] = true; },
         {kNeedsAttention, "                 Status            : Faulty\n\n"}},
        {"battery temperature",
         [](json& s) { ctrl0(s)["battery"]["fwStatus"] = 0x04 | 0x40; },
         {kNeedsAttention, "BBU Type          : BBU\n                 Status            : Temperature High\n"}},
        {"battery bit without a text",
         [](json& s) { ctrl0(s)["battery"]["fwStatus"] = 0x2000; },
         {kNeedsAttention, "BBU Type          : BBU\n\n        Enclosure\n"}},
        {"uncorrectable memory errors",
         [](json& s) { ctrl0(s)["info"]["memoryUncorrectableErrors"] = 3; },
         {kNeedsAttention}},
        {"battery type from the design record",
         [](json& s) {
             // Type code 5 alone does not settle the name. With detail 1 the report shows BBU-R4,
             // without a detail it shows Halbex08, as the next case checks. Type code 2 from
             // optimalDrives is shown as plain BBU.
             ctrl0(s)["battery"]["typeCode"] = 5;
             ctrl0(s)["battery"]["typeDetail"] = 1;
         },
         {"BBU Type          : BBU-R4\n"}},
        {"battery type 5 without detail",
         [](json& s) { ctrl0(s)["battery"]["typeCode"] = 5; },
         {"BBU Type          : Halbex08\n"}},
        {"no battery",
         [](json& s) {
             // An absent battery with status 0x22 is not a failure: the BBU block is dropped and
             // the controller stays Optimal. A battery status read that fails with 0x0C ends the
             // run instead, see FailuresEndTheRunWithTheStatus.
             ctrl0(s)["battery"]["present"] = false;
             ctrl0(s)["battery"]["absentStatus"] = 0x22;
         },
         {"                 Status            : Optimal\n\n        Enclosure\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one edit from showing up in the next report.
        TempDir dir;
        makeSystem(dir, c.edit);
        RunResult r = runTarnix(dir, {"-ShowSummary", "-f", "out.txt", "-a0"}, hostFiles(dir, "", ""));
        // Also checks the exit code, since framed() puts it in the last line: a report that needs
        // attention still ends with 0.
        EXPECT_EQ(framed("", 0), r.out);
        std::string report = dir.read("out.txt");
        for (const std::string& text : c.shown) EXPECT_NE(std::string::npos, report.find(text)) << text << report;
    }
}

// Without battery and enclosures the screen's status text runs into the drive heading.
TEST(ReportSummary, ScreenJoinsTheStatusAndTheDriveHeading) {
    TempDir dir;
    makeSystem(dir, [](json& s) {
        // With the enclosure gone, the one drive kept is the one outside it, on Port B. It is
        // copied into a new array before the old list is replaced. The configuration is emptied
        // too, because the virtual drive's members no longer exist; the expected text therefore
        // has no Storage section.
        json& c = ctrl0(s);
        c["battery"]["present"] = false;
        c["battery"]["absentStatus"] = 0x22;
        c["enclosures"] = json::array();
        c["drives"] = json::array({c["drives"][2]});
        c["config"] = {{"arrays", json::array()}, {"virtualDrives", json::array()}, {"spares", json::array()}};
    });
    RunResult r = runTarnix(dir, {"-ShowSummary", "-a0"}, hostFiles(dir, "", ""));
    // On the screen the status text has no line end of its own. With a battery the BBU heading
    // starts with one; the drive heading does not, so its indentation follows "Optimal" directly.
    EXPECT_EQ(framed("System\n\tCLI Version: 8.03.07\n\n" + kController +
                         "                 Status            : Optimal        PD \n"
                         "                Connector          : Port B<External>: Slot 0 \n" +
                         driveBody("VEXTOR  ", "VX4000          ", "Unconfigured Good", "SAS,Hard Disk Device") +
                         "\n\n",
                     0),
              r.out);
}

// The System section's host lines, read under the test path prefix.
TEST(ReportSummary, SystemSectionFromTheHostFiles) {
    struct Case {
        const char* name;
        std::string procVersion;
        std::string driverVersion;
        std::string lines;  // between "System\n" and the CLI version
    };
    // Both texts are longer than the report's line allows. The kernel label takes 20 characters,
    // so 178 of the 300 remain and the line has 199 with its line end. The driver label takes 17,
    // so 81 of the 200 remain and the line has 99.
    const std::string longKernel(300, 'k');
    const std::string longDriver(200, 'd');
    // The line end in /proc/version normally goes away with the text after the parenthesis.
    // Without a parenthesis it stays, and the report's own line end then makes a blank line. The
    // driver version loses its line end, so an empty line in that file leaves the label with
    // nothing after it.
    const Case cases[] = {
        {"both files", kProcVersion, kDriverVersion,
         "\tOperating System:  Linux version 6.1.0-28-amd64 \n\tDriver Version: 07.727.03.00-rc1\n"},
        {"kernel text without parenthesis keeps its line end", "Linux 6.1\n", "", "\tOperating System:  Linux 6.1\n\n"},
        {"neither file", "", "", ""},
        {"kernel text cut to fit its line", longKernel, "", "\tOperating System:  " + longKernel.substr(0, 178) + "\n"},
        {"driver version cut to fit its line", "", longDriver + "\n",
         "\tDriver Version: " + longDriver.substr(0, 81) + "\n"},
        {"empty driver version file", "", "\n", "\tDriver Version: \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        makeSystem(dir);
        RunResult r = runTarnix(dir, {"-ShowSummary", "-f", "out.txt", "-a0"},
                                hostFiles(dir, c.procVersion, c.driverVersion));
        EXPECT_EQ(0, r.code);
        std::string report = dir.read("out.txt");
        // Compares everything before the Controller heading, so an unexpected extra line fails as
        // well as a missing one. If the heading is absent, find returns npos, substr gives the
        // whole report and the comparison shows it.
        EXPECT_EQ("System\n" + c.lines + "\tCLI Version: 8.03.07\n\nHardware\n",
                  report.substr(0, report.find("        Controller")));
    }
}

// Failures end the run at once with the status; what was written stays in the file, and
// the failure messages go to the screen.
TEST(ReportSummary, FailuresEndTheRunWithTheStatus) {
    struct Case {
        const char* name;
        const char* opcode;
        std::string screen;
        int code;
        std::string fileEnd;  // the report file ends with this
    };
    // fileEnd shows how far the report got. Battery status and enclosure list fail before the
    // Hardware heading is written, so the file ends after the CLI version. Virtual-drive
    // information fails later, with the Storage headings already written and no message on the
    // screen. The absorbed failures have code 0 and a file that runs to the last virtual drive.
    const Case cases[] = {
        {"battery status", "0x05010000", "Failed to get BBU Information\n", 0x0C, "\tCLI Version: 8.03.07\n\n"},
        {"enclosure list", "0x09010000", "Failed to get Enclosure List...\n", 0x0C, "\tCLI Version: 8.03.07\n\n"},
        {"virtual-drive information", "0x03020000", "", 0x0C, "Storage\n\n       Virtual Drives\n"},
        // Absorbed: the battery type falls back to zeros, the PCI location to bus 0, device 0.
        {"battery design information", "0x05030000", "", 0, "RAID Level         : 1\n\n"},
        {"driver PCI location", "0xF0010200", "", 0, "RAID Level         : 1\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        makeSystem(dir);
        // Set after makeSystem so that the tool runs that build the system do not meet the fault.
        ASSERT_EQ(0, runQuarnsim(dir, {"fault", c.opcode, "0x0C"}).code);
        RunResult r = runTarnix(dir, {"-ShowSummary", "-f", "out.txt", "-a0"}, hostFiles(dir, "", ""));
        EXPECT_EQ(framed(c.screen, c.code), r.out);
        EXPECT_EQ(c.code, r.code);
        std::string report = dir.read("out.txt");
        // Without this check a report shorter than fileEnd would make the unsigned subtraction
        // below wrap around, and substr would throw instead of giving a readable failure.
        ASSERT_GE(report.size(), c.fileEnd.size());
        EXPECT_EQ(c.fileEnd, report.substr(report.size() - c.fileEnd.size())) << report;
        // Converted to std::string because comparing two char pointers would compare addresses,
        // not texts.
        if (std::string(c.opcode) == "0xF0010200") {
            EXPECT_NE(std::string::npos, report.find("Corvane RC-9480 8i(Bus 0, Dev 0)\n"));
        }
    }
}

TEST(ReportSummary, UnwritableFileIsRefused) {
    TempDir dir;
    makeSystem(dir);
    // The folder "missing" is not created, so the file cannot be opened. The message goes to the
    // screen and the exit code is 1, not a firmware status.
    RunResult r = runTarnix(dir, {"-ShowSummary", "-f", "missing/out.txt", "-a0"}, hostFiles(dir, "", ""));
    EXPECT_EQ(framed("Failed to open the file\n", 1), r.out);
    EXPECT_EQ(1, r.code);
}

// Virtual-drive blocks: RAID level with spans and the cache flag, running operations; and a
// drive's operation, where rebuild wins over patrol read.
TEST(ReportSummary, VirtualDriveLevelsAndOperations) {
    TempDir dir;
    makeSystem(dir, [](json& s) {
        json& c = ctrl0(s);
        // Two more drives in state 24 form a second array. The virtual drive then spans arrays 0
        // and 1, which turns its RAID level from 1 into 10.
        c["drives"].push_back(drive(11, 252, 6, "SAS", "HDD", 24, "HALDEN", "HD300SS", 0));
        c["drives"].push_back(drive(12, 252, 7, "SAS", "HDD", 24, "HALDEN", "HD300SS", 0));
        c["config"]["arrays"].push_back({{"ref", 1}, {"drives", json::array({11, 12})}});
        c["config"]["virtualDrives"][0]["arrays"] = json::array({0, 1});
        // The operations start at the simulator's own clock and last an hour, so they are still
        // running when the report is made. The target is a virtual drive's id for cc and
        // reconstruct, and a drive's device id for patrol and rebuild. Drive 8 has its patrol
        // listed before its rebuild, so showing the rebuild cannot come from taking the first
        // entry.
        uint64_t now = s["clock"].get<uint64_t>();
        c["backgroundOps"] = json::array(
            {{{"kind", "cc"}, {"target", 0}, {"startedAt", now}, {"durationSec", 3600}},
             {{"kind", "reconstruct"}, {"target", 0}, {"startedAt", now}, {"durationSec", 3600}},
             {{"kind", "patrol"}, {"target", 8}, {"startedAt", now}, {"durationSec", 3600}},
             {{"kind", "rebuild"}, {"target", 8}, {"startedAt", now}, {"durationSec", 3600}},
             {{"kind", "patrol"}, {"target", 9}, {"startedAt", now}, {"durationSec", 3600}}});
    });
    auto env = hostFiles(dir, "", "");
    RunResult r = runTarnix(dir, {"-ShowSummary", "-f", "out.txt", "-a0"}, env);
    ASSERT_EQ(0, r.code);
    std::string file = dir.read("out.txt");
    // A virtual drive shows both of its operations. In the file each ends its line and the second
    // starts without indentation; on the screen, checked further down, the two names run together.
    EXPECT_NE(std::string::npos, file.find("                State              : Optimal\n"
                                           "                Operation In Progress : Consistency Check\nReconstruction\n"
                                           "                RAID Level         : 10\n\n"))
        << file;
    // The blank line right after "Rebuild" shows that drive 8's patrol read is not listed as well.
    // The patrol read looked for next is that of drive 9, which has no other operation.
    EXPECT_NE(std::string::npos, file.find("Power State        : Active\n"
                                           "                Operation In Progress : Rebuild\n\n"));
    EXPECT_NE(std::string::npos, file.find("Power State        : Active\n"
                                           "                Operation In Progress : Patrol Read\n\n"));

    r = runTarnix(dir, {"-ShowSummary", "-a0"}, env);
    EXPECT_NE(std::string::npos, r.out.find("                Operation In Progress : Consistency CheckReconstruction\n"
                                            "                RAID Level         : 10 \n\n"))
        << r.out;
}

// Within one run the summary sends each distinct firmware read once, also those the
// dispatcher's own checks have made.
TEST(ReportSummary, EachFirmwareReadIsSentOnce) {
    TempDir dir;
    makeSystem(dir);
    auto env = hostFiles(dir, "", "");
    // Added after makeSystem, so the tool runs that build the system are not traced.
    env["QUARNLIB_SIM_TRACE"] = dir.file("trace.txt");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-ShowSummary", "-a0"}, std::vector<std::string>{"-Version", "-Ctrl", "-a0"},
          std::vector<std::string>{"-Version", "-Pd", "-a0"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // Emptied before each command because the rule holds within one run; two commands may well
        // send the same read.
        dir.write("trace.txt", "");
        RunResult r = runTarnix(dir, args, env);
        ASSERT_EQ(0, r.code);
        std::string trace = dir.read("trace.txt");
        std::map<std::string, int> seen;
        size_t at = 0;
        while (at < trace.size()) {
            size_t eol = trace.find('\n', at);
            // If the last line has no line end, eol is npos; substr then takes the rest of the
            // text, and the next statement ends the loop.
            std::string line = trace.substr(at, eol - at);
            at = eol == std::string::npos ? trace.size() : eol + 1;
            // Counts just the commands that read from the firmware. The whole trace line is the
            // key, so reads whose lines differ in any detail count as distinct, and a second
            // identical line fails with a count of 2.
            if (line.compare(0, 5, "dcmd ") == 0 && line.find("dir=from") != std::string::npos) {
                EXPECT_EQ(1, ++seen[line]) << line;
            }
        }
    }
}

}  // namespace

}  // namespace report_summary_test
