// Roles that follow what their array and drives become: a dedicated spare its arrays can no
// longer use, a drive with a standing S.M.A.R.T alert, a secure virtual drive's new member,
// a stale member the row rule refuses, an erased drive, a new virtual drive on an array
// being reconstructed and an imported cache drive. Each drill as an administrator meets it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace drill_roles_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

// One enclosure of twelve drives of a kind (slots 0 to 11, device ids 8 to 19), alike in
// size unless the kind mixes them; the patrol read and the learn schedule off.
class Roles : public drills::DrillSystem {
protected:
    void SetUp() override { init(); }
    void init(const std::string& kinds = "sas-hdd", int controllers = 1) {
        Args args = {"init",
                     "--controllers",
                     std::to_string(controllers),
                     "--enclosures",
                     "1",
                     "--drives",
                     "12",
                     "--direct",
                     "0",
                     "--kinds",
                     kinds};
        // The mix keeps its own sizes.
        if (kinds != "mix") args.insert(args.end(), {"--size", "2000000"});
        RunResult r = runQuarnsim(dir_, args);
        ASSERT_EQ(r.code, 0) << r.err;
        for (int a = 0; a < controllers; ++a) {
            quarnsim({"set", "/controllers/" + std::to_string(a) + "/patrolRead/mode", "2"});
            quarnsim({"set", "/controllers/" + std::to_string(a) + "/battery/autoLearnMode", "1"});
        }
    }
    // Self-encrypting drives under the controller's key; drive `plain` (its index, -1 none)
    // cannot encrypt.
    void secureSystem(int plain) {
        init("sas-fde");
        if (plain >= 0)
            quarnsim({"set", "/controllers/0/drives/" + std::to_string(plain) + "/security/fdeCapable", "false"});
        tarnix({"-CreateSecurityKey", "-SecurityKey", "Abcdef1!", "-a0"});
    }
    void clock(int seconds) { quarnsim({"clock", "+" + std::to_string(seconds)}); }
    std::string pdField(const std::string& slot, const std::string& label) {
        return field(tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a0"}).out, label);
    }
    // The hot spare part of -PDInfo: its type and the arrays it is dedicated to.
    std::string spareInfo(const std::string& slot) {
        const std::string out = tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a0"}).out;
        const size_t at = out.rfind("Hotspare Information: \n");
        return at == std::string::npos ? "" : out.substr(at, out.find("\n\n", at) + 1 - at);
    }
    std::string ldField(int target, const std::string& label, int a = 0) {
        return field(tarnix({"-LDInfo", "-L" + std::to_string(target), "-a" + std::to_string(a)}).out, label);
    }
    std::string alert(const std::string& slot) { return pdField(slot, "Drive has flagged a S.M.A.R.T alert : "); }
};

const char kGlobal[] = "Hotspare Information: \nType: Global, is revertible\n";
const char kToArray0[] = "Hotspare Information: \nType: Dedicated, is revertible\nArray #: 0\n";

// A dedicated spare follows what its arrays become: one an array's change leaves unable to
// serve it (a level that bears no loss, a size past its own, a security it lacks) loses it,
// and with none left it serves as a global spare; a change that leaves it able keeps it.
TEST_F(Roles, ADedicatedSpareFollowsWhatItsArraysBecome) {
    const struct {
        const char* name;
        std::vector<Args> before;  // after the RAID 5 of 252:0, 252:2, 252:4 and the mirror 252:8, 252:10
        std::string spare;         // -PDHSP -Set -Dedicated's array list for 252:6
        std::vector<Args> change;  // the change, completed by the clock
        std::string after;         // 252:6's hot spare information
        std::string rebuilds;      // 252:6's state once a member of the mirror (array 1) fails
    } rows[] = {
        {"a migration to RAID 0", {}, "-Array0", {{"-LDRecon", "-Start", "-r0", "-L0", "-a0"}}, kGlobal, "Rebuild"},
        {"a migration to RAID 6",
         {},
         "-Array0",
         {{"-LDRecon", "-Start", "-r6", "-Add", "-PhysDrv[252:1]", "-L0", "-a0"}},
         kToArray0,
         "Hotspare, Spun Up"},
        {"a migration to RAID 0 of one of its two arrays",
         {},
         "-Array0,1",
         {{"-LDRecon", "-Start", "-r0", "-L0", "-a0"}},
         "Hotspare Information: \nType: Dedicated, is revertible\nArray #: 1\n",
         "Rebuild"},
        {"its smallest member removed",
         {{"set", "/controllers/0/drives/0/coercedBlocks", "1500000"},
          {"set", "/controllers/0/drives/6/coercedBlocks", "1500000"}},
         "-Array0",
         {{"-LDRecon", "-Start", "-r5", "-Rmv", "-PhysDrv[252:0]", "-L0", "-a0"}},
         kGlobal,
         "Hotspare, Spun Up"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        for (const Args& b : row.before) quarnsim(b);
        // Small enough for the drives that stay to hold it when one leaves.
        Args raid5 = {"-CfgLdAdd", "-r5[252:0,252:2,252:4,252:5]", "-a0"};
        if (!row.before.empty()) raid5.insert(raid5.end() - 1, "-sz500");
        run({raid5,
             {"-CfgLdAdd", "-r1[252:8,252:10]", "-a0"},
             {"-PDHSP", "-Set", "-Dedicated", row.spare, "-PhysDrv[252:6]", "-a0"}});
        EXPECT_NE(spareInfo("252:6"), kGlobal);
        run(row.change);
        clock(9000);
        EXPECT_EQ(spareInfo("252:6"), row.after);
        quarnsim({"drive", "fail", "252:8"});
        EXPECT_EQ(pdField("252:6", "Firmware state: "), row.rebuilds);
    }
}

// A secure virtual drive: a dedicated spare that cannot encrypt serves it no longer and is
// a global spare; one that can stays dedicated.
TEST_F(Roles, ADedicatedSpareThatCannotEncryptLeavesAVirtualDriveMadeSecure) {
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "a plain spare" : "a self-encrypting spare");
        secureSystem(plain ? 6 : -1);
        run({{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
             {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:6]", "-a0"},
             {"-LDMakeSecure", "-L0", "-a0"}});
        EXPECT_EQ(ldField(0, "Encryption Type     : "), "FDE");
        EXPECT_EQ(spareInfo("252:6"), plain ? kGlobal : kToArray0);
    }
}

// A drive with a standing S.M.A.R.T alert is the last choice for a virtual drive's data:
// the spare finder, the emergency spare and a S.M.A.R.T copyback take a clean drive that
// fits first; the flagged one serves only where it is the only one, its alert standing.
TEST_F(Roles, AFlaggedDriveIsTheLastChoiceForAVirtualDrivesData) {
    const Args spare4 = {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
               spare6 = {"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"};
    const Args flag4 = {"drive", "predict", "252:4"}, fail0 = {"drive", "fail", "252:0"};
    const struct {
        const char* name;
        std::vector<Args> steps;  // after the mirror of 252:0 and 252:1; then the clock's next moves
        std::string destination;
        std::string flagged;  // the drive with the alert, and its state after
        std::string flaggedState;
    } rows[] = {
        {"two global spares", {spare4, spare6, flag4, fail0}, "252:6", "252:4", "Hotspare, Spun Up"},
        {"a flagged dedicated spare and a clean global one",
         {{"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:4]", "-a0"}, spare6, flag4, fail0},
         "252:6",
         "252:4",
         "Hotspare, Spun Up"},
        {"the only spare", {spare4, flag4, fail0}, "252:4", "252:4", "Online, Spun Up"},
        {"emergency spares",
         {{"-AdpSetProp", "-ENABLEEUG", "1", "-a0"}, {"drive", "predict", "252:2"}, fail0},
         "252:3",
         "252:2",
         "Unconfigured(good), Spun Up"},
        {"a S.M.A.R.T copyback",
         {{"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"}, spare4, spare6, flag4, {"drive", "predict", "252:0"}},
         "252:6",
         "252:4",
         "Hotspare, Spun Up"},
        // Put back while the controller did not rebuild, it gives its row to the clean spare.
        {"a stale member",
         {spare6,
          {"drive", "predict", "252:0"},
          {"-AdpAutoRbld", "-Dsbl", "-a0"},
          {"drive", "remove", "252:0"},
          {"drive", "insert", "252:0"},
          {"-AdpAutoRbld", "-Enbl", "-a0"}},
         "252:6",
         "252:0",
         "Unconfigured(good), Spun Up"},
        // Beside a spare flagged too, it rebuilds its own row.
        {"a stale member beside a flagged spare",
         {spare6,
          {"drive", "predict", "252:6"},
          {"drive", "predict", "252:0"},
          {"-AdpAutoRbld", "-Dsbl", "-a0"},
          {"drive", "remove", "252:0"},
          {"drive", "insert", "252:0"},
          {"-AdpAutoRbld", "-Enbl", "-a0"}},
         "252:0",
         "252:6",
         "Hotspare, Spun Up"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
        run(row.steps);
        clock(300);
        const std::string taken = pdField(row.destination, "Firmware state: ");
        EXPECT_TRUE(taken == "Rebuild" || taken == "Copyback") << taken;
        clock(7200);
        EXPECT_EQ(pdField(row.destination, "Firmware state: "), "Online, Spun Up");
        EXPECT_EQ(pdField(row.flagged, "Firmware state: "), row.flaggedState);
        EXPECT_EQ(alert(row.flagged), "Yes");
        EXPECT_EQ(ldField(0, "State               : "), "Optimal");
    }
}

// A S.M.A.R.T copyback goes onto no spare with an alert of its own, which would serve no
// alert: the member keeps its row and its alert stands until a clean spare comes.
TEST_F(Roles, ASmartCopybackWaitsForACleanSpare) {
    run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
         {"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"},
         {"drive", "predict", "252:4"},
         {"drive", "predict", "252:0"}});
    clock(7200);
    EXPECT_EQ(pdField("252:4", "Firmware state: "), "Hotspare, Spun Up");
    EXPECT_EQ(pdField("252:0", "Firmware state: "), "Online, Spun Up");
    tarnix({"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"});
    clock(300);
    EXPECT_EQ(pdField("252:6", "Firmware state: "), "Copyback");
    clock(7200);
    EXPECT_EQ(pdField("252:6", "Firmware state: "), "Online, Spun Up");
    EXPECT_EQ(pdField("252:0", "Firmware state: "), "Unconfigured(good), Spun Up");
    EXPECT_EQ(pdField("252:4", "Firmware state: "), "Hotspare, Spun Up");
}

// A revertible spare that holds a row copies it back onto a good drive put into the lost
// row's slot, but not onto one with a standing alert: the spare keeps the row.
TEST_F(Roles, ARevertibleSpareCopiesNothingBackOntoAFlaggedDrive) {
    for (const bool flagged : {true, false}) {
        SCOPED_TRACE(flagged ? "flagged" : "clean");
        SetUp();
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"}});
        if (flagged) quarnsim({"drive", "predict", "252:0"});
        quarnsim({"drive", "remove", "252:0"});
        clock(8000);
        quarnsim({"drive", "insert", "252:0"});
        EXPECT_EQ(pdField("252:0", "Firmware state: "), flagged ? "Unconfigured(good), Spun Up" : "Copyback");
        clock(7200);
        EXPECT_EQ(pdField("252:0", "Firmware state: "), flagged ? "Unconfigured(good), Spun Up" : "Online, Spun Up");
        EXPECT_EQ(pdField("252:4", "Firmware state: "), flagged ? "Online, Spun Up" : "Hotspare, Spun Up");
        EXPECT_EQ(ldField(0, "State               : "), "Optimal");
    }
}

// A reconstruction that adds a drive to a virtual drive made secure meanwhile: the added
// drive is secured with the others, and the virtual drive stays secure as it completes;
// one that cannot encrypt keeps the virtual drive from being made secure.
TEST_F(Roles, ADriveAReconstructionAddsIsSecuredWithItsVirtualDrive) {
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "the added drive cannot encrypt" : "self-encrypting drives");
        secureSystem(plain ? 0 : -1);
        run({{"-CfgLdAdd", "-r1[252:1,252:4]", "-a0"},
             {"-LDRecon", "-Start", "-r6", "-Add", "-PhysDrv[252:0]", "-L0", "-a0"}});
        const RunResult secure = tarnix({"-LDMakeSecure", "-L0", "-a0"}, plain ? 0x32 : 0);
        EXPECT_EQ(secure.out.find("Unable to secure specified LD.") != std::string::npos, plain) << secure.out;
        clock(20000);
        EXPECT_EQ(ldField(0, "RAID Level          : "), "Primary-6, Secondary-0, RAID Level Qualifier-3");
        EXPECT_EQ(ldField(0, "Encryption Type     : "), plain ? "None" : "FDE");
        for (const char* slot : {"252:0", "252:1", "252:4"})
            EXPECT_EQ(pdField(slot, "Secured: "), plain ? "Unsecured" : "Secured") << slot;
    }
}

