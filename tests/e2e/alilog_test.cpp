// All-in-one log (-AdpAlILog) end to end: the whole log of a small system with host files
// under the test path prefix, the event history's lines and batches, the terminal log's
// blocks, the virtual-drive section and a failing device read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace alilog_test {

namespace {

const std::string kAccepted = "\r" + std::string(37, ' ') + "\n";

// At least two hexadecimal digits, so 12 gives 0x0c. Even eight digits need only 24 bytes with the
// terminator, which fits the buffer.
std::string exitLine(int code) {
    char buf[32];
    snprintf(buf, sizeof buf, "\nExit Code: 0x%.2x\n", code);
    return buf;
}

// The date lines change with the wall clock: "Date/Time:" padded to 20, the first 19
// characters of the time text and AM or PM.
std::string maskDates(const std::string& out) {
    // Static, so the pattern is compiled once. It still checks the form: a 12-hour clock from 01
    // to 12 and a day padded with a blank. A date line in another form stays unmasked and fails
    // the comparison.
    static const std::regex date(
        "Date/Time:          [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d (0[1-9]|1[0-2]):\\d\\d:\\d\\d (AM|PM)\n");
    // Replaces every date line, at the head and at the end of the log. The mask drops the label's
    // padding, so expected texts must use exactly this short form.
    return std::regex_replace(out, date, "Date/Time: *\n");
}

// Expected head after masking. The host values come from the files SetUp writes: the system
// version stops before the bracketed builder, the memory figure loses its kB, and the driver lines
// come from the corvane_sas directory.
const char kHead[] =
    "\n      SAS RAID Management Tool Command Line Utilities \n"
    "     ===================================================\n\n"
    "Adapter #0\n\n"
    "Date/Time: *\n"
    "Operating System:   Linux version 6.1.0-test \n"
    "Physical Memory:    16318724 \n"
    "Operating Version:  Linux version 6.1.0-test \n"
    "Driver Name:        corvane_sas\n"
    "Driver Version:     07.705.02.00\n"
    "Processor:          Test CPU @ 2.00GHz\n\n\n";

// Values of the simulated controller. Trailing blanks belong to the padded columns and must stay,
// since the tests compare this text exactly.
const char kController[] =
    "     RAID Controller Corvane RC-9480 8i Information \n"
    "     =======================================================\n\n"
    "RAID Type:          Corvane RC-9480 8i       \n"
    "Host Intr:          PCIE                     Device Intr:        SATA-1-5G\n"
    "Port Count:         8                        Serial #            SK71234560\n"
    "APP  Version:       4.760.00-8345            BIOS Version:       6.40.04.0_4.19.08.00_0x06180204\n"
    "BTBL Version:       3.07.00.00-0003          \n"
    "NVRAM Size:         32 KB                    RAID Level:         0 1 5 6 00 10 50 60\n"
    "Cache Size:         2048 MB                  Flash Size:         64 MB               \n"
    "RCV Error:          0                        Un-RCV Error:       0\n"
    "Support Cluster:    No                       Cluster Mode:       Inactive            \n\n"
    "Controller Properties\n"
    "---------------------\n"
    "Rebuild Rate                                  : 30 \n"
    "Patrol Read Rate                              : 30 \n"
    "Back Ground Initialization(BGI) Rate          : 30 \n"
    "Consistency Check(CC) Rate                    : 30 \n"
    "Reconstruction Rate                           : 30 \n"
    "Maximum # of drives to spin up at one time    : 4 \n"
    "# of seconds to delay among spinup groups     : 6 \n"
    "Cluster Enable                                : FALSE\n"
    "Drive capacity coercion mode                  : 128MB\n"
    "Alarm Enable                                  : TRUE\n"
    "Disable AutoRebuild                           : FALSE\n"
    "Disable Battery Warning                       : FALSE\n"
    "Restore Hotspare on Insertion                 : NO\n"
    "Expose Enclosure Devices                      : YES\n\n"
    "BBU Properties\n"
    "--------------\n"
    "BBU Battery Type:                             Torvix3\n"
    "BBU Voltage:                                  4012 mV\n"
    "BBU Current:                                  0 mA\n"
    "BBU Temperature:                              27 C\n"
    "HALBEX Relative State Of Charge:                100 \n"
    "HALBEX Charging Current:                        0 mA\n"
    "HALBEX Absolute State Of Charge:                97\n\n"
    "BBU Firmware Status\n"
    "-------------------\n"
    "voltageLow:                                   OK        \n"
    "temperatureHigh                               OK        \n"
    "learnCycleRequested:                          No        \n"
    "learnCycleActive:                             No        \n"
    "learnCycleFailed                              OK        \n"
    "learnCycleTimeout:                            No        \n\n";

// Kept apart from the device blocks because a failing device read ends the log right after this
// heading.
const char kDevicesHead[] =
    "\n                              Device Information\n"
    "                              ==================\n";

const char kEnclosure[] =
    "\nDevice Name:       KESTREL                  Product Id:          KX-Backplane 8  \n"
    "Rev:               0D21                     Vendor Specific:     KX040712            \n"
    "Device ID:         252                      Sequence Number:     1\n"
    "Enclosure's ID:    252                      Enclosure index:     1\n"
    "Device Type:       SES ENCLOSURE            Path Count:          1\n\n"
    "SAS Address 0:     0x500605b0123ab03f       SAS Address 1:       0x0\n\n";

// The defect counts 12 and 3 are the ones smallSystem sets. The coerced size follows the 128MB
// mode shown in the controller section: 1144640 MB holds 8942 whole steps of 128 MB, which is
// 1144576 MB.
const char kDisk[] =
    "\nDevice Name:       HALDEN                   Product Id:          HD1200SS10K     \n"
    "Rev:               C204                     Vendor Specific:     WBN0A2A700          \n"
    "Device Type:       DISK                     Device ID:           8 \n"
    "SAS Address 0:     0x5000c50000000021       SAS Address 1:       0x5000c50000000022\n"
    "Media Error:       0                        Other Error:         0\n"
    "PredictiveFail:    0                        Firmware State:      Unconfigured(good), Spun Up\n"
    "Speed:             12.0Gb/s                 DDF State:           SAS\n"
    "Primary Defect:    12                       Grown Defect:        3                        \n"
    "Raw size:          1144641 MB               Non-coerced size:    1144640 MB\n"
    "Coerced size:      1144576 MB               Enclosure index:     1 \n"
    "Path Count:        2                        Slot Number          0 \n\n";

// Needs at least five sequence numbers, in the order of the labels: newest, oldest, last clear,
// last clean shutdown, session boot. The index is not checked against the vector's size. The event
// lines must bring their own line ends, and an empty string stands for a log with headings only.
std::string history(const std::vector<unsigned>& seqs, const std::string& lines) {
    static const char* labels[] = {"Sequence # of newest event in the log", "Sequence # of oldest event in the log",
                                   "Sequence # of last log clear", "Sequence # of last clean shutdown",
                                   "Sequence # of this session boot"};
    std::string s =
        "                            NVRAM Event History\n"
        "                           ===================\n\n"
        "EVENT SEQUENCE INFORMATION\n"
        "--------------------------";
    for (int i = 0; i < 5; ++i) {
        char line[96];
        // Each row starts with its line break instead of ending with one, so the text after the
        // loop has to open with a break to close the last row.
        snprintf(line, sizeof line, "\n%-40s : %u", labels[i], seqs[i]);
        s += line;
    }
    return s + "\nEVENT DETAILS\n------------\n" + lines;
}

// The text is either the controller's terminal log or the error line printed in its place; the
// heading is the same for both.
std::string termLog(const std::string& text) {
    return "                              Online History\n"
           "                            ===============\n\n\n\n"
           "Firmware Term Log Information on controller 0:\n\n" +
           text;
}

// The second date line, which closes a log that ran to its end, just before the exit code.
const char kTail[] = "\n\nDate/Time: *\n\n\n";

class AlILog : public ::testing::Test {
protected:
    TempDir dir_;
    // Environment of the command under test. The time zone is fixed, SetUp adds the entries for
    // the host files, and tests that look at controller commands replace the trace entry before
    // they call run().
    std::map<std::string, std::string> env_{{"TZ", "UTC"}, {"QUARNLIB_SIM_TRACE", ""}};

