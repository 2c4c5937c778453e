// Two drives carrying one row of an array, brought to a controller in either order: the
// foreign configuration is the one the newer record gives (the drive that took the row after
// its holder left), the older is set aside, whichever comes first. A row taken raises the
// array's number, so the two never tie; a record written by an older build, without the
// number its record was written with, is judged as before.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace foreign_order_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

class Order : public drills::DrillSystem {
protected:
    // The rows of controller `a`'s first foreign configuration by slot ("-" for a missing row).
    std::string rows(int a) {
        const std::string at = "/controllers/" + std::to_string(a);
        const Json drives = show(at + "/drives");
        std::string out;
        for (const Json& id : show(at + "/foreignConfigs/0/config/arrays/0/drives")) {
            std::string name = "-";
            for (const Json& d : drives)
                if (d["deviceId"] == id) name = "252:" + std::to_string(d.value("slot", 0));
            out += (out.empty() ? "" : ",") + name;
        }
        return out;
    }
    std::string foreignState(const std::string& slot, int a) {
        return field(tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a" + std::to_string(a)}).out, "Foreign State: ");
    }
    // -CfgForeign -Preview without its device ids, which follow the order the drives came in.
    std::string preview(int a) {
        const std::string out = tarnix({"-CfgForeign", "-Preview", "-a" + std::to_string(a)}).out;
        std::string kept;
        for (size_t at = 0; at < out.size();) {
            const size_t end = std::min(out.find('\n', at), out.size());
            const std::string line = out.substr(at, end - at);
            if (line.rfind("Device Id: ", 0) != 0) kept += line + "\n";
            at = end + 1;
        }
        return kept;
    }
    struct Shape {
        const char* name;
        std::vector<std::string> init;  // quarnsim init's options
        std::vector<Args> setup;
        std::vector<std::vector<Args>> orders;  // each brings both drives to controller `a`
        int a;
        std::string newer, older;  // slots: the row's newer holder, the one set aside
        std::string rows, state;   // the foreign configuration's rows, its virtual drive's state
    };
    void check(const Shape& s) {
        SCOPED_TRACE(s.name);
        std::vector<std::string> previews;
        for (size_t k = 0; k < s.orders.size(); ++k) {
            SCOPED_TRACE("order " + std::to_string(k));
            Args init = {"init"};
            init.insert(init.end(), s.init.begin(), s.init.end());
            ASSERT_EQ(runQuarnsim(dir_, init).code, 0);
            run(s.setup);
            run(s.orders[k]);
            EXPECT_EQ(scan(s.a), "There are 1 foreign configuration(s) on controller " + std::to_string(s.a) + ".");
            EXPECT_EQ(rows(s.a), s.rows);
            // The holders a record names are its own: the configuration offered names its drives.
            EXPECT_FALSE(
                show("/controllers/" + std::to_string(s.a) + "/foreignConfigs/0/config/arrays/0").contains("holders"));
            EXPECT_EQ(foreignState(s.newer, s.a), "Foreign ");
            EXPECT_EQ(foreignState(s.older, s.a), "None ");
            previews.push_back(preview(s.a));
            EXPECT_EQ(field(previews.back(), "State               : "), s.state);
            EXPECT_EQ(previews.back(), previews.front());
        }
    }
};

const std::vector<std::string> kTwoSsd11 = {"--controllers", "2", "--enclosures", "1",      "--drives", "11",
                                            "--direct",      "0", "--kinds",      "sas-ssd"};
const std::vector<std::string> kTwoHdd4 = {"--controllers", "2", "--enclosures", "1",      "--drives", "4",
                                           "--direct",      "0", "--kinds",      "sas-hdd"};
const std::vector<std::string> kOneHdd8 = {"--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-hdd"};

// A mirror's member leaves for controller 0; its global spare takes the row and, still
// rebuilding, follows. The spare's record names it in the row.
TEST_F(Order, AMembersSpareThatFollowsItHoldsTheRow) {
    check({"a mirror's member and its spare",
           kTwoHdd4,
           {{"-CfgLdAdd", "-r1[252:1,252:2]", "-a1"},
            {"-PDHSP", "-Set", "-PhysDrv[252:0]", "-a1"},
            {"drive", "remove", "252:1", "--controller", "0"},
            {"drive", "remove", "252:0", "--controller", "0"}},
           {{{"drive", "move", "252:1", "--to", "0", "--controller", "1"},
             {"drive", "move", "252:0", "--to", "0", "--controller", "1"}},
            {{"drive", "remove", "252:1", "--controller", "1"},
             {"drive", "move", "252:0", "--to", "0", "--controller", "1"},
             {"drive", "move", "252:1", "--to", "0", "--controller", "1"}}},
           0,
           "252:0",
           "252:1",
           "252:0,-",
           "Offline"});
}

// A RAID 5's member fails and its spare takes the row; the failed drive, made good, takes the
// row back once the spare leaves mid-rebuild, and follows it. Taking the row raised the
// array's number: the drive made good carries the newer record.
TEST_F(Order, ADriveMadeGoodThatTookTheRowBackHoldsIt) {
    check({"a RAID 5's spare and its failed member made good",
           kTwoSsd11,
           {{"-CfgLdAdd", "-r5[252:10,252:6,252:2]", "-a1"},
            {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a1"},
            {"drive", "fail", "252:10", "--controller", "1"},
            {"-PDMakeGood", "-PhysDrv[252:10]", "-a1"},
            {"drive", "remove", "252:4", "--controller", "0"},
            {"drive", "remove", "252:10", "--controller", "0"}},
           {{{"drive", "move", "252:4", "--to", "0", "--controller", "1"},
             {"drive", "move", "252:10", "--to", "0", "--controller", "1"}},
            {{"drive", "remove", "252:4", "--controller", "1"},
             {"drive", "move", "252:10", "--to", "0", "--controller", "1"},
             {"drive", "move", "252:4", "--to", "0", "--controller", "1"}}},
           0,
           "252:10",
           "252:4",
           "252:10,-,-",
           "Offline"});
}

// A mirror's member pulled, its spare pulled while rebuilding the row, the virtual drive
// deleted: put back in either order, the spare, written last, holds the row.
TEST_F(Order, ASparePulledMidRebuildHoldsTheRowOfADeletedMirror) {
    const std::vector<Args> setup = {{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
                                     {"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"},
                                     {"drive", "remove", "252:0"},
                                     {"drive", "remove", "252:6"},
                                     {"-CfgLdDel", "-L0", "-a0"}};
    check({"a deleted mirror's member and its spare",
           kOneHdd8,
           setup,
           {{{"drive", "insert", "252:0"}, {"drive", "insert", "252:6"}},
            {{"drive", "insert", "252:6"}, {"drive", "insert", "252:0"}}},
           0,
           "252:6",
           "252:0",
           "252:6,-",
           "Offline"});
}

// A mirror becoming a RAID 5 of three rows loses a member, whose row the hot spare rebuilds
// in the new layout; the spare pulled, the virtual drive deleted: put back in either order,
// the spare's record, of three rows, is the configuration, and the member is set aside.
TEST_F(Order, ASpareOfANewLayoutHoldsTheRowOfAMemberOfTheOld) {
    check({"a reconstruction's member and its spare",
           {"--enclosures", "1", "--drives", "10", "--direct", "0", "--kinds", "sas-hdd"},
           {{"-PDHSP", "-Set", "-PhysDrv[252:7]", "-a0"},
            {"-CfgLdAdd", "-r1[252:1,252:2]", "-a0"},
            {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:9]", "-L0", "-a0"},
            {"drive", "remove", "252:1"},
            {"clock", "+3600"},
            {"drive", "remove", "252:7"},
            {"-CfgLdDel", "-L0", "-a0"}},
           {{{"drive", "insert", "252:1"}, {"drive", "insert", "252:7"}},
            {{"drive", "insert", "252:7"}, {"drive", "insert", "252:1"}}},
           0,
           "252:7",
           "252:1",
           "252:7,-,-",
           "Offline"});
}

// A reconstruction's added drive moved away mid-way carries its record written with its
// array's number as it leaves, the newest of the two moved: the configuration is its, of
// three rows, with the member that left first in its row.
TEST_F(Order, AReconstructionsAddedDriveCarriesItsArraysNumber) {
    init(8, 2);
    run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         {"-LDRecon", "-Start", "-r5", "-Add", "-PhysDrv[252:2]", "-L0", "-a0"},
         {"clock", "+60"},
         {"drive", "remove", "252:0", "--controller", "1"},
         {"drive", "remove", "252:2", "--controller", "1"},
         {"drive", "move", "252:0", "--to", "1"},
         {"drive", "move", "252:2", "--to", "1"}});
    const Json seq = show("/controllers/0/config/arrays/0/seq");
    Json written;
    for (const Json& d : show("/controllers/1/drives"))
        if (d.value("slot", -1) == 2) written = d["onDisk"]["written"];
    EXPECT_EQ(written, seq);
    EXPECT_EQ(rows(1), "252:0,-,252:2");
}

// A mirror's member leaves for controller 0 and an emergency spare takes its row; a drive
// added by a reconstruction then follows it mid-way. The added drive's record, written last,
// is the configuration (three rows, still reconstructing), and names the spare in the row
// the member left: the member is set aside, whichever of the two comes first.
TEST_F(Order, AnAddedDriveThatLeftLastOutranksAMemberThatLeftFirst) {
    check({"a reconstruction's added drive and a member that left before it began",
           {"--controllers", "2", "--enclosures", "1", "--drives", "8", "--direct", "0", "--kinds", "sas-hdd"},
           {{"-AdpSetProp", "ENABLEEUG", "1", "-a1"},
            {"drive", "fail", "252:1", "--controller", "1"},
            {"-CfgLdAdd", "-r1[252:6,252:7]", "-a1"},
            {"drive", "remove", "252:6", "--controller", "0"},
            {"drive", "remove", "252:1", "--controller", "0"},
            {"drive", "move", "252:6", "--to", "0", "--controller", "1"},
            {"-PDMakeGood", "-PhysDrv[252:1]", "-a1"},
            {"clock", "+3600"},
            {"-LDRecon", "-Start", "-r6", "-Add", "-PhysDrv[252:1]", "-L0", "-a1"},
            {"clock", "+1"}},
           {{{"drive", "move", "252:1", "--to", "0", "--controller", "1"}},
            {{"drive", "remove", "252:6", "--controller", "0"},
             {"drive", "move", "252:1", "--to", "0", "--controller", "1"},
             {"drive", "insert", "252:6", "--controller", "0"}}},
           0,
           "252:1",
           "252:6",
           "-,-,252:1",
           "Offline"});
}

// A drive set aside keeps what it carries, to be the member once the row's holder is gone:
// like a member of the foreign configuration it is given no role (0x32), until the holder
// leaves (it is offered then) or the configuration is cleared (it carries nothing then).
TEST_F(Order, ADriveSetAsideIsGivenNoRole) {
    const std::string kTail = "\n\nExit Code: 0x32\n";
    struct Request {
        Args args;
        std::string refusal;
    };
    const std::vector<Request> requests = {
        {{"-PDHSP", "-Set", "-PhysDrv[252:0]", "-a0"},
         "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-0 as Hot Spare Failed." + kTail},
        {{"-CfgLdAdd", "-r0[252:0]", "-a0"}, "\nAdapter 0: Configure Adapter Failed" + kTail},
        {{"-PDCpyBk", "-Start", "-PhysDrv[252:1,252:0]", "-a0"},
         "Cannot Start Copyback on specified Physical Drive." + kTail},
    };
    struct Case {
        const char* name;
        Args after;  // what follows the refusals
        std::string rows;
        bool offered;
    };
    const Case cases[] = {
        {"its holder pulled", {"drive", "remove", "252:6"}, "252:0,-", true},
        {"the configuration cleared", {"-CfgForeign", "-Clear", "-a0"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"},
             {"drive", "remove", "252:0"},
             {"drive", "remove", "252:6"},
             {"-CfgLdDel", "-L0", "-a0"},
             {"drive", "insert", "252:0"},
             {"drive", "insert", "252:6"},
             {"-CfgLdAdd", "-r1[252:1,252:2]", "-a0"}});
        EXPECT_EQ(foreignState("252:0", 0), "None ");
        for (const Request& r : requests) {
            const std::string out = tarnix(r.args, 0x32).out;
            EXPECT_EQ(out.substr(std::min(out.find('\n') + 1, out.size())), r.refusal) << r.args[0];
        }
        run({c.after});
        EXPECT_EQ(foreignState("252:0", 0), c.offered ? "Foreign " : "None ");
        if (c.offered) {
            EXPECT_EQ(rows(0), c.rows);
            continue;
        }
        EXPECT_EQ(scan(0), "There is no foreign configuration on controller 0.");
        tarnix({"-PDHSP", "-Set", "-PhysDrv[252:0]", "-a0"});
    }
}

// An import writes its array anew, one number past the newest its drives carry; no row
// it gives raises the number again.
TEST_F(Order, AnImportWritesItsArrayOneNumberPastItsDrives) {
    init(8);
    run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
         {"drive", "remove", "252:1"},
         {"drive", "remove", "252:0"},
         {"-CfgLdDel", "-L0", "-a0"}});
    const uint32_t newest = show("/controllers/0/pulledDrives/1/onDisk/seq").get<uint32_t>();
    run({{"drive", "insert", "252:0"}, {"drive", "insert", "252:1"}, {"-CfgForeign", "-Import", "-a0"}});
    EXPECT_EQ(show("/controllers/0/config/arrays/0/seq"), newest + 1);
}

