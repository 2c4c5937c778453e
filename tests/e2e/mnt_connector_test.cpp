// Connector mode commands end to end: the modes shown, the modes set and kept by the
// simulator, and the refusals of the tool and the controller.
#include <algorithm>

#include "tests/e2e/mnt_fixture.h"

namespace mnt_connector_test {

namespace {

using mnt::Case;
using mnt::kRefused;

// Checks the commands that show and set connector modes, with expected texts put together from the
// shared pieces below. The fixture starts each test with two connectors in mode 1, and its own
// runCases() allows for commas the tool echoes. Tests compare the display with the stored modes
// and, where it matters, with the requests sent, to show that a failed or refused set changes
// nothing.
const std::string kCount2 = "Adapter 0: Total Connector Count is 2\n";
const std::string kSetOk =
    "Adapter 0: Set Connector Mode successful.\nPlease reboot the system for the changes to take effect\n";
const std::string kSetFailed = "Adapter 0: Failed to Set Connector Mode.\n";

// Full display for both connectors, in ascending order as -ConnectorAll prints it.
std::string modes(const std::string& m0, const std::string& m1) {
    return kCount2 + "Adapter 0: Connector 0 Mode " + m0 + "\nAdapter 0: Connector 1 Mode " + m1 + "\n";
}

class ConnectorMode : public mnt::MntTest {
protected:
    void SetUp() override {
        mnt::MntTest::SetUp();
        // Both start as Internal, so a set to External or Auto is a visible change.
        setConnectors(1, 1);
    }
    // Replaces the whole connector list, dropping earlier modes. As the displays in the tests
    // show, 0 is Not Settable, 1 Internal, 2 External and 3 Auto.
    void setConnectors(int m0, int m1) {
        edit([&](nlohmann::json& s) {
            s["controllers"][0]["connectors"] = {{{"name", "Port 0 - 3"}, {"kind", 2}, {"mode", m0}},
                                                 {{"name", "Port 4 - 7"}, {"kind", 2}, {"mode", m1}}};
        });
    }
    // As the base's, but the scanner echoes each comma of a number list first.
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Refused lines go to the base unchanged, since their expected output has no echoed
            // commas, and one by one to keep the order of the cases.
            if (c.code == kRefused) {
                mnt::MntTest::runCases({c});
                continue;
            }
            std::string echo;
            // Counts commas over all arguments: "-Connector0,5,1" gives ",,", which is expected
            // ahead of everything else the command prints. Lines without a list give an empty
            // echo.
            for (const std::string& a : c.args) echo += std::string(std::count(a.begin(), a.end(), ','), ',');
            RunResult r = run(c.args);
            EXPECT_EQ(echo + mnt::screen(c.out, c.code), r.out) << c.name;
            EXPECT_EQ(c.code, r.code) << c.name;
        }
    }
    // Modes as the simulator holds them, in connector order, so that a test need not rely on the
    // display command to judge a set.
    nlohmann::json storedModes() {
        nlohmann::json out = nlohmann::json::array();
        const nlohmann::json c = controller();
        for (const auto& k : c["connectors"]) out.push_back(k["mode"]);
        return out;
    }
};

