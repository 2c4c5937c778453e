// WinTarnix end to end: the -Snapshot family against the simulator, with the
// Windows disks of the simulated system.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.h"

namespace win_snapshot_test {

namespace {

// Runs the WinTarnix binary as a child process in a temporary directory and compares its whole
// output and exit code with literal text. A fixture builds a simulated controller by editing the
// simulator's JSON state, replays the commands a case needs first, then runs the command under
// test. State passes between runs only through files in that directory: quarnlib-sim.json for the
// controller and its clock, winsim.json for the Windows disks and their log. Expected timestamps
// therefore depend on how many commands ran before, so setUp must come first, then prepare, then
// the command under test. Later tests read those files back to prove what was, or was not,
// changed.
const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";
// The front end echoes the colons of a typed time before its accepted line.
const std::string kAcceptedTime = "::" + kAccepted;
// Comes after the accepted line in the cases that use it: the front end let the words through, and
// a value among them was then rejected. A token the front end itself rejects gives "Invalid input
// at or near token" in place of the accepted line, as the -FullStrSeekTest case with an extra 5
// shows.
const std::string kParseFailed = "Failed to parse command. Use -h option for usage.\n";

// The leading newline matters when joining texts: after a message that ends in a newline it yields
// a blank line, after one that does not, such as "Snapshot is disabled", the exit code simply
// starts the next line. The digits are passed as text, so they must be written in hex with both
// places, "01" and not "1".
std::string exitLine(const char* hex) { return std::string("\nExit Code: 0x") + hex + "\n"; }
// Already ends with the exit line, so a case must not append exitLine again. The hex text and the
// decimal code of a case are the same number: "32" goes with 50 (3*16+2) and "23" with 35
// (2*16+3).
std::string fwError(const char* text, const char* hex) {
    return std::string("\nFW error description: \n ") + text + "  \n" + exitLine(hex);
}
// Paired with "32" wherever it is expected below, while kNoObject goes with "23"; a new case has
// to keep text and code together.
const char kWrongState[] = "The specified device is in a state that doesn't support the requested command.";
const char kNoObject[] = "The requested command cannot be completed as the specified object does not exist.";

// Cuts at spaces and has no notion of quotes, so no argument written this way can contain a space.
// "-L0 5" becomes the two arguments "-L0" and "5", and a typed date and time likewise become two.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
        size_t sp = s.find(' ', at);
        if (sp == std::string::npos) sp = s.size();
        // A space found right at the start position means an empty piece, from a leading or
        // doubled space; skipping it keeps empty arguments off the command line.
        if (sp > at) out.push_back(s.substr(at, sp - at));
        // For the last word sp equals s.size(), so this steps one past the end and the loop
        // condition stops there.
        at = sp + 1;
    }
    return out;
}

// Makes drive 0 the source and drive 1 its repository. The cases that take a snapshot in their
// preparation put this first, because a take on a drive without it is refused with code 50.
const char kEnable[] = "-Snapshot -Enbl -sz100 SnapshotRepositoryLD 1 -L0 -a0";
const char kTake[] = "-Snapshot -TakeSnapshot -SnapshotName first -L0 -a0";  // at 09:01:00
// Names the snapshot by the second at which kTake ran, so it fits only the order kEnable, kTake,
// kView. One more prepared command ahead of kTake would move that snapshot to 09:02:00, and this
// time would match nothing. The view itself is created a minute later, at 09:02:00.
const char kView[] = "-Snapshot -CreateView -SnapshotTime 20260105 09:01:00 -ViewName cv -L0 -a0";

