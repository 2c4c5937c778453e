// The simulator does what the controller information it reports says: an operation
// turned off under "info" "supported" is refused and changes nothing, drives become
// JBOD only with the JBOD setting on, the cluster setting stays off, a foreign import
// is held to the limits of a new configuration and a per-array limit of 0 means 16.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace sim_support_test {

namespace {

using Args = std::vector<std::string>;
using Json = nlohmann::json;

std::string screen(const std::string& text, int code) {
    return "\r" + std::string(37, ' ') + "\n" + text + exitCodeLine(code);
}

// Eight SAS disks in enclosure 252 (device ids 8 to 15) and a RAID 1 of slots 0 and 1:
// disk group 0, virtual drive 0.
class SimSupport : public ::testing::Test {
protected:
    TempDir dir_;
    std::string fresh_;
    void SetUp() override {
        RunResult r = initSasDisks(dir_);
        ASSERT_EQ(0, r.code) << r.err;
        make({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        fresh_ = state();
    }
    std::string state() const { return dir_.read("quarnlib-sim.json"); }
    RunResult tarnix(const Args& args) { return runTarnix(dir_, args); }
    void make(const Args& args) {
        RunResult r = tarnix(args);
        ASSERT_EQ(0, r.code) << r.out;
    }
    void set(const std::string& pointer, const std::string& value) {
        RunResult r = runQuarnsim(dir_, {"set", pointer, value});
        ASSERT_EQ(0, r.code) << r.err;
    }
    // Two foreign configurations: a RAID 1 on device ids 12 and 13, a RAID 0 on 14 and 15.
    void addForeign() {
        editState(dir_, [](Json& s) {
            Json& c = s["controllers"][0];
            for (int k = 0; k < 2; ++k) {
                const int first = 12 + 2 * k;
                c["foreignConfigs"].push_back(
                    {{"guid", k ? "fb" : "fa"},
                     {"config",
                      {{"arrays", {{{"ref", k}, {"drives", {first, first + 1}}}}},
                       {"virtualDrives", {{{"targetId", k}, {"raidLevel", 1 - k}, {"arrays", {k}}}}},
                       {"spares", Json::array()}}}});
                c["drives"][first - 8]["foreign"] = true;
                c["drives"][first - 7]["foreign"] = true;
            }
        });
    }
};

// Each operation of the record's supported lists, turned off: the command that carries
// it out meets the firmware's status for an operation it does not carry out (the tool's
// exit code is that status or its own failure code), and the state, the event log with
// it, stays as it was; turned on again, the same command goes through.
TEST_F(SimSupport, TurnedOffOperationsAreRefusedAndChangeNothing) {
    const Args offline0 = {"-PDOffline", "-PhysDrv[252:0]", "-a0"};
    const std::string setFailed = "Adapter 0: Failed to Set Adapter Properties.\n";
    const std::string stateFailed = "Adapter: 0: Failed to change PD state at EnclId-252 SlotId-0.\n";
    const std::string spareFailed = "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-5 as Hot Spare Failed.\n";
    const struct {
        const char* name;  // under /controllers/0/info/supported
        Args setup;        // a command that must succeed first, or none
        Args command;
        std::string text;
        int code;
    } rows[] = {
        {"rebuildRate", {}, {"-AdpSetProp", "-RebuildRate", "50", "-a0"}, setFailed, 1},
        {"ccRate", {}, {"-AdpSetProp", "-CCRate", "50", "-a0"}, setFailed, 1},
        {"bgiRate", {}, {"-AdpSetProp", "-BgiRate", "50", "-a0"}, setFailed, 1},
        {"reconstructRate", {}, {"-AdpSetProp", "-ReconRate", "50", "-a0"}, setFailed, 1},
        {"patrolReadRate", {}, {"-AdpSetProp", "-PatrolReadRate", "50", "-a0"}, setFailed, 1},
        {"alarmControl", {}, {"-AdpSetProp", "AlarmDsbl", "-a0"}, setFailed, 2},
        {"alarmControl", {}, {"-AdpGetProp", "AlarmDsply", "-a0"}, "Adapter 0: Failed to Get Adapter Properties.\n", 2},
        {"bbu", {}, {"-AdpBbuCmd", "-BbuLearn", "-a0"}, "Adapter 0: BBU Learn Failed\n", 1},
        {"bbu", {}, {"-AdpBbuCmd", "-GetBbuStatus", "-a0"}, "Adapter 0: Get BBU Status Failed.\n", 1},
        {"dedicatedHotSpare",
         {},
         {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"},
         spareFailed,
         2},
        {"globalHotSpare", {}, {"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}, spareFailed, 2},
        {"foreignConfigImport",
         {},
         {"-CfgForeign", "-Import", "-a0"},
         "FW does not have Security key, create Security key first. \n"
         "Failed to import foreign configuration on controller 0.\n",
         2},
        {"selfDiagnostic",
         {},
         {"-AdpDiag", "-a0"},
         "Performing Diagnostic on Controller 0.\n It will take 20 seconds to complete. Please wait...\n"
         "Error Occured when Performing Diagnostic on Controller 0.\nPlease view event log for details.\n",
         2},
        {"readPolicy",
         {},
         {"-LDSetProp", "NORA", "-L0", "-a0"},
         "Failed to set Read Policy to NoReadAhead on Adapter 0, VD 0.\n",
         2},
        {"writePolicy",
         {},
         {"-LDSetProp", "WT", "-L0", "-a0"},
         "Failed to set Write Policy to WriteThrough on Adapter 0, VD 0.\n",
         2},
        // Keeping the write cache with a bad battery is a part of the write policy.
        {"writePolicy",
         {},
         {"-LDSetProp", "CachedBadBBU", "-L0", "-a0"},
         "Failed to set Write Cache OK if bad BBU on Adapter 0, VD 0.\n",
         2},
        {"ioPolicy",
         {},
         {"-LDSetProp", "Cached", "-L0", "-a0"},
         "Failed to set Cache Policy to Cached on Adapter 0, VD 0.\n",
         2},
        {"accessPolicy",
         {},
         {"-LDSetProp", "RO", "-L0", "-a0"},
         "Failed to set Access Policy to Read Only on Adapter 0, VD 0.\n",
         2},
        {"reconstruction",
         {},
         {"-LDRecon", "-Start", "-r1", "-Add", "-PhysDrv[252:2,252:3]", "-L0", "-a0"},
         "Failed to Start Reconstruction of Virtual Drive.\n",
         2},
        {"forceOffline", {}, offline0, stateFailed, 1},
        {"forceOnline", offline0, {"-PDOnline", "-PhysDrv[252:0]", "-a0"}, stateFailed, 1},
        // A status without a line of its own takes the start's failure line.
        {"forceRebuild",
         offline0,
         {"-PDRbld", "-Start", "-PhysDrv[252:0]", "-a0"},
         "Cannot Rebuild Physical Drive at Enclosure - 252, Slot - 0.\n",
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.command[0]);
        dir_.write("quarnlib-sim.json", fresh_);
        if (!row.setup.empty()) make(row.setup);
        if (std::string(row.name) == "foreignConfigImport") addForeign();
        const std::string pointer = std::string("/controllers/0/info/supported/") + row.name;
        set(pointer, "false");
        const std::string before = state();
        RunResult r = tarnix(row.command);
        EXPECT_EQ(screen(row.text, row.code), r.out);
        EXPECT_EQ(row.code, r.code);
        EXPECT_EQ(before, state()) << "a refused operation changed the state";
        set(pointer, "true");
        r = tarnix(row.command);
        EXPECT_EQ(0, r.code) << r.out;
    }
}

// The controller reports JBOD disabled, and neither cluster support nor permission:
// it makes no JBOD drive until the JBOD setting is on, and its cluster setting stays off.
TEST_F(SimSupport, JbodNeedsItsSettingAndClusteringStaysOff) {
    const Args jbod = {"-PDMakeJBOD", "-PhysDrv[252:7]", "-a0"};
    EXPECT_EQ(screen("Adapter 0: JBOD: Disabled\n", 0), tarnix({"-AdpGetProp", "EnableJBOD", "-a0"}).out);
    std::string before = state();
    RunResult r = tarnix(jbod);
    EXPECT_EQ(screen("Adapter: 0: Failed to change PD state at EnclId-252 SlotId-7.\n", 1), r.out);
    EXPECT_EQ(before, state());

    r = tarnix({"-AdpSetProp", "ClusterEnable", "-1", "-a0"});
    EXPECT_EQ("-" + screen("Adapter 0: Failed to Set Adapter Properties.\n", 1), r.out);
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(before, state());
    EXPECT_EQ(screen("Adapter 0: Cluster : Disabled\n", 0), tarnix({"-AdpGetProp", "ClusterEnable", "-a0"}).out);

    make({"-AdpSetProp", "EnableJBOD", "1", "-a0"});
    r = tarnix(jbod);
    EXPECT_EQ(screen("Adapter: 0: EnclId-252 SlotId-7 state changed to JBOD.\n", 0), r.out);
    EXPECT_EQ(64, showState(dir_, "/controllers/0/drives/7/state").get<int>());
}

// An import that would take the configuration past a limit of a new one, or put a drive
// mix into a virtual drive that the controller does not allow, is refused whole with the
// status -CfgLdAdd meets (invalid parameter) and changes nothing.
TEST_F(SimSupport, ForeignImportsAreHeldToTheLimitsOfANewConfiguration) {
    const std::string refused = screen(
        "FW does not have Security key, create Security key first. \n"
        "Failed to import foreign configuration on controller 0.\n",
        3);
    auto foreign = [](Json& s, int k) -> Json& { return s["controllers"][0]["foreignConfigs"][k]["config"]; };
    const struct {
        const char* name;
        std::function<void(Json&)> edit;
    } rows[] = {
        {"a 2 MB strip", [&](Json& s) { foreign(s, 0)["virtualDrives"][0]["stripCode"] = 12; }},
        {"more drives in a span than allowed", [](Json& s) { s["controllers"][0]["info"]["maxArms"] = 1; }},
        {"more spans than allowed",
         [&](Json& s) {
             s["controllers"][0]["info"]["maxSpans"] = 1;
             foreign(s, 0)["arrays"] = {{{"ref", 0}, {"drives", {12}}}, {{"ref", 2}, {"drives", {13}}}};
             foreign(s, 0)["virtualDrives"][0] = {{"targetId", 0}, {"raidLevel", 0}, {"arrays", {0, 2}}};
         }},
        {"a 17th virtual drive on one array",
         [&](Json& s) {
             Json& vds = foreign(s, 0)["virtualDrives"];
             vds = Json::array();
             for (int t = 0; t < 17; ++t)
                 vds.push_back({{"targetId", t}, {"raidLevel", 1}, {"arrays", {0}}, {"blocksPerDrive", 2048}});
         }},
        // The disk group already there and the two imported ones.
        {"more arrays than allowed", [](Json& s) { s["controllers"][0]["info"]["maxArrays"] = 2; }},
        {"SAS and SATA disks in one virtual drive",
         [](Json& s) { s["controllers"][0]["drives"][5]["interface"] = "SATA"; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dir_.write("quarnlib-sim.json", fresh_);
        addForeign();
        editState(dir_, row.edit);
        const std::string before = state();
        RunResult r = tarnix({"-CfgForeign", "-Import", "-a0"});
        EXPECT_EQ(refused, r.out);
        EXPECT_EQ(3, r.code);
        EXPECT_EQ(before, state()) << "a refused import changed the state";
    }
    // Within the limits, with 16 virtual drives per array the most, the import goes through.
    dir_.write("quarnlib-sim.json", fresh_);
    addForeign();
    set("/controllers/0/info/maxLdsPerArray", "0");
    RunResult r = tarnix({"-CfgForeign", "-Import", "-a0"});
    EXPECT_EQ(screen("Foreign configuration is imported on controller 0.\n", 0), r.out);
    EXPECT_EQ(3u, showState(dir_, "/controllers/0/config/virtualDrives").size());
}

// The tool reads a per-array limit of 0 as 16; so does the simulator, and its
// information still reports the 0.
TEST_F(SimSupport, APerArrayLimitOfZeroMeansSixteen) {
    set("/controllers/0/info/maxLdsPerArray", "0");
    make({"-CfgLdAdd", "-r1[252:2,252:3]", "-sz100MB", "-a0"});
    RunResult r = tarnix({"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"});
    EXPECT_EQ(screen("Adapter 0: Created VD 2\n\nAdapter 0: Configured the Adapter!!\n", 0), r.out);
    EXPECT_NE(std::string::npos,
              tarnix({"-AdpAllInfo", "-a0", "-NoLog"}).out.find("\nMax LD per array         : 0 \n"));
}

// An imported virtual drive takes the write cache its battery allows, as a new one does.
TEST_F(SimSupport, AnImportedVirtualDriveTakesTheCacheTheBatteryAllows) {
    addForeign();
    editState(dir_, [](Json& s) {
        for (Json& f : s["controllers"][0]["foreignConfigs"])
            for (Json& v : f["config"]["virtualDrives"]) v["defaultCache"] = v["currentCache"] = 0x01;
    });
    ASSERT_EQ(0, runQuarnsim(dir_, {"battery", "fail"}).code);
    make({"-CfgForeign", "-Import", "-a0"});
    const Json vds = showState(dir_, "/controllers/0/config/virtualDrives");
    ASSERT_EQ(3u, vds.size());
    for (size_t i = 1; i < vds.size(); ++i) EXPECT_EQ(0x00, vds[i]["currentCache"].get<int>() & 0x01) << i;
}

// -CfgLdAdd stops at fewer per array; a foreign import and a restore reach the limit of
// 0: 16 virtual drives on one array come in, a 17th is refused whole.
TEST_F(SimSupport, APerArrayLimitOfZeroTakesSixteenByImportOrRestore) {
    // `n` small virtual drives on one array, shaped like `vds`'s first.
    auto onOneArray = [](Json& vds, int n) {
        const Json first = vds[0];
        vds = Json::array();
        for (int t = 0; t < n; ++t) {
            Json v = first;
            v["targetId"] = t;
            v["sequence"] = t + 1;
            v["start"] = 2048 * t;
            v["blocksPerDrive"] = 2048;
            vds.push_back(v);
        }
    };
    const std::string importRefused = screen(
        "FW does not have Security key, create Security key first. \n"
        "Failed to import foreign configuration on controller 0.\n",
        3);
    for (int n : {16, 17}) {
        SCOPED_TRACE(std::to_string(n) + " virtual drives imported");
        dir_.write("quarnlib-sim.json", fresh_);
        addForeign();
        editState(dir_, [&](Json& s) {
            s["controllers"][0]["info"]["maxLdsPerArray"] = 0;
            onOneArray(s["controllers"][0]["foreignConfigs"][0]["config"]["virtualDrives"], n);
        });
        const std::string before = state();
        RunResult r = tarnix({"-CfgForeign", "-Import", "-a0"});
        if (n == 16) {
            EXPECT_EQ(screen("Foreign configuration is imported on controller 0.\n", 0), r.out);
            EXPECT_EQ(18u, showState(dir_, "/controllers/0/config/virtualDrives").size());
        } else {
            EXPECT_EQ(importRefused, r.out);
            EXPECT_EQ(before, state()) << "a refused import changed the state";
        }
    }
    for (int n : {16, 17}) {
        SCOPED_TRACE(std::to_string(n) + " virtual drives restored");
        dir_.write("quarnlib-sim.json", fresh_);
        editState(dir_, [&](Json& s) {
            s["controllers"][0]["info"]["maxLdsPerArray"] = 0;
            onOneArray(s["controllers"][0]["config"]["virtualDrives"], n);
        });
        make({"-CfgSave", "-f", "cfg.bin", "-a0"});
        make({"-CfgClr", "-a0"});
        RunResult r = tarnix({"-CfgRestore", "-f", "cfg.bin", "-a0"});
        EXPECT_EQ(screen(n == 16 ? "Config data is restored to the adapter.\n" : "Failed to restore config data.\n",
                         n == 16 ? 0 : 1),
                  r.out);
        EXPECT_EQ(n == 16 ? 16u : 0u, showState(dir_, "/controllers/0/config/virtualDrives").size());
    }
}

}  // namespace

}  // namespace sim_support_test