// The simulated controller has two connectors, both internal.
TEST_F(ConnectorMode, GetAndSetThroughTheDisplay) {
    // Each set is followed by a display that proves it. In "0,5,1" connector 0 is shown, 5 fails
    // and 1 is not reached, so a list can give partial output and still exit with 1. Setting is
    // stricter: "0,5" leaves connector 0 as it was. The lowercase case shows that options match in
    // any letter case.
    runCases({
        {"all", {"-AdpGetConnectorMode", "-ConnectorAll", "-a0"}, modes("Internal", "Internal"), 0},
        {"one", {"-AdpGetConnectorMode", "-Connector1", "-a0"}, kCount2 + "Adapter 0: Connector 1 Mode Internal\n", 0},
        {"list order kept",
         {"-AdpGetConnectorMode", "-Connector1,0", "-a0"},
         kCount2 + "Adapter 0: Connector 1 Mode Internal\nAdapter 0: Connector 0 Mode Internal\n",
         0},
        {"past the count",
         {"-AdpGetConnectorMode", "-Connector5", "-a0"},
         kCount2 + "Adapter 0: Failed to Get Connector Mode. \n",
         1},
        {"stops at the first failure",
         {"-AdpGetConnectorMode", "-Connector0,5,1", "-a0"},
         kCount2 + "Adapter 0: Connector 0 Mode Internal\nAdapter 0: Failed to Get Connector Mode. \n",
         1},
        {"set both external", {"-AdpSetConnectorMode", "-External", "-Connector0,1", "-a0"}, kCount2 + kSetOk, 0},
        {"shown external", {"-AdpGetConnectorMode", "-ConnectorAll", "-a0"}, modes("External", "External"), 0},
        {"set one auto", {"-adpsetconnectormode", "-auto", "-connector1", "-a0"}, kCount2 + kSetOk, 0},
        {"shown auto", {"-AdpGetConnectorMode", "-ConnectorAll", "-a0"}, modes("External", "Auto"), 0},
        {"set all internal", {"-AdpSetConnectorMode", "-Internal", "-ConnectorAll", "-a0"}, kCount2 + kSetOk, 0},
        {"shown internal", {"-AdpGetConnectorMode", "-ConnectorAll", "-a0"}, modes("Internal", "Internal"), 0},
        {"one bad connector leaves all",
         {"-AdpSetConnectorMode", "-External", "-Connector0,5", "-a0"},
         kCount2 + kSetFailed,
         1},
        {"unchanged", {"-AdpGetConnectorMode", "-ConnectorAll", "-a0"}, modes("Internal", "Internal"), 0},
    });
    EXPECT_EQ(nlohmann::json({1, 1}), storedModes());
}

TEST_F(ConnectorMode, OneWritePerSetAndNoneOnFailure) {
    // Empties the trace so that the counts below belong to this one command.
    clearTrace();
    runCases({{"set both", {"-AdpSetConnectorMode", "-External", "-Connector0,1", "-a0"}, kCount2 + kSetOk, 0}});
    // Two connectors are changed but one write is expected, so the new modes are gathered in the
    // record before it is sent.
    std::vector<std::string> sets = requests("0x07020200");
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ(1u, requests("0x07020100").size()) << "the mode record is read once";
    EXPECT_EQ(nlohmann::json({2, 2}), storedModes());

    clearTrace();
    // Connector 0 is valid and 3 is past the count of 2. A version that wrote after each connector
    // would already have changed connector 0 to Auto when it met the bad one.
    runCases({{"second fails", {"-AdpSetConnectorMode", "-Auto", "-Connector0,3", "-a0"}, kCount2 + kSetFailed, 1}});
    EXPECT_TRUE(requests("0x07020200").empty());
    // Still the modes of the first command; 3 in first place would mean a partial set.
    EXPECT_EQ(nlohmann::json({2, 2}), storedModes());
}

// Numbers that do not name one connector, and command lines the grammar refuses.
TEST_F(ConnectorMode, CommandLineRefusals) {
    clearTrace();
    // The expected text names the option at which the parser gave up, without its number:
    // "-Connector" for "-Connector0". With no adapter given, that is "-NoLog", an option the case
    // itself does not pass.
    runCases({
        // Too large for the connector's byte: refused, not cut to 0 or to 255 (all), since
        // the cut number names another connector, or every one, which the command would set.
        {"connector 256 is not connector 0",
         {"-AdpSetConnectorMode", "-External", "-Connector256", "-a0"},
         mnt::kParserRefused,
         kRefused},
        {"connector 255 is not all",
         {"-AdpSetConnectorMode", "-External", "-Connector255", "-a0"},
         mnt::kParserRefused,
         kRefused},
        {"no mode", {"-AdpSetConnectorMode", "-Connector0", "-a0"}, mnt::invalidInput("-Connector"), kRefused},
        {"no connector option", {"-AdpGetConnectorMode", "-a0"}, mnt::invalidInput("-a"), kRefused},
        {"mode on get",
         {"-AdpGetConnectorMode", "-External", "-Connector0", "-a0"},
         mnt::invalidInput("-External"),
         kRefused},
        {"no adapter", {"-AdpGetConnectorMode", "-ConnectorAll"}, mnt::invalidInput("-NoLog"), kRefused},
    });
    // The shorter prefix covers both the mode read and the mode write, so the refusals must come
    // before the controller is asked for either.
    EXPECT_TRUE(requests("0x0702").empty());
    EXPECT_EQ(nlohmann::json({1, 1}), storedModes());
}

