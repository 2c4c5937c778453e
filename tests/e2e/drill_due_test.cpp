// What is due is asked for at every settle, from the state as it stands: a revertible
// spare's copy back that the table kept off starts once nothing keeps it off, a stale member
// an import brings in waits for its own rebuild, a copy whose destination no longer fits
// ends with the spare keeping its row, and a secure virtual drive asks every drive that will
// hold its data, a copy's destination too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace drill_due_test {
namespace {

using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

const std::string kOnline = "Online, Spun Up";
const std::string kSpare = "Hotspare, Spun Up";
const std::string kGood = "Unconfigured(good), Spun Up";

class Due : public drills::DrillSystem {
protected:
    std::string vdState(int a = 0) {
        return field(tarnix({"-LDInfo", "-L0", "-a" + std::to_string(a)}).out, "State               : ");
    }
};

// The revertible spare 252:2 rebuilt the mirror's row; work the table lets no copy beside
// keeps the copy back off when 252:0 is replaced, and it starts once that work ended.
TEST_F(Due, ACopyBackTheTableRefusedStartsOnceNothingKeepsItOff) {
    struct Case {
        const char* name;
        Args keepsOff;  // empty: nothing
    } const cases[] = {
        {"nothing keeps it off", {}},
        {"a consistency check", {"-LDCC", "-Start", "-force", "-L0", "-a0"}},
        {"an initialisation", {"-LDInit", "-Start", "-L0", "-a0"}},
        {"a reconstruction", {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:5]", "-L0", "-a0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"},
             {"drive", "fail", "252:0"},
             {"clock", "+4000"}});
        if (!c.keepsOff.empty()) tarnix(c.keepsOff);
        quarnsim({"drive", "replace", "252:0"});
        EXPECT_EQ(pdState("252:0"), c.keepsOff.empty() ? "Copyback" : kGood);
        quarnsim({"clock", "+100000"});
        EXPECT_EQ(pdState("252:0"), kOnline);
        EXPECT_EQ(pdState("252:2"), kSpare);
        EXPECT_EQ(eventsAfter("Inserted: PD 252:0").back(), "State change on PD 252:0 from COPYBACK to ONLINE");
    }
}

// The revertible spare 252:2 is lost in the row it rebuilt while a check keeps its copy back
// off: the drive that replaced 252:0 in that row's slot takes the row and rebuilds it; one
// flagged by a S.M.A.R.T alert too, as the last choice, but not beside a clean spare.
TEST_F(Due, ALostSpareGivesItsRowToTheDriveInTheSlotItCameFrom) {
    const Lines rebuilds = {"State change on PD 252:2 from OFFLINE to UNCONFIGURED_BAD",
                            "State change on PD 252:0 from UNCONFIGURED_GOOD to REBUILD",
                            "Rebuild started on PD 252:0"};
    Lines failed = rebuilds;
    failed[0] = "State change on PD 252:2 from FAILED to UNCONFIGURED_BAD";
    struct Case {
        const char* name;
        std::vector<Args> lose;
        Lines logged;  // after the check's abort
        std::string slotAfter, spareAfter;
    } const cases[] = {
        {"the spare fails", {{"drive", "fail", "252:2"}}, failed, kOnline, kGood},
        {"the spare taken offline", {{"-PDOffline", "-PhysDrv[252:2]", "-a0"}}, rebuilds, kOnline, kGood},
        {"the spare fails, the drive in the slot flagged",
         {{"drive", "predict", "252:0"}, {"drive", "fail", "252:2"}},
         failed,
         kOnline,
         kGood},
        {"the spare fails, the drive in the slot flagged, a clean spare",
         {{"drive", "predict", "252:0"}, {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"}, {"drive", "fail", "252:2"}},
         {"State change on PD 252:2 from FAILED to UNCONFIGURED_BAD",
          "State change on PD 252:4 from HOT_SPARE to REBUILD", "Rebuild started on PD 252:4"},
         kGood,
         kOnline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:2]", "-a0"},
             {"drive", "fail", "252:0"},
             {"clock", "+4000"},
             {"-LDCC", "-Start", "-force", "-L0", "-a0"},
             {"drive", "replace", "252:0"}});
        run(c.lose);
        EXPECT_EQ(eventsAfter("VD 0 consistency check aborted"), c.logged);
        quarnsim({"clock", "+100000"});
        EXPECT_EQ(pdState("252:0"), c.slotAfter);
        EXPECT_EQ(pdState("252:4"), c.spareAfter);
        EXPECT_EQ(vdState(), "Optimal");
    }
}

