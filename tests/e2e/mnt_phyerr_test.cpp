// PHY error counter command end to end: the counters of each PHY up to the first disabled
// one, both ways of addressing PHYs 8 and up, and the failures of the controller.
#include "tests/e2e/mnt_fixture.h"

namespace mnt_phyerr_test {

namespace {

using mnt::Case;
using mnt::kRefused;

const std::string kHeader = "Adapter #0\n\n================\n";
const std::string kFailed = "Adapter #0: Failed to perform Display Phy Error Counters operation.\n";

// PHY p counts p*100+1, p*100+2, p*100+3 and p*100+4.
nlohmann::json phys(unsigned n) {
    nlohmann::json out = nlohmann::json::array();
    for (unsigned p = 0; p < n; ++p)
        out.push_back({{"sasAddress", 0},
                       {"linkRate", 4},
                       {"errors",
                        {{"invalidDword", p * 100 + 1},
                         {"disparity", p * 100 + 2},
                         {"lossOfSync", p * 100 + 3},
                         {"resetProblem", p * 100 + 4}}}});
    return out;
}

std::string block(unsigned p) {
    char buf[512];
    snprintf(buf, sizeof buf,
             "Phy No: %u \nInvalid DWord Count           : %u \nRunning Disparity Error Count : %u \n"
             "Loss of DWord Synch Count     : %u \nPhy Reset problem Count       : %u \n\n",
             p, p * 100 + 1, p * 100 + 2, p * 100 + 3, p * 100 + 4);
    return buf;
}

std::string blocks(unsigned from, unsigned to) {
    std::string out;
    for (unsigned p = from; p < to; ++p) out += block(p);
    return out;
}

class PhyErrorCounters : public mnt::MntTest {
protected:
    void setPhys(const nlohmann::json& list) {
        edit([&](nlohmann::json& s) { s["controllers"][0]["phys"] = list; });
    }
};

TEST_F(PhyErrorCounters, EveryPhyUpToTheFirstDisabled) {
    setPhys(phys(8));
    runCases({{"eight PHYs", {"-PhyErrorCounters", "-a0"}, kHeader + blocks(0, 8), 0},
              {"words without regard to case", {"-phyerrorcounters", "-A0"}, kHeader + blocks(0, 8), 0}});

    nlohmann::json list = phys(8);
    list[2]["disabled"] = true;
    setPhys(list);
    runCases(
        {{"PHY 2 disabled", {"-PhyErrorCounters", "-a0"}, kHeader + blocks(0, 2) + "Phy No. 2 is Disabled.\n", 0}});

    list = phys(8);
    list[0]["disabled"] = true;
    setPhys(list);
    runCases({{"PHY 0 disabled", {"-PhyErrorCounters", "-a0"}, kHeader + "Phy No. 0 is Disabled.\n", 0}});

    setPhys(nlohmann::json::array());
    runCases({{"no PHYs", {"-PhyErrorCounters", "-a0"}, kHeader, 0}});
}

// PHYs 8 and up are addressed as the second group of eight unless the controller
// announces the extended form; either way each PHY shows its own counters.
TEST_F(PhyErrorCounters, PhysBeyondEight) {
    setPhys(phys(10));
    runCases({{"plain form", {"-PhyErrorCounters", "-a0"}, kHeader + blocks(0, 10), 0}});
    EXPECT_EQ(10u, requests("0x07040000").size());
    edit([](nlohmann::json& s) { s["controllers"][0]["info"]["rawBytes"] = {{"1507", {0x08}}}; });
    runCases({{"extended form", {"-PhyErrorCounters", "-a0"}, kHeader + blocks(0, 10), 0}});
}

TEST_F(PhyErrorCounters, Failures) {
    setPhys(phys(4));
    fault("0x07010000", "3");
    runCases({{"PHY list unreadable", {"-PhyErrorCounters", "-a0"}, kFailed, 3}});
    fault("0x07040000", "12");
    runCases({{"counters unreadable", {"-PhyErrorCounters", "-a0"}, kHeader + kFailed, 12}});
    // The firmware reports more PHYs than its list has entries for.
    edit([](nlohmann::json& s) { s["controllers"][0]["phyCount"] = 5; });
    runCases({{"count past the list", {"-PhyErrorCounters", "-a0"}, kHeader + blocks(0, 4) + kFailed, 3}});
    runCases({
        {"extra word", {"-PhyErrorCounters", "-Connector0", "-a0"}, mnt::invalidInput("-Connector"), kRefused},
        {"no adapter", {"-PhyErrorCounters"}, mnt::invalidInput("-NoLog"), kRefused},
    });
}

TEST_F(PhyErrorCounters, EveryController) {
    ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", "2"}).code);
    edit([](nlohmann::json& s) {
        for (auto& c : s["controllers"]) c["phys"] = phys(2);
    });
    runCases({{"both",
               {"-PhyErrorCounters", "-aALL"},
               kHeader + blocks(0, 2) + "Adapter #1\n\n================\n" + blocks(0, 2),
               0}});
}

}  // namespace

}  // namespace mnt_phyerr_test
