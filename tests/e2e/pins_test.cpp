// What a firmware keeps however its code is arranged, rehearsed end to end: a member
// whose absence the event log no longer covers, drive records without the fields the
// simulator defaults, a rebuild beside a reconstruction, which spare serves, a row of a
// foreign configuration carried twice, a locked spare, a member pulled during a
// reconstruction, a reconstruction whose virtual drive is gone, a copyback beside other
// work, and the names of spanned levels.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace pins_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

constexpr int kUnconfiguredGood = 0, kHotSpare = 2, kOffline = 16, kRebuild = 20, kOnline = 24, kCopyback = 32;

// Eight SAS disks in slots 0 to 7 of enclosure 252, device ids 8 to 15 (`drives` of them).
class Pins : public drills::DrillSystem {
protected:
    void SetUp() override { init(8); }
    void init(int drives) { ASSERT_EQ(initSasDisks(dir_, drives).code, 0); }
    // The record of the drive in `slot` of enclosure 252 (null when the slot is empty).
    Json drive(int slot) {
        for (const Json& d : show("/controllers/0/drives"))
            if (d.value("slot", -1) == slot) return d;
        return Json();
    }
    int state(int slot) { return drive(slot).value("state", -1); }
    // Tarnix's last lines: its message and the exit line.
    std::string said(const Args& args, int code) {
        const std::string out = tarnix(args, code).out;
        const size_t first = out.find_first_not_of("\r \n");
        return first == std::string::npos ? out : out.substr(first);
    }
    void set(const std::string& pointer, const std::string& value) {
        RunResult r = runQuarnsim(dir_, {"set", pointer, value});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::vector<std::string> eventTexts() {
        std::vector<std::string> out;
        for (const Json& e : show("/controllers/0/events/log")) out.push_back(e.value("description", ""));
        return out;
    }
};

// The last member out of a RAID 1 carries current data; its partner, forced online
// meanwhile, takes writes and raises the array's number, so the member comes back stale
// and rebuilds. What the log holds does not count: filled since the member left, the log
// no longer reaches back to its removal, and the member is judged by its number alone.
TEST_F(Pins, AMemberIsJudgedByItsNumberWhateverTheLogHolds) {
    struct Case {
        const char* name;
        bool partnerUsed;
        int logCapacity;  // 0: the default
        int expected;
    };
    const Case cases[] = {
        {"the partner used, the log filled since", true, 2, kRebuild},
        {"the partner used", true, 0, kRebuild},
        {"nothing happened while it was away, the log filled since", false, 2, kOnline},
        {"nothing happened while it was away", false, 0, kOnline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        quarnsim({"drive", "remove", "252:1"});
        quarnsim({"drive", "remove", "252:0"});
        if (c.partnerUsed) {
            quarnsim({"drive", "insert", "252:1"});
            EXPECT_EQ(state(1), kUnconfiguredGood);
            tarnix({"-PdReplaceMissing", "-PhysDrv[252:1]", "-Array0", "-row1", "-a0"});
            tarnix({"-PDOnline", "-PhysDrv[252:1]", "-a0"});
            EXPECT_EQ(show("/controllers/0/config/virtualDrives/0/state"), 2);
        }
        if (c.logCapacity) {
            set("/controllers/0/events/capacity", std::to_string(c.logCapacity));
            for (int i = 0; i < 3; ++i) ASSERT_EQ(runQuarnsim(dir_, {"event", "0x10", "0", "filler"}).code, 0);
            const std::vector<std::string> log = eventTexts();
            EXPECT_EQ(std::count(log.begin(), log.end(), "Removed: PD 252:0"), 0);
        }
        quarnsim({"drive", "insert", "252:0"});
        EXPECT_EQ(state(0), c.expected);
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives/0"), 8);
    }
}

// A state file written before arrays had numbers: a drive record without one ("current"
// and "leftAt" in its place; "heldWhenLost" on a member lost in its row) holds nothing
// current, so nothing stale comes back. Each beside its control, the record with its
// number: a RAID 0 member pulled, or taken offline and then pulled, comes back online; a
// mirror pulled whole and deleted comes back foreign, Degraded.
TEST_F(Pins, ARecordWithoutANumberHoldsNothingCurrent) {
    using Edit = std::function<void(Json&)>;
    const Edit carried = [](Json& s) {
        for (Json& d : s["controllers"][0]["pulledDrives"]) {
            d["onDisk"].erase("seq");
            d["onDisk"]["current"] = true;
            d["onDisk"]["leftAt"] = 1;
        }
    };
    const Edit held = [](Json& s) {
        Json& d = s["controllers"][0]["drives"][0];
        d.erase("heldSeq");
        d["heldWhenLost"] = true;
    };
    const Args offline = {"-PDOffline", "-PhysDrv[252:0]", "-a0"}, pull0 = {"drive", "remove", "252:0"},
               pull1 = {"drive", "remove", "252:1"}, del = {"-CfgLdDel", "-L0", "-a0"};
    struct Case {
        const char* name;
        const char* raid;
        std::vector<Args> before, after;  // the state file edited between them
        Edit edit;
        int state;            // of 252:0, every drive put back
        std::string preview;  // "" when nothing is foreign
    };
    const Case cases[] = {
        {"a member pulled", "-r0[252:0,252:1]", {pull0}, {}, carried, kUnconfiguredGood, ""},
        {"a member pulled, its number kept", "-r0[252:0,252:1]", {pull0}, {}, nullptr, kOnline, ""},
        {"a member taken offline", "-r0[252:0,252:1]", {offline}, {pull0}, held, kUnconfiguredGood, ""},
        {"a member taken offline, its number kept", "-r0[252:0,252:1]", {offline}, {pull0}, nullptr, kOnline, ""},
        {"a foreign mirror", "-r1[252:0,252:1]", {pull1, pull0, del}, {}, carried, kUnconfiguredGood, "Offline"},
        {"a foreign mirror, its numbers kept",
         "-r1[252:0,252:1]",
         {pull1, pull0, del},
         {},
         nullptr,
         kUnconfiguredGood,
         "Degraded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        tarnix({"-CfgLdAdd", c.raid, "-a0"});
        run(c.before);
        if (c.edit) editState(dir_, c.edit);
        run(c.after);
        for (int slot : {1, 0})
            if (drive(slot).is_null()) quarnsim({"drive", "insert", "252:" + std::to_string(slot)});
        EXPECT_EQ(state(0), c.state);
        if (c.preview.empty()) {
            EXPECT_EQ(scan(), "There is no foreign configuration on controller 0.");
            continue;
        }
        EXPECT_EQ(field(tarnix({"-CfgForeign", "-Preview", "-a0"}).out, "State               : "), c.preview);
    }
}

// A drive record without a coerced size is of no size: it takes no row, neither by
// -PdReplaceMissing (0x0D, smaller than the array's drives) nor as a spare. One without a
// spin state is spun up: shown so, no spin-up logged for it, and it spins down when idle.
TEST_F(Pins, ADriveRecordWithoutASizeOrASpinStateReadsAsTheSimulatorsDefaults) {
    editState(dir_, [](Json& s) {
        Json& drives = s["controllers"][0]["drives"];
        drives[2].erase("coercedBlocks");
        drives[0].erase("spunUp");
        drives[3].erase("spunUp");
    });
    const std::string info = tarnix({"-PDInfo", "-PhysDrv[252:2]", "-a0"}).out;
    EXPECT_NE(info.find("\nCoerced Size: 0 KB [0x0 Sectors]\n"), std::string::npos) << info;
    EXPECT_NE(tarnix({"-PDInfo", "-PhysDrv[252:3]", "-a0"}).out.find("\nFirmware state: Unconfigured(good), Spun Up\n"),
              std::string::npos);

    tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    quarnsim({"drive", "remove", "252:1"});
    EXPECT_EQ(said({"-PdReplaceMissing", "-PhysDrv[252:2]", "-Array0", "-row1", "-a0"}, 0x0D),
              "Adapter: 0: Failed to replace Missing PD at Array 0, Row 1.\n\nExit Code: 0x0d\n");
    tarnix({"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"});
    EXPECT_EQ(state(2), kHotSpare);
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 65535]"));
    // A drive of the array's size takes the row.
    tarnix({"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"});
    EXPECT_EQ(state(4), kRebuild);

    // The online member without a spin state was never spun down: no spin-up for it.
    tarnix({"-AdpSetProp", "EnblSpinDownUnConfigDrvs", "1", "-a0"});
    tarnix({"-AdpSetProp", "SpinDownTime", "60", "-a0"});
    quarnsim({"clock", "+3600"});
    for (const std::string& e : eventTexts()) EXPECT_EQ(e.find("spun up"), std::string::npos) << e;
    EXPECT_EQ(drive(0).count("spunUp"), 0u);
    EXPECT_EQ(drive(3).value("spunUp", true), false);
    EXPECT_NE(
        tarnix({"-PDInfo", "-PhysDrv[252:3]", "-a0"}).out.find("\nFirmware state: Unconfigured(good), Spun down\n"),
        std::string::npos);
}

// A rebuild may not start on a virtual drive being reconstructed (0x1D); once the
// reconstruction is done it starts.
TEST_F(Pins, ARebuildWaitsForAReconstruction) {
    set("/controllers/0/info/allowedOpsQuery", "true");
    tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    tarnix({"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"});
    quarnsim({"drive", "remove", "252:1"});
    tarnix({"-PdReplaceMissing", "-PhysDrv[252:4]", "-Array0", "-row1", "-a0"});
    EXPECT_EQ(said({"-PDRbld", "-Start", "-PhysDrv[252:4]", "-a0"}, 0x1D),
              "Cannot Rebuild Physical Drive at Enclosure - 252, Slot - 4.\n\nExit Code: 0x1d\n");
    EXPECT_EQ(state(4), kOffline);
    quarnsim({"clock", "+7200"});
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 12, 10, 11]"));
    tarnix({"-PDRbld", "-Start", "-PhysDrv[252:4]", "-a0"});
    EXPECT_EQ(state(4), kRebuild);
}

// A member fails with a global spare and one dedicated to its array at hand: the
// dedicated one serves, whichever was set first and whichever slot comes first; the
// global one stays a spare.
TEST_F(Pins, TheDedicatedSpareServesBeforeAGlobalOne) {
    struct Case {
        const char* name;
        int dedicated, global;
        bool globalFirst;
    };
    const Case cases[] = {
        {"the global one set first, in the earlier slot", 5, 4, true},
        {"the global one set last, in the later slot", 4, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        tarnix({"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"});
        const Args global = {"-PDHSP", "-Set", "-PhysDrv[252:" + std::to_string(c.global) + "]", "-a0"};
        const Args dedicated = {
            "-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:" + std::to_string(c.dedicated) + "]", "-a0"};
        tarnix(c.globalFirst ? global : dedicated);
        tarnix(c.globalFirst ? dedicated : global);
        quarnsim({"drive", "fail", "252:1"});
        EXPECT_EQ(state(c.dedicated), kRebuild);
        EXPECT_EQ(state(c.global), kHotSpare);
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives/1"), 8 + c.dedicated);
    }
}

// Two drives carry the same row of a foreign configuration (a member pulled, and the
// spare set afterwards that took its empty row): the row is the spare's, whose record is the
// newer, whichever comes back first; the other copy is no member. Imported, the array has two
// distinct members, the row's drive rebuilds (it missed writes, as both did), and the other
// copy is an unconfigured drive, foreign no more.
TEST_F(Pins, ARowOfAForeignConfigurationCarriedTwiceIsItsNewerHoldersWhicheverComesBackFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> inserted;
        int rowHolder, other;  // slots
    };
    const Case cases[] = {
        {"the member that left first comes back first", {"252:0", "252:1", "252:2"}, 2, 1},
        {"the spare comes back first", {"252:0", "252:2", "252:1"}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        quarnsim({"drive", "remove", "252:1"});  // its row stays empty: it carries the row away
        tarnix({"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"});
        EXPECT_EQ(state(2), kRebuild);
        quarnsim({"clock", "+7200"});
        EXPECT_EQ(state(2), kOnline);
        quarnsim({"drive", "remove", "252:2"});
        quarnsim({"drive", "remove", "252:0"});
        tarnix({"-CfgLdDel", "-L0", "-a0"});
        for (const std::string& slot : c.inserted) quarnsim({"drive", "insert", slot});
        EXPECT_EQ(said({"-CfgForeign", "-Scan", "-a0"}, 0),
                  "There are 1 foreign configuration(s) on controller 0.\n\nExit Code: 0x00\n");
        EXPECT_EQ(show("/controllers/0/foreignConfigs/0/config/arrays/0/drives"),
                  Json::parse("[8, " + std::to_string(8 + c.rowHolder) + "]"));
        EXPECT_EQ(drive(c.rowHolder).value("foreign", false), true);
        EXPECT_EQ(drive(c.other).value("foreign", true), false);
        tarnix({"-CfgForeign", "-Import", "-a0"});
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"),
                  Json::parse("[8, " + std::to_string(8 + c.rowHolder) + "]"));
        EXPECT_EQ(state(0), kOnline);
        EXPECT_EQ(state(c.rowHolder), kRebuild);
        EXPECT_EQ(state(c.other), kUnconfiguredGood);
        for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(drive(slot).value("foreign", true), false) << slot;
        EXPECT_EQ(said({"-CfgForeign", "-Scan", "-a0"}, 0),
                  "There is no foreign configuration on controller 0.\n\nExit Code: 0x00\n");
    }
}

// A hot spare secured by a key the controller no longer holds comes back locked, and not
// as a spare, though the controller restores spares on insertion.
TEST_F(Pins, ALockedSpareIsNoSpareWhenPutBack) {
    ASSERT_EQ(
        runQuarnsim(dir_, {"init", "--enclosures", "1", "--drives", "4", "--direct", "0", "--kinds", "sas-fde"}).code,
        0);
    set("/controllers/0/properties/restoreHotSpareOnInsertion", "1");
    tarnix({"-CreateSecurityKey", "-SecurityKey", "Abc123!x", "-KeyID", "rack7", "-a0"});
    tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"});
    tarnix({"-CfgLdDel", "-L0", "-a0"});
    tarnix({"-PDHSP", "-Set", "-PhysDrv[252:1]", "-a0"});
    EXPECT_EQ(state(1), kHotSpare);
    // Reseated with its key at hand it is the spare again.
    quarnsim({"drive", "remove", "252:1"});
    quarnsim({"drive", "insert", "252:1"});
    EXPECT_EQ(state(1), kHotSpare);
    quarnsim({"drive", "remove", "252:1"});
    editState(dir_, [](Json& s) { s["controllers"][0]["pulledDrives"][0]["security"]["keyDigest"] = "0000"; });
    quarnsim({"drive", "insert", "252:1"});
    EXPECT_EQ(state(1), kUnconfiguredGood);
    EXPECT_TRUE(show("/controllers/0/config/spares").empty());
    EXPECT_NE(tarnix({"-PDInfo", "-PhysDrv[252:1]", "-a0"}).out.find("\nLocked: Locked\n"), std::string::npos);
}

// A reconstruction whose virtual drive is gone (edited away) ends with the next change
// (here a drill on another drive), and the drive it was adding is free again.
TEST_F(Pins, AReconstructionWithoutItsVirtualDriveFreesTheDriveItAdds) {
    set("/controllers/0/info/allowedOpsQuery", "true");
    tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
    tarnix({"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"});
    EXPECT_EQ(state(3), kOnline);
    set("/controllers/0/config/virtualDrives", "[]");
    quarnsim({"drive", "remove", "252:7"});
    EXPECT_TRUE(show("/controllers/0/backgroundOps").empty());
    EXPECT_EQ(state(3), kUnconfiguredGood);
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 9, 10]"));
}

