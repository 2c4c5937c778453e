// PHY link speed command end to end: the speeds the controller takes, the refusals of the
// tool and the controller, and the setting the simulator keeps.
#include "tests/e2e/mnt_fixture.h"

namespace mnt_phy_test {

namespace {

using mnt::Case;
using mnt::kRefused;

// The controller's refusal of the setting: its status is the exit code.
const std::string kRefusedByController = "Failed to Get Phy Information on Adapter 0\n";
const std::string kOnlyFive = "Phy-Link-Speed can have only 5 values(0,1,2,4 and 8).\n";

class PhySetLinkSpeed : public mnt::MntTest {};

TEST_F(PhySetLinkSpeed, SpeedsAndRefusals) {
    runCases({
        {"6 Gb/s", {"-PhySetLinkSpeed", "-phy3", "4", "-a0"}, "", 0},
        {"no limit", {"-PhySetLinkSpeed", "-phy0", "0", "-a0"}, "", 0},
        {"speed 3", {"-PhySetLinkSpeed", "-phy3", "3", "-a0"}, kOnlyFive, 1},
        {"12 Gb/s not announced",
         {"-PhySetLinkSpeed", "-phy3", "8", "-a0"},
         " Requested Phy-Link-Speed is not supported on this controller\n",
         1},
        {"phy the controller lacks", {"-PhySetLinkSpeed", "-phy9", "1", "-a0"}, kRefusedByController, 3},
        {"no speed", {"-PhySetLinkSpeed", "-phy3", "-a0"}, mnt::invalidInput("-a"), kRefused},
        // Checked whole, not cut to 8 bits (PHY 3 at 6 Gb/s, PHY 0 without a limit).
        {"phy 259", {"-PhySetLinkSpeed", "-phy259", "4", "-a0"}, mnt::kParserRefused, kRefused},
        {"speed 260", {"-PhySetLinkSpeed", "-phy3", "260", "-a0"}, mnt::kParserRefused, kRefused},
        {"phy 256, speed 256", {"-PhySetLinkSpeed", "-phy256", "256", "-a0"}, mnt::kParserRefused, kRefused},
        {"phy 255", {"-PhySetLinkSpeed", "-phy255", "1", "-a0"}, kRefusedByController, 3},
    });
    EXPECT_EQ(nlohmann::json({{"0", 0}, {"3", 4}}), controller()["phyLinkSpeeds"]);
    std::vector<std::string> sets = requests("0x07050000");
    ASSERT_EQ(4u, sets.size());
    EXPECT_EQ(0u, sets[0].find("0x07050000 0x00000403 "));
    EXPECT_EQ(0u, sets[1].find("0x07050000 0x00000000 "));
    EXPECT_EQ(0u, sets[3].find("0x07050000 0x000001FF ")) << sets[3];
}

TEST_F(PhySetLinkSpeed, FastestSpeedWhenAnnouncedOnEveryController) {
    ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", "2"}).code);
    edit([](nlohmann::json& s) {
        for (auto& c : s["controllers"]) c["info"]["rawBytes"] = {{"104", {0x3E}}};
    });
    runCases({{"12 Gb/s", {"-PhySetLinkSpeed", "-phy1", "8", "-aALL"}, "", 0}});
    nlohmann::json state = nlohmann::json::parse(dir_.read("quarnlib-sim.json"));
    for (const auto& c : state["controllers"]) EXPECT_EQ(8, c["phyLinkSpeeds"]["1"]);
}

// The controller's refusal of the setting is told as the PHY information it could not get,
// for the adapter that refused, and its status is the exit code.
TEST_F(PhySetLinkSpeed, ControllerRefusalsNameTheAdapterAndPassTheStatus) {
    ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", "2"}).code);
    ASSERT_EQ(0, runQuarnsim(dir_, {"set", "/controllers/1/phyCount", "2"}).code);
    runCases({
        {"PHY 5 on adapter 1 only",
         {"-PhySetLinkSpeed", "-phy5", "2", "-a1"},
         "Failed to Get Phy Information on Adapter 1\n",
         3},
        {"PHY 5 on both, adapter 1 refusing",
         {"-PhySetLinkSpeed", "-phy5", "2", "-aALL"},
         "Failed to Get Phy Information on Adapter 1\n",
         3},
    });
    fault("0x07050000", "12");
    runCases({{"another status", {"-PhySetLinkSpeed", "-phy1", "1", "-a0"}, kRefusedByController, 12}});
    nlohmann::json state = nlohmann::json::parse(dir_.read("quarnlib-sim.json"));
    EXPECT_EQ(nlohmann::json({{"5", 2}}), state["controllers"][0]["phyLinkSpeeds"]);
    EXPECT_FALSE(state["controllers"][1].contains("phyLinkSpeeds"));
}

}  // namespace

}  // namespace mnt_phy_test
