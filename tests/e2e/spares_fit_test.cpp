// Spares that fit: a dedicated spare is made only for arrays it could serve, and a lost
// row takes the spare that fits it best.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace spares_fit_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

// Twelve drives in enclosure 252: of kind sas-hdd, 1.09 TB in the even slots and 3.6 TB in
// the odd ones; of kind mix, the default system's mixture (slot 5 a 3.6 TB SATA disk, slots
// 4 and 10 3.6 TB SAS disks).
class SparesFit : public drills::DrillSystem {
protected:
    void init(const std::string& kinds, int drives = 12, int enclosures = 1) {
        const RunResult r = runQuarnsim(dir_, {"init", "--enclosures", std::to_string(enclosures), "--drives",
                                               std::to_string(drives), "--direct", "0", "--kinds", kinds});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    static std::string hotSpareLine(const std::string& slot, const char* result) {
        return "Adapter: 0: Set Physical Drive at EnclId-252 SlotId-" + slot + " as Hot Spare " + result + ".\n";
    }
};

// A dedicated spare that could never serve its array is refused when it is made, with the
// row rule's status; the spare list and the drive stay as they were.
TEST_F(SparesFit, ADedicatedSpareMustBeAbleToServeItsArrays) {
    const struct {
        const char* name;
        const char* kinds;
        std::vector<Args> arrays;
        std::string arrayList;
        std::string slot;
        int code;
    } rows[] = {
        {"smaller than the members", "sas-hdd", {{"-CfgLdAdd", "-r1[252:1,252:3]", "-a0"}}, "-Array0", "0", 0x0D},
        {"a kind that does not mix", "mix", {{"-CfgLdAdd", "-r1[252:4,252:10]", "-a0"}}, "-Array0", "5", 0x03},
        {"an array without redundancy", "sas-hdd", {{"-CfgLdAdd", "-r0[252:1]", "-a0"}}, "-Array0", "3", 0x03},
        {"one of two arrays it cannot serve",
         "sas-hdd",
         {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"}, {"-CfgLdAdd", "-r1[252:1,252:3]", "-a0"}},
         "-Array0,1",
         "4",
         0x0D},
        {"as large as the row but smaller than the span's members",
         "sas-hdd",
         {{"-CfgSpanAdd", "-r10", "-Array0[252:0,252:2]", "-Array1[252:1,252:3]", "-a0"}},
         "-Array1",
         "4",
         0x0D},
        {"as large as the other span's members",
         "sas-hdd",
         {{"-CfgSpanAdd", "-r10", "-Array0[252:0,252:2]", "-Array1[252:1,252:3]", "-a0"}},
         "-Array0",
         "4",
         0},
        {"as large as the members", "sas-hdd", {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"}}, "-Array0", "4", 0},
        {"larger than the members", "sas-hdd", {{"-CfgLdAdd", "-r5[252:0,252:2,252:4]", "-a0"}}, "-Array0", "1", 0},
        {"a RAID 6", "sas-hdd", {{"-CfgLdAdd", "-r6[252:0,252:2,252:4,252:6]", "-a0"}}, "-Array0", "8", 0},
        {"a mirror of four drives",
         "sas-hdd",
         {{"-CfgLdAdd", "-r1[252:0,252:2,252:4,252:6]", "-a0"}},
         "-Array0",
         "8",
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        init(row.kinds);
        for (const Args& a : row.arrays) tarnix(a);
        const Json spares = show("/controllers/0/config/spares");
        const RunResult r = tarnix({"-PDHSP", "-Set", "-Dedicated", row.arrayList, "-PhysDrv[252:" + row.slot + "]",
                                    "-a0"},
                                   row.code);
        // The scanner echoes the separators of the number list.
        const std::string echo(static_cast<size_t>(std::count(row.arrayList.begin(), row.arrayList.end(), ',')), ',');
        EXPECT_EQ(r.out, echo + "\r                                     \n" +
                             hotSpareLine(row.slot, row.code ? "Failed" : "Success") + exitCodeLine(row.code));
        if (row.code) {
            EXPECT_EQ(show("/controllers/0/config/spares"), spares);
            EXPECT_EQ(pdState("252:" + row.slot), "Unconfigured(good), Spun Up");
        } else {
            EXPECT_EQ(pdState("252:" + row.slot), "Hotspare, Spun Up");
        }
    }
    // A global spare may be smaller than some arrays: it serves those it fits.
    init("sas-hdd");
    tarnix({"-CfgLdAdd", "-r1[252:1,252:3]", "-a0"});
    EXPECT_EQ(tarnix({"-PDHSP", "-Set", "-PhysDrv[252:0]", "-a0"}).out,
              "\r                                     \n" + hotSpareLine("0", "Success") + exitCodeLine(0));
}

// A lost row takes, among the spares that may take it, the one that fits it best: a
// dedicated spare before a global one, then one with affinity to the lost drive's
// enclosure, then the smallest; an emergency spare the smallest that fits.
TEST_F(SparesFit, ALostRowTakesTheSpareThatFitsItBest) {
    const struct {
        const char* name;
        const char* kinds;
        int drives, enclosures;
        std::vector<Args> steps;              // tool commands, or quarnsim's ("drive ...")
        std::vector<std::string> rebuilding;  // the drives rebuilding afterwards, in slot order
    } rows[] = {
        {"the smaller spare for the smaller mirror",
         "sas-hdd",
         12,
         1,
         {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
          {"-CfgLdAdd", "-r1[252:3,252:5]", "-a0"},
          {"-PDHSP", "-Set", "-PhysDrv[252:1]", "-a0"},
          {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
          {"drive", "fail", "252:0"},
          {"drive", "fail", "252:3"}},
         {"252:1", "252:4"}},
        {"a dedicated spare before a smaller global one",
         "sas-hdd",
         12,
         1,
         {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
          {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
          {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:1]", "-a0"},
          {"drive", "fail", "252:0"}},
         {"252:1"}},
        {"the spare with affinity to the lost drive's enclosure",
         "sas-hdd",
         12,
         2,
         {{"-CfgLdAdd", "-r1[251:0,251:2]", "-a0"},
          {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
          {"-PDHSP", "-Set", "-EnclAffinity", "-PhysDrv[251:4]", "-a0"},
          {"drive", "fail", "251:0"}},
         {"251:4"}},
        {"affinity before size",
         "sas-hdd",
         12,
         2,
         {{"-CfgLdAdd", "-r1[251:0,251:2]", "-a0"},
          {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
          {"-PDHSP", "-Set", "-EnclAffinity", "-PhysDrv[251:5]", "-a0"},
          {"drive", "remove", "251:0"}},
         {"251:5"}},
        {"an emergency spare of the members' size",
         "mix",
         18,
         1,
         {{"-CfgLdAdd", "-r1[252:0,252:6]", "-a0"},
          {"-AdpSetProp", "ENABLEEUG", "1", "-a0"},
          {"drive", "fail", "252:0"}},
         {"252:12"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        init(row.kinds, row.drives, row.enclosures);
        run(row.steps);
        std::vector<std::string> rebuilding;
        for (int e : {251, 252})
            for (int slot = 0; slot < row.drives; ++slot) {
                const std::string at = std::to_string(e) + ":" + std::to_string(slot);
                if (row.enclosures == 1 && e == 251) continue;
                if (pdState(at) == "Rebuild") rebuilding.push_back(at);
            }
        EXPECT_EQ(rebuilding, row.rebuilding);
    }
}

// A spare record that does not say it has affinity (a state written by hand) has none: the
// smaller spare of the other enclosure takes the row before the larger one beside it.
TEST_F(SparesFit, ASpareWithoutAffinityOnRecordHasNone) {
    init("sas-hdd", 12, 2);
    run({{"-CfgLdAdd", "-r1[251:0,251:2]", "-a0"},
         {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"},
         {"-PDHSP", "-Set", "-PhysDrv[251:5]", "-a0"}});
    Json spares = show("/controllers/0/config/spares");
    ASSERT_EQ(spares.size(), 2u);
    for (Json& s : spares) s.erase("affinity");
    quarnsim({"set", "/controllers/0/config/spares", spares.dump()});
    run({{"drive", "fail", "251:0"}});
    EXPECT_EQ(pdState("252:4"), "Rebuild");
    EXPECT_EQ(pdState("251:5"), "Hotspare, Spun Up");
}

// Spares take the lost rows in the order they were lost, whatever the order of the arrays
// or the rows: a mirror lost a minute before another, the row of a RAID 6 lost first.
TEST_F(SparesFit, SparesTakeTheRowLostFirst) {
    const struct {
        const char* name;
        std::vector<Args> steps;
        std::vector<Json> rows;  // each array's rows after one spare, then after a second
    } rows[] = {
        {"two mirrors",
         {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
          {"-CfgLdAdd", "-r1[252:4,252:6]", "-a0"},
          {"drive", "fail", "252:6"},
          {"clock", "+60"},
          {"drive", "fail", "252:2"}},
         {Json::parse("[[8, 10], [12, 16]]"), Json::parse("[[8, 17], [12, 16]]")}},
        {"one RAID 6",
         {{"-CfgLdAdd", "-r6[252:0,252:2,252:4,252:6]", "-a0"},
          {"drive", "fail", "252:4"},
          {"clock", "+60"},
          {"drive", "fail", "252:0"}},
         {Json::parse("[[8, 10, 16, 14]]"), Json::parse("[[17, 10, 16, 14]]")}},
        {"a row pulled, then one failed",
         {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
          {"-CfgLdAdd", "-r1[252:4,252:6]", "-a0"},
          {"drive", "remove", "252:4"},
          {"clock", "+60"},
          {"drive", "fail", "252:0"}},
         {Json::parse("[[8, 10], [16, 14]]"), Json::parse("[[17, 10], [16, 14]]")}},
        {"a row failed, then one pulled",
         {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"},
          {"-CfgLdAdd", "-r1[252:4,252:6]", "-a0"},
          {"drive", "fail", "252:0"},
          {"clock", "+60"},
          {"drive", "remove", "252:4"}},
         {Json::parse("[[16, 10], [65535, 14]]"), Json::parse("[[16, 10], [17, 14]]")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        init("sas-hdd");
        run(row.steps);
        for (size_t k = 0; k < row.rows.size(); ++k) {
            tarnix({"-PDHSP", "-Set", k == 0 ? "-PhysDrv[252:8]" : "-PhysDrv[252:9]", "-a0"});
            Json arrays = Json::array();
            for (const Json& a : show("/controllers/0/config/arrays")) arrays.push_back(a["drives"]);
            EXPECT_EQ(arrays, row.rows[k]) << k;
        }
    }
}

}  // namespace
}  // namespace spares_fit_test
