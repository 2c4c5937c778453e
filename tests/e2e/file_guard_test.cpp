// Files named on the command line: an output file is never written through a link
// planted at its path, nor replaced when the caller may not write it, and a file
// that is no regular file (a device that never ends, a pipe that never answers) is
// refused at once. A write that fails (past a file-size limit as on a full disk) is reported with the command's own
// text and a non-zero exit, and an older file at the name keeps its bytes, also where it is written in place; a run
// ended while its file is being written leaves the older file whole, after SIGTERM no temporary file, and the copy a
// SIGKILL leaves goes with the next write.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_as_nobody.h"
#include "tests/e2e/held_run.h"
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
        {"event capture dump", {"-AdpAEC", "-get", "-f", "@", "-a0"}, "\n File write failed \n", 1},
        {"performance results (appended)", {"-PerfMon", "-getresults", "-f", "@", "-a0"}, "\n File write failed \n", 1},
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
    std::string refusal;            // ... and when it cannot be opened; "@" stands for the file
    int code;
    bool appends;         // adds to the file rather than replacing it
    std::string written;  // what it writes on the system of makeSystem; with `whole` false, how that begins
    bool whole;
};

// The events of makeSystem's system as the event log shows them.
const std::string kJoinedEvent =
    "seqNum: 0x00000001\nTime: Mon Jan  5 09:00:00 2026\n\nCode: 0x00000072\nClass: 0\nLocale: 0x02\n"
    "Event Description: State change on PD 252:0 from UNCONFIGURED_GOOD to ONLINE\nEvent Data:\n===========\n"
    "Device ID: 8\nEnclosure Index: 1\nSlot Number: 0\nPrevious state: 0\nNew state: 24\n";
const std::string kCreatedEvent =
    "seqNum: 0x00000002\nTime: Mon Jan  5 09:00:00 2026\n\nCode: 0x00000052\nClass: 0\nLocale: 0x01\n"
    "Event Description: Created VD\nEvent Data:\n===========\nTarget Id: 0\n";
const std::string kInconsistencyEvent =
    "seqNum: 0x00000003\nTime: Mon Jan  5 09:00:00 2026\n\nCode: 0x0000003f\nClass: 1\nLocale: 0x01\n"
    "Event Description: Inconsistency\nEvent Data:\n===========\nTarget Id: 0\nStrip: 9\n";
const std::string kEvents = "\nAdapter: 0 - Number of Events : 3\n\n\n\n" + kJoinedEvent + "\n\n" + kCreatedEvent +
                            "\n\n" + kInconsistencyEvent;

const std::vector<Writer>& writers() {
    const std::string events = "\n File write failed \nAdpEventLog failed\n";
    const std::string written = "\n File write failed \n";
    // The captured buffer: its bytes, then zeros up to its size.
    std::string capture = std::string("\x01\x23\x45\x67\x89\xab\xcd\xef", 8) + std::string(32760, '\0');
    static const std::vector<Writer> rows = {
        {"configuration save",
         {"-CfgSave", "-f", "@", "-a0"},
         "Failed to get config data.\n",
         "Failed to get config data.\n",
         1,
         false,
         std::string("1.00.00\0QelSASCONFIGSTRUCT", 26),
         false},
        {"summary",
         {"-ShowSummary", "-f", "@", "-a0"},
         "Failed to open the file\n",
         "Failed to open the file\n",
         1,
         false,
         "System\n\tOperating System:  ",
         false},
        {"events",
         {"-AdpEventLog", "-GetEvents", "-f", "@", "-a0"},
         events,
         "AdpEventLog failed\n",
         1,
         false,
         kEvents,
         true},
        {"latest events",
         {"-AdpEventLog", "-GetLatest", "2", "-f", "@", "-a0"},
         events,
         "AdpEventLog failed\n",
         1,
         false,
         "\n\n" + kInconsistencyEvent + "\n\n" + kCreatedEvent,
         true},
        {"consistency-check events",
         {"-AdpEventLog", "-GetCCIncon", "-f", "@", "-LALL", "-a0"},
         events,
         "ERROR: Failed to open file @.\nAdpEventLog failed\n",
         1,
         false,
         "Adapter #0\n\n\n\n" + kInconsistencyEvent,
         true},
        {"event capture dump", {"-AdpAEC", "-get", "-f", "@", "-a0"}, written, written, 1, false, capture, true},
        {"performance results", {"-PerfMon", "-getresults", "-f", "@", "-a0"}, written, written, 1, true, "", false},
    };
    return rows;
}

// Checks that `bytes` are what `w` writes.
void expectWritten(const Writer& w, const std::string& bytes, const std::string& where) {
    if (w.whole) {
        EXPECT_TRUE(bytes == w.written) << where << ": " << bytes.size() << " bytes: " << bytes.substr(0, 200);
    } else {
        EXPECT_GT(bytes.size(), w.written.size()) << where;
        EXPECT_TRUE(bytes.compare(0, w.written.size(), w.written) == 0) << where << ": " << bytes.substr(0, 200);
    }
}

std::string withPath(std::string text, const std::string& path) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + path.size()))
        text.replace(at, 1, path);
    return text;
}

// The system above with a captured event buffer as well, so that every writer has
// something to write.
void makeSystem(const TempDir& dir) {
    makeSystemWithInconsistency(dir);
    nlohmann::json state = nlohmann::json::parse(dir.read("quarnlib-sim.json"));
    state["controllers"][0]["eventCapture"] = {{"enabled", true}, {"running", false}, {"data", "0123456789ABCDEF"}};
    dir.write("quarnlib-sim.json", state.dump(1));
}

