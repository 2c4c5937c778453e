// WinTarnix end to end: the lines the Windows build prints from its own host and
// driver in -Version -Driver, -AdpAlILog and -ShowSummary.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace win_report_test {

namespace {

const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
std::string exitLine(const char* hex) { return std::string("\nExit Code: 0x") + hex + "\n"; }

const char kWinHost[] =
    "{\"host\":{\"version\":[5,2,3790],\"servicePack\":\"Service Pack 2\",\"processorLevel\":6,"
    "\"processorRevision\":3851,\"physicalMemory\":2147483136}}";
const char kDriverHost[] =
    "{\"osName\":\"Windows Server\",\"osVersion\":\"6.1.7601\",\"driverName\":\"corvsas2\","
    "\"driverVersion\":\"5.2.116.64\"}";
const char kOsLine[] = "Microsoft Windows Ver: 5.0 Rev 2 Bld 3790 Service Pack 2\n";

// The text between two markers, the first included, the second not; "" when absent.
std::string between(const std::string& out, const std::string& from, const std::string& to) {
    size_t a = out.find(from);
    if (a == std::string::npos) return "";
    size_t b = out.find(to, a);
    return b == std::string::npos ? "" : out.substr(a, b - a);
}

class WinReportLines : public ::testing::Test {
protected:
    TempDir dir_;
    // One controller; the simulated driver answers with `driver` (a host object).
    void setUp(const std::string& driver, const std::vector<std::vector<std::string>>& faults = {}) {
        ASSERT_EQ(runQuarnsim(dir_, {"init"}).code, 0);
        ASSERT_EQ(runQuarnsim(dir_, {"set", "/host", driver}).code, 0);
        ASSERT_EQ(runQuarnsim(dir_, {"set", "/controllers/0/pci/bus", "3"}).code, 0);
        ASSERT_EQ(runQuarnsim(dir_, {"set", "/controllers/0/pci/device", "4"}).code, 0);
        for (const auto& f : faults) {
            std::vector<std::string> args = {"fault"};
            args.insert(args.end(), f.begin(), f.end());
            ASSERT_EQ(runQuarnsim(dir_, args).code, 0);
        }
        dir_.write("winsim.json", kWinHost);
    }
};

TEST_F(WinReportLines, VersionDriverAsksTheMiniportDriver) {
    const std::string head = kAccepted + "\n\t\tDRIVER VERSION:\n\t\t================\n\n";
    const struct {
        const char* name;
        std::string driver;
        std::vector<std::vector<std::string>> faults;
        std::string out;
        int code;
    } cases[] = {
        {"driver answers",
         kDriverHost,
         {},
         head + "Driver Name : corvsas2\nDriver Version : 5.2.116.64\n" + exitLine("00"),
         0},
        // A name that fills its field stops where the version begins.
        {"name of twenty characters",
         "{\"driverName\":\"ABCDEFGHIJKLMNOPQRST\",\"driverVersion\":\"7.1\"}",
         {},
         head + "Driver Name : ABCDEFGHIJKLMNOPQRST\nDriver Version : 7.1\n" + exitLine("00"),
         0},
        // A refusal still prints the block, with what the reply holds, and is the result.
        {"driver refuses",
         kDriverHost,
         {{"0xF0010100", "1", "always"}},
         head + "Driver Name : \nDriver Version : \n" +
             "\nFW error description: \n The requested command is not supported at this time.  \n" + exitLine("01"),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(c.driver, c.faults);
        RunResult r = runWinTarnix(dir_, {"-Version", "-Driver", "-a0"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.code, c.code);
    }
}

// The host lines of the log: the system's version and memory, the driver's reply
// (only when both driver commands answered, like the slot line), the processor.
TEST_F(WinReportLines, AllInOneLogHostLines) {
    const std::string system = std::string("Operating system:   ") + kOsLine + "Physical Memory:    2047 MB\n";
    const std::string processor = "\nProcessor:          x86 Family 6 Model 15\n\n\n";
    const std::string type = "RAID Type:          Corvane RC-9480 8i       ";
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> faults;
        std::string host;
        std::string typeLine;
    } cases[] = {
        {"driver answers",
         {},
         system +
             "Operating Version:  Windows Server  Ver:  6.1.7601\nDriver Name:        corvsas2\n"
             "Driver version:     5.2.116.64" +
             processor,
         type + "Slot/Address:       3/4\n"},
        {"driver version refused", {{"0xF0010100", "1", "always"}}, system + processor, type + "\n"},
        {"PCI location refused", {{"0xF0010200", "1", "always"}}, system + processor, type + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(kDriverHost, c.faults);
        RunResult r = runWinTarnix(dir_, {"-AdpAlILog", "-a0"});
        EXPECT_EQ(r.code, 0);
        std::string dated = between(r.out, "Date/Time:", "     RAID Controller");
        ASSERT_NE(dated.find('\n'), std::string::npos) << r.out;
        EXPECT_EQ(dated.substr(dated.find('\n') + 1), c.host);
        EXPECT_EQ(between(r.out, "RAID Type:", "Host Intr:"), c.typeLine);
        const std::string end = exitLine("00");
        ASSERT_GT(r.out.size(), end.size());
        EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
    }
}

// The System section on the screen and in the file: the system's version line,
// the driver's reply when it answered, the tool's version.
TEST_F(WinReportLines, SummarySystemSection) {
    const std::string os = std::string("System\n\tOperating system:  ") + kOsLine;
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> faults;
        std::string screen;
        std::string file;
    } cases[] = {
        {"driver answers",
         {},
         os + "\tOperating Version:  Windows Server  Ver:  6.1.7601\n\tDriver version:     5.2.116.64\n"
              "\tCLI Version: 8.03.07\n\n",
         os + "\tOperating Version:   Windows Server \tVer:   6.1.7601 \n\tDriver Version:   5.2.116.64 \n"
              "\tCLI Version: 8.03.07\n\n"},
        {"driver refuses",
         {{"0xF0010100", "1", "always"}},
         os + "\tCLI Version: 8.03.07\n\n",
         os + "\tCLI Version: 8.03.07\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(kDriverHost, c.faults);
        RunResult screen = runWinTarnix(dir_, {"-ShowSummary", "-a0"});
        EXPECT_EQ(screen.code, 0);
        EXPECT_EQ(between(screen.out, "System\n", "Hardware\n"), c.screen);
        RunResult file = runWinTarnix(dir_, {"-ShowSummary", "-f", "sum.txt", "-a0"});
        EXPECT_EQ(file.code, 0);
        EXPECT_EQ(file.out, kAccepted + exitLine("00"));
        EXPECT_EQ(between(dir_.read("sum.txt"), "System\n", "Hardware\n"), c.file);
    }
}

// The Linux build keeps its own lines: it never asks the driver command.
TEST_F(WinReportLines, LinuxBuildDoesNotAskTheDriverVersionCommand) {
    setUp(kDriverHost);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-Version", "-Driver", "-a0"}, {"-AdpAlILog", "-a0"}, {"-ShowSummary", "-a0"}}) {
        SCOPED_TRACE(args[0]);
        RunResult r = runTarnix(dir_, args, {{"QUARNLIB_SIM_TRACE", dir_.file("trace")}});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out.find("corvsas2"), std::string::npos);
        EXPECT_EQ(dir_.read("trace").find("0xF0010100"), std::string::npos);
    }
}

}  // namespace