// A stale member (252:0, out first) comes back while automatic rebuild is off: put back by
// hand, or brought in by an import, on its own controller or another; once automatic rebuild
// is on it rebuilds its own row, and a global spare set meanwhile stays a spare.
TEST_F(Due, AStaleMemberAnImportBringsInWaitsForItsOwnRebuild) {
    const std::vector<Args> byHand = {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
                                      {"-AdpAutoRbld", "-Dsbl", "-a0"},
                                      {"drive", "remove", "252:0"},
                                      {"clock", "+60"},
                                      {"drive", "insert", "252:0"}};
    const std::vector<Args> imported = {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
                                        {"drive", "remove", "252:0"},
                                        {"clock", "+60"},
                                        {"drive", "remove", "252:1"},
                                        {"-CfgClr", "-Force", "-a0"},
                                        {"drive", "insert", "252:0"},
                                        {"drive", "insert", "252:1"},
                                        {"-AdpAutoRbld", "-Dsbl", "-a0"},
                                        {"-CfgForeign", "-Import", "-a0"}};
    const std::vector<Args> moved = {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
                                     {"drive", "remove", "252:0", "--controller", "1"},
                                     {"drive", "remove", "252:1", "--controller", "1"},
                                     {"drive", "move", "252:0", "--to", "1"},
                                     {"clock", "+60"},
                                     {"drive", "move", "252:1", "--to", "1"},
                                     {"-AdpAutoRbld", "-Dsbl", "-a1"},
                                     {"-CfgForeign", "-Import", "-a1"}};
    struct Case {
        const char* name;
        const std::vector<Args>* steps;
        int controllers;
        std::string waiting;  // the stale member's state before automatic rebuild is on
        bool spare;
    } const cases[] = {
        {"put back by hand", &byHand, 1, kGood, false},
        {"put back by hand, a spare set", &byHand, 1, kGood, true},
        {"imported", &imported, 1, "Offline", false},
        {"imported, a spare set", &imported, 1, "Offline", true},
        {"imported on another controller", &moved, 2, "Offline", false},
        {"imported on another controller, a spare set", &moved, 2, "Offline", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8, c.controllers);
        run(*c.steps);
        const int a = c.controllers - 1;
        const std::string at = "-a" + std::to_string(a);
        EXPECT_EQ(pdState("252:0", a), c.waiting);
        if (c.spare) tarnix({"-PDHSP", "-Set", "-PhysDrv[252:4]", at});
        tarnix({"-AdpAutoRbld", "-Enbl", at});
        quarnsim({"clock", "+100000"});
        EXPECT_EQ(pdState("252:0", a), kOnline);
        EXPECT_EQ(pdState("252:4", a), c.spare ? kSpare : kGood);
        EXPECT_EQ(vdState(a), "Optimal");
    }
}

