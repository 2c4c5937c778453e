// Patrol read and consistency-check schedule commands end to end: each option, the
// refusals of the parser and the firmware, and the state their information displays
// show afterwards, also as the simulator's virtual clock moves on.
#include "tests/e2e/mnt_fixture.h"

namespace mnt_schedule_test {

namespace {

using mnt::Case;
using mnt::kRefused;

// Builds the whole screen of -Info, so a test gives only the parts that vary. `extra` goes between
// the state and the SSD line; the tests put the count of finished drives there, and the screen has
// that line only while a run is active. The space after the iteration count belongs to the
// expected text, since the tests compare whole screens.
std::string prInfo(const std::string& mode, const std::string& delay, int iterations, const std::string& state,
                   const std::string& extra = "") {
    return "Adapter 0: Patrol Read Information:\n\nPatrol Read Mode: " + mode +
           "\nPatrol Read Execution Delay: " + delay +
           "\nNumber of iterations completed: " + std::to_string(iterations) + " \nCurrent State: " + state + "\n" +
           extra + "Patrol Read on SSD Devices: Disabled\n";
}

// The events logged from the `from`-th on, each as "SECONDS DESCRIPTION", the seconds
// counted from the simulated system's start (09:00 on 5 January 2026).
std::vector<std::string> logged(const nlohmann::json& controller, size_t from = 0) {
    std::vector<std::string> lines;
    // The index is on a const json, which does not create missing keys, so the controller passed
    // in must already hold an event log. The lines are copied out as strings, so a caller may pass
    // the temporary that controller() returns.
    const nlohmann::json& log = controller["events"]["log"];
    // A `from` at or past the end of the log gives an empty list. The offset taken from each time
    // is 09:00 on 5 January 2026 in Unix seconds, so an event at 10:00 that day reads as 3600. The
    // subtraction is unsigned: an event from before the start would wrap to a huge number instead
    // of turning negative.
    for (size_t i = from; i < log.size(); ++i)
        lines.push_back(std::to_string(log[i]["time"].get<uint64_t>() - 1767603600u) + " " +
                        log[i]["description"].get<std::string>());
    return lines;
}

class AdpPr : public mnt::MntTest {};

// The cases form one sequence and depend on their order, as each starts from the state the
// previous one left. The same failure text for a start comes with status 1 when a run is already
// under way and with 39 when the mode is disabled, so the exit code is what tells the two apart.
TEST_F(AdpPr, ModesRunsAndInformation) {
    configure();
    runCases({
        {"default", {"-AdpPR", "-Info", "-a0"}, prInfo("Auto", "168 hours", 0, "Stopped"), 0},
        {"manual", {"-AdpPR", "-EnblMan", "-a0"}, "Adapter 0: Patrol Read Mode is set to MANUAL.\n", 0},
        {"stop while stopped", {"-AdpPR", "-Stop", "-a0"}, "No Patrol Read is in progress\n", 0},
        {"start", {"-AdpPR", "-Start", "-a0"}, "Adapter 0: Patrol Read is started.\n", 0},
        {"start again", {"-AdpPR", "-Start", "-a0"}, "Adapter 0: Failed to start Patrol Read.\n", 1},
        {"suspend", {"-AdpPR", "-Suspend", "-a0"}, "Patrol Read Suspend Successfull.\n", 0},
        {"suspend again", {"-AdpPR", "-Suspend", "-a0"}, "Patrol Read Suspend Fail retCode = 0x0032 \n", 0x32},
        {"resume", {"-AdpPR", "-Resume", "-a0"}, "Patrol Read Resume Successfull.\n", 0},
        {"active",
         {"-AdpPR", "-Info", "-a0"},
         prInfo("Manual", "168 hours", 0, "Active", "Adapter 0: Number of PDs completed: 0\n"),
         0},
    });
    // A run takes 3600 seconds over the two online drives, 1800 for each. No time passes between
    // the start, the suspend and the resume above, so this step ends exactly at the first drive
    // and the count goes from 0 to 1.
    clock("1800");
    runCases({{"half way",
               {"-AdpPR", "-Info", "-a0"},
               prInfo("Manual", "168 hours", 0, "Active", "Adapter 0: Number of PDs completed: 1\n"),
               0}});
    // This completes the 3600 seconds. The iteration is counted when the run ends, not when it
    // starts, and the state becomes Ready. The run aborted below therefore leaves the count at 1
    // and the state at Stopped.
    clock("1800");
    runCases({
        {"run ended", {"-AdpPR", "-Info", "-a0"}, prInfo("Manual", "168 hours", 1, "Ready"), 0},
        {"start", {"-AdpPR", "-Start", "-a0"}, "Adapter 0: Patrol Read is started.\n", 0},
        {"abort", {"-AdpPR", "-Abort", "-a0"}, "Adapter 0: Patrol Read is stopped.\n", 0},
        {"stopped", {"-AdpPR", "-Info", "-a0"}, prInfo("Manual", "168 hours", 1, "Stopped"), 0},
        {"disable", {"-AdpPR", "-Dsbl", "-a0"}, "Adapter 0: Patrol Read Mode is set to DISABLED.\n", 0},
        {"start while disabled", {"-AdpPR", "-Start", "-a0"}, "Adapter 0: Failed to start Patrol Read.\n", 39},
        {"auto", {"-AdpPR", "-EnblAuto", "-a0"}, "Adapter 0: Patrol Read Mode is set to AUTO.\n", 0},
    });
}

// The screen still says the patrol read is stopped while the exit code carries the firmware's 39,
// so both have to be checked.
TEST_F(AdpPr, StopWhileDisabledEndsWithTheFirmwareStatus) {
    configure();
    runCases({
        {"start", {"-AdpPR", "-Start", "-a0"}, "Adapter 0: Patrol Read is started.\n", 0},
        {"disable", {"-AdpPR", "-Dsbl", "-a0"}, "Adapter 0: Patrol Read Mode is set to DISABLED.\n", 0},
    });
    // Lets the run started above come to its end, so that the state seen by the stop is the one
    // written by hand in the next step.
    clock("3600");
    // The state is written straight into the simulator's file because a start is refused while the
    // mode is disabled, so commands alone could not bring this combination about.
    edit([](nlohmann::json& s) { s["controllers"][0]["patrolRead"]["state"] = 1; });
    runCases({{"stop", {"-AdpPR", "-Stop", "-a0"}, "Adapter 0: Patrol Read is stopped.\n", 39}});
}

// There are two limits on the concurrency value. 65536 fails the 0 to 65535 range and prints the
// range message; 256 passes that range but does not fit a byte, so only the general parse failure
// appears. A delay of 0 is reported as Immediate when it is set and as Continuous when it is
// shown.
TEST_F(AdpPr, DelayConcurrencyStartTimeAndSsd) {
    runCases({
        {"delay 24",
         {"-AdpPR", "-SetDelay", "24", "-a0"},
         "Adapter 0: Patrol Read Execution Delay is set to 24 hours.\n",
         0},
        {"shown", {"-AdpPR", "-Info", "-a0"}, prInfo("Auto", "24 hours", 0, "Stopped"), 0},
        {"delay 0",
         {"-AdpPR", "-SetDelay", "0", "-a0"},
         "Adapter 0: Patrol Read Execution Delay is set to Immediate.\n",
         0},
        {"continuous", {"-AdpPR", "-Info", "-a0"}, prInfo("Auto", "Continuous", 0, "Stopped"), 0},
        {"delay too large",
         {"-AdpPR", "-SetDelay", "65536", "-a0"},
         "Invalid value provided! Valid values are 0 ~ 65535.\n" + mnt::kParseFailed,
         1},
        {"concurrency",
         {"-AdpPR", "-maxConcurrentPD", "8", "-a0"},
         "Adapter 0: max concurrent PD value for Patrol Read is set.\n",
         0},
        {"concurrency too large",
         {"-AdpPR", "-maxConcurrentPD", "65536", "-a0"},
         "Invalid value provided! Valid values are 0 ~ 65535.\n" + mnt::kParseFailed,
         1},
        {"concurrency beyond a byte", {"-AdpPR", "-maxConcurrentPD", "256", "-a0"}, mnt::kParseFailed, 1},
        {"start time",
         {"-AdpPR", "-SetStartTime", "20270301", "10", "-a0"},
         "Adapter 0: Patrol Read start time is set.\n",
         0},
        {"ssd not offered",
         {"-AdpPR", "-SSDPatrolReadEnbl", "-a0"},
         "Adapter 0: Failed to set Patrol Read on SSD devices\n",
         1},
    });
    nlohmann::json pr = controller()["patrolRead"];
    EXPECT_EQ(8, pr["maxConcurrent"]);
    // The delay of 0 given on the command line is stored as all ones, the value for a continuous
    // schedule, not as 0.
    EXPECT_EQ(0xFFFFFFFFu, pr["delay"]);
    EXPECT_EQ(857210400u, pr["nextStart"]);  // 2027-03-01 10:00 in seconds since 2000
    // Four writes are the two delays, the concurrency of 8 and the start time. The three values
    // out of range and the SSD option that was not offered must not reach the controller as
    // writes, so a higher count means a refused command was sent.
    EXPECT_TRUE(requests("0x01070300").size() == 4u);
    // With the property switched on, the same command that failed above now succeeds, which ties
    // the refusal to what the controller offers and not to the words given.
    edit([](nlohmann::json& s) { s["controllers"][0]["properties"]["ssdPatrolRead"] = 1; });
    runCases({{"ssd offered",
               {"-AdpPR", "-SSDPatrolReadEnbl", "-a0"},
               "Adapter 0: Patrol Read on SSD devices is set to ENABLED.\n",
               0}});
    EXPECT_EQ(1, controller()["patrolRead"]["onSsd"]);
}

TEST_F(AdpPr, StartTimeWordsAreChecked) {
    // A date or hour out of range fails the parse; a missing hour fails the grammar.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"20110229", "10"}, mnt::kParserRefused},
        {{"20120230", "10"}, mnt::kParserRefused},
        {{"19991231", "10"}, mnt::kParserRefused},
        {{"20120101", "24"}, mnt::kParserRefused},
        {{"20120101"}, mnt::invalidInput("-a")},
        {{"20121301", "1"}, mnt::kParserRefused},
        // Past what the firmware's 32-bit seconds since 2000 hold: it would start in 2026.
        {{"21630101", "01"}, mnt::kParserRefused},
        {{"21360207", "07"}, mnt::kParserRefused},
    };
    // Each row becomes one command with -a0 added at the end. In the row without an hour, -a0
    // stands where the hour should be, which is why that message names "-a". The last row is 07:00
    // on 7 February 2136, about half an hour past the 32-bit limit at 06:28:15; cut to 32 bits it
    // would be a time in the first hour of 2000.
    for (const auto& [words, screen] : bad) {
        std::vector<std::string> args = {"-AdpPR", "-SetStartTime"};
        args.insert(args.end(), words.begin(), words.end());
        args.push_back("-a0");
        // The case name points into `bad`, which outlives the call.
        runCases({{words[0].c_str(), args, screen, kRefused}});
    }
    runCases({{"29 February of a year divisible by 4",
               {"-AdpPR", "-SetStartTime", "20120229", "10", "-a0"},
               "Adapter 0: Patrol Read start time is set.\n",
               0}});
    // Only the valid date may produce a write; a second one would mean that one of the bad dates
    // got through the parser.
    EXPECT_TRUE(requests("0x01070300").size() == 1u);
}

// The simulated clock starts at 09:00 on 5 January 2026, so a start time of 10:00 is 3600 seconds
// away. The next 3600 seconds are the length of the run itself, after which the iteration is
// counted.
TEST_F(AdpPr, AutomaticRunStartsWhenItsTimeComes) {
    configure();
    runCases({{"start time",
               {"-AdpPR", "-SetStartTime", "20260105", "10", "-a0"},
               "Adapter 0: Patrol Read start time is set.\n",
               0}});
    runCases({{"not yet", {"-AdpPR", "-Info", "-a0"}, prInfo("Auto", "168 hours", 0, "Stopped"), 0}});
    clock("3600");
    runCases({{"running",
               {"-AdpPR", "-Info", "-a0"},
               prInfo("Auto", "168 hours", 0, "Active", "Adapter 0: Number of PDs completed: 0\n"),
               0}});
    clock("3600");
    runCases({{"done", {"-AdpPR", "-Info", "-a0"}, prInfo("Auto", "168 hours", 1, "Ready"), 0}});
}

// In its default Auto mode the patrol read starts a delay after the clock first moves,
// runs for its time and counts its iteration.
TEST_F(AdpPr, AutomaticRunStartsByDefault) {
    configure();
    // The default delay of 168 hours is 604800 seconds. Stopping one second short and then moving
    // by one second pins the start to the exact second.
    clock("604799");
    runCases({{"not yet", {"-AdpPR", "-Info", "-a0"}, prInfo("Auto", "168 hours", 0, "Stopped"), 0}});
    clock("1");
    runCases({{"running",
               {"-AdpPR", "-Info", "-a0"},
               prInfo("Auto", "168 hours", 0, "Active", "Adapter 0: Number of PDs completed: 0\n"),
               0}});
    clock("3600");
    runCases({{"done", {"-AdpPR", "-Info", "-a0"}, prInfo("Auto", "168 hours", 1, "Ready"), 0}});
    // The battery's first scheduled learn falls due at the same moment, after the patrol read.
    EXPECT_EQ(logged(controller()),
              (std::vector<std::string>{"604800 Patrol Read started", "604800 Battery relearn started",
                                        "608400 Patrol Read complete"}));
    // The first number is the simulator's start in seconds since 2000 (1767603600 - 946684800).
    // The run ended at second 608400, and the delay is counted from that end and not from the
    // run's start at 604800.
    EXPECT_EQ(controller()["patrolRead"]["nextStart"], 820918800u + 608400u + 604800u);  // a week after the end
}

// A suspended run stays suspended however far the clock moves, and counts no iteration.
TEST_F(AdpPr, SuspendedRunStaysSuspended) {
    configure();
    for (const char* mode : {"-EnblMan", "-EnblAuto"}) {
        SCOPED_TRACE(mode);
        // SetUp is called again so that each mode begins with a new simulator. Without it the
        // second pass would inherit the iteration counted in the first, and the expected 0 would
        // not hold. configure() has to follow, since the run needs online drives.
        SetUp();
        configure();
        runCases({
            {"mode",
             {"-AdpPR", mode, "-a0"},
             std::string("Adapter 0: Patrol Read Mode is set to ") + (mode[5] == 'M' ? "MANUAL" : "AUTO") + ".\n",
             0},
            {"start", {"-AdpPR", "-Start", "-a0"}, "Adapter 0: Patrol Read is started.\n", 0},
            {"suspend", {"-AdpPR", "-Suspend", "-a0"}, "Patrol Read Suspend Successfull.\n", 0},
        });
        // Half a run's length passes first, then more than 23 days. The second step also goes past
        // three default delays of 604800 seconds, so it shows that in Auto mode no new run starts
        // over the suspended one.
        clock("1800");
        clock("2000000");
        const std::string modeName = mode[5] == 'M' ? "Manual" : "Auto";
        runCases({{"still suspended", {"-AdpPR", "-Info", "-a0"}, prInfo(modeName, "168 hours", 0, "Suspend"), 0},
                  {"resume", {"-AdpPR", "-Resume", "-a0"}, "Patrol Read Resume Successfull.\n", 0}});
        // The run was suspended in the second it started, so its full 3600 seconds are left after
        // the resume. At 3599 the first drive is done and the second is one second short; the next
        // step ends the run and counts it.
        clock("3599");
        runCases({{"the run's last second",
                   {"-AdpPR", "-Info", "-a0"},
                   prInfo(modeName, "168 hours", 0, "Active", "Adapter 0: Number of PDs completed: 1\n"),
                   0}});
        clock("1");
        runCases({{"done", {"-AdpPR", "-Info", "-a0"}, prInfo(modeName, "168 hours", 1, "Ready"), 0}});
    }
}

// The drives' progress records carry the patrol read: the drive it reads (the online ones
// one after another) shows it, and a suspended run reads "Suspend" through them.
TEST_F(AdpPr, TheDriveBeingReadCarriesThePatrolRead) {
    configure();
    // Reads the summary line by line and remembers the last connector seen, because the operation
    // line of a drive does not name the drive itself. This relies on the connector line coming
    // before the operation line in each drive block.
    auto reading = [&]() {
        // The connector of each drive block of the summary that shows a patrol read.
        std::vector<std::string> drives;
        const std::string out = run({"-ShowSummary", "-a0"}).out;
        std::string connector;
        size_t at = 0;
        while (at < out.size()) {
            size_t end = out.find('\n', at);
            // A last line without a line break is still read: its end is taken as the end of the
            // text, and the step past it ends the loop.
            if (end == std::string::npos) end = out.size();
            const std::string line = out.substr(at, end - at);
            // The value starts after the first ": " of the line. The connector text holds another
            // ": " before "Slot", so a search from the end would cut it short. The value is not
            // trimmed, hence the space at the end of what slot() returns.
            if (line.find("Connector          : ") != std::string::npos) connector = line.substr(line.find(": ") + 2);
            if (line.find("Operation In Progress : Patrol Read") != std::string::npos) drives.push_back(connector);
            at = end + 1;
        }
        return drives;
    };
    // Drives 0 and 1, the online ones, in slots 0 and 1 of the first enclosure.
    auto slot = [](int i) { return "<Unknown><Encl Pos 0 >: Slot " + std::to_string(i) + " "; };
    EXPECT_EQ(reading(), std::vector<std::string>{});
    runCases({{"start", {"-AdpPR", "-Start", "-a0"}, "Adapter 0: Patrol Read is started.\n", 0}});
    EXPECT_EQ(reading(), std::vector<std::string>{slot(0)});
    // One second short of the 1800 that the first drive takes; the second after it moves the read
    // to slot 1.
    clock("1799");
    EXPECT_EQ(reading(), std::vector<std::string>{slot(0)});
    clock("1");
    EXPECT_EQ(reading(), std::vector<std::string>{slot(1)});
    runCases({
        {"suspend", {"-AdpPR", "-Suspend", "-a0"}, "Patrol Read Suspend Successfull.\n", 0},
        {"suspended", {"-AdpPR", "-Info", "-a0"}, prInfo("Auto", "168 hours", 0, "Suspend"), 0},
    });
    // Twice the length of a whole run passes, yet the drive in slot 1 still shows the patrol read.
    // Only the stop below takes it off the drive, and it leaves the iteration count at 0.
    clock("7200");
    EXPECT_EQ(reading(), std::vector<std::string>{slot(1)});
    runCases({
        {"stop", {"-AdpPR", "-Stop", "-a0"}, "Adapter 0: Patrol Read is stopped.\n", 0},
        {"stopped", {"-AdpPR", "-Info", "-a0"}, prInfo("Auto", "168 hours", 0, "Stopped"), 0},
    });
    EXPECT_EQ(reading(), std::vector<std::string>{});
}

// configure() is left out on purpose for the first case: without it there is no online drive, and
// the start ends with status 88.
TEST_F(AdpPr, FirmwareRefusals) {
    // A start with no online drive; suspending where the controller does not allow it.
    runCases({{"no drive to read",
               {"-AdpPR", "-Start", "-a0"},
               "Adapter 0: Patrol Read can't be started, as PDs are either not ONLINE, or are in a VD with an active "
               "process, or are in an excluded VD \n",
               88}});
    edit([](nlohmann::json& s) { s["controllers"][0]["info"]["suspendResume"] = false; });
    // The trace is emptied so that the check after the case sees only what the suspend sends. It
    // must send no patrol read request at all: the tool has to refuse from the controller's
    // information alone.
    clearTrace();
    runCases({{"suspend not allowed",
               {"-AdpPR", "-Suspend", "-a0"},
               "FW Not Allowed Suspend-Resume on BG Operations.\n",
               1}});
    EXPECT_TRUE(requests("0x0107").empty());
    // A failed fetch of the settings reaches the caller with its own status.
    fault("0x01070200", "3");
    runCases(
        {{"settings unreadable", {"-AdpPR", "-EnblMan", "-a0"}, "Adapter 0: Failed to set Patrol Read Mode\n", 3}});
    // A fault without "always" applies to one request only. The settings can therefore be read
    // again here, and the 4 comes from the write that follows the read.
    fault("0x01070300", "4");
    runCases({{"write refused",
               {"-AdpPR", "-SetDelay", "2", "-a0"},
               "Adapter 0: Failed to set Patrol Read Execution Delay Value.\n",
               4}});
    // Unreadable status and settings: unknown state, unknown delay.
    fault("0x01070100", "3", "always");
    // Both requests have to keep failing for the whole command. The screen is written out in full
    // because prInfo() adds the SSD line, which is absent when the settings cannot be read. The
    // exit code is 1, not the 3 of the faults, unlike the two cases before.
    fault("0x01070200", "3", "always");
    runCases({{"status unreadable",
               {"-AdpPR", "-Info", "-a0"},
               "Adapter 0: Patrol Read Information:\n\nPatrol Read Mode: Auto\nPatrol Read Execution Delay: Unknown\n"
               "Number of iterations completed: 0 \nCurrent State: Unknown\n",
               1}});
}

// The text ends with `excluded` and adds no line break of its own. The caller passes "None" as it
// is, or the list with a space after each drive and its own line break, as in "0 \n".
std::string ccInfo(const std::string& mode, const std::string& delay, const std::string& start,
                   const std::string& state, int iterations, const std::string& excluded, int completed = 0) {
    return "Adapter #0\n\nOperation Mode: " + mode + "\nExecution Delay: " + delay + "\nNext start time: " + start +
           "\nCurrent State: " + state + "\nNumber of iterations: " + std::to_string(iterations) +
           "\nNumber of VD completed: " + std::to_string(completed) + "\nExcluded VDs          : " + excluded;
}

class AdpCcSched : public mnt::MntTest {
protected:
    // Besides configure()'s RAID 1 (VD 0): a RAID 1 on drives 3 and 4 (VD 1), a RAID 0 on
    // drive 5 (VD 2, nothing to check); a check takes `checkSeconds`.
    void threeDrives(int checkSeconds) {
        // configure() comes first because the edit below appends to the arrays and virtual drives
        // it made; the new references and target ids 1 and 2 follow on from its own.
        configure();
        edit([&](nlohmann::json& s) {
            nlohmann::json& c = s["controllers"][0];
            for (int d : {3, 4, 5}) c["drives"][d]["state"] = 24;
            // Arrays name their drives by device id, not by position in the drive list, so the ids
            // are looked up before the arrays are built.
            int d3 = c["drives"][3]["deviceId"], d4 = c["drives"][4]["deviceId"], d5 = c["drives"][5]["deviceId"];
            c["config"]["arrays"].push_back({{"ref", 1}, {"drives", {d3, d4}}});
            c["config"]["arrays"].push_back({{"ref", 2}, {"drives", {d5}}});
            c["config"]["virtualDrives"].push_back(
                {{"targetId", 1}, {"name", "b"}, {"raidLevel", 1}, {"arrays", {1}}, {"sizeBlocks", 2048}});
            c["config"]["virtualDrives"].push_back(
                {{"targetId", 2}, {"name", "c"}, {"raidLevel", 0}, {"arrays", {2}}, {"sizeBlocks", 2048}});
            c["ldOpSeconds"] = {{"cc", checkSeconds}};
            c["patrolRead"] = {{"mode", 2}};
        });
    }
    // `mode` is the ending of the option word. "Conc" expects the Concurrent message and anything
    // else the Sequential one. `more` goes between the mode and the adapter; when it is empty, the
    // start time and delay set earlier stay in force.
    void schedule(const std::string& mode, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"-AdpCcSched", "-Mode" + mode};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("-a0");
        runCases({{"schedule", args,
                   "Adapter 0: Scheduled CC mode is set to " +
                       std::string(mode == "Conc" ? "Concurrent" : "Sequential") + ".\n",
                   0}});
    }
    // The state doubles as the case name. `iterations` counts the runs started, while `completed`
    // counts the checks finished in the latest run and goes back to 0 when a new run starts.
    void info(const std::string& mode, const std::string& delay, const std::string& start, const std::string& state,
              int iterations, int completed, const std::string& excluded = "None") {
        runCases({{state.c_str(),
                   {"-AdpCcSched", "-Info", "-a0"},
                   ccInfo(mode, delay, start, state, iterations, excluded, completed),
                   0}});
    }
};