// Records written by an older build carry neither the number they were written with nor
// each row's holder: as before, they tie, and the first drive back holds the row.
TEST_F(Order, RecordsOfAnOlderBuildTieAndTheFirstBackHoldsTheRow) {
    struct Case {
        const char* name;
        std::vector<std::string> order;
        std::string holder, other;
    };
    const Case cases[] = {
        {"the member first", {"252:0", "252:6"}, "252:0", "252:6"},
        {"the spare first", {"252:6", "252:0"}, "252:6", "252:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        init(8);
        run({{"-CfgLdAdd", "-r1[252:0,252:1]", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"},
             {"drive", "remove", "252:0"},
             {"drive", "remove", "252:6"},
             {"-CfgLdDel", "-L0", "-a0"}});
        editState(dir_, [](Json& s) {
            for (Json& d : s["controllers"][0]["pulledDrives"]) {
                d["onDisk"].erase("written");
                for (Json& a : d["onDisk"]["config"]["arrays"]) a.erase("holders");
            }
        });
        for (const std::string& slot : c.order) quarnsim({"drive", "insert", slot});
        EXPECT_EQ(rows(0), c.holder + ",-");
        EXPECT_EQ(foreignState(c.holder, 0), "Foreign ");
        EXPECT_EQ(foreignState(c.other, 0), "None ");
    }
}

}  // namespace
}  // namespace foreign_order_test