// A stale member put back beside its degraded mirror: it rebuilds its own row, unless it was
// prepared for removal, which the row rule refuses; the row then goes to the spare.
TEST_F(Roles, AStaleMemberTheRowRuleRefusesLeavesItsRowToASpare) {
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "prepared for removal" : "as it came back");
        SetUp();
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, {"-AdpAutoRbld", "-Dsbl", "-a0"}});
        quarnsim({"drive", "remove", "252:0"});
        quarnsim({"drive", "insert", "252:0"});
        if (prepared) tarnix({"-PDPrpRmv", "-PhysDrv[252:0]", "-a0"});
        run({{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}, {"-AdpAutoRbld", "-Enbl", "-a0"}});
        clock(7200);
        EXPECT_EQ(ldField(0, "State               : "), "Optimal");
        EXPECT_EQ(pdField("252:5", "Firmware state: "), prepared ? "Online, Spun Up" : "Hotspare, Spun Up");
        EXPECT_EQ(pdField("252:0", "Firmware state: "), prepared ? "Unconfigured(good), Spun down" : "Online, Spun Up");
    }
}

// A drive that carries a foreign RAID 0, erased at once: a self-encrypting one carries
// nothing afterwards, and no foreign configuration is left to import; on a drive that
// cannot be erased so the erase is refused, and its configuration imports as it was.
TEST_F(Roles, AnInstantSecureEraseLeavesNothingToImport) {
    for (const bool erasable : {true, false}) {
        SCOPED_TRACE(erasable ? "self-encrypting" : "plain");
        init(erasable ? "sas-fde" : "sas-ssd");
        tarnix({"-CfgLdAdd", "-r0[252:1]", "-Force", "-a0"});
        quarnsim({"drive", "remove", "252:1"});
        tarnix({"-CfgClr", "-Force", "-a0"});
        quarnsim({"drive", "insert", "252:1"});
        EXPECT_EQ(scan(), "There are 1 foreign configuration(s) on controller 0.");
        const RunResult erase = tarnix({"-PDInstantSecureErase", "-PhysDrv[252:1]", "-Force", "-a0"});
        EXPECT_NE(erase.out.find(erasable
                                     ? "Adapter 0: Pd Secure Erase is successfully done on device at Enclosure - 252, "
                                       "Slot - 1.\n"
                                     : "Adapter 0: Secure Erase is not allowed on device at Enclosure - 252, Slot - 1. "
                                       "\n"),
                  std::string::npos)
            << erase.out;
        EXPECT_EQ(scan(), erasable ? "There is no foreign configuration on controller 0."
                                   : "There are 1 foreign configuration(s) on controller 0.");
        tarnix({"-CfgForeign", "-Import", "-a0"});
        EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), erasable ? 0u : 1u);
        EXPECT_EQ(pdField("252:1", "Foreign State: "), "None ");
    }
}

