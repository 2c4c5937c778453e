// WinTarnix end to end: controller discovery through the SCSI adapters of the
// simulated Windows system, ordered by PCI location, and adapters that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace win_discovery_test {

namespace {

// Runs the two command-line builds against a simulated system and compares their standard output
// and exit codes with expected text or with each other. Tests first set up simulator state with
// quarnsim, and some then replace winsim.json, which describes the SCSI adapters the Windows build
// finds. The program run comes last, since it works on whatever state was left in the shared
// temporary directory. Table-driven cases reuse that directory, so each case or group starts with
// its own init. Request traces, written to a file named through the environment, show what reached
// the firmware.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";

// The caller passes the digits as the program prints them, two lower-case hex digits, so exit code
// 12 is written as "0c".
std::string exitLine(const char* hex) { return std::string("\nExit Code: 0x") + hex + "\n"; }

// Four backslashes in the source leave two in the string. Because the text is pasted into JSON,
// where a backslash must itself be escaped, the parsed id holds a single one.
const char kSimHw[] = "PCI\\\\VEN_1D6A&DEV_0073&SUBSYS_41201D6A&REV_01";

// The serial numbers of -AdpAllInfo -aALL, in adapter order.
std::vector<std::string> serials(const std::string& out) {
    // The label is 18 characters long, so the value runs from at + 18 to the end of the line. If
    // the last line has no newline, eol is npos: substr then takes the rest of the text and the
    // next find ends the loop.
    std::vector<std::string> r;
    size_t at = 0;
    while ((at = out.find("Serial No       : ", at)) != std::string::npos) {
        size_t eol = out.find('\n', at);
        r.push_back(out.substr(at + 18, eol - at - 18));
        at = eol;
    }
    return r;
}

class WinDiscovery : public ::testing::Test {
protected:
    TempDir dir_;
    // Returns void because ASSERT_EQ needs that. A failed command is recorded with its standard
    // error, but the assertion leaves this helper alone, not the test that called it.
    void quarnsim(const std::vector<std::string>& args) {
        RunResult r = runQuarnsim(dir_, args);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Serial numbers of the simulated controllers, in simulator order.
    std::vector<std::string> simSerials() {
        // The Linux build's listing serves as the reference for simulator order, so the Windows
        // build under test is not used to produce its own expected values.
        RunResult r = runTarnix(dir_, {"-AdpAllInfo", "-aALL"});
        return serials(r.out);
    }
};

struct OrderCase {
    const char* name;
    std::vector<std::vector<std::string>> setup;  // quarnsim runs after init --controllers 3
    std::vector<int> order;                       // simulator index of adapters 0, 1, 2
};

TEST_F(WinDiscovery, AdaptersAreNumberedByPciLocation) {
    // Bus is compared first, then device, then function. In the second case all buses are 1;
    // controller 1 keeps the device number from init and comes before controller 2 with device 1,
    // although its function is 1, and controller 0 with device 2 is last. In the third case 258 is
    // 0x102, whose low byte is 2, so the buses compare as 3, 2, 4 and give the order 1, 0, 2. In
    // the last case controller 0 has the lowest bus, yet the fault moves it to the end.
    const OrderCase cases[] = {
        {"enumeration order reversed",
         {{"set", "/controllers/0/pci/bus", "3"},
          {"set", "/controllers/1/pci/bus", "2"},
          {"set", "/controllers/2/pci/bus", "1"}},
         {2, 1, 0}},
        {"device and function below the bus",
         {{"set", "/controllers/0/pci/bus", "1"},
          {"set", "/controllers/1/pci/bus", "1"},
          {"set", "/controllers/2/pci/bus", "1"},
          {"set", "/controllers/0/pci/device", "2"},
          {"set", "/controllers/1/pci/function", "1"},
          {"set", "/controllers/2/pci/device", "1"}},
         {1, 2, 0}},
        {"only the low byte of the bus counts",
         {{"set", "/controllers/0/pci/bus", "3"},
          {"set", "/controllers/1/pci/bus", "258"},
          {"set", "/controllers/2/pci/bus", "4"}},
         {1, 0, 2}},
        {"a controller without a PCI answer sorts last",
         {{"set", "/controllers/0/pci/bus", "1"},
          {"set", "/controllers/1/pci/bus", "2"},
          {"set", "/controllers/2/pci/bus", "3"},
          {"fault", "0xF0010200", "1", "always", "--controller", "0"}},
         {1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quarnsim({"init", "--controllers", "3"});
        // Serials are read before the setup commands run, so index i still means simulator
        // controller i when the expected list is built.
        std::vector<std::string> sim = simSerials();
        // Stops the test before sim[i] could be indexed past the end.
        ASSERT_EQ(sim.size(), 3u);
        for (const auto& s : c.setup) quarnsim(s);
        RunResult r = runWinTarnix(dir_, {"-AdpAllInfo", "-aALL"});
        EXPECT_EQ(r.code, 0);
        std::vector<std::string> want;
        for (int i : c.order) want.push_back(sim[i]);
        EXPECT_EQ(serials(r.out), want);
    }
}

struct AdapterCase {
    const char* name;
    // JSON text written unchanged to winsim.json; out below is the complete expected standard
    // output, not a fragment.
    std::string winsim;
    std::vector<std::string> args;
    std::string out;
    int code;
};

TEST_F(WinDiscovery, AdaptersOfOtherKindsAndFailingAdapters) {
    const std::string hw = kSimHw;
    // With -AdpCount the exit code is the number of controllers found, so the second case prints 2
    // and ends with 0x02. An adapter that cannot be used costs its message and is left out of the
    // count while the scan goes on: in the first case the port that fails to open with error 5 is
    // followed by one that still counts. With -PDList the code reports the failure instead, for
    // example 5 when the driver fails requests with error 5.
    const AdapterCase cases[] = {
        {"no management unit, unopenable port, one controller",
         "{\"scsi\":{\"adapters\":[{\"hardwareId\":\"PCI\\\\VEN_1000&DEV_0001&SUBSYS_00011000&REV_01\","
         "\"luns\":[[0,1,0],[1,0,0]]},{\"hardwareId\":\"" +
             hw +
             "\",\"controller\":256,\"openError\":5},"
             "{\"hardwareId\":\"" +
             hw + "\",\"controller\":256}]}}",
         {"-AdpCount"},
         kAccepted + "CreateFile failed with error: 5\n\nController Count: 1.\n" + exitLine("01"),
         1},
        {"both management units of one adapter",
         "{\"scsi\":{\"adapters\":[{\"hardwareId\":\"" + hw + "\",\"controller\":256,\"luns\":[[1,64,0],[3,3,0]]}]}}",
         {"-AdpCount"},
         kAccepted + "\nController Count: 2.\n" + exitLine("02"),
         2},
        {"adapter without a storage-port interface",
         "{\"scsi\":{\"adapters\":[{\"hardwareId\":\"" + hw + "\",\"controller\":256,\"noInterface\":true}]}}",
         {"-AdpCount"},
         kAccepted + "No more interfaces\n\nController Count: 0.\n" + exitLine("00"),
         0},
        {"legacy adapter without a hardware id",
         "{\"scsi\":{\"adapters\":[{\"controller\":256,\"noHardwareId\":true,\"luns\":[[0,0,0]]},"
         "{\"hardwareId\":\"" +
             hw + "\",\"controller\":256}]}}",
         {"-AdpCount"},
         kAccepted + "No Hardware ID, may be a legacy device!\n\nController Count: 1.\n" + exitLine("01"),
         1},
        {"no SCSI adapter at all",
         "{\"scsi\":{\"adapters\":[]}}",
         {"-AdpCount"},
         kAccepted + "\nController Count: 0.\n" + exitLine("00"),
         0},
        // The class cannot be enumerated: the run ends like any run without controllers.
        {"adapter class fails, count",
         "{\"scsi\":{\"classError\":5}}",
         {"-AdpCount"},
         kAccepted + "SetupDiGetClassDevs failed with error: 5\n\nController Count: 0.\n" + exitLine("00"),
         0},
        {"adapter class fails, controller command",
         "{\"scsi\":{\"classError\":5}}",
         {"-PDList", "-a0"},
         kAccepted +
             "SetupDiGetClassDevs failed with error: 5\nERROR:Could not detect controller.\n"
             "Failed to get ControllerId List.\nFailed to get CpController object.\n" +
             exitLine("01"),
         1},
        {"driver fails every request",
         "{\"scsi\":{\"adapters\":[{\"hardwareId\":\"" + hw + "\",\"controller\":256,\"miniportError\":5}]}}",
         {"-PDList", "-a0"},
         kAccepted + exitLine("05"),
         5},
        {"driver never takes a request",
         "{\"scsi\":{\"adapters\":[{\"hardwareId\":\"" + hw + "\",\"controller\":256,\"ignoresRequests\":true}]}}",
         {"-PDList", "-a0"},
         kAccepted + exitLine("01"),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult init = runQuarnsim(dir_, {"init"});
        ASSERT_EQ(init.code, 0);
        dir_.write("winsim.json", c.winsim);
        RunResult r = runWinTarnix(dir_, c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.code, c.code);
    }
}

// A system state of the wrong shape, or not JSON at all, is refused: the
// adapter class cannot be enumerated (ERROR_FILE_CORRUPT), standard error
// says why and the file stays as it was.
TEST_F(WinDiscovery, ARefusedSystemStateFailsTheAdapterClass) {
    // The first row gives the controller as the string "256" where a number is needed, and the
    // message names the place by its path, with 0 as the array index. The second row lacks the
    // final closing brace. Exit code 0 is still right for both, as -AdpCount returns the count,
    // here zero.
    const struct {
        std::string winsim;
        const char* why;
    } rows[] = {
        {"{\"scsi\":{\"adapters\":[{\"hardwareId\":\"" + std::string(kSimHw) + "\",\"controller\":\"256\"}]}}",
         "/scsi/adapters/0/controller: not a number"},
        {"{\"scsi\":{\"adapters\":[]}", "not valid JSON"},
    };
    quarnsim({"init"});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.winsim);
        dir_.write("winsim.json", row.winsim);
        RunResult r = runWinTarnix(dir_, {"-AdpCount"});
        EXPECT_EQ(r.out,
                  kAccepted + "SetupDiGetClassDevs failed with error: 1392\n\nController Count: 0.\n" + exitLine("00"));
        EXPECT_EQ(r.err, "winsim: cannot read state file " + dir_.file("winsim.json") + ": " + row.why + "\n");
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(dir_.read("winsim.json"), row.winsim);
    }
}

// The shared commands print what the Linux build prints.
TEST_F(WinDiscovery, SharedCommandsMatchTheLinuxBuild) {
    // The list includes requests that cannot be met, such as slot 99 with four drives, controller
    // 5 of two and an unknown option, so error texts and exit codes are compared as well as normal
    // reports.
    const std::vector<std::vector<std::string>> commands = {
        {"-AdpCount"},
        {"-PDList", "-aALL"},
        {"-pdInfo", "-PhysDrv[252:0]", "-a0"},
        {"-pdInfo", "-PhysDrv[252:99]", "-a0"},
        {"-AdpAllInfo", "-a1"},
        {"-AdpGetTime", "-aALL"},
        {"-LDGetNum", "-a0"},
        {"-PDGetNum", "-a5"},
        {"-v"},
        {"-AdpCount", "-NoSuchOption"},
    };
    quarnsim({"init", "--controllers", "2", "--drives", "4"});
    // Ascending buses make the Windows numbering by PCI location agree with the simulator order.
    // With the buses swapped, -a0 would name different controllers in the two builds.
    quarnsim({"set", "/controllers/0/pci/bus", "1"});
    quarnsim({"set", "/controllers/1/pci/bus", "2"});
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args.back());
        RunResult lin = runTarnix(dir_, args);
        RunResult win = runWinTarnix(dir_, args);
        EXPECT_EQ(win.out, lin.out);
        EXPECT_EQ(win.code, lin.code);
    }
}

// The requests of a simulator trace (without what the firmware answered) that
// were sent more than once.
std::vector<std::string> repeatedRequests(const std::string& trace) {
    std::map<std::string, int> seen;
    std::vector<std::string> repeated;
    size_t at = 0;
    while (at < trace.size()) {
        size_t eol = trace.find('\n', at);
        std::string line = trace.substr(at, eol - at);
        at = eol + 1;
        // Cuts the line at whichever answer field comes first. If neither is present both finds
        // return npos and the whole line is the request.
        std::string request = line.substr(0, std::min(line.find(" scsi="), line.find(" status=")));
        // Testing for exactly 2 lists a request once however often it recurs: three identical
        // lines give one entry.
        if (++seen[request] == 2) repeated.push_back(request);
    }
    return repeated;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Within one run each distinct read reaches the firmware once per controller
// through the miniport as through the access library, the driver's queries and
// the drives' defect lists included; the output stays the same.
TEST_F(WinDiscovery, NoReadRequestIsSentTwice) {
    quarnsim({"init", "--controllers", "2", "--drives", "6", "--enclosures", "1", "--direct", "1"});
    RunResult lin = runTarnix(dir_, {"-PDList", "-aALL"});
    // The trace variable is passed to this run and not to the Linux run above, whose identical
    // reads would otherwise look like repeats.
    RunResult win = runWinTarnix(dir_, {"-PDList", "-aALL"}, {{"QUARNLIB_SIM_TRACE", dir_.file("trace")}});
    EXPECT_EQ(win.code, 0);
    EXPECT_EQ(win.out, lin.out);
    std::string trace = dir_.read("trace");
    // Comparing with an empty vector, rather than testing for emptiness, makes a failure print the
    // repeated requests.
    EXPECT_EQ(repeatedRequests(trace), std::vector<std::string>());
    // Twelve is two controllers times six drives, one request for each drive. This also guards
    // against a trace that has no repeats merely because reads are missing.
    EXPECT_EQ(countOf(trace, "opcode=0x02020000"), 12u);
    // The leading newline ties the match to the start of a line, so "pd " inside a line is not
    // counted.
    EXPECT_EQ(countOf(trace, "\npd "), 12u);

    const std::vector<std::vector<std::string>> reports = {{"-AdpAlILog", "-a1"}, {"-ShowSummary", "-a0"}};
    for (const auto& args : reports) {
        SCOPED_TRACE(args[0]);
        for (bool windows : {false, true}) {
            // Both builds and both reports use the same trace file. Emptying it before each run
            // keeps one run's requests from counting as repeats in the next.
            dir_.write("run.trace", "");
            std::map<std::string, std::string> env = {{"QUARNLIB_SIM_TRACE", dir_.file("run.trace")}};
            RunResult r = windows ? runWinTarnix(dir_, args, env) : runTarnix(dir_, args, env);
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(repeatedRequests(dir_.read("run.trace")), std::vector<std::string>())
                << (windows ? "WinTarnix" : "Tarnix");
        }
    }
}

// The command word that no build carries out reaches the dispatch once per
// listed controller; a controller that is not present is refused before it.
TEST_F(WinDiscovery, FullStringSeekTestPerController) {
    quarnsim({"init", "--controllers", "2"});
    // Naming the two controllers as -a0,1 prints the message twice, and a comma comes before the
    // usual first line. For -a5 the message is absent, because the controller is refused first.
    // All cases exit with 1, so the table has no code column.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"-FullStrSeekTest", "-a0,1"},
         "," + kAccepted + "Un-supported command\nUn-supported command\n" + exitLine("01")},
        // As in the shared dispatch, a failure on one controller of -aALL leaves the others unrun.
        {{"-FullStrSeekTest", "-aALL"}, kAccepted + "Un-supported command\n" + exitLine("01")},
        {{"-FullStrSeekTest", "-a5"},
         kAccepted + "User specified controller is not present.\nFailed to get CpController object.\n" +
             exitLine("01")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        RunResult r = runWinTarnix(dir_, c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.code, 1);
    }
}

// A firmware status other than success is kept for the end of the run, which
// describes it and exits with it.
TEST_F(WinDiscovery, FirmwareFailureIsDescribedAtTheEnd) {
    // The status is given to quarnsim in decimal and comes back as the exit code: "12" ends the
    // run with code 12, printed as 0x0c. The expected text holds no partial report, just the
    // description and the exit line.
    const struct {
        const char* opcode;
        const char* status;
        std::vector<std::string> args;
        std::string out;
        int code;
    } cases[] = {
        {"0x01010000",
         "3",
         {"-AdpAllInfo", "-a0"},
         kAccepted + "\nFW error description: \n The requested command has invalid arguments.  \n" + exitLine("03"),
         3},
        {"0x02010000",
         "12",
         {"-PDList", "-a0"},
         kAccepted +
             "\nFW error description: \n The requested command cannot be completed, as the "
             "specified device does not exist.  \n" +
             exitLine("0c"),
         12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opcode);
        quarnsim({"init"});
        quarnsim({"fault", c.opcode, c.status, "always"});
        RunResult r = runWinTarnix(dir_, c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.code, c.code);
    }
}

}  // namespace

}  // namespace win_discovery_test
