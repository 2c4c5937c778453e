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
        {"as large as the members", "sas-hdd", {{"-CfgLdAdd", "-r1[252:0,252:2]", "-a0"}}, "-Array0", "4", 0},
        {"larger than the members", "sas-hdd", {{"-CfgLdAdd", "-r5[252:0,252:2,252:4]", "-a0"}}, "-Array0", "1", 0},
        {"a RAID 6", "sas-hdd", {{"-CfgLdAdd", "-r6[252:0,252:2,252:4,252:6]", "-a0"}}, "-Array0", "8", 0},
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

}  // namespace
}  // namespace spares_fit_test
