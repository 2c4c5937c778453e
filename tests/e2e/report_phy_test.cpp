// PHY and PCI information end to end: -PhyInfo against simulated PHY lists and
// -AdpGetPciInfo on Linux.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/report_common.h"

namespace report_phy_test {

namespace {

using nlohmann::json;
using report::framed;

json phy(unsigned long long address, int phyId, int deviceBits, int targetBits, int rate) {
    return {{"sasAddress", address},
            {"phyId", phyId},
            {"deviceBits", deviceBits},
            {"targetBits", targetBits},
            {"linkRate", rate}};
}

std::string phyBlock(int number, const char* address, int phyId, const char* type, const char* speed) {
    return "    Phy " + std::to_string(number) + " Information:\n    SAS Address   : 0x" + address +
           "\n    Phy Identifier: " + std::to_string(phyId) + "\n    Device Type   : " + type +
           "\n    Link Speed is : " + speed + " \n";
}

std::string invalid(int number) { return "Phy No. " + std::to_string(number) + "  is Invalid\n"; }

struct PhyCase {
    const char* name;
    json phys;
    int phyCount;  // -1: as many as listed
    int number;
    std::string body;
    int code;
};

TEST(ReportPhy, ShowsOnePhyOrRefusesItsNumber) {
    json eight = json::array();
    for (int i = 0; i < 8; ++i) eight.push_back(phy(0x500605B0123AB000ULL + i, i, 0x01, 0x02, 4));
    json sixteen = json::array();
    for (int i = 0; i < 16; ++i) sixteen.push_back(phy(0x5000C50000000100ULL + i, i, 0x02 | 0x80, 0, 2));
    const PhyCase cases[] = {
        {"last of eight", eight, -1, 7, phyBlock(7, "500605B0123AB007", 7, "End Device", "6.0Gb/s "), 0},
        {"first past eight", eight, -1, 8, invalid(8), 1},
        {"count above the list's sixteen entries", sixteen, 20, 16, invalid(16), 1},
        {"last entry of a list reporting twenty", sixteen, 20, 15,
         phyBlock(15, "5000C5000000010F", 15, "Edge Expander", "3.0Gb/s "), 0},
        {"rate code 3 is out of range", json::array({phy(0x1122334455667788ULL, 3, 0x03, 0, 3)}), -1, 0,
         phyBlock(0, "1122334455667788", 3, "Fanout Expander", "Not In Range "), 0},
        {"unattached phy", json::array({phy(0, 0, 0, 0, 0)}), -1, 0,
         phyBlock(0, "0000000000000000", 0, "", "No limit "), 0},
        {"only the SSP target bit", json::array({phy(0xABCDEF, 1, 0, 0x02, 1)}), -1, 0,
         phyBlock(0, "0000000000ABCDEF", 1, "SSP Target", "1.5Gb/s "), 0},
        {"SATA bit before the initiator bits", json::array({phy(0x10, 0, 0x08 | 0x40, 0x01, 4)}), -1, 0,
         phyBlock(0, "0000000000000010", 0, "SATA Device", "6.0Gb/s "), 0},
        {"no phys at all", json::array(), -1, 0, invalid(0), 1},
    };
    for (const PhyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        report::makeState(dir, [&](json& s) {
            s["controllers"][0]["phys"] = c.phys;
            if (c.phyCount >= 0) s["controllers"][0]["phyCount"] = c.phyCount;
        });
        RunResult r = runTarnix(dir, {"-PhyInfo", "-phy" + std::to_string(c.number), "-a0"});
        EXPECT_EQ(framed(c.body, c.code), r.out);
        EXPECT_EQ(c.code, r.code);
    }
}

// Without a PHY list of its own the simulator derives one from the enclosures and the
// drives outside them, one device on each PHY: each expander on the PHYs of its port,
// each drive outside an enclosure on a PHY of its own (the last ones when the
// enclosures' ports take them all, which the second enclosure's port then gives up).
TEST(ReportPhy, DefaultSystemShowsTheExpanderOnItsPort) {
    struct Case {
        const char* name;
        std::vector<std::string> init;  // quarnsim init's options; none: the default system
        int number;
        std::string body;
    };
    const std::string sata = "500605B00000000F", sas = "5000C5000000003D", encl252 = "500605B0123AB03F",
                      encl251 = "500605B0123AB07F", none = "0000000000000000";
    const Case cases[] = {
        {"default: the second expander on its port",
         {},
         5,
         phyBlock(5, encl251.c_str(), 1, "Edge Expander", "6.0Gb/s ")},
        {"default: the second port's first PHY", {}, 4, phyBlock(4, encl251.c_str(), 0, "Edge Expander", "6.0Gb/s ")},
        {"default: the drive outside on the last PHY", {}, 7, phyBlock(7, sata.c_str(), 0, "End Device", "3.0Gb/s ")},
        {"the first enclosure's port",
         {"--enclosures", "1", "--direct", "2"},
         3,
         phyBlock(3, encl252.c_str(), 3, "Edge Expander", "6.0Gb/s ")},
        {"drives outside after it",
         {"--enclosures", "1", "--direct", "2"},
         5,
         phyBlock(5, sas.c_str(), 0, "End Device", "6.0Gb/s ")},
        {"a PHY left free", {"--enclosures", "1", "--direct", "2"}, 6, phyBlock(6, none.c_str(), 0, "", "No limit ")},
        {"three drives outside beside two enclosures",
         {"--enclosures", "2", "--direct", "3"},
         4,
         phyBlock(4, encl251.c_str(), 0, "Edge Expander", "6.0Gb/s ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.init.empty()) {
            std::vector<std::string> args = {"init", "--kinds", "sas-hdd"};
            args.insert(args.end(), c.init.begin(), c.init.end());
            ASSERT_EQ(0, runQuarnsim(dir, args).code);
        }
        RunResult r = runTarnix(dir, {"-PhyInfo", "-phy" + std::to_string(c.number), "-a0"});
        EXPECT_EQ(framed(c.body, 0), r.out);
        EXPECT_EQ(0, r.code);
    }
    // More drives outside than PHYs left for them: refused.
    TempDir dir;
    RunResult r = runQuarnsim(dir, {"init", "--enclosures", "2", "--direct", "4"});
    EXPECT_EQ(2, r.code);
    EXPECT_EQ(
        "quarnsim: init: at most 255 drives per enclosure and 3 outside enclosures (quarnsim --help shows "
        "the usage)\n",
        r.err);
}

TEST(ReportPhy, FailedListReadReportsTheFirmwareStatus) {
    TempDir dir;
    ASSERT_EQ(0, runQuarnsim(dir, {"init"}).code);
    ASSERT_EQ(0, runQuarnsim(dir, {"fault", "0x07010000", "0x0C"}).code);
    RunResult r = runTarnix(dir, {"-PhyInfo", "-phy0", "-a0"});
    EXPECT_EQ(framed("Failed to Get Phy Information on Adapter 0\n", 0x0C), r.out);
    EXPECT_EQ(0x0C, r.code);
}

// The record keeps the number in one byte; a larger number would name another PHY.
TEST(ReportPhy, PhyNumberBeyondOneByteIsRefusedByTheParser) {
    TempDir dir;
    RunResult r = runTarnix(dir, {"-PhyInfo", "-phy256", "-a0"});
    EXPECT_EQ(framed("Failed to parse command. Use -h option for usage.\n", 1), r.out);
    EXPECT_EQ(1, r.code);
}

// Linux has no driver data behind the PCI location: a controller reports it unavailable,
// without a line end, and the exit code is 255. The dispatcher runs no further controller
// of -aALL after a failing one.
TEST(ReportPci, LinuxReportsTheLocationUnavailable) {
    struct Case {
        const char* name;
        std::vector<std::string> init;
        std::vector<std::string> args;
        std::string body;
    };
    const Case cases[] = {
        {"one controller", {"init"}, {"-AdpGetPciInfo", "-a0"}, "Unable to get PCI Information : "},
        {"all of two controllers",
         {"init", "--controllers", "2"},
         {"-AdpGetPciInfo", "-aALL"},
         "Unable to get PCI Information : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(0, runQuarnsim(dir, c.init).code);
        RunResult r = runTarnix(dir, c.args);
        EXPECT_EQ(framed(c.body, 255), r.out);
        EXPECT_EQ(255, r.code);
    }
}

}  // namespace

}  // namespace report_phy_test