// A new virtual drive on the free space of an array a reconstruction is changing is refused
// as long as it runs (0x1D); elsewhere, and on the array once it completed, one is made.
TEST_F(Roles, NoNewVirtualDriveJoinsAnArrayBeingReconstructed) {
    init("sas-ssd");
    run({{"-CfgLdAdd", "-r1[252:4,252:5]", "-sz512", "-a0"},
         {"-LDRecon", "-Start", "-r0", "-Rmv", "-PhysDrv[252:4]", "-L0", "-a0"}});
    for (const Args& add : {Args{"-CfgLdAdd", "-r1[252:4,252:5]", "-a0"},
                            Args{"-CfgLdAdd", "-r1[252:4,252:5]", "-sz256", "-afterLd0", "-a0"}}) {
        const RunResult r = tarnix(add, 0x1D);
        EXPECT_NE(r.out.find("\nAdapter 0: Configure Adapter Failed\n"), std::string::npos) << r.out;
    }
    EXPECT_EQ(show("/controllers/0/config/virtualDrives").size(), 1u);
    tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"});
    clock(7200);
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[13]"));
    tarnix({"-CfgLdAdd", "-r0[252:5]", "-a0"});
    EXPECT_EQ(ldField(2, "State               : "), "Optimal");
    EXPECT_EQ(ldField(0, "Size                : "), "512.0 MB");
    EXPECT_EQ(show("/controllers/0/config/virtualDrives/2/arrays"), Json::parse("[0]"));
}

