// Drives that keep their configuration, rehearsed with the drills: a reseated member
// takes its row back as its data allows, the drives of a configuration the controller
// no longer has (deleted, cleared, or on another controller) are offered as a foreign
// one, a saved configuration restores each member as its data allows, and a failed
// drive stays bad.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace foreign_drill_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

const std::string kUg = "Unconfigured(good), Spun Up";
const std::string kOnline = "Online, Spun Up";

// Six SAS disks in slots 0 to 5 of enclosure 252 (device ids 8 to 13) on each controller.
class Keep : public drills::DrillSystem {
protected:
    void SetUp() override { init(1); }
    void init(int controllers) { ASSERT_EQ(initSasDisks(dir_, 6, controllers).code, 0); }
    std::string ldState(int a = 0) {
        return field(tarnix({"-LDInfo", "-L0", "-a" + std::to_string(a)}).out, "State               : ");
    }
    std::string foreignState(const std::string& slot, int a = 0) {
        return field(tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a" + std::to_string(a)}).out, "Foreign State: ");
    }
    std::string previewState(int a = 0) {
        return field(tarnix({"-CfgForeign", "-Preview", "-a" + std::to_string(a)}).out, "State               : ");
    }
};

// A member put back takes its row again as its data allows: as it is when nothing was
// written while it was away (its virtual drive was offline the whole time), rebuilt
// when its array has moved on, and a drive that failed stays bad while the controller
// keeps the fail history.
TEST_F(Keep, AReseatedMemberTakesItsRowBackAsItsDataAllows) {
    struct Case {
        const char* name;
        const char* raid;
        std::vector<Args> steps;
        std::string ld;
        std::vector<std::pair<std::string, std::string>> pds;
        std::string rows;
        std::vector<std::string> tail;  // the last events
    };
    const std::vector<Case> cases = {
        {"a RAID 0 member pulled and put back: nothing was written meanwhile",
         "-r0[252:0,252:1]",
         {{"drive", "remove", "252:0"}, {"drive", "insert", "252:0"}},
         "Optimal",
         {{"252:0", kOnline}},
         "[8, 9]",
         {"Inserted: PD 252:0", "State change on PD 252:0 from UNCONFIGURED_GOOD to ONLINE",
          "State change on VD 0 to OPTIMAL"}},
        {"a RAID 1 pulled whole, the last one out put back first",
         "-r1[252:0,252:1]",
         {{"drive", "remove", "252:0"},
          {"drive", "remove", "252:1"},
          {"drive", "insert", "252:1"},
          {"drive", "insert", "252:0"}},
         "Degraded",
         {{"252:1", kOnline}, {"252:0", "Rebuild"}},
         "[8, 9]",
         {"Inserted: PD 252:0", "State change on PD 252:0 from UNCONFIGURED_GOOD to OFFLINE",
          "State change on PD 252:0 from OFFLINE to REBUILD", "Rebuild started on PD 252:0"}},
        // The first one out missed the writes the other took: nothing can rebuild it yet, so
        // it waits as the array's stale member and is rebuilt once the other is back.
        {"a RAID 1 pulled whole, the first one out put back first",
         "-r1[252:0,252:1]",
         {{"drive", "remove", "252:0"},
          {"drive", "remove", "252:1"},
          {"drive", "insert", "252:0"},
          {"drive", "insert", "252:1"}},
         "Degraded",
         {{"252:1", kOnline}, {"252:0", "Rebuild"}},
         "[8, 9]",
         {"Inserted: PD 252:1", "State change on PD 252:1 from UNCONFIGURED_GOOD to ONLINE",
          "State change on VD 0 to DEGRADED", "State change on PD 252:0 from UNCONFIGURED_GOOD to OFFLINE",
          "State change on PD 252:0 from OFFLINE to REBUILD", "Rebuild started on PD 252:0"}},
        // Forced online, the virtual drive took writes while 252:1 was away.
        {"a member away while its virtual drive came back into use",
         "-r5[252:0,252:1,252:2]",
         {{"drive", "fail", "252:0"},
          {"drive", "remove", "252:1"},
          {"-PDOnline", "-PhysDrv[252:0]", "-a0"},
          {"drive", "insert", "252:1"}},
         "Degraded",
         {{"252:1", "Rebuild"}, {"252:0", kOnline}},
         "[8, 9, 10]",
         {"State change on PD 252:1 from OFFLINE to REBUILD", "Rebuild started on PD 252:1"}},
        {"a failed member pulled and put back stays bad",
         "-r5[252:0,252:1,252:2]",
         {{"drive", "fail", "252:1"}, {"drive", "remove", "252:1"}, {"drive", "insert", "252:1"}},
         "Degraded",
         {{"252:1", "Unconfigured(bad)"}},
         "[8, 65535, 10]",
         {"Inserted: PD 252:1", "State change on PD 252:1 from UNCONFIGURED_GOOD to UNCONFIGURED_BAD"}},
        {"the same without the fail history: it is rebuilt",
         "-r5[252:0,252:1,252:2]",
         {{"-AdpSetProp", "MaintainPdFailHistoryEnbl", "0", "-a0"},
          {"drive", "fail", "252:1"},
          {"drive", "remove", "252:1"},
          {"drive", "insert", "252:1"}},
         "Degraded",
         {{"252:1", "Rebuild"}},
         "[8, 9, 10]",
         {"State change on PD 252:1 from OFFLINE to REBUILD", "Rebuild started on PD 252:1"}},
        {"an unconfigured drive that failed stays bad",
         "-r5[252:0,252:1,252:2]",
         {{"drive", "fail", "252:4"}, {"drive", "remove", "252:4"}, {"drive", "insert", "252:4"}},
         "Optimal",
         {{"252:4", "Unconfigured(bad)"}},
         "[8, 9, 10]",
         {"Inserted: PD 252:4", "State change on PD 252:4 from UNCONFIGURED_GOOD to UNCONFIGURED_BAD"}},
        // Pulled, not failed: the spare took its row, and it comes back good.
        {"a member a hot spare replaced, pulled and put back",
         "-r1[252:0,252:1]",
         {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}, {"drive", "remove", "252:0"}, {"drive", "insert", "252:0"}},
         "Degraded",
         {{"252:0", kUg}, {"252:5", "Rebuild"}},
         "[13, 9]",
         {"Inserted: PD 252:0"}},
        // A new drive carries nothing: the drill's replacement of a failed drive is good.
        {"a failed member replaced by a new drive is rebuilt",
         "-r5[252:0,252:1,252:2]",
         {{"drive", "fail", "252:1"}, {"drive", "replace", "252:1"}},
         "Degraded",
         {{"252:1", "Rebuild"}},
         "[8, 9, 10]",
         {"State change on PD 252:1 from OFFLINE to REBUILD", "Rebuild started on PD 252:1"}},
        // A drive whose row another drive took back comes back unconfigured, not foreign.
        {"a member whose row was refilled",
         "-r1[252:0,252:1]",
         {{"drive", "remove", "252:0"},
          {"-PdReplaceMissing", "-PhysDrv[252:3]", "-Array0", "-row0", "-a0"},
          {"drive", "insert", "252:0"}},
         "Degraded",
         {{"252:0", kUg}, {"252:3", "Offline"}},
         "[11, 9]",
         {"Inserted: PD 252:0"}},
        // Only a member that went offline from online held its row's data: a drive put into a
        // lost row, or a stale member waiting for its rebuild, brings nothing back.
        {"a drive put into a RAID 0's lost row, pulled and put back",
         "-r0[252:0,252:1]",
         {{"drive", "remove", "252:0"},
          {"-PdReplaceMissing", "-PhysDrv[252:2]", "-Array0", "-row0", "-a0"},
          {"drive", "remove", "252:2"},
          {"drive", "insert", "252:2"}},
         "Offline",
         {{"252:2", kUg}},
         "[65535, 9]",
         {"Removed: PD 252:2", "Inserted: PD 252:2"}},
        {"a stale member whose rebuild waits, reseated once its array is lost",
         "-r5[252:0,252:1,252:2]",
         {{"-SecureErase", "Start", "Simple", "-L0", "-a0"},
          {"drive", "remove", "252:0"},
          {"drive", "insert", "252:0"},
          {"drive", "remove", "252:1"},
          {"drive", "remove", "252:0"},
          {"drive", "insert", "252:0"}},
         "Offline",
         {{"252:0", kUg}},
         "[65535, 65535, 10]",
         {"Removed: PD 252:0", "Inserted: PD 252:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        tarnix({"-CfgLdAdd", c.raid, "-a0"});
        run(c.steps);
        EXPECT_EQ(ldState(), c.ld);
        for (const auto& pd : c.pds) EXPECT_EQ(pdState(pd.first), pd.second) << pd.first;
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse(c.rows));
        const std::vector<std::string> all = events();
        ASSERT_GE(all.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<long>(c.tail.size()), all.end()), c.tail);
        EXPECT_EQ(scan(), "There is no foreign configuration on controller 0.");
    }
}