// A copy the firmware itself moves onto a drive that becomes flagged by a S.M.A.R.T alert
// ends: the revertible spare keeps the row, the flagged drive is free. An alert on another
// drive lets the copy complete, and so does one on the destination an administrator chose.
TEST_F(Due, ACopyOntoADriveThatBecomesFlaggedEnds) {
    const std::vector<Args> copyBack = {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
                                        {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
                                        {"drive", "fail", "252:0"},
                                        {"clock", "+8000"},
                                        {"drive", "replace", "252:0"},
                                        {"clock", "+1200"}};
    std::vector<Args> smartOn = copyBack;
    smartOn.insert(smartOn.begin() + 2, {"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"});
    const std::vector<Args> byHand = {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
                                      {"-PDCpyBk", "-Start", "-PhysDrv[252:2,252:6]", "-a0"},
                                      {"clock", "+1200"}};
    const Lines ends = {"Predictive failure: PD 252:0", "Copyback aborted on PD 252:0",
                        "State change on PD 252:0 from COPYBACK to UNCONFIGURED_GOOD"};
    struct Case {
        const char* name;
        const std::vector<Args>* steps;
        std::string flagged, destination;
        Lines logged;  // after the copy's start, at once
        // A day later: the destination and the drive the copy came from.
        std::string destinationAfter, sourceSlot, sourceAfter;
    } const cases[] = {
        {"the copy back's destination", &copyBack, "252:0", "252:0", ends, kGood, "252:4", kOnline},
        {"the copy back's destination, S.M.A.R.T copyback on", &smartOn, "252:0", "252:0", ends, kGood, "252:4",
         kOnline},
        {"another drive", &copyBack, "252:6", "252:0", {"Predictive failure: PD 252:6"}, kOnline, "252:4", kSpare},
        {"the destination an administrator chose",
         &byHand,
         "252:6",
         "252:6",
         {"Predictive failure: PD 252:6"},
         kOnline,
         "252:2",
         kGood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(12);
        run(*c.steps);
        ASSERT_EQ(pdState(c.destination), "Copyback");
        quarnsim({"drive", "predict", c.flagged});
        EXPECT_EQ(eventsAfter("Copyback started on PD " + c.destination), c.logged);
        quarnsim({"clock", "+20000"});
        EXPECT_EQ(pdState(c.destination), c.destinationAfter);
        EXPECT_EQ(pdState(c.sourceSlot), c.sourceAfter);
        EXPECT_EQ(vdState(), "Optimal");
    }
}

// -LDMakeSecure asks every drive that will hold the virtual drive's data: beside a copy
// (an administrator's, a S.M.A.R.T copyback's) onto a drive that cannot encrypt it is
// refused, as beside a rebuild; onto one that can, the copy's destination is secured too.
TEST_F(Due, ASecureVirtualDriveAsksACopysDestination) {
    struct Case {
        const char* name;
        std::vector<Args> copy;
        std::string destination;
        int code;
        std::string secured;  // the destination's, a day later
    } const cases[] = {
        {"a copy onto a drive that cannot encrypt",
         {{"-PDCpyBk", "-Start", "-PhysDrv[252:1,252:3]", "-a0"}},
         "252:3",
         0x32,
         "Unsecured"},
        {"a S.M.A.R.T copy onto a spare that cannot encrypt",
         {{"-PDHSP", "-Set", "-PhysDrv[252:3]", "-a0"},
          {"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"},
          {"drive", "predict", "252:0"}},
         "252:3",
         0x32,
         "Unsecured"},
        {"a copy onto a drive that can",
         {{"-PDCpyBk", "-Start", "-PhysDrv[252:1,252:4]", "-a0"}},
         "252:4",
         0,
         "Secured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8, 1, "sas-fde");
        quarnsim({"set", "/controllers/0/drives/3/security/fdeCapable", "false"});
        run({{"-CreateSecurityKey", "-SecurityKey", "Abcdef1!", "-a0"}, {"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"}});
        run(c.copy);
        quarnsim({"clock", "+600"});
        ASSERT_EQ(pdState(c.destination), "Copyback");
        tarnix({"-LDMakeSecure", "-L0", "-a0"}, c.code);
        quarnsim({"clock", "+20000"});
        EXPECT_EQ(pdState(c.destination), kOnline);
        EXPECT_EQ(field(tarnix({"-PDInfo", "-PhysDrv[" + c.destination + "]", "-a0"}).out, "Secured: "), c.secured);
        EXPECT_EQ(field(tarnix({"-LDInfo", "-L0", "-a0"}).out, "Encryption Type     : "), c.code == 0 ? "FDE" : "None");
    }
}

// A running copy whose destination cannot hold a secure virtual drive's data (the state
// edited under it) ends, the source keeping its row; another drive's change lets it run.
TEST_F(Due, ACopyWhoseDestinationCannotEncryptEnds) {
    struct Case {
        const char* name;
        std::string drive;                // the one made unable to encrypt
        Lines logged;                     // after the copy's start
        std::string source, destination;  // a day later
    } const cases[] = {
        {"the destination",
         "4",
         {"Copyback aborted on PD 252:4", "State change on PD 252:4 from COPYBACK to UNCONFIGURED_GOOD"},
         kOnline,
         kGood},
        {"another drive", "5", {}, kGood, kOnline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8, 1, "sas-fde");
        run({{"-CreateSecurityKey", "-SecurityKey", "Abcdef1!", "-a0"},
             {"-CfgLdAdd", "-r1[252:0,252:1]", "FDE", "-a0"},
             {"-PDCpyBk", "-Start", "-PhysDrv[252:1,252:4]", "-a0"},
             {"clock", "+600"},
             {"set", "/controllers/0/drives/" + c.drive + "/security/fdeCapable", "false"},
             // The next request settles.
             {"-AdpAutoRbld", "-Enbl", "-a0"}});
        EXPECT_EQ(eventsAfter("Copyback started on PD 252:4"), c.logged);
        quarnsim({"clock", "+86400"});
        EXPECT_EQ(pdState("252:1"), c.source);
        EXPECT_EQ(pdState("252:4"), c.destination);
    }
}

}  // namespace
}  // namespace drill_due_test
