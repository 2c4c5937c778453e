// Advanced event capture and controller diagnostic commands end to end: each action,
// the settings display afterwards, the dump file's size and content, and the refusals.
#include "tests/e2e/mnt_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>

namespace mnt_aec_test {

namespace {

using mnt::Case;
using mnt::kRefused;

std::string settings(const std::string& enabled, const std::string& started, const std::string& mode, int events,
                     int captured, int segments, int hostMask, int fwMask) {
    return "Advanced Event Capture Settings: \n\nAEC enabled : " + enabled + " \nAdvanced Event Capture : " + started +
           " \nCapture Mode : " + mode + " \nNumber of events to capture : " + std::to_string(events) +
           " \nNumber of events captured in buffer : " + std::to_string(captured) +
           " \nNumber of segments in buffer : " + std::to_string(segments) +
           " \nHost filter mask : " + std::to_string(hostMask) + " \nFirmware filter mask : " + std::to_string(fwMask) +
           " \n";
}

// Hex text of n bytes whose byte i is (i * 13 + 5) mod 256.
std::string pattern(size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<uint8_t>(i * 13 + 5);
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

class AdpAec : public mnt::MntTest {
protected:
    void captured(size_t bytes, bool running) {
        edit([&](nlohmann::json& s) {
            s["controllers"][0]["eventCapture"] = {{"enabled", true}, {"running", running}, {"data", pattern(bytes)}};
        });
    }
};

TEST_F(AdpAec, ActionsAndSettings) {
    runCases({
        {"default", {"-AdpAEC", "-show", "-a0"}, settings("No", "Stopped", "Continuous", 0, 0, 0, 0, 0), 0},
        {"start", {"-AdpAEC", "-start", "-numEvents", "500", "-a0"}, "Advanced Event Capture is started.\n", 0},
        // The capture holds the events from its start on, its own start the first.
        {"started", {"-AdpAEC", "-show", "-a0"}, settings("Yes", "Started", "Continuous", 500, 1, 1, 0, 0), 0},
        {"abort", {"-AdpAEC", "-abort", "-a0"}, "Advanced Event Capture is stopped.\n", 0},
        {"full", {"-AdpAEC", "-captureMode", "-full", "-a0"}, "Advanced Event Capture mode is set.\n", 0},
        {"host filter",
         {"-AdpAEC", "-filter", "6", "-group", "0", "-a0"},
         "Advanced Event Capture filter mask is set. \n",
         0},
        {"group 300 is 44",
         {"-AdpAEC", "-filter", "9", "-group", "300", "-a0"},
         "Advanced Event Capture filter mask is set. \n",
         0},
        {"filters", {"-AdpAEC", "-show", "-a0"}, settings("Yes", "Stopped", "Full", 500, 1, 1, 6, 9), 0},
        {"clear",
         {"-AdpAEC", "-clear", "6", "-group", "0", "-a0"},
         "Advanced Event Capture mode filter mask is cleared. \n",
         0},
        {"continuous", {"-AdpAEC", "-captureMode", "-continuous", "-a0"}, "Advanced Event Capture mode is set.\n", 0},
        {"start without count", {"-AdpAEC", "-start", "-a0"}, "Advanced Event Capture is started.\n", 0},
        {"disable", {"-AdpAEC", "-dsbl", "-a0"}, "Advanced Event Capture is disabled.\n", 0},
        {"after", {"-AdpAEC", "-show", "-a0"}, settings("No", "Stopped", "Continuous", 0, 0, 0, 0, 9), 0},
        {"mode without value", {"-AdpAEC", "-captureMode", "-a0"}, mnt::invalidInput("-a"), kRefused},
        {"filter without group", {"-AdpAEC", "-filter", "255", "-a0"}, mnt::invalidInput("-a"), kRefused},
        {"adapter first", {"-AdpAEC", "-a0", "-start"}, mnt::invalidInput("-a"), kRefused},
    });
    // The group travels in its low 8 bits.
    EXPECT_EQ(44, controller()["eventCapture"]["filters"][0]["kind"]);
}

TEST_F(AdpAec, DumpHoldsTheSegmentsInOrder) {
    captured(3 * 32768 - 100, false);
    // 98,204 bytes: 383 whole event records of 256 bytes in three segments.
    runCases({{"captured", {"-AdpAEC", "-show", "-a0"}, settings("Yes", "Stopped", "Continuous", 0, 383, 3, 0, 0), 0},
              {"default name", {"-AdpAEC", "-get", "-a0"}, "Events are captured in the file KVAEC.dat\n", 0}});
    std::string dump = dir_.read("KVAEC.dat");
    ASSERT_EQ(98304u, dump.size());
    std::string expected;
    std::string hex = pattern(3 * 32768 - 100);
    for (size_t i = 0; i < hex.size(); i += 2) expected += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    expected.append(100, '\0');
    EXPECT_TRUE(dump == expected);
    EXPECT_EQ(std::vector<std::string>({"0x01180200 0x00000000 32768 0x0", "0x01180200 0x00000001 32768 0x0",
                                        "0x01180200 0x00000002 32768 0x0"}),
              requests("0x01180200"));

    runCases({
        {"named", {"-AdpAEC", "-get", "-f", "aec.bin", "-a0"}, "Events are captured in the file aec.bin\n", 0},
        {"-f not after -get", {"-AdpAEC", "-get", "-a0", "-f", "other.bin"}, mnt::invalidInput("-f"), kRefused},
    });
    EXPECT_TRUE(dir_.read("aec.bin") == dump);
}

TEST_F(AdpAec, EmptyBufferAndRunningCapture) {
    runCases({{"no segments", {"-AdpAEC", "-get", "-a0"}, "Events are captured in the file KVAEC.dat\n", 0}});
    EXPECT_TRUE(dir_.exists("KVAEC.dat"));
    EXPECT_EQ(0u, dir_.read("KVAEC.dat").size());
    captured(40000, true);
    runCases({{"running", {"-AdpAEC", "-get", "-f", "run.dat", "-a0"}, "Advanced Event Capture is not stopped.\n", 1}});
    EXPECT_TRUE(dir_.exists("run.dat"));
    EXPECT_EQ(0u, dir_.read("run.dat").size());
}

// A read refused because the capture runs again leaves the dump of the last stopped
// capture as it was; the next stopped capture replaces it.
TEST_F(AdpAec, RefusedReadKeepsTheEarlierDump) {
    runCases({{"start", {"-AdpAEC", "-start", "-a0"}, "Advanced Event Capture is started.\n", 0}});
    ASSERT_EQ(0, runQuarnsim(dir_, {"event", "0x71", "0", "x"}).code);
    runCases({{"stop", {"-AdpAEC", "-stop", "-a0"}, "Advanced Event Capture is stopped.\n", 0},
              {"read", {"-AdpAEC", "-get", "-f", "aec.bin", "-a0"}, "Events are captured in the file aec.bin\n", 0},
              {"again", {"-AdpAEC", "-start", "-a0"}, "Advanced Event Capture is started.\n", 0}});
    const std::string dump = dir_.read("aec.bin");
    ASSERT_EQ(32768u, dump.size());
    for (int round = 0; round < 2; ++round) {
        runCases(
            {{"refused", {"-AdpAEC", "-get", "-f", "aec.bin", "-a0"}, "Advanced Event Capture is not stopped.\n", 1}});
        EXPECT_TRUE(dir_.read("aec.bin") == dump) << dir_.read("aec.bin").size() << " bytes";
    }
    // A device at the name is refused as no file, and stays one.
    if (mknod(dir_.file("nulldev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        runCases({{"device", {"-AdpAEC", "-get", "-f", "nulldev", "-a0"}, "\n File write failed \n", 1}});
        struct stat st;
        EXPECT_TRUE(lstat(dir_.file("nulldev").c_str(), &st) == 0 && S_ISCHR(st.st_mode));
    }
    runCases({{"stop", {"-AdpAEC", "-stop", "-a0"}, "Advanced Event Capture is stopped.\n", 0},
              {"read", {"-AdpAEC", "-get", "-f", "aec.bin", "-a0"}, "Events are captured in the file aec.bin\n", 0}});
    EXPECT_EQ(32768u, dir_.read("aec.bin").size());
    EXPECT_FALSE(dir_.read("aec.bin") == dump);
}

// A running capture collects the events that happen while it runs, and a read of it
// is refused until it stops; a stopped one keeps them for reading, a new start begins
// afresh. A capture started for N events keeps the newest N (continuous) or the first
// N (full).
TEST_F(AdpAec, CaptureCollectsTheEventsWhileItRuns) {
    auto happen = [this](const std::string& description) {
        RunResult r = runQuarnsim(dir_, {"event", "0x71", "1", description});
        ASSERT_EQ(0, r.code) << r.err;
    };
    // Codes and descriptions of the records of a dump, in order.
    auto records = [this](const std::string& name) {
        std::vector<std::string> out;
        const std::string dump = dir_.read(name);
        for (size_t at = 0; at + 256 <= dump.size(); at += 256) {
            const auto* p = reinterpret_cast<const unsigned char*>(dump.data() + at);
            const unsigned code = p[8] | p[9] << 8 | p[10] << 16 | unsigned(p[11]) << 24;
            if (code == 0) continue;
            out.push_back(std::to_string(code) + " " + std::string(dump.data() + at + 128));
        }
        return out;
    };
    // A stop or disable of a capture that never ran logs nothing; a capture set up
    // but not started captures nothing.
    runCases({{"stop", {"-AdpAEC", "-stop", "-a0"}, "Advanced Event Capture is stopped.\n", 0},
              {"disable", {"-AdpAEC", "-disable", "-a0"}, "Advanced Event Capture is disabled.\n", 0}});
    EXPECT_EQ(0u, controller()["events"]["log"].size());
    edit([](nlohmann::json& st) { st["controllers"][0]["eventCapture"] = {{"enabled", true}, {"mode", 0}}; });
    happen("not captured");
    runCases({{"set up", {"-AdpAEC", "-show", "-a0"}, settings("Yes", "Stopped", "Continuous", 0, 0, 0, 0, 0), 0}});
    happen("before the capture");
    runCases({{"start", {"-AdpAEC", "-start", "-a0"}, "Advanced Event Capture is started.\n", 0}});
    happen("during the capture");
    runCases({
        {"running", {"-AdpAEC", "-show", "-a0"}, settings("Yes", "Started", "Continuous", 0, 2, 1, 0, 0), 0},
        {"read while running",
         {"-AdpAEC", "-get", "-f", "aec2.bin", "-a0"},
         "Advanced Event Capture is not stopped.\n",
         1},
    });
    EXPECT_TRUE(dir_.exists("aec2.bin"));
    EXPECT_EQ(0u, dir_.read("aec2.bin").size());
    runCases({{"stop", {"-AdpAEC", "-stop", "-a0"}, "Advanced Event Capture is stopped.\n", 0}});
    happen("after the capture");
    runCases({{"read", {"-AdpAEC", "-get", "-f", "aec2.bin", "-a0"}, "Events are captured in the file aec2.bin\n", 0}});
    EXPECT_EQ(32768u, dir_.read("aec2.bin").size());
    EXPECT_EQ(std::vector<std::string>({"20 Advanced event capture started", "113 during the capture"}),
              records("aec2.bin"));

    // Three events into a capture of two: continuous keeps the newest, full the first.
    runCases({{"two", {"-AdpAEC", "-start", "-numEvents", "2", "-a0"}, "Advanced Event Capture is started.\n", 0}});
    happen("one");
    happen("two");
    runCases({{"stop", {"-AdpAEC", "-stop", "-a0"}, "Advanced Event Capture is stopped.\n", 0},
              {"continuous", {"-AdpAEC", "-get", "-f", "c.bin", "-a0"}, "Events are captured in the file c.bin\n", 0},
              {"full", {"-AdpAEC", "-captureMode", "-full", "-a0"}, "Advanced Event Capture mode is set.\n", 0},
              {"two", {"-AdpAEC", "-start", "-numEvents", "2", "-a0"}, "Advanced Event Capture is started.\n", 0}});
    EXPECT_EQ(std::vector<std::string>({"113 one", "113 two"}), records("c.bin"));
    happen("one");
    happen("two");
    runCases({{"full of two", {"-AdpAEC", "-show", "-a0"}, settings("Yes", "Started", "Full", 2, 2, 1, 0, 0), 0},
              {"disable", {"-AdpAEC", "-disable", "-a0"}, "Advanced Event Capture is disabled.\n", 0},
              {"dropped", {"-AdpAEC", "-show", "-a0"}, settings("No", "Stopped", "Full", 2, 0, 0, 0, 0), 0}});
    // A capture of no number holds as many events as its buffer: 1,024, eight segments.
    const std::string full = controller()["eventCapture"].value("data", std::string());
    EXPECT_EQ("", full);
    std::string records1024;
    for (int i = 0; i < 1024; ++i) records1024 += pattern(256);
    for (int mode : {0, 1}) {
        for (unsigned count : {0u, 5000u}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(count));
            edit([&](nlohmann::json& st) {
                st["controllers"][0]["eventCapture"] = {
                    {"enabled", true}, {"running", true}, {"mode", mode}, {"value", count}, {"data", records1024}};
            });
            happen("one more");
            const std::string data = controller()["eventCapture"].value("data", std::string());
            EXPECT_EQ(2u * 256 * 1024, data.size());
            // Continuous: the oldest gives way to it; full: it is not taken.
            EXPECT_EQ(mode == 0, data.substr(data.size() - 512) != pattern(256));
        }
    }
    runCases({{"disable", {"-AdpAEC", "-disable", "-a0"}, "Advanced Event Capture is disabled.\n", 0}});
    // The capture's start and stop are in the event log.
    RunResult r = runTarnix(dir_, {"-AdpEventLog", "-GetLatest", "1", "-f", "ev.txt", "-a0"}, {{"TZ", "UTC"}});
    EXPECT_EQ(0, r.code);
    EXPECT_NE(std::string::npos, dir_.read("ev.txt").find("Event Description: Advanced event capture stopped\n"));
}

TEST_F(AdpAec, FailedReadsLeaveNoDump) {
    captured(2 * 32768, false);
    // The settings cannot be read: reported, no file.
    fault("0x01180300", "4");
    runCases({{"settings", {"-AdpAEC", "-get", "-f", "a.dat", "-a0"}, "Failed to get data on Adapter 0\n", 4}});
    EXPECT_FALSE(dir_.exists("a.dat"));
    // A segment cannot be read: reported, and what was at the path stays as it was: no
    // file, an older dump byte for byte, a device node (never removed).
    const bool devices = mknod(dir_.file("nulldev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    dir_.write("b.dat", std::string("older\0dump", 10));
    for (const char* name : {"none.dat", "b.dat", "nulldev"}) {
        SCOPED_TRACE(name);
        const bool device = std::string(name) == "nulldev";
        if (device && !devices) continue;  // mknod needs root
        fault("0x01180200", "0x2d");
        // A device is no file of the dump's: refused before a segment is read.
        runCases({{"segment",
                   {"-AdpAEC", "-get", "-f", name, "-a0"},
                   device ? "\n File write failed \n" : "Failed to get data on Adapter 0\n",
                   device ? 1 : 0x2d}});
    }
    EXPECT_FALSE(dir_.exists("none.dat"));
    EXPECT_EQ(std::string("older\0dump", 10), dir_.read("b.dat"));
    struct stat st;
    if (devices) {
        EXPECT_TRUE(lstat(dir_.file("nulldev").c_str(), &st) == 0 && S_ISCHR(st.st_mode));
    }
    std::vector<std::string> names;
    if (DIR* d = opendir(dir_.path().c_str())) {
        while (dirent* e = readdir(d))
            if (strstr(e->d_name, ".tmp.")) names.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(std::vector<std::string>(), names);
    // Refused control commands end with -1 and print nothing.
    fault("0x01180100", "3");
    runCases({{"start refused", {"-AdpAEC", "-start", "-a0"}, "", 1}});
}

// A read of the second of two segments that fails: an older dump stays as it was;
// a capture found running there leaves the dump with the first segment alone.
TEST_F(AdpAec, SecondSegmentReadFailures) {
    captured(2 * 32768, false);
    const std::string older("older\0dump", 10);
    struct Row {
        const char* name;
        int status;
        std::string out;
        int code;
        size_t size;  // of the dump afterwards; 0: the older one
    } rows[] = {
        {"failed", 0x2d, "Failed to get data on Adapter 0\n", 0x2d, 0},
        {"running", 97, "Advanced Event Capture is not stopped.\n", 1, 32768},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir_.write("b.dat", older);
        edit([&](nlohmann::json& st) {
            st["faults"] = nlohmann::json::array(
                {{{"target", "dcmd"}, {"opcode", 0x01180200}, {"status", row.status}, {"count", 1}, {"skip", 1}}});
        });
        runCases({{row.name, {"-AdpAEC", "-get", "-f", "b.dat", "-a0"}, row.out, row.code}});
        if (row.size == 0) {
            EXPECT_EQ(older, dir_.read("b.dat"));
        } else {
            EXPECT_EQ(row.size, dir_.read("b.dat").size());
        }
    }
}

TEST_F(AdpAec, UnwritableDumpFile) {
    captured(32768, false);
    runCases({{"folder", {"-AdpAEC", "-get", "-f", "no/such/dir.dat", "-a0"}, "\n File write failed \n", 1}});
    // The dump's own name holds only a regular file: a FIFO there is not waited on
    // (nor a link to one), and stays.
    ASSERT_EQ(0, mkfifo(dir_.file("pipe").c_str(), 0600));
    ASSERT_EQ(0, symlink("pipe", dir_.file("KVAEC.dat").c_str()));
    runCases({{"link to a FIFO at the own name", {"-AdpAEC", "-get", "-a0"}, "\n File write failed \n", 1}});
    ASSERT_EQ(0, rename(dir_.file("pipe").c_str(), dir_.file("KVAEC.dat").c_str()));
    runCases({{"FIFO at the own name", {"-AdpAEC", "-get", "-a0"}, "\n File write failed \n", 1}});
    struct stat st;
    EXPECT_TRUE(lstat(dir_.file("KVAEC.dat").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

class AdpDiag : public mnt::MntTest {};

TEST_F(AdpDiag, RunTimes) {
    ASSERT_EQ(0, runQuarnsim(dir_, {"init", "--controllers", "2"}).code);
    auto ran = [](int adapter, int seconds) {
        std::string a = std::to_string(adapter);
        return "Performing Diagnostic on Controller " + a + ".\n It will take " + std::to_string(seconds) +
               " seconds to complete. Please wait...\nDiagnostic Completed on Controller " + a + ".\n";
    };
    auto refused = [](int adapter) {
        std::string a = std::to_string(adapter);
        return "Running Diagnostics on Controller " + a +
               " for more than 180 Seconds\ncan result in driver disconnect.\n"
               "\nFailed to Start Diagnostic on Controller " +
               a + "\n";
    };
    runCases({
        {"default", {"-AdpDiag", "-a0"}, ran(0, 20), 0},
        {"180", {"-AdpDiag", "180", "-a1"}, ran(1, 180), 0},
        {"0", {"-AdpDiag", "0", "-a0"}, ran(0, 0), 0},
        {"181 ends at the first controller", {"-AdpDiag", "181", "-aALL"}, refused(0), 1},
        {"181 on the second", {"-AdpDiag", "181", "-a1"}, refused(1), 1},
    });
    EXPECT_EQ(std::vector<std::string>({"0x01120100 0x00000014 204800 0x0", "0x01120100 0x000000B4 204800 0x0",
                                        "0x01120100 0x00000000 204800 0x0"}),
              requests("0x01120100"));
    fault("0x01120100", "4");
    runCases({{"firmware error",
               {"-AdpDiag", "5", "-a0"},
               "Performing Diagnostic on Controller 0.\n It will take 5 seconds to complete. Please wait...\n"
               "Error Occured when Performing Diagnostic on Controller 0.\nPlease view event log for details.\n",
               4}});
}

}  // namespace

}  // namespace mnt_aec_test
