// Copyback on a SMART error: a member's predictive failure (`quarnsim drive predict`) is
// copied onto a hot spare on the virtual clock, which then takes the member's row.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "tests/e2e/drill_fixture.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/simedit.h"

namespace drill_smart_test {
namespace {

using Json = nlohmann::json;
using Args = std::vector<std::string>;

const uint64_t kStart = 1767603600;  // the simulated system's start

// Eight SAS disks in slots 0 to 7 of enclosure 252 (device ids 8 to 15), a RAID 5 of the
// first three; the patrol read and the learn schedule off, so that the log holds what
// the drills do.
class Smart : public drills::DrillSystem {
protected:
    void SetUp() override {
        ASSERT_EQ(initSasDisks(dir_).code, 0);
        tarnix({"-CfgLdAdd", "-r5[252:0,252:1,252:2]", "-a0"});
        quarnsim({"set", "/controllers/0/patrolRead/mode", "2"});
        quarnsim({"set", "/controllers/0/battery/autoLearnMode", "1"});
    }
    void clock(int seconds) { quarnsim({"clock", "+" + std::to_string(seconds)}); }
    void smartCopyback() { tarnix({"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"}); }
    void globalSpare(const std::string& slot) { tarnix({"-PDHSP", "-Set", "-PhysDrv[" + slot + "]", "-a0"}); }
    // The drive events logged since the predictive failure, each "SECONDS DESCRIPTION".
    std::vector<std::string> afterAlert() {
        std::vector<std::string> lines;
        bool seen = false;
        for (const Json& e : show("/controllers/0/events/log")) {
            const std::string text = e["description"].get<std::string>();
            if (seen) lines.push_back(std::to_string(e["time"].get<uint64_t>() - kStart) + " " + text);
            seen = seen || text.find("Predictive failure") == 0;
        }
        return lines;
    }
    std::string field(const std::string& slot, const std::string& label) {
        const std::string out = tarnix({"-PDInfo", "-PhysDrv[" + slot + "]", "-a0"}).out;
        const size_t at = out.find(label);
        return at == std::string::npos ? "" : out.substr(at + label.size(), out.find('\n', at) - at - label.size());
    }
    std::string pdState(const std::string& slot) { return field(slot, "Firmware state: "); }
    std::string progress(const std::string& slot) {
        const std::string out = tarnix({"-PdCpyBk", "-ShowProg", "-PhysDrv[" + slot + "]", "-a0"}).out;
        return out.substr(out.find('\n') + 1, out.find('\n', out.find('\n') + 1) - out.find('\n') - 1);
    }
};

// The drill of the issue: the poll after the alert starts the copyback onto the global
// spare; when it completes the spare holds the member's row and the member leaves.
TEST_F(Smart, TheMemberIsCopiedOntoTheSpareOnTheClock) {
    globalSpare("252:5");
    smartCopyback();
    quarnsim({"drive", "predict", "252:0"});
    clock(299);
    EXPECT_EQ(progress("252:5"), "Physical Drive is not in Copyback state.");
    EXPECT_EQ(pdState("252:5"), "Hotspare, Spun Up");
    EXPECT_EQ(afterAlert(), std::vector<std::string>{});
    clock(1);
    EXPECT_EQ(progress("252:5"), "Copyback Progress on Device at Enclosure 252, Slot 5 Completed 0% in 0 Minutes.");
    EXPECT_EQ(show("/controllers/0/config/spares"), Json::array());
    clock(1800);
    EXPECT_EQ(progress("252:5"), "Copyback Progress on Device at Enclosure 252, Slot 5 Completed 49% in 30 Minutes.");
    clock(1800);
    EXPECT_EQ(afterAlert(),
              (std::vector<std::string>{"300 State change on PD 252:5 from HOT_SPARE to COPYBACK",
                                        "300 Copyback started on PD 252:5", "3900 Copyback complete on PD 252:5",
                                        "3900 State change on PD 252:0 from ONLINE to UNCONFIGURED_GOOD",
                                        "3900 State change on PD 252:5 from COPYBACK to ONLINE"}));
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[13, 9, 10]"));
    EXPECT_EQ(pdState("252:5"), "Online, Spun Up");
    EXPECT_EQ(pdState("252:0"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(field("252:0", "Drive has flagged a S.M.A.R.T alert : "), "Yes");
    const std::string ld = tarnix({"-LDInfo", "-L0", "-a0"}).out;
    EXPECT_NE(ld.find("State               : Optimal\n"), std::string::npos) << ld;
    // One copyback for an alert.
    clock(86400);
    EXPECT_EQ(afterAlert().size(), 5u);
    EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());
}

// What keeps a copyback from starting: after two hours nothing was copied, the spare is
// still one and the array unchanged.
TEST_F(Smart, NoCopybackWithout) {
    const struct {
        const char* name;
        std::vector<Args> before;  // tool commands before the alert
        std::vector<Args> sets;    // quarnsim set, before the alert
        std::string slot;          // the drive with the alert
        std::vector<Args> after;   // tool commands after it
    } rows[] = {
        {"copyback on SMART error off", {}, {}, "252:0", {}},
        {"copyback disabled", {{"-AdpSetProp", "CopyBackDsbl", "1", "-a0"}}, {}, "252:0", {}},
        {"only the SSD setting on", {{"-AdpSetProp", "SSDSMARTCpyBkEnbl", "1", "-a0"}}, {}, "252:0", {}},
        {"the setting off before the poll",
         {{"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"}},
         {},
         "252:0",
         {{"-AdpSetProp", "SMARTCpyBkEnbl", "0", "-a0"}}},
        {"a spare too small",
         {{"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"}},
         {{"/controllers/0/drives/5/coercedBlocks", "1000"}},
         "252:0",
         {}},
        {"a spare of other media",
         {{"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"}},
         {{"/controllers/0/drives/5/media", "SSD"}},
         "252:0",
         {}},
        {"a drive of no array", {{"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"}}, {}, "252:6", {}},
        {"the spare's own alert", {{"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"}}, {}, "252:5", {}},
        {"a spare dedicated to another array",
         {{"-AdpSetProp", "SMARTCpyBkEnbl", "1", "-a0"},
          {"-PDHSP", "-Rmv", "-PhysDrv[252:5]", "-a0"},
          {"-CfgLdAdd", "-r1[252:3,252:4]", "-a0"},
          {"-PDHSP", "-Set", "-Dedicated", "-Array1", "-PhysDrv[252:5]", "-a0"}},
         {},
         "252:0",
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        globalSpare("252:5");
        for (const Args& a : row.before) tarnix(a);
        for (const Args& s : row.sets) quarnsim({"set", s[0], s[1]});
        const Json spares = show("/controllers/0/config/spares");
        const Json arrays = show("/controllers/0/config/arrays");
        quarnsim({"drive", "predict", row.slot});
        for (const Args& a : row.after) tarnix(a);
        clock(7200);
        for (const std::string& e : afterAlert()) EXPECT_EQ(e.find("Copyback started"), std::string::npos) << e;
        EXPECT_EQ(show("/controllers/0/config/spares"), spares);
        EXPECT_EQ(show("/controllers/0/config/arrays"), arrays);
        EXPECT_EQ(show("/controllers/0/backgroundOps"), Json::array());
    }
}

// Which spare takes the copy, and when.
TEST_F(Smart, TheSpareAndTheMoment) {
    const struct {
        const char* name;
        std::vector<Args> before;
        std::vector<Args> sets;
        std::string destination;
        int at;             // seconds after the alert
        bool smart = true;  // SMARTCpyBkEnbl on
    } rows[] = {
        {"a dedicated spare before a global one",
         {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"},
          {"-PDHSP", "-Set", "-Dedicated", "-Array0", "-PhysDrv[252:6]", "-a0"}},
         {},
         "252:6",
         300},
        {"a global spare that fits after one too small",
         {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}, {"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"}},
         {{"/controllers/0/drives/5/coercedBlocks", "1000"}},
         "252:6",
         300},
        {"the smaller of two spares that fit",
         {{"-PDHSP", "-Set", "-PhysDrv[252:6]", "-a0"}, {"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}},
         {{"/controllers/0/drives/6/coercedBlocks", "3000000"}},
         "252:5",
         300},
        {"the poll interval",
         {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}, {"-AdpSetProp", "PredFailPollInterval", "60", "-a0"}},
         {},
         "252:5",
         60},
        {"solid-state drives and their setting",
         {{"-PDHSP", "-Set", "-PhysDrv[252:5]", "-a0"}, {"-AdpSetProp", "SSDSMARTCpyBkEnbl", "1", "-a0"}},
         {{"/controllers/0/drives/0/media", "SSD"},
          {"/controllers/0/drives/1/media", "SSD"},
          {"/controllers/0/drives/2/media", "SSD"},
          {"/controllers/0/drives/5/media", "SSD"}},
         "252:5",
         300,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        if (row.smart) smartCopyback();
        for (const Args& a : row.before) tarnix(a);
        for (const Args& s : row.sets) quarnsim({"set", s[0], s[1]});
        quarnsim({"drive", "predict", "252:0"});
        clock(row.at - 1);
        EXPECT_EQ(afterAlert(), std::vector<std::string>{});
        clock(1);
        EXPECT_EQ(afterAlert(),
                  (std::vector<std::string>{std::to_string(row.at) + " State change on PD " + row.destination +
                                                " from HOT_SPARE to COPYBACK",
                                            std::to_string(row.at) + " Copyback started on PD " + row.destination}));
    }
}

// A spare that comes after the poll is taken at the clock's next move; a copyback stopped
// is not started again, and its destination is the hot spare it was.
TEST_F(Smart, ALateSpareAndAStoppedCopyback) {
    smartCopyback();
    quarnsim({"drive", "predict", "252:0"});
    clock(600);
    EXPECT_EQ(afterAlert(), std::vector<std::string>{});
    globalSpare("252:5");
    clock(1);
    EXPECT_EQ(afterAlert(),
              (std::vector<std::string>{"600 State change on PD 252:5 from UNCONFIGURED_GOOD to HOT_SPARE",
                                        "600 Hot spare created",
                                        "600 State change on PD 252:5 from HOT_SPARE to COPYBACK",
                                        "600 Copyback started on PD 252:5"}));
    tarnix({"-PdCpyBk", "-Stop", "-PhysDrv[252:5]", "-a0"});
    globalSpare("252:6");
    clock(7200);
    EXPECT_EQ(afterAlert(),
              (std::vector<std::string>{
                  "600 State change on PD 252:5 from UNCONFIGURED_GOOD to HOT_SPARE", "600 Hot spare created",
                  "600 State change on PD 252:5 from HOT_SPARE to COPYBACK", "600 Copyback started on PD 252:5",
                  "601 Copyback stopped on PD 252:5", "601 State change on PD 252:5 from COPYBACK to HOT_SPARE",
                  "601 State change on PD 252:6 from UNCONFIGURED_GOOD to HOT_SPARE", "601 Hot spare created"}));
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 9, 10]"));
}

// A forced clear under the copy: the copyback is aborted, its destination is the hot spare
// it was, and then leaves with the other spares and the members.
TEST_F(Smart, AClearUnderTheCopyFreesTheSpareItGaveBack) {
    smartCopyback();
    globalSpare("252:5");
    quarnsim({"drive", "predict", "252:0"});
    clock(600);
    EXPECT_EQ(tarnix({"-CfgClr", "-Force", "-a0"}).code, 0);
    EXPECT_EQ(afterAlert(),
              (std::vector<std::string>{"300 State change on PD 252:5 from HOT_SPARE to COPYBACK",
                                        "300 Copyback started on PD 252:5", "600 Copyback aborted on PD 252:5",
                                        "600 State change on PD 252:5 from COPYBACK to HOT_SPARE",
                                        "600 Configuration cleared",
                                        "600 State change on PD 252:5 from HOT_SPARE to UNCONFIGURED_GOOD",
                                        "600 State change on PD 252:0 from ONLINE to UNCONFIGURED_GOOD",
                                        "600 State change on PD 252:1 from ONLINE to UNCONFIGURED_GOOD",
                                        "600 State change on PD 252:2 from ONLINE to UNCONFIGURED_GOOD"}));
    EXPECT_EQ(pdState("252:5"), "Unconfigured(good), Spun Up");
    EXPECT_EQ(show("/controllers/0/config/spares"), Json::array());
}

// The alert stands until it is served: a copyback whose destination is pulled or fails
// leaves the member with its alert, and the clock's next move copies it onto the other
// spare; once that copy completes the alert is served and nothing more is copied.
TEST_F(Smart, TheAlertStandsUntilACopyCompletes) {
    const struct {
        const char* name;
        Args drill;
        std::vector<std::string> ended;  // the events of the failed copy's end
    } rows[] = {
        {"the destination pulled",
         {"drive", "remove", "252:5"},
         {"400 Removed: PD 252:5", "400 Copyback failed on PD 252:5"}},
        {"the destination failed",
         {"drive", "fail", "252:5"},
         {"400 Copyback failed on PD 252:5", "400 State change on PD 252:5 from COPYBACK to UNCONFIGURED_BAD"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        globalSpare("252:5");
        globalSpare("252:6");
        smartCopyback();
        quarnsim({"drive", "predict", "252:0"});
        clock(400);
        quarnsim(row.drill);
        std::vector<std::string> expected = {"300 State change on PD 252:5 from HOT_SPARE to COPYBACK",
                                             "300 Copyback started on PD 252:5"};
        expected.insert(expected.end(), row.ended.begin(), row.ended.end());
        EXPECT_EQ(afterAlert(), expected);
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 9, 10]"));
        EXPECT_EQ(field("252:0", "Predictive Failure Count: "), "1");
        clock(1);
        expected.push_back("400 State change on PD 252:6 from HOT_SPARE to COPYBACK");
        expected.push_back("400 Copyback started on PD 252:6");
        EXPECT_EQ(afterAlert(), expected);
        clock(3600);
        expected.push_back("4000 Copyback complete on PD 252:6");
        expected.push_back("4000 State change on PD 252:0 from ONLINE to UNCONFIGURED_GOOD");
        expected.push_back("4000 State change on PD 252:6 from COPYBACK to ONLINE");
        EXPECT_EQ(afterAlert(), expected);
        EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[14, 9, 10]"));
        // Served: the former member, a free drive with its count shown, takes no further copy.
        globalSpare("252:7");
        tarnix({"-CfgLdAdd", "-r1[252:0,252:3]", "-a0"});
        clock(7200);
        expected.push_back("4001 State change on PD 252:7 from UNCONFIGURED_GOOD to HOT_SPARE");
        expected.push_back("4001 Hot spare created");
        expected.push_back("4001 State change on PD 252:0 from UNCONFIGURED_GOOD to ONLINE");
        expected.push_back("4001 State change on PD 252:3 from UNCONFIGURED_GOOD to ONLINE");
        expected.push_back("4001 Created VD");
        EXPECT_EQ(afterAlert(), expected);
        EXPECT_EQ(pdState("252:7"), "Hotspare, Spun Up");
    }
}

// Two alerts of one poll: the members are copied in their order in the drive list, each
// onto the first spare left.
TEST_F(Smart, TwoAlertsOfOnePoll) {
    globalSpare("252:5");
    globalSpare("252:6");
    smartCopyback();
    quarnsim({"drive", "predict", "252:1"});
    quarnsim({"drive", "predict", "252:0"});
    clock(300);
    EXPECT_EQ(afterAlert(), (std::vector<std::string>{"0 Predictive failure: PD 252:0",
                                                      "300 State change on PD 252:5 from HOT_SPARE to COPYBACK",
                                                      "300 Copyback started on PD 252:5",
                                                      "300 State change on PD 252:6 from HOT_SPARE to COPYBACK",
                                                      "300 Copyback started on PD 252:6"}));
    clock(3600);
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[13, 14, 10]"));
}

// A new drive in the slot of a member with an alert has none of its own: it rebuilds the
// row and stays there when a spare comes.
TEST_F(Smart, ANewDriveInTheSlotHasNoAlert) {
    smartCopyback();
    quarnsim({"drive", "predict", "252:0"});
    quarnsim({"drive", "replace", "252:0"});
    clock(3600);
    EXPECT_EQ(pdState("252:0"), "Online, Spun Up");
    globalSpare("252:5");
    clock(7200);
    for (const std::string& e : afterAlert()) EXPECT_EQ(e.find("Copyback started"), std::string::npos) << e;
    EXPECT_EQ(show("/controllers/0/config/arrays/0/drives"), Json::parse("[8, 9, 10]"));
    EXPECT_EQ(pdState("252:5"), "Hotspare, Spun Up");
}

}  // namespace
}  // namespace drill_smart_test
