// Failure drills and the running clock of the simulator, rehearsed with the
// tool as an administrator would: quarnsim makes things happen, Tarnix shows them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace drill_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

// Four SAS disks in slots 0 to 3 of enclosure 252 (device ids 8 to 11), a
// RAID 5 of the first three.
class Drill : public ::testing::Test {
protected:
    TempDir dir_;
    void SetUp() override {
        ASSERT_EQ(initSasDisks(dir_, 4).code, 0);
        tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    }
    RunResult tarnix(const Args& args, int code = 0) {
        Args withNoLog = args;
        withNoLog.push_back("-NoLog");
        RunResult r = runTarnix(dir_, withNoLog);
        EXPECT_EQ(r.code, code) << r.out;
        return r;
    }
    void quarnsim(const Args& args) {
        RunResult r = runQuarnsim(dir_, args);
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(r.out, "");
    }
    Json show(const std::string& pointer) { return showState(dir_, pointer); }
    std::string ldState() {
        std::string out = tarnix({"-LDInfo", "-L0", "-a0"}).out;
        size_t at = out.find("State               : ");
        return at == std::string::npos ? "" : out.substr(at + 22, out.find('\n', at) - at - 22);
    }
    std::string pdState(const std::string& slot) {
        std::string out = tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a0"}).out;
        size_t at = out.find("Firmware state: ");
        return at == std::string::npos ? "" : out.substr(at + 16, out.find('\n', at) - at - 16);
    }
    std::string events() {
        tarnix({"-AdpEventLog", "-GetEvents", "-f", "events.txt", "-a0"});
        return dir_.read("events.txt");
    }
};

// A member of the RAID 5 fails: the array degrades, the dedicated spare
// rebuilds, the failure is a critical event; the clock completes the rebuild.
TEST_F(Drill, FailedMemberIsRebuiltOnTheDedicatedSpare) {
    tarnix({"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:3]", "-a0"});
    quarnsim({"drive", "fail", "252:1"});

    EXPECT_EQ(ldState(), "Degraded");
    EXPECT_EQ(pdState("252:3"), "Rebuild");
    EXPECT_EQ(pdState("252:1"), "Unconfigured(bad)");
    const std::string log = events();
    EXPECT_NE(log.find("Class: 2\nLocale: 0x02\nEvent Description: State change on PD 252:1 from ONLINE to FAILED\n"
                       "Event Data:\n===========\nDevice ID: 9\nEnclosure Index: 1\nSlot Number: 1\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Event Description: Rebuild started on PD 252:3\nEvent Data:\n===========\nDevice ID: 11\n"),
              std::string::npos);
    EXPECT_NE(log.find("Event Description: State change on VD 0 to DEGRADED\nEvent Data:\n===========\nTarget Id: 0\n"),
              std::string::npos);
    // A script learns of it by the exit code alone.
    tarnix({"-AdpEventLog", "-GetEvents", "-critical", "-a0"}, 0);

    quarnsim({"clock", "+3599"});
    EXPECT_EQ(ldState(), "Degraded");
    quarnsim({"clock", "+1"});
    EXPECT_EQ(ldState(), "Optimal");
    EXPECT_EQ(pdState("252:3"), "Online, Spun Up");
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 11, 10]"));
}

