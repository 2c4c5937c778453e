// Failure drills and the running clock of the simulator, rehearsed with the
// tool as an administrator would: quarnsim makes things happen, Tarnix shows them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace drill_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

// Four SAS disks in slots 0 to 3 of enclosure 252 (device ids 8 to 11), a
// RAID 5 of the first three.
class Drill : public drills::DrillSystem {
protected:
    void SetUp() override {
        ASSERT_EQ(initSasDisks(dir_, 4).code, 0);
        tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    }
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
         {"Removed: PD 252:2", "State change on VD 0 to DEGRADED", "State change on PD 252:3 from HOT_SPARE to REBUILD",
          "Rebuild started on PD 252:3"}},
        {"a member taken offline and marked missing",
         {{"-PDOffline", "-PhysDrv[252:1]", "-a0"}, {"-PDMarkMissing", "-PhysDrv[252:1]", "-a0"}},
         {"State change on PD 252:1 from ONLINE to OFFLINE", "State change on VD 0 to DEGRADED",
          "PD 252:1 marked missing", "State change on PD 252:1 from OFFLINE to UNCONFIGURED_BAD"}},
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

// An array with no redundancy left stays lost. Beside the one-failure baseline, what
// takes a virtual drive offline ends its rebuild as failed, and nothing rebuilds it:
// no spare, no drive put into its slot, no -PDRbld, no day of clock.
TEST_F(Drill, AnArrayWithoutRedundancyStaysLost) {
    struct Step {
        Args args;  // quarnsim's, or the tool's (they start with '-')
        int code = 0;
    };
    struct Case {
        const char* name;
        const char* raid;  // in place of the RAID 5, or null
        std::vector<Step> steps;
        std::string ld;
        std::vector<std::pair<std::string, std::string>> pds;  // slot, firmware state
        std::string rows;
        std::vector<std::string> rebuildEvents;
    };
    const Step spare{{"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:3]", "-a0"}};
    const std::string ug = "Unconfigured(good), Spun Up";
    const std::vector<Case> cases = {
        {"one failure: the spare rebuilds",
         nullptr,
         {spare, {{"drive", "fail", "252:1"}}, {{"clock", "+600"}}},
         "Optimal",
         {{"252:3", "Online, Spun Up"}},
         "[8, 11, 10]",
         {"Rebuild started on PD 252:3", "Rebuild complete on PD 252:3"}},
        {"a second failure during the rebuild",
         nullptr,
         {spare, {{"drive", "fail", "252:1"}}, {{"clock", "+600"}}, {{"drive", "fail", "252:0"}}},
         "Offline",
         {{"252:3", "Offline"}, {"252:0", "Failed"}},
         "[8, 11, 10]",
         {"Rebuild started on PD 252:3", "Rebuild failed on PD 252:3"}},
        {"a RAID 0 member fails and is replaced",
         "-r0[252:0,252:1]",
         {{{"drive", "fail", "252:0"}}, {{"drive", "replace", "252:0"}}},
         "Offline",
         {{"252:0", ug}},
         "[65535, 9]",
         {}},
        {"a RAID 5 loses two members and both are replaced",
         nullptr,
         {{{"drive", "fail", "252:0"}},
          {{"drive", "fail", "252:1"}},
          {{"drive", "replace", "252:0"}},
          {{"drive", "replace", "252:1"}}},
         "Offline",
         {{"252:0", ug}, {"252:1", ug}},
         "[65535, 65535, 10]",
         {}},
        {"a RAID 1 loses both members and one is replaced",
         "-r1[252:0,252:1]",
         {{{"drive", "fail", "252:0"}}, {{"drive", "fail", "252:1"}}, {{"drive", "replace", "252:0"}}},
         "Offline",
         {{"252:0", ug}, {"252:1", "Failed"}},
         "[65535, 9]",
         {}},
        // No member left at all: the tool still shows the array and its virtual drive.
        {"a RAID 1 loses both members and both are replaced",
         "-r1[252:0,252:1]",
         {{{"drive", "fail", "252:0"}},
          {{"drive", "fail", "252:1"}},
          {{"drive", "replace", "252:0"}},
          {{"drive", "replace", "252:1"}}},
         "Offline",
         {{"252:0", ug}, {"252:1", ug}},
         "[65535, 65535]",
         {}},
        {"a RAID 0 member is replaced by a new drive",
         "-r0[252:0,252:1]",
         {{{"drive", "remove", "252:0"}}, {{"drive", "replace", "252:0"}}},
         "Offline",
         {{"252:0", ug}},
         "[65535, 9]",
         {}},
        // Nothing was written to the RAID 0 from the moment its member went offline.
        {"a RAID 0 member taken offline and reseated",
         "-r0[252:0,252:1]",
         {{{"-PDOffline", "-PhysDrv[252:0]", "-a0"}}, {{"drive", "remove", "252:0"}}, {{"drive", "insert", "252:0"}}},
         "Optimal",
         {{"252:0", "Online, Spun Up"}},
         "[8, 9]",
         {}},
        // The mirror was written while only its second member was online: that one holds
        // the data, the first is rebuilt from it.
        {"a mirror's members taken offline in turn and reseated",
         "-r1[252:0,252:1]",
         {{{"-PDOffline", "-PhysDrv[252:0]", "-a0"}},
          {{"-PDOffline", "-PhysDrv[252:1]", "-a0"}},
          {{"drive", "remove", "252:0"}},
          {{"drive", "insert", "252:0"}},
          {{"drive", "remove", "252:1"}},
          {{"drive", "insert", "252:1"}}},
         "Optimal",
         {{"252:0", "Online, Spun Up"}, {"252:1", "Online, Spun Up"}},
         "[8, 9]",
         {"Rebuild started on PD 252:0", "Rebuild complete on PD 252:0"}},
        // Written while in use with one drive of each pair: the drive of the second pair
        // missed writes before the virtual drive went offline.
        {"a RAID 1 of four drives in use after a member went offline",
         "-r1[252:0,252:1,252:2,252:3]",
         {{{"-PDOffline", "-PhysDrv[252:0]", "-a0"}},
          {{"-PDOffline", "-PhysDrv[252:2]", "-a0"}},
          {{"clock", "+60"}},
          {{"-PDOffline", "-PhysDrv[252:1]", "-a0"}},
          {{"drive", "remove", "252:2"}},
          {{"drive", "insert", "252:2"}}},
         "Offline",
         {{"252:2", ug}},
         "[8, 9, 65535, 11]",
         {}},
        {"-PDRbld on the drive that replaced a RAID 0 member",
         "-r0[252:0,252:1]",
         {{{"drive", "remove", "252:0"}},
          {{"-PdReplaceMissing", "-PhysDrv[252:3]", "-Array0", "-row0", "-a0"}},
          {{"-PDRbld", "-Start", "-PhysDrv[252:3]", "-a0"}, 50}},
         "Offline",
         {{"252:3", "Offline"}},
         "[11, 9]",
         {}},
        // The row marked missing finds no spare; the second out, put back before the third,
        // still waits for its own row and rebuilds once the third brings the array back.
        {"a RAID 6's stale member put back before the last out",
         "-r6[252:0,252:1,252:2,252:3]",
         {{{"-PDOffline", "-PhysDrv[252:0]", "-a0"}},
          {{"-PdMarkMissing", "-PhysDrv[252:0]", "-a0"}},
          {{"drive", "remove", "252:1"}},
          {{"drive", "remove", "252:2"}},
          {{"drive", "insert", "252:1"}},
          {{"drive", "insert", "252:2"}}},
         "Partially Degraded",
         {{"252:1", "Online, Spun Up"}, {"252:2", "Online, Spun Up"}},
         "[65535, 9, 10, 11]",
         {"Rebuild started on PD 252:1", "Rebuild complete on PD 252:1"}},
        // It never held the RAID 0's data: reseated, it brings none back.
        {"the drive that replaced a RAID 0 member reseated",
         "-r0[252:0,252:1]",
         {{{"drive", "fail", "252:0"}},
          {{"-PdMarkMissing", "-PhysDrv[252:0]", "-a0"}},
          {{"-PdReplaceMissing", "-PhysDrv[252:3]", "-Array0", "-row0", "-a0"}},
          {{"drive", "remove", "252:3"}},
          {{"drive", "insert", "252:3"}}},
         "Offline",
         {{"252:3", ug}},
         "[65535, 9]",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.raid) {
            tarnix({"-CfgLdDel", "-L0", "-a0"});
            tarnix({"-CfgLdAdd", c.raid, "-a0"});
        }
        for (const Step& step : c.steps) {
            if (step.args[0][0] == '-') {
                tarnix(step.args, step.code);
            } else {
                quarnsim(step.args);
            }
        }
        quarnsim({"clock", "+86400"});
        EXPECT_EQ(ldState(), c.ld);
        for (const auto& pd : c.pds) EXPECT_EQ(pdState(pd.first), pd.second) << pd.first;
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse(c.rows));
        EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());
        const std::string log = events();
        std::vector<std::string> rebuilds;
        const std::string key = "Event Description: Rebuild ";
        for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
            rebuilds.push_back(log.substr(at + 19, log.find('\n', at) - at - 19));
        EXPECT_EQ(rebuilds, c.rebuildEvents);
    }
}