// The event log says what happened, never whether a member's data is current: a RAID 0
// member pulled and put back with nothing written meanwhile is current whatever state
// change of its virtual drive the log claims while it is away.
TEST_F(Keep, TheEventLogDoesNotTellWhetherAMemberMissedWrites) {
    const char* const logged[] = {
        "000000000000000003000000",  // its virtual drive came back
        "000000000300000000000000",  // its virtual drive went offline again
        "010000000000000003000000",  // another virtual drive came back
        "0000000000000000000000",    // a new state that does not read
        "000000000000000000010000",  // a new state beyond the low byte
    };
    for (const char* args : logged) {
        SCOPED_TRACE(args);
        SetUp();
        tarnix({"-CfgLdAdd", "-r0[252:0,252:1]", "-a0"});
        quarnsim({"drive", "remove", "252:0"});
        RunResult r = runQuarnsim(dir_, {"event", "0x51", "0", "State change on VD", "--locale", "1", "--type", "8",
                                         "--args", args});
        ASSERT_EQ(r.code, 0) << r.err;
        quarnsim({"drive", "insert", "252:0"});
        EXPECT_EQ(pdState("252:0"), kOnline);
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 9]"));
    }
}

// A member taken offline in its row holds the array's number it had then: a RAID 10 whose
// second span goes on in use beside it (its VD's state unchanged, Degraded) moves on
// without it, so put back once the VD is Offline it is stale; taken offline as the VD
// went Offline, it is current and takes its row back.
TEST_F(Keep, AMemberLostInItsRowMissesTheWritesWhileItsArrayIsInUse) {
    struct Case {
        const char* name;
        std::vector<Args> steps;
        std::string back, ld;
    };
    const Args offline = {"-PDOffline", "-PhysDrv[252:2]", "-a0"};
    const Case cases[] = {
        {"the other span in use meanwhile",
         {{"drive", "fail", "252:1"}, offline, {"clock", "+60"}, {"drive", "fail", "252:3"}},
         kUg,
         "Offline"},
        {"taken offline last", {{"drive", "fail", "252:1"}, {"drive", "fail", "252:3"}, offline}, kOnline, "Degraded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        tarnix({"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"});
        run(c.steps);
        EXPECT_EQ(ldState(), "Offline");
        run({{"drive", "remove", "252:2"}, {"drive", "insert", "252:2"}});
        EXPECT_EQ(pdState("252:2"), c.back);
        EXPECT_EQ(ldState(), c.ld);
    }
}

// Each array has an identity of its own: a drive of a deleted array is foreign, though
// another array has the same row empty.
TEST_F(Keep, ADriveOfAGoneArrayJoinsNoOther) {
    tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    tarnix({"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"});
    run({{"drive", "remove", "252:0"},
         {"drive", "remove", "252:2"},
         {"-CfgLdDel", "-L0", "-a0"},
         {"drive", "insert", "252:0"}});
    EXPECT_EQ(foreignState("252:0"), "Foreign ");
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[65535, 11]"));
    EXPECT_EQ(scan(), "There are 1 foreign configuration(s) on controller 0.");
    // The other array's own drive takes its row back.
    quarnsim({"drive", "insert", "252:2"});
    EXPECT_EQ(pdState("252:2"), "Rebuild");
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[10, 11]"));
}

// Drives of two configurations make two foreign configurations.
TEST_F(Keep, EachConfigurationIsForeignOnItsOwn) {
    tarnix({"-CfgLdAdd", "-r0[252:0]", "-a0"});
    tarnix({"-CfgLdAdd", "-r0[252:2]", "-a0"});
    run({{"drive", "remove", "252:0"},
         {"drive", "remove", "252:2"},
         {"-CfgClr", "-a0"},
         {"drive", "insert", "252:0"},
         {"drive", "insert", "252:2"}});
    EXPECT_EQ(scan(), "There are 2 foreign configuration(s) on controller 0.");
    EXPECT_EQ(foreignState("252:2"), "Foreign ");
    tarnix({"-CfgForeign", "-Import", "-a0"});
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8]"));
    EXPECT_EQ(show("/controllers/0/config/arrays/1/drives"), Json::parse("[10]"));
    EXPECT_EQ(pdState("252:2"), kOnline);
}

