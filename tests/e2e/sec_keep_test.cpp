// What a key keeps: a locked drive keeps what it carries until a key opens it (the key
// changed back, a controller holding the key, the key that unlocks foreign drives), a
// secured drive that joins a group which is not secure is repurposed on every path, the
// key does not go while drives need it, and a secure foreign configuration joins only a
// controller with a key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace sec_keep_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

const std::string kKey = "Abcd#1234";
const std::string kNewKey = "Efgh#5678";
const std::string kOtherKey = "Wxyz#2468";
const std::string kNoForeign = "There is no foreign configuration on controller ";
const std::string kCleared = "\r                                     \n";
const Args kForce = {"-DestroySecurityKey", "-Force", "-a0"};

std::string out(const std::string& body, int code) { return kCleared + body + exitCodeLine(code); }

// Sec: twelve self-encrypting drives in slots 0 to 11 of enclosure 252 on each controller,
// controller 0 holding the key kKey (MyKey01).
class SecKeep : public drills::DrillSystem {
protected:
    void init(int controllers = 1) {
        RunResult r = runQuarnsim(dir_, {"init", "--controllers", std::to_string(controllers), "--enclosures", "1",
                                         "--drives", "12", "--direct", "0", "--kinds", "sas-fde"});
        ASSERT_EQ(r.code, 0) << r.err;
        run({{"-CreateSecurityKey", "-SecurityKey", kKey, "-KeyID", "MyKey01", "-a0"}});
    }
    static Args changeKey(const std::string& from, const std::string& to, const std::string& id) {
        return {"-ChangeSecurityKey", "-OldSecurityKey", from, "-SecurityKey", to, "-KeyID", id, "-a0"};
    }
    std::string pd(const std::string& slot, const std::string& key, int a = 0) {
        return field(tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a" + std::to_string(a)}).out, key);
    }
    std::string ldState(int a = 0) {
        return field(tarnix({"-LDInfo", "-L0", "-a" + std::to_string(a)}).out, "State               : ");
    }
    // Setup L: a secure mirror of 252:0 and 252:1 pulled whole (252:0 first), the key changed
    // and the two put back: both locked, the mirror offline.
    void lockedMirror() {
        init(2);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"},
             {"drive", "remove", "252:0"},
             {"drive", "remove", "252:1"},
             changeKey(kKey, kNewKey, "NewKey02"),
             {"drive", "insert", "252:0"},
             {"drive", "insert", "252:1"}});
    }
};