// A member pulled while a reconstruction runs carries the layout the reconstruction
// has reached at the pull's moment: none moved yet (no clock in the state is its
// start, 0), the old rows alone; data moved, both layouts, marked.
TEST_F(Pins, AMemberPulledDuringAReconstructionCarriesTheLayoutOfThatMoment) {
    const struct {
        const char* name;
        const char* clock;  // null: the state has none
        bool moved;
    } cases[] = {
        {"no clock, the reconstruction's start", nullptr, false},
        {"a second after its start", "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        set("/controllers/0/info/allowedOpsQuery", "true");
        tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
        tarnix({"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:3]", "-L0", "-a0"});
        editState(dir_, [&](Json& s) {
            s.erase("clock");
            if (c.clock) s["clock"] = std::stoi(c.clock);
            s["controllers"][0]["backgroundOps"][0]["startedAt"] = 0;
            s["controllers"][0]["backgroundOps"][0]["durationSec"] = 2;
        });
        quarnsim({"drive", "remove", "252:1"});
        const Json onDisk = show("/controllers/0/pulledDrives/0/onDisk/config");
        EXPECT_EQ(onDisk["virtualDrives"][0].value("reconstructing", false), c.moved);
        EXPECT_EQ(onDisk["arrays"][0]["drives"], Json::parse(c.moved ? "[8, 65535, 10, 11]" : "[8, 65535, 10]"));
    }
}

// A member's S.M.A.R.T alert is copied to the spare while an initialisation runs on a
// virtual drive whose target id is the member's device id: work on a virtual drive
// does not keep a drive busy.
TEST_F(Pins, WorkOnAVirtualDriveDoesNotHoldADriveOfTheSameNumber) {
    init(16);
    set("/controllers/0/ldOpSeconds/init", "86400");
    tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});  // VD 0; 252:0 is device 8
    for (int slot = 4; slot < 12; ++slot) tarnix({"-CfgLdAdd", "-r0[252:" + std::to_string(slot) + "]", "-a0"});
    tarnix({"-LDInit", "-Start", "-L8", "-a0"});
    ASSERT_EQ(show("/controllers/0/backgroundOps").size(), 1u);
    ASSERT_EQ(show("/controllers/0/backgroundOps/0/target"), 8);
    tarnix({"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"});
    tarnix({"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"});
    quarnsim({"drive", "predict", "252:0"});
    quarnsim({"clock", "+300"});
    EXPECT_EQ(state(2), kCopyback);
}