// The order of the cases matters. The delay of 24 set with the concurrent mode is still shown
// after the change to sequential, the command naming the missing drive changes nothing, and the
// refused start times at the end leave the last accepted one in place.
TEST_F(AdpCcSched, ModesStartTimeDelayAndInformation) {
    configure();
    runCases({
        {"default",
         {"-AdpCcSched", "-Info", "-a0"},
         ccInfo("Disabled", "168", "01/01/2000, 00:00:00", "Stopped", 0, "None"),
         0},
        {"concurrent with delay",
         {"-AdpCcSched", "-ModeConc", "-SetDelay", "24", "-a0"},
         "Adapter 0: Scheduled CC mode is set to Concurrent.\n",
         0},
        {"missing vd",
         {"-AdpCcSched", "-ModeSeq", "-ExcludeLD", "-L5", "-a0"},
         "Adapter 0: Virtual Drive 5 Does not Exist.\n",
         1},
        {"sequential excluding vd 0",
         {"-AdpCcSched", "-ModeSeq", "-ExcludeLD", "-L0", "-SetStartTime", "20260106", "9", "-a0"},
         "Adapter 0: Scheduled CC mode is set to Sequential.\n",
         0},
        {"shown",
         {"-AdpCcSched", "-Info", "-a0"},
         ccInfo("Sequential", "24", "01/06/2026, 09:00:00", "Stopped", 0, "0 \n"),
         0},
        {"delay 0",
         {"-AdpCcSched", "-SetDelay", "0", "-a0"},
         "Adapter 0: Scheduled CC execution delay is set to Continuous.\n",
         0},
        {"delay 1193046",
         {"-AdpCcSched", "-SetDelay", "1193046", "-a0"},
         "Adapter 0: Scheduled CC execution delay is set to 1193046 hours.\n",
         0},
        {"delay 1193047",
         {"-AdpCcSched", "-SetDelay", "1193047", "-a0"},
         "Invalid Delay Value \n" + mnt::kParseFailed,
         1},
        {"start time alone",
         {"-AdpCcSched", "-SetStartTime", "20260107", "23", "-a0"},
         "Adapter 0: Scheduled CC start time is set.\n",
         0},
        {"disable keeps the excluded list",
         {"-AdpCcSched", "-Dsbl", "-a0"},
         "Adapter 0: Scheduled CC mode is set to Disabled.\n",
         0},
        {"after",
         {"-AdpCcSched", "-Info", "-a0"},
         ccInfo("Disabled", "1193046", "01/07/2026, 23:00:00", "Stopped", 0, "0 \n"),
         0},
        {"29 February 2100",
         {"-AdpCcSched", "-SetStartTime", "21000229", "0", "-a0"},
         "Adapter 0: Scheduled CC start time is set.\n",
         0},
        {"31 April", {"-AdpCcSched", "-SetStartTime", "20120431", "1", "-a0"}, mnt::kParserRefused, kRefused},
        {"hour 24", {"-AdpCcSched", "-SetStartTime", "20120101", "24", "-a0"}, mnt::kParserRefused, kRefused},
        // The firmware's 32-bit seconds since 2000 end at 2136-02-07 06:28:15: a later start
        // is refused, not set as the time its low bits name (2163-01-01 01:00 as 2026-11-24).
        {"the last hour the firmware holds",
         {"-AdpCcSched", "-SetStartTime", "21360207", "6", "-a0"},
         "Adapter 0: Scheduled CC start time is set.\n",
         0},
        {"an hour later", {"-AdpCcSched", "-SetStartTime", "21360207", "7", "-a0"}, mnt::kParserRefused, kRefused},
        {"2163", {"-AdpCcSched", "-SetStartTime", "21630101", "01", "-a0"}, mnt::kParserRefused, kRefused},
        {"kept",
         {"-AdpCcSched", "-Info", "-a0"},
         ccInfo("Disabled", "1193046", "02/07/2136, 06:00:00", "Stopped", 0, "0 \n"),
         0},
    });
    nlohmann::json cc = controller()["ccSchedule"];
    // The largest delay is the most whole hours whose seconds fit 32 bits: 1193046 * 3600 is
    // 4294965600, below 4294967295, while one hour more gives 4294969200.
    EXPECT_EQ(1193046u * 3600u, cc["delay"]);
    EXPECT_EQ(nlohmann::json::array({0}), cc["excluded"]);
    // 06:00:00 is 28 minutes and 15 seconds, or 1695 seconds, before the last second that 32 bits
    // can hold.
    EXPECT_EQ(0xFFFFFFFFu - 1695u, cc["start"]);
}