// What the drills cannot make, set by hand: whether a member's data is current is judged
// by the virtual drives on its own array, and a row its array no longer has is no row.
TEST_F(Keep, AMemberIsJudgedByItsOwnArray) {
    auto edit = [this](const std::string& pointer, const std::string& value) {
        RunResult r = runQuarnsim(dir_, {"set", pointer, value});
        ASSERT_EQ(r.code, 0) << r.err;
    };
    auto online = [&](int drives) {
        for (int i = 0; i < drives; ++i) edit("/controllers/0/drives/" + std::to_string(i) + "/state", "24");
    };
    // A RAID 10 over arrays 0 and 1, and a RAID 1 on array 1 alone: array 0 pulled whole
    // leaves the RAID 10 offline, and its last drive out is current although the RAID 1
    // on the other array stays in use.
    edit("/controllers/0/config",
         R"({"arrays": [{"ref": 0, "drives": [8, 9]}, {"ref": 1, "drives": [10, 11]}],
             "virtualDrives": [{"targetId": 0, "raidLevel": 1, "arrays": [0, 1], "blocksPerDrive": 65536},
                               {"targetId": 1, "raidLevel": 1, "arrays": [1], "start": 65536}],
             "spares": []})");
    online(4);
    run({{"drive", "remove", "252:0"}, {"drive", "remove", "252:1"}, {"drive", "insert", "252:1"}});
    EXPECT_EQ(pdState("252:1"), kOnline);
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[65535, 9]"));

    // A virtual drive still in use when its member leaves, though no state change says so.
    SetUp();
    tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    edit("/controllers/0/config/virtualDrives/0/state", "2");
    run({{"drive", "remove", "252:0"}, {"drive", "insert", "252:0"}});
    EXPECT_EQ(pdState("252:0"), "Rebuild");

    // The array lost the row the drive left.
    SetUp();
    tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    quarnsim({"drive", "remove", "252:2"});
    edit("/controllers/0/config/arrays/0/drives", "[8, 9]");
    quarnsim({"drive", "insert", "252:2"});
    EXPECT_EQ(pdState("252:2"), kUg);
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 9]"));
}