// `quarnsim show` names a virtual drive of several spans by its spanned level, and a
// record without a level as the tool reads it, RAID 0.
TEST_F(Pins, ShowNamesSpannedLevels) {
    init(21);
    tarnix({"-CfgSpanAdd", "-r10", "-Array0[252:0,252:1]", "-Array1[252:2,252:3]", "-a0"});
    tarnix({"-CfgSpanAdd", "-r50", "-Array0[252:4,252:5,252:6]", "-Array1[252:7,252:8,252:9]", "-a0"});
    tarnix({"-CfgSpanAdd", "-r60", "-Array0[252:10,252:11,252:12]", "-Array1[252:13,252:14,252:15]", "-a0"});
    tarnix({"-CfgLdAdd", "-r1[252:16,252:17]", "-a0"});
    tarnix({"-CfgLdAdd", "-r5[252:18,252:19,252:20]", "-a0"});
    std::vector<std::string> lines;
    const std::string out = runQuarnsim(dir_, {"show"}).out;
    for (size_t at = out.find("  virtual drive "); at != std::string::npos; at = out.find("  virtual drive ", at + 1))
        lines.push_back(out.substr(at, out.find(',', at) - at));
    EXPECT_EQ(lines, (std::vector<std::string>{"  virtual drive 0: RAID 10", "  virtual drive 1: RAID 50",
                                               "  virtual drive 2: RAID 60", "  virtual drive 3: RAID 1",
                                               "  virtual drive 4: RAID 5"}));

    editState(dir_, [](Json& st) { st["controllers"][0]["config"]["virtualDrives"][3].erase("raidLevel"); });
    EXPECT_NE(runQuarnsim(dir_, {"show"}).out.find("\n  virtual drive 3: RAID 0, "), std::string::npos);
    EXPECT_NE(tarnix({"-LDInfo", "-L3", "-a0"}).out.find("\nRAID Level          : Primary-0, Secondary-0"),
              std::string::npos);
}

}  // namespace
}  // namespace pins_test
