// Version command end to end: the tool banner, controller, driver and drive versions,
// with the driver's ioctl node stood in by a file under the test path prefix.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/report_common.h"

namespace report_version_test {

namespace {

using nlohmann::json;
using report::framed;

const std::string kBanner =
    "\n      Tarnix SAS RAID Management Tool  Ver 8.03.07 Mar 2, 2012\n\n"
    "Copyright (c) 2012. All rights reserved.\n";

TEST(ReportVersion, BannerAndControllerVersions) {
    struct Case {
        const char* name;
        const char* option;
        std::string body;
        int code;
    };
    const Case cases[] = {
        {"banner", "-Cli", kBanner, 0},
        {"controller", "-Ctrl",
         "\t\tCTRL VERSION:\n\t\t================\n\nProduct Name : Corvane RC-9480 8i\n"
         "Serial No : SK71234560\nFw Pakage Build : 24.21.0-0037\n",
         0},
        {"uEfi is accepted and shows nothing", "-uEfi", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(0, runQuarnsim(dir, {"init"}).code);
        RunResult r = runTarnix(dir, {"-Version", c.option, "-a0"});
        EXPECT_EQ(framed(c.body, c.code), r.out);
        EXPECT_EQ(c.code, r.code);
    }
}

// A product name filling its 80 characters runs up to the serial number's field, not into it.
TEST(ReportVersion, FullWidthProductNameStopsAtItsField) {
    TempDir dir;
    const std::string name(80, 'P');
    report::makeState(dir, [&](json& s) { s["controllers"][0]["info"]["productName"] = name; });
    RunResult r = runTarnix(dir, {"-Version", "-Ctrl", "-a0"});
    EXPECT_NE(std::string::npos, r.out.find("Product Name : " + name + "\nSerial No : SK71234560\n")) << r.out;
}

TEST(ReportVersion, DriveModelsAndFirmware) {
    TempDir dir;
    report::makeState(dir, [](json& s) {
        json& drives = s["controllers"][0]["drives"];
        while (drives.size() > 2) drives.erase(drives.size() - 1);
    });
    RunResult r = runTarnix(dir, {"-Version", "-Pd", "-a0"});
    // Inquiry data from the product identification on: product, revision, then the serial
    // number the simulated drives keep in the vendor-specific bytes.
    EXPECT_EQ(framed("Location\tModel\t\t\tFw Version\n"
                     "0 \t\tHD1200SS10K     C204WBN0A2A700          \n"
                     "0 \t\tTRL480SSD-E5    M3CRTRL2A2CC01          \n",
                     0),
              r.out);
    EXPECT_EQ(0, r.code);

    TempDir empty;
    ASSERT_EQ(0, runQuarnsim(empty, {"init", "--drives", "0", "--enclosures", "0"}).code);
    r = runTarnix(empty, {"-Version", "-Pd", "-a0"});
    EXPECT_EQ(framed("Location\tModel\t\t\tFw Version\n", 0), r.out);
    EXPECT_EQ(0, r.code);
}

// The driver's reply: release date text at 0, version text at 32, 96 bytes in all.
std::string driverReply(const std::string& date, const std::string& version) {
    std::string reply(96, '\0');
    reply.replace(0, date.size(), date);
    reply.replace(32, version.size(), version);
    return reply;
}

TEST(ReportVersion, DriverVersionFromTheIoctlNode) {
    const std::string header = "\t\tDRIVER VERSION:\n\t\t================\n\n";
    struct Case {
        const char* name;
        bool node;
        std::string reply;  // the node's bytes: the driver's answer
        std::string body;
    };
    const Case cases[] = {
        {"no node", false, "", ""},
        {"driver refuses the request", true, "short", ""},
        {"version and date", true, driverReply("Sep 03, 2025", "07.727.03.00-rc1"),
         header + "Driver Version:        07.727.03.00-rc1\nRelease Date:     Sep 03, 2025\n"},
        // A version text without NUL ends with the reply.
        {"texts filling their fields", true, driverReply(std::string(32, 'D'), std::string(64, 'V')),
         header + "Driver Version:        " + std::string(64, 'V') + "\nRelease Date:     " + std::string(32, 'D') +
             "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(0, runQuarnsim(dir, {"init"}).code);
        ASSERT_EQ(0, mkdir(dir.file("root").c_str(), 0755));
        ASSERT_EQ(0, mkdir(dir.file("root/dev").c_str(), 0755));
        if (c.node) dir.write("root/dev/corvane_sas_ioctl", c.reply);
        RunResult r = runTarnix(dir, {"-Version", "-Driver", "-a0"}, osRootEnv(dir.file("root")));
        EXPECT_EQ(framed(c.body, 0), r.out);
        EXPECT_EQ(0, r.code);
    }
}

// A controller whose information cannot be read fails the dispatcher's compatibility check
// before the command runs: no banner, and the firmware status as exit code.
TEST(ReportVersion, UnreadableControllerShowsNoBanner) {
    TempDir dir;
    ASSERT_EQ(0, runQuarnsim(dir, {"init"}).code);
    ASSERT_EQ(0, runQuarnsim(dir, {"fault", "0x01010000", "0x0C", "always"}).code);
    RunResult r = runTarnix(dir, {"-Version", "-Cli", "-a0"});
    EXPECT_EQ(framed("", 0x0C), r.out);
    EXPECT_EQ(0x0C, r.code);
}

}  // namespace

}  // namespace report_version_test
