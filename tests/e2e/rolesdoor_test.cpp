// The one door into every row and role, rehearsed with the drills: a foreign drive keeps
// its foreign configuration only while it holds it, a copyback's destination and the SMART
// copyback's spare hold the row rule, no spare goes to a virtual drive that lost its data,
// spares follow their arrays, an emergency spare serves, a locked drive joins nothing, a
// drive joining a secure virtual drive is secured, and a drive taken into use spins up.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace rolesdoor_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

const std::string kNoForeign = "There is no foreign configuration on controller 0.";
const std::string kOneForeign = "There are 1 foreign configuration(s) on controller 0.";

// Twelve drives in slots 0 to 11 of enclosure 252, of the kinds `init` names.
class RoleDoor : public drills::DrillSystem {
protected:
    void init(const std::string& kinds, int controllers = 1) {
        RunResult r = runQuarnsim(dir_, {"init", "--controllers", std::to_string(controllers), "--enclosures", "1",
                                         "--drives", "12", "--direct", "0", "--kinds", kinds});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::string pd(const std::string& slot, const std::string& key, int a = 0) {
        return field(tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a" + std::to_string(a)}).out, key);
    }
    std::string ldState(int target = 0) {
        return field(tarnix({"-LDInfo", "-L" + std::to_string(target), "-a0"}).out, "State               : ");
    }
    // Setup F: a RAID 1 of 252:0 and 252:1 pulled whole, deleted and put back: one foreign
    // configuration, 252:0 (the first out) stale.
    void foreignMirror() {
        init("sas-hdd");
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"drive", "remove", "252:0"},
             {"drive", "remove", "252:1"},
             {"-CfgLdDel", "-L0", "-a0"},
             {"drive", "insert", "252:0"},
             {"drive", "insert", "252:1"}});
    }
};