// Runs fall due at 10:00, 12:00 and 14:00, and the second step passes two of them at once, so
// missed starts are made up in order. A run is counted when it starts, so the count is already 3
// while the third is active; its completed check appears 1200 seconds later.
TEST_F(AdpCcSched, ChecksCountAsTheClockPasses) {
    configure();
    runCases({{"schedule",
               {"-AdpCcSched", "-ModeConc", "-SetStartTime", "20260105", "10", "-SetDelay", "2", "-a0"},
               "Adapter 0: Scheduled CC mode is set to Concurrent.\n",
               0}});
    clock("3600");   // 10:00: the first check
    clock("14400");  // 14:00: two more, the last one under way
    runCases({{"three checks",
               {"-AdpCcSched", "-Info", "-a0"},
               ccInfo("Concurrent", "2", "01/05/2026, 16:00:00", "Active", 3, "None"),
               0}});
    clock("1200");
    runCases({{"the third done",
               {"-AdpCcSched", "-Info", "-a0"},
               ccInfo("Concurrent", "2", "01/05/2026, 16:00:00", "Ready", 3, "None", 1),
               0}});
}

// Nine daily checks in nine days: each one checks the drive and logs its events.
TEST_F(AdpCcSched, EachDueCheckChecksTheDrives) {
    configure();
    // Keeps other events out of the log, which is compared whole below. With the defaults, a
    // patrol read and a battery learn would both fall due after 604800 seconds, inside the nine
    // days.
    edit([](nlohmann::json& s) {
        s["controllers"][0]["patrolRead"] = {{"mode", 2}};
        s["controllers"][0]["battery"]["autoLearnMode"] = 1;
    });
    schedule("Conc", {"-SetStartTime", "20260106", "02", "-SetDelay", "24"});
    // Nine days from 09:00 on 5 January end at 09:00 on 14 January, after that day's check at
    // 02:00, so the next start is on the 15th. The completed count is 1 and not 9, as it covers
    // the latest run only.
    for (int day = 0; day < 9; ++day) clock("86400");
    info("Concurrent", "24", "01/15/2026, 02:00:00", "Ready", 9, 1);
    std::vector<std::string> expected = {"0 Consistency check schedule changed"};
    for (int day = 0; day < 9; ++day) {
        // From 09:00 to 02:00 the next day is 17 hours, so the first check starts at second 61200
        // and ends at 62400.
        const int at = 17 * 3600 + day * 86400;  // 02:00 of 6 January on
        expected.push_back(std::to_string(at) + " VD 0 consistency check started");
        expected.push_back(std::to_string(at + 1200) + " VD 0 consistency check complete");
    }
    EXPECT_EQ(logged(controller()), expected);
}