// A locked drive's configuration is hidden, not gone: once a key opens the drive it takes
// back its row, or offers its configuration where its array is gone.
TEST_F(SecKeep, ALockedDriveKeepsWhatItCarriesUntilAKeyOpensIt) {
    lockedMirror();
    EXPECT_EQ(pd("252:0", "Locked: "), "Locked");
    EXPECT_EQ(pd("252:1", "Locked: "), "Locked");
    EXPECT_EQ(pd("252:1", "Foreign State: "), "None ");
    EXPECT_EQ(ldState(), "Offline");
    EXPECT_EQ(scan(), kNoForeign + "0.");
    // The key that does not open them opens nothing.
    run({changeKey(kNewKey, kOtherKey, "Other03")});
    EXPECT_EQ(pd("252:1", "Locked: "), "Locked");
    // Opened by the key changed back: 252:1, the last out, is current and takes its row
    // online; 252:0 missed writes and is rebuilt.
    run({changeKey(kOtherKey, kKey, "MyKey01")});
    EXPECT_EQ(eventsAfter("Security key changed"),
              (std::vector<std::string>{"State change on PD 252:1 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on VD 0 to DEGRADED",
                                        "State change on PD 252:0 from UNCONFIGURED_GOOD to OFFLINE",
                                        "State change on PD 252:0 from OFFLINE to REBUILD",
                                        "Rebuild started on PD 252:0"}));
    // Drives opened together arrive in turn, each with its virtual drive's change.
    init();
    run({{"-CfgLdAdd", "-r0[252:0]", "FDE", "-a0"},
         {"-CfgLdAdd", "-r0[252:1]", "FDE", "-a0"},
         {"drive", "remove", "252:0"},
         {"drive", "remove", "252:1"},
         changeKey(kKey, kNewKey, "NewKey02"),
         {"drive", "insert", "252:0"},
         {"drive", "insert", "252:1"},
         changeKey(kNewKey, kKey, "MyKey01")});
    EXPECT_EQ(eventsAfter("Security key changed"),
              (std::vector<std::string>{"State change on PD 252:0 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on VD 0 to OPTIMAL",
                                        "State change on PD 252:1 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on VD 1 to OPTIMAL"}));

    struct Case {
        const char* name;
        std::vector<Args> steps;
        int a;              // the controller the drives are on afterwards
        std::string state;  // 252:1's state there
        std::string scan;   // -CfgForeign -Scan there
        std::string ld;     // VD 0's state there after the clock has run
    } cases[] = {
        {"the key changed back",
         {changeKey(kOtherKey, kKey, "MyKey01")},
         0,
         "Online, Spun Up",
         kNoForeign + "0.",
         "Optimal"},
        {"the key changed back, the drives reseated",
         {changeKey(kOtherKey, kKey, "MyKey01"),
          {"drive", "remove", "252:0"},
          {"drive", "remove", "252:1"},
          {"drive", "insert", "252:0"},
          {"drive", "insert", "252:1"}},
         0,
         "Online, Spun Up",
         kNoForeign + "0.",
         "Optimal"},
        {"reseated while locked, then the key changed back",
         {{"drive", "remove", "252:1"}, {"drive", "insert", "252:1"}, changeKey(kOtherKey, kKey, "MyKey01")},
         0,
         "Online, Spun Up",
         kNoForeign + "0.",
         "Optimal"},
        {"the virtual drive deleted, then the key changed back",
         {{"-CfgLdDel", "-L0", "-a0"}, changeKey(kOtherKey, kKey, "MyKey01")},
         0,
         "Unconfigured(good), Spun Up",
         "There are 1 foreign configuration(s) on controller 0.",
         ""},
        {"the virtual drive deleted, the key destroyed and created again",
         {{"-CfgLdDel", "-L0", "-a0"},
          kForce,
          {"-CreateSecurityKey", "-SecurityKey", kKey, "-KeyID", "MyKey01", "-a0"}},
         0,
         "Unconfigured(good), Spun Up",
         "There are 1 foreign configuration(s) on controller 0.",
         ""},
        {"moved to a controller holding the key",
         {{"-CreateSecurityKey", "-SecurityKey", kKey, "-KeyID", "Ctrl1", "-a1"},
          {"drive", "remove", "252:0", "--controller", "1"},
          {"drive", "remove", "252:1", "--controller", "1"},
          {"drive", "move", "252:0", "--to", "1"},
          {"drive", "move", "252:1", "--to", "1"}},
         1,
         "Unconfigured(good), Spun Up",
         "There are 1 foreign configuration(s) on controller 1.",
         ""},
        {"the key that unlocks foreign drives given",
         {{"-CreateSecurityKey", "-SecurityKey", kOtherKey, "-KeyID", "Ctrl1", "-a1"},
          {"drive", "remove", "252:0", "--controller", "1"},
          {"drive", "remove", "252:1", "--controller", "1"},
          {"drive", "move", "252:0", "--to", "1"},
          {"drive", "move", "252:1", "--to", "1"},
          {"-CfgForeign", "-Scan", "-SecurityKey", kKey, "-a1"}},
         1,
         "Unconfigured(good), Spun Up",
         "There are 1 foreign configuration(s) on controller 1.",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lockedMirror();
        run({changeKey(kNewKey, kOtherKey, "Other03")});
        run(c.steps);
        const std::string a = std::to_string(c.a);
        EXPECT_EQ(pd("252:0", "Locked: ", c.a), "Unlocked");
        EXPECT_EQ(pd("252:1", "Locked: ", c.a), "Unlocked");
        EXPECT_EQ(pdState("252:1", c.a), c.state);
        EXPECT_EQ(scan(c.a), c.scan);
        if (c.a == 1) {
            // Moved, the foreign mirror is imported whole and kept under that controller's key.
            EXPECT_EQ(field(tarnix({"-CfgForeign", "-Preview", "-a1"}).out, "Number Of Drives    : "), "2");
            tarnix({"-CfgForeign", "-Import", "-a1"});
            quarnsim({"clock", "+7200"});
            EXPECT_EQ(ldState(1), "Optimal");
            EXPECT_EQ(field(tarnix({"-GetKeyID", "-PhysDrv[252:1]", "-a1"}).out, "Key ID on Device(Encl-252 Slot-1): "),
                      "Ctrl1");
            run({{"drive", "remove", "252:1", "--controller", "1"}, {"drive", "insert", "252:1", "--controller", "1"}});
            EXPECT_EQ(pd("252:1", "Locked: ", 1), "Unlocked");
            continue;
        }
        quarnsim({"clock", "+7200"});
        if (!c.ld.empty()) {
            EXPECT_EQ(ldState(), c.ld);
        }
        EXPECT_EQ(pd("252:0", "Secured: "), "Secured");
    }
}

// A locked hot spare keeps its place hidden: opened, it is the spare again where the
// controller restores spares on insertion.
TEST_F(SecKeep, ALockedSpareIsASpareAgainOnceOpened) {
    init();
    run({{"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"},
         {"-CfgLdDel", "-L0", "-a0"},
         {"-CfgLdAdd", "-r1[252:2,252:3]", "FDE", "-a0"},
         {"-PDHSP", "-Set", "-PhysDrv[252:0]", "-a0"},
         {"-AdpSetProp", "RstrHotSpareOnInsert", "1", "-a0"},
         {"drive", "remove", "252:0"},
         changeKey(kKey, kNewKey, "NewKey02"),
         {"drive", "insert", "252:0"}});
    EXPECT_EQ(pd("252:0", "Locked: "), "Locked");
    EXPECT_EQ(pdState("252:0"), "Unconfigured(good), Spun Up");
    EXPECT_TRUE(show("/controllers/0/config/spares").empty());
    run({changeKey(kNewKey, kKey, "MyKey01")});
    EXPECT_EQ(pd("252:0", "Locked: "), "Unlocked");
    EXPECT_EQ(pdState("252:0"), "Hotspare, Spun Up");
    // The spare serves the secure mirror.
    run({{"drive", "fail", "252:3"}, {"clock", "+36000"}});
    EXPECT_EQ(pdState("252:0"), "Online, Spun Up");
    EXPECT_EQ(ldState(), "Optimal");
}

// A secured drive that joins a group which is not secure is repurposed, its security
// erased, on every path: the key may then go, and the drive opens after a power loss.
TEST_F(SecKeep, ASecuredDriveJoiningAPlainGroupIsRepurposed) {
    const Args rebuilt = {"clock", "+36000"};
    struct Case {
        const char* name;
        std::vector<Args> steps;
        std::string state;              // 252:6's state afterwards
        std::string reseated;           // and once it has been pulled and put back (a mirror's rebuilds it)
        std::vector<Args> before = {};  // steps before 252:6 is secured
    } cases[] = {
        {"a new plain virtual drive made with -Force",
         {{"-CfgLdAdd", "-r0[252:6]", "-Force", "-a0"}},
         "Online, Spun Up",
         "Online, Spun Up"},
        {"a hot spare's rebuild of a plain mirror",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
          {"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"},
          {"drive", "fail", "252:0"},
          rebuilt},
         "Online, Spun Up",
         "Rebuild"},
        {"a copyback's destination",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, {"-PDCpyBk", "-Start", "-PhysDrv[252:0,252:6]", "-a0"}, rebuilt},
         "Online, Spun Up",
         "Rebuild"},
        {"a S.M.A.R.T copyback's spare",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
          {"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"},
          {"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"},
          {"drive", "predict", "252:0"},
          {"clock", "+400"},
          rebuilt},
         "Online, Spun Up",
         "Rebuild"},
        {"a drive a reconstruction adds",
         {{"-CfgLdAdd", "-r0[252:0]", "-a0"},
          {"-LDRecon", "-Start", "-r0", "-Add", "-PhysDrv[252:6]", "-L0", "-Force", "-a0"},
          rebuilt},
         "Online, Spun Up",
         "Online, Spun Up"},
        {"a saved plain configuration restored",
         {{"-CfgRestore", "-f", "cfg.bin", "-a0"}},
         "Online, Spun Up",
         "Online, Spun Up",
         {{"-CfgLdAdd", "-r0[252:6]", "-a0"}, {"-CfgSave", "-f", "cfg.bin", "-a0"}, {"-CfgLdDel", "-L0", "-a0"}}},
        {"a JBOD",
         {{"-AdpSetProp", "EnableJBOD", "1", "-a0"}, {"-PDMakeJBOD", "-PhysDrv[252:6]", "-a0"}},
         "JBOD",
         "JBOD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init();
        run(c.before);
        run({{"-CfgLdAdd", "-r1[252:6,252:7]", "FDE", "-a0"}, {"-CfgLdDel", "-L0", "-a0"}});
        ASSERT_EQ(pd("252:6", "Secured: "), "Secured");
        run(c.steps);
        EXPECT_EQ(pdState("252:6"), c.state);
        EXPECT_EQ(pd("252:6", "Secured: "), "Unsecured");
        EXPECT_EQ(field(tarnix({"-GetKeyID", "-PhysDrv[252:6]", "-a0"}).out, "Key ID on Device(Encl-252 Slot-6): "),
                  "");
        const std::vector<std::string> erased = eventsAfter("Security key created");
        EXPECT_EQ(std::count(erased.begin(), erased.end(), "Instant secure erase done on PD"), 1);
        run({kForce, {"drive", "remove", "252:6"}, {"drive", "insert", "252:6"}});
        EXPECT_EQ(pd("252:6", "Locked: "), "Unlocked");
        EXPECT_EQ(pdState("252:6"), c.reseated);
        // The drive that joins a secure virtual drive keeps its security.
        EXPECT_EQ(pd("252:7", "Secured: "), "Secured");
    }
}