// The drives of a configuration the controller no longer has come up foreign; the
// configuration they form is previewed and imported with the states its members give
// it, and refused whole with 0x3B when they no longer hold its data.
TEST_F(Keep, DrivesOfAGoneConfigurationAreForeign) {
    struct Case {
        const char* name;
        const char* raid;
        std::vector<Args> steps;
        std::string preview;
        int code;  // of the import
        std::string ld;
        std::vector<std::pair<std::string, std::string>> pds;  // after the import
        std::string rows;
    };
    const Args del = {"-CfgLdDel", "-L0", "-a0"};
    const Args clr = {"-CfgClr", "-a0"};
    auto pull = [](const char* slot) { return Args{"drive", "remove", slot}; };
    auto put = [](const char* slot) { return Args{"drive", "insert", slot}; };
    const std::vector<Case> cases = {
        {"a RAID 1 pulled, deleted and put back",
         "-r1[252:0,252:1]",
         {pull("252:0"), pull("252:1"), del, put("252:0"), put("252:1")},
         "Degraded",
         0,
         "Degraded",
         {{"252:1", kOnline}, {"252:0", "Rebuild"}},
         "[8, 9]"},
        {"a RAID 0 pulled, cleared and put back",
         "-r0[252:0,252:1]",
         {pull("252:0"), pull("252:1"), clr, put("252:1"), put("252:0")},
         "Optimal",
         0,
         "Optimal",
         {{"252:0", kOnline}, {"252:1", kOnline}},
         "[8, 9]"},
        {"a RAID 5 that comes back without its first member",
         "-r5[252:0,252:1,252:2]",
         {pull("252:0"), pull("252:1"), pull("252:2"), del, put("252:2"), put("252:1")},
         "Degraded",
         0,
         "Degraded",
         {{"252:1", kOnline}, {"252:2", kOnline}, {"252:0", "(not present)"}},
         "[65535, 9, 10]"},
        {"only the member that missed writes comes back",
         "-r1[252:0,252:1]",
         {pull("252:0"), pull("252:1"), del, put("252:0")},
         "Offline",
         0x3B,
         "",
         {{"252:0", kUg}},
         ""},
        {"one member of a RAID 0 comes back",
         "-r0[252:0,252:1]",
         {pull("252:0"), pull("252:1"), del, put("252:1")},
         "Offline",
         0x3B,
         "",
         {{"252:1", kUg}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        tarnix({"-CfgLdAdd", c.raid, "-a0"});
        run(c.steps);
        EXPECT_EQ(scan(), "There are 1 foreign configuration(s) on controller 0.");
        for (const auto& pd : c.pds)
            if (pd.second != "(not present)") {
                EXPECT_EQ(foreignState(pd.first), "Foreign ") << pd.first;
            }
        EXPECT_EQ(previewState(), c.preview);
        const Json before = show("/controllers/0");
        RunResult r = tarnix({"-CfgForeign", "-Import", "-a0"}, c.code);
        if (c.code != 0) {
            EXPECT_NE(r.out.find("Failed to import foreign configuration on controller 0.\n"), std::string::npos)
                << r.out;
            EXPECT_EQ(show("/controllers/0"), before);
            continue;
        }
        EXPECT_EQ(ldState(), c.ld);
        for (const auto& pd : c.pds) {
            if (pd.second == "(not present)") continue;
            EXPECT_EQ(pdState(pd.first), pd.second) << pd.first;
            EXPECT_EQ(foreignState(pd.first), "None ") << pd.first;
        }
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse(c.rows));
        EXPECT_EQ(scan(), "There is no foreign configuration on controller 0.");
        quarnsim({"clock", "+3600"});
        if (c.rows.find("65535") == std::string::npos) {
            EXPECT_EQ(ldState(), "Optimal");
        }
    }
}

// A member whose row a hot spare took as it was pulled takes the row back no more, but
// nothing writes the configuration it carries: where its array is gone (deleted, or on
// another controller) it is offered as foreign, as one whose row a spare took later is.
TEST_F(Keep, AMemberWhoseRowASpareTookCarriesItsConfigurationAway) {
    const Args spare = {"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"};
    const Args del = {"-CfgLdDel", "-L0", "-a0"};
    const Args pull = {"drive", "remove", "252:0"};
    const Args put = {"drive", "insert", "252:0"};
    struct Case {
        const char* name;
        std::vector<Args> steps;
        int a;  // the controller the drive is on afterwards
    } cases[] = {
        {"the spare there as it was pulled, its virtual drive deleted", {spare, pull, del, put}, 0},
        {"the spare set once it was out, its virtual drive deleted", {pull, spare, del, put}, 0},
        {"moved to another controller",
         {spare, {"drive", "remove", "252:0", "--controller", "1"}, {"drive", "move", "252:0", "--to", "1"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(2);
        tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        run(c.steps);
        EXPECT_EQ(scan(c.a), "There are 1 foreign configuration(s) on controller " + std::to_string(c.a) + ".");
        EXPECT_EQ(foreignState("252:0", c.a), "Foreign ");
        // Its copy missed the writes its mirror took since.
        EXPECT_EQ(previewState(c.a), "Offline");
    }
    // Put back beside its array, it is unconfigured and carries nothing: moved on, it offers
    // nothing either.
    init(2);
    tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    run({spare, pull, put, {"drive", "remove", "252:0", "--controller", "1"}, {"drive", "move", "252:0", "--to", "1"}});
    EXPECT_EQ(pdState("252:0", 1), kUg);
    EXPECT_EQ(scan(1), "There is no foreign configuration on controller 1.");
    // The row is the spare's: a second spare that takes it when the first is pulled copies
    // back into the first one's slot, not the member's.
    init(1);
    tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    run({spare,
         pull,
         {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
         {"drive", "remove", "252:5"},
         {"clock", "+36000"},
         {"drive", "replace", "252:5"},
         {"clock", "+36000"}});
    EXPECT_EQ(eventsAfter("Inserted: PD 252:5"),
              (std::vector<std::string>{"State change on PD 252:5 from UNCONFIGURED_GOOD to COPYBACK",
                                        "Copyback started on PD 252:5", "Copyback complete on PD 252:5",
                                        "State change on PD 252:4 from ONLINE to HOT_SPARE",
                                        "State change on PD 252:5 from COPYBACK to ONLINE"}));
}

// A RAID 10 pulled whole and deleted: 252:1 and 252:2 brought back and imported, the import
// writes the arrays anew, so 252:3, the second span's other drive, put back afterwards
// missed what the imported VD took and is rebuilt; put back before the import it was one of
// the foreign configuration's members, current, and comes in online.
TEST_F(Keep, ADriveLeftOutOfAnImportIsStale) {
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "put back before the import" : "put back after the import");
        SetUp();
        tarnix({"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"});
        for (const char* slot : {"252:0", "252:1", "252:2", "252:3"}) quarnsim({"drive", "remove", slot});
        run({{"-CfgLdDel", "-L0", "-a0"}, {"drive", "insert", "252:1"}, {"drive", "insert", "252:2"}});
        if (before) quarnsim({"drive", "insert", "252:3"});
        run({{"-CfgForeign", "-Import", "-a0"}, {"clock", "+60"}});
        if (!before) quarnsim({"drive", "insert", "252:3"});
        EXPECT_EQ(pdState("252:3"), before ? kOnline : "Rebuild");
        EXPECT_EQ(ldState(), "Degraded");
    }
}

// Without automatic rebuilds a member that missed writes is imported offline.
TEST_F(Keep, WithoutAutomaticRebuildsAStaleMemberIsImportedOffline) {
    tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    run({{"-AdpAutoRbld", "-Dsbl", "-a0"},
         {"drive", "remove", "252:0"},
         {"drive", "remove", "252:1"},
         {"-CfgLdDel", "-L0", "-a0"},
         {"drive", "insert", "252:0"},
         {"drive", "insert", "252:1"},
         {"-CfgForeign", "-Import", "-a0"}});
    EXPECT_EQ(ldState(), "Degraded");
    EXPECT_EQ(pdState("252:0"), "Offline");
    EXPECT_EQ(pdState("252:1"), kOnline);
    EXPECT_TRUE(show("/controllers/0/backgroundOps").empty());
}

// A partial import leaves the rows without a member missing, for -PdReplaceMissing to fill.
TEST_F(Keep, APartialImportLeavesItsEmptyRowsMissing) {
    tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    run({{"drive", "remove", "252:0"},
         {"drive", "remove", "252:1"},
         {"drive", "remove", "252:2"},
         {"-CfgLdDel", "-L0", "-a0"},
         {"drive", "insert", "252:1"},
         {"drive", "insert", "252:2"},
         {"-CfgForeign", "-Import", "-a0"}});
    const std::string missing = tarnix({"-PdGetMissing", "-a0"}).out;
    EXPECT_NE(missing.find("    0     0       0     "), std::string::npos) << missing;
    tarnix({"-PdReplaceMissing", "-PhysDrv[252:3]", "-Array0", "-row0", "-a0"});
    tarnix({"-PDRbld", "-Start", "-PhysDrv[252:3]", "-a0"});
    quarnsim({"clock", "+3600"});
    EXPECT_EQ(ldState(), "Optimal");
    // The drive that missed writes is put back afterwards: unconfigured, for its row is taken.
    quarnsim({"drive", "insert", "252:0"});
    EXPECT_EQ(pdState("252:0"), kUg);
    EXPECT_EQ(foreignState("252:0"), "None ");
}

// A foreign drive pulled again leaves its foreign configuration; the configuration goes
// with its last drive and comes back with it. Clearing it leaves the drives unconfigured.
TEST_F(Keep, AForeignConfigurationFollowsItsDrives) {
    tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    run({{"drive", "remove", "252:0"},
         {"drive", "remove", "252:1"},
         {"-CfgClr", "-a0"},
         {"drive", "insert", "252:0"},
         {"drive", "insert", "252:1"}});
    EXPECT_EQ(show("/controllers/0/foreignConfigs/0/config/arrays/0/drives"), Json::parse("[8, 9]"));
    quarnsim({"drive", "remove", "252:1"});
    EXPECT_EQ(show("/controllers/0/foreignConfigs/0/config/arrays/0/drives"), Json::parse("[8, 65535]"));
    EXPECT_EQ(previewState(), "Offline");
    quarnsim({"drive", "remove", "252:0"});
    EXPECT_EQ(scan(), "There is no foreign configuration on controller 0.");
    quarnsim({"drive", "insert", "252:1"});
    EXPECT_EQ(foreignState("252:1"), "Foreign ");
    EXPECT_EQ(previewState(), "Degraded");
    tarnix({"-CfgForeign", "-Clear", "-a0"});
    EXPECT_EQ(scan(), "There is no foreign configuration on controller 0.");
    EXPECT_EQ(foreignState("252:1"), "None ");
    EXPECT_EQ(pdState("252:1"), kUg);
    // Its configuration is gone from the disk: pulled and put back, it stays unconfigured.
    run({{"drive", "remove", "252:1"}, {"drive", "insert", "252:1"}});
    EXPECT_EQ(scan(), "There is no foreign configuration on controller 0.");
}

// Drives moved to another controller carry their configuration there: it is foreign
// on that controller and imports with the states its members' data allows.
TEST_F(Keep, DrivesMovedToAnotherControllerAreForeignThere) {
    init(2);
    tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    // Controller 1's own drives leave the slots the moved ones take.
    run({{"drive", "remove", "252:0", "--controller", "1"},
         {"drive", "remove", "252:1", "--controller", "1"},
         {"drive", "move", "252:0", "--to", "1"}});
    EXPECT_EQ(ldState(0), "Degraded");
    EXPECT_EQ(scan(1), "There are 1 foreign configuration(s) on controller 1.");
    EXPECT_EQ(previewState(1), "Offline");
    tarnix({"-CfgForeign", "-Import", "-a1"}, 0x3B);
    quarnsim({"drive", "move", "252:1", "--to", "1"});
    EXPECT_EQ(ldState(0), "Offline");
    EXPECT_EQ(previewState(1), "Degraded");
    tarnix({"-CfgForeign", "-Import", "-a1"});
    EXPECT_EQ(ldState(1), "Degraded");
    EXPECT_EQ(pdState("252:1", 1), kOnline);
    EXPECT_EQ(pdState("252:0", 1), "Rebuild");
    // The moved drives take device ids controller 1 does not use (its own are 8 to 13, the
    // pulled ones among them).
    EXPECT_EQ(show("/controllers/1/config/arrays/0/drives"), Json::parse("[14, 15]"));
    EXPECT_EQ(eventsAfter("Removed: PD 252:1", 0), (std::vector<std::string>{"State change on VD 0 to OFFLINE"}));
    EXPECT_EQ(eventsAfter("Inserted: PD 252:1", 1),
              (std::vector<std::string>{"Foreign configuration imported",
                                        "State change on PD 252:0 from UNCONFIGURED_GOOD to OFFLINE",
                                        "State change on PD 252:1 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on PD 252:0 from OFFLINE to REBUILD",
                                        "Rebuild started on PD 252:0"}));
    quarnsim({"clock", "+3600"});
    EXPECT_EQ(ldState(1), "Optimal");
    // Controller 0 keeps its virtual drive, its rows missing.
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[65535, 65535]"));
}

// A mirror whose first member 252:0 was pulled and rebuilt onto its hot spare 252:2: the
// three drives moved to controller 1 in either order. 252:0 and the spare carry one row;
// the spare, last written, is the array's, whichever comes first, and the drive set aside
// carries nothing once the configuration is imported or cleared.
TEST_F(Keep, OfTwoDrivesCarryingOneRowTheNewerIsTheArrays) {
    struct Case {
        const char* name;
        std::vector<std::string> order;
        bool import;                  // else cleared
        std::string online, rebuilt;  // after the import: the last one out is current
    };
    const Case cases[] = {
        {"the older holder first", {"252:0", "252:1", "252:2"}, true, "252:2", "252:1"},
        {"the spare first", {"252:2", "252:0", "252:1"}, true, "252:1", "252:2"},
        {"the older holder first, cleared", {"252:0", "252:1", "252:2"}, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(2);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-Hsp[252:2]", "-a0"},
             {"drive", "remove", "252:0"},
             {"clock", "+100000"}});
        EXPECT_EQ(ldState(), "Optimal");
        for (const char* slot : {"252:0", "252:1", "252:2"}) quarnsim({"drive", "remove", slot, "--controller", "1"});
        for (const std::string& slot : c.order) quarnsim({"drive", "move", slot, "--to", "1"});
        EXPECT_EQ(ldState(), "Offline");
        EXPECT_EQ(scan(1), "There are 1 foreign configuration(s) on controller 1.");
        EXPECT_EQ(foreignState("252:2", 1), "Foreign ");
        EXPECT_EQ(foreignState("252:1", 1), "Foreign ");
        EXPECT_EQ(foreignState("252:0", 1), "None ");
        EXPECT_EQ(previewState(1), "Degraded");
        if (c.import) {
            tarnix({"-CfgForeign", "-Import", "-a1"});
            EXPECT_EQ(ldState(1), "Degraded");
            EXPECT_EQ(pdState(c.online, 1), kOnline);
            EXPECT_EQ(pdState(c.rebuilt, 1), "Rebuild");
            EXPECT_EQ(pdState("252:0", 1), kUg);
        } else {
            tarnix({"-CfgForeign", "-Clear", "-a1"});
            for (const char* slot : {"252:0", "252:1", "252:2"}) EXPECT_EQ(foreignState(slot, 1), "None ") << slot;
        }
        // The drive set aside was written to: put back, it offers nothing.
        run({{"drive", "remove", "252:0", "--controller", "1"}, {"drive", "insert", "252:0", "--controller", "1"}});
        EXPECT_EQ(pdState("252:0", 1), kUg);
        EXPECT_EQ(scan(1), "There is no foreign configuration on controller 1.");
    }
}

// A RAID 6's member 252:0 moved to controller 2: its dedicated spare 252:5 takes the row
// and, still rebuilding, follows it there, where the spare, whose record is the newer, holds
// the row of the foreign configuration and 252:0 is set aside. When the spare goes (back
// home, or pulled), 252:0 is offered in its place; moved on to controller 1 it is foreign
// there as well.
TEST_F(Keep, ADriveSetAsideIsOfferedOnceTheRowsHolderIsGone) {
    struct Case {
        const char* name;
        std::vector<Args> away;  // what takes 252:5 from controller 2
        int a;                   // where 252:0 is offered
    };
    const Case cases[] = {
        {"the holder moved back", {{"drive", "move", "252:5", "--to", "0", "--controller", "2"}}, 2},
        {"the holder pulled", {{"drive", "remove", "252:5", "--controller", "2"}}, 2},
        {"the drive set aside moved on",
         {{"drive", "remove", "252:0", "--controller", "1"},
          {"drive", "move", "252:0", "--to", "1", "--controller", "2"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(3);
        run({{"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3,252:4]", "-Hsp[252:5]", "-a0"},
             {"drive", "remove", "252:0", "--controller", "2"},
             {"drive", "remove", "252:5", "--controller", "2"},
             {"drive", "remove", "252:5", "--controller", "1"},
             {"drive", "move", "252:0", "--to", "2"}});
        EXPECT_EQ(pdState("252:5"), "Rebuild");
        quarnsim({"drive", "move", "252:5", "--to", "2"});
        EXPECT_EQ(foreignState("252:5", 2), "Foreign ");
        EXPECT_EQ(foreignState("252:0", 2), "None ");
        run(c.away);
        EXPECT_EQ(scan(c.a), "There are 1 foreign configuration(s) on controller " + std::to_string(c.a) + ".");
        EXPECT_EQ(foreignState("252:0", c.a), "Foreign ");
        const std::string at = "/controllers/" + std::to_string(c.a);
        Json member;
        for (const Json& d : show(at + "/drives"))
            if (d.value("slot", -1) == 0) member = d["deviceId"];
        EXPECT_EQ(show(at + "/foreignConfigs/0/config/arrays/0/drives/0"), member);
    }
}

// A JBOD's state is the drive's: pulled and put back, or moved to another controller, it
// is the host's disk again and no emergency spare takes it; a new drive in its slot is
// an unconfigured drive like any other.
TEST_F(Keep, AJbodStaysAJbod) {
    struct Case {
        const char* name;
        std::vector<Args> steps;
        int a;
        std::string state;
        std::vector<std::string> tail;  // the last events of controller `a`
        std::string vd;                 // controller 0's mirror
    };
    const Args eugOn = {"-AdpSetProp", "ENABLEEUG", "1", "-a0"};
    const std::vector<Case> cases = {
        {"reseated beside a degraded mirror, emergency spares on",
         {eugOn, {"drive", "fail", "252:0"}, {"drive", "remove", "252:2"}, {"drive", "insert", "252:2"}},
         0,
         "JBOD",
         {"Removed: PD 252:2", "Inserted: PD 252:2", "State change on PD 252:2 from UNCONFIGURED_GOOD to JBOD"},
         "Degraded"},
        {"reseated, emergency spares off",
         {{"drive", "fail", "252:0"}, {"drive", "remove", "252:2"}, {"drive", "insert", "252:2"}},
         0,
         "JBOD",
         {"Removed: PD 252:2", "Inserted: PD 252:2", "State change on PD 252:2 from UNCONFIGURED_GOOD to JBOD"},
         "Degraded"},
        {"moved to another controller",
         {{"drive", "remove", "252:2", "--controller", "1"}, {"drive", "move", "252:2", "--to", "1"}},
         1,
         "JBOD",
         {"Inserted: PD 252:2", "State change on PD 252:2 from UNCONFIGURED_GOOD to JBOD"},
         "Optimal"},
        {"replaced by a new drive, emergency spares on",
         {eugOn, {"drive", "fail", "252:0"}, {"drive", "replace", "252:2"}},
         0,
         "Rebuild",
         {"State change on PD 252:2 from UNCONFIGURED_GOOD to REBUILD", "Rebuild started on PD 252:2"},
         "Degraded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(initSasDisks(dir_, 3, 2).code, 0);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-AdpSetProp", "EnableJBOD", "1", "-a0"},
             {"-PDMakeJBOD", "-PhysDrv[252:2]", "-a0"}});
        run(c.steps);
        EXPECT_EQ(pdState("252:2", c.a), c.state);
        const std::vector<std::string> all = events(c.a);
        EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<long>(std::min(all.size(), c.tail.size())),
                                           all.end()),
                  c.tail);
        EXPECT_EQ(ldState(), c.vd);
    }
}

// The move drill's refusals: one line, exit 1, nothing changed.
TEST_F(Keep, MoveRefusals) {
    init(2);
    struct Case {
        const char* name;
        std::vector<Args> setup;
        Args drill;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"a slot that holds a drive there",
         {},
         {"drive", "move", "252:0", "--to", "1"},
         "quarnsim: slot 252:0 of the other controller holds a drive\n"},
        {"no such controller", {}, {"drive", "move", "252:0", "--to", "2"}, "quarnsim: no controller 2\n"},
        {"the same controller",
         {},
         {"drive", "move", "252:0", "--to", "0"},
         "quarnsim: the drive is on that controller\n"},
        {"an empty slot", {}, {"drive", "move", "252:7", "--to", "1"}, "quarnsim: no drive in slot 252:7\n"},
        {"no enclosure there",
         {{"drive", "remove", "252:0", "--controller", "1"}, {"set", "/controllers/1/enclosures", "[]"}},
         {"drive", "move", "252:0", "--to", "1"},
         "quarnsim: the other controller has no enclosure 252\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(2);
        run(c.setup);
        const std::string before = dir_.read("quarnlib-sim.json");
        RunResult r = runQuarnsim(dir_, c.drill);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir_.read("quarnlib-sim.json"), before);
    }
}