// A concurrent run checks every drive with redundancy at once; a sequential one, one after
// another, leaving out the excluded ones; a check stopped by a request ends its part.
TEST_F(AdpCcSched, ConcurrentAndSequentialRuns) {
    threeDrives(600);
    schedule("Conc", {"-SetStartTime", "20260105", "10", "-SetDelay", "2"});
    clock("3600");  // 10:00
    info("Concurrent", "2", "01/05/2026, 12:00:00", "Active", 1, 0);
    clock("600");
    info("Concurrent", "2", "01/05/2026, 12:00:00", "Ready", 1, 2);
    // Starts at the second entry to leave out the one logged for the schedule change. Drive 2 is a
    // RAID 0 without redundancy and must not appear, which is also why two completed checks make
    // the run Ready.
    EXPECT_EQ(logged(controller(), 1),
              (std::vector<std::string>{"3600 VD 0 consistency check started", "3600 VD 1 consistency check started",
                                        "4200 VD 0 consistency check complete",
                                        "4200 VD 1 consistency check complete"}));
    EXPECT_EQ(true, controller()["config"]["virtualDrives"][1]["consistent"]);

    schedule("Seq");
    // Taken after the mode change, so that its own event is not among those compared below.
    const size_t before = controller()["events"]["log"].size();
    // It is 10:10 here, and 6600 seconds lead to 12:00. The mode change gave no start time or
    // delay, so the start already planned still holds. The sequential run then takes 1200 seconds,
    // 600 for each of the two drives.
    clock("6600");  // 12:00
    info("Sequential", "2", "01/05/2026, 14:00:00", "Active", 2, 0);
    clock("600");
    info("Sequential", "2", "01/05/2026, 14:00:00", "Active", 2, 1);
    clock("600");
    info("Sequential", "2", "01/05/2026, 14:00:00", "Ready", 2, 2);
    EXPECT_EQ(logged(controller(), before),
              (std::vector<std::string>{"10800 VD 0 consistency check started", "11400 VD 0 consistency check complete",
                                        "11400 VD 1 consistency check started",
                                        "12000 VD 1 consistency check complete"}));

    schedule("Seq", {"-ExcludeLD", "-L0"});
    // From 12:20, 6000 seconds lead to 14:00.
    clock("6000");  // 14:00: VD 1 alone
    info("Sequential", "2", "01/05/2026, 16:00:00", "Active", 3, 0, "0 \n");
    runCases({{"stop the check",
               {"-LDCC", "-Abort", "-L1", "-a0"},
               "Abort Check Consistency on Virtual Drive 1 (target id: 1) Success.\n",
               0}});
    // A stopped check does not count as completed.
    info("Sequential", "2", "01/05/2026, 16:00:00", "Ready", 3, 0, "0 \n");
    // The list of background operations may be absent or empty once the check is stopped; both
    // mean that nothing is left running.
    EXPECT_FALSE(controller().contains("backgroundOps") && !controller()["backgroundOps"].empty());
}