// Holds one temporary directory for a whole test, shared by all passes of a loop inside it.
// Calling setUp again replaces the controller state but does not touch winsim.json, so a looped
// test that checks the disk log has to account for what earlier passes left there.
class WinSnapshot : public ::testing::Test {
protected:
    TempDir dir_;
    // One controller with virtual drives 0 "Data", 1 "Repo" and 2 "Other".
    void setUp(bool snapshotFeature) {
        // Six drives are needed because the loop further down indexes ids up to 2*2+1 = 5, two
        // drives for each of three arrays.
        ASSERT_EQ(runQuarnsim(dir_, {"init", "--drives", "6"}).code, 0);
        nlohmann::json s = nlohmann::json::parse(dir_.read("quarnlib-sim.json"));
        // A reference into s, not a copy: the edits made through c are what s.dump() writes at the
        // end.
        nlohmann::json& c = s["controllers"][0];
        std::vector<int> ids;
        for (auto& d : c["drives"]) {
            // Device ids are collected from the state instead of being assumed, so the arrays
            // below refer to drives that exist whatever numbering init chose.
            ids.push_back(d["deviceId"].get<int>());
            d["state"] = 24;
        }
        // Stored as the number 1 or 0; this switch is what separates the normal cases from
        // ControllerWithoutTheFeature.
        c["oem"]["snapshot"] = snapshotFeature ? 1 : 0;
        nlohmann::json arrays = nlohmann::json::array(), vds = nlohmann::json::array();
        const char* names[] = {"Data", "Repo", "Other"};
        for (int i = 0; i < 3; ++i) {
            // nlohmann::json turns a braced list made up wholly of pairs that start with a string
            // into an object, and other lists into an array. So "drives" becomes an array of two
            // ids: ids[0] and ids[1] for array 0, ids[2] and ids[3] for array 1, ids[4] and ids[5]
            // for array 2.
            arrays.push_back({{"ref", i}, {"drives", {ids[2 * i], ids[2 * i + 1]}}});
            // Target id, array reference and position in the list are all i, which lets the checks
            // below reach the source drive as virtualDrives[0].
            vds.push_back({{"targetId", i}, {"raidLevel", 1}, {"arrays", {i}}, {"name", names[i]}});
        }
        // Replaces the whole configuration, dropping whatever init had put there. The empty spares
        // list is spelled out as array() because a default-constructed json value would be written
        // as null.
        c["config"] = {{"arrays", arrays}, {"virtualDrives", vds}, {"spares", nlohmann::json::array()}};
        dir_.write("quarnlib-sim.json", s.dump());
    }
    // Runs the commands one minute apart.
    void prepare(const std::vector<std::string>& commands) {
        // The clock moves after each command, so the first runs at 09:00:00, the second at
        // 09:01:00, and the command under test at 09:00:00 plus one minute per prepared command.
        // With kEnable, kTake and kView prepared it runs at 09:03:00.
        for (const auto& c : commands) {
            RunResult r = runWinTarnix(dir_, split(c));
            // Prepared commands have to succeed; a case about a refusal belongs in args, not in
            // prep. On failure the command and its output are shown, since the trace holds only
            // the name of the case.
            ASSERT_EQ(r.code, 0) << c << "\n" << r.out;
            ASSERT_EQ(runQuarnsim(dir_, {"clock", "+60"}).code, 0);
        }
    }
    // Reads the file anew on each call, so it shows the state left by the last finished command; a
    // value kept from before a run does not follow later changes.
    nlohmann::json sim() { return nlohmann::json::parse(dir_.read("quarnlib-sim.json")); }
    // A missing file, a missing "disks" object and a missing "log" list all give an empty array,
    // so a caller can compare with an array or call empty() without first asking whether any disk
    // was touched.
    nlohmann::json diskLog() {
        if (!dir_.exists("winsim.json")) return nlohmann::json::array();
        return nlohmann::json::parse(dir_.read("winsim.json"))
            .value("disks", nlohmann::json::object())
            .value("log", nlohmann::json::array());
    }
};

// The strings in prep and args are command lines without the program name, cut by split. The code
// is the decimal exit status and must agree with the hex at the end of out.
struct SnapCase {
    const char* name;
    std::vector<std::string> prep;
    std::string args;
    std::string out;
    int code;
};