// WinTarnix refuses an argument holding a character the code page lacks, before
// anything runs: it never takes the text it becomes ("?" for each such
// character), neither as a key (Ωpassw0rdX set as ?passw0rdX, which would then
// verify for any such key) nor as a file name (-f Ωev.txt writing over ?ev.txt).
// The same arguments under a code page that holds them run.
TEST(WinArguments, AnArgumentOutsideTheCodePageIsRefused) {
    struct Case {
        std::vector<std::string> args;
        int index;  // of the argument refused
    } cases[] = {
        {{"-AdpCount", "-AppLogFile", "Ωapp.log"}, 3},
        {{"-CreateSecurityKey", "-SecurityKey", "Ωpassw0rdX", "-a0"}, 3},
        {{"-AdpEventLog", "-GetLatest", "1", "-f", "Ωev.txt", "-a0"}, 5},
        {{"Ω-AdpCount"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + std::to_string(c.index));
        TempDir dir;
        ASSERT_EQ(runQuarnsim(dir, {"init"}).code, 0);
        dir.write("?ev.txt", "older\n");
        const std::string before = dir.read("quarnlib-sim.json");
        dir.write("winsim.json", R"({"system": {"codePage": 1252}})");
        RunResult r = runWinTarnix(dir, c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, exitLine("01"));
        EXPECT_EQ(r.err,
                  "WinTarnix: argument " + std::to_string(c.index) + " holds a character outside the code page\n");
        EXPECT_EQ(dir.read("quarnlib-sim.json"), before);
        EXPECT_EQ(dir.read("?ev.txt"), "older\n");
        EXPECT_FALSE(dir.exists("Ωapp.log") || dir.exists("?app.log") || dir.exists("Ωev.txt"));
    }
    // Its own name is not used: a program folder outside the code page is no refusal.
    TempDir dir;
    ASSERT_EQ(runQuarnsim(dir, {"init"}).code, 0);
    dir.write("winsim.json", R"({"system": {"codePage": 1252}})");
    ASSERT_EQ(mkdir(dir.file("Ωbin").c_str(), 0755), 0);
    ASSERT_EQ(symlink((binDir() + "/WinTarnix").c_str(), dir.file("Ωbin/WinTarnix").c_str()), 0);
    RunResult own = runProgram(dir.file("Ωbin/WinTarnix"), {"-AdpCount"}, dir.path(),
                               {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")},
                                {"TARNIX_WINSIM", dir.file("winsim.json")}});
    EXPECT_EQ(own.out, kAccepted + "\nController Count: 1.\n" + exitLine("01"));
    EXPECT_EQ(own.err, "");
    // A code page that holds them: the command runs, its files named as typed.
    dir.write("winsim.json", R"({"system": {"codePage": 65001}})");
    RunResult r = runWinTarnix(dir, {"-AdpCount", "-AppLogFile", "Ωapp.log"});
    EXPECT_EQ(r.out, kAccepted + "\nController Count: 1.\n" + exitLine("01"));
    EXPECT_TRUE(dir.exists("Ωapp.log"));
    r = runWinTarnix(dir, {"-CreateSecurityKey", "-SecurityKey", "Ωpassw0rd#X", "-a0"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(runWinTarnix(dir, {"-VerifySecurityKey", "-SecurityKey", "Жpassw0rd#X", "-a0"}).code, 0);
    EXPECT_EQ(runWinTarnix(dir, {"-VerifySecurityKey", "-SecurityKey", "Ωpassw0rd#X", "-a0"}).code, 0);
}

}  // namespace win_report_test