// A start that falls in a run longer than the delay is skipped; a continuous schedule
// starts the next run when one ends, an hour after the last start at the soonest.
TEST_F(AdpCcSched, LongRunsAndContinuousSchedules) {
    threeDrives(3 * 3600);
    schedule("Conc", {"-SetStartTime", "20260105", "10", "-SetDelay", "2"});
    clock("3600");  // 10:00
    // The run started at 10:00 lasts until 13:00. The start due at 12:00 is dropped, not held
    // back: the count stays at 1, the next start moves to 14:00, and the end of the run at 13:00
    // does not set off another.
    clock("7200");  // 12:00: skipped
    info("Concurrent", "2", "01/05/2026, 14:00:00", "Active", 1, 0);
    clock("3600");  // 13:00
    info("Concurrent", "2", "01/05/2026, 14:00:00", "Ready", 1, 2);
    clock("3600");  // 14:00
    info("Concurrent", "2", "01/05/2026, 16:00:00", "Active", 2, 0);

    // Continuous as the tool sets it, and a delay of 0 written into the state.
    for (const char* delay : {"0xFFFFFFFF", "0"}) {
        SCOPED_TRACE(delay);
        SetUp();
        threeDrives(600);
        schedule("Conc", {"-SetStartTime", "20260105", "10", "-SetDelay", "0"});
        // Replaces the stored delay after the command has set it, so both forms go through the
        // same steps and must both show as Continuous. Base 0 lets stoul read the hexadecimal and
        // the decimal text alike.
        edit([&](nlohmann::json& s) { s["controllers"][0]["ccSchedule"]["delay"] = std::stoul(delay, nullptr, 0); });
        clock("3600");  // 10:00
        info("Concurrent", "Continuous", "01/05/2026, 11:00:00", "Active", 1, 0);
        // The run ended at 10:10, but the next one waits until 11:00, an hour after the last
        // start.
        clock("1800");  // 10:30
        info("Concurrent", "Continuous", "01/05/2026, 11:00:00", "Ready", 1, 2);
        edit([](nlohmann::json& s) { s["controllers"][0]["ldOpSeconds"]["cc"] = 7200; });
        clock("1800");  // 11:00: the second run, two hours long
        info("Concurrent", "Continuous", "01/05/2026, 12:00:00", "Active", 2, 0);
        // Unlike a schedule with a fixed delay, the start that falls due is kept and not moved on:
        // the next start still reads 12:00 while the run continues. It is taken up when the run
        // ends at 13:00, and the one after is planned for 14:00.
        clock("3600");  // 12:00: due, but the run goes on
        info("Concurrent", "Continuous", "01/05/2026, 12:00:00", "Active", 2, 0);
        clock("3600");  // 13:00: the next one at once
        info("Concurrent", "Continuous", "01/05/2026, 14:00:00", "Active", 3, 0);
    }
}