// Drives 0, 1 and 2 appear to Windows as disks 1, 2 and 3, one above the target id, so the first
// view, target 128, is expected as disk 4.
TEST_F(WinSnapshot, SubCommands) {
    const std::string info0 =
        "Snapshot Info for LD 0:\n=======================\n      OS Drive Name: Disk 1 \n"
        "      Size : 457728 MB\n      Source Target ID: 0\n      Repository Target ID: 1\n";
    // Typed times are written 20260105 09:01:00 but printed as 01/05/2026 09:01:00. The two times
    // differ because the take ran second and the view third. This text fits -Info only: the
    // -GetViewInfo case spells out its own, with a space after the disk number, no snapshot name
    // line and the status as a number.
    const std::string viewCv =
        "View Information\n      TargetId: 128\n      OS Drive Name: Disk 4\n      Name: cv\n"
        "      CreationTime: 01/05/2026 09:02:00\n      Snapshot Name: first\n"
        "      Snapshot CreationTime: 01/05/2026 09:01:00\n      Capacity: 0 MB\n      Used: 0%\n"
        "      Status: Optimal\n      AccessPolicy: RW\n";
    // Every case starts from a new controller, so the order of entries does not matter. Cases with
    // a typed time expect kAcceptedTime, even where the time is then rejected, as for minute 60,
    // because the two colons are echoed first. Times in the output follow from the length of prep:
    // "take with a view" prepares one command, hence 09:01:00. A nonzero code is not implied by a
    // message that nothing was done: a delete without force ends with 00.
    const SnapCase cases[] = {
        // enable
        {"enable without a size",
         {},
         "-Snapshot -Enbl SnapshotRepositoryLD 1 -L0 -a0",
         kAccepted + "Snapshot is Enabled\n" + exitLine("00"),
         0},
        {"enable on the repository",
         {kEnable},
         "-Snapshot -Enbl SnapshotRepositoryLD 2 -L1 -a0",
         kAccepted + "\nThis VD is Snapshot repository. can not Enable snapshot\n" + exitLine("01"),
         1},
        {"enable twice",
         {kEnable},
         "-Snapshot -Enbl SnapshotRepositoryLD 2 -L0 -a0",
         kAccepted + "Snapshot is already enabled on this VD\n" + exitLine("01"),
         1},
        {"enable on the boot drive",
         {"-AdpBootDrive -Set -L1 -a0"},
         "-Snapshot -Enbl SnapshotRepositoryLD 1 -L0 -a0",
         kAccepted + "Virtual Drive 1 is configured as a Boot drive. Cannot be used as snapshot repository" +
             exitLine("01"),
         1},
        {"enable with a missing repository",
         {},
         "-Snapshot -Enbl SnapshotRepositoryLD 7 -L0 -a0",
         kAccepted + "Adapter 0: Virtual Drive 7 Does not Exist.\n" + exitLine("01"),
         1},
        {"enable with automatic deletion",
         {},
         "-Snapshot -Enbl SnapshotRepositoryLD 1 -AutoDeleteOldestSnapshot -L0 -a0",
         kAccepted + "Snapshot is Enabled\n\nAutodeleteoldestSnapshot is set on Vd object\n" + exitLine("00"),
         0},
        {"missing source",
         {},
         "-Snapshot -Clean -L9 -a0",
         kAccepted + "Adapter 0: Virtual Drive 9 Does not Exist.\n" + exitLine("01"),
         1},
        // disable
        {"disable", {kEnable}, "-Snapshot -Dsbl -L0 -a0", kAccepted + "Snapshot is disabled" + exitLine("00"), 0},
        {"disable with a view",
         {kEnable, kTake, kView},
         "-Snapshot -Dsbl -L0 -a0",
         kAccepted + "Failed to disable to Snapshot on Vd object" + fwError(kWrongState, "32"),
         50},
        // take
        {"take on a drive without snapshots",
         {},
         "-Snapshot -TakeSnapshot -L0 -a0",
         kAccepted + "flushing \\\\.\\PhysicalDrive1\nFailed to take snapshot on VD 0" + fwError(kWrongState, "32"),
         50},
        {"take with a missing second drive",
         {kEnable},
         "-Snapshot -TakeSnapshot -L0 5 -a0",
         kAccepted + "Adapter 0: Virtual Drive 5 Does not Exist.\n" + exitLine("01"),
         1},
        {"take with a view",
         {kEnable},
         "-Snapshot -TakeSnapshot -SnapshotName s -CreateView -ViewName v -RW -sz10 -L0 -a0",
         kAccepted +
             "flushing \\\\.\\PhysicalDrive1\nCreated Snapshot with name s Timestamp 20260105 09:01:00 on "
             "source LD 0   View with name v Timestamp 20260105 09:01:00 TargetID 128\n" +
             exitLine("00"),
         0},
        // delete
        {"delete without force",
         {kEnable, kTake},
         "-Snapshot -DeleteSnapshot -L0 -a0",
         kAccepted + "This is a destructive Operation. If you are sure, then please use -force/-y option\n" +
             exitLine("00"),
         0},
        {"delete the first snapshot",
         {kEnable, kTake},
         "-Snapshot -DeleteSnapshot -force -L0 -a0",
         kAccepted + "Successfully deleted snapshot\n" + exitLine("00"),
         0},
        {"delete by time",
         {kEnable, kTake},
         "-Snapshot -DeleteSnapshot -SnapshotTime 20260105 09:01:00 -Y -L0 -a0",
         kAcceptedTime + "Successfully deleted snapshot\n" + exitLine("00"),
         0},
        {"delete an unknown time",
         {kEnable, kTake},
         "-Snapshot -DeleteSnapshot -SnapshotTime 20260105 09:00:00 -Y -L0 -a0",
         kAcceptedTime + "Failed to delete the snapshot\n" + fwError(kNoObject, "23"),
         35},
        {"delete with no snapshots",
         {kEnable},
         "-Snapshot -DeleteSnapshot -force -L0 -a0",
         kAccepted + "There are no snapshots on the VD 0\n" + exitLine("01"),
         1},
        {"delete all",
         {kEnable, kTake},
         "-Snapshot -DeleteSnapshot -all -force -L0 -a0",
         kAccepted + "Successfully deleted snapshot\n" + exitLine("00"),
         0},
        // clean, roll back, properties
        {"clean the repository",
         {kEnable},
         "-Snapshot -Clean -L1 -a0",
         kAccepted + "collected the garbage for Snapshot Repository" + exitLine("00"),
         0},
        {"clean a source",
         {kEnable},
         "-Snapshot -Clean -L0 -a0",
         kAccepted + "Failed to collect the garbage for Snapshot Repository" + fwError(kWrongState, "32"),
         50},
        {"roll back",
         {kEnable},
         "-Snapshot -Rollback -SnapshotTime 20260105 09:01:00 -force -L0 -a0",
         kAcceptedTime + "This option is invalid\n" + exitLine("00"),
         0},
        {"set a property",
         {kEnable},
         "-Snapshot -SetProp -AutoSnapshot 1 -L0 -a0",
         kAccepted + "\nSuccesfully updated the VD property\n" + exitLine("00"),
         0},
        {"properties shown inverted",
         {kEnable, "-Snapshot -SetProp -AutoDeleteOldestSnapshot 0 -L0 -a0"},
         "-Snapshot -Info -L0 -a0",
         kAccepted + info0 +
             "      Capacity Left: 100%\n      State: Operational\n      Auto Snapshot: NO\n"
             "      Auto Delete Oldest Snapshot: NO\n" +
             exitLine("00"),
         0},
        // views
        {"create a view",
         {kEnable, kTake},
         "-Snapshot -CreateView -SnapshotTime 09:01:00 20260105 -ViewName cv -RO -sz20 -L0 -a0",
         kAcceptedTime + "Successfully created the view" + exitLine("00"),
         0},
        {"create a view of an unknown time",
         {kEnable, kTake},
         "-Snapshot -CreateView -SnapshotTime 09:02:00 20260105 -L0 -a0",
         kAcceptedTime + "Failed to get Snapshot timestamp for LD 0\n" + exitLine("01"),
         1},
        {"delete a view when there is none",
         {kEnable, kTake},
         "-Snapshot -DeleteView -L0 -a0",
         kAccepted + "There are no views to delete\n" + exitLine("01"),
         1},
        {"delete the view",
         {kEnable, kTake, kView},
         "-Snapshot -DeleteView -L0 -a0",
         kAccepted + "Successfully deleted the View\n" + exitLine("00"),
         0},
        // information
        {"repository of two sources",
         {kEnable, "-Snapshot -Enbl SnapshotRepositoryLD 1 -L2 -a0"},
         "-Snapshot -Info -L1 -a0",
         kAccepted +
             "\nLogical Drive Information \n=========================\nVirtual Drive: 1 (Target Id: 1)\n"
             "Name                :Repo\nRAID Level          : Primary-1, Secondary-0, RAID Level Qualifier-0\n"
             "Size                : 745.0 GB\nState               : Optimal\nStrip Size          : 64 KB\n"
             "Number Of Drives    : 2\nSpan Depth          : 1\n"
             "Default Cache Policy: WriteBack, ReadAdaptive, Direct, No Write Cache if Bad BBU\n"
             "Current Cache Policy: WriteBack, ReadAdaptive, Direct, No Write Cache if Bad BBU\n"
             "Default Access Policy: Read/Write\nCurrent Access Policy: Read/Write\n"
             "Disk Cache Policy   : Disk's Default\nEncryption Type     : None\n"
             "Default Power Savings Policy: Controller Defined\nCurrent Power Savings Policy: Controller Defined\n"
             "Can spin up in 1 minute: No\nLD has drives that support T10 power conditions: No\n"
             "LD's IO profile supports MAX power savings with cached writes: No\nBad Blocks Exist: No\n"
             "Is VD Cached: No\n\nNumber of Targets Mapped to the repository LD\n"
             "---------------------------------------------\n2 \nSource VD Information\n----------------------\n"
             "0 Name: Data\n \n2 Name: Other\n \nNumber of fragmented spaces (holes) available: 0\n" +
             exitLine("00"),
         0},
        {"neither source nor repository",
         {kEnable},
         "-Snapshot -Info -L2 -a0",
         kAccepted + "The LD 2 is neither Source VD nor Repository VD\n" + exitLine("01"),
         1},
        {"source with a snapshot and its view",
         {kEnable, kTake, kView},
         "-Snapshot -Info -L0 -a0",
         kAccepted + info0 +
             "      Capacity Left: 96%\n      State: Operational\n      Auto Snapshot: NO\n"
             "      Auto Delete Oldest Snapshot: YES\n\nSnapshot 0 Information\n\n"
             "      Name: first\n      CreationTime: 01/05/2026 09:01:00\n      Status: Optimal\n"
             "      State: Normal\n      Used: 0%\n      View TargetId: 128\n\n" +
             viewCv + exitLine("00"),
         0},
        {"one snapshot by time",
         {kEnable, kTake},
         "-Snapshot -Info -SnapshotTime 20260105 09:01:00 -L0 -a0",
         kAcceptedTime +
             "Snapshot Information\n      Name: first\n      CreationTime: 01/05/2026 09:01:00\n"
             "      Status: Optimal\n      State: Normal\n      Used: 0%\n\n" +
             exitLine("00"),
         0},
        {"unknown snapshot time",
         {kEnable, kTake},
         "-Snapshot -Info -SnapshotTime 20260105 09:05:00 -L0 -a0",
         kAcceptedTime + "Snapshot with the specified time is not available\n" + exitLine("01"),
         1},
        {"view by time",
         {kEnable, kTake, kView},
         "-Snapshot -Info -ViewTime 20260105 09:02:00 -L0 -a0",
         kAcceptedTime + viewCv + exitLine("00"),
         0},
        {"unknown view time",
         {kEnable, kTake, kView},
         "-Snapshot -Info -ViewTime 20260105 09:07:00 -L0 -a0",
         kAcceptedTime + "View with the specified time is not available\n" + exitLine("01"),
         1},
        {"no views on the controller",
         {kEnable},
         "-Snapshot -GetViewInfo -a0",
         kAccepted + "There are no Views on the Controller\n" + exitLine("00"),
         0},
        {"view by target id",
         {kEnable, kTake, "-Snapshot -CreateView -SnapshotTime 20260105 09:01:00 -ViewName cv -Blocked -L0 -a0"},
         "-Snapshot -GetViewInfo -ViewTargetId 128 -a0",
         kAccepted +
             "View Information\n      TargetId: 128\n      OS Drive Name: Disk 4 \n      Name: cv\n"
             "      CreationTime: 01/05/2026 09:02:00\n      Snapshot CreationTime: 01/05/2026 09:01:00\n"
             "      Capacity: 0 MB\n      Used: 0%\n      Status: 3\n      AccessPolicy: BLK\n" +
             exitLine("00"),
         0},
        {"unknown view target id",
         {kEnable},
         "-Snapshot -GetViewInfo -ViewTargetId 5 -a0",
         kAccepted + "There are no Views on the Controller\nFailed to get View Information for the targetID 5\n" +
             fwError(kNoObject, "23"),
         35},
        // the command line
        {"flag value other than 0 or 1",
         {},
         "-Snapshot -SetProp -AutoSnapshot 2 -L0 -a0",
         kAccepted + kParseFailed + exitLine("01"),
         1},
        {"29 February of a year not divisible by 4",
         {},
         "-Snapshot -Info -SnapshotTime 20270229 10:00:00 -L0 -a0",
         kAcceptedTime + kParseFailed + exitLine("01"),
         1},
        {"31 April",
         {},
         "-Snapshot -Info -SnapshotTime 20260431 10:00:00 -L0 -a0",
         kAcceptedTime + kParseFailed + exitLine("01"),
         1},
        {"minute 60",
         {},
         "-Snapshot -Info -SnapshotTime 20260101 10:60:00 -L0 -a0",
         kAcceptedTime + kParseFailed + exitLine("01"),
         1},
        {"size 0",
         {},
         "-Snapshot -TakeSnapshot -CreateView -sz0 -L0 -a0",
         kAccepted + kParseFailed + exitLine("01"),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to run inside the loop: it discards the snapshots of the case before and puts the
        // clock back to its start, without which the fixed timestamps would fit only the first
        // case.
        setUp(true);
        prepare(c.prep);
        RunResult r = runWinTarnix(dir_, split(c.args));
        // Compares the entire output, trailing spaces and blank lines included, so a change in
        // spacing alone fails here.
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.code, c.code);
    }
}

