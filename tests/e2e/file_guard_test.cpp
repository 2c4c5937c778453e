// Files named on the command line: an output file is never written through a link
// planted at its path, and an input that is no regular file (a device that never
// ends, a pipe that never answers) is refused at once. A write that fails (on the
// full device, or past a file-size limit as on a full disk) is reported with the
// command's own text and a non-zero exit, and an older file at the name keeps its
// bytes; a run ended while its file is being written leaves the older file whole,
// and after SIGTERM no temporary file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/report_common.h"

namespace file_guard_test {

// Every argument "@" becomes `path`.
std::vector<std::string> withPath(std::vector<std::string> args, const std::string& path) {
    for (std::string& a : args)
        if (a == "@") a = path;
    return args;
}

bool isLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A default system with one virtual drive and one consistency-check event, so that
// every command below reaches the point where it opens its file.
void makeSystemWithInconsistency(const TempDir& dir) {
    ASSERT_EQ(runQuarnsim(dir, {"init"}).code, 0);
    ASSERT_EQ(runTarnix(dir, {"-CfgLdAdd", "-r0[252:0]", "-a0", "-NoLog"}).code, 0);
    RunResult r = runQuarnsim(dir, {"event", "0x3F", "1", "Inconsistency", "--locale", "1", "--type", "9", "--args",
                                    "09000000000000000000"});
    ASSERT_EQ(r.code, 0) << r.err;
}

// In a world-writable sticky folder another user has made the output file a link:
// to an existing file of root's, and to a file not there yet. Each command fails as
// for a file it cannot open; the existing file keeps its bytes, the missing one is
// not created, and the link stays a link.
TEST(FileGuard, PlantedLinksAtOutputFilesAreRefused) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string body;
        int code;
    };
    const std::string link = "shared/out.bin";
    const Row rows[] = {
        {"configuration save", {"-CfgSave", "-f", "@", "-a0"}, "Failed to get config data.\n", 1},
        {"summary", {"-ShowSummary", "-f", "@", "-a0"}, "Failed to open the file\n", 1},
        {"events", {"-AdpEventLog", "-GetEvents", "-f", "@", "-a0"}, "AdpEventLog failed\n", 1},
        {"latest events", {"-AdpEventLog", "-GetLatest", "2", "-f", "@", "-a0"}, "AdpEventLog failed\n", 1},
        {"consistency-check events",
         {"-AdpEventLog", "-GetCCIncon", "-f", "@", "-LALL", "-a0"},
         "ERROR: Failed to open file " + link + ".\nAdpEventLog failed\n",
         1},
        {"event capture dump", {"-AdpAEC", "-get", "-f", "@", "-a0"}, "", 1},
        {"performance results (appended)", {"-PerfMon", "-getresults", "-f", "@", "-a0"}, "", 1},
    };
    TempDir dir;
    makeSystemWithInconsistency(dir);
    ASSERT_EQ(mkdir(dir.file("shared").c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.file("shared").c_str(), 01777), 0);
    for (const Row& row : rows) {
        for (bool targetExists : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (targetExists ? ", link to a file" : ", link to nothing"));
            unlink(dir.file("victim").c_str());
            unlink(dir.file(link).c_str());
            if (targetExists) dir.write("victim", "root's own bytes\n");
            ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file(link).c_str()), 0);
            RunResult r = runTarnix(dir, withPath(row.args, link));
            EXPECT_EQ(r.out, report::framed(row.body, row.code));
            EXPECT_EQ(r.code, row.code);
            if (targetExists) EXPECT_EQ(dir.read("victim"), "root's own bytes\n");
            else EXPECT_FALSE(dir.exists("victim"));
            EXPECT_TRUE(isLink(dir.file(link)));
        }
    }
}