// Only checks that complete count in a run: not one stopped, nor one whose virtual drive
// was deleted during the run.
TEST_F(AdpCcSched, OnlyCompletedChecksCount) {
    const struct {
        const char* name;
        const char* mode;
        std::vector<std::vector<std::string>> during;  // at 10:00, as the run starts
        int completed;
    } rows[] = {
        {"both complete", "Conc", {}, 2},
        {"one stopped", "Conc", {{"-LDCC", "-Abort", "-L0", "-a0"}}, 1},
        {"both stopped", "Conc", {{"-LDCC", "-Abort", "-L0", "-a0"}, {"-LDCC", "-Abort", "-L1", "-a0"}}, 0},
        {"one's virtual drive deleted", "Conc", {{"-CfgLdDel", "-L1", "-a0"}}, 1},
        {"the first of a sequence stopped", "Seq", {{"-LDCC", "-Abort", "-L0", "-a0"}}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a new simulator, because the commands of a row stop checks or delete a
        // drive, and the expected count of one run assumes a fresh schedule.
        SetUp();
        threeDrives(600);
        schedule(row.mode, {"-SetStartTime", "20260105", "10", "-SetDelay", "2"});
        clock("3600");
        // These commands run while the clock stands at 10:00, so the checks have started but none
        // has finished. A command that fails ends the test at once, as the completed count would
        // then mean nothing.
        for (const auto& args : row.during) ASSERT_EQ(0, run(args).code) << args[0];
        // Long enough for two checks of 600 seconds one after another, so the run is over in both
        // modes. In the sequential row, stopping the first check must still let the second one
        // run, which gives the count of 1.
        clock("1200");
        info(row.mode[0] == 'C' ? "Concurrent" : "Sequential", "2", "01/05/2026, 12:00:00", "Ready", 1, row.completed);
    }
}

TEST_F(AdpCcSched, UnsupportedOrUnreadableSchedule) {
    // Whatever the failure, a schedule that cannot be read is not offered.
    for (const char* status : {"2", "3"}) {
        // The fault has to last, since both commands below read the schedule. The exit code is 1
        // for either status, so the firmware's own status is not passed on here.
        fault("0x01140200", status, "always");
        runCases({
            {status, {"-AdpCcSched", "-Info", "-a0"}, "Adapter 0: Scheduled Chceck Consistency is not supported.\n", 1},
            {status,
             {"-AdpCcSched", "-SetDelay", "3", "-a0"},
             "Adapter 0: Scheduled Chceck Consistency is not supported.\n",
             1},
        });
        // Lifts the lasting fault. The cases after the loop need a readable schedule to get as far
        // as the status request and the write.
        ASSERT_EQ(0, runQuarnsim(dir_, {"fault", "clear"}).code);
    }
    fault("0x01140100", "3");
    runCases({{"status unreadable",
               {"-AdpCcSched", "-Info", "-a0"},
               "Adapter 0: Failed to get scheduled CC information.\n",
               1}});
    // Here the schedule can be read and only the write fails, so the controller's status becomes
    // the exit code, unlike the status failure above, which ends with 1.
    fault("0x01140300", "4");
    runCases({{"write refused",
               {"-AdpCcSched", "-SetDelay", "3", "-a0"},
               "Adapter 0: Failed to set scheduled CC execution delay.\n",
               4}});
}

}  // namespace

}  // namespace mnt_schedule_test