TEST_F(WinSnapshot, ControllerWithoutTheFeature) {
    // One setUp serves all three commands, since each is expected to be refused and leave nothing
    // behind. The list mixes a drive command, a controller-wide one and an enable to show that the
    // refusal depends on the controller and not on the subcommand.
    setUp(false);
    for (const char* args : {"-Snapshot -Info -L0 -a0", "-Snapshot -GetViewInfo -a0", kEnable}) {
        SCOPED_TRACE(args);
        RunResult r = runWinTarnix(dir_, split(args));
        EXPECT_EQ(r.out, kAccepted + "\nThis feature is not supported\n" + exitLine("01"));
        EXPECT_EQ(r.code, 1);
    }
}

// A typed time names its second: of two snapshots taken within one minute, the view is
// made of the one taken at that second.
TEST_F(WinSnapshot, ViewOfTheSnapshotOfTheTypedSecond) {
    setUp(true);
    prepare({kEnable});
    // Run directly and not through prepare, which would add a full minute afterwards. The clock
    // stands at 09:01:00 after the single prepared command, and the step of 30 seconds puts the
    // second take at 09:01:30, inside the same minute.
    ASSERT_EQ(runWinTarnix(dir_, split(kTake)).code, 0);
    ASSERT_EQ(runQuarnsim(dir_, {"clock", "+30"}).code, 0);
    ASSERT_EQ(runWinTarnix(dir_, split("-Snapshot -TakeSnapshot -SnapshotName second -L0 -a0")).code, 0);
    RunResult r = runWinTarnix(dir_,
                               split("-Snapshot -CreateView -SnapshotTime 20260105 09:01:30 -ViewName cv -L0 -a0"));
    EXPECT_EQ(r.out, kAcceptedTime + "Successfully created the view" + exitLine("00"));
    EXPECT_EQ(r.code, 0);
    // The clock has not moved since the second take, so the view was also created at 09:01:30 and
    // can be looked up by that time.
    RunResult view = runWinTarnix(dir_, split("-Snapshot -Info -ViewTime 20260105 09:01:30 -L0 -a0"));
    // The line "Snapshot Name: second" is the deciding one: a lookup that ignored seconds could
    // not tell the two snapshots apart and might return "first".
    EXPECT_EQ(view.out, kAcceptedTime +
                            "View Information\n      TargetId: 128\n      OS Drive Name: Disk 4\n      Name: cv\n"
                            "      CreationTime: 01/05/2026 09:01:30\n      Snapshot Name: second\n"
                            "      Snapshot CreationTime: 01/05/2026 09:01:30\n      Capacity: 0 MB\n      Used: 0%\n"
                            "      Status: Optimal\n      AccessPolicy: RW\n" +
                            exitLine("00"));
}