// A restored configuration gives each member the state its data allows: a drive that
// was rebuilding rebuilds again, one that failed stays out (its row missing), and the
// virtual drive's state follows.
TEST_F(Keep, ARestoreGivesEachMemberTheStateItsDataAllows) {
    struct Case {
        const char* name;
        std::vector<Args> steps;  // before the save
        std::string ld;
        std::vector<std::pair<std::string, std::string>> pds;
        std::string rows;
        size_t rebuilds;
    };
    const std::vector<Case> cases = {
        {"a spare 16 % rebuilt",
         {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}, {"drive", "fail", "252:1"}, {"clock", "+600"}},
         "Degraded",
         {{"252:5", "Rebuild"}, {"252:1", "Unconfigured(bad)"}},
         "[8, 13, 10]",
         1},
        {"a failed member",
         {{"drive", "fail", "252:1"}},
         "Degraded",
         {{"252:1", "Unconfigured(bad)"}},
         "[8, 65535, 10]",
         0},
        {"a member pulled", {{"drive", "remove", "252:1"}}, "Degraded", {{"252:0", kOnline}}, "[8, 65535, 10]", 0},
        {"a member taken offline",
         {{"-PDOffline", "-PhysDrv[252:2]", "-a0"}},
         "Degraded",
         {{"252:2", "Offline"}},
         "[8, 9, 10]",
         0},
        {"all online", {}, "Optimal", {{"252:1", kOnline}}, "[8, 9, 10]", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
        run(c.steps);
        tarnix({"-CfgSave", "-f", "cfg.bin", "-a0"});
        tarnix({"-CfgClr", "-a0"});
        tarnix({"-CfgRestore", "-f", "cfg.bin", "-a0"});
        EXPECT_EQ(ldState(), c.ld);
        for (const auto& pd : c.pds) EXPECT_EQ(pdState(pd.first), pd.second) << pd.first;
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse(c.rows));
        EXPECT_EQ(show("/controllers/0/backgroundOps").size(), c.rebuilds);
        if (c.rebuilds) {
            EXPECT_EQ(eventsAfter("Created VD"),
                      (std::vector<std::string>{"State change on VD 0 to DEGRADED",
                                                "State change on PD 252:5 from OFFLINE to REBUILD",
                                                "Rebuild started on PD 252:5"}));
            quarnsim({"clock", "+3600"});
            EXPECT_EQ(ldState(), "Optimal");
        }
    }
}