// State change events name the states, of drives and of virtual drives alike, in
// the same upper case whether the tool or a drill changed them; in log order, from
// the first of them to the end of the log. A member that goes degrades its virtual
// drive before a hot spare takes its row and starts rebuilding.
TEST_F(Drill, StateChangeEventsNameTheStates) {
    struct Case {
        const char* name;
        std::vector<Args> steps;  // the tool's arguments, or "quarnsim" and its own
        std::vector<std::string> descriptions;
    };
    const std::vector<Case> cases = {
        {"the tool takes a member offline and back online",
         {{"-PDOffline", "-PhysDrv[252:1]", "-a0"}, {"-PDOnline", "-PhysDrv[252:1]", "-a0"}},
         {"State change on PD 252:1 from ONLINE to OFFLINE", "State change on VD 0 to DEGRADED",
          "State change on PD 252:1 from OFFLINE to ONLINE", "State change on VD 0 to OPTIMAL"}},
        {"a hot spare takes the row of a member taken offline",
         {{"-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"}, {"-PDOffline", "-PhysDrv[252:0]", "-a0"}},
         {"State change on PD 252:0 from ONLINE to OFFLINE", "State change on VD 0 to DEGRADED",
          "State change on PD 252:0 from OFFLINE to UNCONFIGURED_BAD",
          "State change on PD 252:3 from HOT_SPARE to REBUILD", "Rebuild started on PD 252:3"}},
        {"a hot spare takes the row of a member pulled from its slot",
         {{"-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"}, {"quarnsim", "drive", "remove", "252:2"}},
         {"Removed: PD 252:2", "State change on PD 252:2 from ONLINE to OFFLINE", "State change on VD 0 to DEGRADED",
          "State change on PD 252:2 from OFFLINE to UNCONFIGURED_BAD",
          "State change on PD 252:3 from HOT_SPARE to REBUILD", "Rebuild started on PD 252:3"}},
        {"a member taken offline and marked missing",
         {{"-PDOffline", "-PhysDrv[252:1]", "-a0"}, {"-PDMarkMissing", "-PhysDrv[252:1]", "-a0"}},
         {"State change on PD 252:1 from ONLINE to OFFLINE", "State change on VD 0 to DEGRADED",
          "PD 252:1 marked missing"}},
        {"two members fail",
         {{"quarnsim", "drive", "fail", "252:0"}, {"quarnsim", "drive", "fail", "252:2"}},
         {"State change on PD 252:0 from ONLINE to FAILED", "State change on VD 0 to DEGRADED",
          "State change on PD 252:2 from ONLINE to FAILED", "State change on VD 0 to OFFLINE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const Args& step : c.steps) {
            if (step[0] == "quarnsim") {
                quarnsim(Args(step.begin() + 1, step.end()));
            } else {
                tarnix(step);
            }
        }
        const std::string log = events();
        std::vector<std::string> logged;
        const std::string key = "Event Description: ";
        for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at)) {
            at += key.size();
            logged.push_back(log.substr(at, log.find('\n', at) - at));
        }
        auto first = std::find(logged.begin(), logged.end(), c.descriptions.front());
        EXPECT_EQ(c.descriptions, std::vector<std::string>(first, logged.end())) << log;
    }
}

// A spare rebuilds only what redundancy still holds: a RAID 0 that loses a member
// goes offline and the global spare stays a spare.
TEST_F(Drill, ASpareDoesNotRebuildAnOfflineVirtualDrive) {
    tarnix({"-CfgLdDel", "-L0", "-a0"});
    tarnix({"-CfgLdAdd", "-r0[252:0,252:1]", "-a0"});
    tarnix({"-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"});
    quarnsim({"drive", "fail", "252:0"});
    EXPECT_EQ(ldState(), "Offline");
    EXPECT_EQ(pdState("252:3"), "Hotspare, Spun Up");
    EXPECT_EQ(events().find("Rebuild started"), std::string::npos);
    EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());
}