// A read-only or blocked view cannot be had from a take: nothing is created.
TEST_F(WinSnapshot, TakeWithReadOnlyOrBlockedViewCreatesNothing) {
    for (const char* policy : {"-RO", "-Blocked"}) {
        SCOPED_TRACE(policy);
        setUp(true);
        prepare({kEnable});
        RunResult r = runWinTarnix(dir_,
                                   split(std::string("-Snapshot -TakeSnapshot -CreateView ") + policy + " -L0 -a0"));
        // The message has no newline of its own, so the exit line follows without a blank line
        // between them.
        EXPECT_EQ(r.out, kAccepted + "Invalid view access policy" + exitLine("01"));
        EXPECT_EQ(r.code, 1);
        nlohmann::json s = sim();
        // Non-const operator[] on a json object adds a missing key as null, and empty() is true
        // for null, so this holds whether the list is empty or was never written.
        EXPECT_TRUE(s["controllers"][0]["config"]["virtualDrives"][0]["snapshot"]["snapshots"].empty());
        // Uses value() with a default because the controller may have no "snapshotViews" key at
        // all when no view was ever made.
        EXPECT_TRUE(s["controllers"][0].value("snapshotViews", nlohmann::json::array()).empty());
        // An empty log shows that the refusal comes before any disk is locked or flushed, not
        // merely before the snapshot is created.
        EXPECT_TRUE(diskLog().empty());
    }
}