// A drive made a hot spare while a key the controller does not hold secures it (the key let
// go, another one created since) is repurposed: it would come up locked, a spare no longer.
// Secured by the controller's key, it stays secured.
TEST_F(SecKeep, ASpareSecuredByAKeyLetGoIsRepurposed) {
    const std::string erased = "Instant secure erase done on PD";
    const std::string spareOf6 = "State change on PD 252:6 from UNCONFIGURED_GOOD to HOT_SPARE";
    const std::string created = "Hot spare created";
    const std::string join0 = "State change on PD 252:0 from UNCONFIGURED_GOOD to ONLINE";
    const std::string join1 = "State change on PD 252:1 from UNCONFIGURED_GOOD to ONLINE";
    const Args spare = {"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"};
    struct Case {
        const char* name;
        std::vector<Args> steps;
        std::vector<std::string> events;  // after the secure mirror's deletion
        std::string secured;              // 252:6 afterwards
    } cases[] = {
        {"the key let go", {kForce, spare}, {"Security key destroyed", erased, spareOf6, created}, "Unsecured"},
        {"another key created since",
         {kForce, {"-CreateSecurityKey", "-SecurityKey", kNewKey, "-KeyID", "NewKey02", "-a0"}, spare},
         {"Security key destroyed", "Security key created", erased, spareOf6, created},
         "Unsecured"},
        {"a spare of a new virtual drive, the key let go",
         {kForce, {"-CfgLdAdd", "-r1[252:0,252:1]", "-Hsp[252:6]", "-a0"}},
         {"Security key destroyed", join0, join1, "Created VD", erased, spareOf6, created},
         "Unsecured"},
        {"a saved configuration's spare restored, the key let go",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-Hsp[252:6]", "-a0"},
          {"-CfgSave", "-f", "cfg.bin", "-a0"},
          {"-CfgClr", "-Force", "-a0"},
          kForce,
          {"-CfgRestore", "-f", "cfg.bin", "-a0"}},
         {join0, join1, "Created VD", spareOf6, created, "Configuration cleared",
          "State change on PD 252:6 from HOT_SPARE to UNCONFIGURED_GOOD",
          "State change on PD 252:0 from ONLINE to UNCONFIGURED_GOOD",
          "State change on PD 252:1 from ONLINE to UNCONFIGURED_GOOD", "Security key destroyed", join0, join1,
          "Created VD", erased, spareOf6, created},
         "Unsecured"},
        {"the controller's own key", {spare}, {spareOf6, created}, "Secured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init();
        run({{"-CfgLdAdd", "-r1[252:6,252:7]", "FDE", "-a0"}, {"-CfgLdDel", "-L0", "-a0"}});
        run(c.steps);
        EXPECT_EQ(eventsAfter("State change on PD 252:7 from ONLINE to UNCONFIGURED_GOOD"), c.events);
        EXPECT_EQ(pdState("252:6"), "Hotspare, Spun Up");
        EXPECT_EQ(pd("252:6", "Secured: "), c.secured);
        // Pulled and put back, it opens.
        run({{"drive", "remove", "252:6"}, {"drive", "insert", "252:6"}});
        EXPECT_EQ(pd("252:6", "Locked: "), "Unlocked");
    }
}