// Files beside out.bin (in `folder` of the test's folder) that a write left behind.
std::vector<std::string> leftovers(const TempDir& dir, const std::string& folder = ".",
                                   const std::string& prefix = "out.bin.") {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.file(folder).c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// The simulator state of nobody's runs: a copy of the test's own that is nobody's
// (openToNobody), since a state is its user's alone.
const char kNobodysState[] = "nobody-sim.json";

// Tarnix with no regular file growing past `limit` (in blocks of 1,024 bytes): a
// write past it fails as on a full disk (SIGXFSZ ignored, the write answers an
// error). `asNobody`: run as the user nobody, on nobody's state.
RunResult runLimited(const TempDir& dir, const std::vector<std::string>& args, const std::string& limit = "0",
                     bool asNobody = false) {
    std::vector<std::string> all = {"-c", "trap '' XFSZ; ulimit -f " + limit + "; exec \"$0\" \"$@\"",
                                    binDir() + "/Tarnix"};
    all.insert(all.end(), args.begin(), args.end());
    if (asNobody) all.insert(all.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/bash"});
    return runProgram(asNobody ? "/usr/bin/setpriv" : "/bin/bash", all, dir.path(),
                      {{"QUARNLIB_SIM_STATE", dir.file(asNobody ? kNobodysState : "quarnlib-sim.json")}});
}

RunResult runAsNobody(const TempDir& dir, const std::vector<std::string>& args) {
    return runLimited(dir, args, "unlimited", true);
}

// The folder the tests' folders are made in.
std::string tempBase() {
    const char* base = getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

// Tests of files of other owners run the tool as nobody: why they cannot here ("" when they can).
const std::string& whyNotAsNobody() {
    static const std::string why = whyNobodyCannotRun(
        {binDir() + "/Tarnix", binDir() + "/libquarnlib.so", TARNIX_WRITE_HOLD, tempBase()});
    return why;
}

// Lets nobody use the folder and its files (the folder has no sticky bit), and
// gives nobody a copy of the simulator's state of nobody's own.
void openToNobody(const TempDir& dir) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    if (DIR* d = opendir(dir.path().c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_type == DT_REG) chmod(dir.file(e->d_name).c_str(), 0666);
        closedir(d);
    }
    dir.write(kNobodysState, dir.read("quarnlib-sim.json"));
    ASSERT_EQ(chown(dir.file(kNobodysState).c_str(), 65534, 65534), 0);
}

struct stat statOf(const std::string& path) {
    struct stat st;
    memset(&st, 0, sizeof st);
    lstat(path.c_str(), &st);
    return st;
}

// A file the caller may not write is refused as one that cannot be opened, and stays
// as it was (bytes, owner, permissions): the user's own read-only file, and another
// user's file in a folder where the caller may create files.
TEST(FileGuard, FilesTheCallerMayNotWriteAreKept) {
    if (!whyNotAsNobody().empty()) GTEST_SKIP() << whyNotAsNobody();
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
    };
    const Case cases[] = {{"own read-only file", 65534, 0444}, {"root's file", 0, 0644}};
    TempDir dir;
    makeSystem(dir);
    openToNobody(dir);
    for (const Writer& w : writers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            dir.write("out.bin", kOlder);
            ASSERT_EQ(chown(dir.file("out.bin").c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(chmod(dir.file("out.bin").c_str(), c.mode), 0);
            RunResult r = runAsNobody(dir, withPath(w.args, "out.bin"));
            EXPECT_EQ(r.out, report::framed(withPath(w.refusal, "out.bin"), w.code)) << r.err;
            EXPECT_EQ(r.code, w.code);
            EXPECT_EQ(dir.read("out.bin"), kOlder);
            struct stat st = statOf(dir.file("out.bin"));
            EXPECT_EQ(st.st_uid, c.owner);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(leftovers(dir), std::vector<std::string>());
        }
    }
}

// A FIFO at an output file's name (which would wait for a reader for ever), or a
// device there, is refused at once, as a file that cannot be opened, and stays as it is.
TEST(FileGuard, OutputsThatAreNoRegularFileAreRefusedAtOnce) {
    TempDir dir;
    makeSystem(dir);
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const std::string state = dir.read("quarnlib-sim.json");
    for (const Writer& w : writers()) {
        for (const std::string file : {"pipe", "/dev/null", "/dev/full"}) {
            SCOPED_TRACE(std::string(w.name) + " to " + file);
            std::vector<std::string> args = {"-s", "KILL", "20", binDir() + "/Tarnix"};
            for (const std::string& a : withPath(w.args, file)) args.push_back(a);
            args.push_back("-NoLog");
            RunResult r = runProgram("/usr/bin/timeout", args, dir.path(),
                                     {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
            EXPECT_EQ(r.out, report::framed(withPath(w.refusal, file), w.code)) << r.err;
            EXPECT_EQ(r.code, w.code);
        }
    }
    struct stat st = statOf(dir.file("pipe"));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(leftovers(dir), std::vector<std::string>());
}

// A folder that takes no new file, a file in it the caller may write: the file is
// written in place, but only once the room for the new bytes is sure, so a full
// file system or a file-size limit leaves the older file whole (never a fragment).
class NoRoom : public ::testing::TestWithParam<bool> {};

TEST_P(NoRoom, InPlaceWritesThatCannotFitKeepTheOlderFile) {
    const bool fullDisk = GetParam();
    if (!whyNotAsNobody().empty()) GTEST_SKIP() << whyNotAsNobody();
    TempDir dir;
    ASSERT_EQ(initSasDisks(dir, 24).code, 0);
    openToNobody(dir);
    const std::vector<std::string> args = {"-ShowSummary", "-f", "@", "-a0"};
    ASSERT_EQ(runTarnix(dir, withPath(args, "reference.txt")).code, 0);
    const std::string summary = dir.read("reference.txt");
    ASSERT_GT(summary.size(), 4096u) << "needs more room than the older file has";
    const std::string older(3000, 'o');
    ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0755), 0);
    const bool mounted = fullDisk && mount("tmpfs", dir.file("locked").c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    if (fullDisk && !mounted) GTEST_SKIP() << "needs a tmpfs mount, which this run may not make";
    {
        const std::string file = "locked/sum.txt";
        dir.write(file, older);
        ASSERT_EQ(chown(dir.file(file).c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(dir.file(file).c_str(), 0640), 0);
        if (fullDisk) {
            std::string block(4096, 'f');
            FILE* filler = fopen(dir.file("locked/filler").c_str(), "w");
            ASSERT_NE(filler, nullptr);
            while (fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0) {
            }
            fclose(filler);
        }
        RunResult r = fullDisk ? runAsNobody(dir, withPath(args, file))
                               : runLimited(dir, withPath(args, file), "1", true);
        EXPECT_EQ(r.out, report::framed("Failed to open the file\n", 1)) << r.err;
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(dir.read(file) == older) << dir.read(file).size() << " bytes";
        // With room, the same run writes the file in place: its owner and permissions stay.
        unlink(dir.file("locked/filler").c_str());
        r = runAsNobody(dir, withPath(args, file));
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(dir.read(file) == summary);
        struct stat st = statOf(dir.file(file));
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
    if (mounted) umount2(dir.file("locked").c_str(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(FileDurability, NoRoom, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& row) {
    return std::string(row.param ? "FullFileSystem" : "FileSizeLimit");
});

TEST(FileDurability, FailedWritesAreReportedAndKeepTheOlderFile) {
    TempDir dir;
    makeSystem(dir);
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        dir.write("out.bin", kOlder);
        RunResult r = runLimited(dir, withPath(w.args, "out.bin"));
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
// ended there by `sig`: the older file is whole, the new one private (0600) until
// then; SIGTERM leaves nothing behind. What a signal that removes nothing leaves
// (a whole copy) goes with the next write of that file; names of that form that a
// live writer holds (its lock taken), and names of other forms, stay.
TEST(FileDurability, RunsEndedWhileWritingKeepTheOlderFile) {
    TempDir dir;
    makeSystem(dir);
    for (const Writer& w : writers()) {
        if (w.appends) continue;
        for (int sig : {SIGTERM, SIGKILL, SIGUSR1}) {
            SCOPED_TRACE(std::string(w.name) + ", " + strsignal(sig));
            dir.write("out.bin", kOlder);
            ASSERT_EQ(chmod(dir.file("out.bin").c_str(), 0640), 0);
            const std::vector<std::string> args = withPath(w.args, "out.bin");
            bool held = false;
            pid_t pid = startHeld(dir, args, &held);
            EXPECT_TRUE(held) << "the run did not reach its write";
            std::vector<std::string> left = leftovers(dir);
            EXPECT_EQ(left.size(), 1u);
            for (const std::string& name : left) EXPECT_EQ(statOf(dir.file(name)).st_mode & 07777, 0600u) << name;
            int status = 0;
            if (pid > 0) {
                kill(pid, held ? sig : SIGKILL);
                waitpid(pid, &status, 0);
            }
            if (held) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
            }
            EXPECT_EQ(dir.read("out.bin"), kOlder);
            left = leftovers(dir);
            if (sig == SIGTERM) {
                EXPECT_EQ(left, std::vector<std::string>());
                continue;
            }
            // A whole new file beside the older one, of a process that is gone.
            EXPECT_EQ(left.size(), 1u);
            char running[64], malformed[64], otherFile[64];
            snprintf(running, sizeof running, "out.bin.tmp.%d.0badf00d", static_cast<int>(getpid()));
            snprintf(malformed, sizeof malformed, "out.bin.tmp.%d.0badf00", static_cast<int>(pid));
            snprintf(otherFile, sizeof otherFile, "out.bin.bak.tmp.%d.0badf00d", static_cast<int>(pid));
            std::vector<std::string> kept = {"out.bin.tmp.backup", running, malformed, otherFile};
            for (const std::string& name : kept) dir.write(name, "the user's own\n");
            // The copy of a writer still at work: it holds the copy's lock.
            int live = open(dir.file(running).c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(live, 0);
            ASSERT_EQ(flock(live, LOCK_EX), 0);
            char folder[64];
            snprintf(folder, sizeof folder, "out.bin.tmp.%d.89abcdef", static_cast<int>(pid));
            ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0700), 0);
            kept.push_back(folder);
            RunResult r = runTarnix(dir, args);
            EXPECT_EQ(r.code, 0) << r.out;
            EXPECT_NE(dir.read("out.bin"), kOlder);
            EXPECT_EQ(statOf(dir.file("out.bin")).st_mode & 07777, 0640u);
            left = leftovers(dir);
            std::sort(left.begin(), left.end());
            std::sort(kept.begin(), kept.end());
            EXPECT_EQ(left, kept);
            close(live);
            for (const std::string& name : kept) {
                if (name != folder) {
                    EXPECT_EQ(dir.read(name), "the user's own\n");
                }
                unlink(dir.file(name).c_str());
            }
            rmdir(dir.file(folder).c_str());
        }
    }
    // A name that leaves no room for the suffix: its copies have the short form.
    const std::string longName(240, 'n');
    const std::vector<std::string> args = {"-CfgSave", "-f", longName, "-a0"};
    auto shortCopies = [&dir] {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.path().c_str())) {
            while (dirent* e = readdir(d))
                if (strncmp(e->d_name, ".tmp.", 5) == 0) names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    };
    dir.write(longName, kOlder);
    bool held = false;
    Hold hold;
    hold.file = longName;
    pid_t pid = startHeld(dir, args, &held, hold);
    ASSERT_TRUE(held && pid > 0);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(shortCopies().size(), 1u);
    char running[64];
    snprintf(running, sizeof running, ".tmp.%d.0badf00d", static_cast<int>(getpid()));
    dir.write(running, "the user's own\n");
    int live = open(dir.file(running).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    RunResult r = runTarnix(dir, args);
    close(live);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(dir.read(longName), kOlder);
    EXPECT_EQ(shortCopies(), std::vector<std::string>({running}));
}

// The new copy is its owner's alone from the call that creates it, whatever the umask
// lets through (nothing here), and takes its permissions only once complete: an older
// file's, or for a new file those the umask leaves.
TEST(FileDurability, NewCopiesArePrivateFromTheirCreation) {
    TempDir dir;
    makeSystem(dir);
    for (const Writer& w : writers()) {
        if (w.appends) continue;
        for (bool older : {false, true}) {
            SCOPED_TRACE(std::string(w.name) + (older ? ", an older file" : ", a new file"));
            unlink(dir.file("out.bin").c_str());
            if (older) {
                dir.write("out.bin", kOlder);
                ASSERT_EQ(chmod(dir.file("out.bin").c_str(), 0644), 0);
            }
            Hold hold;
            hold.at = "create";
            hold.umask = 0;
            bool held = false;
            pid_t pid = startHeld(dir, withPath(w.args, "out.bin"), &held, hold);
            EXPECT_TRUE(held) << "the run made no copy";
            std::vector<std::string> left = leftovers(dir);
            EXPECT_EQ(left.size(), 1u);
            for (const std::string& name : left) EXPECT_EQ(statOf(dir.file(name)).st_mode & 07777, 0600u) << name;
            EXPECT_EQ(releaseHeld(dir, pid), 0);
            EXPECT_NE(dir.read("out.bin"), kOlder);
            EXPECT_EQ(statOf(dir.file("out.bin")).st_mode & 07777, older ? 0644u : 0666u);
            EXPECT_EQ(leftovers(dir), std::vector<std::string>());
        }
    }
    // Under another umask a new file gets what that one leaves.
    unlink(dir.file("out.bin").c_str());
    RunResult r = runProgram("/bin/bash",
                             {"-c", "umask 027; exec \"$0\" \"$@\"", binDir() + "/Tarnix", "-CfgSave", "-f", "out.bin",
                              "-a0"},
                             dir.path(), {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(statOf(dir.file("out.bin")).st_mode & 07777, 0640u);
}

// A second writer of the same file in another pid namespace (a container sharing the
// folder), run while the first is held before its copy takes the name: it leaves that
// live copy alone, whose writer then completes as well.
TEST(FileDurability, WritersInAnotherPidNamespaceKeepALiveCopy) {
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "makes a pid namespace, which needs root";
    TempDir dir;
    makeSystem(dir);
    for (const Writer& w : writers()) {
        if (w.appends) continue;
        SCOPED_TRACE(w.name);
        dir.write("out.bin", kOlder);
        const std::vector<std::string> args = withPath(w.args, "out.bin");
        bool held = false;
        pid_t pid = startHeld(dir, args, &held);
        ASSERT_TRUE(held) << "the run did not complete its copy";
        std::vector<std::string> other = {"--pid", "--fork", binDir() + "/Tarnix"};
        other.insert(other.end(), args.begin(), args.end());
        RunResult r = runProgram("/usr/bin/unshare", other, dir.path(),
                                 {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(leftovers(dir).size(), 1u) << "the held run's copy";
        EXPECT_EQ(releaseHeld(dir, pid), 0);
        EXPECT_NE(dir.read("out.bin"), kOlder);
        EXPECT_EQ(leftovers(dir), std::vector<std::string>());
    }
}

// The path of a system program, "" when it is not installed.
std::string systemTool(const char* name) {
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
        std::string path = std::string(folder) + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

// Runs a system program in `dir`; its output, and false when it failed.
bool runTool(const TempDir& dir, const char* name, const std::vector<std::string>& args, std::string* out = nullptr) {
    std::string path = systemTool(name);
    if (path.empty()) return false;
    RunResult r = runProgram(path, args, dir.path());
    if (out) *out = r.out;
    return r.code == 0;
}

// The owner's id that stands for the user running the tests.
const uid_t kRunner = static_cast<uid_t>(-1);

// What else an older file carries beside its bytes and permissions.
enum Carries { Nothing, AclEntry, UserAttribute };

struct InPlaceCase {
    const char* name;
    mode_t folder;  // "shared": its permissions; 0: the test's folder
    uid_t owner;    // of the older file; kRunner: the one running the tests
    bool asNobody;
    bool secondName;
    mode_t mode;  // of the older file
    Carries carries;
    const char* defaultAcl = nullptr;  // the folder's default ACL, for setfacl -d -m
    bool replaced = false;             // a new file takes the name (its inode changes)
};

std::ostream& operator<<(std::ostream& out, const InPlaceCase& c) { return out << c.name; }

// A file a new one could not stand in for whole is written in place, as "w" writes
// it: every name of a file with more names shows the new bytes; another user's file
// in a shared folder (plain or sticky) that the caller may write keeps its owner,
// group and permissions; a file with an ACL entry or an extended attribute keeps
// them, and a set-id file written by root its set-id bits, as `echo new > file`
// keeps them; so does a file whose own ACL differs from its folder's default. The
// caller's own plain file is replaced, also in a folder with a default ACL.
class InPlace : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlace, FilesANewOneCouldNotStandInForAreWrittenInPlace) {
    const InPlaceCase& c = GetParam();
    if (c.asNobody && !whyNotAsNobody().empty()) GTEST_SKIP() << whyNotAsNobody();
    if ((c.mode & 06000) != 0 && geteuid() != 0) GTEST_SKIP() << "only root's writes keep a set-id bit";
    const bool acl = c.carries == AclEntry || c.defaultAcl != nullptr;
    const char* lister = acl ? "getfacl" : "getfattr";
    const char* setter = acl ? "setfacl" : "setfattr";
    if ((c.carries != Nothing || acl) && (systemTool(lister).empty() || systemTool(setter).empty()))
        GTEST_SKIP() << "needs " << setter << " and " << lister << " (package " << (acl ? "acl" : "attr") << ")";
    TempDir dir;
    makeSystem(dir);
    if (whyNotAsNobody().empty()) openToNobody(dir);
    ASSERT_EQ(mkdir(dir.file("shared").c_str(), 0777), 0);
    if (c.folder != 0) {
        ASSERT_EQ(chmod(dir.file("shared").c_str(), c.folder), 0);
    }
    const std::string folder = c.folder != 0 ? "shared" : ".";
    if (c.defaultAcl != nullptr && !runTool(dir, "setfacl", {"-d", "-m", c.defaultAcl, folder}))
        GTEST_SKIP() << "the test's file system takes no ACL";
    const std::string file = folder + "/out.bin", second = folder + "/second.bin";
    for (const Writer& w : writers()) {
        if (w.appends) continue;
        SCOPED_TRACE(w.name);
        unlink(dir.file(file).c_str());
        unlink(dir.file(second).c_str());
        dir.write(file, kOlder);
        if (c.owner != kRunner) {
            ASSERT_EQ(chown(dir.file(file).c_str(), c.owner, c.owner), 0);
        }
        ASSERT_EQ(chmod(dir.file(file).c_str(), c.mode), 0);
        if (c.secondName) {
            ASSERT_EQ(link(dir.file(file).c_str(), dir.file(second).c_str()), 0);
        }
        std::string carried;
        if (c.carries == Nothing && acl) {
            ASSERT_TRUE(runTool(dir, lister, {"-c", file}, &carried));
        } else if (c.carries != Nothing) {
            std::vector<std::string> set = c.carries == AclEntry
                                               ? std::vector<std::string>{"-m", "u:nobody:rw", file}
                                               : std::vector<std::string>{"-n", "user.tag", "-v", "keep", file};
            if (!runTool(dir, setter, set)) GTEST_SKIP() << "the test's file system takes no " << setter;
            ASSERT_TRUE(runTool(dir, lister, {c.carries == AclEntry ? "-c" : "-d", file}, &carried));
            ASSERT_NE(carried.find(c.carries == AclEntry ? "user:nobody:rw-" : "user.tag=\"keep\""), std::string::npos)
                << carried;
        }
        const struct stat before = statOf(dir.file(file));
        RunResult r = c.asNobody ? runAsNobody(dir, withPath(w.args, file)) : runTarnix(dir, withPath(w.args, file));
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        expectWritten(w, dir.read(file), file);
        if (c.secondName) expectWritten(w, dir.read(second), second);
        struct stat st = statOf(dir.file(file));
        EXPECT_EQ(st.st_nlink, c.secondName ? 2u : 1u);
        EXPECT_EQ(st.st_uid, before.st_uid);
        EXPECT_EQ(st.st_gid, before.st_gid);
        EXPECT_EQ(st.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(st.st_ino != before.st_ino, c.replaced);
        if (c.carries != Nothing || acl) {
            std::string now;
            EXPECT_TRUE(runTool(dir, lister, {acl ? "-c" : "-d", file}, &now));
            EXPECT_EQ(now, carried);
        }
        EXPECT_EQ(leftovers(dir, folder), std::vector<std::string>());
    }
}

INSTANTIATE_TEST_SUITE_P(
    FileGuard, InPlace,
    ::testing::Values(InPlaceCase{"TwoNames", 0, kRunner, false, true, 0666, Nothing},
                      InPlaceCase{"RootsFilePlainSharedFolder", 0777, 0, true, false, 0666, Nothing},
                      InPlaceCase{"RootsFileStickySharedFolder", 01777, 0, true, false, 0666, Nothing},
                      InPlaceCase{"OwnFileStickySharedFolder", 01777, 65534, true, false, 0666, Nothing, nullptr, true},
                      InPlaceCase{"OwnFileWithTwoNamesStickySharedFolder", 01777, 65534, true, true, 0666, Nothing},
                      InPlaceCase{"AclEntry", 0, kRunner, false, false, 0644, AclEntry},
                      InPlaceCase{"UserAttribute", 0, kRunner, false, false, 0644, UserAttribute},
                      InPlaceCase{"SetIdBits", 0, kRunner, false, false, 06755, Nothing},
                      InPlaceCase{"OwnAclUnderAnotherDefault", 0755, kRunner, false, false, 0644, AclEntry,
                                  "u:daemon:r"},
                      InPlaceCase{"PlainFile", 0, kRunner, false, false, 0644, Nothing, nullptr, true},
                      InPlaceCase{"DefaultAclFolder", 0755, kRunner, false, false, 0640, Nothing, "u:nobody:rw", true}),
    [](const ::testing::TestParamInfo<InPlaceCase>& row) { return std::string(row.param.name); });

// A file made anew in a folder with a default ACL gets what open(2) with O_CREAT
// gives it there: the ACL's entries, limited by the permissions asked for, whatever
// the umask; its copy has none of them in effect until complete.
TEST(FileGuard, NewFilesTakeTheirFoldersDefaultAcl) {
    if (systemTool("setfacl").empty() || systemTool("getfacl").empty())
        GTEST_SKIP() << "needs setfacl and getfacl (package acl)";
    TempDir dir;
    makeSystem(dir);
    ASSERT_EQ(mkdir(dir.file("acl").c_str(), 0755), 0);
    if (!runTool(dir, "setfacl", {"-d", "-m", "u::rwx,g::rx,o::-,u:nobody:rw", "acl"}))
        GTEST_SKIP() << "the test's file system takes no ACL";
    ASSERT_EQ(symlink("acl", dir.file("link").c_str()), 0);
    const std::string made = "user::rw-\nuser:nobody:rw-\ngroup::r-x\t#effective:r--\nmask::rw-\nother::---\n\n";
    for (const Writer& w : writers()) {
        if (w.appends) continue;
        // Also through a link to the folder.
        const std::string file = &w == &writers()[0] ? "link/out.bin" : "acl/out.bin";
        SCOPED_TRACE(std::string(w.name) + " in " + file);
        unlink(dir.file("acl/out.bin").c_str());
        std::vector<std::string> args = {"-c", "umask 077; exec \"$0\" \"$@\"", binDir() + "/Tarnix"};
        for (const std::string& a : withPath(w.args, file)) args.push_back(a);
        RunResult r = runProgram("/bin/bash", args, dir.path(),
                                 {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")}});
        EXPECT_EQ(r.code, 0) << r.out;
        expectWritten(w, dir.read(file), file);
        EXPECT_EQ(statOf(dir.file(file)).st_mode & 07777, 0660u);
        std::string acl;
        EXPECT_TRUE(runTool(dir, "getfacl", {"-c", file}, &acl));
        EXPECT_EQ(acl, made);
        EXPECT_EQ(leftovers(dir, "acl"), std::vector<std::string>());
    }
    // The copy while it is written: the named entry is masked out.
    const std::string file = "acl/out.bin";
    unlink(dir.file(file).c_str());
    Hold hold;
    hold.at = "create";
    bool held = false;
    pid_t pid = startHeld(dir, {"-CfgSave", "-f", file, "-a0"}, &held, hold);
    EXPECT_TRUE(held) << "the run made no copy";
    std::vector<std::string> copies = leftovers(dir, "acl");
    ASSERT_EQ(copies.size(), 1u);
    std::string acl;
    EXPECT_TRUE(runTool(dir, "getfacl", {"-c", "acl/" + copies[0]}, &acl));
    EXPECT_EQ(acl, "user::rw-\nuser:nobody:rw-\t#effective:---\ngroup::r-x\t#effective:---\nmask::---\nother::---\n\n");
    EXPECT_EQ(releaseHeld(dir, pid), 0);
    EXPECT_EQ(statOf(dir.file(file)).st_mode & 07777, 0660u);
}

// A loop-mounted ext2 file system in `dir` (it reserves no room ahead of a write),
// unmounted when the object goes; `skip` says why there is none.
struct Ext2 {
    std::string at, skip;
    explicit Ext2(const TempDir& dir) {
        if (geteuid() != 0) {
            skip = "mounts a file system, which needs root";
            return;
        }
        if (systemTool("mkfs.ext2").empty() || systemTool("mount").empty()) {
            skip = "needs mkfs.ext2 (package e2fsprogs) and mount";
            return;
        }
        int image = open(dir.file("ext2.img").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool sized = image >= 0 && ftruncate(image, 1 << 20) == 0;
        if (image >= 0) close(image);
        mkdir(dir.file("ext2").c_str(), 0755);
        if (!sized || !runTool(dir, "mkfs.ext2", {"-q", "-F", "ext2.img"})) {
            skip = "could not make an ext2 image";
        } else if (!runTool(dir, "mount", {"-o", "loop", "ext2.img", "ext2"})) {
            skip = "no loop device to mount an ext2 image on";
        } else {
            at = dir.file("ext2");
        }
    }
    ~Ext2() {
        if (!at.empty()) umount2(at.c_str(), MNT_DETACH);
    }
};

// On a file system that reserves no room ahead (ext2), a file written in place (it
// has two names) is never grown with zeros first: a reader, and a kill, during the
// write find the older bytes or the new ones, whole. The write succeeds, and on a
// full disk fails with the older bytes whole at both names.
TEST(FileDurability, InPlaceWritesWhereNoRoomIsReserved) {
    TempDir dir;
    Ext2 ext2(dir);
    if (ext2.at.empty()) GTEST_SKIP() << ext2.skip;
    makeSystem(dir);
    const Writer& events = writers()[2];
    const Writer& summary = writers()[1];
    const std::string file = "ext2/h1", second = "ext2/h2";
    dir.write(file, "OLD\n");
    ASSERT_EQ(link(dir.file(file).c_str(), dir.file(second).c_str()), 0);
    RunResult r = runTarnix(dir, withPath(events.args, file));
    EXPECT_EQ(r.code, 0) << r.out;
    expectWritten(events, dir.read(file), file);
    expectWritten(events, dir.read(second), second);

    // Killed where it first flushes the file to disk.
    dir.write(file, "OLD\n");
    Hold hold;
    hold.file = "h1";
    hold.at = "sync";
    bool held = false;
    pid_t pid = startHeld(dir, withPath(events.args, file), &held, hold);
    ASSERT_TRUE(held) << "the run flushed no file in place";
    for (const std::string& name : {file, second}) {
        std::string seen = dir.read(name);
        EXPECT_TRUE(seen == "OLD\n" || seen == events.written) << name << ": " << seen.size() << " bytes";
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    unlink(dir.file("held").c_str());
    for (const std::string& name : {file, second}) {
        std::string seen = dir.read(name);
        EXPECT_TRUE(seen == "OLD\n" || seen == events.written) << name << ": " << seen.size() << " bytes";
    }
    // The next run takes what the killed one kept beside the file.
    r = runTarnix(dir, withPath(events.args, file));
    EXPECT_EQ(r.code, 0) << r.out;
    expectWritten(events, dir.read(second), second);
    EXPECT_EQ(leftovers(dir, "ext2", "h1."), std::vector<std::string>());

    // Full: the summary needs a block more than the older file has.
    const std::string older(3000, 'o');
    dir.write(file, older);
    int filler = open(dir.file("ext2/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const std::string block(1024, 'f');
    for (size_t size : {block.size(), size_t(1)}) {
        while (write(filler, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    close(filler);
    r = runTarnix(dir, withPath(summary.args, file));
    EXPECT_EQ(r.out, report::framed("Failed to open the file\n", 1));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(dir.read(file) == older) << dir.read(file).size() << " bytes";
    EXPECT_TRUE(dir.read(second) == older) << dir.read(second).size() << " bytes";
    EXPECT_EQ(leftovers(dir, "ext2"), std::vector<std::string>());
}

// The name beside `file` that keeps its write in place until it is whole.
std::string keptName(const TempDir& dir, const std::string& file) {
    struct stat st;
    if (stat(dir.file(file).c_str(), &st) != 0) return "";
    char suffix[40];
    snprintf(suffix, sizeof suffix, ".tmp.kept.%llx", static_cast<unsigned long long>(st.st_ino));
    return file + suffix;
}

// On a full file system that reserves room ahead of a write (tmpfs), a file written
// in place (it has two names) with as many bytes as it holds needs no room it does
// not have: the dump of a captured buffer over an older dump of its size succeeds,
// with the new bytes at both names. Its older bytes could be kept in memory only, and
// nothing beside the file goes: a file at the name of what it would keep, not the
// writer's (others may read it), stays.
TEST(FileDurability, InPlaceRewritesOfTheSameSizeFitAFullFileSystem) {
    if (geteuid() != 0) GTEST_SKIP() << "mounts a file system, which needs root";
    TempDir dir;
    makeSystem(dir);
    ASSERT_EQ(mkdir(dir.file("full").c_str(), 0755), 0);
    if (mount("tmpfs", dir.file("full").c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "needs a tmpfs mount, which this run may not make";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{dir.file("full")};
    const Writer& dump = writers()[5];
    ASSERT_EQ(dump.written.size(), 32768u);
    const std::string file = "full/out.bin", second = "full/second.bin";
    const std::string older(dump.written.size(), 'o');
    dir.write(file, older);
    ASSERT_EQ(link(dir.file(file).c_str(), dir.file(second).c_str()), 0);
    const std::string notKept = keptName(dir, file), notKeptText = "not the writer's\n";
    dir.write(notKept, notKeptText);
    ASSERT_EQ(chmod(dir.file(notKept).c_str(), 0644), 0);
    int filler = open(dir.file("full/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (write(filler, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
    }
    close(filler);
    RunResult r = runTarnix(dir, withPath(dump.args, file));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    expectWritten(dump, dir.read(file), file);
    expectWritten(dump, dir.read(second), second);
    EXPECT_EQ(dir.read(notKept), notKeptText);
}

// Tarnix with the test library write_hold, as for startHeld, failing or holding the
// write of out.bin as `at` says; `asNobody`: run as the user nobody.
RunResult runHeld(const TempDir& dir, const std::vector<std::string>& args, const char* at, bool asNobody = false) {
    const char* asan = getenv("ASAN_OPTIONS");
    std::vector<std::string> all = args;
    if (asNobody) {
        all.insert(all.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", binDir() + "/Tarnix"});
    }
    return runProgram(asNobody ? "/usr/bin/setpriv" : binDir() + "/Tarnix", all, dir.path(),
                      {{"QUARNLIB_SIM_STATE", dir.file(asNobody ? kNobodysState : "quarnlib-sim.json")},
                       {"LD_PRELOAD", TARNIX_WRITE_HOLD},
                       {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"},
                       {"WRITE_HOLD_FILE", "out.bin"},
                       {"WRITE_HOLD_AT", at},
                       {"WRITE_HOLD_MARKER", dir.file("held")}});
}

// out.bin with `bytes` and a second name, second.bin: written in place.
void writeTwoNames(const TempDir& dir, const std::string& bytes) {
    unlink(dir.file("out.bin").c_str());
    unlink(dir.file("second.bin").c_str());
    dir.write("out.bin", bytes);
    ASSERT_EQ(link(dir.file("out.bin").c_str(), dir.file("second.bin").c_str()), 0);
}

// A write in place that fails part-way (its first bytes are out, then an I/O error)
// puts the older bytes back: the file is as it was at both its names, and the
// command reports the failure.
TEST(FileDurability, FailedWritesInPlaceKeepTheOlderFileAtEveryName) {
    TempDir dir;
    makeSystem(dir);
    const Writer& w = writers()[2];
    const std::string older(5000, 'o');
    writeTwoNames(dir, older);
    RunResult r = runHeld(dir, withPath(w.args, "out.bin"), "fail");
    EXPECT_EQ(r.out, report::framed(w.failure, w.code)) << r.err;
    EXPECT_EQ(r.code, w.code);
    EXPECT_TRUE(dir.read("out.bin") == older) << dir.read("out.bin").substr(0, 200);
    EXPECT_TRUE(dir.read("second.bin") == older);
}

// Where the older bytes of a failed write in place cannot be put back (every later
// write fails too) or were never kept (a file the caller may write but not read),
// the command's failure also says on standard error that the file may be torn; a
// write whose older bytes are back says nothing of the kind.
TEST(FileDurability, FailedWritesInPlaceThatCannotBeUndoneSaySo) {
    struct Row {
        const char* name;
        const char* at;
        bool asNobody;
        mode_t mode;
        bool torn;
    };
    const Row rows[] = {
        {"older bytes put back", "fail", false, 0644, false},
        {"flush failed, older bytes put back", "syncfail", false, 0644, false},
        {"older bytes not put back", "tear", false, 0644, true},
        {"older bytes not readable", "fail", true, 0622, true},
    };
    TempDir dir;
    makeSystem(dir);
    const Writer& w = writers()[2];
    const std::string older(5000, 'o');
    const std::string torn =
        "Tarnix: out.bin: the write failed and the older bytes could not be put back: "
        "the file may be torn\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.asNobody && !whyNotAsNobody().empty()) continue;  // runs the tool as nobody
        if (row.asNobody) openToNobody(dir);
        writeTwoNames(dir, older);
        ASSERT_EQ(chmod(dir.file("out.bin").c_str(), row.mode), 0);
        RunResult r = runHeld(dir, withPath(w.args, "out.bin"), row.at, row.asNobody);
        EXPECT_EQ(r.out, report::framed(w.failure, w.code));
        EXPECT_EQ(r.code, w.code);
        EXPECT_EQ(r.err.find(torn) != std::string::npos, row.torn) << r.err;
        EXPECT_EQ(dir.read("out.bin") == older, !row.torn);
    }
}

// A write in place killed part way (kill -9) leaves beside the file what it kept
// until the file is whole: the next program that opens the file (here one that
// appends to it) puts the older bytes back where the file is torn (also where the
// older file is as long as the new one), keeps the new ones where they are whole,
// and leaves what another program wrote since.
TEST(FileDurability, WritesInPlaceKilledPartWayAreTakenByTheNextProgram) {
    // The event capture's 32 KiB over 16380 bytes, and since the kill its bytes again
    // but one: past the older file's end, the byte the kept bytes hold at that place
    // (the new ones' fifth), where the new bytes have a zero: no place of a torn write.
    const Writer& capture = writers()[5];
    std::string oneOff = capture.written;
    ASSERT_EQ(oneOff.size(), 32768u);
    oneOff[16384] = oneOff[4];
    struct Row {
        const char* name;
        const char* at;      // where the write is killed
        size_t writer;       // of writers()
        size_t older;        // the older file's size
        std::string since;   // written over the file in place after the kill, if any
        bool torn;           // the file torn at the kill
        const char* before;  // what the file begins with for the next program: "older", "new" or `since`
    };
    const Row rows[] = {
        {"torn", "part", 2, 5000, "", true, "older"},
        {"torn, the older file as long as the new one", "part", 2, writers()[2].written.size(), "", true, "older"},
        {"new bytes whole", "sync", 2, 5000, "", false, "new"},
        {"written since", "part", 2, 5000, "written since\n", true, nullptr},
        {"written since, of the new bytes but one", "part", 5, 16380, oneOff, true, nullptr},
    };
    TempDir dir;
    makeSystem(dir);
    const Writer& appender = writers()[6];
    ASSERT_TRUE(appender.appends);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Writer& w = writers()[row.writer];
        const std::string older(row.older, 'o');
        writeTwoNames(dir, older);
        Hold hold;
        hold.at = row.at;
        bool held = false;
        pid_t pid = startHeld(dir, withPath(w.args, "out.bin"), &held, hold);
        ASSERT_TRUE(held) << "the run wrote no file in place";
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        unlink(dir.file("held").c_str());
        const std::string seen = dir.read("out.bin");
        EXPECT_EQ(seen != older && seen != w.written, row.torn) << seen.size() << " bytes";
        EXPECT_EQ(leftovers(dir), std::vector<std::string>{keptName(dir, "out.bin")});
        if (!row.since.empty()) {
            FILE* f = fopen(dir.file("out.bin").c_str(), "r+");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(fwrite(row.since.data(), 1, row.since.size(), f), row.since.size());
            ASSERT_EQ(fflush(f), 0);
            ASSERT_EQ(ftruncate(fileno(f), static_cast<off_t>(row.since.size())), 0);
            fclose(f);
        }
        const std::string begins = !row.before ? row.since : std::string(row.before) == "older" ? older : w.written;
        RunResult r = runTarnix(dir, withPath(appender.args, "out.bin"));
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string now = dir.read("out.bin");
        EXPECT_GT(now.size(), begins.size());
        EXPECT_TRUE(now.compare(0, begins.size(), begins) == 0) << now.substr(0, 200);
        EXPECT_TRUE(dir.read("second.bin") == now);
        EXPECT_EQ(leftovers(dir), std::vector<std::string>());
    }
}

// What a write in place killed part way kept is found through every name of the
// file, also where the name leaves no room beside it for the kept name, or where
// another user's folder holds that name: the next program that opens the file
// through its other name puts the older bytes back, and nothing of the write stays.
TEST(FileDurability, WritesInPlaceKilledPartWayAreTakenThroughAnyName) {
    struct Row {
        const char* name;
        std::string file;  // the name written; its second name is second.bin
        bool planted;      // another user's folder at the kept name
    };
    const Row rows[] = {
        {"the other name", "out.bin", false},
        {"a name of 240 characters", std::string(236, 'n') + ".bin", false},
        {"another user's folder at the kept name", "out.bin", true},
    };
    TempDir dir;
    makeSystem(dir);
    const Writer& w = writers()[2];
    const Writer& appender = writers()[6];
    const std::string older(5000, 'o');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.planted && geteuid() != 0) continue;  // gives a folder to another user
        unlink(dir.file(row.file).c_str());
        unlink(dir.file("second.bin").c_str());
        dir.write(row.file, older);
        ASSERT_EQ(link(dir.file(row.file).c_str(), dir.file("second.bin").c_str()), 0);
        const std::string planted = keptName(dir, row.file);
        if (row.planted) {
            ASSERT_EQ(mkdir(dir.file(planted).c_str(), 0755), 0);
            ASSERT_EQ(chown(dir.file(planted).c_str(), 65534, 65534), 0);
        }
        ASSERT_TRUE(tearInPlace(dir, withPath(w.args, row.file), row.file)) << "the run wrote no file in place";
        ASSERT_NE(dir.read("second.bin"), older);
        RunResult r = runTarnix(dir, withPath(appender.args, "second.bin"));
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string now = dir.read("second.bin");
        EXPECT_TRUE(now.compare(0, older.size(), older) == 0) << now.substr(0, 200);
        EXPECT_GT(now.size(), older.size());
        EXPECT_TRUE(dir.read(row.file) == now);
        if (row.planted) rmdir(dir.file(planted).c_str());
        EXPECT_EQ(leftovers(dir), std::vector<std::string>());
        unlink(dir.file(row.file).c_str());
    }
}

// What a write in place killed part way kept goes once its file is shown to be
// gone: the file it was of (one name, written in place for an attribute of its
// own) has given that name to another file (moved over it, or removed and written
// anew) and has no name left in the folder, at that name's next write. A file with
// another name still claims it there, as does the file moved to another name of
// the folder: the kept bytes stay, and its next program puts them back through
// that name.
TEST(FileDurability, KeptCopiesThatNoFileCanClaimGo) {
    struct Row {
        const char* name;
        bool twoNames;    // else one name, with an attribute a new file would lack
        bool movedOver;   // another file moved over the name; else the file removed
        bool movedAside;  // the file moved to second.bin, then the name written anew
    };
    const Row rows[] = {
        {"another file moved over it", false, true, false},
        {"removed, then written anew", false, false, false},
        {"a second name left", true, false, false},
        {"moved to another name", false, false, true},
    };
    TempDir dir;
    makeSystem(dir);
    const Writer& w = writers()[2];
    const std::string older(5000, 'o');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* name : {"out.bin", "second.bin"}) unlink(dir.file(name).c_str());
        dir.write("out.bin", older);
        if (row.twoNames) ASSERT_EQ(link(dir.file("out.bin").c_str(), dir.file("second.bin").c_str()), 0);
        else if (setxattr(dir.file("out.bin").c_str(), "user.note", "x", 1, 0) != 0)
            GTEST_SKIP() << "no user extended attributes here";
        const std::string kept = keptName(dir, "out.bin");
        ASSERT_TRUE(tearInPlace(dir, withPath(w.args, "out.bin"))) << "the run wrote no file in place";
        ASSERT_EQ(leftovers(dir), std::vector<std::string>{kept});
        // Held open, the torn file keeps its inode, which the new file would
        // otherwise often get: a file of the same inode may claim the kept copy.
        const int torn = ::open(dir.file("out.bin").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(torn, 0);
        if (row.movedOver) {
            dir.write("other.bin", "another file\n");
            ASSERT_EQ(rename(dir.file("other.bin").c_str(), dir.file("out.bin").c_str()), 0);
        } else if (row.movedAside) {
            ASSERT_EQ(rename(dir.file("out.bin").c_str(), dir.file("second.bin").c_str()), 0);
        } else {
            ASSERT_EQ(unlink(dir.file("out.bin").c_str()), 0);
        }
        RunResult r = runTarnix(dir, withPath(w.args, "out.bin"));
        EXPECT_EQ(r.code, 0) << r.out;
        expectWritten(w, dir.read("out.bin"), "out.bin");
        const bool claimed = row.twoNames || row.movedAside;
        EXPECT_EQ(leftovers(dir), claimed ? std::vector<std::string>{kept} : std::vector<std::string>());
        ::close(torn);
        if (!claimed) continue;
        r = runTarnix(dir, withPath(writers()[6].args, "second.bin"));
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(dir.read("second.bin").compare(0, older.size(), older) == 0);
        EXPECT_EQ(leftovers(dir), std::vector<std::string>());
    }
}

// Only what the writer kept itself is taken: a file at the kept name with a
// record of the file but others may read (not the writer's) is never put back
// over the file, nor removed; a copy an older build kept beside the name (of the
// first record form, the file naming nothing) is put back over its torn file, and
// one for a file that name no longer names stays, since the first form says
// nothing of its file's names and a file of another name may still claim it.
TEST(FileDurability, KeptCopiesTheWriterCannotVouchForAreLeft) {
    struct Row {
        const char* name;
        mode_t mode;
        bool firstForm;
        bool otherFile;  // of another file than the one at out.bin (else of that one, torn)
        bool putBack;
    };
    const Row rows[] = {
        {"readable by others", 0644, false, false, false},
        {"of the first form, for the file", 0600, true, false, true},
        {"of the first form, for another file", 0600, true, true, false},
    };
    // The file is appended to (no write of it that sweeps), or, where the copy is
    // another file's, written whole (in place: it has two names), which sweeps.
    const Writer& appender = writers()[6];
    TempDir dir;
    makeSystem(dir);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* name : {"out.bin", "second.bin"}) unlink(dir.file(name).c_str());
        for (const std::string& name : leftovers(dir)) unlink(dir.file(name).c_str());
        const std::string torn = "BBBBAAAA";
        dir.write("out.bin", torn);
        ASSERT_EQ(link(dir.file("out.bin").c_str(), dir.file("second.bin").c_str()), 0);
        struct stat st;
        ASSERT_EQ(stat(dir.file("out.bin").c_str(), &st), 0);
        // Older bytes "AAAAAAAA", new ones "BBBBBBBB" (for another file: one byte).
        const uint64_t inode = row.otherFile ? st.st_ino + 1 : st.st_ino;
        const uint64_t newSize = row.otherFile ? 1 : 8;
        uint64_t record[5] = {0, static_cast<uint64_t>(st.st_dev), inode, 8, newSize};
        memcpy(&record[0], row.firstForm ? "TnxKept1" : "TnxKept2", 8);
        std::string kept = std::string(8, 'A') + std::string(newSize, 'B');
        kept.append(reinterpret_cast<const char*>(record), sizeof record);
        if (!row.firstForm) kept.append(8, '\0');  // the second form's `names`
        char name[64];
        snprintf(name, sizeof name, "out.bin.tmp.kept.%llx", static_cast<unsigned long long>(inode));
        dir.write(name, kept);
        ASSERT_EQ(chmod(dir.file(name).c_str(), row.mode), 0);
        const Writer& w = row.otherFile ? writers()[2] : appender;
        RunResult r = runTarnix(dir, withPath(w.args, "out.bin"));
        EXPECT_EQ(r.code, 0) << r.out;
        const std::string begins = row.otherFile ? w.written : row.putBack ? std::string(8, 'A') : torn;
        EXPECT_EQ(dir.read("out.bin").compare(0, begins.size(), begins), 0) << dir.read("out.bin").substr(0, 40);
        EXPECT_EQ(dir.exists(name), !row.putBack);
        if (!row.putBack) {
            EXPECT_EQ(dir.read(name), kept);
        }
    }
}

// What a write in place of the file `st` keeps: its older bytes, its new ones, then
// the record of the file (of the second form, the file of one name).
std::string keptBytes(const struct stat& st, const std::string& older, const std::string& fresh) {
    uint64_t record[6] = {
        0, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), older.size(), fresh.size(), 1};
    memcpy(&record[0], "TnxKept2", 8);
    return older + fresh + std::string(reinterpret_cast<const char*>(record), sizeof record);
}

// The attribute by which a file names what its write in place keeps; "" when none.
std::string keptRecordOf(const std::string& path) {
    char value[4096];
    const ssize_t n = getxattr(path.c_str(), "user.tarnix.kept", value, sizeof value);
    return n < 0 ? "" : std::string(value, static_cast<size_t>(n));
}

// Any owner of a file may set the attribute that names what its write in place
// kept, to any path: a torn file is put back from what it names only where the
// writer could have made that: a name of one of its two forms (the kept name, or
// the fresh name of a copy, also in their short forms), in a folder that holds a
// name of the file, a regular file of one name, private, the caller's own.
// Anything else stays as it is, and so does the torn file.
TEST(FileDurability, RecordsAreTakenOnlyWhereTheWriterCouldHaveMadeThem) {
    struct Row {
        const char* name;
        std::string at;  // where the copy lies, in the file's folder; "@" stands for the kept name
        mode_t mode;
        const char* other;  // what else is done to it: "unnamed" (no record), "second name", "nobody's", "symlink"
        bool putBack;
    };
    const Row rows[] = {
        {"the kept name", "@", 0600, "", true},
        {"the kept name, the file naming nothing", "@", 0600, "unnamed", true},
        {"a copy's fresh name", "out.bin.tmp.4242.0badf00d", 0600, "", true},
        {"a copy's fresh name, short form", ".tmp.4242.0badf00d", 0600, "", true},
        {"another name", "out.bin.older", 0600, "", false},
        {"the kept name of another file", "out.bin.tmp.kept.1", 0600, "", false},
        {"the kept name in another folder", "elsewhere/@", 0600, "", false},
        {"the kept name in a folder since gone", "gone/@", 0600, "folder gone", false},
        {"readable by others", "@", 0640, "", false},
        {"with a second name", "@", 0600, "second name", false},
        {"a symbolic link to such a copy", "@", 0600, "symlink", false},
        {"another user's", "@", 0600, "nobody's", false},
    };
    TempDir dir;
    makeSystem(dir);
    const Writer& appender = writers()[6];
    int n = 0;
    std::string screen;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string other = row.other;
        if (other == "nobody's" && geteuid() != 0) continue;  // gives a file to another user
        const std::string folder = "row" + std::to_string(++n);
        ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file(folder + "/elsewhere").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file(folder + "/gone").c_str(), 0755), 0);
        const std::string file = folder + "/out.bin", torn = "BBBBAAAA";
        dir.write(file, torn);
        struct stat st;
        ASSERT_EQ(stat(dir.file(file).c_str(), &st), 0);
        std::string at = row.at;
        if (at.find('@') != std::string::npos)
            at.replace(at.find('@'), 1, keptName(dir, file).substr(folder.size() + 1));
        std::string copy = folder + "/" + at;
        const std::string bytes = keptBytes(st, "AAAAAAAA", "BBBBBBBB");
        if (other == "symlink") {
            dir.write(folder + "/elsewhere/good", bytes);
            ASSERT_EQ(chmod(dir.file(folder + "/elsewhere/good").c_str(), 0600), 0);
            ASSERT_EQ(symlink(dir.file(folder + "/elsewhere/good").c_str(), dir.file(copy).c_str()), 0);
        } else {
            dir.write(copy, bytes);
            ASSERT_EQ(chmod(dir.file(copy).c_str(), row.mode), 0);
        }
        if (other == "second name") {
            ASSERT_EQ(link(dir.file(copy).c_str(), dir.file(folder + "/also").c_str()), 0);
        }
        if (other == "nobody's") {
            ASSERT_EQ(chown(dir.file(copy).c_str(), 65534, 65534), 0);
        }
        const std::string record = dir.file(copy);
        if (other != "unnamed" &&
            setxattr(dir.file(file).c_str(), "user.tarnix.kept", record.data(), record.size(), 0) != 0)
            GTEST_SKIP() << "no user extended attributes here";
        if (other == "folder gone") {
            ASSERT_EQ(rename(dir.file(folder + "/gone").c_str(), dir.file(folder + "/went").c_str()), 0);
            copy.replace(folder.size() + 1, 4, "went");
        }
        RunResult r = runTarnix(dir, withPath(appender.args, file));
        EXPECT_EQ(r.code, 0) << r.out;
        // What the command shows is the same whatever the record named.
        if (n == 1) screen = r.out;
        EXPECT_EQ(r.out, screen);
        const std::string now = dir.read(file);
        EXPECT_EQ(now.compare(0, 8, row.putBack ? "AAAAAAAA" : torn), 0) << now.substr(0, 40);
        EXPECT_GT(now.size(), 8u);
        if (row.putBack) {
            EXPECT_FALSE(dir.exists(copy));
            EXPECT_EQ(keptRecordOf(dir.file(file)), "");
        } else {
            EXPECT_EQ(dir.read(copy), bytes);
            EXPECT_EQ(keptRecordOf(dir.file(file)), record);
        }
    }
}

// A file to be read whose record names what the writer could not have made there
// (a FIFO at the kept name, a device) is opened for reading only: nothing the
// record names is opened, nothing of the file changes and its record stays, the
// user's own file as another user's. The command reads it as it reads the same
// file without a record.
TEST(FileGuard, ReadsOpenNothingARecordNamesAndChangeNothing) {
    struct Row {
        const char* name;
        bool nobodys;      // the file and the FIFO are nobody's
        bool recordsFifo;  // else the record names /dev/ptmx, and the FIFO lies beside unnamed
    };
    const Row rows[] = {
        {"a FIFO at the kept name", false, true},
        {"a device, a FIFO beside", false, false},
        {"another user's file, a FIFO at the kept name", true, true},
        {"another user's file, a device", true, false},
    };
    TempDir dir;
    ASSERT_EQ(runQuarnsim(dir, {"init"}).code, 0);
    std::string image(4096, '\0');
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 3);
    dir.write("fw.rom", image);
    const std::vector<std::string> flash = {"-AdpFwFlash", "-f", "fw.rom", "-a0", "-NoLog"};
    const RunResult plain = runTarnix(dir, flash);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.nobodys && geteuid() != 0) continue;  // gives a file to another user
        const std::string fifo = keptName(dir, "fw.rom");
        unlink(dir.file(fifo).c_str());
        ASSERT_EQ(mkfifo(dir.file(fifo).c_str(), 0600), 0);
        if (row.nobodys) {
            ASSERT_EQ(chown(dir.file("fw.rom").c_str(), 65534, 65534), 0);
            ASSERT_EQ(chown(dir.file(fifo).c_str(), 65534, 65534), 0);
        }
        const std::string record = row.recordsFifo ? dir.file(fifo) : "/dev/ptmx";
        if (setxattr(dir.file("fw.rom").c_str(), "user.tarnix.kept", record.data(), record.size(), 0) != 0)
            GTEST_SKIP() << "no user extended attributes here";
        // A writer of the FIFO waits until something opens it to read.
        std::atomic<bool> ending{false}, openedByTheRun{false};
        std::thread writer([&] {
            const int fd = ::open(dir.file(fifo).c_str(), O_WRONLY | O_CLOEXEC);
            if (!ending) openedByTheRun = true;
            if (fd >= 0) ::close(fd);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, dir.file("fw.rom").c_str(), IN_CLOSE_WRITE | IN_ATTRIB | IN_MODIFY), 0);
        RunResult r = runTarnix(dir, flash);
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.code, plain.code);
        char events[4096];
        EXPECT_LT(read(watch, events, sizeof events), 0) << "the file was written or its attributes changed";
        ::close(watch);
        ending = true;
        const int reader = ::open(dir.file(fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer.join();
        if (reader >= 0) ::close(reader);
        EXPECT_FALSE(openedByTheRun);
        EXPECT_EQ(keptRecordOf(dir.file("fw.rom")), record);
        EXPECT_EQ(dir.read("fw.rom"), image);
    }
}

// A write in place killed as it makes its side copy (of the older bytes and the new
// ones, under a fresh name until it takes the kept name) leaves that copy: the
// next write in place of the file, once complete, takes it, also in the short
// form a long name gets.
TEST(FileDurability, SideCopiesOfAWriteInPlaceKilledGoWithTheNextOne) {
    const std::string names[] = {"out.bin", std::string(236, 'n') + ".bin"};
    TempDir dir;
    makeSystem(dir);
    const Writer& w = writers()[2];
    for (const std::string& file : names) {
        SCOPED_TRACE(file.size());
        const std::string prefix = file.size() > 200 ? ".tmp." : file + ".tmp.";
        dir.write(file, std::string(5000, 'o'));
        ASSERT_EQ(link(dir.file(file).c_str(), dir.file("second.bin").c_str()), 0);
        Hold hold;
        hold.file = file;
        hold.at = "create";
        bool held = false;
        pid_t pid = startHeld(dir, withPath(w.args, file), &held, hold);
        ASSERT_TRUE(held) << "the run made no side copy";
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        unlink(dir.file("held").c_str());
        ASSERT_EQ(leftovers(dir, ".", prefix).size(), 1u);
        RunResult r = runTarnix(dir, withPath(w.args, file));
        EXPECT_EQ(r.code, 0) << r.out;
        expectWritten(w, dir.read("second.bin"), "second.bin");
        EXPECT_EQ(leftovers(dir, ".", prefix), std::vector<std::string>());
        unlink(dir.file(file).c_str());
        unlink(dir.file("second.bin").c_str());
    }
}

// Where a folder holds the kept name, a write in place killed part way keeps its
// bytes under the fresh name of its copy, which only the file's record finds: a
// sweep of such names (a later write of another file at that name) leaves the copy
// while the file, at another name of the folder, names it, and the next program
// through that name puts the older bytes back; the copy of a file that is gone goes.
TEST(FileDurability, CopiesKeptUnderAFreshNameStayWhileTheirFileNamesThem) {
    struct Row {
        const char* name;
        bool twoNames;  // else one name, with an attribute a new file would lack
    };
    const Row rows[] = {
        {"the file keeps its other name", true},
        {"the file is gone", false},
    };
    TempDir dir;
    makeSystem(dir);
    const Writer& w = writers()[2];
    const std::string older(5000, 'o');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& name : leftovers(dir)) rmdir(dir.file(name).c_str());
        for (const char* name : {"out.bin", "second.bin"}) unlink(dir.file(name).c_str());
        dir.write("out.bin", older);
        if (row.twoNames) {
            ASSERT_EQ(link(dir.file("out.bin").c_str(), dir.file("second.bin").c_str()), 0);
        } else if (setxattr(dir.file("out.bin").c_str(), "user.note", "x", 1, 0) != 0) {
            GTEST_SKIP() << "no user extended attributes here";
        }
        const std::string planted = keptName(dir, "out.bin");
        ASSERT_EQ(mkdir(dir.file(planted).c_str(), 0700), 0);
        ASSERT_TRUE(tearInPlace(dir, withPath(w.args, "out.bin"))) << "the run wrote no file in place";
        std::vector<std::string> left = leftovers(dir);
        ASSERT_EQ(left.size(), 2u);
        const std::string copy = left[0] == planted ? left[1] : left[0];
        ASSERT_EQ(unlink(dir.file("out.bin").c_str()), 0);
        RunResult r = runTarnix(dir, withPath(w.args, "out.bin"));
        EXPECT_EQ(r.code, 0) << r.out;
        expectWritten(w, dir.read("out.bin"), "out.bin");
        EXPECT_EQ(dir.exists(copy), row.twoNames);
        if (!row.twoNames) continue;
        r = runTarnix(dir, withPath(writers()[6].args, "second.bin"));
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(dir.read("second.bin").compare(0, older.size(), older) == 0);
        EXPECT_FALSE(dir.exists(copy));
    }
}

// The sweep of what earlier writes left beside a file takes only what the writer
// could have made: a file of a copy's name that another user owns, that others may
// read or that has a second name stays, after a replacement of the file as after a
// write in place of it; the writer's own goes.
TEST(FileDurability, SweepsTakeOnlyWhatTheWriterCouldHaveMade) {
    struct Row {
        const char* name;
        mode_t mode;
        const char* other;  // "second name" or "nobody's"
        bool goes;
    };
    const Row rows[] = {
        {"the writer's", 0600, "", true},
        {"readable by others", 0640, "", false},
        {"with a second name", 0600, "second name", false},
        {"another user's", 0600, "nobody's", false},
    };
    TempDir dir;
    makeSystem(dir);
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    const Writer& w = writers()[2];
    const std::string copy = "out.bin.tmp.1234.deadbeef";
    for (bool inPlace : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (inPlace ? ", written in place" : ", replaced"));
            const std::string other = row.other;
            if (other == "nobody's" && geteuid() != 0) continue;  // gives a file to another user
            for (const char* name : {"out.bin", "second.bin", "also"}) unlink(dir.file(name).c_str());
            dir.write("out.bin", kOlder);
            if (inPlace) {
                ASSERT_EQ(link(dir.file("out.bin").c_str(), dir.file("second.bin").c_str()), 0);
            }
            dir.write(copy, "left behind\n");
            ASSERT_EQ(chmod(dir.file(copy).c_str(), row.mode), 0);
            if (other == "second name") {
                ASSERT_EQ(link(dir.file(copy).c_str(), dir.file("also").c_str()), 0);
            }
            if (other == "nobody's") {
                ASSERT_EQ(chown(dir.file(copy).c_str(), 65534, 65534), 0);
            }
            RunResult r = runTarnix(dir, withPath(w.args, "out.bin"));
            EXPECT_EQ(r.code, 0) << r.out;
            expectWritten(w, dir.read("out.bin"), "out.bin");
            EXPECT_EQ(dir.exists(copy), !row.goes);
            unlink(dir.file(copy).c_str());
        }
    }
}

// An empty dump (a capture of no segment) written in place over an empty file and
// killed before its flush leaves beside the file what it kept, which holds no byte:
// the next program that opens the file takes it as well, and nothing stays beside.
TEST(FileDurability, AnEmptyWriteInPlaceKilledPartWayIsTakenByTheNextProgram) {
    TempDir dir;
    makeSystem(dir);
    nlohmann::json state = nlohmann::json::parse(dir.read("quarnlib-sim.json"));
    state["controllers"][0]["eventCapture"]["data"] = "";
    dir.write("quarnlib-sim.json", state.dump(1));
    writeTwoNames(dir, "");
    Hold hold;
    hold.at = "sync";
    bool held = false;
    pid_t pid = startHeld(dir, withPath(writers()[5].args, "out.bin"), &held, hold);
    ASSERT_TRUE(held) << "the run wrote no file in place";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    unlink(dir.file("held").c_str());
    EXPECT_EQ(dir.read("out.bin"), "");
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{keptName(dir, "out.bin")});
    RunResult r = runTarnix(dir, withPath(writers()[6].args, "out.bin"));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(dir.read("out.bin"), "");
    EXPECT_EQ(dir.read("second.bin"), dir.read("out.bin"));
    EXPECT_EQ(leftovers(dir), std::vector<std::string>());
}

// A file with two names is written in place from the start (no new file shows
// beside it). A run ended by SIGINT or SIGTERM while it writes it (held before it
// cuts the file to its new length) ends once the file is whole: the new bytes at
// both names, none of the older ones behind them.
TEST(FileDurability, SignalsWaitForAWholeWriteInPlace) {
    TempDir dir;
    makeSystem(dir);
    const Writer& w = writers()[2];
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        writeTwoNames(dir, std::string(5000, 'o'));
        Hold hold;
        hold.at = "truncate";
        bool held = false;
        pid_t pid = startHeld(dir, withPath(w.args, "out.bin"), &held, hold);
        ASSERT_TRUE(held) << "the run wrote no file in place";
        // Written in place from the start: no new file beside it, only what the
        // write keeps until it is whole.
        EXPECT_EQ(leftovers(dir), std::vector<std::string>{keptName(dir, "out.bin")});
        ASSERT_EQ(kill(pid, sig), 0);
        releaseHeld(dir, pid);
        expectWritten(w, dir.read("out.bin"), "out.bin");
        expectWritten(w, dir.read("second.bin"), "second.bin");
        EXPECT_EQ(leftovers(dir), std::vector<std::string>());
    }
}

// Whether a process waits for a lock of the file with inode `ino` (/proc/locks).
bool waitsForLock(ino_t ino) {
    FILE* locks = fopen("/proc/locks", "r");
    if (locks == nullptr) return false;
    const std::string file = ":" + std::to_string(ino) + " ";
    char line[512];
    bool waits = false;
    while (!waits && fgets(line, sizeof line, locks))
        waits = strstr(line, "->") != nullptr && strstr(line, file.c_str()) != nullptr;
    fclose(locks);
    return waits;
}

// Two runs writing one file in place: the second, started while the first is held
// before it cuts the file to its length, waits for the first, and the file ends as
// the second's output, whole, at both names. So also where the first, held with its
// file torn, is killed: the second, which found the file's lock held at its open,
// puts the older bytes back at its close, and nothing of the first's write stays.
TEST(FileDurability, TwoWritersInPlaceEndWithOneWholeOutput) {
    struct Row {
        const char* name;
        const char* at;  // where the first is held
        bool killed;     // else let go on
    };
    const Row rows[] = {
        {"the first ends", "truncate", false},
        {"the first killed with its file torn", "part", true},
    };
    TempDir dir;
    makeSystem(dir);
    const Writer& longer = writers()[2];
    const Writer& shorter = writers()[3];
    ASSERT_GT(longer.written.size(), shorter.written.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeTwoNames(dir, kOlder);
        Hold hold;
        hold.at = row.at;
        bool held = false;
        pid_t first = startHeld(dir, withPath(longer.args, "out.bin"), &held, hold);
        ASSERT_TRUE(held) << "the run wrote no file in place";
        std::atomic<bool> done(false);
        RunResult second;
        std::thread run([&] {
            second = runTarnix(dir, withPath(shorter.args, "out.bin"));
            done = true;
        });
        // Until the second waits for the file (or, were it not locked, has ended).
        const ino_t ino = statOf(dir.file("out.bin")).st_ino;
        for (int i = 0; i < 2000 && !done && !waitsForLock(ino); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(done) << "the second run did not wait";
        if (row.killed) {
            EXPECT_NE(dir.read("out.bin"), kOlder);
            EXPECT_EQ(leftovers(dir), std::vector<std::string>{keptName(dir, "out.bin")});
            kill(first, SIGKILL);
        }
        EXPECT_EQ(releaseHeld(dir, first), row.killed ? -1 : 0);
        run.join();
        EXPECT_EQ(second.code, 0) << second.out;
        expectWritten(shorter, dir.read("out.bin"), "out.bin");
        expectWritten(shorter, dir.read("second.bin"), "second.bin");
        EXPECT_EQ(leftovers(dir), std::vector<std::string>());
    }
}

// What happens to the file while its replacement is written counts when the new
// file is to take its name: an attribute set on it then is kept, and so is a second
// name given to it (it is written in place instead, each name showing the new
// bytes); a file of another owner put there meanwhile keeps its owner; permissions
// changed meanwhile are the ones the new file takes.
TEST(FileDurability, ChangesWhileWritingAreSeenBeforeTheNewFileTakesTheName) {
    struct Row {
        const char* name;
        bool needsRoot;
        bool needsAttributes;
        std::function<bool(const TempDir&)> change;  // made while the write is held; false: not possible here
        std::function<void(const TempDir&, ino_t)> check;
    };
    const Row rows[] = {
        {"an attribute set", false, true,
         [](const TempDir& dir) {
             return runTool(dir, "setfattr", {"-n", "user.tag", "-v", "keep", "out.bin"});
         },
         [](const TempDir& dir, ino_t ino) {
             EXPECT_EQ(statOf(dir.file("out.bin")).st_ino, ino);
             std::string carried;
             EXPECT_TRUE(runTool(dir, "getfattr", {"-d", "out.bin"}, &carried));
             EXPECT_NE(carried.find("user.tag=\"keep\""), std::string::npos) << carried;
         }},
        {"another owner's file swapped in", true, false,
         [](const TempDir& dir) {
             dir.write("other.bin", kOlder);
             return chown(dir.file("other.bin").c_str(), 65534, 65534) == 0 &&
                    rename(dir.file("other.bin").c_str(), dir.file("out.bin").c_str()) == 0;
         },
         [](const TempDir& dir, ino_t) { EXPECT_EQ(statOf(dir.file("out.bin")).st_uid, 65534u); }},
        {"a second name given", false, false,
         [](const TempDir& dir) { return link(dir.file("out.bin").c_str(), dir.file("second.bin").c_str()) == 0; },
         [](const TempDir& dir, ino_t ino) {
             EXPECT_EQ(statOf(dir.file("out.bin")).st_ino, ino);
             expectWritten(writers()[2], dir.read("second.bin"), "second.bin");
         }},
        {"made private", false, false, [](const TempDir& dir) { return chmod(dir.file("out.bin").c_str(), 0600) == 0; },
         [](const TempDir& dir, ino_t) { EXPECT_EQ(statOf(dir.file("out.bin")).st_mode & 07777, 0600u); }},
    };
    const bool attributes = !systemTool("setfattr").empty() && !systemTool("getfattr").empty();
    TempDir dir;
    makeSystem(dir);
    const Writer& w = writers()[2];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && geteuid() != 0) continue;     // makes a file of another owner
        if (row.needsAttributes && !attributes) continue;  // needs setfattr and getfattr (package attr)
        unlink(dir.file("out.bin").c_str());
        unlink(dir.file("second.bin").c_str());
        dir.write("out.bin", kOlder);
        ASSERT_EQ(chmod(dir.file("out.bin").c_str(), 0644), 0);
        const ino_t ino = statOf(dir.file("out.bin")).st_ino;
        bool held = false;
        pid_t pid = startHeld(dir, withPath(w.args, "out.bin"), &held);
        ASSERT_TRUE(held) << "the run did not complete its copy";
        const bool changed = row.change(dir);
        EXPECT_EQ(releaseHeld(dir, pid), 0);
        if (!changed) continue;  // the test's file system takes no such change
        expectWritten(w, dir.read("out.bin"), "out.bin");
        row.check(dir, ino);
        EXPECT_EQ(leftovers(dir), std::vector<std::string>());
    }
}

// No build of the tool holds a write for a test: the variable that once did is
// ignored (the tests load their hold from a library of their own).
TEST(FileDurability, TheToolHasNoTestHook) {
    TempDir dir;
    makeSystem(dir);
    RunResult r = runProgram("/usr/bin/timeout",
                             {"-s", "KILL", "10", binDir() + "/Tarnix", "-CfgSave", "-f", "out.bin", "-a0"}, dir.path(),
                             {{"QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json")},
                              {"TARNIX_TEST_HOLD_WRITE", dir.file("held")}});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(dir.exists("held"));
    EXPECT_TRUE(dir.exists("out.bin"));
}

}  // namespace file_guard_test
