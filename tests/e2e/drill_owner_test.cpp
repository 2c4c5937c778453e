// A configuration belongs to the controller that last wrote it: drives imported on a
// second controller are that controller's, foreign when brought back to the first; a
// drive that only visited another controller (not imported) is still the first's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace drill_owner_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

const std::string kUg = "Unconfigured(good), Spun Up";
const std::string kOnline = "Online, Spun Up";
const std::string kKey = "Abcdef1!";
const std::string kOtherKey = "Wxyz#2468";
const std::string kOneForeign = "There are 1 foreign configuration(s) on controller 0.";
const std::string kNoForeign = "There is no foreign configuration on controller 0.";
const std::string kNoCache = "Adapter 0: No Virtual Drive has Preserved Cache Data.";
const std::string kCacheKept = "Virtual Drive:00(Target ID 00): Size:1144576MB, Offline .";
const std::string kRaid1 = "Primary-1, Secondary-0, RAID Level Qualifier-0";
const std::string kRaid5 = "Primary-5, Secondary-0, RAID Level Qualifier-3";

// The drive in `slot` moved from controller 0 to 1, or back.
Args toSecond(const std::string& slot) { return {"drive", "move", slot, "--to", "1"}; }
Args toFirst(const std::string& slot) { return {"drive", "move", slot, "--to", "0", "--controller", "1"}; }

class Owner : public drills::DrillSystem {
protected:
    // Two controllers of `drives` drives each; controller 1's own drives leave the slots
    // `emptied` so that controller 0's can move there.
    void init(const std::string& kinds, const std::vector<std::string>& emptied, int drives = 6) {
        RunResult r = runQuarnsim(dir_, {"init", "--controllers", "2", "--enclosures", "1", "--drives",
                                         std::to_string(drives), "--direct", "0", "--kinds", kinds});
        ASSERT_EQ(r.code, 0) << r.err;
        for (const std::string& slot : emptied) quarnsim({"drive", "remove", slot, "--controller", "1"});
    }
    std::string ld(const std::string& key, int a, int l = 0) {
        return field(tarnix({"-LDInfo", "-L" + std::to_string(l), "-a" + std::to_string(a)}).out, key);
    }
    std::string ldState(int a, int l = 0) { return ld("State               : ", a, l); }
    // The line of controller 0's preserved cache list that names a virtual drive, or says none does.
    std::string preserved() {
        const std::string out = tarnix({"-GetPreservedCacheList", "-a0"}).out;
        for (const char* key : {"Virtual Drive:", "Adapter 0: No"}) {
            const size_t at = out.find(key);
            if (at != std::string::npos) return out.substr(at, out.find('\n', at) - at);
        }
        return out;
    }
};