// -DestroySecurityKey does not let go of a key that drives need: secure virtual drives of
// the configuration or of a foreign one (75), a hot spare it secured (0x32).
TEST_F(SecKeep, TheKeyStaysWhileDrivesNeedIt) {
    const std::string vds = "Unable to destroy Security Key as one or more secure VDs are present.\n";
    const std::string held = "Unable to destroy Security Key on adapter 0 \n";
    const std::string gone = "Security key has been destroyed on adapter 0 \n";
    const std::vector<Args> secureForeign = {{"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"},
                                             {"drive", "remove", "252:0"},
                                             {"drive", "remove", "252:1"},
                                             {"-CfgLdDel", "-L0", "-a0"},
                                             {"drive", "insert", "252:0"},
                                             {"drive", "insert", "252:1"}};
    std::vector<Args> cleared = secureForeign;
    cleared.push_back({"-CfgForeign", "-Clear", "-a0"});
    struct Case {
        const char* name;
        std::vector<Args> steps;
        std::string body;
        int code;
    } cases[] = {
        {"a secure virtual drive", {{"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"}}, vds, 0x4B},
        {"a secure foreign configuration", secureForeign, vds, 0x4B},
        {"a hot spare the key secured",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"},
          {"-CfgLdDel", "-L0", "-a0"},
          {"-PDHSP", "-Set", "-PhysDrv[252:0]", "-a0"}},
         held,
         0x32},
        {"drives the key secured, unconfigured",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"}, {"-CfgLdDel", "-L0", "-a0"}},
         gone,
         0},
        {"the secure foreign configuration cleared", cleared, gone, 0},
        {"a plain virtual drive and a plain hot spare",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"}},
         gone,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init();
        run(c.steps);
        EXPECT_EQ(tarnix(kForce, c.code).out, out(c.body, c.code));
        EXPECT_EQ(show("/controllers/0/security/keyAssigned"), c.code != 0);
    }
}