// Each listed drive's disk is locked and flushed before the snapshot, and all
// are released after it.
TEST_F(WinSnapshot, TakeLocksAndFlushesEveryListedDisk) {
    setUp(true);
    // Both drives share repository 1. Two prepared commands put the take at 09:02:00, the
    // timestamp expected for both snapshots and both views.
    prepare({kEnable, "-Snapshot -Enbl SnapshotRepositoryLD 1 -L2 -a0"});
    RunResult r = runWinTarnix(dir_, split("-Snapshot -TakeSnapshot -SnapshotName pair -CreateView -ViewName pv "
                                           "-sz10 -L0 2 -a0"));
    EXPECT_EQ(r.out, kAccepted +
                         "flushing \\\\.\\PhysicalDrive1\nflushing \\\\.\\PhysicalDrive3\n"
                         "Created Snapshot with name pair Timestamp 20260105 09:02:00 on source LD 0   View "
                         "with name pv Timestamp 20260105 09:02:00 TargetID 128\n"
                         "Created Snapshot with name pair Timestamp 20260105 09:02:00 on source LD 2   View "
                         "with name pv Timestamp 20260105 09:02:00 TargetID 129\n" +
                         exitLine("00"));
    EXPECT_EQ(r.code, 0);
    // Order is part of the check: each disk is flushed right after its own lock, and the first
    // disk stays locked until the second has been flushed too. Disk numbers are target ids plus
    // one, so drives 0 and 2 give 1 and 3.
    EXPECT_EQ(diskLog(), nlohmann::json({"lock 1", "flush 1", "lock 3", "flush 3", "unlock 1", "unlock 3"}));
}