// Controller 0's drives taken to controller 1, dealt with there, and brought back: what
// controller 0 logs as they come back, and what it then shows.
TEST_F(Owner, BackOnTheFirstController) {
    const Args mirror = {"-CfgLdAdd", "-r1[252:0,252:2]", "WT", "-a0"};
    const Args importThere = {"-CfgForeign", "-Import", "-a1"};
    // The mirror's two drives: their slots, their way back, their insertions, their states.
    const std::vector<std::string> pair = {"252:0", "252:2"};
    const std::vector<Args> pairBack = {toFirst("252:0"), toFirst("252:2")};
    const std::vector<std::string> pairInserted = {"Inserted: PD 252:0", "Inserted: PD 252:2"};
    const std::vector<std::pair<std::string, std::string>> pairUg = {{"252:0", kUg}, {"252:2", kUg}};
    const struct {
        const char* name;
        std::string kinds;
        int drives;
        std::vector<std::string> emptied;                         // controller 1's slots made free
        std::vector<Args> away;                                   // the configuration made, moved, what happens there
        std::vector<Args> back;                                   // the drives brought back to controller 0
        std::vector<std::string> logged;                          // controller 0's events since
        std::vector<std::pair<std::string, std::string>> states;  // firmware states on controller 0
        std::string scan;                                         // controller 0's -CfgForeign -Scan
        int vd;                                                   // controller 0's virtual drive ...
        std::string vdState;                                      // ... and its state
        std::string cache;                                        // controller 0's preserved cache
    } rows[] = {
        {"imported and reconstructed to a RAID 5 there",
         "sas-hdd",
         6,
         pair,
         {mirror,
          toSecond("252:0"),
          toSecond("252:2"),
          importThere,
          {"clock", "+30000"},
          {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:4]", "-L0", "-a1"},
          {"clock", "+200000"}},
         pairBack,
         pairInserted,
         pairUg,
         kOneForeign,
         0,
         "Offline",
         kNoCache},
        {"a write-back mirror imported there, one drive back",
         "sas-hdd",
         6,
         pair,
         {{"-CfgLdAdd", "-r1[252:0,252:2]", "WB", "-a0"},
          toSecond("252:0"),
          toSecond("252:2"),
          importThere,
          {"clock", "+30000"}},
         {toFirst("252:0")},
         {"Inserted: PD 252:0"},
         {{"252:0", kUg}},
         kOneForeign,
         0,
         "Offline",
         kCacheKept},
        {"secured, imported under the other controller's key, opened with it",
         "sas-fde",
         6,
         {"252:0", "252:1"},
         {{"-CreateSecurityKey", "-SecurityKey", kKey, "-a0"},
          {"-CreateSecurityKey", "-SecurityKey", kOtherKey, "-a1"},
          {"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"},
          toSecond("252:0"),
          toSecond("252:1"),
          {"-CfgForeign", "-Scan", "-SecurityKey", kKey, "-a1"},
          importThere,
          {"clock", "+7200"}},
         {toFirst("252:0"), toFirst("252:1"), {"-CfgForeign", "-Scan", "-SecurityKey", kOtherKey, "-a0"}},
         {"Inserted: PD 252:0", "Inserted: PD 252:1", "Escrow key received"},
         {{"252:0", kUg}, {"252:1", kUg}},
         kOneForeign,
         0,
         "Offline",
         kCacheKept},
        {"foreign there, not imported",
         "sata-ssd",
         12,
         {"252:8"},
         {{"-CfgEachDskRaid0", "-a0"}, toSecond("252:8")},
         {toFirst("252:8")},
         {"Inserted: PD 252:8", "State change on PD 252:8 from UNCONFIGURED_GOOD to ONLINE",
          "State change on VD 8 to OPTIMAL"},
         {{"252:8", kOnline}},
         kNoForeign,
         8,
         "Optimal",
         kNoCache},
        {"its foreign configuration cleared there",
         "sas-hdd",
         6,
         pair,
         {mirror, toSecond("252:0"), toSecond("252:2"), {"-CfgForeign", "-Clear", "-a1"}},
         pairBack,
         pairInserted,
         pairUg,
         kNoForeign,
         0,
         "Offline",
         kNoCache},
        {"imported there and deleted",
         "sas-hdd",
         6,
         pair,
         {mirror, toSecond("252:0"), toSecond("252:2"), importThere, {"-CfgLdDel", "-L0", "-a1"}},
         pairBack,
         pairInserted,
         pairUg,
         kNoForeign,
         0,
         "Offline",
         kNoCache},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        init(row.kinds, row.emptied, row.drives);
        run(row.away);
        const size_t before = events(0).size();
        run(row.back);
        const std::vector<std::string> all = events(0);
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), row.logged);
        for (const auto& [slot, state] : row.states) EXPECT_EQ(pdState(slot), state) << slot;
        EXPECT_EQ(scan(0), row.scan);
        EXPECT_EQ(ldState(0, row.vd), row.vdState);
        EXPECT_EQ(preserved(), row.cache);
    }
}

// The round trip: the mirror imported on controller 1 and reconstructed there to a
// RAID 5 comes back to controller 0 as that RAID 5, foreign, beside its own RAID 1 left
// Offline; taken to controller 1 again, its drives are its members there.
TEST_F(Owner, TheImportingControllerKeepsTheConfiguration) {
    init("sas-hdd", {"252:0", "252:2"});
    run({{"-CfgLdAdd", "-r1[252:0,252:2]", "WT", "-a0"},
         toSecond("252:0"),
         toSecond("252:2"),
         {"-CfgForeign", "-Import", "-a1"},
         {"clock", "+30000"},
         {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:4]", "-L0", "-a1"},
         {"clock", "+200000"}});
    EXPECT_EQ(ld("RAID Level          : ", 1), kRaid5);
    EXPECT_EQ(ldState(1), "Optimal");

    run({toFirst("252:0"), toFirst("252:2")});
    EXPECT_EQ(ld("RAID Level          : ", 0), kRaid1);
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[65535, 65535]"));
    const std::string preview = tarnix({"-CfgForeign", "-Preview", "-a0"}).out;
    EXPECT_EQ(field(preview, "RAID Level          : "), kRaid5) << preview;
    EXPECT_EQ(field(preview, "Number Of Drives    : "), "3") << preview;
    EXPECT_EQ(ldState(1), "Offline");

    // Controller 1's members: back there they take their rows (the last one out is current,
    // the first one missed writes and rebuilds).
    run({toSecond("252:0"), toSecond("252:2")});
    EXPECT_EQ(scan(0), kNoForeign);
    EXPECT_EQ(ldState(1), "Degraded");
    EXPECT_EQ(pdState("252:2", 1), kOnline);
    EXPECT_EQ(pdState("252:0", 1), "Rebuild");
    quarnsim({"clock", "+7200"});
    EXPECT_EQ(ldState(1), "Optimal");
    EXPECT_EQ(ldState(0), "Offline");
}