TEST_F(ConnectorMode, ControllerRefusals) {
    // One connector that cannot be set beside one that can, to show that refusing the first does
    // not block the second.
    setConnectors(0, 2);
    runCases({
        {"fixed connector shown",
         {"-AdpGetConnectorMode", "-ConnectorAll", "-a0"},
         modes("Not Settable", "External"),
         0},
        {"fixed connector refused",
         {"-AdpSetConnectorMode", "-Internal", "-Connector0", "-a0"},
         kCount2 + kSetFailed,
         1},
        {"settable one set", {"-AdpSetConnectorMode", "-Auto", "-Connector1", "-a0"}, kCount2 + kSetOk, 0},
        {"shown", {"-AdpGetConnectorMode", "-ConnectorAll", "-a0"}, modes("Not Settable", "Auto"), 0},
    });
    // Connector 0 kept its 0 and connector 1 went from External (2) to Auto (3).
    EXPECT_EQ(nlohmann::json({0, 3}), storedModes());

    // A failed mode read prints no count line, while a failed write comes after the count was
    // printed. Both exit with the firmware's status, 3 and 50, unlike a bad connector number,
    // which exits with 1.
    fault("0x07020100", "3");
    runCases({{"mode record unreadable",
               {"-AdpGetConnectorMode", "-ConnectorAll", "-a0"},
               "Adapter 0: Operation Failed.\n",
               3}});
    fault("0x07020200", "50");
    runCases({{"write refused",
               {"-AdpSetConnectorMode", "-External", "-Connector1", "-a0"},
               kCount2 + "Adapter 0: Operation Failed.\n",
               50}});
    // The refused write asked for External, so a 2 in second place would mean it had taken effect.
    EXPECT_EQ(nlohmann::json({0, 3}), storedModes());

    // With an empty list, getting and setting both end before the count line, with the same text
    // and exit code 1, even though -ConnectorAll names no particular connector.
    edit([](nlohmann::json& s) { s["controllers"][0]["connectors"] = nlohmann::json::array(); });
    runCases({
        {"none to show", {"-AdpGetConnectorMode", "-ConnectorAll", "-a0"}, "Adapter #0: No Connector is Found.\n", 1},
        {"none to set",
         {"-AdpSetConnectorMode", "-Auto", "-ConnectorAll", "-a0"},
         "Adapter #0: No Connector is Found.\n",
         1},
    });
}

TEST_F(ConnectorMode, EveryController) {
    ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", "2"}).code);
    std::string set, shown;
    // Expected text goes adapter by adapter in ascending order, and each adapter repeats its own
    // count line and reboot notice.
    for (int a = 0; a < 2; ++a) {
        std::string n = std::to_string(a);
        set += "Adapter " + n + ": Total Connector Count is 2\nAdapter " + n +
               ": Set Connector Mode successful.\nPlease reboot the system for the changes to take effect\n";
        shown += "Adapter " + n + ": Total Connector Count is 2\nAdapter " + n + ": Connector 0 Mode External\n";
    }
    // Connector 0 alone is set and shown, so the display has one mode line for each adapter. The
    // second case proves that the set reached both controllers.
    runCases({
        {"set", {"-AdpSetConnectorMode", "-External", "-Connector0", "-aALL"}, set, 0},
        {"shown", {"-AdpGetConnectorMode", "-Connector0", "-aALL"}, shown, 0},
    });
}

}  // namespace

}  // namespace mnt_connector_test