// Every other drill: what it changes, and the refusals (exit 1, one line, nothing changed).
TEST_F(Drill, DrillTable) {
    struct Case {
        const char* name;
        std::vector<Args> setup;  // quarnsim commands
        Args drill;
        int code;
        std::string err;
        std::vector<std::pair<std::string, std::string>> state;  // pointer, JSON
    };
    const std::string missing = "[8, 65535, 10]", whole = "[8, 9, 10]";
    const std::vector<Case> cases = {
        {"remove a member: it goes missing",
         {},
         {"drive", "remove", "252:1"},
         0,
         "",
         {{"/controllers/0/config/arrays/0/drives", missing},
          {"/controllers/0/config/virtualDrives/0/state", "2"},
          {"/controllers/0/pulledDrives/0/deviceId", "9"},
          {"/controllers/0/drives/1/deviceId", "10"}}},
        {"insert: it takes its row back and rebuilds",
         {{"drive", "remove", "252:1"}},
         {"drive", "insert", "252:1"},
         0,
         "",
         {{"/controllers/0/config/arrays/0/drives", whole},
          {"/controllers/0/drives/1/state", "20"},
          {"/controllers/0/drives/1/sequence", "2"},
          {"/controllers/0/pulledDrives", "[]"}}},
        {"insert without automatic rebuild: unconfigured good",
         {{"drive", "remove", "252:1"}, {"set", "/controllers/0/properties/autoRebuild", "false"}},
         {"drive", "insert", "252:1"},
         0,
         "",
         {{"/controllers/0/config/arrays/0/drives", missing}, {"/controllers/0/drives/1/state", "0"}}},
        {"replace a failed member: the new drive rebuilds",
         {{"drive", "fail", "252:1"}},
         {"drive", "replace", "252:1"},
         0,
         "",
         {{"/controllers/0/config/arrays/0/drives", whole},
          {"/controllers/0/drives/1/state", "20"},
          {"/controllers/0/pulledDrives", "[]"}}},
        {"replace an unconfigured drive",
         {},
         {"drive", "replace", "252:3"},
         0,
         "",
         {{"/controllers/0/drives/3/state", "0"}, {"/controllers/0/drives/3/sequence", "2"}}},
        {"predict",
         {},
         {"drive", "predict", "252:2"},
         0,
         "",
         {{"/controllers/0/drives/2/predictiveFailures", "1"},
          {"/controllers/0/drives/2/lastPredictiveFailureSeq", "2"}}},
        {"battery fail",
         {},
         {"battery", "fail"},
         0,
         "",
         {{"/controllers/0/battery/fwStatus", "3075"},
          {"/controllers/0/battery/failed", "true"},
          {"/controllers/0/battery/present", "true"},
          {"/controllers/0/battery/gasGaugeStatus", "144"}}},
        {"battery replace",
         {{"battery", "fail"}},
         {"battery", "replace"},
         0,
         "",
         {{"/controllers/0/battery/fwStatus", "0"},
          {"/controllers/0/battery/chargePercent", "100"},
          {"/controllers/0/battery/gasGaugeStatus", "160"}}},
        {"a failed drive fails no more",
         {{"drive", "fail", "252:1"}},
         {"drive", "fail", "252:1"},
         1,
         "quarnsim: the drive in slot 252:1 has already failed\n",
         {{"/controllers/0/drives/1/state", "17"}}},
        {"insert into a slot that holds a drive",
         {},
         {"drive", "insert", "252:1"},
         1,
         "quarnsim: slot 252:1 holds a drive\n",
         {}},
        {"an empty slot", {}, {"drive", "predict", "252:7"}, 1, "quarnsim: no drive in slot 252:7\n", {}},
        {"no such controller", {}, {"battery", "fail", "--controller", "1"}, 1, "quarnsim: no controller 1\n", {}},
        {"a failed battery",
         {{"battery", "fail"}},
         {"battery", "fail"},
         1,
         "quarnsim: the battery has already failed\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const Args& s : c.setup) quarnsim(s);
        const std::string before = dir_.read("quarnlib-sim.json");
        RunResult r = runQuarnsim(dir_, c.drill);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        if (c.code != 0) {
            EXPECT_EQ(dir_.read("quarnlib-sim.json"), before);
        }
        for (const auto& s : c.state) EXPECT_EQ(show(s.first), Json::parse(s.second)) << s.first;
    }
}

// What the tool shows of the drills that change no configuration.
TEST_F(Drill, ToolShowsPredictionAndBattery) {
    quarnsim({"drive", "predict", "252:2"});
    std::string pd = tarnix({"-PDInfo", "-PhysDrv[252:2]", "-a0"}).out;
    EXPECT_NE(pd.find("Predictive Failure Count: 1\nLast Predictive Failure Event Seq Number: 2\n"), std::string::npos);
    EXPECT_NE(pd.find("Drive has flagged a S.M.A.R.T alert : Yes\n"), std::string::npos);

    // A failed battery needs replacing and reports the status of a dead pack, which the
    // tool shows as non-operational; the controller still reports it present.
    struct Case {
        const char* action;
        const char* state;
        const char* missing;
        const char* replace;
        const char* gaugeCharged;
    };
    const Case cases[] = {{"fail", "Non Operational", "Yes", "Yes", "No"},
                          {"replace", "Operational", "No", "No", "Yes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        quarnsim({"battery", c.action});
        const std::string status = tarnix({"-AdpBbuCmd", "-GetBbuStatus", "-a0"}).out;
        for (const std::string& line : {std::string("Battery State     : ") + c.state + "\n",
                                        std::string("  Battery Pack Missing                    : ") + c.missing + "\n",
                                        std::string("  Battery Replacement required            : ") + c.replace + "\n",
                                        std::string("  Fully Charged           : ") + c.gaugeCharged + "\n"})
            EXPECT_NE(status.find(line), std::string::npos) << line << status;
        EXPECT_NE(tarnix({"-AdpAllInfo", "-a0"}).out.find("\nBBU              : Present\n"), std::string::npos);
    }
}

// A running clock moves with the requests the tool sends: a short real wait at
// a high speed completes a rebuild of an hour; a stopped clock stands still.
TEST_F(Drill, RunningClockCompletesARebuild) {
    tarnix({"-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"});
    quarnsim({"drive", "fail", "252:0"});
    quarnsim({"clock", "run", "--speed", "100000"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ldState(), "Optimal");  // 10000 s and more have passed
    EXPECT_GE(show("/clock").get<uint64_t>(), 1767603600u + 10000);
    quarnsim({"clock", "stop"});
    const Json stopped = show("/clock");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tarnix({"-LDInfo", "-L0", "-a0"});
    EXPECT_EQ(show("/clock"), stopped);
    EXPECT_NE(runQuarnsim(dir_, {"show"}).out.find("), stopped\n"), std::string::npos);
}

// quarnsim's own conventions: the usage on standard output, errors as one line
// on standard error with exit 2.
TEST(Quarnsim, Conventions) {
    const std::string hint = " (quarnsim --help shows the usage)\n";
    struct Case {
        Args args;
        int code;
        std::string outStart;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "Usage: quarnsim COMMAND [ARGUMENTS]\n", ""},
        {{"-h"}, 0, "Usage: quarnsim COMMAND [ARGUMENTS]\n", ""},
        {{"drive", "--help"}, 0, "Usage: quarnsim COMMAND [ARGUMENTS]\n", ""},
        {{"--version"}, 0, "quarnsim ", ""},
        {{}, 2, "", "quarnsim: no command given" + hint},
        {{"frobnicate"}, 2, "", "quarnsim: unknown command frobnicate" + hint},
        {{"--frobnicate"}, 2, "", "quarnsim: unknown option --frobnicate" + hint},
        {{"init", "--drives"}, 2, "", "quarnsim: init: --drives needs a value" + hint},
        {{"init", "--drives", "x"}, 2, "", "quarnsim: init: --drives x: not a number from 0 to 4000" + hint},
        {{"drive", "explode", "252:0"},
         2,
         "",
         "quarnsim: drive: explode: not fail, remove, insert, replace or predict" + hint},
        {{"drive", "fail", "252"}, 2, "", "quarnsim: drive: 252: not ENCL:SLOT" + hint},
        {{"clock", "run", "--speed", "0"},
         2,
         "",
         "quarnsim: clock: --speed 0: not a factor above 0 and up to 1000000" + hint},
        {{"clock", "+5", "--speed", "2"}, 2, "", "quarnsim: clock: --speed goes with run" + hint},
    };
    for (const Case& c : cases) {
        TempDir dir;
        RunResult r = runQuarnsim(dir, c.args);
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out.compare(0, c.outStart.size(), c.outStart), 0) << r.out;
        if (c.code != 0) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(dir.exists("quarnlib-sim.json"));
    }
}

}  // namespace
}  // namespace drill_test
