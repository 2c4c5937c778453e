// Adapter properties end to end: the update package's spin-down command, what is
// written and when, display texts, power-savings policy codes, performance tuning
// by OEM, the write-back check's failure and the refused schedules.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace adpprop_edge_test {

namespace {

// Characters echoed by the scanner, such as the '-' of "-1" or the ',' of "-a1,0", come before
// this line, so tests with such arguments put them in front of it.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
const std::string kParseFailed = "Failed to parse command. Use -h option for usage.\n";
const std::string kSetFailed = "Adapter 0: Failed to Set Adapter Properties.\n";
const std::string kGetFailed = "Adapter 0: Failed to Get Adapter Properties.\n";

using Args = std::vector<std::string>;

// The code is printed in hexadecimal with at least two digits, so 4 becomes "0x04". The longest
// result, with eight digits, takes 24 bytes including the terminator and fits the buffer.
std::string exitLine(int code) {
    char buf[32];
    snprintf(buf, sizeof buf, "\nExit Code: 0x%.2x\n", code);
    return buf;
}

// Direct commands of a traced run, "opcode" or "opcode length".
std::vector<std::string> opcodes(const TempDir& dir, const std::string& prefix = "0x0102") {
    // The default prefix 0x0102 covers both the property read, 0x01020100, and the property write,
    // 0x01020200. The list spans every traced run in the directory so far, not just the last one,
    // because a later run adds to the trace.
    std::vector<std::string> out;
    std::istringstream trace(dir.read("trace.txt"));
    std::string line;
    while (std::getline(trace, line)) {
        size_t at = line.find("opcode=");
        if (at == std::string::npos) continue;
        // The offset 7 is the length of "opcode=", and 10 characters hold "0x" with eight digits.
        // A line cut short gives a shorter string, which is dropped below unless it still starts
        // with the prefix.
        std::string op = line.substr(at + 7, 10);
        if (op.compare(0, prefix.size(), prefix) == 0) out.push_back(op);
    }
    return out;
}

// Tests that look at opcodes must start the tool through this helper, since a plain runTarnix call
// here does not set the trace variable.
RunResult traced(const TempDir& dir, const Args& args) {
    return runTarnix(dir, args, {{"QUARNLIB_SIM_TRACE", dir.file("trace.txt")}});
}

// Hands back the printed value with its newline, which is why expectations read "1\n" rather than
// "1".
std::string show(const TempDir& dir, const std::string& pointer) { return runQuarnsim(dir, {"show", pointer}).out; }

// Must return void for ASSERT_EQ to compile. A failed setup ends this helper only, and the test
// goes on to its own checks.
void quarnsim(const TempDir& dir, const Args& args) {
    RunResult r = runQuarnsim(dir, args);
    ASSERT_EQ(0, r.code) << r.err;
}

TEST(AdpPropEdge, UpdatePackageSpinDownCommandWritesTheBitOnce) {
    TempDir dir;
    // The lone '-' of "-1" is echoed by the scanner; the text ends in a blank before " success".
    RunResult r = traced(dir, {"-AdpSetProp", "-DsblSpinDownHSP", "-1", "-a0"});
    EXPECT_EQ("-" + kAccepted + "Adapter 0: Set Disable spin Down of Hot Spares :  success.\n" + exitLine(0), r.out);
    EXPECT_EQ(0, r.code);
    // A set reads the whole property record first and then writes it back, so one command shows up
    // as exactly this pair.
    EXPECT_EQ((std::vector<std::string>{"0x01020100", "0x01020200"}), opcodes(dir));
    EXPECT_EQ("1\n", show(dir, "/controllers/0/properties/hotSpareSpinDownDisabled"));

    // The same value again is still written and reported.
    r = traced(dir, {"-AdpSetProp", "DsblSpinDownHSP", "1", "-a0"});
    EXPECT_EQ(kAccepted + "Adapter 0: Set Disable spin Down of Hot Spares :  success.\n" + exitLine(0), r.out);
    // The trace still holds the first run's pair, so four entries mean that the second run also
    // read and wrote, though the value was already 1.
    EXPECT_EQ((std::vector<std::string>{"0x01020100", "0x01020200", "0x01020100", "0x01020200"}), opcodes(dir));

    // The property is a "disabled" flag, so the sense is reversed: writing 0 is reported as
    // enabling the spin-down, and writing 1 as disabling it.
    r = runTarnix(dir, {"-AdpSetProp", "-DsblSpinDownHSP", "0", "-a0"});
    EXPECT_EQ(kAccepted + "Adapter 0: Set Enable spin Down of Hot Spares :  success.\n" + exitLine(0), r.out);
}

TEST(AdpPropEdge, EveryAdapterGetsItsOwnRecord) {
    TempDir dir;
    quarnsim(dir, {"init", "--controllers", "2"});
    // One command must write the record of both controllers. The read below then proves that each
    // of them kept the 7.
    RunResult r = runTarnix(dir, {"-AdpSetProp", "-CacheFlushInterval", "7", "-aALL"});
    EXPECT_EQ(kAccepted + "Adapter 0: Set Cache Flash Interval to 7 success.\n" +
                  "Adapter 1: Set Cache Flash Interval to 7 success.\n" + exitLine(0),
              r.out);
    // The adapters are listed as 1,0 on purpose: the output must follow the order of the list, not
    // the numbering of the controllers.
    r = runTarnix(dir, {"-AdpGetProp", "-CacheFlushInterval", "-a1,0"});
    EXPECT_EQ("," + kAccepted + "Adapter 1: Cache Flush Interval = 7s\nAdapter 0: Cache Flush Interval = 7s\n" +
                  exitLine(0),
              r.out);
}

TEST(AdpPropEdge, DisplayTexts) {
    // The setup is a simulator command line; rows that need no special state use a plain "show".
    // The expected text leaves out the accepted line and the exit line, which the loop adds. An
    // unsupported feature still ends with 0, an option that cannot be read ends with 1, and a
    // failed firmware read passes on its status, here 4.
    struct Case {
        const char* name;
        Args setup;
        Args get;
        std::string out;
        int code;
    } cases[] = {
        {"coercion off",
         {"set", "/controllers/0/properties/coercionMode", "0"},
         {"-CoercionMode"},
         "Adapter 0: Coercion Mode : Disabled\n",
         0},
        {"coercion 128 MB",
         {"set", "/controllers/0/properties/coercionMode", "1"},
         {"-CoercionMode"},
         "Adapter 0: Coercion Mode : 128MB\n",
         0},
        {"alarm missing",
         {"set", "/controllers/0/info/alarmPresent", "false"},
         {"-AlarmDsply"},
         "Adapter 0: Alarm Status is Missing\n",
         0},
        {"backplane value beyond the named ones",
         {"set", "/controllers/0/properties/autoDetectBackplaneDisabled", "7"},
         {"-AutoDetectBackPlaneDsbl"},
         "Adapter 0: AutoDetect BackPlane Disabled : Unknown.\n",
         0},
        {"stored policy without a name",
         {"set", "/controllers/0/properties/defaultLdPowerSavingPolicy", "3"},
         {"-DefaultLdPSPolicy"},
         "\n Adapter 0: Default power savings policy :  \n",
         0},
        {"policy 6 without the caching bit",
         {"set", "/controllers/0/properties/defaultLdPowerSavingPolicy", "6"},
         {"-DefaultLdPSPolicy"},
         "\n Adapter 0: Default power savings policy : Maximum \n",
         0},
        {"ECC bucket count from the controller information",
         {"set", "/controllers/0/info/eccBucketCount", "12"},
         {"-EccBucketCount"},
         "Adapter 0: Ecc Bucket Count : 12\n",
         0},
        {"disabled interval",
         {"set", "/controllers/0/properties/powerSavingDisabledInterval", "6"},
         {"-DisableLdPsInterval"},
         "\n Adapter 0: Power savings disabled interval : 6 hour(s) \n",
         0},
        {"spin-down unsupported is no failure of a get",
         {"set", "/controllers/0/info/spinDown", "false"},
         {"-SpinDownTime"},
         "\nAdapter 0: Spin Down of UnConfigured drive option is not supported.\n",
         0},
        {"PI unsupported is no failure of a get", {"show"}, {"-enblPI"}, "Adapter 0: PI is not supported.\n", 0},
        {"cache bypass", {"show"}, {"-DsblCacheBypass"}, "Not Supported\n", 0},
        {"no read side", {"show"}, {"-DISKWRITECACHEENABLE"}, "Invalid option specified.\n" + kGetFailed, 1},
        {"schedule has no read side", {"show"}, {"-DisableLdPS"}, "Invalid option specified.\n" + kGetFailed, 1},
        {"properties unreadable", {"fault", "0x01020100", "4", "always"}, {"-RebuildRate"}, kGetFailed, 4},
    };
    for (const Case& c : cases) {
        // Adds the row's name to failure messages, since the rows share the same check lines.
        SCOPED_TRACE(c.name);
        TempDir dir;
        quarnsim(dir, c.setup);
        // The options go between the command and the adapter, so the first row runs as -AdpGetProp
        // -CoercionMode -a0.
        Args args = {"-AdpGetProp"};
        args.insert(args.end(), c.get.begin(), c.get.end());
        args.push_back("-a0");
        RunResult r = runTarnix(dir, args);
        EXPECT_EQ(kAccepted + c.out + exitLine(c.code), r.out);
        EXPECT_EQ(c.code, r.code);
    }
}

TEST(AdpPropEdge, SetsThatWriteNothing) {
    // The last member has a default, so rows leave it out unless the run must write to the
    // application log. Of these rows just the unreadable manufacturing defaults do so; the
    // unreadable properties return status 4 without a message or a log record.
    struct Case {
        const char* name;
        Args setup;
        Args set;
        std::string out;
        int code;
        bool logged = false;  // an application-log record of the failed read
    } cases[] = {
        {"cache bypass", {"show"}, {"-DsblCacheBypass", "1"}, "Not Supported\n", 0},
        {"spin-down time below 30",
         {"show"},
         {"-SpinDownTime", "29"},
         "SpinDown time value should be greater than 30 Minutes\n" + kSetFailed,
         1},
        {"no write side", {"show"}, {"-DISKWRITECACHEENABLE", "1"}, "Invalid option specified.\n" + kSetFailed, 1},
        {"maximum without caching on a controller without it",
         {"show"},
         {"-DefaultLdPSPolicy", "-MaximumWithoutCaching"},
         "Invalid power savings level input.\n",
         1},
        {"properties unreadable: the status, no message",
         {"fault", "0x01020100", "4", "always"},
         {"-RebuildRate", "10"},
         "",
         4},
        {"manufacturing defaults unreadable",
         {"fault", "0x010E0201", "4", "always"},
         {"-DisableLdPS", "-interval", "2", "-time", "60"},
         "\nFailed to read MFC default data from adapter\n",
         1,
         true},
        {"schedule not set up",
         {"set", "/controllers/0/manufacturing/powerSavingOptions", "255"},
         {"-DisableLdPS", "-interval", "2", "-time", "60"},
         "Failed to schedule disable power savings on the adapter.\n",
         1},
        {"performance tuning needs the order count on this OEM",
         {"show"},
         {"-Perfmode", "1", "-MaxFlushLines", "8", "-MaxPdLatencyMs", "60"},
         "maxPDLatency is an Invalid option\n",
         1},
        {"performance tuning needs the latency on OEM 2",
         {"set", "/controllers/0/oem/oemId", "2"},
         {"-Perfmode", "1", "-MaxFlushLines", "8", "-NumIOsToOrder", "20"},
         "numOrderIOs is an Invalid option\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        quarnsim(dir, c.setup);
        Args args = {"-AdpSetProp"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        args.push_back("-a0");
        // The run must be traced, because the opcode check below would otherwise have nothing to
        // look at.
        RunResult r = traced(dir, args);
        EXPECT_EQ(kAccepted + c.out + exitLine(c.code), r.out);
        EXPECT_EQ(c.code, r.code);
        // Reading the properties is allowed, and a refusal may come before or after that read.
        // What must not appear is the write opcode; a run that sent no property command at all
        // passes as well.
        for (const std::string& op : opcodes(dir)) EXPECT_NE("0x01020200", op) << "properties written";
        const std::string log = dir.read("Pravik.log");
        // Checked in both directions: a row marked as logged needs a record, and the other rows
        // must leave the log empty. The next check ties the record to its source rather than
        // accepting just any text.
        EXPECT_EQ(c.logged, !log.empty()) << log;
        EXPECT_EQ(c.logged, log.find("(Pravik)(Error) CpMgmt/CmdPro/AdPropCp ") != std::string::npos) << log;
    }
}

TEST(AdpPropEdge, SpinDownTimeBounds) {
    TempDir dir;
    // 30 is the lowest accepted value, next to the 29 refused in SetsThatWriteNothing. 1440
    // minutes is a full day.
    for (const char* minutes : {"30", "1440"}) {
        RunResult r = runTarnix(dir, {"-AdpSetProp", "-SpinDownTime", minutes, "-a0"});
        EXPECT_EQ(kAccepted + "Adapter 0: Set SpinDown time: " + minutes + " minutes success.\n" + exitLine(0), r.out);
    }
}

TEST(AdpPropEdge, PowerSavingPolicyCodesFollowTheControllerBit) {
    // The stored code depends on the controller's bit as well as on the keyword. With the bit
    // clear -Maximum is stored as 6; with it set -Maximum becomes 2, and 6 is left to mean maximum
    // without caching. A stored 6 therefore cannot be named without looking at the bit, as the
    // policy 6 row of DisplayTexts shows.
    struct Case {
        const char* name;
        const char* withoutCaching;
        const char* keyword;
        std::string stored;
        std::string named;
    } cases[] = {
        {"maximum, bit clear", "false", "-Maximum", "6", "Maximum"},
        {"maximum, bit set", "true", "-Maximum", "2", "Maximum"},
        {"maximum without caching, bit set", "true", "-MaximumWithoutCaching", "6", "Maximum without caching"},
        {"none", "false", "-None", "254", "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The bit has to be in place before the set, because the tool chooses the code from it
        // while it runs.
        quarnsim(dir, {"set", "/controllers/0/info/maxPowerSavingWithoutCaching", c.withoutCaching});
        RunResult r = runTarnix(dir, {"-AdpSetProp", "-DefaultLdPSPolicy", c.keyword, "-a0"});
        EXPECT_EQ(kAccepted + "Adapter 0: Set Default LD power savings policy to " + c.named + " success.\n" +
                      exitLine(0),
                  r.out);
        EXPECT_EQ(c.stored + "\n", show(dir, "/controllers/0/properties/defaultLdPowerSavingPolicy"));
    }
}

TEST(AdpPropEdge, PerformanceTuningByOem) {
    TempDir dir;
    // The OEM decides which second parameter goes with -Perfmode: OEM 2 takes the latency and
    // refuses the order count, while the default OEM does the opposite, as the last two rows of
    // SetsThatWriteNothing show.
    quarnsim(dir, {"set", "/controllers/0/oem/oemId", "2"});
    RunResult r = runTarnix(dir,
                            {"-AdpSetProp", "-Perfmode", "1", "-MaxFlushLines", "8", "-MaxPdLatencyMs", "60", "-a0"});
    EXPECT_EQ(kAccepted +
                  "Adapter 0: Set Perf Mode :  1 Max Flush Lines :  8 , Max PD I/O Latency(ms) : 60 \n success.\n" +
                  exitLine(0),
              r.out);
    // Latency is kept in units of 25 ms.
    EXPECT_EQ("8\n", show(dir, "/controllers/0/properties/perfTuning/2"));
    // 60 ms divided by 25 is stored as 2, with the remainder dropped. The set message still
    // repeats the 60 that was typed, but the read below multiplies back and shows 50.
    EXPECT_EQ("2\n", show(dir, "/controllers/0/properties/perfTuning/3"));
    r = runTarnix(dir, {"-AdpGetProp", "-PERFMODEVALUES", "-a0"});
    EXPECT_EQ(kAccepted + "Perf Tuned Mode : 0,  Max Flush lines = 0,  Max PD I/O Latency(ms) = 0\n" +
                  "Perf Tuned Mode : 1,  Max Flush lines = 8,  Max PD I/O Latency(ms) = 50\n" + exitLine(0),
              r.out);

    // The array holds two values per mode: entries 0 and 1 for mode 0, entries 2 and 3 for mode 1.
    // The last 4 stands for 4 * 25 = 100 ms under OEM 2.
    quarnsim(dir, {"set", "/controllers/0/properties/perfTuning", "[0,0,4,4]"});
    r = runTarnix(dir, {"-AdpGetProp", "-PERFMODEVALUES", "-a0"});
    EXPECT_EQ(kAccepted + "Perf Tuned Mode : 0,  Max Flush lines = 0,  Max PD I/O Latency(ms) = 0\n" +
                  "Perf Tuned Mode : 1,  Max Flush lines = 4,  Max PD I/O Latency(ms) = 100\n" + exitLine(0),
              r.out);
    // The stored array stays as it is and only the OEM changes. The same 4 is now shown as an
    // order count in units of ten, giving 40 in place of 100 ms.
    quarnsim(dir, {"set", "/controllers/0/oem/oemId", "0"});
    r = runTarnix(dir, {"-AdpGetProp", "-PERFMODEVALUES", "-a0"});
    EXPECT_EQ(kAccepted + "Perf Tuned Mode : 0,  Max Flush lines = 0,  Number Order IOs  = 0\n" +
                  "Perf Tuned Mode : 1,  Max Flush lines = 4,  Number Order IOs  = 40\n" + exitLine(0),
              r.out);
    r = runTarnix(dir, {"-AdpGetProp", "-Perfmode", "-a0"});
    EXPECT_EQ(kAccepted + "Perf Tuned Mode : Least Latency\n" + exitLine(0), r.out);
}

TEST(AdpPropEdge, WriteBackCheckReportsAnUnreadableBattery) {
    TempDir dir;
    // The battery status read fails with 4, but that status is not passed on. The check answers
    // that write-back is not possible and the run ends with 0, because a question was answered
    // rather than a change refused.
    quarnsim(dir, {"fault", "0x05010000", "4", "always"});
    RunResult r = runTarnix(dir, {"-AdpGetProp", "-WBSupport", "-a0"});
    EXPECT_EQ(kAccepted + "Adapter 0: Get BBU Status Failed.\n\nAdapter 0: Write Back is not possible now\n" +
                  exitLine(0),
              r.out);
    EXPECT_EQ(0, r.code);
}

TEST(AdpPropEdge, ScheduleNeedsIntervalAndTime) {
    // These lines are turned down while the arguments are parsed. The message names the token
    // found where another was required: "-a" when the interval or the time is missing, and "4"
    // when the value comes without -interval.
    struct Case {
        Args args;
        std::string out;
    } cases[] = {
        {{"-AdpSetProp", "-DisableLdPS", "-a0"}, "Invalid input at or near token -a"},
        {{"-AdpSetProp", "-DisableLdPS", "-interval", "4", "-a0"}, "Invalid input at or near token -a"},
        {{"-AdpSetProp", "-DisableLdPS", "4", "-a0"}, "Invalid input at or near token 4"},
    };
    for (const Case& c : cases) {
        // The argument counts are 3, 5 and 4, so the number alone tells which row failed.
        SCOPED_TRACE(c.args.size());
        TempDir dir;
        // The whole property record is kept for comparison, so a partial change to any field would
        // be noticed, not just one to the schedule.
        std::string before = show(dir, "/controllers/0/properties");
        RunResult r = runTarnix(dir, c.args);
        // Requires the message at the very start of the output and leaves the text after it
        // unchecked.
        EXPECT_EQ(0u, r.out.find("\r" + c.out)) << r.out;
        EXPECT_EQ(1, r.code);
        EXPECT_EQ(before, show(dir, "/controllers/0/properties"));
    }
}

TEST(AdpPropEdge, EachChangeIsLogged) {
    TempDir dir;
    ASSERT_EQ(0, runTarnix(dir, {"-AdpSetProp", "-RebuildRate", "60", "-a0"}).code);
    ASSERT_EQ(0, runTarnix(dir, {"-AdpSetProp", "-RebuildRate", "60", "-a0"}).code);
    std::string log = show(dir, "/controllers/0/events/log");
    // The simulator starts with a rate of 30. This check must hold for the next one to mean
    // anything: with no event at all, find and rfind would both return npos and agree.
    EXPECT_NE(std::string::npos, log.find("Controller property rebuildRate changed from 30 to 60"));
    // The second write changed nothing: one event only.
    EXPECT_EQ(log.find("Controller property"), log.rfind("Controller property"));
}

}  // namespace

namespace {

TEST(AdpPropEdge, ControllerRefusesAScheduleStartingPastMidnight) {
    TempDir dir;
    // With these options the schedule is accepted for sending; with 255, as in
    // SetsThatWriteNothing, the tool stops earlier with a different message.
    quarnsim(dir, {"set", "/controllers/0/manufacturing/powerSavingOptions", "64"});
    std::string before = show(dir, "/controllers/0/properties");
    // The time counts minutes from midnight, so 1440 = 24 * 60 is the first value outside the day.
    // The refusal gives the general set failure with exit code 1, and the record must stay as it
    // was.
    RunResult r = runTarnix(dir, {"-AdpSetProp", "-DisableLdPS", "-interval", "2", "-time", "1440", "-a0"});
    EXPECT_EQ(kAccepted + kSetFailed + exitLine(1), r.out);
    EXPECT_EQ(before, show(dir, "/controllers/0/properties"));
    // 1439 is the last minute of the day, 23 * 60 + 59, which the read below shows as 23:59.
    r = runTarnix(dir, {"-AdpSetProp", "-DisableLdPS", "-interval", "2", "-time", "1439", "-a0"});
    EXPECT_EQ(kAccepted + "Adapter 0: Set Disable LD power saving schedule  success.\n" + exitLine(0), r.out);
    r = runTarnix(dir, {"-AdpGetProp", "-DisableLdPsTime", "-a0"});
    EXPECT_EQ(kAccepted + "\n Adapter 0: Power savings disabled time : 23:59 \n" + exitLine(0), r.out);
}

}  // namespace

}  // namespace adpprop_edge_test