// An imported cache drive is held to the room the adapter reports for the cache, as a new one
// is: an import past it, or onto an adapter that makes no cache drives, is refused whole and
// the configuration stays foreign; one that fits is imported, and so is a plain virtual drive
// anywhere.
TEST_F(Roles, AnImportedCacheDriveIsHeldToTheCacheRoom) {
    const struct {
        const char* name;
        std::vector<Args> onOne;  // on controller 1 before the import
        int code;
        std::vector<std::string> sizes;  // of controller 1's cache drives after it
        bool cache = true;               // 252:1 holds a cache drive, else a RAID 0
    } rows[] = {
        {"cache drives of 447 and 65 GB there",
         {{"-CfgLumidexAdd", "-r0", "-Physdrv[252:7]", "-a1"}, {"-CfgLumidexAdd", "-r0", "-Physdrv[252:2]", "-a1"}},
         0x03,
         {"447.0 GB", "65.0 GB"}},
        {"room for 400 GB", {{"set", "/controllers/1/info/maxLumidexGB", "400"}}, 0x03, {}},
        {"no cache drives made there", {{"set", "/controllers/1/oem/lumidex", "0"}}, 0x02, {}},
        {"room for it", {}, 0, {"447.0 GB"}},
        {"room for it and no more", {{"set", "/controllers/1/info/maxLumidexGB", "447"}}, 0, {"447.0 GB"}},
        {"a plain drive onto an adapter that makes no cache drives",
         {{"set", "/controllers/1/oem/lumidex", "0"}},
         0,
         {},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        init("mix", 2);
        tarnix(row.cache ? Args{"-CfgLumidexAdd", "-r0", "-Physdrv[252:1]", "-a0"}
                         : Args{"-CfgLdAdd", "-r0[252:1]", "-a0"});
        run(row.onOne);
        quarnsim({"drive", "remove", "252:1", "--controller", "1"});
        quarnsim({"drive", "move", "252:1", "--to", "1"});
        const RunResult r = tarnix({"-CfgForeign", "-Import", "-a1"}, row.code);
        EXPECT_NE(r.out.find(row.code ? "Failed to import foreign configuration on controller 1.\n"
                                      : "Foreign configuration is imported on controller 1.\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(scan(1), row.code ? "There are 1 foreign configuration(s) on controller 1."
                                    : "There is no foreign configuration on controller 1.");
        if (!row.cache) {
            EXPECT_EQ(show("/controllers/1/config/virtualDrives").size(), 1u);
            continue;
        }
        std::vector<std::string> sizes;
        const std::string listed = tarnix({"-CfgLumidexDsply", "-a1"}).out;
        for (size_t at = listed.find("\nSize:"); at != std::string::npos; at = listed.find("\nSize:", at + 1))
            sizes.push_back(listed.substr(at + 6, listed.find('\n', at + 1) - at - 6));
        EXPECT_EQ(sizes, row.sizes);
    }
}

// A reconstruction holds a cache drive to the cache room too: one that would grow it past the
// room is refused and the drive stays as it was; one within it, to the last block, is carried out.
TEST_F(Roles, AReconstructionHoldsACacheDriveToTheCacheRoom) {
    const struct {
        const char* room;  // GB
        int code;
        const char* size;  // after an hour
        const char* added = "-PhysDrv[252:2]";
    } rows[] = {{"1", 0x03, "768.0 MB"},
                {"2", 0, "1.5 GB"},
                {"3", 0, "3.0 GB", "-PhysDrv[252:2,252:3,252:4]"},
                {"2", 0x03, "768.0 MB", "-PhysDrv[252:2,252:3,252:4]"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.room);
        init("sas-ssd");
        run({{"set", "/controllers/0/info/maxLumidexGB", row.room},
             {"-CfgLumidexAdd", "-r0", "-Physdrv[252:1]", "-a0"}});
        tarnix({"-LDRecon", "-Start", "-r0", "-Add", row.added, "-L0", "-a0"}, row.code);
        clock(3600);
        const std::string listed = tarnix({"-CfgLumidexDsply", "-a0"}).out;
        const size_t at = listed.find("\nSize:");
        ASSERT_NE(at, std::string::npos) << listed;
        EXPECT_EQ(listed.substr(at + 6, listed.find('\n', at + 1) - at - 6), row.size);
    }
}

// Each drill as an administrator met it: its system, its lines, and the lines the tool
// shows after them, each a whole line of its output; a line of the tool fails with `code`.
TEST_F(Roles, EachDrillEndsAsAFirmwaresWould) {
    struct Step {
        Args line;
        std::vector<std::string> shows = {};
        int code = 0;
    };
    struct Drill {
        const char* name;
        Args system;  // quarnsim init's arguments
        std::vector<Step> steps;
    };
    const Args twelve = {"init", "--enclosures", "1", "--drives", "12", "--direct", "0", "--kinds", "sas-hdd"};
    const Args fde = {"init", "--enclosures", "1", "--drives", "12", "--direct", "0", "--kinds", "sas-fde"};
    const auto pd = [](const char* slot) { return Args{"-PDInfo", "-PhysDrv[" + std::string(slot) + "]", "-a0"}; };
    const auto erased = [](const char* kind) {
        return Args{"init", "--enclosures", "1", "--drives", "4", "--direct", "0", "--kinds", kind};
    };
    const std::vector<Step> foreignRaid0 = {{{"-CfgLdAdd", "-r0[252:1]", "-Force", "-a0"}},
                                            {{"drive", "remove", "252:1"}},
                                            {{"-CfgClr", "-Force", "-a0"}},
                                            {{"drive", "insert", "252:1"}},
                                            {{"-CfgForeign", "-Scan", "-a0"},
                                             {"There are 1 foreign configuration(s) on controller 0."}}};
    const Args erase = {"-PDInstantSecureErase", "-PhysDrv[252:1]", "-Force", "-a0"};
    const Args import = {"-CfgForeign", "-Import", "-a0"};
    const auto then = [](std::vector<Step> steps, const std::vector<Step>& more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    const Drill drills[] = {
        {"a dedicated spare after a migration to RAID 0",
         twelve,
         {{{"-CfgLdAdd", "-r5[252:0,252:2,252:4]", "-a0"}},
          {{"-CfgLdAdd", "-r1[252:8,252:10]", "-a0"}},
          {{"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:6]", "-a0"}},
          {{"-LDRecon", "-Start", "-r0", "-L0", "-a0"}},
          {{"clock", "+9000"}},
          {{"-LDInfo", "-L0", "-a0"},
           {"RAID Level          : Primary-0, Secondary-0, RAID Level Qualifier-0", "State               : Optimal"}},
          {pd("252:6"), {"Firmware state: Hotspare, Spun Up", "Type: Global, is revertible"}},
          {{"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:7]", "-a0"},
           {"Adapter: 0: Set Physical Drive at EnclId-252 SlotId-7 as Hot Spare Failed."},
           0x03},
          {{"drive", "fail", "252:8"}},
          {{"-LDInfo", "-L1", "-a0"}, {"State               : Degraded"}},
          {pd("252:6"), {"Firmware state: Rebuild"}}}},
        {"a flagged spare beside a clean one",
         twelve,
         {{{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}},
          {{"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"}},
          {{"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"}},
          {{"drive", "predict", "252:4"}},
          {{"drive", "fail", "252:0"}},
          {pd("252:6"), {"Firmware state: Rebuild"}},
          {pd("252:4"), {"Firmware state: Hotspare, Spun Up", "Drive has flagged a S.M.A.R.T alert : Yes"}}}},
        {"a secure virtual drive's new member",
         fde,
         {{{"-CreateSecurityKey", "-SecurityKey", "Abcdef1!", "-a0"}},
          {{"-CfgLdAdd", "-r1[252:1,252:4]", "-a0"}},
          {{"-LDRecon", "-Start", "-r6", "-Add", "-PhysDrv[252:0]", "-L0", "-a0"}},
          {{"-LDMakeSecure", "-L0", "-a0"}},
          {{"clock", "+20000"}},
          {{"-LDInfo", "-L0", "-a0"},
           {"RAID Level          : Primary-6, Secondary-0, RAID Level Qualifier-3", "Encryption Type     : FDE"}},
          {pd("252:0"), {"Firmware state: Online, Spun Up", "Secured: Secured"}}}},
        {"a stale member prepared for removal",
         {"init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-hdd", "--size", "2000000"},
         {{{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}},
          {{"-AdpAutoRbld", "-Dsbl", "-a0"}},
          {{"drive", "remove", "252:0"}},
          {{"drive", "insert", "252:0"}},
          {{"-PDPrpRmv", "-PhysDrv[252:0]", "-a0"}},
          {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}},
          {{"-AdpAutoRbld", "-Enbl", "-a0"}},
          {{"clock", "+7200"}},
          {{"-LDInfo", "-L0", "-a0"}, {"State               : Optimal"}},
          {pd("252:5"), {"Firmware state: Online, Spun Up"}},
          {pd("252:0"), {"Firmware state: Unconfigured(good), Spun down"}}}},
        // A drive that cannot be erased at once is passed over: it keeps what it carries.
        {"a plain drive erased", erased("sas-ssd"),
         then(foreignRaid0,
              {{erase, {"Adapter 0: Secure Erase is not allowed on device at Enclosure - 252, Slot - 1. "}},
               {import, {"Foreign configuration is imported on controller 0."}},
               {{"-LDInfo", "-L0", "-a0"},
                {"RAID Level          : Primary-0, Secondary-0, RAID Level Qualifier-0",
                 "State               : Optimal"}}})},
        {"a self-encrypting drive erased", erased("sas-fde"),
         then(foreignRaid0,
              {{erase, {"Adapter 0: Pd Secure Erase is successfully done on device at Enclosure - 252, Slot - 1."}},
               {import, {"There is no foreign configuration on controller 0."}},
               {{"-LDGetNum", "-a0"}, {" Number of Virtual Drives Configured on Adapter 0: 0"}},
               {pd("252:1"), {"Firmware state: Unconfigured(good), Spun Up", "Foreign State: None "}}})},
        {"a new virtual drive on an array being reconstructed",
         {"init", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-ssd"},
         {{{"-CfgLdAdd", "-r1[252:4,252:5]", "-sz10240", "-a0"}},
          {{"-LDRecon", "-Start", "-r0", "-Rmv", "-PhysDrv[252:4]", "-L0", "-a0"}},
          {{"-CfgLdAdd", "-r1[252:4,252:5]", "-a0"}, {"Adapter 0: Configure Adapter Failed"}, 0x1D},
          {{"clock", "+7200"}},
          // -LDGetNum exits with the count.
          {{"-LDGetNum", "-a0"}, {" Number of Virtual Drives Configured on Adapter 0: 1"}, 1},
          {{"-LDInfo", "-L0", "-a0"},
           {"RAID Level          : Primary-0, Secondary-0, RAID Level Qualifier-0", "Size                : 10.0 GB",
            "State               : Optimal", "Number Of Drives    : 1"}}}},
        {"an imported cache drive past the cache room",
         {"init", "--controllers", "2", "--enclosures", "1", "--drives", "12", "--direct", "0", "--kinds", "mix"},
         {{{"-CfgLumidexAdd", "-r0", "-Physdrv[252:1]", "-a0"}},
          {{"-CfgLumidexAdd", "-r0", "-Physdrv[252:7]", "-a1"}},
          {{"-CfgLumidexAdd", "-r0", "-Physdrv[252:2]", "-a1"}},
          {{"drive", "remove", "252:1", "--controller", "1"}},
          {{"drive", "move", "252:1", "--to", "1"}},
          {{"-CfgForeign", "-Import", "-a1"}, {"Failed to import foreign configuration on controller 1."}, 0x03},
          {{"-CfgForeign", "-Scan", "-a1"}, {"There are 1 foreign configuration(s) on controller 1."}},
          {{"-CfgLumidexDsply", "-a1"}, {"Size:447.0 GB", "Size:65.0 GB"}}}},
    };
    for (const Drill& drill : drills) {
        SCOPED_TRACE(drill.name);
        ASSERT_EQ(runQuarnsim(dir_, drill.system).code, 0);
        for (const Step& step : drill.steps) {
            if (step.line[0][0] != '-') {
                quarnsim(step.line);
                continue;
            }
            const RunResult r = tarnix(step.line, step.code);
            std::vector<std::string> lines;
            for (size_t at = 0; at < r.out.size();) {
                const size_t end = std::min(r.out.find('\n', at), r.out.size());
                lines.push_back(r.out.substr(at, end - at));
                at = end + 1;
            }
            for (const std::string& line : step.shows)
                EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end())
                    << step.line[0] << ": \"" << line << "\" in\n"
                    << r.out;
        }
    }
}

}  // namespace
}  // namespace drill_roles_test