// The disks text is pasted as it stands into the system state file, so it must be a complete JSON
// object. The log is compared whole and in order; an empty array means no disk operation was
// recorded.
struct DiskCase {
    const char* name;
    std::string disks;  // "disks" object of the Windows system state
    std::string out;
    nlohmann::json log;
};

TEST_F(WinSnapshot, DiskThatCannotBeLockedOrOpened) {
    // Shared ending of all three cases, as a failed lock or open does not stop the snapshot. In
    // the pending case the text before it has no newline, so the expected output runs together as
    // "successCreated Snapshot".
    const std::string created = "Created Snapshot with name first Timestamp 20260105 09:01:00 on source LD 0\n" +
                                exitLine("00");
    // The "flushing" line is printed in every case, even when nothing is flushed, so only the log
    // tells them apart. A refused lock records neither lock nor flush but still an unlock. The key
    // "1" under openError is the Windows disk number of drive 0, not its target id.
    const DiskCase cases[] = {
        {"lock completes later",
         "{\"lockPending\":true}",
         kAccepted + "flushing \\\\.\\PhysicalDrive1\n\nFlushFileBuffers success" + created,
         {"lock 1", "flush 1", "unlock 1"}},
        {"lock refused: no flush",
         "{\"lockError\":5}",
         kAccepted + "flushing \\\\.\\PhysicalDrive1\n" + created,
         {"unlock 1"}},
        // The drive then has no Windows name either, so no disk number.
        {"disk cannot be opened: taken without lock", "{\"openError\":{\"1\":5}}",
         kAccepted + "flushing \\\\.\\PhysicalDrive\n" + created, nlohmann::json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(true);
        prepare({kEnable});
        // Written after prepare, so the fault applies to the take alone, and before the take,
        // which reads it. Replacing the file also drops the log of the previous case, which setUp
        // would have left in place.
        dir_.write("winsim.json", "{\"disks\":" + c.disks + "}");
        RunResult r = runWinTarnix(dir_, split(kTake));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(diskLog(), c.log);
        // Exactly one snapshot has to exist whatever happened to the lock; the count starts from
        // zero because setUp rebuilt the controller for this case.
        EXPECT_EQ(sim()["controllers"][0]["config"]["virtualDrives"][0]["snapshot"]["snapshots"].size(), 1u);
    }
}

// The Linux build has the words but no parser for them.
TEST_F(WinSnapshot, LinuxBuildHasNoSnapshotCommand) {
    // The feature is switched on so that the Linux refusal below cannot be put down to a
    // controller that lacks it.
    setUp(true);
    for (const char* args : {kEnable, "-FullStrSeekTest -a0"}) {
        SCOPED_TRACE(args);
        RunResult lin = runTarnix(dir_, split(args));
        // Only the accepted line and the exit code are expected, with no message in between,
        // whereas the Windows build answers -FullStrSeekTest with "Un-supported command".
        EXPECT_EQ(lin.out, kAccepted + exitLine("01"));
        EXPECT_EQ(lin.code, 1);
    }
    RunResult win = runWinTarnix(dir_, {"-FullStrSeekTest", "-a0"});
    EXPECT_EQ(win.out, kAccepted + "Un-supported command\n" + exitLine("01"));
    // With a stray 5 the input is rejected at that token, and the error takes the place of the
    // accepted line instead of following it.
    RunResult syntax = runWinTarnix(dir_, {"-FullStrSeekTest", "5", "-a0"});
    EXPECT_EQ(syntax.out, "\rInvalid input at or near token 5" + std::string(43, ' ') + "\n" + exitLine("01"));
}

// The Windows build knows the snapshot help topic.
TEST_F(WinSnapshot, HelpTopicOfTheWindowsBuild) {
    setUp(true);
    std::string here = __FILE__;
    // The expected text is found next to this source file by cutting __FILE__ at its last slash,
    // so that path must be valid from the directory the test runs in. Binary mode keeps the bytes
    // as stored, without newline conversion.
    std::ifstream in(here.substr(0, here.rfind('/')) + "/golden/help/win/oem1/SNAPSHOT", std::ios::binary);
    ASSERT_TRUE(in);
    std::ostringstream topic;
    topic << in.rdbuf();
    RunResult r = runWinTarnix(dir_, {"-h", "Snapshot"});
    EXPECT_EQ(r.code, 0);
    // Searches for the topic instead of comparing everything, because the output also holds at
    // least the exit line, which the next check finds at the very end.
    EXPECT_NE(r.out.find(topic.str()), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - exitLine("00").size()), exitLine("00"));
}

}  // namespace

}  // namespace win_snapshot_test