// Settings, properties, images and save files that never end (/dev/zero) or whose
// writer never comes (a pipe) end the command at once, as a file that cannot be
// opened does. Each run is bounded, so a regression fails instead of hanging.
TEST(FileGuard, InputsThatAreNoRegularFileAreRefusedAtOnce) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string body;  // "@" stands for the file's name
        int code;
    };
    const std::string drive = "Firmware Download on Device at Enclosure - 252, Slot - 0 in Adapter 0 Failed \n";
    const Row rows[] = {
        {"settings verify", {"-AdpSetVerify", "-f", "@", "-a0"}, "Adapter #0\n\n", 1},
        {"settings read", {"-AdpSettings", "Read", "-f", "@", "-a0"}, "", 1},
        {"battery properties",
         {"-AdpBbuCmd", "-SetBbuProperties", "-f", "@", "-a0"},
         "Adapter 0: Failed open file.\n",
         1},
        {"controller firmware",
         {"-AdpFwFlash", "-f", "@", "-a0"},
         "ERROR: Failed to open file @.\nERROR: Failed to Validate The Image File @. Stop!!!\n",
         0x11},
        {"configuration restore", {"-CfgRestore", "-f", "@", "-a0"}, "Failed to restore config data.\n", 1},
        {"drive firmware in chunks",
         {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "@", "-a0"},
         "ERROR: Failed to open file @.\n" + drive,
         1},
        {"drive firmware whole",
         {"-PdFwDownload", "-PhysDrv", "[252:0]", "-f", "@", "-mode", "5", "-a0"},
         "ERROR: Failed to open file @.\n" + drive,
         1},
    };
    TempDir dir;
    ASSERT_EQ(runQuarnsim(dir, {"init"}).code, 0);
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const std::string state = dir.read("quarnlib-sim.json");
    for (const Row& row : rows) {
        for (const std::string file : {"/dev/zero", "pipe"}) {
            SCOPED_TRACE(std::string(row.name) + " from " + file);
            std::vector<std::string> args = {"-s", "KILL", "30", binDir() + "/Tarnix"};
            for (const std::string& a : withPath(row.args, file)) args.push_back(a);
            args.push_back("-NoLog");
            RunResult r = runProgram("/usr/bin/timeout", args, dir.path(),
                                     {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
            std::string body = row.body;
            for (size_t at = body.find('@'); at != std::string::npos; at = body.find('@', at + file.size()))
                body.replace(at, 1, file);
            EXPECT_EQ(r.out, report::framed(body, row.code));
            EXPECT_EQ(r.code, row.code);
            EXPECT_EQ(dir.read("quarnlib-sim.json"), state);
        }
    }
}

const char kOlder[] = "an older file, whole\n";

struct Writer {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the file
    std::string failure;            // what the screen shows when the file cannot be written
    int code;
    bool appends;  // adds to the file rather than replacing it
};

const std::vector<Writer>& writers() {
    static const std::vector<Writer> rows = {
        {"configuration save", {"-CfgSave", "-f", "@", "-a0"}, "Failed to get config data.\n", 1, false},
        {"summary", {"-ShowSummary", "-f", "@", "-a0"}, "Failed to open the file\n", 1, false},
        {"events",
         {"-AdpEventLog", "-GetEvents", "-f", "@", "-a0"},
         "\n File write failed \nAdpEventLog failed\n",
         1,
         false},
        {"latest events",
         {"-AdpEventLog", "-GetLatest", "2", "-f", "@", "-a0"},
         "\n File write failed \nAdpEventLog failed\n",
         1,
         false},
        {"consistency-check events",
         {"-AdpEventLog", "-GetCCIncon", "-f", "@", "-LALL", "-a0"},
         "\n File write failed \nAdpEventLog failed\n",
         1,
         false},
        {"event capture dump", {"-AdpAEC", "-get", "-f", "@", "-a0"}, "", 1, false},
        {"performance results", {"-PerfMon", "-getresults", "-f", "@", "-a0"}, "", 1, true},
    };
    return rows;
}

// The system above with a captured event buffer as well, so that every writer has
// something to write.
void makeSystem(const TempDir& dir) {
    makeSystemWithInconsistency(dir);
    nlohmann::json state = nlohmann::json::parse(dir.read("quarnlib-sim.json"));
    state["controllers"][0]["eventCapture"] = {{"enabled", true}, {"running", false}, {"data", "0123456789ABCDEF"}};
    dir.write("quarnlib-sim.json", state.dump(1));
}

// Files beside out.bin that a write left behind.
std::vector<std::string> leftovers(const TempDir& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.path().c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.compare(0, 8, "out.bin.") == 0) names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// Tarnix with no regular file growing past 0 bytes: every write to one fails as on
// a full disk (SIGXFSZ ignored, the write answers an error).
RunResult runLimited(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"", binDir() + "/Tarnix"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("/bin/bash", all, dir.path(), {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
}

TEST(FileDurability, FailedWritesAreReportedAndKeepTheOlderFile) {
    TempDir dir;
    makeSystem(dir);
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        RunResult r = runTarnix(dir, withPath(w.args, "/dev/full"));
        EXPECT_EQ(r.out, report::framed(w.failure, w.code)) << "the full device";
        EXPECT_EQ(r.code, w.code) << "the full device";

        dir.write("out.bin", kOlder);
        r = runLimited(dir, withPath(w.args, "out.bin"));
        EXPECT_EQ(r.out, report::framed(w.failure, w.code)) << "a full disk";
        EXPECT_EQ(r.code, w.code) << "a full disk";
        EXPECT_EQ(dir.read("out.bin"), kOlder);
        EXPECT_EQ(leftovers(dir), std::vector<std::string>());

        // Without the limit the same run writes the file.
        r = runTarnix(dir, withPath(w.args, "out.bin"));
        EXPECT_EQ(r.code, 0);
        std::string now = dir.read("out.bin");
        if (w.appends) {
            EXPECT_GT(now.size(), sizeof kOlder - 1);
        }
        EXPECT_EQ(now.compare(0, sizeof kOlder - 1, kOlder) == 0, w.appends);
        EXPECT_EQ(leftovers(dir), std::vector<std::string>());
    }
}

// A run held once its new file is complete, before that file takes the name, and
// ended there by `sig`: the older file is whole, and SIGTERM leaves nothing behind.
TEST(FileDurability, RunsEndedWhileWritingKeepTheOlderFile) {
    TempDir dir;
    makeSystem(dir);
    const std::string binary = binDir() + "/Tarnix";
    for (const Writer& w : writers()) {
        if (w.appends) continue;
        for (int sig : {SIGTERM, SIGKILL}) {
            SCOPED_TRACE(std::string(w.name) + (sig == SIGTERM ? ", SIGTERM" : ", SIGKILL"));
            dir.write("out.bin", kOlder);
            unlink(dir.file("held").c_str());
            std::vector<std::string> args = withPath(w.args, "out.bin");
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (chdir(dir.path().c_str()) != 0) _exit(127);
                int devnull = open("/dev/null", O_RDWR);
                dup2(devnull, 0);
                dup2(devnull, 1);
                dup2(devnull, 2);
                setenv("QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json").c_str(), 1);
                setenv("TARNIX_TEST_HOLD_WRITE", dir.file("held").c_str(), 1);
                std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
                for (std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
                argv.push_back(nullptr);
                execv(binary.c_str(), argv.data());
                _exit(127);
            }
            int status = 0;
            bool held = false, ended = false;
            for (int i = 0; i < 2000 && !held && !ended; ++i) {
                held = dir.exists("held");
                ended = !held && waitpid(pid, &status, WNOHANG) == pid;
                if (!held && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(held) << "the run did not reach its write";
            if (!ended) {
                kill(pid, held ? sig : SIGKILL);
                waitpid(pid, &status, 0);
            }
            if (held) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
            }
            EXPECT_EQ(dir.read("out.bin"), kOlder);
            std::vector<std::string> left = leftovers(dir);
            if (sig == SIGTERM) {
                EXPECT_EQ(left, std::vector<std::string>());
            }
            // What SIGKILL leaves is a whole new file beside the older one.
            for (const std::string& name : left) unlink(dir.file(name).c_str());
        }
    }
}

}  // namespace file_guard_test
