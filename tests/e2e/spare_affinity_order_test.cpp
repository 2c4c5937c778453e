// The spare with affinity to a lost drive's enclosure takes its row whichever spare
// record comes first: the spares made in both orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"

namespace spare_affinity_order_test {
namespace {

// Twelve drives in each of enclosures 251 and 252 (sas-hdd: 1.09 TB in the even slots,
// 3.6 TB in the odd ones), a mirror in 251.
class SpareAffinityOrder : public drills::DrillSystem {};

TEST_F(SpareAffinityOrder, TheNearSpareTakesTheRowInEitherOrder) {
    const Args global = {"-PDHSP", "-Set", "-PhysDrv[252:4]", "-a0"};
    const struct {
        const char* name;
        Args nearSpare;
        const char* loss;
        std::string rebuilding;
    } rows[] = {
        {"spares of one size", {"-PDHSP", "-Set", "-EnclAffinity", "-PhysDrv[251:4]", "-a0"}, "fail", "251:4"},
        {"the near spare the larger", {"-PDHSP", "-Set", "-EnclAffinity", "-PhysDrv[251:5]", "-a0"}, "remove", "251:5"},
    };
    for (const auto& row : rows) {
        for (bool nearFirst : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (nearFirst ? ", the near spare made first" : ", made second"));
            const RunResult r = runQuarnsim(dir_, {"init", "--enclosures", "2", "--drives", "12", "--direct", "0",
                                                   "--kinds", "sas-hdd"});
            ASSERT_EQ(r.code, 0) << r.err;
            run({{"-CfgLdAdd", "-r1[251:0,251:2]", "-a0"}});
            run({nearFirst ? row.nearSpare : global, nearFirst ? global : row.nearSpare});
            EXPECT_EQ(show("/controllers/0/config/spares/0/affinity"), nearFirst);
            quarnsim({"drive", row.loss, "251:0"});
            EXPECT_EQ(pdState(row.rebuilding), "Rebuild");
            EXPECT_EQ(pdState("252:4"), "Hotspare, Spun Up");
        }
    }
}

}  // namespace
}  // namespace spare_affinity_order_test
