// End-to-end runs of Seqrun: the non-autonomic copy and clean-up, the agent
// service, the restart, the external value, programs not found and Windows PE.
#include "tests/seqrun/seqrun_fixture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace package_e2e_test {

namespace {

void makeDir(const std::string& path) { mkdir(path.c_str(), 0755); }

void script(const TempDir& dir, const std::string& name, const std::string& body) {
    dir.write(name, "#!/bin/sh\n" + body);
    chmod(dir.file(name).c_str(), 0755);
}

std::string section(const std::string& lines) { return argWith("[Commands]\n" + lines + "[Manager]\n"); }

// C:\cmd.exe of the package's system, an executable file of the given text,
// for COMSPEC to name.
void interpreter(const SeqrunPackage& pkg, const std::string& text) {
    makeDir(pkg.sys().file("C"));
    pkg.sys().write("C/cmd.exe", text);
    chmod(pkg.sys().file("C/cmd.exe").c_str(), 0755);
}

// Non-autonomic: the argument file in C:\Job (spelled in other cases), the
// package files in fw\ of the working folder, one of them stored with tag 1.
struct JobFolder : SeqrunPackage {
    JobFolder(const std::string& lines, const std::string& fwpath = "fw") {
        makeDir(sys().file("C"));
        makeDir(sys().file("C/Job"));
        makeDir(dir().file("fw"));
        script(dir(), "fw/rc.cmd", "exit ${1:-0}\n");
        // Body 0x12 0xA0 nibble-swapped, then tag 1.
        dir().write("fw/data.bin", std::string("\x12\xA0", 2) + "<TARNXPK1>");
        std::string text = "[Runtime]\nFWPATH=" + fwpath + "\n[Commands]\n" + lines + "[Manager]\n";
        for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 2)) text.insert(p, "\r");
        sys().write("C/Job/wq.arg", text);
    }
    RunResult runJob(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {dir().path(), "c:\\JOB\\WQ.ARG"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
};

TEST(SeqrunPackageFiles, NonAutonomicRunCopiesUntagsAndDeletes) {
    JobFolder job("0   - cp data.bin kept.bin\n0   - rc.cmd 0\n");
    RunResult r = job.runJob();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(job.sys().read("C/Job/kept.bin"), "\x21\x0A");
    EXPECT_FALSE(job.sys().exists("C/Job/data.bin"));
    EXPECT_FALSE(job.sys().exists("C/Job/rc.cmd"));
    EXPECT_TRUE(job.dir().exists("fw/data.bin"));
    std::string log = job.log();
    EXPECT_EQ(log.substr(log.find("Open argument")),
              "Open argument file c:\\JOB\\WQ.ARG\n"
              "basic parameters:\n"
              "ExecPath : c:\\JOB\n"
              "FwPath : fw\n"
              "NumberOfFiles : 2\n"
              "Copy file from fw\\data.bin to c:\\JOB\\data.bin\n"
              "Copy file from fw\\rc.cmd to c:\\JOB\\rc.cmd\n"
              "exec command <cp data.bin kept.bin>\n"
              " . . . returned 0\n"
              "exec command <rc.cmd 0>\n"
              " . . . returned 0\n"
              "Current directory $SYS/C/Job\n"
              "delete file data.bin returns 0\n"
              "delete file rc.cmd returns 0\n"
              "Seqrun returns error 0x0\n");
    EXPECT_EQ(job.sys().read("C/Job/wq.arg"),
              "[Runtime]\r\nFWPATH=fw\r\n[Commands]\r\n1 000 cp data.bin kept.bin\r\n1 000 rc.cmd 0\r\n[Manager]\r\n");
}

TEST(SeqrunPackageFiles, FailedRunKeepsCopiesAndDelayedSetsBit) {
    {
        JobFolder job("0   - flag abort_ne 0\n0   - rc.cmd 3\n");
        RunResult r = job.runJob();
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(job.sys().exists("C/Job/data.bin"));
        EXPECT_TRUE(job.sys().exists("C/Job/rc.cmd"));
    }
    {
        JobFolder job("0   - flag Delayed\n0   - rc.cmd 0\n");
        RunResult r = job.runJob();
        EXPECT_EQ(r.code, 0);  // 0x100000 seen through its low byte
        EXPECT_NE(job.log().find("delete file rc.cmd returns 0\nSeqrun returns error 0x100000\n"), std::string::npos)
            << job.log();
    }
}

// Windows takes either separator: an argument file named with slashes (or
// both) names its folder, where the files are copied, the lines run and what
// they write stays.
TEST(SeqrunPackageFiles, ArgumentFileFolderEndsAtEitherSeparator) {
    struct Case {
        const char* file;  // "$SYS" is the system folder, as the host names it
        const char* execPath;
    } cases[] = {
        {"c:/JOB/WQ.ARG", "c:/JOB"},
        {"C:\\Job/wq.arg", "C:\\Job"},
        {"C:/Job\\wq.arg", "C:/Job"},
        {"$SYS/C/Job/wq.arg", "$SYS/C/Job"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        JobFolder job("0   - echo result > made.txt\n0   - rc.cmd 0\n");
        std::string file = c.file;
        if (file.compare(0, 4, "$SYS") == 0) file = job.sys().path() + file.substr(4);
        RunResult r = job.run({job.dir().path(), file});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(job.sys().read("C/Job/made.txt"), "result\n");
        EXPECT_EQ(job.sys().names(), (std::vector<std::string>{"C"}));
        EXPECT_FALSE(job.sys().exists("C/Job/data.bin"));
        std::string log = job.log();
        EXPECT_NE(log.find(std::string("ExecPath : ") + c.execPath + "\nFwPath : fw\n"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("Copy file from fw\\rc.cmd to ") + c.execPath + "\\rc.cmd\n"), std::string::npos)
            << log;
        EXPECT_NE(log.find("delete file rc.cmd returns 0\nSeqrun returns error 0x0\n"), std::string::npos) << log;
    }
}

// A package file of the argument file's own name, in the package folder, is
// neither copied over the argument file named nor deleted with the copies: the
// file keeps its lines and their marks, and the package's file stays too.
TEST(SeqrunPackageFiles, ArgumentFileNamedIsNeverReplacedByAPackageFile) {
    JobFolder job("0   - rc.cmd 0\n");
    job.dir().write("fw/wq.arg", "the package's own\n");
    RunResult r = job.runJob();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(job.sys().read("C/Job/wq.arg"),
              "[Runtime]\r\nFWPATH=fw\r\n[Commands]\r\n1 000 rc.cmd 0\r\n[Manager]\r\n");
    EXPECT_EQ(job.dir().read("fw/wq.arg"), "the package's own\n");
    EXPECT_EQ(job.sys().names(), (std::vector<std::string>{"C"}));
    std::string log = job.log();
    EXPECT_NE(log.find("file wq.arg passed over: the argument file itself\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("delete file wq.arg"), std::string::npos) << log;
}

// The package's own Seqrun.log, in the form whose argument file lies in the
// working folder, is passed over as the argument file is: the run's log keeps
// its history, and no copy of the package's log replaces it or is deleted.
TEST(SeqrunPackageFiles, PackagesOwnLogNeverReplacesTheRunsLog) {
    JobFolder job("0   - rc.cmd 0\n");
    job.dir().write("fw/Seqrun.log", "the package's own log\n");
    job.dir().write("Seqrun.log", "an earlier run\n");
    job.argFile("[Runtime]\nFWPATH=fw\n[Commands]\n0   - rc.cmd 0\n[Manager]\n");
    RunResult r = job.run({job.dir().path(), job.dir().path() + "/wq.arg"});
    EXPECT_EQ(r.code, 0);
    std::string log = job.log();
    EXPECT_EQ(log.compare(0, 15, "an earlier run\n"), 0) << log;
    EXPECT_NE(log.find("NumberOfFiles : 3\nCopy file from fw\\data.bin to $PKG\\data.bin\n"
                       "Copy file from fw\\rc.cmd to $PKG\\rc.cmd\nfile Seqrun.log passed over: the run's log\n"
                       "exec command <rc.cmd 0>\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("delete file data.bin returns 0\ndelete file rc.cmd returns 0\nSeqrun returns error 0x0\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(job.dir().read("fw/Seqrun.log"), "the package's own log\n");
}

// A package file that may be read but not written is copied, and a copy takes
// no permission its source lacks (less the umask, as a new file does), after a
// failed run too.
TEST(SeqrunPackageFiles, CopiesOfReadOnlyAndPrivateFiles) {
    JobFolder job("0   - flag abort_ne 0\n0   - rc.cmd 3\n");
    chmod(job.dir().file("fw/data.bin").c_str(), 0400);
    job.dir().write("fw/private.txt", "secret");
    chmod(job.dir().file("fw/private.txt").c_str(), 0600);
    chmod(job.dir().file("fw/rc.cmd").c_str(), 0750);
    // Root writes any file: the source is then made immutable where it can be.
    bool immutable = false;
    int fd = geteuid() == 0 ? open(job.dir().file("fw/data.bin").c_str(), O_RDONLY) : -1;
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    int probe = open(job.dir().file("fw/data.bin").c_str(), O_WRONLY | O_APPEND);
    bool readOnly = probe < 0;
    if (probe >= 0) close(probe);
    RunResult r = job.runJob();
    if (immutable) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) close(fd);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(job.sys().read("C/Job/data.bin"), "\x21\x0A");
    mode_t mask = umask(0);
    umask(mask);
    struct Want {
        const char* name;
        mode_t mode;
    } wants[] = {{"data.bin", 0400}, {"private.txt", 0600}, {"rc.cmd", 0750}};
    for (const Want& w : wants) {
        struct stat st;
        ASSERT_EQ(stat(job.sys().file(std::string("C/Job/") + w.name).c_str(), &st), 0) << w.name;
        EXPECT_EQ(st.st_mode & 0777, w.mode & ~mask) << w.name;
    }
    if (!readOnly) GTEST_SKIP() << "no read-only file can be made here";
}

// A pipe or a folder where a copy goes is no file to copy into: the copy step
// fails at once (a pipe without a reader is never waited for) and what is there
// stays.
TEST(SeqrunPackageFiles, NoFileWhereACopyGoesFailsTheCopy) {
    for (bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a folder");
        JobFolder job("0   - rc.cmd 0\n");
        const std::string at = job.sys().file("C/Job/rc.cmd");
        ASSERT_EQ(pipe ? mkfifo(at.c_str(), 0600) : mkdir(at.c_str(), 0700), 0);
        RunResult r = job.runJob();
        EXPECT_EQ(r.code, 3);
        std::string log = job.log();
        EXPECT_NE(log.find("Copy file from fw\\rc.cmd to c:\\JOB\\rc.cmd\nERROR 5 copy files\n"), std::string::npos)
            << log;
        struct stat st;
        ASSERT_EQ(lstat(at.c_str(), &st), 0);
        EXPECT_TRUE(pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        EXPECT_EQ(job.sys().read("C/Job/wq.arg").find("1 000"), std::string::npos);
    }
}

// What the commands leave in the run folder keeps it: the copies go (whatever
// the result), the folder stays with the rest, marked again for the next run's
// sweep, and the log says where.
TEST(SeqrunPackageFiles, FilesTheCommandsLeaveKeepTheRunFolder) {
    for (int rc : {0, 2}) {
        SCOPED_TRACE("rc " + std::to_string(rc));
        JobFolder job("");
        TempDir tmp;
        job.argFile(
            "[Runtime]\nFWPATH=fw\n[Commands]\n0   - flag abort_gt 1\n0   - echo result > made.txt\n"
            "0   - rc.cmd " +
            std::to_string(rc) + "\n[Manager]\n");
        RunResult r = job.run({job.dir().path(), "wq.arg"}, {{"TMPDIR", tmp.path()}});
        EXPECT_EQ(r.code, rc);
        std::vector<std::string> left = tmp.names();
        ASSERT_EQ(left.size(), 1u);
        const std::string runFolder = tmp.file(left[0]);
        EXPECT_EQ(tmp.read(left[0] + "/made.txt"), "result\n");
        DIR* d = opendir(runFolder.c_str());
        std::vector<std::string> held;
        while (struct dirent* e = d ? readdir(d) : nullptr)
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) held.push_back(e->d_name);
        if (d) closedir(d);
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, (std::vector<std::string>{".Seqrun.run", "made.txt"}));
        std::string log = job.log();
        const std::string said = "folder " + runFolder + " kept: the commands left files in it\n";
        EXPECT_NE(log.find(said + "Seqrun returns error 0x" + std::to_string(rc) + "\n"), std::string::npos) << log;
        // Once the commands' file is gone, the next run's sweep takes the folder.
        unlink((runFolder + "/made.txt").c_str());
        job.argFile("[Runtime]\nFWPATH=fw\n[Commands]\n0   - rc.cmd 0\n[Manager]\n");
        EXPECT_EQ(job.run({job.dir().path(), "wq.arg"}, {{"TMPDIR", tmp.path()}}).code, 0);
        std::string next = job.log().substr(log.size());
        EXPECT_EQ(next.find("delete folder " + runFolder + " returns 0\n"),
                  next.find("Open argument file wq.arg\n") + strlen("Open argument file wq.arg\n"))
            << next;
        EXPECT_EQ(tmp.names(), std::vector<std::string>{});
    }
}

// An argument file named without a folder: the files are copied into a new
// folder of the run's own under the temporary folder, the commands run there,
// and the folder goes at the end whatever the result. A file of the same name
// in the temporary folder itself is not touched.
TEST(SeqrunPackageFiles, FileWithoutFolderRunsInAFolderOfItsOwn) {
    for (int rc : {0, 2}) {
        SCOPED_TRACE("rc " + std::to_string(rc));
        JobFolder job("");
        TempDir tmp;
        tmp.write("rc.cmd", "another user's");
        script(job.dir(), "fw/where.cmd",
               "pwd > " + job.sys().file("seen") + "; stat -c %a . >> " + job.sys().file("seen") + "; ls >> " +
                   job.sys().file("seen") + "\n");
        job.argFile("[Runtime]\nFWPATH=fw\n[Commands]\n0   - flag abort_gt 1\n0   - where.cmd\n0   - rc.cmd " +
                    std::to_string(rc) + "\n[Manager]\n");
        RunResult r = job.run({job.dir().path(), "wq.arg"}, {{"TMPDIR", tmp.path() + (rc ? "//" : "")}});
        EXPECT_EQ(r.code, rc);
        std::string seen = job.sys().read("seen");
        std::string folder = tmp.path() + "/Seqrun.";
        ASSERT_EQ(seen.compare(0, folder.size(), folder), 0) << seen;
        std::string runFolder = seen.substr(0, seen.find('\n'));
        EXPECT_EQ(seen.substr(runFolder.size()), "\n700\ndata.bin\nrc.cmd\nwhere.cmd\n");
        EXPECT_EQ(tmp.names(), std::vector<std::string>{"rc.cmd"});
        EXPECT_EQ(tmp.read("rc.cmd"), "another user's");
        std::string log = job.log();
        EXPECT_NE(log.find("ExecPath : " + runFolder + "\nFwPath : fw\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Copy file from fw\\rc.cmd to " + runFolder + "\\rc.cmd\n"), std::string::npos) << log;
        EXPECT_NE(log.find("delete folder " + runFolder + " returns 0\nSeqrun returns error 0x" + std::to_string(rc) +
                           "\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(job.argText().find("1 000 where.cmd\n"), std::string::npos) << job.argText();
    }
}

// A temporary folder that is not named by an absolute path is not taken.
TEST(SeqrunPackageFiles, RelativeTemporaryFolderIsNotTaken) {
    JobFolder job("");
    makeDir(job.dir().file("tmp"));
    job.argFile("[Runtime]\nFWPATH=fw\n[Commands]\n0   - rc.cmd 0\n[Manager]\n");
    RunResult r = job.run({job.dir().path(), "wq.arg"}, {{"TMPDIR", "tmp"}});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(job.log().find("ExecPath : /tmp/Seqrun."), std::string::npos) << job.log();
    EXPECT_EQ(job.dir().names(), (std::vector<std::string>{"Seqrun.log", "fw", "rc.cmd", "tmp", "wq.arg"}));
}

// A run folder that cannot be made fails the run before any line runs.
TEST(SeqrunPackageFiles, RunFolderThatCannotBeMadeFailsTheRun) {
    JobFolder job("");
    job.argFile("[Runtime]\nFWPATH=fw\n[Commands]\n0   - rc.cmd 0\n[Manager]\n");
    RunResult r = job.run({job.dir().path(), "wq.arg"}, {{"TMPDIR", job.sys().file("missing")}});
    EXPECT_EQ(r.code, 0x03);
    std::string log = job.log();
    EXPECT_NE(log.find("ERROR 3 creating run folder\nCurrent directory $PKG\nSeqrun returns error 0x22030003\n"),
              std::string::npos)
        << log;
    EXPECT_NE(job.argText().find("0   - rc.cmd 0\n"), std::string::npos);
}

// FWPATH's value ends at its line feed in a file without carriage returns too.
TEST(SeqrunPackageFiles, PackageFolderReadFromAFileWithLineFeedsOnly) {
    JobFolder job("0   - rc.cmd 0\n");
    job.sys().write("C/Job/wq.arg", "[Runtime]\nFWPATH=fw\n[Commands]\n0   - rc.cmd 0\n[Manager]\n");
    RunResult r = job.runJob();
    EXPECT_EQ(r.code, 0);
    std::string log = job.log();
    EXPECT_NE(log.find("FwPath : fw\nNumberOfFiles : 2\n"), std::string::npos) << log;
    EXPECT_EQ(job.sys().read("C/Job/wq.arg"), "[Runtime]\nFWPATH=fw\n[Commands]\n1 000 rc.cmd 0\n[Manager]\n");

    // At the file's end without a line feed, the value runs to the end: 250
    // characters, within the 255 a package folder may have.
    std::string folder = "fw";
    for (int i = 0; i < 124; i++) folder += "\\.";
    job.sys().write("C/Job/wq.arg", "[Commands]\n0   - rc.cmd 0\n[Manager]\n[Runtime]\nFWPATH=" + folder);
    r = job.runJob();
    log = job.log();
    EXPECT_NE(log.find("FwPath : " + folder + "\nNumberOfFiles : 2\n"), std::string::npos) << log;
}

// An empty FWPATH= value, in a file with either line ending.
TEST(SeqrunPackageFiles, EmptyPackageFolderIsRefused) {
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CRLF" : "LF");
        JobFolder job("0   - rc.cmd 0\n");
        job.sys().write("C/Job/wq.arg", std::string("[Runtime]") + end + "FWPATH=" + end + "[Commands]" + end +
                                            "0   - rc.cmd 0" + end + "[Manager]" + end);
        RunResult r = job.runJob({"-d"});
        EXPECT_EQ(r.code, 0x03);
        EXPECT_EQ(r.out, "Jetzt gehts los\nCan't find FWPATHKEY\n");
        EXPECT_NE(job.log().find("ERROR 570621956 reading basic parameters\n"), std::string::npos) << job.log();
    }
}

// The run folder's name fits the runner's 1024 bytes with its terminator, or
// the run fails before anything is copied.
TEST(SeqrunPackageFiles, RunFolderNameMustFitItsBuffer) {
    for (size_t length : {1023u, 1024u}) {
        SCOPED_TRACE(length);
        JobFolder job("");
        job.argFile("[Runtime]\nFWPATH=fw\n[Commands]\n0   - rc.cmd 0\n[Manager]\n");
        TempDir tmp;
        // The folder's own name "/Seqrun.XXXXXX" takes 14 characters.
        std::string deep = tmp.path();
        while (deep.size() < length - 14) {
            size_t left = length - 14 - deep.size();
            size_t n = left > 201 ? (left - 201 < 2 ? 198 : 200) : left - 1;
            deep += "/" + std::string(n, 'd');
            makeDir(deep);
        }
        RunResult r = job.run({job.dir().path(), "wq.arg"}, {{"TMPDIR", deep}});
        EXPECT_EQ(r.code, 0x03);
        std::string log = job.log();
        if (length == 1024) {
            EXPECT_NE(log.find("ERROR 122 creating run folder\n"), std::string::npos) << log;
        } else {
            // Made, then too long for the copy's paths, and removed.
            EXPECT_NE(log.find("ERROR 206 copy files\n"), std::string::npos) << log;
            EXPECT_NE(log.find("delete folder " + deep + "/Seqrun."), std::string::npos) << log;
        }
        std::vector<std::string> left;
        DIR* d = opendir(deep.c_str());
        while (struct dirent* e = d ? readdir(d) : nullptr)
            if (e->d_name[0] != '.') left.push_back(e->d_name);
        if (d) closedir(d);
        EXPECT_TRUE(left.empty()) << left.size();
    }
}

TEST(SeqrunPackageFiles, PathsBeyondTheLimitFailTheRun) {
    // The package folder's name itself is too long for the copy paths.
    std::string longName(200, 'n');
    JobFolder job("0   - rc.cmd 0\n", "fw\\..\\fw\\..\\fw\\..\\fw\\..\\fw\\..\\fw\\..\\fw\\..\\fw\\..\\fw\\..\\fw");
    job.dir().write("fw/" + longName, "x");
    RunResult r = job.runJob();
    EXPECT_EQ(r.code, 0x03);
    std::string log = job.log();
    EXPECT_NE(log.find("ERROR 206 copy files\nCurrent directory $PKG\nSeqrun returns error 0x22030003\n"),
              std::string::npos)
        << log;
    EXPECT_NE(job.sys().read("C/Job/wq.arg").find("0   - rc.cmd 0"), std::string::npos);

    JobFolder tooLong("0   - rc.cmd 0\n", std::string(256, 'f'));
    r = tooLong.runJob();
    EXPECT_EQ(r.code, 0x03);
    EXPECT_NE(tooLong.log().find("ERROR 570621956 reading basic parameters\n"), std::string::npos);
}

// The package list holds 51 names; a folder with more is refused rather than
// copied in part.
TEST(SeqrunPackageFiles, MoreThan51PackageFilesAreRefused) {
    JobFolder job("0   - rc.cmd 0\n");
    for (int i = 0; i < 49; i++) job.dir().write("fw/f" + std::to_string(i), "x");
    RunResult r = job.runJob();  // rc.cmd, data.bin and 49 more: 51
    EXPECT_EQ(r.code, 0);
    job.dir().write("fw/one-more", "x");
    job.sys().write("C/Job/wq.arg", "[Runtime]\r\nFWPATH=fw\r\n[Commands]\r\n0   - rc.cmd 0\r\n[Manager]\r\n");
    r = job.runJob();
    EXPECT_EQ(r.code, 0x03);
    EXPECT_NE(job.log().find("NumberOfFiles : 51\n"), std::string::npos);
    EXPECT_NE(job.log().find("\nERROR : package folder holds more than 51 files\nCurrent directory "),
              std::string::npos)
        << job.log();
    EXPECT_NE(job.sys().read("C/Job/wq.arg").find("0   - rc.cmd 0"), std::string::npos);
}

const char kAgentState[] =
    R"({"services": {"Kelvorsync": {"state": "running", "stopPendingQueries": 3,
        "binaryPath": "\"C:\\Program Files\\Kelvor\\kelvsvc.exe\" -service"}}})";

TEST(SeqrunAgent, StopCopyStartReplacesTheServiceProgram) {
    SeqrunPackage pkg;
    makeDir(pkg.sys().file("C"));
    makeDir(pkg.sys().file("C/Program Files"));
    makeDir(pkg.sys().file("C/Program Files/Kelvor"));
    pkg.sys().write("C/Program Files/Kelvor/kelvsvc.exe", "old agent");
    pkg.dir().write("newagent.exe", "new agent");
    pkg.state(kAgentState);
    pkg.argFile(section("0   - flag StopAgent\n0   - flag CopyAgent newagent.exe\n0   - flag StartAgent\n"));
    RunResult r = pkg.run({"autonomic"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(pkg.sys().read("C/Program Files/Kelvor/kelvsvc.exe"), "new agent");
    EXPECT_NE(pkg.stateText().find("\"state\": \"running\""), std::string::npos) << pkg.stateText();
    EXPECT_NE(pkg.argText().find("1 000 flag StopAgent\n1 000 flag CopyAgent newagent.exe\n1 000 flag StartAgent\n"),
              std::string::npos);
}

// A failed service operation is the flag line's return code; the run goes on.
TEST(SeqrunAgent, FailuresBecomeReturnCodes) {
    struct Case {
        const char* line;
        bool autonomic;
        bool service;
        const char* written;
    } cases[] = {
        {"flag StartAgent", false, true, "105"},  // 1056: already running
        {"flag StartAgent", true, true, "055"},
        {"flag StopAgent", false, false, "106"},  // 1060: no such service
        {"flag CopyAgent missing.exe", false, true, "002"},
        {"flag CopyAgent missing.exe", true, true, "055"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SeqrunPackage pkg;
        if (c.service) pkg.state(kAgentState);
        pkg.argFile(section(std::string("0   - ") + c.line + "\n0   - rc.cmd 0 after\n"));
        RunResult r = c.autonomic ? pkg.run({"autonomic"}) : pkg.run({pkg.dir().path(), pkg.dir().path() + "\\wq.arg"});
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(pkg.argText().find(std::string("1 ") + c.written + " " + c.line + "\n"), std::string::npos)
            << pkg.argText();
        EXPECT_EQ(pkg.ran(), "rc.cmd 0 after\n");
    }
}

TEST(SeqrunRestart, RebootRuleRequestsRestartOnlyWhenAllowed) {
    struct Case {
        std::vector<std::string> options;
        bool autonomic;
        const char* privilege;
        int code;
        bool restarted;
    } cases[] = {
        {{}, false, "true", 5, true},     {{"-n"}, false, "true", 6, false},      {{}, false, "false", 5, false},
        {{"-d"}, true, "true", 2, false}, {{"-n", "-d"}, true, "true", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.autonomic ? " autonomic" : ""));
        SeqrunPackage pkg;
        pkg.state(std::string("{\"shutdownPrivilege\": ") + c.privilege + "}");
        pkg.argFile(section("0   - flag reboot_gt 1\n0   - rc.cmd 0\n0   - rc.cmd 2\n0   - rc.cmd 0 after\n"));
        std::vector<std::string> args = c.autonomic
                                            ? std::vector<std::string>{"autonomic"}
                                            : std::vector<std::string>{pkg.dir().path(), pkg.dir().path() + "\\wq.arg"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = pkg.run(args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(pkg.stateText().find("\"restarts\": 1") != std::string::npos, c.restarted) << pkg.stateText();
        EXPECT_EQ(pkg.ran(), "rc.cmd 0\nrc.cmd 2\n");
    }
}

TEST(SeqrunExternal, ValueReplacesFirstPlaceholder) {
    struct Case {
        std::vector<std::string> extra;
        const char* ran;
    } cases[] = {
        {{"-external-variable", "v1.2"}, "rc.cmd 0 [v1.2] !{EXTVAR}\n"},
        {{"-external-variable", "  \"v2\"\t"}, "rc.cmd 0 [v2] !{EXTVAR}\n"},
        {{"-external-variable", "<ExternalVariable>"}, "rc.cmd 0 [] !{EXTVAR}\n"},
        // Nothing that chains or redirects: the value goes in as it is.
        {{"-external-variable", "\"C:\\Program Files (x86)\\Tool\" 100% !"},
         "rc.cmd 0 [C:\\Program Files (x86)\\Tool  100% !] !{EXTVAR}\n"},
        {{"-external-variable", std::string(511, 'x')}, nullptr},
        {{}, "rc.cmd 0 [] !{EXTVAR}\n"},
    };
    for (const Case& c : cases) {
        SeqrunPackage pkg;
        pkg.argFile(section("0   - rc.cmd 0 \"[!{EXTVAR}]\" '!{EXTVAR}'\n"));
        std::vector<std::string> args = {"autonomic", "-d"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult r = pkg.run(args);
        EXPECT_EQ(r.code, 0);
        std::string want = c.ran ? c.ran : "rc.cmd 0 [" + std::string(511, 'x') + "] !{EXTVAR}\n";
        EXPECT_EQ(pkg.ran(), want);
    }
}

// Outside input must not change the command: such a value ends the run before
// anything is opened.
TEST(SeqrunExternal, RefusedValues) {
    struct Case {
        std::string value;
        const char* logged;
    } cases[] = {
        {"1 & touch hacked", "ERROR : external variable refused, it holds the character '&'\n"},
        {"a|b", "ERROR : external variable refused, it holds the character '|'\n"},
        {"x>y", "ERROR : external variable refused, it holds the character '>'\n"},
        {"a<b", "ERROR : external variable refused, it holds the character '<'\n"},
        {"a^b", "ERROR : external variable refused, it holds the character '^'\n"},
        {"a\rtouch hacked", "ERROR : external variable refused, it holds the character '\r'\n"},
        {"$(touch hacked)", "ERROR : external variable refused, it holds the character '$'\n"},
        {"`touch hacked`", "ERROR : external variable refused, it holds the character '`'\n"},
        {"a;touch hacked", "ERROR : external variable refused, it holds the character ';'\n"},
        {"a'b", "ERROR : external variable refused, it holds the character '''\n"},
        {"a #b", "ERROR : external variable refused, it holds the character '#'\n"},
        {std::string(512, 'x'), "ERROR : external variable longer than 511 characters\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 20));
        SeqrunPackage pkg;
        pkg.argFile(section("0   - rc.cmd 0 !{EXTVAR}\n"));
        std::string before = pkg.argText();
        RunResult r = pkg.run({"autonomic", "-d", "-update", "-external-variable", c.value});
        EXPECT_EQ(r.code, 0x03);
        std::string log = pkg.log();
        EXPECT_NE(log.find(std::string(c.logged) + "Seqrun returns error 0x22030003\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("external option"), std::string::npos);
        EXPECT_EQ(pkg.argText(), before);
        EXPECT_FALSE(pkg.dir().exists("hacked"));
        EXPECT_EQ(pkg.ran(), "");
    }
}

TEST(SeqrunNotFound, MissingProgramGives666AndVarnelIsRetriedOnItsPath) {
    SeqrunPackage pkg;
    makeDir(pkg.sys().file("tools"));
    script(pkg.sys(), "tools/VarnelTool", "echo \"VarnelTool $*\" >> ran.txt\nexit $1\n");
    pkg.state(std::string(R"({"registry": {"defaultView": 32, "view64": {
        "HKLM\\SOFTWARE\\Morvath Drellin\\Varnel": {"Path": ")") +
              pkg.sys().file("tools") + "\"}}}}");
    pkg.argFile(section("0   - nosuchprogram -x\n0   - VarnelTool 0\n0   - VarnelTool 4\n"));
    RunResult r = pkg.run({"autonomic", "-d"}, {{"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(pkg.argText().find("1 666 nosuchprogram -x\n1 000 VarnelTool 0\n1 004 VarnelTool 4\n"), std::string::npos)
        << pkg.argText();
    std::string log = pkg.log();
    EXPECT_EQ(log.substr(log.find("exec command")),
              "exec command <nosuchprogram -x>\n"
              " . . . returned 666\n"
              "exec command <VarnelTool 0>\n"
              "DoItAgain: try to get Varnel-Path from registry ...\n"
              "Unknown registry key SOFTWARE\\Morvath\\Velnor Suite\\Varnel, error 2\n"
              "DoItAgain: try to get Varnel-Path from registry ...\n"
              "DoItAgain: set path from /usr/bin:/bin to PATH=/usr/bin:/bin:$SYS/tools\n"
              "DoItAgain: System(<VarnelTool 0>) returned 0\n"
              " . . . returned 0\n"
              "exec command <VarnelTool 4>\n"
              " . . . returned 4\n"
              "Current directory $PKG\n"
              "Seqrun returns error 0x0\n");
    EXPECT_EQ(pkg.ran(), "VarnelTool 0\nVarnelTool 4\n");
}

TEST(SeqrunNotFound, VarnelWithoutFrameworkKeyStays666) {
    SeqrunPackage pkg;
    pkg.state(R"({"registry": {"view64": {"HKLM\\SOFTWARE\\Morvath\\Velnor Suite\\Varnel": {"Other": "x"}}}})");
    pkg.argFile(section("0   - varneltool\n"));
    pkg.run({"autonomic", "-d"});
    std::string log = pkg.log();
    EXPECT_NE(log.find("Unknown registry value Path, error 2\n"
                       "DoItAgain: try to get Varnel-Path from registry ...\n"
                       "Unknown registry key SOFTWARE\\Morvath Drellin\\Varnel, error 2\n"
                       " . . . returned 666\n"),
              std::string::npos)
        << log;
}

// A framework command that its Path does not hold either: the second run's
// "not found" goes to the probe too, so the line keeps 666; a program found
// there that ends with 1 keeps its 1.
TEST(SeqrunNotFound, VarnelNotOnItsPathEitherStays666) {
    SeqrunPackage pkg;
    makeDir(pkg.sys().file("tools"));
    script(pkg.sys(), "tools/VarnelOne", "exit 1\n");
    pkg.state(std::string(R"({"registry": {"view64": {"HKLM\\SOFTWARE\\Morvath Drellin\\Varnel": {"Path": ")") +
              pkg.sys().file("tools") + "\"}}}}");
    pkg.argFile(section("0   - VarnelMissing -x\n0   - VarnelOne\n"));
    RunResult r = pkg.run({"autonomic", "-d"}, {{"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(pkg.argText().find("1 666 VarnelMissing -x\n1 001 VarnelOne\n"), std::string::npos) << pkg.argText();
    EXPECT_NE(pkg.log().find("DoItAgain: System(<VarnelMissing -x>) returned 127\n . . . returned 666\n"),
              std::string::npos)
        << pkg.log();
}

// A flash script found in the package whose own tool is missing ends with the
// shell's 127: that is its own code, judged as such (abort), not taken for a
// program not found and not for the interpreter's 1 ("delayed").
TEST(SeqrunNotFound, FoundScriptKeepsItsOwnNotFoundCode) {
    SeqrunPackage pkg;
    script(pkg.dir(), "flash.cmd", "echo \"flash.cmd $*\" >> ran.txt\nToolMissing -f fw.rom\n");
    pkg.argFile(
        section("0   - flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8\n0   - flash.cmd\n0   - flash.cmd "
                "second\n"));
    RunResult r = pkg.run({"autonomic", "-n", "-d"}, {{"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(r.code, 8);
    EXPECT_NE(pkg.argText().find("1 127 flash.cmd\n0   - flash.cmd second\n"), std::string::npos) << pkg.argText();
    EXPECT_EQ(pkg.ran(), "flash.cmd \n");
    // A program not found, and one found that ends with 127 itself.
    SeqrunPackage other;
    script(other.dir(), "own127", "exit 127\n");
    other.argFile(section("0   - ToolMissing -f fw.rom\n0   - own127 -x\n"));
    EXPECT_EQ(other.run({"autonomic", "-d"}, {{"PATH", "/usr/bin:/bin"}}).code, 0);
    EXPECT_NE(other.argText().find("1 666 ToolMissing -f fw.rom\n1 127 own127 -x\n"), std::string::npos)
        << other.argText();
}

// A 64-bit program finds the framework's Path in the 32-bit view too, where the
// framework keeps it on a 64-bit system, also once the identification library
// has opened the framework key (64-bit programs on 6.1 and 6.2, whose plain path
// is the 32-bit view's, and on 6.0, the Wow6432Node path).
TEST(SeqrunNotFound, VarnelPathIsReadInThe32BitViewToo) {
    for (const char* version : {"6.1", "6.2", "6.0"}) {
        SCOPED_TRACE(version);
        SeqrunPackage pkg;
        makeDir(pkg.sys().file("tools"));
        script(pkg.sys(), "tools/VarnelTool", "exit $1\n");
        const std::string state =
            std::string(R"({"system": {"arch": "amd64", "version": ")") + version +
            R"("}, "registry": {"view32": {"HKLM\\SOFTWARE\\Morvath\\Velnor Suite\\Varnel": {"Path": ")" +
            pkg.sys().file("tools") + "\"}}}}";
        pkg.state(state);
        pkg.argFile(section("0   - VarnelTool 4\n"));
        EXPECT_EQ(pkg.run({"autonomic", "-d"}, {{"PATH", "/usr/bin:/bin"}}).code, 0);
        EXPECT_NE(pkg.argText().find("1 004 VarnelTool 4\n"), std::string::npos) << pkg.argText();

        RunResult host = runProgram(binDir() + "/HwprobeHost",
                                    {"createQWNkey", "+", "setRegistryValue", "SOFTWARE\\Morvath\\Velnor Suite\\Varnel",
                                     "Chassis", "ZJ1"},
                                    pkg.dir().path(),
                                    {{"TARNIX_WINSIM", pkg.sys().file("winsim.json")}, {"PROCESSOR_ARCHITEW6432", ""}});
        EXPECT_EQ(host.out, "createQWNkey = 0\nsetRegistryValue = 0\n");
        nlohmann::json after = nlohmann::json::parse(pkg.stateText());
        EXPECT_FALSE(after["registry"].contains("view64")) << after.dump();
        EXPECT_EQ(after["registry"]["view32"]["HKLM\\SOFTWARE\\Morvath\\Velnor Suite\\Varnel"]["Chassis"], "ZJ1");
        pkg.argFile(section("0   - VarnelTool 4\n"));
        EXPECT_EQ(pkg.run({"autonomic", "-d"}, {{"PATH", "/usr/bin:/bin"}}).code, 0);
        EXPECT_NE(pkg.argText().find("1 004 VarnelTool 4\n"), std::string::npos) << pkg.argText();
    }
}

// The framework's Path is read in the 32-bit view first, whatever the program's
// own view; a key there or in another view that has no Path (the empty key a
// previous identification made) gives way to the next view.
TEST(SeqrunNotFound, VarnelPathOfThe32BitViewFirstAndPastKeysWithoutIt) {
    struct Case {
        const char* name;
        const char* defaultView;
        const char* view32;
        const char* view64;
        const char* folder;  // the tools folder whose Path is taken
    } cases[] = {
        {"empty 64-bit key of a 64-bit program", "64", "tools32", nullptr, "tools32"},
        {"both views hold a Path: the 32-bit one", "64", "tools32", "tools64", "tools32"},
        {"both views hold a Path, 32-bit program", "32", "tools32", "tools64", "tools32"},
        {"empty 32-bit key of a 32-bit program", "32", nullptr, "tools64", "tools64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeqrunPackage pkg;
        makeDir(pkg.sys().file("tools32"));
        makeDir(pkg.sys().file("tools64"));
        script(pkg.sys(), std::string(c.folder) + "/VarnelTool", "exit $1\n");
        auto key = [&](const char* folder) {
            return std::string(R"({"HKLM\\SOFTWARE\\Morvath\\Velnor Suite\\Varnel": {)") +
                   (folder ? "\"Path\": \"" + pkg.sys().file(folder) + "\"" : std::string()) + "}}";
        };
        pkg.state(std::string(R"({"registry": {"defaultView": )") + c.defaultView + ", \"view32\": " + key(c.view32) +
                  ", \"view64\": " + key(c.view64) + "}}");
        pkg.argFile(section("0   - VarnelTool 4\n"));
        EXPECT_EQ(pkg.run({"autonomic", "-d"}, {{"PATH", "/usr/bin:/bin"}}).code, 0);
        EXPECT_NE(pkg.argText().find("1 004 VarnelTool 4\n"), std::string::npos) << pkg.argText();
        std::string log = pkg.log();
        EXPECT_NE(log.find("DoItAgain: try to get Varnel-Path from registry ...\n"
                           "DoItAgain: set path from /usr/bin:/bin to PATH=/usr/bin:/bin:$SYS/" +
                           std::string(c.folder) + "\n"),
                  std::string::npos)
            << log;
    }
}

// Under a code page that lacks a character of the framework's Path, the value is
// refused (the simulation gives no folder a short name), never taken for its
// look-alike's folder; a framework step leaves the folders PATH had as they
// were, so a later line still runs the program of a folder outside the code page.
TEST(SeqrunNotFound, FolderListsOutsideTheCodePageStayThemselves) {
    SeqrunPackage pkg;
    for (const char* folder : {"Ωtools", "Otools", "tools", "Ωbin", "Obin"}) makeDir(pkg.sys().file(folder));
    script(pkg.sys(), "Ωtools/VarnelOwn", "exit 4\n");
    script(pkg.sys(), "Otools/VarnelOwn", "exit 7\n");
    script(pkg.sys(), "tools/VarnelTool", "exit $1\n");
    script(pkg.sys(), "Ωbin/prog", "exit 5\n");
    script(pkg.sys(), "Obin/prog", "exit 9\n");
    pkg.state(std::string(R"({"system": {"codePage": 1252}, "registry": {"view64": {)") +
              R"("HKLM\\SOFTWARE\\Morvath\\Velnor Suite\\Varnel": {"Path": ")" + pkg.sys().file("Ωtools") + R"("},)" +
              R"("HKLM\\SOFTWARE\\Morvath Drellin\\Varnel": {"Path": ")" + pkg.sys().file("tools") + "\"}}}}");
    pkg.argFile(section("0   - VarnelOwn\n0   - VarnelTool 3\n0   - prog\n"));
    const std::string path = "/usr/bin:/bin:" + pkg.sys().file("Ωbin");
    RunResult r = pkg.run({"autonomic", "-d"}, {{"PATH", path}});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(pkg.argText().find("1 666 VarnelOwn\n1 003 VarnelTool 3\n1 005 prog\n"), std::string::npos)
        << pkg.argText();
    std::string log = pkg.log();
    EXPECT_NE(log.find("exec command <VarnelOwn>\n"
                       "DoItAgain: try to get Varnel-Path from registry ...\n"
                       "Unknown registry value Path, error 1113\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("DoItAgain: set path from /usr/bin:/bin:$SYS/?bin to PATH=/usr/bin:/bin:$SYS/?bin:$SYS/tools\n"),
              std::string::npos)
        << log;
}

// A framework Path that lists several folders, one outside the code page, is
// said folder by folder: the tool in the other folder is found, the folder the
// code page cannot say stays "?" (no folder's name). A list none of whose
// folders can be said is refused as one such folder is.
TEST(SeqrunNotFound, FrameworkPathIsSaidFolderByFolder) {
    struct Case {
        const char* folders;  // the value's folders, ':' between them
        const char* mark;
        const char* logged;
    } cases[] = {
        {"Ωtools:tools", "1 003 VarnelTool 3\n",
         "DoItAgain: set path from /usr/bin:/bin to PATH=/usr/bin:/bin:$SYS/?tools:$SYS/tools\n"
         "DoItAgain: System(<VarnelTool 3>) returned 3\n"},
        {"tools:Ωtools", "1 003 VarnelTool 3\n",
         "DoItAgain: set path from /usr/bin:/bin to PATH=/usr/bin:/bin:$SYS/tools:$SYS/?tools\n"},
        {"Ωtools:Ωbin", "1 666 VarnelTool 3\n", "Unknown registry value Path, error 1113\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folders);
        SeqrunPackage pkg;
        for (const char* folder : {"Ωtools", "Otools", "tools", "Ωbin"}) makeDir(pkg.sys().file(folder));
        script(pkg.sys(), "tools/VarnelTool", "exit $1\n");
        script(pkg.sys(), "Otools/VarnelTool", "exit 7\n");
        std::string value;
        for (const char* f = c.folders; *f;) {
            const char* end = strchr(f, ':');
            std::string folder = end ? std::string(f, end) : std::string(f);
            value += (value.empty() ? "" : ":") + pkg.sys().file(folder);
            f = end ? end + 1 : f + folder.size();
        }
        pkg.state(std::string(R"({"system": {"codePage": 1252}, "registry": {"view64": {)") +
                  R"("HKLM\\SOFTWARE\\Morvath Drellin\\Varnel": {"Path": ")" + value + "\"}}}}");
        pkg.argFile(section("0   - VarnelTool 3\n"));
        EXPECT_EQ(pkg.run({"autonomic", "-d"}, {{"PATH", "/usr/bin:/bin"}}).code, 0);
        EXPECT_NE(pkg.argText().find(c.mark), std::string::npos) << pkg.argText();
        EXPECT_NE(pkg.log().find(c.logged), std::string::npos) << pkg.log();
    }
}

// A quoted program without a folder is looked for without its quotes: found,
// its 1 stays (and the shipped rules ask for a later reboot, not an abort).
TEST(SeqrunNotFound, QuotedProgramWithARelativeNameKeepsItsOne) {
    SeqrunPackage pkg;
    makeDir(pkg.dir().file("sub"));
    script(pkg.dir(), "t.sh", "exit 1\n");
    script(pkg.dir(), "sub/u.sh", "exit 1\n");
    pkg.argFile(
        section("0   - flag delayed_eq 1 abort_gt 1\n0   - \"t.sh\" 1\n0   - \"sub/u.sh\" -x\n"
                "0   - \"t.sh\"\n0   - \"nosuch.sh\" 1\n"));
    RunResult r = pkg.run({"autonomic", "-d"}, {{"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(r.code, 8);
    EXPECT_NE(pkg.argText().find("1 001 \"t.sh\" 1\n1 001 \"sub/u.sh\" -x\n1 001 \"t.sh\"\n1 666 \"nosuch.sh\" 1\n"),
              std::string::npos)
        << pkg.argText();
}

// An interpreter that cannot be started gives -1, written as "0-1" and judged
// as the unsigned 0xFFFFFFFF.
TEST(SeqrunNotFound, NoInterpreterGivesMinusOne) {
    SeqrunPackage pkg;
    interpreter(pkg, "not a program\n");
    pkg.argFile(section("0   - flag abort_gt 5\n0   - rc.cmd 0\n0   - rc.cmd 0 after\n"));
    RunResult r = pkg.run({"autonomic", "-d"}, {{"COMSPEC", "C:\\cmd.exe"}});
    EXPECT_EQ(r.code, 8);
    EXPECT_NE(pkg.argText().find("1 0-1 rc.cmd 0\n0   - rc.cmd 0 after\n"), std::string::npos) << pkg.argText();
    EXPECT_NE(pkg.log().find("exec command <rc.cmd 0>\n... returned -1, errno 8\n . . . returned -1\n"),
              std::string::npos)
        << pkg.log();
    EXPECT_EQ(pkg.ran(), "");
}

// An interpreter that answers 1 for a program it cannot find, as the Windows
// one may: the probe turns it into 666; a program found keeps its 1.
TEST(SeqrunNotFound, InterpretersOneForAMissingProgramGives666) {
    SeqrunPackage pkg;
    interpreter(pkg, "#!/bin/sh\nexit 1\n");
    pkg.argFile(section("0   - nosuchprogram -x\n0   - rc.cmd 0\n"));
    RunResult r = pkg.run({"autonomic", "-d"}, {{"COMSPEC", "C:\\cmd.exe"}, {"PATH", "/usr/bin:/bin"}});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(pkg.argText().find("1 666 nosuchprogram -x\n1 001 rc.cmd 0\n"), std::string::npos) << pkg.argText();
}

// A program named without its extension is found as the interpreter finds it,
// through PATHEXT (.COM;.EXE;.BAT;.CMD when unset or empty), in the current
// folder and on PATH: its 1 stays 1 (a later reboot), never 666 (an abort).
TEST(SeqrunNotFound, ProgramNamedWithoutItsExtensionKeepsItsOne) {
    struct Case {
        const char* pathext;  // null: unset
        const char* marks;
    } cases[] = {
        {nullptr, "1 001 step1\n1 001 flash -x\n1 001 tool\n1 666 nosuch\n"},
        {"", "1 001 step1\n1 001 flash -x\n1 001 tool\n1 666 nosuch\n"},
        {".bat", "1 001 step1\n1 666 flash -x\n0   - tool\n"},
        {".BAT;.CMD", "1 001 step1\n1 001 flash -x\n1 666 tool\n0   - nosuch\n"},
        {";.cmd;.BAT;.COM", "1 001 step1\n1 001 flash -x\n1 001 tool\n1 666 nosuch\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathext ? c.pathext : "unset");
        SeqrunPackage pkg;
        interpreter(pkg, "#!/bin/sh\nexit 1\n");
        makeDir(pkg.sys().file("tools"));
        pkg.sys().write("tools/step1.bat", "@exit /b 1\n");
        pkg.dir().write("flash.cmd", "@exit /b 1\n");
        pkg.sys().write("tools/tool.com", "x");
        pkg.argFile(
            section("0   - flag delayed_eq 1 abort_gt 1\n0   - step1\n0   - flash -x\n0   - tool\n0   - nosuch\n"));
        std::map<std::string, std::string> env = {{"COMSPEC", "C:\\cmd.exe"}, {"PATH", pkg.sys().file("tools")}};
        if (c.pathext) env["PATHEXT"] = c.pathext;
        EXPECT_EQ(pkg.run({"autonomic", "-d"}, env).code, 8);
        EXPECT_NE(pkg.argText().find(std::string("1 000 flag delayed_eq 1 abort_gt 1\n") + c.marks), std::string::npos)
            << pkg.argText();
    }
}

TEST(SeqrunWinPE, NetAndVorpaktLinesAreNotRun) {
    SeqrunPackage pkg;
    script(pkg.dir(), "net", "echo \"net $*\" >> ran.txt\n");
    script(pkg.dir(), "vorpakt", "echo \"vorpakt $*\" >> ran.txt\n");
    pkg.state(R"({"registry": {"view64": {"HKLM\\SYSTEM\\CurrentControlSet\\Control\\MiniNT": {}}}})");
    pkg.argFile(section("0   - NET stop Other\n0   - vorpakt -x\n0   - net start Nodgard\n0   - net stop nodgard\n"));
    RunResult r = pkg.run({"autonomic"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(pkg.ran(), "net start Nodgard\nnet stop nodgard\n");
    EXPECT_NE(pkg.argText().find("1 000 NET stop Other\n1 000 vorpakt -x\n"), std::string::npos);

    SeqrunPackage plain;  // not Windows PE: every line runs
    script(plain.dir(), "net", "echo \"net $*\" >> ran.txt\n");
    plain.argFile(section("0   - net stop Other\n"));
    plain.run({"autonomic"});
    EXPECT_EQ(plain.ran(), "net stop Other\n");
}

// An omit-list number out of range used to end the program with 1, which the
// engine reads as "delayed": the run now fails.
TEST(SeqrunRules, OmitListNumberOutOfRangeFailsTheRun) {
    for (bool autonomic : {true, false}) {
        SeqrunPackage pkg;
        pkg.argFile(
            section("0   - flag abort_ne 0 omit_ret_codes 3,99999999999;\n0   - rc.cmd 4\n0   - rc.cmd 0 after\n"));
        RunResult r = autonomic ? pkg.run({"autonomic", "-d"})
                                : pkg.run({pkg.dir().path(), pkg.dir().path() + "\\wq.arg"});
        EXPECT_EQ(r.code, 0x03);
        EXPECT_EQ(r.err, "strtoul: Numerical result out of range\n");
        EXPECT_NE(pkg.log().find("ERROR : return code list holds a number out of range\n . . . returned 4\n"
                                 "Current directory $PKG\nSeqrun returns error 0x22030003\n"),
                  std::string::npos)
            << pkg.log();
        EXPECT_EQ(pkg.ran(), "rc.cmd 4\n");
    }
}

// "pspmode" after a folder: the run takes place in the program's own folder.
TEST(SeqrunFolders, PspModeRunsInProgramFolder) {
    SeqrunPackage pkg;
    pkg.argFile(section("0   - rc.cmd 0 psp\n"));
    std::string argv0 = pkg.dir().path() + "\\Seqrun.exe";
    RunResult r = runProgram("/bin/bash",
                             {"-c", "exec -a \"$0\" \"$@\"", argv0, binDir() + "/Seqrun", pkg.sys().path(), "pspmode"},
                             pkg.sys().path(), {{"TARNIX_WINSIM", pkg.sys().file("winsim.json")}});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(pkg.ran(), "rc.cmd 0 psp\n");
}

std::string codePage(const char* page) { return std::string(R"({"system": {"codePage": )") + page + "}}"; }

// An argument holding a character the code page lacks is refused, never taken
// for a look-alike or left as a name that finds no folder (which would run the
// job of the folder Seqrun started in). The external value is refused in the
// log, as its other refusals are; a character the code page holds goes in.
TEST(SeqrunCodePage, ArgumentsOutsideTheCodePage) {
    struct Case {
        const char* page;
        std::vector<std::string> args;
        int code;
        const char* err;
        const char* ranStart;   // in the folder Seqrun started in
        const char* ranFolder;  // in the folder "Ω-pkg" or "é-pkg"
        const char* logged;     // the start folder's log, from "ERROR" on
    } cases[] = {
        {"1252", {"Ω-pkg", "./wq.arg"}, 3, "Seqrun: argument 1 holds a character outside the code page\n", "", "", ""},
        {"65001", {"Ω-pkg", "./wq.arg"}, 0, "", "", "rc.cmd 0 own\n", ""},
        {"1252", {"é-pkg", "./wq.arg"}, 0, "", "", "rc.cmd 0 own\n", ""},
        {"1252", {".", "Ω.arg"}, 3, "Seqrun: argument 2 holds a character outside the code page\n", "", "", ""},
        {"1252",
         {"autonomic", "-d", "-n", "Ω"},
         3,
         "Seqrun: argument 4 holds a character outside the code page\n",
         "",
         "",
         ""},
        {"1252",
         {"autonomic", "-d", "-external-variable", "Ωmega"},
         3,
         "",
         "",
         "",
         "ERROR : external variable refused, it holds a character outside the code page\n"
         "Seqrun returns error 0x22030003\n"},
        // The value is the last of four to eight arguments; without -d there is no log.
        {"1252", {"autonomic", "-external-variable", "Ωmega"}, 3, "", "", "", ""},
        {"1252",
         {"autonomic", "-d", "-n", "-update", "-force", "-external-variable", "Ωmega"},
         3,
         "",
         "",
         "",
         "ERROR : external variable refused, it holds a character outside the code page\n"
         "Seqrun returns error 0x22030003\n"},
        {"1252", {"autonomic", "-d", "-external-variable", "café"}, 0, "", "rc.cmd 0 start [café]\n", "", ""},
        {"65001", {"autonomic", "-d", "-external-variable", "Ωmega"}, 0, "", "rc.cmd 0 start [Ωmega]\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.args[0] + " " + c.args.back());
        SeqrunPackage pkg;
        pkg.state(codePage(c.page));
        pkg.argFile(section("0   - rc.cmd 0 start [!{EXTVAR}]\n"));
        const std::string folder = c.args[0] == "é-pkg" ? "é-pkg" : "Ω-pkg";
        makeDir(pkg.dir().file(folder));
        script(pkg.dir(), folder + "/rc.cmd", "echo \"rc.cmd $*\" >> ran.txt\n");
        pkg.argFile(section("0   - rc.cmd 0 own\n"), folder + "/wq.arg");
        RunResult r = pkg.run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(pkg.ran(), c.ranStart);
        EXPECT_EQ(pkg.dir().exists(folder + "/ran.txt") ? pkg.dir().read(folder + "/ran.txt") : "", c.ranFolder);
        std::string log = pkg.dir().exists("Seqrun.log") ? pkg.log() : "";
        EXPECT_EQ(log.find("ERROR") == std::string::npos ? "" : log.substr(log.find("ERROR")), c.logged);
    }
}

// The program's own folder, the folder it starts in and the temporary folder
// are the system's wide paths: one the code page cannot say (the simulation
// gives no short names) fails the run where the program would otherwise work
// in a folder that is not the one meant. A run folder is then made nowhere,
// and the sweep does not work in the folder either.
TEST(SeqrunCodePage, FoldersOutsideTheCodePage) {
    struct Case {
        const char* page;
        const char* where;  // which folder is "Ω"
        int code;
        const char* err;
        const char* logged;  // in the package folder's log ("": none written)
        bool staleStays;
    } cases[] = {
        {"1252", "program", 3, "Seqrun: argument 0 holds a character outside the code page\n", "", true},
        {"65001", "program", 0, "", " . . . returned 0\n", true},
        {"1252", "start", 3, "", "", true},
        {"65001", "start", 0, "", " . . . returned 0\n", true},
        {"1252", "temp", 3, "",
         "ERROR 1113 creating run folder\nCurrent directory $PKG\nSeqrun returns error 0x22030003\n", true},
        {"65001", "temp", 0, "", " . . . returned 0\n", false},
    };
    std::ifstream in(binDir() + "/Seqrun", std::ios::binary);
    const std::string seqrun((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.where);
        const std::string where = c.where;
        SeqrunPackage pkg;
        pkg.state(codePage(c.page));
        pkg.argFile(section("0   - rc.cmd 0\n"));
        const std::string omega = pkg.sys().file("Ω");
        makeDir(omega);
        // A run folder left by a run that is gone, in the temporary folder.
        makeDir(omega + "/Seqrun.aB3dE9");
        pkg.sys().write("Ω/Seqrun.aB3dE9/.Seqrun.run", "");
        std::string program = binDir() + "/Seqrun";
        if (where == "program") {
            program = omega + "/Seqrun";
            pkg.sys().write("Ω/Seqrun", seqrun);
            chmod(program.c_str(), 0755);
        }
        std::vector<std::string> args = {pkg.dir().path(), where == "temp" ? "wq.arg" : pkg.dir().path() + "/wq.arg"};
        std::map<std::string, std::string> env = {{"TARNIX_WINSIM", pkg.sys().file("winsim.json")},
                                                  {"TARNIX_WINROOT", pkg.sys().path()},
                                                  {"TARNIX_CLOCK", "1800000000"},
                                                  {"TMPDIR", where == "temp" ? omega : pkg.sys().path()}};
        RunResult r = runProgram(program, args, where == "start" ? omega : pkg.dir().path(), env);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err);
        const std::string log = pkg.log();
        if (*c.logged) EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else EXPECT_EQ(log, "");
        EXPECT_EQ(pkg.sys().exists("Ω/Seqrun.aB3dE9"), c.staleStays);
    }
}

}  // namespace

}  // namespace package_e2e_test