// The virtual drive that lost a second member stays offline until an administrator
// forces a member online; then the spare that was rebuilding can be rebuilt again.
TEST_F(Drill, AForcedMemberBringsBackWhatARebuildCanRestore) {
    tarnix({"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:3]", "-a0"});
    quarnsim({"drive", "fail", "252:1"});
    quarnsim({"clock", "+600"});
    quarnsim({"drive", "fail", "252:0"});
    const std::string log = events();
    EXPECT_NE(log.find("Class: 2\nLocale: 0x02\nEvent Description: Rebuild failed on PD 252:3\nEvent Data:\n"
                       "===========\nDevice ID: 11\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("State change on PD 252:3 from REBUILD to OFFLINE"), std::string::npos);
    // Nothing is written to an offline virtual drive.
    tarnix({"-PDRbld", "-Start", "-PhysDrv[252:3]", "-a0"}, 50);
    tarnix({"-LDInit", "-Start", "-L0", "-a0"}, 50);
    tarnix({"-LDRecon", "-Start", "-r0", "-L0", "-a0"}, 50);
    EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());
    tarnix({"-PDOnline", "-PhysDrv[252:0]", "-a0"});
    EXPECT_EQ(ldState(), "Degraded");
    // The drive whose rebuild failed rebuilds by itself once its array can be rebuilt again.
    EXPECT_EQ(pdState("252:3"), "Rebuild");
    quarnsim({"clock", "+3600"});
    EXPECT_EQ(ldState(), "Optimal");
    EXPECT_EQ(pdState("252:3"), "Online, Spun Up");
}

// While a spare rebuilds the degraded RAID 5, the controller starts no other
// operation on it, as it refuses a consistency check; once the rebuild is done,
// the same requests are taken.
TEST_F(Drill, NoOtherOperationStartsDuringARebuild) {
    ASSERT_EQ(initSasDisks(dir_, 5).code, 0);
    tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    tarnix({"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:3]", "-a0"});
    quarnsim({"drive", "fail", "252:1"});
    struct Case {
        Args args;
        std::string failed, started;  // the line while the rebuild runs, and after it
    };
    const std::string init = "Start Initialization on Virtual Drive 0 (target id: 0)";
    const std::vector<Case> cases = {
        {{"-LDInit", "-Start", "-L0", "-a0"}, init + " Failed.\n", init + " Success.\n"},
        {{"-LDInit", "-Start", "-Full", "-L0", "-a0"}, init + " Failed.\n", init + " Success.\n"},
        {{"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:4]", "-L0", "-a0"},
         "Failed to Start Reconstruction of Virtual Drive.\n",
         "Start Reconstruction of Virtual Drive Success.\n"},
    };
    const Json rebuilding = show("/controllers/0/backgroundOps");
    ASSERT_EQ(rebuilding.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        const RunResult r = tarnix(c.args, 50);
        EXPECT_NE(r.out.find(c.failed), std::string::npos) << r.out;
        EXPECT_EQ(show("/controllers/0/backgroundOps"), rebuilding);
    }
    tarnix({"-LDCC", "-Start", "-Force", "-L0", "-a0"}, 50);
    quarnsim({"clock", "+3600"});
    ASSERT_EQ(ldState(), "Optimal");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2] + " after the rebuild");
        const RunResult r = tarnix(c.args);
        EXPECT_NE(r.out.find(c.started), std::string::npos) << r.out;
        quarnsim({"clock", "+3600"});
    }
}

