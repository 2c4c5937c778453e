// Foreign configurations imported onto a controller that has virtual drives of
// its own: the imported drives and arrays take target ids and references the
// controller does not use, or the import is refused whole.
#include "tests/e2e/cfgmgmt_fixture.h"

namespace cfgmgmt {
namespace cfgmgmt_foreign_ids_test {
namespace {

// Virtual drives 0 (RAID 1 on device ids 8, 9) and 1 (RAID 0 on 10, 11); two
// foreign configurations that both number their virtual drive 0 and its array
// 0: "fa" a RAID 0 on 12, "fb" a RAID 1 on 13 and 14 with 15 a spare
// dedicated to that array.
class ForeignOntoConfigured : public CfgMgmt {
protected:
    void SetUp() override {
        CfgMgmt::SetUp();
        make({"-CfgLdAdd", "-r1", "[252:0,252:1]", "-a0"});
        make({"-CfgLdAdd", "-r0", "[252:2,252:3]", "-a0"});
        editState(dir_, [](Json& s) {
            Json& c = s["controllers"][0];
            c["foreignConfigs"] = Json::array({
                {{"guid", "fa"},
                 {"config",
                  {{"arrays", {{{"ref", 0}, {"drives", {12}}}}},
                   {"virtualDrives", {{{"targetId", 0}, {"raidLevel", 0}, {"arrays", {0}}, {"name", "fa"}}}},
                   {"spares", Json::array()}}}},
                {{"guid", "fb"},
                 {"config",
                  {{"arrays", {{{"ref", 0}, {"drives", {13, 14}}}}},
                   {"virtualDrives", {{{"targetId", 0}, {"raidLevel", 1}, {"arrays", {0}}, {"name", "fb"}}}},
                   {"spares", {{{"deviceId", 15}, {"dedicatedTo", {0}}}}}}}},
            });
            for (Json& d : c["drives"])
                if (d["deviceId"].get<int>() >= 12) d["foreign"] = true;
        });
    }
    // "Virtual Drive:" lines and names of a listing.
    static std::string drivesOf(const std::string& text) {
        std::string kept;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            if (line.rfind("Virtual Drive:", 0) == 0 || line.rfind("Name ", 0) == 0) kept += line + "\n";
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return kept;
    }
};

TEST_F(ForeignOntoConfigured, ImportedDrivesTakeFreeIdsAndEachCanBeDeleted) {
    const std::string listed =
        "Virtual Drive: 0 (Target Id: 0)\nName                :\n"
        "Virtual Drive: 1 (Target Id: 1)\nName                :\n"
        "Virtual Drive: 2 (Target Id: 2)\nName                :fa\n"
        "Virtual Drive: 3 (Target Id: 3)\nName                :fb\n";
    // The preview shows the numbers the import gives.
    RunResult preview = tarnix({"-CfgForeign", "-Preview", "-a0"});
    EXPECT_EQ(preview.code, 0);
    EXPECT_EQ(drivesOf(preview.out),
              "Virtual Drive: 0 (Target Id: 2)\nName                :fa\n"
              "Virtual Drive: 0 (Target Id: 3)\nName                :fb\n");
    RunResult r = tarnix({"-CfgForeign", "-Import", "-a0"});
    EXPECT_EQ(r.out, out("Foreign configuration is imported on controller 0.\n", 0));
    EXPECT_EQ(drivesOf(tarnix({"-LDInfo", "-Lall", "-a0"}).out), listed);
    Json cfg = show("/controllers/0/config");
    std::vector<int> refs;
    for (const Json& a : cfg["arrays"]) refs.push_back(a["ref"]);
    EXPECT_EQ(refs, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(cfg["virtualDrives"][3]["arrays"], Json::array({3}));
    EXPECT_EQ(cfg["spares"][0]["dedicatedTo"], Json::array({3}));

    for (int target : {0, 2, 1, 3}) {
        SCOPED_TRACE(target);
        std::string t = std::to_string(target);
        RunResult del = tarnix({"-CfgLdDel", "-L" + t, "-a0"});
        EXPECT_EQ(del.out, out("Adapter 0: Deleted Virtual Drive-" + t + "(target id-" + t + ")\n", 0));
    }
    cfg = show("/controllers/0/config");
    EXPECT_TRUE(cfg["arrays"].empty()) << cfg;
    EXPECT_TRUE(cfg["virtualDrives"].empty()) << cfg;
    EXPECT_TRUE(cfg["spares"].empty()) << cfg;
    EXPECT_EQ(driveStates(), std::vector<int>(8, 0));
}

TEST_F(ForeignOntoConfigured, AnImportWithoutFreeTargetIdsIsRefusedWhole) {
    set("/controllers/0/info/maxLds", "3");
    const std::string before = dir_.read("quarnlib-sim.json");
    RunResult r = tarnix({"-CfgForeign", "-Import", "-a0"});
    EXPECT_EQ(r.out, out("FW does not have Security key, create Security key first. \n"
                         "Failed to import foreign configuration on controller 0.\n",
                         0x1A));
    EXPECT_EQ(r.code, 0x1A);
    EXPECT_EQ(dir_.read("quarnlib-sim.json"), before);
    // One of the two still fits.
    RunResult one = tarnix({"-CfgForeign", "-Import", "1", "-a0"});
    EXPECT_EQ(one.out, out("Foreign configuration 1 is imported on controller 0.\n", 0));
    EXPECT_EQ(show("/controllers/0/config/virtualDrives/2/targetId"), 2);
}

// The import asks the role door for its hot spares with its rows: a spare it refuses
// (prepared for removal) refuses the import whole, and the spare keeps its foreign record.
TEST_F(ForeignOntoConfigured, AHotSpareTheDoorRefusesRefusesTheImportWhole) {
    ASSERT_EQ(tarnix({"-PdPrpRmv", "-PhysDrv[252:7]", "-a0"}).code, 0);
    const std::string before = dir_.read("quarnlib-sim.json");
    RunResult r = tarnix({"-CfgForeign", "-Import", "1", "-a0"});
    EXPECT_EQ(r.code, 0x32) << r.out;
    EXPECT_EQ(dir_.read("quarnlib-sim.json"), before);
    EXPECT_TRUE(show("/controllers/0/drives/7/foreign").get<bool>());
    // The other configuration brings no spare.
    EXPECT_EQ(tarnix({"-CfgForeign", "-Import", "0", "-a0"}).code, 0);
}

}  // namespace
}  // namespace cfgmgmt_foreign_ids_test
}  // namespace cfgmgmt
