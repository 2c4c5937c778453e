// Summary command end to end: the report on the screen and in its file, the health rule,
// the System section's host files under the test path prefix, and its failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "report_common.h"

namespace {

using report::framed;
using nlohmann::json;

json drive(int id, int encl, int slot, const char* iface, const char* media, int state, const char* vendor,
           const char* product, int port) {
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

// One enclosure with two drives in a RAID 1, one direct-attached spare-less drive, a
// battery and two named connectors.
void optimalSystem(json& s) {
    json& c = s["controllers"][0];
    c["info"]["sasConnectorInfo"] = true;
    c["connectors"] = json::array({{{"name", "Port A"}, {"kind", 2}, {"mode", 1}},
                                   {{"name", "Port B"}, {"kind", 3}, {"mode", 1}}});
    c["enclosures"] = json::array({{{"deviceId", 252}, {"index", 1}, {"position", 1}, {"port", 0},
                                    {"vendor", "KESTREL"}, {"product", "KX-Backplane 8"}, {"revision", "0D21"},
                                    {"serial", "KX1"}, {"sasAddress", 0x500605B0123AB03FULL}, {"slots", 8}}});
    c["drives"] = json::array({drive(8, 252, 4, "SAS", "HDD", 24, "HALDEN", "HD300SS", 0),
                               drive(9, 252, 5, "SATA", "SSD", 24, "ATA", "TRL480", 0),
                               drive(10, 0xFFFF, 0, "SAS", "HDD", 0, "VEXTOR", "VX4000", 1)});
    c["config"] = {{"arrays", json::array({{{"ref", 0}, {"drives", json::array({8, 9})}}})},
                   {"virtualDrives", json::array({{{"targetId", 0}, {"name", "data"}, {"raidLevel", 1},
                                                   {"arrays", json::array({0})}}})},
                   {"spares", json::array()}};
    c["battery"] = {{"present", true}, {"typeCode", 2}, {"type", "BBU-R4"}};
}

// Host files under the test path prefix: /proc/version and the driver's version file.
std::map<std::string, std::string> hostFiles(const TempDir& dir, const std::string& procVersion,
                                             const std::string& driverVersion) {
    const std::string root = dir.file("root");
    for (const char* d : {"", "/proc", "/sys", "/sys/bus", "/sys/bus/pci", "/sys/bus/pci/drivers",
                          "/sys/bus/pci/drivers/corvane_sas"})
        mkdir((root + d).c_str(), 0755);
    if (!procVersion.empty()) dir.write("root/proc/version", procVersion);
    if (!driverVersion.empty()) dir.write("root/sys/bus/pci/drivers/corvane_sas/version", driverVersion);
    return {{"TARNIX_TEST_OS_ROOT", root}};
}

const char kProcVersion[] = "Linux version 6.1.0-28-amd64 (builder@host) (gcc 12.2.0) #1 SMP\n";
const char kDriverVersion[] = "07.727.03.00-rc1\n";

const std::string kSystem =
    "System\n"
    "\tOperating System:  Linux version 6.1.0-28-amd64 \n"
    "\tDriver Version: 07.727.03.00-rc1\n";

const std::string kController =
    "Hardware\n"
    "        Controller\n"
    "                 ProductName       : Corvane RC-9480 8i(Bus 2, Dev 0)\n"
    "                 SAS Address       : 500605b0123abc00\n"
    "                 FW Package Version: 24.21.0-0037\n";

const std::string kEnclosure =
    "        Enclosure\n"
    "                 Product Id        : KX-Backplane 8  \n"
    "                 Type              : SES\n"
    "                 Status            : OK\n"
    "\n";

// The part of a drive block after its connector line.
std::string driveBody(const char* vendor, const char* product, const char* state, const char* type) {
    return std::string("                Vendor Id          : ") + vendor + "\n" +
           "                Product Id         : " + product + "\n" +
           "                State              : " + state + "\n" +
           "                Disk Type          : " + type + "\n" +
           "                Capacity           : 279.335 GB\n"
           "                Power State        : Active\n";
}

const std::string kScreenReport =
    kSystem + "\tCLI Version: 8.03.07\n" + "\n" + kController +
    "                 Status            : Optimal"
    "\n        BBU\n"
    "                 BBU Type          : BBU\n"
    "                 Status            : Healthy"
    "\n" + kEnclosure +
    "        PD \n"
    "                Connector          : Port A<Internal><Encl Pos 1 >: Slot 4 \n" +
    driveBody("HALDEN  ", "HD300SS         ", "Online", "SAS,Hard Disk Device") + "\n" +
    "                Connector          : Port A<Internal><Encl Pos 1 >: Slot 5 \n" +
    driveBody("ATA     ", "TRL480          ", "Online", "SATA,Solid State Device") + "\n" +
    "                Connector          : Port B<External>: Slot 0 \n" +
    driveBody("VEXTOR  ", "VX4000          ", "Unconfigured Good", "SAS,Hard Disk Device") + "\n" +
    "Storage\n\n"
    "       Virtual Drives\n"
    "                Virtual drive      : Target Id 0 ,VD name data\n"
    "                Size               : 279.335 GB\n"
    "                State              : Optimal\n"
    "                RAID Level         : 1 \n"
    "\n";

const std::string kFileReport =
    kSystem + "\tCLI Version: 8.03.07\n\n" + kController +
    "                 Status            : Optimal\n"
    "        BBU\n"
    "                 BBU Type          : BBU\n"
    "                 Status            : Healthy\n"
    "\n" + kEnclosure +
    "        PD \n"
    "                Connector          : Port A<Internal><Encl Pos 1>: Slot 4\n" +
    driveBody("HALDEN  ", "HD300SS         ", "Online", "SAS,Hard Disk Device") + "\n" +
    "                Connector          : Port A<Internal><Encl Pos 1>: Slot 5\n" +
    driveBody("ATA     ", "TRL480          ", "Online", "SATA,Solid State Device") + "\n" +
    "                Connector          : Port B<External> : Slot 0\n" +
    driveBody("VEXTOR  ", "VX4000          ", "Unconfigured Good", "SAS,Hard Disk Device") + "\n" +
    "Storage\n\n"
    "       Virtual Drives\n"
    "                Virtual drive      : Target Id 0,VD name data\n"
    "                Size               : 279.335 GB\n"
    "                State              : Optimal\n"
    "                RAID Level         : 1\n"
    "\n";

TEST(ReportSummary, OptimalSystemOnTheScreenAndInTheFile) {
    TempDir dir;
    report::makeState(dir, optimalSystem);
    auto env = hostFiles(dir, kProcVersion, kDriverVersion);
    RunResult r = runTarnix(dir, {"-ShowSummary", "-a0"}, env);
    EXPECT_EQ(framed(kScreenReport, 0), r.out);
    EXPECT_EQ(0, r.code);

    // With -f right after the command word nothing of the report reaches the screen.
    r = runTarnix(dir, {"-ShowSummary", "-f", "out.txt", "-a0"}, env);
    EXPECT_EQ(framed("", 0), r.out);
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(kFileReport, dir.read("out.txt"));

    // The file is rewritten, not appended to.
    r = runTarnix(dir, {"-ShowSummary", "-f", "out.txt", "-a0"}, env);
    EXPECT_EQ(kFileReport, dir.read("out.txt"));
}

}  // namespace