// A failed member whose array goes (its virtual drive deleted, the configuration
// cleared) stays bad; the other members are unconfigured good; each change is logged.
TEST_F(Keep, AFailedDriveLeavingItsArrayStaysBad) {
    for (const Args& gone : {Args{"-CfgLdDel", "-L0", "-a0"}, Args{"-CfgClr", "-a0"}}) {
        SCOPED_TRACE(gone[0]);
        SetUp();
        tarnix({"-CfgLdAdd", "-r1[252:4,252:5]", "-a0"});
        quarnsim({"drive", "fail", "252:4"});
        tarnix(gone);
        EXPECT_EQ(pdState("252:4"), "Unconfigured(bad)");
        EXPECT_EQ(pdState("252:5"), kUg);
        const std::string done = gone[0] == "-CfgClr" ? "Configuration cleared" : "Deleted VD";
        EXPECT_EQ(eventsAfter(done),
                  (std::vector<std::string>{"State change on PD 252:4 from FAILED to UNCONFIGURED_BAD",
                                            "State change on PD 252:5 from ONLINE to UNCONFIGURED_GOOD"}));
        // A drive taken offline by hand is a good drive.
        SetUp();
        tarnix({"-CfgLdAdd", "-r1[252:4,252:5]", "-a0"});
        tarnix({"-PDOffline", "-PhysDrv[252:4]", "-a0"});
        tarnix(gone);
        EXPECT_EQ(pdState("252:4"), kUg);
        EXPECT_EQ(eventsAfter(done),
                  (std::vector<std::string>{"State change on PD 252:4 from OFFLINE to UNCONFIGURED_GOOD",
                                            "State change on PD 252:5 from ONLINE to UNCONFIGURED_GOOD"}));
    }
}

}  // namespace
}  // namespace foreign_drill_test
