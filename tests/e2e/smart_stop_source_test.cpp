// A stopped S.M.A.R.T copyback serves the alert of the member it copied, named by its
// record's source, and no other drive's: with the source left out of the record every
// alert stands, those of the drives numbered 0 and 1 included. The spare is a spare again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace smart_stop_source_test {
namespace {

using Json = nlohmann::json;

const uint64_t kPoll = 1767603900;  // the first poll of the drives' SMART status

class SmartStop : public drills::DrillSystem {};

TEST_F(SmartStop, ServesTheSourcesAlertAlone) {
    const struct {
        const char* name;
        bool keepSource;
        std::vector<Json> alerts;  // smartCopybackAt of 252:0, 252:6 and 252:7 after the stop
    } rows[] = {
        {"the record names its source", true, {nullptr, kPoll, kPoll}},
        {"the record has no source", false, {kPoll, kPoll, kPoll}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(initSasDisks(dir_).code, 0);
        // Slots 6 and 7 carry device ids 1 and 0.
        quarnsim({"set", "/controllers/0/drives/6/deviceId", "1"});
        quarnsim({"set", "/controllers/0/drives/7/deviceId", "0"});
        run({{"-CfgLdAdd", "-r5[252:0,252:6,252:7]", "-a0"},
             {"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"},
             {"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"},
             {"drive", "predict", "252:0"},
             {"drive", "predict", "252:6"},
             {"drive", "predict", "252:7"},
             {"clock", "+300"}});
        ASSERT_EQ(show("/controllers/0/backgroundOps/0/source"), 8);
        if (!row.keepSource) editState(dir_, [](Json& s) { s["controllers"][0]["backgroundOps"][0].erase("source"); });
        tarnix({"-PdCpyBk", "-Stop", "-PhysDrv[252:5]", "-a0"});
        const Json drives = show("/controllers/0/drives");
        std::vector<Json> alerts;
        for (int slot : {0, 6, 7}) alerts.push_back(drives[slot].value("smartCopybackAt", Json()));
        EXPECT_EQ(alerts, row.alerts);
        EXPECT_EQ(eventsAfter("Copyback started on PD 252:5"),
                  (std::vector<std::string>{"Copyback stopped on PD 252:5",
                                            "State change on PD 252:5 from COPYBACK to HOT_SPARE"}));
    }
}

}  // namespace
}  // namespace smart_stop_source_test