// A foreign drive put to another use gives its foreign configuration up, or the use is
// refused; a failed, cleared or erased drive carries no configuration any more.
TEST_F(RoleDoor, AForeignDriveIsAMemberOnlyWhileItHoldsItsConfiguration) {
    struct Case {
        const char* name;
        std::vector<Args> steps;
        Args command;
        int code;
        std::string after;  // -CfgForeign -Scan afterwards
        std::string state;  // 252:1's state afterwards
    } cases[] = {
        // The array's only current copy failed: what is left cannot be imported.
        {"the current member fails",
         {{"drive", "fail", "252:1"}},
         {"-CfgForeign", "-Import", "-a0"},
         0x3B,
         kOneForeign,
         "Unconfigured(bad)"},
        {"both members cleared",
         {{"-PDClear", "-Start", "-PhysDrv[252:0,252:1]", "-a0"}, {"clock", "+8000"}},
         {"-CfgForeign", "-Scan", "-a0"},
         0,
         kNoForeign,
         "Unconfigured(good), Spun Up"},
        {"a foreign drive made a hot spare",
         {},
         {"-PDHSP", "-Set", "-PhysDrv[252:1]", "-a0"},
         0x32,
         kOneForeign,
         "Unconfigured(good), Spun Up"},
        {"a foreign drive made a JBOD",
         {{"-AdpSetProp", "EnableJBOD", "1", "-a0"}},
         {"-PDMakeJBOD", "-PhysDrv[252:1]", "-a0"},
         1,
         kOneForeign,
         "Unconfigured(good), Spun Up"},
        {"a foreign drive as a copyback's destination",
         {{"-CfgLdAdd", "-r1[252:4,252:6]", "-a0"}},
         {"-PDCpyBk", "-Start", "-PhysDrv[252:4,252:1]", "-a0"},
         0x32,
         kOneForeign,
         "Unconfigured(good), Spun Up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        foreignMirror();
        run(c.steps);
        tarnix(c.command, c.code);
        EXPECT_EQ(scan(), c.after);
        EXPECT_EQ(pdState("252:1"), c.state);
    }
    // A failed or cleared drive is foreign no more.
    foreignMirror();
    quarnsim({"drive", "fail", "252:1"});
    EXPECT_EQ(pd("252:1", "Foreign State: "), "None ");
    EXPECT_EQ(pd("252:0", "Foreign State: "), "Foreign ");
}

// The import takes each member into its row through the door: every change is logged.
TEST_F(RoleDoor, AnImportLogsItsMembersStateChanges) {
    foreignMirror();
    tarnix({"-CfgForeign", "-Import", "-a0"});
    EXPECT_EQ(eventsAfter("Foreign configuration imported"),
              (std::vector<std::string>{"State change on PD 252:0 from UNCONFIGURED_GOOD to OFFLINE",
                                        "State change on PD 252:1 from UNCONFIGURED_GOOD to ONLINE",
                                        "State change on PD 252:0 from OFFLINE to REBUILD",
                                        "Rebuild started on PD 252:0"}));
}

// A securely erased foreign member keeps nothing: not here, nor on another controller.
TEST_F(RoleDoor, AnErasedForeignDriveCarriesNoConfiguration) {
    init("sas-hdd", 2);
    run({{"-CfgLdAdd", "-r0[252:3]", "-a0"},
         {"drive", "remove", "252:3"},
         {"-CfgLdDel", "-L0", "-a0"},
         {"drive", "insert", "252:3"}});
    EXPECT_EQ(scan(), kOneForeign);
    run({{"-SecureErase", "Start", "Simple", "-PhysDrv[252:3]", "-a0"}, {"clock", "+3600"}});
    EXPECT_EQ(scan(), kNoForeign);
    run({{"drive", "remove", "252:3", "--controller", "1"}, {"drive", "move", "252:3", "--to", "1"}});
    EXPECT_EQ(scan(1), "There is no foreign configuration on controller 1.");
    EXPECT_EQ(pdState("252:3", 1), "Unconfigured(good), Spun Up");
}

// A copyback's destination takes the source's row: smaller drives and kinds that may not
// mix are refused as at every other way in, by hand and by the SMART copyback.
TEST_F(RoleDoor, ACopybackDestinationHoldsTheRowRule) {
    init("mix");
    tarnix({"-CfgLdAdd", "-r1[252:4,252:10]", "-a0"});                      // 3.638 TB SAS disks
    tarnix({"-PDCpyBk", "-Start", "-PhysDrv[252:4,252:0]", "-a0"}, 0x0D);   // 1.090 TB SAS disk
    tarnix({"-PDCpyBk", "-Start", "-PhysDrv[252:4,252:11]", "-a0"}, 0x03);  // 3.638 TB SATA disk
    EXPECT_EQ(pdState("252:0"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(pdState("252:11"), "Unconfigured(good), Spun Up");
    // A SATA spare does not take the SAS member's row by a SMART copyback either.
    run({{"-CfgLdAdd", "-r1[252:0,252:6]", "-a0"},
         {"-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"},
         {"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"},
         {"drive", "predict", "252:0"},
         {"clock", "+7200"}});
    EXPECT_EQ(pdState("252:3"), "Hotspare, Spun Up");
    EXPECT_EQ(pdState("252:0"), "Online, Spun Up");
}

// No spare goes to a virtual drive that lost its data, and a rebuild there fails, whichever
// span lost it.
TEST_F(RoleDoor, NoSpareForAVirtualDriveThatLostASpan) {
    init("sas-hdd");
    run({{"-CfgSpanAdd", "-r10", "-Array0[252:0,252:2]", "-Array1[252:4,252:6]", "-a0"},
         {"-CfgLdAdd", "-r5[252:8,252:9,252:10]", "-a0"},
         {"drive", "fail", "252:0"},
         {"drive", "fail", "252:2"},
         {"drive", "fail", "252:4"},
         {"drive", "fail", "252:9"},
         {"-PDHSP", "-Set", "-PhysDrv[252:11]", "-a0"},
         {"clock", "+7200"}});
    EXPECT_EQ(ldState(0), "Offline");
    EXPECT_EQ(ldState(1), "Optimal");
    EXPECT_EQ(show("/controllers/0/config/arrays/2/drives"), Json::parse("[16, 19, 18]"));

    init("sas-hdd");
    run({{"-CfgSpanAdd", "-r10", "-Array0[252:0,252:2]", "-Array1[252:4,252:6]", "-Array2[252:8,252:10]", "-a0"},
         {"-PDHSP", "-Set", "-PhysDrv[252:11]", "-a0"},
         {"drive", "fail", "252:0"},
         {"clock", "+60"},
         {"drive", "fail", "252:4"},
         {"drive", "fail", "252:6"}});
    EXPECT_EQ(eventsAfter("State change on VD 0 to OFFLINE"),
              (std::vector<std::string>{"Rebuild failed on PD 252:11",
                                        "State change on PD 252:11 from REBUILD to OFFLINE"}));
    EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());
}

// A spare meets a degraded array whatever came first: an offline member's row goes to a
// spare set after it, as to one set before.
TEST_F(RoleDoor, AnOfflineRowGoesToASpareSetAfterIt) {
    for (bool spareFirst : {true, false}) {
        SCOPED_TRACE(spareFirst ? "spare first" : "spare after");
        init("sas-hdd");
        tarnix({"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"});
        const Args spare = {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"};
        const Args offline = {"-PDOffline", "-PhysDrv[252:2]", "-a0"};
        tarnix(spareFirst ? spare : offline);
        tarnix(spareFirst ? offline : spare);
        EXPECT_EQ(pdState("252:4"), "Rebuild");
        EXPECT_EQ(pdState("252:2"), "Unconfigured(bad)");
        EXPECT_EQ(eventsAfter("State change on PD 252:2 from OFFLINE to UNCONFIGURED_BAD"),
                  (std::vector<std::string>{"State change on PD 252:4 from HOT_SPARE to REBUILD",
                                            "Rebuild started on PD 252:4"}));
    }
    // A drive placed into a missing row waits for its rebuild by hand: no spare takes it.
    init("sas-hdd");
    run({{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
         {"-PDOffline", "-PhysDrv[252:2]", "-a0"},
         {"-PdMarkMissing", "-PhysDrv[252:2]", "-a0"},
         {"-PdReplaceMissing", "-PhysDrv[252:6]", "-Array0", "-row1", "-a0"},
         {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"}});
    EXPECT_EQ(pdState("252:6"), "Offline");
    EXPECT_EQ(pdState("252:4"), "Hotspare, Spun Up");
    tarnix({"-PDRbld", "-Start", "-PhysDrv[252:6]", "-a0"});
    EXPECT_EQ(pdState("252:6"), "Rebuild");
}

// A dedicated spare whose arrays went is freed, in its slot or pulled from it.
TEST_F(RoleDoor, ADedicatedSpareWithoutItsArrayIsFreed) {
    for (bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "pulled" : "in its slot");
        init("sas-hdd");
        run({{"-CfgLdAdd", "-r5[252:0,252:2,252:4]", "-a0"},
             {"-CfgLdAdd", "-r1[252:6,252:8]", "-a0"},
             {"-AdpSetProp", "RstrHotSpareOnInsert", "1", "-a0"},
             {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"}});
        if (pulled) quarnsim({"drive", "remove", "252:5"});
        tarnix({"-CfgLdDel", "-L0", "-a0"});
        if (pulled) quarnsim({"drive", "insert", "252:5"});
        EXPECT_EQ(pdState("252:5"), "Unconfigured(good), Spun Up");
        EXPECT_EQ(show("/controllers/0/config/spares"), Json::array());
        // The next array to take number 0 has no spare of the old one.
        run({{"-CfgLdAdd", "-r5[252:0,252:2,252:4]", "-a0"}, {"drive", "fail", "252:0"}});
        EXPECT_EQ(pdState("252:5"), "Unconfigured(good), Spun Up");
        if (!pulled) {
            EXPECT_EQ(eventsAfter("Deleted VD").front(),
                      "State change on PD 252:5 from HOT_SPARE to UNCONFIGURED_GOOD");
        }
    }
    // The same when the whole configuration is cleared.
    init("sas-hdd");
    run({{"-CfgLdAdd", "-r5[252:0,252:2,252:4]", "-a0"},
         {"-AdpSetProp", "RstrHotSpareOnInsert", "1", "-a0"},
         {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:5]", "-a0"},
         {"drive", "remove", "252:5"},
         {"-CfgClr", "-a0"},
         {"drive", "insert", "252:5"}});
    EXPECT_EQ(pdState("252:5"), "Unconfigured(good), Spun Up");
}

// With emergency spares of unconfigured good drives on, the first free drive the row rule
// lets take the row rebuilds it; off, the array waits.
TEST_F(RoleDoor, AnEmergencySpareServesWhenNoHotSpareDoes) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        init("sas-hdd");  // even slots 1.09 TB, odd ones 3.64 TB
        run({{"-CfgLdAdd", "-r1[252:1,252:3]", "-a0"}, {"-AdpSetProp", "ENABLEEUG", on ? "1" : "0", "-a0"}});
        // A drive at work is none.
        run({{"-PDClear", "-Start", "-PhysDrv[252:5]", "-a0"}, {"drive", "fail", "252:1"}});
        EXPECT_EQ(pdState("252:0"), "Unconfigured(good), Spun Up");  // too small
        EXPECT_EQ(pdState("252:7"), on ? "Rebuild" : "Unconfigured(good), Spun Up");
        quarnsim({"clock", "+7200"});
        EXPECT_EQ(ldState(), on ? "Optimal" : "Degraded");
    }
}

// A stale member put back, waiting for its own row while its mirror is Offline, is no
// emergency spare of another array: a free drive serves that one.
TEST_F(RoleDoor, AnEmergencySpareCarriesNoStaleRow) {
    init("sas-hdd");
    run({{"-AdpSetProp", "ENABLEEUG", "1", "-a0"},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"},
         {"-AdpAutoRbld", "-Dsbl", "-a0"},
         {"drive", "remove", "252:0"},
         {"clock", "+60"},
         {"drive", "remove", "252:1"},
         {"drive", "insert", "252:0"},
         {"-AdpAutoRbld", "-Enbl", "-a0"},
         {"drive", "fail", "252:2"}});
    EXPECT_EQ(pdState("252:0"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(pdState("252:4"), "Rebuild");
}

// Setup Lk: a drive secured by the key the controller had before a change comes back locked.
TEST_F(RoleDoor, ALockedDriveJoinsNothing) {
    init("sas-fde");
    run({{"-CreateSecurityKey", "-SecurityKey", "Abcd#1234", "-KeyID", "MyKey01", "-a0"},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"},
         {"-CfgLdDel", "-L0", "-a0"},
         {"drive", "remove", "252:0"},
         {"-ChangeSecurityKey", "-OldSecurityKey", "Abcd#1234", "-SecurityKey", "Efgh#5678", "-KeyID", "NewKey02",
          "-a0"},
         {"drive", "insert", "252:0"},
         {"-AdpSetProp", "EnableJBOD", "1", "-a0"},
         {"-CfgLdAdd", "-r1[252:2,252:3]", "FDE", "-a0"},
         {"drive", "fail", "252:3"},
         {"-PdMarkMissing", "-PhysDrv[252:3]", "-a0"}});
    ASSERT_EQ(pd("252:0", "Locked: "), "Locked");
    tarnix({"-PDHSP", "-Set", "-PhysDrv[252:0]", "-a0"}, 0x4E);
    tarnix({"-PDClear", "-Start", "-PhysDrv[252:0]", "-a0"}, 0x4E);
    tarnix({"-PDMakeJBOD", "-PhysDrv[252:0]", "-a0"}, 1);
    tarnix({"-PdReplaceMissing", "-PhysDrv[252:0]", "-Array0", "-row1", "-a0"}, 0x4E);
    tarnix({"-PDCpyBk", "-Start", "-PhysDrv[252:2,252:0]", "-a0"}, 0x4E);
    EXPECT_EQ(pdState("252:0"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());
}

// A moved drive lost its power: a secured one comes up locked on a controller without its
// key, and the configuration it carries stays hidden there.
TEST_F(RoleDoor, MovedSecuredDrivesComeUpLocked) {
    init("sas-fde", 2);
    run({{"-CreateSecurityKey", "-SecurityKey", "Abcd#1234", "-KeyID", "MyKey01", "-a0"},
         {"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"},
         {"drive", "remove", "252:0", "--controller", "1"},
         {"drive", "remove", "252:1", "--controller", "1"},
         {"drive", "move", "252:0", "--to", "1"},
         {"drive", "move", "252:1", "--to", "1"}});
    EXPECT_EQ(pd("252:0", "Locked: ", 1), "Locked");
    EXPECT_EQ(pd("252:1", "Locked: ", 1), "Locked");
    EXPECT_EQ(scan(1), "There is no foreign configuration on controller 1.");
    EXPECT_EQ(show("/controllers/1/config/virtualDrives"), Json::array());
}

// A drive that joins a secure virtual drive is secured with the controller's key, however
// it joins.
TEST_F(RoleDoor, ADriveJoiningASecureVirtualDriveIsSecured) {
    struct Case {
        const char* name;
        std::vector<Args> steps;
        std::string slot;
    } cases[] = {
        {"added by a reconstruction",
         {{"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:2]", "-L0", "-a0"}},
         "252:2"},
        {"a copyback's destination", {{"-PDCpyBk", "-Start", "-PhysDrv[252:0,252:3]", "-a0"}}, "252:3"},
        {"a spare's rebuild", {{"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"}, {"drive", "fail", "252:1"}}, "252:4"},
        {"a new drive in a failed member's slot", {{"drive", "fail", "252:1"}, {"drive", "replace", "252:1"}}, "252:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init("sas-fde");
        run({{"-CreateSecurityKey", "-SecurityKey", "Abcd#1234", "-KeyID", "MyKey01", "-a0"},
             {"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"}});
        // 252:1 is a member already: the new drive in its slot arrives unsecured.
        if (c.slot != "252:1") {
            EXPECT_EQ(pd(c.slot, "Secured: "), "Unsecured");
        }
        run(c.steps);
        quarnsim({"clock", "+7200"});
        EXPECT_EQ(pd(c.slot, "Secured: "), "Secured");
        EXPECT_EQ(pdState(c.slot), "Online, Spun Up");
        EXPECT_EQ(ldState(), "Optimal");
    }
}

// A spun-down drive taken into use, or put to work, spins up before it starts.
TEST_F(RoleDoor, ADriveTakenIntoUseSpinsUpFirst) {
    init("sas-hdd");
    run({{"-AdpSetProp", "EnblSpinDownUnConfigDrvs", "1", "-a0"},
         {"clock", "+3600"},
         {"-AdpSetProp", "EnblSpinDownUnConfigDrvs", "0", "-a0"}});
    ASSERT_EQ(pdState("252:6"), "Unconfigured(good), Spun down");
    run({{"-CfgLdAdd", "-r1[252:6,252:8]", "-a0"}});
    EXPECT_EQ(eventsAfter("Controller property spinDownUnconfigured changed from 1 to 0"),
              (std::vector<std::string>{"Drive spun up", "State change on PD 252:6 from UNCONFIGURED_GOOD to ONLINE",
                                        "Drive spun up", "State change on PD 252:8 from UNCONFIGURED_GOOD to ONLINE",
                                        "Created VD"}));
    run({{"-PDClear", "-Start", "-PhysDrv[252:3]", "-a0"}});
    EXPECT_EQ(eventsAfter("Created VD"), (std::vector<std::string>{"Drive spun up", "Clear started on PD 252:3"}));
    run({{"-SecureErase", "Start", "Simple", "-PhysDrv[252:5]", "-a0"}});
    EXPECT_EQ(eventsAfter("Clear started on PD 252:3"),
              (std::vector<std::string>{"Drive spun up", "Secure erase started on PD"}));
    quarnsim({"clock", "+3600"});
    for (const char* slot : {"252:6", "252:8"}) EXPECT_EQ(pdState(slot), "Online, Spun Up");
    // A hot spare is not in use: made of a spun-down drive it stays spun down, and its
    // making and its removal tell only the drive's change.
    ASSERT_EQ(pdState("252:10"), "Unconfigured(good), Spun down");
    tarnix({"-PDHSP", "-Set", "-PhysDrv[252:10]", "-a0"});
    EXPECT_EQ(pdState("252:10"), "Hotspare, Spun down");
    EXPECT_EQ(eventsAfter("Secure erase completed on PD"),
              (std::vector<std::string>{"State change on PD 252:10 from UNCONFIGURED_GOOD to HOT_SPARE",
                                        "Hot spare created"}));
    tarnix({"-PDHSP", "-Rmv", "-PhysDrv[252:10]", "-a0"});
    EXPECT_EQ(eventsAfter("Hot spare created"),
              (std::vector<std::string>{"Hot spare removed: PD 252:10",
                                        "State change on PD 252:10 from HOT_SPARE to UNCONFIGURED_GOOD"}));
    // A copyback's destination and a JBOD are.
    run({{"-PDCpyBk", "-Start", "-PhysDrv[252:6,252:4]", "-a0"}});
    EXPECT_EQ(eventsAfter("State change on PD 252:10 from HOT_SPARE to UNCONFIGURED_GOOD"),
              (std::vector<std::string>{"Drive spun up", "State change on PD 252:4 from UNCONFIGURED_GOOD to COPYBACK",
                                        "Copyback started on PD 252:4"}));
    run({{"-AdpSetProp", "EnableJBOD", "1", "-a0"}, {"-PDMakeJBOD", "-PhysDrv[252:2]", "-a0"}});
    EXPECT_EQ(eventsAfter("Controller property jbodEnabled changed from 0 to 1"),
              (std::vector<std::string>{"Drive spun up", "State change on PD 252:2 from UNCONFIGURED_GOOD to JBOD"}));
}

// A spare a configuration request names is no drive at work either.
TEST_F(RoleDoor, ANewConfigurationsSpareIsNoDriveAtWork) {
    init("sas-hdd");
    tarnix({"-PDClear", "-Start", "-PhysDrv[252:6]", "-a0"});
    tarnix({"-CfgLdAdd", "-r1[252:0,252:2]", "-Hsp[252:6]", "-a0"}, 0x25);
    EXPECT_EQ(pdState("252:6"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(show("/controllers/0/config/spares"), Json::array());
    EXPECT_EQ(show("/controllers/0/backgroundOps/0/kind"), "clear");
}

// A drive at work is not spun down for removal: the clear or erase runs on, and the drive
// may be prepared once it ends.
TEST_F(RoleDoor, ADriveAtWorkIsNotPreparedForRemoval) {
    init("sas-hdd");
    const std::vector<std::pair<Args, int>> work = {
        {{"-PDClear", "-Start", "-PhysDrv[252:3]", "-a0"}, 0x25},
        {{"-SecureErase", "Start", "Simple", "-PhysDrv[252:3]", "-a0"}, 0x32},
    };
    for (const auto& [start, status] : work) {
        SCOPED_TRACE(start[0]);
        tarnix(start);
        tarnix({"-PdPrpRmv", "-PhysDrv[252:3]", "-a0"}, status);
        EXPECT_EQ(pdState("252:3"), "Unconfigured(good), Spun Up");
        EXPECT_EQ(show("/controllers/0/backgroundOps").size(), 1u);
        run({{"clock", "+86400"}});
        EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());
    }
    tarnix({"-PdPrpRmv", "-PhysDrv[252:3]", "-a0"});
    EXPECT_EQ(pdState("252:3"), "Unconfigured(good), Spun down");
}

// A revertible spare's copy back asks the row rule of the drive in the failed member's slot,
// as a copy by hand does: a drive prepared for removal or a foreign one is not written.
TEST_F(RoleDoor, ARevertibleSparesCopyBackAsksTheRowRule) {
    struct Case {
        const char* name;
        std::vector<Args> slot;  // what stands in 252:0's slot while the spare rebuilds its row
        std::string state;       // 252:0 afterwards
        std::string spare;       // 252:5 afterwards
        std::string foreign;     // -CfgForeign -Scan afterwards
    } cases[] = {
        {"a new drive", {{"drive", "replace", "252:0"}}, "Copyback", "Online, Spun Up", kNoForeign},
        {"a new drive prepared for removal",
         {{"drive", "replace", "252:0"}, {"-PdPrpRmv", "-PhysDrv[252:0]", "-a0"}},
         "Unconfigured(good), Spun down",
         "Online, Spun Up",
         kNoForeign},
        {"a foreign drive",
         {{"drive", "remove", "252:0"}, {"drive", "move", "252:0", "--controller", "1", "--to", "0"}},
         "Unconfigured(good), Spun Up",
         "Online, Spun Up",
         kOneForeign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init("sas-hdd", 2);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"},
             {"-CfgLdAdd", "-r0[252:0]", "-a1"},
             {"drive", "fail", "252:0"}});
        run(c.slot);
        run({{"clock", "+7000"}});
        EXPECT_EQ(pdState("252:0"), c.state);
        EXPECT_EQ(pdState("252:5"), c.spare);
        EXPECT_EQ(scan(), c.foreign);
        if (c.state != "Copyback") {
            EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());
            // By hand the copy is refused with the rule's status.
            tarnix({"-PDCpyBk", "-Start", "-PhysDrv[252:5,252:0]", "-a0"}, 0x32);
        }
    }
}

// A drive leaves its row or role only through the door, and only what still holds it: a
// pulled member leaves no state behind it, a reconstruction removes the row its removed
// drive held, and a joined mirror takes back only the drives still its own.
TEST_F(RoleDoor, ADriveLeavesOnlyTheRowItHolds) {
    // A member pulled while a spare is there: the removal, the virtual drive's state and
    // the spare's rebuild; put back, the drive is as it left.
    init("sas-hdd");
    run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, {"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}});
    quarnsim({"drive", "remove", "252:0"});
    EXPECT_EQ(eventsAfter("Removed: PD 252:0"),
              (std::vector<std::string>{"State change on VD 0 to DEGRADED",
                                        "State change on PD 252:5 from HOT_SPARE to REBUILD",
                                        "Rebuild started on PD 252:5"}));
    quarnsim({"drive", "insert", "252:0"});
    EXPECT_EQ(pdState("252:0"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[13, 9]"));

    // The drive a reconstruction removes, pulled while it runs: its row goes with it.
    init("sas-hdd");
    run({{"-CfgLdAdd", "-r5[252:0,252:1,252:2,252:6]", "-sz100000", "-a0"},
         {"-LDRecon", "-Start", "-r5", "-Rmv", "-PhysDrv[252:6]", "-L0", "-a0"},
         {"clock", "+60"},
         {"drive", "remove", "252:6"},
         {"clock", "+7200"}});
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 9, 10]"));
    EXPECT_EQ(ldState(), "Optimal");
    quarnsim({"drive", "insert", "252:6"});
    EXPECT_EQ(pdState("252:6"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());

    // A split mirror of 252:4, 252:5 and 252:7 (made by hand: the controller breaks none),
    // joined after 252:4 joined another virtual drive and 252:5 became a hot spare.
    init("sas-hdd");
    run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}});
    quarnsim({"set", "/controllers/0/info/breakMirror", "true"});
    quarnsim({"set", "/controllers/0/config/virtualDrives/0/mirror",
              R"({"config":{"arrays":[{"ref":10,"drives":[12,13,15]}],"virtualDrives":[{"targetId":0,"raidLevel":1,)"
              R"("arrays":[10],"name":"m0"}],"spares":[]}})"});
    quarnsim({"set", "/controllers/0/drives/7/state", "24"});
    run({{"-CfgLdAdd", "-r1[252:4,252:6]", "-a0"}, {"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}});
    tarnix({"-LDJoinMirror", "-DataSrc", "0", "-Force", "-L0", "-a0"});
    EXPECT_EQ(pdState("252:4"), "Online, Spun Up");
    EXPECT_EQ(ldState(1), "Optimal");
    EXPECT_EQ(pdState("252:5"), "Hotspare, Spun Up");
    EXPECT_EQ(show("/controllers/0/config/spares/0/deviceId"), 13);
    EXPECT_EQ(pdState("252:7"), "Unconfigured(good), Spun Up");
    const std::vector<std::string> all = events();
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
              (std::vector<std::string>{"Mirror joined", "State change on PD 252:7 from ONLINE to UNCONFIGURED_GOOD"}));
}

// A hot spare serves the row lost first, whichever array the table lists first; within one
// array the same. The drills fail or pull the members a minute apart before the spare comes.
TEST_F(RoleDoor, ASpareTakesTheRowLostFirst) {
    struct Case {
        const char* name;
        std::vector<Args> arrays;
        std::vector<Args> losses;
        std::string rebuilt;  // the row 252:8 takes, as the array's drives read
        int array;
    } cases[] = {
        {"two mirrors, the second degraded first",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"}},
         {{"drive", "fail", "252:3"}, {"clock", "+60"}, {"drive", "fail", "252:1"}},
         "[10, 16]",
         1},
        {"two mirrors, a member of the second pulled first",
         {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}, {"-CfgLdAdd", "-r1[252:2,252:3]", "-a0"}},
         {{"drive", "remove", "252:3"}, {"clock", "+60"}, {"drive", "fail", "252:1"}},
         "[10, 16]",
         1},
        {"a RAID 6, its fourth member lost before its second",
         {{"-CfgLdAdd", "-r6[252:0,252:1,252:2,252:3]", "-a0"}},
         {{"drive", "fail", "252:3"}, {"clock", "+60"}, {"drive", "fail", "252:1"}},
         "[8, 9, 10, 16]",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init("sas-hdd");
        run(c.arrays);
        run(c.losses);
        tarnix({"-PDHSP", "-Set", "-PhysDrv[252:8]", "-a0"});
        EXPECT_EQ(show("/controllers/0/config/arrays/" + std::to_string(c.array) + "/drives"), Json::parse(c.rebuilt));
        EXPECT_EQ(pdState("252:8"), "Rebuild");
    }
}

// A virtual drive whose record names no level is a stripe set, as its records read: one
// member lost loses it.
TEST_F(RoleDoor, AVirtualDriveOfNoLevelIsAStripeSet) {
    init("sas-hdd");
    run({{"-CfgLdAdd", "-r0[252:0,252:1]", "-a0"}});
    Json vd = show("/controllers/0/config/virtualDrives/0");
    vd.erase("raidLevel");
    quarnsim({"set", "/controllers/0/config/virtualDrives/0", vd.dump()});
    quarnsim({"drive", "fail", "252:1"});
    EXPECT_EQ(ldState(), "Offline");
}

}  // namespace
}  // namespace rolesdoor_test