// A secure foreign configuration is imported only onto a controller with a key, refused as a
// new secure virtual drive without a key is (0x4F); a plain one is imported there.
TEST_F(SecKeep, ASecureForeignConfigurationNeedsAKeyToBeImported) {
    struct Case {
        const char* name;
        Args make;
        std::string body;
        int code;
    } cases[] = {
        {"secure",
         {"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"},
         "FW does not have Security key, create Security key first. \n"
         "Failed to import foreign configuration on controller 1.\n",
         0x4F},
        {"plain", {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, "Foreign configuration is imported on controller 1.\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(2);
        run({c.make,
             {"drive", "remove", "252:0", "--controller", "1"},
             {"drive", "remove", "252:1", "--controller", "1"},
             {"drive", "move", "252:0", "--to", "1"},
             {"drive", "move", "252:1", "--to", "1"}});
        EXPECT_EQ(tarnix({"-CfgForeign", "-Import", "-SecurityKey", kKey, "-a1"}, c.code).out, out(c.body, c.code));
        EXPECT_EQ(show("/controllers/1/config/virtualDrives").size(), c.code == 0 ? 1u : 0u);
        if (c.code == 0) continue;
        // With a key of its own the controller imports it, and keeps the drives under that key.
        run({{"-CreateSecurityKey", "-SecurityKey", kOtherKey, "-KeyID", "Ctrl1", "-a1"},
             {"-CfgForeign", "-Import", "-a1"}});
        EXPECT_EQ(field(tarnix({"-LDInfo", "-L0", "-a1"}).out, "Encryption Type     : "), "FDE");
        EXPECT_EQ(field(tarnix({"-GetKeyID", "-PhysDrv[252:0]", "-a1"}).out, "Key ID on Device(Encl-252 Slot-0): "),
                  "Ctrl1");
        run({{"drive", "remove", "252:0", "--controller", "1"}, {"drive", "insert", "252:0", "--controller", "1"}});
        EXPECT_EQ(pd("252:0", "Locked: ", 1), "Unlocked");
    }
}

}  // namespace
}  // namespace sec_keep_test
