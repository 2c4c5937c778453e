// Work that ends early gives its drives back, and what the log says of it: a copyback that
// does not complete leaves its destination what it was, a rebuild that lost its source is
// taken up again, a drive a reconstruction adds holds its row of the new layout as a
// member does; each change is logged, in the order it happens, with its class.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace drill_ends_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

const std::string kR5 = "Primary-5, Secondary-0, RAID Level Qualifier-3";

class Ends : public drills::DrillSystem {
protected:
    // `drives` SAS disks in slots 0.. of enclosure 252 (device ids 8..).
    void init(int drives) {
        ASSERT_EQ(runQuarnsim(dir_, {"init", "--enclosures", "1", "--drives", std::to_string(drives), "--direct", "0",
                                     "--kinds", "sas-hdd"})
                      .code,
                  0);
    }
    std::string ld(const std::string& label, int target = 0) {
        return field(tarnix({"-LDInfo", "-L" + std::to_string(target), "-a0"}).out, label);
    }
    std::string vdState(int target = 0) { return ld("State               : ", target); }
    // The class of the last event that reads `text`, or -1.
    int classOf(const std::string& text) {
        int cls = -1;
        for (const Json& e : show("/controllers/0/events/log"))
            if (e.value("description", "") == text) cls = e.value("class", -1);
        return cls;
    }
    // Steps, then the descriptions they logged.
    Lines logged(const std::vector<Args>& steps) {
        const size_t before = events().size();
        run(steps);
        const Lines all = events();
        return Lines(all.begin() + static_cast<long>(before), all.end());
    }
};