// A write-back mirror's last drive imported on controller 1: controller 0 keeps its
// preserved cache while the drive is away and after it comes back foreign, until the
// administrator discards it; the drive moved on is controller 1's member again.
TEST_F(Owner, ThePreservedCacheStaysUntilTheAdministratorDecides) {
    init("sas-hdd", {"252:0"});
    run({{"-CfgLdAdd", "-r1[252:0,252:2]", "WB", "-a0"}, {"drive", "remove", "252:2"}, toSecond("252:0")});
    EXPECT_EQ(preserved(), kCacheKept);
    run({{"-CfgForeign", "-Import", "-a1"}, {"clock", "+600"}});
    EXPECT_EQ(ldState(1), "Degraded");

    run({toFirst("252:0")});
    EXPECT_EQ(eventsAfter("State change on VD 0 to OFFLINE", 0), (std::vector<std::string>{"Inserted: PD 252:0"}));
    EXPECT_EQ(pdState("252:0"), kUg);
    EXPECT_EQ(preserved(), kCacheKept);
    EXPECT_EQ(scan(0), kOneForeign);

    // Moved on again it is controller 1's member, current, and nothing is rebuilt.
    run({toSecond("252:0")});
    EXPECT_EQ(eventsAfter("Inserted: PD 252:0", 1),
              (std::vector<std::string>{"State change on PD 252:0 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on VD 0 to DEGRADED"}));
    EXPECT_EQ(preserved(), kCacheKept);
    // The administrator decides: the cache discarded, the Offline mirror goes with it.
    run({{"-DiscardPreservedCache", "-L0", "-Force", "-a0"}});
    EXPECT_EQ(preserved(), kNoCache);
    EXPECT_EQ(show("/controllers/0/config/arrays"), Json::array());
}

// Half a mirror imported on controller 1; the other half, which controller 0 wrote last,
// follows it there: it is foreign beside the imported mirror, not a member to rebuild.
TEST_F(Owner, TheOtherHalfIsForeignBesideTheImportedMirror) {
    init("sas-hdd", {"252:0", "252:2"});
    run({{"-CfgLdAdd", "-r1[252:0,252:2]", "WT", "-a0"},
         {"drive", "remove", "252:2"},
         toSecond("252:0"),
         {"-CfgForeign", "-Import", "-a1"},
         {"drive", "insert", "252:2"},
         toSecond("252:2")});
    EXPECT_EQ(eventsAfter("State change on PD 252:0 from UNCONFIGURED_GOOD to ONLINE", 1),
              (std::vector<std::string>{"Inserted: PD 252:2"}));
    EXPECT_EQ(pdState("252:2", 1), kUg);
    EXPECT_EQ(scan(1), "There are 1 foreign configuration(s) on controller 1.");
    quarnsim({"clock", "+30000"});
    EXPECT_EQ(ldState(1), "Degraded");
    EXPECT_EQ(show("/controllers/1/config/arrays/0/drives"), Json::parse("[14, 65535]"));
}

// Two drives carry a mirror's second row to controller 1: the spare whose rebuild into it the
// move cut short, then the spare that rebuilt it, moved last. The foreign configuration there
// takes the first; the second is no member, but its disk still carries the row: brought back
// with nothing written there, it takes the row again, its data current.
TEST_F(Owner, ADriveWhoseRowAnotherOffersKeepsWhatItCarries) {
    init("sas-hdd", {"252:2", "252:3"});
    run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"},
         {"-PDOffline", "-PhysDrv[252:1]", "-a0"},
         toSecond("252:2"),
         {"-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"},
         {"clock", "+20000"},
         {"drive", "remove", "252:0"},
         toSecond("252:3")});
    EXPECT_EQ(ldState(0), "Offline");
    EXPECT_EQ(scan(1), "There are 1 foreign configuration(s) on controller 1.");
    EXPECT_EQ(pdState("252:3", 1), kUg);
    quarnsim(toFirst("252:3"));
    EXPECT_EQ(eventsAfter("State change on VD 0 to OFFLINE"),
              (std::vector<std::string>{"Inserted: PD 252:3",
                                        "State change on PD 252:3 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on VD 0 to DEGRADED"}));
    EXPECT_EQ(pdState("252:3"), kOnline);
    EXPECT_EQ(ldState(0), "Degraded");
}

// A RAID 5's member visits controller 1 (foreign there, its array of three rows); its row
// rebuilt onto 252:4, the array grows by 252:3, which then follows: its record is the newer,
// of the array of four rows, which the foreign configuration is built from; 252:0, whose row
// that record gives 252:4, is none of it.
TEST_F(Owner, ARowPastTheForeignArraysIsTheNewerRecords) {
    init("sas-hdd", {"252:0", "252:3"});
    run({{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
         toSecond("252:0"),
         {"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row0", "-a0"},
         {"-PDRbld", "-Start", "-PhysDrv[252:4]", "-a0"},
         {"clock", "+8000"},
         {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"},
         {"clock", "+30000"},
         toSecond("252:3")});
    EXPECT_EQ(scan(1), "There are 1 foreign configuration(s) on controller 1.");
    EXPECT_EQ(field(tarnix({"-PDInfo", "-PhysDrv[252:3]", "-a1"}).out, "Foreign State: "), "Foreign ");
    EXPECT_EQ(field(tarnix({"-PDInfo", "-PhysDrv[252:0]", "-a1"}).out, "Foreign State: "), "None ");
    EXPECT_EQ(show("/controllers/1/foreignConfigs/0/config/arrays/0/drives"), Json::parse("[65535, 65535, 65535, 15]"));
}

}  // namespace
}  // namespace drill_owner_test