    void SetUp() override {
        std::string root = dir_.file("root");
        // The directories come first, since the host files below are written into them. The
        // driver's directory also supplies the name shown in the log.
        ASSERT_EQ(0, system(("mkdir -p '" + root + "/proc' '" + root + "/sys/bus/pci/drivers/corvane_sas'").c_str()));
        dir_.write("root/proc/version", "Linux version 6.1.0-test (builder@host) (gcc 12) #1 SMP\n");
        dir_.write("root/proc/meminfo", "MemTotal:       16318724 kB\nMemFree:            1000 kB\n");
        dir_.write("root/proc/cpuinfo", "processor\t: 0\nmodel name\t: Test CPU @ 2.00GHz\nflags\t\t: fpu\n");
        dir_.write("root/sys/bus/pci/drivers/corvane_sas/version", "07.705.02.00\n");
        // Merged by key, so these entries join the time zone and trace settings already in the map
        // and replace only those with the same name.
        for (const auto& e : osRootEnv(root)) env_[e.first] = e.second;
    }
    // A failed step reports the simulator's error text. The assertion leaves only this helper, so
    // the test is marked as failed but its remaining lines still run.
    void quarnsim(const std::vector<std::string>& args) {
        RunResult r = runQuarnsim(dir_, args);
        ASSERT_EQ(0, r.code) << r.err;
    }
    // One enclosure and one SAS disk with 12 primary and 3 grown defects.
    void smallSystem() {
        // Must run before the two set calls, because they address drive 0, which exists only once
        // the system has been laid out.
        quarnsim({"init", "--enclosures", "1", "--drives", "1", "--direct", "0"});
        quarnsim({"set", "/controllers/0/drives/0/primaryDefects", "12"});
        quarnsim({"set", "/controllers/0/drives/0/grownDefects", "3"});
    }
    RunResult run() { return runTarnix(dir_, {"-AdpAlILog", "-a0"}, env_); }
    // Returns whole trace lines in the order they were written, so callers can count the commands
    // and also check the mailbox words and length of each one.
    std::vector<std::string> traced(const std::string& opcode) {
        std::istringstream trace(dir_.read("trace.txt"));
        std::vector<std::string> found;
        std::string line;
        while (std::getline(trace, line))
            if (line.find("opcode=" + opcode) != std::string::npos) found.push_back(line);
        return found;
    }
};

TEST_F(AlILog, WholeLogOfASmallSystem) {
    smallSystem();
    // The third argument is the event class: 2 is printed as CRITICAL. As the only event it has
    // sequence number 1, which makes it both newest and oldest in the expected history.
    quarnsim({"event", "0x10", "2", "Drive failed", "--type", "10", "--args", "08000100"});
    RunResult r = run();
    // Compared from the first character to the last, so the order of sections counts too: the
    // enclosure comes before the disk, then the drive count, the event history and the terminal
    // log.
    EXPECT_EQ(kAccepted + kHead + kController + kDevicesHead + kEnclosure + kDisk + "\n" +
                  "\n\n# of Logical Drives :0 \n" + "\n" +
                  history({1, 1, 0, 0, 1}, "1: 26-01-05,09:00:00 CRITICAL:Drive failed\n") + "\n\n" + termLog("") +
                  kTail + exitLine(0),
              maskDates(r.out));
}

TEST_F(AlILog, DefaultSystem) {
    // No state file: the simulator starts from its built-in system.
    RunResult r = run();
    std::string out = maskDates(r.out);
    const std::string head = kAccepted + kHead + kController + kDevicesHead;
    // Only the beginning and the end are compared exactly; the device blocks between them are
    // counted below.
    EXPECT_EQ(head, out.substr(0, head.size()));
    const std::string tail = "\n\n# of Logical Drives :0 \n\n" + history({0, 1, 0, 0, 1}, "") + "\n\n" + termLog("") +
                             kTail + exitLine(0);
    // Must hold before the subtraction in the next line. The sizes are unsigned, so a shorter
    // output would wrap around to a huge start position and substr would throw.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(tail, out.substr(out.size() - tail.size()));
    // One block per device of the drive list: every drive and every enclosure.
    nlohmann::json state = nlohmann::json::parse(dir_.read("quarnlib-sim.json"));
    // The state file did not exist before the run, so it can be read only now, after the command
    // has made the simulator save it.
    size_t devices = state["controllers"][0]["drives"].size() + state["controllers"][0]["enclosures"].size();
    size_t blocks = 0;
    // The step by one moves past the match just found; without it the search would return the same
    // position forever.
    for (size_t at = 0; (at = out.find("\nDevice Name:", at)) != std::string::npos; ++at) ++blocks;
    EXPECT_EQ(devices, blocks);
}

TEST_F(AlILog, HostLinesWithoutDriverOrProcessorName) {
    smallSystem();
    // Without the sys tree there is no driver name or version to find, and the new cpuinfo has no
    // model name line.
    ASSERT_EQ(0, system(("rm -r '" + dir_.file("root/sys") + "'").c_str()));
    dir_.write("root/proc/cpuinfo", "processor\t: 0\nflags\t\t: fpu\n");
    RunResult r = run();
    // No driver lines; the processor label stays without a line end.
    const std::string host = "Operating Version:  Linux version 6.1.0-test \n\nProcessor:          \n\n";
    // The date lines need no masking here, because the expected piece starts after the one at the
    // head.
    EXPECT_NE(std::string::npos, r.out.find(host + "     RAID Controller ")) << r.out.substr(0, 800);
}

TEST_F(AlILog, EventHistoryLines) {
    smallSystem();
    // 128 hexadecimal digits are 64 bytes, of which the first three become 70 00 0B and the rest
    // stay zero.
    std::string sense(128, '0');
    sense.replace(0, 6, "70000b");
    nlohmann::json log = nlohmann::json::array();
    // Appends to the log array captured by reference. The args field is left out when empty, so
    // plain events carry no argument data at all.
    auto add = [&](unsigned seq, uint32_t stamp, int cls, int type, const std::string& args, const std::string& text) {
        nlohmann::json e = {{"seq", seq},     {"stamp", stamp},      {"code", 1},      {"class", cls},
                            {"locale", 0x20}, {"description", text}, {"argType", type}};
        if (!args.empty()) e["args"] = args;
        log.push_back(e);
    };
    // Stamps count seconds from the start of 2000, so zero prints as 00-01-01,00:00:00.
    add(5, 0, 0, 0, "", "Stamp zero");
    // 31579200 seconds are 365.5 days. As 2000 has 366 days, this is noon on its last day; a
    // calendar without that leap day would print a date in 2001.
    add(6, 31579200, 1, 0, "", "End of 2000");
    // 383788800 seconds are 4442 days. The years 2000 to 2011 take 4383 of them, and the 59 left
    // over lead past January and 28 days of February to 29 February 2012.
    add(7, 383788800, 3, 0, "", "Leap day");
    // With the top byte 0xFF the stamp is not a date. The low part, 0x0E10, is 3600 seconds,
    // printed as 0:1:0.
    add(8, 0xFF000E10, 4, 0, "", "Boot relative hour");
    // A class without a name is printed as its number after UNDEF-.
    add(9, 0, 7, 0, "", "Odd class");
    // A command with sense data: the description is cut after "Sense:" and its next
    // character; a sense length of 255 shows the 64 bytes the record holds.
    add(10, 0, 1, 1,
        "08000100"
        "10ff0000" +
            std::string(32, '0') + sense,
        "Unexpected sense: Sense: follows");
    // One character more than is shown: the expected line has 127 of the 128.
    add(11, 0, 0, 0, "", std::string(128, 'd'));
    quarnsim({"set", "/controllers/0/events/log", log.dump()});
    // The next number to be given out is 12, so the newest event is 11. The oldest, 5, is the
    // first entry of the log.
    quarnsim({"set", "/controllers/0/events/nextSeq", "12"});
    quarnsim({"set", "/controllers/0/events/bootSeq", "8"});
    quarnsim({"set", "/controllers/0/events/clearedSeq", "4"});
    std::string senseText = "70 00 0B ";
    // Adds the 61 zero bytes after the first three, each with a trailing blank, as the log prints
    // them.
    for (int i = 3; i < 64; ++i) senseText += "00 ";
    const std::string lines =
        "5: 00-01-01,00:00:00 Info:Stamp zero\n"
        "6: 00-12-31,12:00:00 WARNING:End of 2000\n"
        "7: 12-02-29,00:00:00 FATAL:Leap day\n"
        "8: 0:1:0 DEAD:Boot relative hour\n"
        "9: 00-01-01,00:00:00 UNDEF- 7 :Odd class\n"
        "10: 00-01-01,00:00:00 WARNING:Unexpected sense: Sense: " +
        senseText + "\n" + "11: 00-01-01,00:00:00 Info:" + std::string(127, 'd') + "\n";
    RunResult r = run();
    EXPECT_EQ(0, r.code);
    EXPECT_NE(std::string::npos, r.out.find(history({11, 5, 4, 0, 8}, lines) + "\n\n" + termLog(""))) << r.out;
}

TEST_F(AlILog, EventHistoryBatchesAndEmptyLog) {
    smallSystem();
    // Switches tracing to a file, so that the event reads can be counted.
    env_["QUARNLIB_SIM_TRACE"] = dir_.file("trace.txt");
    RunResult r = run();
    // An empty log: newest 0 below oldest 1, headings only, nothing read.
    EXPECT_NE(std::string::npos, r.out.find(history({0, 1, 0, 0, 1}, "") + "\n\n" + termLog(""))) << r.out;
    EXPECT_TRUE(traced("0x01040300").empty());

    nlohmann::json log = nlohmann::json::array();
    // These entries give the time in Unix seconds instead of a stamp counted from 2000: 1767603600
    // is 5 January 2026, 09:00:00 UTC.
    for (unsigned s = 1; s <= 70; ++s)
        log.push_back(
            {{"seq", s}, {"time", 1767603600}, {"code", 1}, {"class", 0}, {"locale", 0x20}, {"description", "e"}});
    quarnsim({"set", "/controllers/0/events/log", log.dump()});
    quarnsim({"set", "/controllers/0/events/nextSeq", "71"});
    // Emptied so that only the commands of the second run are counted.
    dir_.write("trace.txt", "");
    r = run();
    EXPECT_EQ(0, r.code);
    std::vector<std::string> reads = traced("0x01040300");
    // 70 events take three reads of up to 32, starting at 1, 33 (0x21) and 65 (0x41), which leaves
    // 6 for the last. The lengths fit 8 bytes plus 256 per event: 8 + 32 * 256 = 8200 and 8 + 6 *
    // 256 = 1544.
    ASSERT_EQ(3u, reads.size());
    EXPECT_NE(std::string::npos, reads[0].find("mbox=0x00000001,0x0000FFFF,0x00000000 length=8200"));
    EXPECT_NE(std::string::npos, reads[1].find("mbox=0x00000021,0x0000FFFF,0x00000000 length=8200"));
    EXPECT_NE(std::string::npos, reads[2].find("mbox=0x00000041,0x0000FFFF,0x00000000 length=1544"));
    EXPECT_NE(std::string::npos, r.out.find("69: 26-01-05,09:00:00 Info:e\n70: 26-01-05,09:00:00 Info:e\n\n\n"));
}

TEST_F(AlILog, TerminalLogInBlocks) {
    smallSystem();
    env_["QUARNLIB_SIM_TRACE"] = dir_.file("trace.txt");
    struct Case {
        size_t length;
        std::vector<std::string> offsets;
    };
    // Each read asks for 1024 bytes but moves on by 1016 (0x3F8). A log of exactly 1016 characters
    // takes a second read, because a full block does not show that the log has ended. For 2500 the
    // third read, at 2032 (0x7F0), brings the last 468.
    const Case cases[] = {
        {500, {"0x00000000"}},
        {1016, {"0x00000000", "0x000003F8"}},
        {2500, {"0x00000000", "0x000003F8", "0x000007F0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text;
        // The letters run through the alphabet with a line break at every 50th place, so a
        // character lost or repeated where two blocks meet changes the text.
        for (size_t i = 0; i < c.length; ++i) text += i % 50 == 49 ? '\n' : (char)('a' + i % 26);
        quarnsim({"set", "/controllers/0/termLog", nlohmann::json(text).dump()});
        dir_.write("trace.txt", "");
        RunResult r = run();
        EXPECT_EQ(0, r.code);
        // Text and tail are searched for as one piece, so nothing may stand between the last block
        // and the closing date line.
        EXPECT_NE(std::string::npos, maskDates(r.out).find(termLog(text) + kTail)) << r.out.substr(r.out.size() - 300);
        std::vector<std::string> reads = traced("0x01090200");
        ASSERT_EQ(c.offsets.size(), reads.size());
        for (size_t i = 0; i < reads.size(); ++i)
            EXPECT_NE(std::string::npos, reads[i].find("mbox=" + c.offsets[i] + ",0x00000000,0x00000000 length=1024"));
    }
}

TEST_F(AlILog, TerminalLogReadErrorGoesOn) {
    smallSystem();
    quarnsim({"fault", "0x01090200", "3"});
    RunResult r = run();
    // The error line takes the place of the log text, and the command still prints its closing
    // date line and exits with 0, unlike a failed device read.
    EXPECT_NE(std::string::npos,
              maskDates(r.out).find(termLog("Error reading firmware term log data.\n") + kTail + exitLine(0)));
}

TEST_F(AlILog, FailingDeviceReadEndsTheLog) {
    smallSystem();
    quarnsim({"fault", "0x02020000", "12", "always"});
    RunResult r = run();
    // Nothing follows the device heading: no history, no terminal log and no closing date. The
    // status 12 becomes the exit code.
    EXPECT_EQ(kAccepted + kHead + kController + kDevicesHead + exitLine(12), maskDates(r.out));
}

TEST_F(AlILog, VirtualDriveSection) {
    quarnsim({"init", "--enclosures", "1", "--drives", "4", "--direct", "0"});
    nlohmann::json state = nlohmann::json::parse(dir_.read("quarnlib-sim.json"));
    nlohmann::json& c = state["controllers"][0];
    std::vector<int> ids;
    // The array below refers to its drives by device id, so the ids are collected here while every
    // drive is given the state the test needs.
    for (auto& d : c["drives"]) {
        ids.push_back(d["deviceId"].get<int>());
        d["state"] = 24;
    }
    // RAID 5 over four drives of 1,000 MB each: 3,000 MB, a third of it redundant.
    c["config"] = {
        {"arrays", {{{"ref", 0}, {"drives", ids}}}},
        {"virtualDrives",
         {{{"targetId", 0}, {"name", "data"}, {"raidLevel", 5}, {"arrays", {0}}, {"blocksPerDrive", 1000 * 2048}}}},
        {"spares", nlohmann::json::array()}};
    // The edited state has to be written back before the run, since the command sees only what the
    // file holds.
    dir_.write("quarnlib-sim.json", state.dump());
    RunResult r = run();
    EXPECT_EQ(0, r.code);
    // Each piece is looked up on its own, so the rows between them and the order of the pieces are
    // not checked. The 1000 MB of redundancy is one drive's share, and the total of 3000MB is what
    // the other three hold.
    const std::string expected[] = {
        "\n\n# of Logical Drives :1 \n\nLogical Drive# 0 \n================\n        Target ID            : 0 ",
        "\nLogical Drive name             : data\nTotal Redudent space(MB)       : 1000\n",
        "\nPrimary RAID Level             : 5\n",
        "\n# of drivers per span          : 4\n# of spans                     : 1",
        "\nSpan# 0                        :\n Start Block     : 0MB\n",
        "\n\nTotal size of the logical drive: 3000MB",
        "Number of Physical Devices  : 4 \nDevice IDs:     ",
    };
    for (const std::string& piece : expected) EXPECT_NE(std::string::npos, r.out.find(piece)) << piece;
}

}  // namespace

}  // namespace alilog_test