const Args kMirror = {"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"};
const Args kGlobal4 = {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"};
const Args kDedicated4 = {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:4]", "-a0"};
const Args kSmartCopy = {"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"};

// The S.M.A.R.T copy off 252:0 onto the spare 252:4 (41 % done), or the revertible copy
// back onto the drive that replaced 252:0, cut short: the destination is what it was a
// moment before. The spare takes the row its source lost, or is the spare it was when no
// row needs it; the replacement in the lost row's slot takes that row and rebuilds it. A
// stopped copy gives its destination back as an aborted one does.
TEST_F(Ends, ACopybackThatDoesNotCompleteGivesItsDestinationBack) {
    const std::vector<Args> smartCopy = {
        kMirror, kGlobal4, kSmartCopy, {"drive", "predict", "252:0"}, {"clock", "+1800"}};
    std::vector<Args> dedicatedCopy = smartCopy;
    dedicatedCopy[1] = kDedicated4;
    const std::vector<Args> copyBack = {
        kMirror,           kGlobal4, {"drive", "fail", "252:0"}, {"clock", "+8000"}, {"drive", "replace", "252:0"},
        {"clock", "+1800"}};
    const Lines spareRebuilds = {"State change on PD 252:4 from COPYBACK to HOT_SPARE",
                                 "State change on PD 252:0 from FAILED to UNCONFIGURED_BAD",
                                 "State change on PD 252:4 from HOT_SPARE to REBUILD", "Rebuild started on PD 252:4"};
    const Lines sourceFails = {"State change on PD 252:0 from ONLINE to FAILED",
                               "State change on VD 0 to DEGRADED",
                               "Copyback failed on PD 252:4",
                               spareRebuilds[0],
                               spareRebuilds[1],
                               spareRebuilds[2],
                               spareRebuilds[3]};
    struct Case {
        const char* name;
        std::vector<Args> setup;
        Args end;
        std::string destination;  // its slot
        Lines logged;             // by the end
        std::string state;        // the destination's, at once
        // A day later: the destination, the mirror (or the next array) as they stand.
        std::string after, vd;
    } const cases[] = {
        {"the source fails",
         smartCopy,
         {"drive", "fail", "252:0"},
         "252:4",
         sourceFails,
         "Rebuild",
         "Online, Spun Up",
         "Optimal"},
        {"the source is pulled",
         smartCopy,
         {"drive", "remove", "252:0"},
         "252:4",
         {"Removed: PD 252:0", "State change on VD 0 to DEGRADED", "Copyback failed on PD 252:4", spareRebuilds[0],
          spareRebuilds[2], spareRebuilds[3]},
         "Rebuild",
         "Online, Spun Up",
         "Optimal"},
        {"a dedicated spare's copy, the source fails",
         dedicatedCopy,
         {"drive", "fail", "252:0"},
         "252:4",
         sourceFails,
         "Rebuild",
         "Online, Spun Up",
         "Optimal"},
        // The next array to lose a member finds the spare.
        {"the virtual drive deleted",
         smartCopy,
         {"-CfgLdDel", "-L0", "-a0"},
         "252:4",
         {"Copyback aborted on PD 252:4", "State change on PD 252:4 from COPYBACK to HOT_SPARE", "Deleted VD",
          "State change on PD 252:0 from ONLINE to UNCONFIGURED_GOOD",
          "State change on PD 252:2 from ONLINE to UNCONFIGURED_GOOD"},
         "Hotspare, Spun Up",
         "Online, Spun Up",
         "Optimal"},
        // A spare dedicated to an array that is gone is no spare.
        {"the virtual drive of a dedicated spare deleted",
         dedicatedCopy,
         {"-CfgLdDel", "-L0", "-a0"},
         "252:4",
         {"Copyback aborted on PD 252:4", "State change on PD 252:4 from COPYBACK to HOT_SPARE", "Deleted VD",
          "State change on PD 252:4 from HOT_SPARE to UNCONFIGURED_GOOD",
          "State change on PD 252:0 from ONLINE to UNCONFIGURED_GOOD",
          "State change on PD 252:2 from ONLINE to UNCONFIGURED_GOOD"},
         "Unconfigured(good), Spun Up",
         "Unconfigured(good), Spun Up",
         "Degraded"},
        // The clear takes the spare the aborted copy gave back with the other spares.
        {"the configuration cleared",
         smartCopy,
         {"-CfgClr", "-Force", "-a0"},
         "252:4",
         {"Copyback aborted on PD 252:4", "State change on PD 252:4 from COPYBACK to HOT_SPARE",
          "Configuration cleared", "State change on PD 252:4 from HOT_SPARE to UNCONFIGURED_GOOD",
          "State change on PD 252:0 from ONLINE to UNCONFIGURED_GOOD",
          "State change on PD 252:2 from ONLINE to UNCONFIGURED_GOOD"},
         "Unconfigured(good), Spun Up",
         "Unconfigured(good), Spun Up",
         "Degraded"},
        {"the copy back onto the replacement, its source fails",
         copyBack,
         {"drive", "fail", "252:4"},
         "252:0",
         {"State change on PD 252:4 from ONLINE to FAILED", "State change on VD 0 to DEGRADED",
          "Copyback failed on PD 252:0", "State change on PD 252:4 from FAILED to UNCONFIGURED_BAD",
          "State change on PD 252:0 from COPYBACK to REBUILD", "Rebuild started on PD 252:0"},
         "Rebuild",
         "Online, Spun Up",
         "Optimal"},
        // Taken offline in its row, the source's row is lost as when it fails.
        {"the copy back onto the replacement, its source taken offline",
         copyBack,
         {"-PDOffline", "-PhysDrv[252:4]", "-a0"},
         "252:0",
         {"State change on PD 252:4 from ONLINE to OFFLINE", "State change on VD 0 to DEGRADED",
          "Copyback aborted on PD 252:0", "State change on PD 252:4 from OFFLINE to UNCONFIGURED_BAD",
          "State change on PD 252:0 from COPYBACK to REBUILD", "Rebuild started on PD 252:0"},
         "Rebuild",
         "Online, Spun Up",
         "Optimal"},
        // A stop ends the copy, not the spare; the next array to lose a member finds it.
        {"the S.M.A.R.T copy stopped",
         smartCopy,
         {"-PDCpyBk", "-Stop", "-PhysDrv[252:4]", "-a0"},
         "252:4",
         {"Copyback stopped on PD 252:4", "State change on PD 252:4 from COPYBACK to HOT_SPARE"},
         "Hotspare, Spun Up",
         "Online, Spun Up",
         "Optimal"},
        {"the copy back onto the replacement, its source pulled",
         copyBack,
         {"drive", "remove", "252:4"},
         "252:0",
         {"Removed: PD 252:4", "State change on VD 0 to DEGRADED", "Copyback failed on PD 252:0",
          "State change on PD 252:0 from COPYBACK to REBUILD", "Rebuild started on PD 252:0"},
         "Rebuild",
         "Online, Spun Up",
         "Optimal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(12);
        run(c.setup);
        ASSERT_EQ(pdState(c.destination), "Copyback");
        EXPECT_EQ(logged({c.end}), c.logged);
        EXPECT_EQ(pdState(c.destination), c.state);
        if (c.end[0] != "drive") {
            // The next array to lose a member.
            run({{"-CfgLdAdd", "-r1[252:6,252:8]", "-a0"}, {"drive", "fail", "252:6"}});
        }
        quarnsim({"clock", "+86400"});
        EXPECT_EQ(pdState(c.destination), c.after);
        EXPECT_EQ(vdState(), c.vd);
    }
}

// A drive -PdReplaceMissing placed in a lost row holds nothing of it until -PDRbld writes
// it: pulled and put back, it brings no data back, and the RAID 0 stays Offline.
TEST_F(Ends, ADrivePlacedToBeRebuiltBringsNoDataBack) {
    init(8);
    run({{"-CfgLdAdd", "-r0[252:0,252:4,252:5]", "-a0"},
         {"drive", "remove", "252:5"},
         {"-PdReplaceMissing", "-PhysDrv[252:1]", "-Array0", "-row2", "-a0"},
         {"drive", "remove", "252:1"}});
    EXPECT_EQ(logged({{"drive", "insert", "252:1"}}), Lines{"Inserted: PD 252:1"});
    EXPECT_EQ(pdState("252:1"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(vdState(), "Offline");
}

// A rebuild whose source went (the other side of a mirror pulled, a second member of a
// RAID 5): its drive waits offline in its row and, with automatic rebuild on, rebuilds
// as soon as its array can be rebuilt again; with it off, once it is turned on.
TEST_F(Ends, ARebuildThatLostItsSourceIsTakenUpAgain) {
    const std::vector<Args> mirror = {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
                                      {"drive", "remove", "252:0"},
                                      {"drive", "insert", "252:0"},
                                      {"clock", "+600"}};
    const std::vector<Args> raid5 = {{"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"},
                                     {"drive", "remove", "252:0"},
                                     {"drive", "insert", "252:0"},
                                     {"clock", "+600"}};
    const std::vector<Args> spare = {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
                                     {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"},
                                     {"drive", "fail", "252:0"},
                                     {"clock", "+600"}};
    struct Case {
        const char* name;
        std::vector<Args> setup;
        std::string rebuilding;  // the slot of the drive whose rebuild failed
        bool manual;             // automatic rebuild off while the source comes back
    } const cases[] = {
        {"a mirror's drives reseated one after the other", mirror, "252:0", false},
        {"a RAID 5", raid5, "252:0", false},
        {"a spare's rebuild", spare, "252:2", false},
        {"automatic rebuild off until the source is back", mirror, "252:0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(4);
        run(c.setup);
        ASSERT_EQ(pdState(c.rebuilding), "Rebuild");
        EXPECT_EQ(logged({{"drive", "remove", "252:1"}}),
                  (Lines{"Removed: PD 252:1", "State change on VD 0 to OFFLINE", "Rebuild failed on PD " + c.rebuilding,
                         "State change on PD " + c.rebuilding + " from REBUILD to OFFLINE"}));
        EXPECT_EQ(pdState(c.rebuilding), "Offline");
        // The source back: the virtual drive degraded, the rebuild starts again.
        Lines expected = {"Inserted: PD 252:1", "State change on PD 252:1 from UNCONFIGURED_GOOD to ONLINE",
                          "State change on VD 0 to DEGRADED"};
        std::vector<Args> back = {{"drive", "insert", "252:1"}};
        if (c.manual) {
            back = {{"-AdpAutoRbld", "-Dsbl", "-a0"}, back[0], {"-AdpAutoRbld", "-Enbl", "-a0"}};
            expected.insert(expected.begin(), "Controller property autoRebuild changed from 1 to 0");
            expected.push_back("Controller property autoRebuild changed from 0 to 1");
        }
        expected.push_back("State change on PD " + c.rebuilding + " from OFFLINE to REBUILD");
        expected.push_back("Rebuild started on PD " + c.rebuilding);
        EXPECT_EQ(logged(back), expected);
        quarnsim({"clock", "+100000"});
        EXPECT_EQ(pdState(c.rebuilding), "Online, Spun Up");
        EXPECT_EQ(vdState(), "Optimal");
    }
    // Without automatic rebuild the drive waits in its row.
    init(4);
    run(mirror);
    run({{"-AdpAutoRbld", "-Dsbl", "-a0"},
         {"drive", "remove", "252:1"},
         {"drive", "insert", "252:1"},
         {"clock", "+100000"}});
    EXPECT_EQ(pdState("252:0"), "Offline");
    EXPECT_EQ(vdState(), "Degraded");
    // Asked for, its rebuild starts at once.
    EXPECT_EQ(logged({{"-PDRbld", "-Start", "-PhysDrv[252:0]", "-a0"}}),
              (Lines{"State change on PD 252:0 from OFFLINE to REBUILD", "Rebuild started on PD 252:0"}));
}

const Args kRaid5 = {"-CfgLdAdd", "-r5[252:0,252:2,252:4]", "-a0"};
const Args kAdd6 = {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:6]", "-L0", "-a0"};

// The reconstruction adds 252:6 to a RAID 5 of three; 3300 seconds in (91 %) the drive it
// adds, or an old member, is pulled and put back, or fails: each holds its row of the new
// layout, rebuilt once the reconstruction is done (by a spare for a failed drive).
TEST_F(Ends, ADriveAReconstructionAddsHoldsItsRowOfTheNewLayout) {
    // A drive back in its slot waits in its row, offline, and rebuilds once the layout is taken.
    const auto backInRow = [](const std::string& slot) {
        return Lines{"Removed: PD " + slot, "State change on VD 0 to DEGRADED", "Inserted: PD " + slot,
                     "State change on PD " + slot + " from UNCONFIGURED_GOOD to OFFLINE"};
    };
    const auto rebuiltAtEnd = [](const std::string& slot) {
        return Lines{"Reconstruction complete", "State change on PD " + slot + " from OFFLINE to REBUILD",
                     "Rebuild started on PD " + slot};
    };
    struct Case {
        const char* name;
        std::vector<Args> loss;
        Lines logged;             // by the loss
        std::string slot, state;  // the drive that held the row, after the loss ("": none there)
        Lines completes;          // logged as the reconstruction completes
        std::string after, vd;    // that drive and the virtual drive a day later
    } const cases[] = {
        {"the added drive pulled and put back",
         {{"drive", "remove", "252:6"}, {"clock", "+60"}, {"drive", "insert", "252:6"}},
         backInRow("252:6"),
         "252:6",
         "Offline",
         rebuiltAtEnd("252:6"),
         "Online, Spun Up",
         "Optimal"},
        {"an old member pulled and put back",
         {{"drive", "remove", "252:0"}, {"clock", "+60"}, {"drive", "insert", "252:0"}},
         backInRow("252:0"),
         "252:0",
         "Offline",
         rebuiltAtEnd("252:0"),
         "Online, Spun Up",
         "Optimal"},
        {"the added drive replaced",
         {{"drive", "remove", "252:6"}, {"drive", "replace", "252:6"}},
         backInRow("252:6"),
         "252:6",
         "Offline",
         rebuiltAtEnd("252:6"),
         "Online, Spun Up",
         "Optimal"},
        {"the added drive fails, a spare made",
         {{"drive", "fail", "252:6"}, {"-PDHSP", "-Set", "-PhysDrv[252:8]", "-a0"}},
         {"State change on PD 252:6 from ONLINE to FAILED", "State change on VD 0 to DEGRADED",
          "State change on PD 252:8 from UNCONFIGURED_GOOD to HOT_SPARE", "Hot spare created"},
         "252:6",
         "Failed",
         {"Reconstruction complete", "State change on PD 252:6 from FAILED to UNCONFIGURED_BAD",
          "State change on PD 252:8 from HOT_SPARE to REBUILD", "Rebuild started on PD 252:8"},
         "Unconfigured(bad)",
         "Optimal"},
        {"the added drive pulled until the reconstruction is done",
         {{"drive", "remove", "252:6"}},
         {"Removed: PD 252:6", "State change on VD 0 to DEGRADED"},
         "",
         "",
         {"Reconstruction complete"},
         "",
         "Degraded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(12);
        run({kRaid5, kAdd6, {"clock", "+3300"}});
        EXPECT_EQ(logged(c.loss), c.logged);
        if (!c.slot.empty()) {
            EXPECT_EQ(pdState(c.slot), c.state);
        }
        EXPECT_EQ(vdState(), "Degraded");
        EXPECT_EQ(logged({{"clock", "+300"}}), c.completes);
        quarnsim({"clock", "+86400"});
        if (!c.slot.empty()) {
            EXPECT_EQ(pdState(c.slot), c.after);
        }
        EXPECT_EQ(ld("RAID Level          : "), kR5);
        EXPECT_EQ(ld("Number Of Drives    : "), "4");
        EXPECT_EQ(vdState(), c.vd);
    }
    // Put back after the end, it takes its row and rebuilds.
    init(12);
    run({kRaid5, kAdd6, {"clock", "+3300"}, {"drive", "remove", "252:6"}, {"clock", "+400"}});
    EXPECT_EQ(logged({{"drive", "insert", "252:6"}}),
              (Lines{"Inserted: PD 252:6", "State change on PD 252:6 from UNCONFIGURED_GOOD to OFFLINE",
                     "State change on PD 252:6 from OFFLINE to REBUILD", "Rebuild started on PD 252:6"}));
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 10, 12, 14]"));
    // Failed before any data moved, the reconstruction fails and the drive is free, bad.
    init(12);
    run({kRaid5, kAdd6});
    EXPECT_EQ(logged({{"drive", "fail", "252:6"}}),
              (Lines{"State change on PD 252:6 from ONLINE to FAILED", "Reconstruction failed",
                     "State change on PD 252:6 from FAILED to UNCONFIGURED_BAD"}));
    EXPECT_EQ(classOf("State change on PD 252:6 from ONLINE to FAILED"), 2);
    EXPECT_EQ(ld("Number Of Drives    : "), "3");
    EXPECT_EQ(vdState(), "Optimal");
}

// 3300 seconds into the reconstruction that adds 252:6, the drive it adds, an old member, or
// both (to a RAID 6, which bears the two losses) are pulled and stay out until it is done (or,
// a migration to RAID 0, the added drive's leaving fails it and loses its data: it carries
// the layouts as it left);
// then the virtual drive is deleted or the configuration cleared. Each drive put back carries
// its row of the layout it left, the added one as a member does: it comes back foreign, the
// virtual drive caught in two layouts Offline, its array's rows those of both.
TEST_F(Ends, ADriveAReconstructionAddsCarriesItsRowAwayAsAMemberDoes) {
    const Args toRaid6 = {"-LDRecon", "-Start", "-r6", "-Add", "-PhysDrv[252:6]", "-L0", "-a0"};
    const Args toRaid0 = {"-LDRecon", "-Start", "-r0", "-Add", "-PhysDrv[252:6]", "-L0", "-a0"};
    const Args deleteVd = {"-CfgLdDel", "-L0", "-a0"};
    const Args clear = {"-CfgClr", "-Force", "-a0"};
    const std::string missing = "This Physical Disk is Missing.";
    // The rows' lines for the slots of enclosure 252 ("": the row's drive missing).
    const auto disks = [&](const Lines& slots) {
        Lines out;
        for (size_t row = 0; row < slots.size(); ++row) {
            out.push_back("Physical Disk: " + std::to_string(row));
            out.push_back(slots[row].empty() ? missing : "Slot Number: " + slots[row]);
        }
        return out;
    };
    struct Case {
        const char* name;
        Args reconstruction;
        Lines pulled;  // slots of enclosure 252, pulled and put back in this order
        Args gone;
        Lines rows;  // the foreign array's rows, as -CfgForeign -Dsply lists them
    } const cases[] = {
        {"the added drive, its virtual drive deleted", kAdd6, {"6"}, deleteVd, disks({"", "", "", "6"})},
        {"the added drive, the configuration cleared", kAdd6, {"6"}, clear, disks({"", "", "", "6"})},
        {"an old member, its virtual drive deleted", kAdd6, {"0"}, deleteVd, disks({"0", "", "", ""})},
        // A RAID 0 bears no loss: the reconstruction fails as the drive leaves, which carries
        // its row all the same.
        {"the added drive of a migration to RAID 0, its virtual drive deleted",
         {"-LDRecon", "-Start", "-r0", "-Add", "-PhysDrv[252:6]", "-L0", "-a0"},
         {"6"},
         deleteVd,
         disks({"", "", "", "6"})},
        {"an old member then the added drive, the configuration cleared",
         toRaid6,
         {"0", "6"},
         clear,
         disks({"0", "", "", "6"})},
        // Its drives hold it whole, yet in two layouts: still not brought in.
        {"every drive, the configuration cleared", kAdd6, {"6", "0", "2", "4"}, clear, disks({"0", "2", "4", "6"})},
        {"the added drive of a migration to RAID 0, which its leaving fails",
         toRaid0,
         {"6"},
         deleteVd,
         disks({"", "", "", "6"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(12);
        run({kRaid5, c.reconstruction, {"clock", "+3300"}});
        for (const std::string& slot : c.pulled) quarnsim({"drive", "remove", "252:" + slot});
        run({{"clock", "+300"}, c.gone});
        for (const std::string& slot : c.pulled) quarnsim({"drive", "insert", "252:" + slot});
        EXPECT_EQ(scan(), "There are 1 foreign configuration(s) on controller 0.");
        for (const std::string& slot : c.pulled) {
            const std::string info = tarnix({"-PDInfo", "-PhysDrv[252:" + slot + "]", "-a0"}).out;
            EXPECT_EQ(field(info, "Foreign State: "), "Foreign ") << slot;
        }
        const std::string shown = tarnix({"-CfgForeign", "-Dsply", "-a0"}).out;
        EXPECT_EQ(field(shown, "State               : "), "Offline");
        EXPECT_EQ(field(shown, "Number Of Drives    : "), "4");
        Lines rows;
        std::istringstream in(shown);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Physical Disk: ", 0) == 0 || line.rfind("Slot Number: ", 0) == 0 || line == missing)
                rows.push_back(line);
        EXPECT_EQ(rows, c.rows);
    }
}

// The row a reconstruction's removal takes out goes, whatever became of its drive meanwhile:
// pulled and put back while the controller does not rebuild, failed and reseated, put offline
// and marked missing. The mirror stays Degraded beside the drive that stays, and becomes its
// RAID 0. The rows after it move up: a member pulled meanwhile and put back after the end
// takes its row and rebuilds; the drive taken out, back unconfigured, is no member any more.
TEST_F(Ends, TheRowARemovalTakesOutGoesWhateverBecameOfItsDrive) {
    const Args toRaid0 = {"-LDRecon", "-Start", "-r0", "-Rmv", "-PhysDrv[252:0]", "-L0", "-a0"};
    const Args rebuildOff = {"-AdpAutoRbld", "-Dsbl", "-a0"};
    struct Case {
        const char* name;
        std::vector<Args> loss;
        Lines logged;
        std::string state;  // 252:0's, then and once the reconstruction completes
    } const cases[] = {
        {"pulled and put back, automatic rebuild off",
         {rebuildOff, {"drive", "remove", "252:0"}, {"clock", "+1"}, {"drive", "insert", "252:0"}},
         {"Controller property autoRebuild changed from 1 to 0", "Removed: PD 252:0",
          "State change on VD 0 to DEGRADED", "Inserted: PD 252:0"},
         "Unconfigured(good), Spun Up"},
        {"failed, pulled and put back",
         {{"drive", "fail", "252:0"}, {"clock", "+1"}, {"drive", "remove", "252:0"}, {"drive", "insert", "252:0"}},
         {"State change on PD 252:0 from ONLINE to FAILED", "State change on VD 0 to DEGRADED", "Removed: PD 252:0",
          "Inserted: PD 252:0", "State change on PD 252:0 from UNCONFIGURED_GOOD to UNCONFIGURED_BAD"},
         "Unconfigured(bad)"},
        {"put offline and marked missing",
         {{"-PDOffline", "-PhysDrv[252:0]", "-a0"}, {"clock", "+1"}, {"-PdMarkMissing", "-PhysDrv[252:0]", "-a0"}},
         {"State change on PD 252:0 from ONLINE to OFFLINE", "State change on VD 0 to DEGRADED",
          "PD 252:0 marked missing", "State change on PD 252:0 from OFFLINE to UNCONFIGURED_BAD"},
         "Unconfigured(bad)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(4);
        run({kMirror, toRaid0});
        EXPECT_EQ(logged(c.loss), c.logged);
        EXPECT_EQ(vdState(), "Degraded");
        EXPECT_EQ(pdState("252:0"), c.state);
        EXPECT_EQ(logged({{"clock", "+3600"}}), (Lines{"Reconstruction complete", "State change on VD 0 to OPTIMAL"}));
        EXPECT_EQ(ld("RAID Level          : "), "Primary-0, Secondary-0, RAID Level Qualifier-0");
        EXPECT_EQ(ld("Number Of Drives    : "), "1");
        EXPECT_EQ(vdState(), "Optimal");
        EXPECT_EQ(pdState("252:0"), c.state);
    }
    const Args raid5 = {"-CfgLdAdd", "-r5[252:0,252:1,252:2,252:3]", "-sz10240", "-a0"};
    const Args less = {"-LDRecon", "-Start", "-r5", "-Rmv", "-PhysDrv[252:0]", "-L0", "-a0"};
    init(6);
    run({raid5, less, {"clock", "+600"}, {"drive", "remove", "252:3"}, {"clock", "+4000"}});
    EXPECT_EQ(logged({{"drive", "insert", "252:3"}}),
              (Lines{"Inserted: PD 252:3", "State change on PD 252:3 from UNCONFIGURED_GOOD to OFFLINE",
                     "State change on PD 252:3 from OFFLINE to REBUILD", "Rebuild started on PD 252:3"}));
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[9, 10, 11]"));
    // The drive taken out, pulled meanwhile, takes no row of the array when put back.
    init(6);
    run({raid5,
         less,
         {"clock", "+600"},
         {"drive", "remove", "252:0"},
         {"clock", "+4000"},
         {"drive", "remove", "252:1"}});
    EXPECT_EQ(logged({{"drive", "insert", "252:0"}, {"clock", "+10"}}), (Lines{"Inserted: PD 252:0"}));
    EXPECT_EQ(pdState("252:0"), "Unconfigured(good), Spun Up");
    init(6);
    run({raid5,
         less,
         rebuildOff,
         {"clock", "+600"},
         {"drive", "remove", "252:0"},
         {"drive", "insert", "252:0"},
         {"clock", "+4000"},
         {"-AdpAutoRbld", "-Enbl", "-a0"}});
    EXPECT_EQ(logged({{"drive", "remove", "252:1"}, {"clock", "+10"}}),
              (Lines{"Removed: PD 252:1", "State change on VD 0 to DEGRADED"}));
    EXPECT_EQ(pdState("252:0"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(vdState(), "Degraded");
}

// A drive -PdReplaceMissing puts into a RAID 0's lost row holds none of its data: pulled, its
// virtual drive deleted and put back, the configuration it offers is Offline and not imported.
TEST_F(Ends, ADrivePlacedInALostRowCarriesNoneOfItsData) {
    init(6);
    run({{"-CfgLdAdd", "-r0[252:3]", "-Force", "-a0"},
         {"drive", "remove", "252:3"},
         {"-PdReplaceMissing", "-PhysDrv[252:1]", "-Array0", "-row0", "-a0"},
         {"drive", "remove", "252:1"},
         {"-CfgLdDel", "-L0", "-a0"},
         {"drive", "insert", "252:1"}});
    EXPECT_EQ(scan(), "There are 1 foreign configuration(s) on controller 0.");
    EXPECT_EQ(field(tarnix({"-CfgForeign", "-Dsply", "-a0"}).out, "State               : "), "Offline");
    tarnix({"-CfgForeign", "-Import", "-a0"}, 0x3B);
    EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 0u);
}

// A virtual drive lost is a critical event (a script finds it by -critical's exit code);
// a degraded one a warning.
TEST_F(Ends, AVirtualDriveLostIsCritical) {
    init(4);
    run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, {"drive", "remove", "252:0"}});
    EXPECT_EQ(classOf("State change on VD 0 to DEGRADED"), 1);
    tarnix({"-AdpEventLog", "-GetEvents", "-critical", "-a0"}, 1);
    quarnsim({"drive", "remove", "252:1"});
    EXPECT_EQ(classOf("State change on VD 0 to OFFLINE"), 2);
    EXPECT_EQ(tarnix({"-AdpEventLog", "-GetEvents", "-critical", "-a0"}).out,
              "\r                                     \nSuccess in AdpEventLog\n\nExit Code: 0x00\n");
    quarnsim({"drive", "insert", "252:1"});
    EXPECT_EQ(classOf("State change on VD 0 to DEGRADED"), 1);
}

// A rebuild's end and the copy back it starts, in one clock step: the virtual drive is
// whole again before the copy begins.
TEST_F(Ends, EventsComeInTheOrderTheyHappen) {
    init(12);
    run({kMirror, kGlobal4, {"drive", "fail", "252:0"}, {"clock", "+100"}, {"drive", "replace", "252:0"}});
    EXPECT_EQ(logged({{"clock", "+4000"}}),
              (Lines{"Rebuild complete on PD 252:4", "State change on PD 252:4 from REBUILD to ONLINE",
                     "State change on VD 0 to OPTIMAL", "State change on PD 252:0 from UNCONFIGURED_GOOD to COPYBACK",
                     "Copyback started on PD 252:0"}));
}

// The scheduled learn is a controller time: setting the controller's clock moves it not,
// and one the new clock has passed runs at once. The battery replaced schedules the next
// a period on, on the controller's clock.
TEST_F(Ends, TheScheduledLearnKeepsItsControllerTime) {
    struct Case {
        const char* name;
        std::vector<Args> steps;
        std::string next;  // the next learn time after them
        bool learnt;       // a learn ran
    } const cases[] = {
        {"a new system", {}, "Jan 12 2026 09:00:00  ", false},
        {"the clock set a day on",
         {{"-AdpSetTime", "20260106", "09:00:00", "-a0"}, {"clock", "+60"}},
         "Jan 12 2026 09:00:00  ",
         false},
        {"the clock set past the learn",
         {{"-AdpSetTime", "20270315", "14:30:00", "-a0"}, {"clock", "+60"}},
         "Apr 5 2027 09:00:00  ",
         true},
        {"the clock set past the learn, then on again",
         {{"-AdpSetTime", "20270315", "14:30:00", "-a0"},
          {"clock", "+60"},
          {"-AdpSetTime", "20270325", "14:30:00", "-a0"},
          {"clock", "+60"}},
         "Apr 5 2027 09:00:00  ",
         true},
        {"set twice",
         {{"-AdpSetTime", "20260106", "09:00:00", "-a0"},
          {"clock", "+60"},
          {"-AdpSetTime", "20260107", "09:00:00", "-a0"},
          {"clock", "+60"}},
         "Jan 12 2026 09:00:00  ",
         false},
        {"the battery replaced after the clock was set",
         {{"-AdpSetTime", "20260106", "09:00:00", "-a0"}, {"battery", "replace"}, {"clock", "+60"}},
         "Feb 3 2026 09:00:00  ",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(4);
        run(c.steps);
        EXPECT_EQ(field(tarnix({"-AdpBbuCmd", "-GetBbuProperties", "-a0"}).out, "Next Learn time: "), c.next);
        const Lines all = events();
        EXPECT_EQ(std::find(all.begin(), all.end(), "Battery relearn started") != all.end(), c.learnt);
    }
}

// A drive taken in, by a creation, a spare, a reconstruction, a restore or an import, logs
// its change as its way out does: both ends of every path.
TEST_F(Ends, ADriveTakenInLogsItsChangeAsItsWayOutDoes) {
    const auto change = [](const std::string& slot, const char* from, const char* to) {
        return "State change on PD 252:" + slot + " from " + from + " to " + to;
    };
    const Args mirror = {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"};
    const Args withSpare = {"-CfgLdAdd", "-r1[252:0,252:1]", "-Hsp[252:2]", "-a0"};
    const std::vector<Args> pulledAndCleared = {{"-CfgLdAdd", "-r0[252:0,252:1]", "-a0"},
                                                {"drive", "remove", "252:0"},
                                                {"drive", "remove", "252:1"},
                                                {"-CfgClr", "-Force", "-a0"},
                                                {"drive", "insert", "252:0"},
                                                {"drive", "insert", "252:1"}};
    struct Case {
        const char* name;
        std::vector<Args> setup;
        Args step;
        Lines logged;
    } const cases[] = {
        {"a creation",
         {},
         mirror,
         {change("0", "UNCONFIGURED_GOOD", "ONLINE"), change("1", "UNCONFIGURED_GOOD", "ONLINE"), "Created VD"}},
        {"its deletion",
         {mirror},
         {"-CfgLdDel", "-L0", "-a0"},
         {"Deleted VD", change("0", "ONLINE", "UNCONFIGURED_GOOD"), change("1", "ONLINE", "UNCONFIGURED_GOOD")}},
        {"a creation with a spare",
         {},
         withSpare,
         {change("0", "UNCONFIGURED_GOOD", "ONLINE"), change("1", "UNCONFIGURED_GOOD", "ONLINE"), "Created VD",
          change("2", "UNCONFIGURED_GOOD", "HOT_SPARE"), "Hot spare created"}},
        {"the configuration cleared",
         {withSpare},
         {"-CfgClr", "-Force", "-a0"},
         {"Configuration cleared", change("2", "HOT_SPARE", "UNCONFIGURED_GOOD"),
          change("0", "ONLINE", "UNCONFIGURED_GOOD"), change("1", "ONLINE", "UNCONFIGURED_GOOD")}},
        {"a global spare",
         {},
         {"-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"},
         {change("3", "UNCONFIGURED_GOOD", "HOT_SPARE"), "Hot spare created"}},
        {"a dedicated spare",
         {mirror},
         {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:3]", "-a0"},
         {change("3", "UNCONFIGURED_GOOD", "HOT_SPARE"), "Hot spare created"}},
        {"a spare given up",
         {{"-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"}},
         {"-PDHSP", "-Rmv", "-PhysDrv[252:3]", "-a0"},
         {"Hot spare removed: PD 252:3", change("3", "HOT_SPARE", "UNCONFIGURED_GOOD")}},
        {"a drive a reconstruction adds",
         {mirror},
         {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"},
         {change("3", "UNCONFIGURED_GOOD", "ONLINE"), "Reconstruction started"}},
        {"a restore",
         {withSpare, {"-CfgSave", "-f", "cfg.bin", "-a0"}, {"-CfgClr", "-Force", "-a0"}},
         {"-CfgRestore", "-f", "cfg.bin", "-a0"},
         {change("0", "UNCONFIGURED_GOOD", "ONLINE"), change("1", "UNCONFIGURED_GOOD", "ONLINE"), "Created VD",
          change("2", "UNCONFIGURED_GOOD", "HOT_SPARE"), "Hot spare created"}},
        {"an import",
         pulledAndCleared,
         {"-CfgForeign", "-Import", "-a0"},
         {"Foreign configuration imported", change("0", "UNCONFIGURED_GOOD", "ONLINE"),
          change("1", "UNCONFIGURED_GOOD", "ONLINE")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(6);
        run(c.setup);
        EXPECT_EQ(logged({c.step}), c.logged);
    }
}

}  // namespace
}  // namespace drill_ends_test
