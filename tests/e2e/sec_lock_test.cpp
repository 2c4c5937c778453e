// Drives that keep their security: the self-encrypting drive kind of quarnsim init,
// secure virtual drives made by -CfgLdAdd ... FDE, a secured drive that locks when it
// loses power, and -ChangeSecurityKey moving the secured drives to the new key.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace sec_lock_test {

namespace {

using Json = nlohmann::json;

const std::string kCleared = "\r                                     \n";
const std::string kKey = "Abc123!x";
const std::string kNewKey = "Xyz789#q";
const std::string kCreated = "Adapter 0: Created VD 0\n\nAdapter 0: Configured the Adapter!!\n";
const std::string kNotCreated = "\nAdapter 0: Configure Adapter Failed\n";

std::string done(const std::string& messages, int code) { return kCleared + messages + exitCodeLine(code); }

// Six self-encrypting SAS disks in slots 0-5 of enclosure 252 (device ids 8-13); the
// drives in slots 4 and 5 are made plain ones.
class SecLock : public ::testing::Test {
protected:
    TempDir dir_;
    void SetUp() override {
        RunResult r = runQuarnsim(dir_, {"init", "--enclosures", "1", "--drives", "6", "--direct", "0", "--kinds",
                                         "sas-fde"});
        ASSERT_EQ(r.code, 0) << r.err;
        editState(dir_, [](Json& s) {
            Json& c = s["controllers"][0];
            c["info"]["allowedOpsQuery"] = true;
            c["drives"][4]["security"]["fdeCapable"] = false;
            c["drives"][5]["security"]["fdeCapable"] = false;
        });
    }
    RunResult tarnix(const std::vector<std::string>& args) { return runTarnix(dir_, args); }
    void expectRun(const std::vector<std::string>& args, const std::string& out, int code) {
        RunResult r = tarnix(args);
        EXPECT_EQ(r.out, out) << args[0] << " " << args[1];
        EXPECT_EQ(r.code, code) << args[0] << " " << args[1];
    }
    void sim(const std::vector<std::string>& args) {
        RunResult r = runQuarnsim(dir_, args);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    void createKey(const std::string& key, const std::string& id) {
        ASSERT_EQ(tarnix({"-CreateSecurityKey", "-SecurityKey", key, "-KeyID", id, "-a0"}).code, 0);
    }
    Json controller() { return Json::parse(dir_.read("quarnlib-sim.json"))["controllers"][0]; }
    Json drive(int slot) { return controller()["drives"][slot]; }
    // The security lines of -PDInfo: FDE Capable, FDE Enable, Secured, Locked.
    std::string securityLines(int slot) {
        RunResult r = tarnix({"-PDInfo", "-PhysDrv[252:" + std::to_string(slot) + "]", "-a0"});
        size_t from = r.out.find("FDE Capable");
        size_t to = r.out.find("Needs EKM Attention");
        return from == std::string::npos || to == std::string::npos ? r.out : r.out.substr(from, to - from);
    }
};

std::string lines(const char* capable, const char* enabled, const char* secured, const char* locked) {
    return std::string("FDE Capable: ") + capable + "\nFDE Enable: " + enabled + "\nSecured: " + secured +
           "\nLocked: " + locked + "\n";
}

TEST_F(SecLock, TheSelfEncryptingKindGivesDrivesThatCanEncrypt) {
    RunResult r = tarnix({"-PDInfo", "-PhysDrv[252:0]", "-a0"});
    EXPECT_NE(r.out.find("Inquiry Data: HALDEN  HD1200SE10K     C204"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Drive Temperature :34C (93.20 F)\n"), std::string::npos) << r.out;
    EXPECT_EQ(securityLines(0), lines("Capable", "Disable", "Unsecured", "Unlocked"));
    // The mix and the other kinds carry no such drive.
    TempDir other;
    for (const char* kinds : {"mix", "sas-hdd"}) {
        ASSERT_EQ(runQuarnsim(other, {"init", "--drives", "12", "--kinds", kinds}).code, 0);
        const Json state = Json::parse(other.read("quarnlib-sim.json"));
        for (const Json& d : state["controllers"][0]["drives"]) {
            EXPECT_FALSE(d["security"]["fdeCapable"].get<bool>()) << kinds;
            EXPECT_NE(d["product"], "HD1200SE10K") << kinds;
        }
    }
    RunResult bad = runQuarnsim(other, {"init", "--kinds", "sas-sed"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("not mix, sas-hdd, sas-ssd, sata-hdd, sata-ssd or sas-fde"), std::string::npos) << bad.err;
}

// -CfgLdAdd ... FDE: refused without a key (0x4F) and where a drive cannot encrypt
// (0x50), nothing made; made on self-encrypting drives, which are then secured.
TEST_F(SecLock, SecureVirtualDrivesAreMadeOnlyWithAKeyOnDrivesThatCanEncrypt) {
    struct Case {
        const char* name;
        bool key;
        std::string drives;
        const char* encryption;  // the word after the drives, or none
        std::string out;
        int code;
        std::vector<int> secured;  // slots secured afterwards
    } cases[] = {
        {"no key", false, "-r1[252:0,252:1]", "FDE", kNotCreated, 0x4F, {}},
        {"plain drives", true, "-r1[252:4,252:5]", "FDE", kNotCreated, 0x50, {}},
        {"one plain drive", true, "-r1[252:0,252:4]", "FDE", kNotCreated, 0x50, {}},
        {"encryption by the controller", true, "-r1[252:0,252:1]", "CtrlBased", kNotCreated, 0x4F, {}},
        {"self-encrypting drives", true, "-r1[252:0,252:1]", "FDE", kCreated, 0, {0, 1}},
        {"plain drives, no encryption", true, "-r1[252:4,252:5]", nullptr, kCreated, 0, {}},
        {"no key, no encryption", false, "-r1[252:0,252:1]", nullptr, kCreated, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.key) createKey(kKey, "rack7");
        std::vector<std::string> args = {"-CfgLdAdd", c.drives};
        if (c.encryption) args.push_back(c.encryption);
        args.push_back("-a0");
        expectRun(args, done(c.out, c.code), c.code);
        Json ctrl = controller();
        EXPECT_EQ(ctrl["config"]["virtualDrives"].size(), c.code == 0 ? 1u : 0u);
        for (int slot = 0; slot < 6; ++slot) {
            const Json& s = ctrl["drives"][slot]["security"];
            const bool secured = std::find(c.secured.begin(), c.secured.end(), slot) != c.secured.end();
            EXPECT_EQ(s.value("secured", false), secured) << slot;
            EXPECT_EQ(s.value("fdeEnabled", false), secured) << slot;
            EXPECT_EQ(s.value("keyId", ""), secured ? "rack7" : "") << slot;
        }
        if (c.code == 0) {
            RunResult info = tarnix({"-LDInfo", "-L0", "-a0"});
            EXPECT_NE(info.out.find(c.encryption ? "Encryption Type     : FDE\n" : "Encryption Type     : None\n"),
                      std::string::npos);
        }
    }
    // A secure virtual drive holds the key: it cannot go while the drive exists.
    SetUp();
    createKey(kKey, "rack7");
    ASSERT_EQ(tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"}).code, 0);
    expectRun({"-DestroySecurityKey", "-Force", "-a0"},
              done("Unable to destroy Security Key as one or more secure VDs are present.\n", 0x4B), 0x4B);
}

// A secured drive that loses power comes back locked; the controller opens it with the
// key that secured it. Without that key it stays locked, takes no array row, and an
// instant erase frees it.
TEST_F(SecLock, ASecuredDriveLocksWhenItLosesPowerAndOpensOnlyWithItsKey) {
    createKey(kKey, "rack7");
    ASSERT_EQ(tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"}).code, 0);
    // Reseated with the controller's key at hand: open, back in its row.
    sim({"drive", "remove", "252:1"});
    sim({"drive", "insert", "252:1"});
    EXPECT_EQ(securityLines(1), lines("Capable", "Enable", "Secured", "Unlocked"));
    EXPECT_EQ(drive(1)["state"], 20);  // rebuilding its row
    EXPECT_FALSE(drive(1)["security"]["foreignKey"].get<bool>());

    // The virtual drive gone and the key destroyed, the drives keep their key.
    ASSERT_EQ(tarnix({"-CfgLdDel", "-L0", "-a0"}).code, 0);
    ASSERT_EQ(tarnix({"-DestroySecurityKey", "-Force", "-a0"}).code, 0);
    EXPECT_EQ(securityLines(0), lines("Capable", "Enable", "Secured", "Unlocked"));
    sim({"drive", "remove", "252:0"});
    sim({"drive", "insert", "252:0"});
    EXPECT_EQ(securityLines(0), lines("Capable", "Enable", "Secured", "Locked"));
    EXPECT_TRUE(drive(0)["security"]["foreignKey"].get<bool>());
    EXPECT_EQ(drive(0)["state"], 0);
    expectRun({"-CfgLdAdd", "-r0[252:0]", "-Force", "-a0"}, done(kNotCreated, 0x4E), 0x4E);
    expectRun({"-CfgLdAdd", "-r1[252:0,252:2]", "-Force", "-a0"}, done(kNotCreated, 0x4E), 0x4E);
    EXPECT_TRUE(controller()["config"]["virtualDrives"].empty());

    // A new key is not the one that secured it.
    createKey(kNewKey, "rack8");
    sim({"drive", "remove", "252:0"});
    sim({"drive", "insert", "252:0"});
    EXPECT_EQ(securityLines(0), lines("Capable", "Enable", "Secured", "Locked"));

    expectRun({"-PDInstantSecureErase", "-PhysDrv[252:0]", "-Force", "-a0"},
              done("Adapter 0: Pd Secure Erase is successfully done on device at Enclosure - 252, Slot - 0.\n", 0), 0);
    EXPECT_EQ(securityLines(0), lines("Capable", "Enable", "Unsecured", "Unlocked"));
    EXPECT_EQ(tarnix({"-CfgLdAdd", "-r0[252:0]", "-a0"}).code, 0);
}

// A member that cannot be opened does not take back its row: the array stays degraded
// and the drive stays out, locked.
TEST_F(SecLock, ALockedMemberDoesNotTakeBackItsRow) {
    createKey(kKey, "rack7");
    ASSERT_EQ(tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"}).code, 0);
    sim({"drive", "remove", "252:1"});
    editState(dir_, [](Json& s) { s["controllers"][0]["pulledDrives"][0]["security"]["keyDigest"] = "0000"; });
    sim({"drive", "insert", "252:1"});
    EXPECT_EQ(drive(1)["state"], 0);
    EXPECT_EQ(securityLines(1), lines("Capable", "Enable", "Secured", "Locked"));
    RunResult info = tarnix({"-LDInfo", "-L0", "-a0"});
    EXPECT_NE(info.out.find("State               : Degraded\n"), std::string::npos);
}

// -ChangeSecurityKey (and -SetKeyID) move the drives the controller's key secured to the
// new key and id, so they still open after a power loss.
TEST_F(SecLock, ChangingTheKeyMovesTheSecuredDrives) {
    createKey(kKey, "rack7");
    ASSERT_EQ(tarnix({"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"}).code, 0);
    // A drive secured by another key stays with that key.
    editState(dir_, [](Json& s) {
        Json& sec = s["controllers"][0]["drives"][2]["security"];
        sec["secured"] = true;
        sec["fdeEnabled"] = true;
        sec["keyId"] = "other";
        sec["keyDigest"] = "0000";
    });
    const std::string before = drive(0)["security"]["keyDigest"];
    expectRun({"-ChangeSecurityKey", "-OldSecurityKey", kKey, "-SecurityKey", kNewKey, "-KeyID", "rack8", "-a0"},
              done("Adapter 0: Operation successfully done.\n", 0), 0);
    expectRun({"-GetKeyID", "-PhysDrv[252:0]", "-a0"}, done("Key ID on Device(Encl-252 Slot-0): rack8\n", 0), 0);
    expectRun({"-GetKeyID", "-PhysDrv[252:2]", "-a0"}, done("Key ID on Device(Encl-252 Slot-2): other\n", 0), 0);
    EXPECT_NE(drive(0)["security"]["keyDigest"], before);
    EXPECT_EQ(drive(0)["security"]["keyDigest"], controller()["security"]["keyDigest"]);
    EXPECT_EQ(drive(2)["security"]["keyDigest"], "0000");
    sim({"drive", "remove", "252:0"});
    sim({"drive", "insert", "252:0"});
    EXPECT_EQ(securityLines(0), lines("Capable", "Enable", "Secured", "Unlocked"));

    expectRun({"-SetKeyID", "-KeyID", "rack9", "-a0"}, done("Creation of Key ID on Adapter 0 Successful\n", 0), 0);
    expectRun({"-GetKeyID", "-PhysDrv[252:1]", "-a0"}, done("Key ID on Device(Encl-252 Slot-1): rack9\n", 0), 0);
    expectRun({"-GetKeyID", "-PhysDrv[252:2]", "-a0"}, done("Key ID on Device(Encl-252 Slot-2): other\n", 0), 0);

    // No key text is kept anywhere in the state.
    std::string state = dir_.read("quarnlib-sim.json");
    EXPECT_EQ(state.find(kKey), std::string::npos);
    EXPECT_EQ(state.find(kNewKey), std::string::npos);
}

}  // namespace

}  // namespace sec_lock_test