// A revertible spare that rebuilt a failed member's row copies its data back onto
// the drive that replaces the member, on the clock, when copyback is enabled, and is
// the spare it was again; otherwise it stays in the array.
TEST_F(Drill, ARevertibleSpareCopiesBackOntoTheReplacement) {
    struct Case {
        const char* name;
        Args spare;
        bool copybackDisabled;
        bool replaceDuringRebuild;
        bool copyback;
    };
    const Args dedicated = {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:3]", "-a0"};
    const Args nonRevertible = {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-nonRevertible", "-PhysDrv[252:3]", "-a0"};
    const std::vector<Case> cases = {
        {"revertible, replaced after the rebuild", dedicated, false, false, true},
        {"revertible, replaced during the rebuild", dedicated, false, true, true},
        {"a global revertible spare", {"-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"}, false, false, true},
        {"copyback disabled", dedicated, true, false, false},
        {"not revertible", nonRevertible, false, false, false},
    };
    const std::string started = "Event Description: Copyback started on PD 252:1\n";
    const Args progress = {"-PdCpyBk", "-ShowProg", "-PhysDrv[252:1]", "-a0"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        tarnix(c.spare);
        const Json spareRecord = show("/controllers/0/config/spares");
        if (c.copybackDisabled) quarnsim({"set", "/controllers/0/properties/copybackDisabled", "true"});
        quarnsim({"drive", "fail", "252:1"});
        if (c.replaceDuringRebuild) {
            quarnsim({"drive", "replace", "252:1"});
            EXPECT_EQ(events().find(started), std::string::npos);
            quarnsim({"clock", "+3600"});
        } else {
            quarnsim({"clock", "+3600"});
            quarnsim({"drive", "replace", "252:1"});
        }
        EXPECT_EQ(events().find(started) != std::string::npos, c.copyback);
        EXPECT_EQ(tarnix(progress).out.find(c.copyback ? "Completed 0% in 0 Minutes" : "not in Copyback state") !=
                      std::string::npos,
                  true);
        quarnsim({"clock", "+1800"});
        EXPECT_EQ(tarnix(progress).out.find(c.copyback ? "Completed 49% in 30 Minutes" : "not in Copyback state") !=
                      std::string::npos,
                  true);
        quarnsim({"clock", "+1800"});
        EXPECT_EQ(ldState(), "Optimal");
        if (c.copyback) {
            EXPECT_NE(events().find("Event Description: Copyback complete on PD 252:1\n"), std::string::npos);
            EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 9, 10]"));
            EXPECT_EQ(pdState("252:1"), "Online, Spun Up");
            EXPECT_EQ(pdState("252:3"), "Hotspare, Spun Up");
            EXPECT_EQ(show("/controllers/0/config/spares"), spareRecord);
        } else {
            EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 11, 10]"));
            EXPECT_EQ(pdState("252:1"), "Unconfigured(good), Spun Up");
            EXPECT_EQ(pdState("252:3"), "Online, Spun Up");
        }
        EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());
    }
    // A spare that rebuilt a row copies back only into its array: once the array is
    // gone and the drive a member of another, a drive in the old slot gets nothing.
    SetUp();
    tarnix(dedicated);
    quarnsim({"drive", "fail", "252:1"});
    quarnsim({"clock", "+3600"});
    tarnix({"-CfgLdDel", "-L0", "-a0"});
    tarnix({"-CfgLdAdd", "-r0[252:0]", "-a0"});
    tarnix({"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"});
    quarnsim({"drive", "replace", "252:1"});
    EXPECT_EQ(events().find(started), std::string::npos);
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
          {"/controllers/0/drives/2/lastPredictiveFailureSeq", "5"}}},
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
    EXPECT_NE(pd.find("Predictive Failure Count: 1\nLast Predictive Failure Event Seq Number: 5\n"), std::string::npos);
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
         "quarnsim: drive: explode: not fail, remove, insert, replace, predict or move" + hint},
        {{"drive", "move", "252:0"}, 2, "", "quarnsim: drive: move needs --to N" + hint},
        {{"drive", "fail", "252:0", "--to", "1"}, 2, "", "quarnsim: drive: --to goes with move" + hint},
        {{"drive", "move", "252:0", "--to", "x"}, 2, "", "quarnsim: drive: --to x: not a controller number" + hint},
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
