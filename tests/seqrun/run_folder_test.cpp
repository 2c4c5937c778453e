// The run folder of an argument file named without a folder: an ending signal
// between commands removes what Seqrun copied into it (and the folder, unless
// the commands left files there), and the next run sweeps the folders of runs
// that could not clean up (a SIGKILL) or that a command still used, never
// touching what is not such a folder.
#include "tests/seqrun/seqrun_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <chrono>
#include <cstring>
#include <thread>

namespace run_folder_test {

namespace {

void makeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path; }

void writeFile(const std::string& path, const std::string& data) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

bool present(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Every name in a folder, dot files included, sorted.
std::vector<std::string> listAll(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    while (struct dirent* e = d ? readdir(d) : nullptr)
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

// A package folder with fw\rc.cmd and fw\data.bin, and a temporary folder for
// the run folders.
struct Job : SeqrunPackage {
    TempDir tmp;
    Job() {
        mkdir(dir().file("fw").c_str(), 0755);
        dir().write("fw/rc.cmd", "#!/bin/sh\nexit ${1:-0}\n");
        chmod(dir().file("fw/rc.cmd").c_str(), 0755);
        dir().write("fw/data.bin", "data");
    }
    void lines(const std::string& text, const std::string& name = "wq.arg") const {
        argFile("[Runtime]\nFWPATH=fw\n[Commands]\n" + text + "[Manager]\n", name);
    }
    RunResult runFile(const std::string& name = "wq.arg") const {
        return run({dir().path(), name}, {{"TMPDIR", tmp.path()}});
    }
    // Starts a run whose last line waits; returns once that line runs (or once
    // the file `ready` is made, with the settings `env`).
    pid_t start(const std::map<std::string, std::string>& env = {}, std::string ready = "") const {
        if (ready.empty()) ready = sys().file("ready");
        unlink(ready.c_str());
        pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (chdir(dir().path().c_str()) != 0) _exit(126);
            setenv("TMPDIR", tmp.path().c_str(), 1);
            setenv("TARNIX_WINSIM", sys().file("winsim.json").c_str(), 1);
            for (const auto& e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
            const std::string prog = binDir() + "/Seqrun";
            execl(prog.c_str(), prog.c_str(), dir().path().c_str(), "wq.arg", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 1000 && !present(ready); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(present(ready));
        return pid;
    }
    // The line that waits: it says it runs, then sleeps until its group is ended.
    std::string waitingLine() const { return "0   - touch " + sys().file("ready") + "; exec sleep 60\n"; }
};

// Sends `sig` to the run and returns how it ended; the waiting line goes too.
int endWith(pid_t pid, int sig) {
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    killpg(pid, SIGKILL);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

// Waits until no command of a killed run holds its folder's mark any more
// (the signal that ends them is delivered, their descriptors closed).
void waitForCommands(const std::string& runFolder) {
    int mark = open((runFolder + "/.Seqrun.run").c_str(), O_RDONLY);
    for (int i = 0; mark >= 0 && i < 500 && flock(mark, LOCK_EX | LOCK_NB) != 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (mark >= 0) close(mark);
}

// An ending signal while a command runs leaves the copies and the mark: the
// command may still read them, and holds the mark until it ends. The next run
// after it sweeps the folder, and says once where a folder that the commands'
// files keep is.
TEST(SeqrunRunFolder, AnEndingSignalDuringACommandLeavesTheFolderToTheSweep) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        for (bool made : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (made ? ", a file made" : ""));
            Job job;
            job.lines((made ? "0   - echo made > made.txt\n" : "") + job.waitingLine() + "0   - rc.cmd 0 after\n");
            pid_t pid = job.start();
            Names folders = listAll(job.tmp.path());
            ASSERT_EQ(folders.size(), 1u);
            const std::string runFolder = job.tmp.file(folders[0]);
            EXPECT_EQ(endWith(pid, sig), sig);  // ended as the signal ends a program
            waitForCommands(runFolder);
            EXPECT_EQ(listAll(runFolder), made ? (Names{".Seqrun.run", "data.bin", "made.txt", "rc.cmd"})
                                               : (Names{".Seqrun.run", "data.bin", "rc.cmd"}));
            EXPECT_EQ(job.dir().read("fw/data.bin"), "data");
            const std::string log = job.log();
            EXPECT_EQ(log.substr(log.rfind("exec command")), "exec command <touch $SYS/ready; exec sleep 60>\n") << log;
            EXPECT_NE(job.argText().find("1   - touch"), std::string::npos) << job.argText();
            EXPECT_NE(job.argText().find("0   - rc.cmd 0 after"), std::string::npos) << job.argText();

            job.lines("0   - rc.cmd 0\n", "next.arg");
            RunResult r = job.runFile("next.arg");
            EXPECT_EQ(r.code, 0);
            std::string next = job.log();
            next = next.substr(next.rfind("Open argument file next.arg"));
            const std::string said = "folder " + runFolder + " kept: the commands left files in it\n";
            EXPECT_EQ(next.substr(0, next.find("basic parameters:")),
                      "Open argument file next.arg\n" + (made ? said : "delete folder " + runFolder + " returns 0\n"));
            EXPECT_EQ(listAll(job.tmp.path()), made ? Names{folders[0]} : Names{});
            if (made) {
                EXPECT_EQ(listAll(runFolder), Names{"made.txt"});
            }
            job.lines("0   - rc.cmd 0\n", "third.arg");
            job.runFile("third.arg");
            std::string third = job.log();
            EXPECT_EQ(third.substr(third.rfind("Open argument file third.arg")).find(said), std::string::npos);
        }
    }
}

// An ending signal while a package file is copied (no command runs) removes
// the part copied, what was copied before, the mark and the folder. A run
// killed there leaves them to the next run's sweep, the part copied included.
TEST(SeqrunRunFolder, ASignalDuringTheCopyLeavesNoFolderForGood) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        Job job;
        job.dir().write("fw/rc.cmd", "#!/bin/sh\nexit 0\n");  // copied first
        job.dir().write("fw/zz.bin", "held");
        job.lines("0   - rc.cmd 0\n");
        const std::string marker = job.sys().file("held");
        pid_t pid = job.start({{"LD_PRELOAD", TARNIX_WRITE_HOLD},
                               {"WRITE_HOLD_FILE", "zz.bin"},
                               {"WRITE_HOLD_AT", "create"},
                               {"WRITE_HOLD_MARKER", marker}},
                              marker);
        Names folders = listAll(job.tmp.path());
        ASSERT_EQ(folders.size(), 1u);
        const std::string runFolder = job.tmp.file(folders[0]);
        Names during = listAll(runFolder);
        ASSERT_EQ(during.size(), 5u) << during.size();  // the mark, data.bin, rc.cmd, zz.bin and its part
        EXPECT_EQ(during[4].compare(0, 11, "zz.bin.tmp."), 0) << during[4];
        // The writer holds the signal until its file is whole.
        kill(pid, sig);
        unlink(marker.c_str());
        EXPECT_EQ(endWith(pid, sig), sig);
        if (sig != SIGKILL) {
            EXPECT_EQ(listAll(job.tmp.path()), Names{});
            continue;
        }
        EXPECT_EQ(listAll(runFolder).size(), 5u);
        job.lines("0   - rc.cmd 0\n", "next.arg");
        EXPECT_EQ(job.runFile("next.arg").code, 0);
        EXPECT_NE(job.log().find("Open argument file next.arg\ndelete folder " + runFolder + " returns 0\n"),
                  std::string::npos)
            << job.log();
        EXPECT_EQ(listAll(job.tmp.path()), Names{});
    }
}

// A signal that was ignored when Seqrun started stays ignored.
TEST(SeqrunRunFolder, AnIgnoredSignalStaysIgnored) {
    Job job;
    job.lines("0   - kill -HUP $PPID; echo seen > " + job.sys().file("seen") + "\n");
    signal(SIGHUP, SIG_IGN);
    RunResult r = job.runFile();
    signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(job.sys().read("seen"), "seen\n");
    EXPECT_EQ(listAll(job.tmp.path()), Names{});
}

// A run that could not clean up (SIGKILL) is swept by the next run that makes
// a run folder: the copies and the mark go, then the folder unless the
// commands left files in it.
TEST(SeqrunRunFolder, AFolderLeftByAKilledRunIsSweptByTheNextRun) {
    for (bool made : {false, true}) {
        SCOPED_TRACE(made ? "a file made" : "nothing made");
        Job job;
        job.lines((made ? "0   - echo made > made.txt\n" : "") + job.waitingLine());
        pid_t pid = job.start();
        Names folders = listAll(job.tmp.path());
        ASSERT_EQ(folders.size(), 1u);
        const std::string runFolder = job.tmp.file(folders[0]);
        EXPECT_EQ(endWith(pid, SIGKILL), SIGKILL);
        waitForCommands(runFolder);
        EXPECT_EQ(listAll(runFolder), made ? (Names{".Seqrun.run", "data.bin", "made.txt", "rc.cmd"})
                                           : (Names{".Seqrun.run", "data.bin", "rc.cmd"}));

        job.lines("0   - rc.cmd 0\n", "next.arg");
        RunResult r = job.runFile("next.arg");
        EXPECT_EQ(r.code, 0);
        std::string log = job.log();
        log = log.substr(log.rfind("Open argument file next.arg"));
        EXPECT_EQ(log.substr(0, log.find("basic parameters:")),
                  "Open argument file next.arg\n" +
                      (made ? "folder " + runFolder + " kept: the commands left files in it\n"
                            : "delete folder " + runFolder + " returns 0\n"))
            << log;
        if (made) {
            EXPECT_EQ(listAll(runFolder), Names{"made.txt"});
        } else {
            EXPECT_FALSE(present(runFolder));
        }
        EXPECT_EQ(listAll(job.tmp.path()), made ? Names{folders[0]} : Names{});
    }
}

// A command that outlives a killed run holds the run's mark: the next run's
// sweep leaves the folder and the package files it reads alone until it ends.
TEST(SeqrunRunFolder, AFolderACommandStillUsesIsNotSwept) {
    Job job;
    job.lines(job.waitingLine());
    pid_t pid = job.start();
    Names folders = listAll(job.tmp.path());
    ASSERT_EQ(folders.size(), 1u);
    const std::string runFolder = job.tmp.file(folders[0]);
    kill(pid, SIGKILL);  // the run only: its command goes on
    waitpid(pid, nullptr, 0);
    job.lines("0   - rc.cmd 0\n", "next.arg");
    EXPECT_EQ(job.runFile("next.arg").code, 0);
    killpg(pid, SIGKILL);
    std::string log = job.log();
    log = log.substr(log.rfind("Open argument file next.arg"));
    EXPECT_EQ(log.substr(0, log.find("basic parameters:")), "Open argument file next.arg\n") << log;
    EXPECT_EQ(listAll(runFolder), (Names{".Seqrun.run", "data.bin", "rc.cmd"}));
    // Once the command is gone, the folder is swept.
    waitForCommands(runFolder);
    job.lines("0   - rc.cmd 0\n", "third.arg");
    EXPECT_EQ(job.runFile("third.arg").code, 0);
    EXPECT_FALSE(present(runFolder));
}

// A run folder put away while a command runs, and a link or another folder put
// at its name (as another user may, in a temporary folder open to all that is
// not sticky): the end of the run removes what it copied from the folder it
// made, wherever it is now, and neither removes nor marks anything at its name.
TEST(SeqrunRunFolder, AFolderSwappedDuringACommandTakesNothingAtItsName) {
    struct Case {
        const char* what;
        const char* swap;  // a command run in the run folder; $d is that folder
    };
    const Case cases[] = {
        {"a link", "ln -s \"$v\" \"$d\""},
        {"another folder", "mkdir \"$d\" && cp \"$v\"/* \"$d\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job;
        TempDir victim;
        victim.write("data.bin", "kept");
        victim.write("rc.cmd", "kept");
        job.lines(std::string("0   - d=$(pwd -P); v=") + victim.path() + "; mv \"$d\" \"$d.away\" && " + c.swap + "\n" +
                  "0   - rc.cmd 0\n");
        RunResult r = job.runFile();
        EXPECT_EQ(r.code, 0);
        Names folders = listAll(job.tmp.path());
        ASSERT_EQ(folders.size(), 2u);
        const std::string runFolder = job.tmp.file(folders[0]);
        EXPECT_EQ(folders[1], folders[0] + ".away");
        EXPECT_EQ(victim.read("data.bin"), "kept");
        EXPECT_EQ(victim.read("rc.cmd"), "kept");
        EXPECT_EQ(listAll(victim.path()), (Names{"data.bin", "rc.cmd"}));
        EXPECT_EQ(listAll(runFolder), (Names{"data.bin", "rc.cmd"}));  // the link's target, or the other folder
        // The folder made keeps only its mark, for the next sweep.
        EXPECT_EQ(listAll(runFolder + ".away"), Names{".Seqrun.run"});
        EXPECT_EQ(job.tmp.read(folders[1] + "/.Seqrun.run"), "");
        EXPECT_NE(job.log().find("delete folder " + runFolder + " returns 2\n"), std::string::npos) << job.log();
    }
}

// A package file named like the run folder's mark is passed over: the mark
// keeps the list of what the run copied, and a killed run is swept by it.
// The same holds for the name the mark has before it takes its own.
TEST(SeqrunRunFolder, APackageFileNeverTakesTheMarksPlace) {
    for (const char* own : {".Seqrun.run", ".Seqrun.new"}) {
        SCOPED_TRACE(own);
        Job job;
        writeFile(job.dir().file(std::string("fw/") + own), std::string("made.txt\0", 9));
        job.lines("0   - echo made > made.txt\n" + job.waitingLine());
        pid_t pid = job.start();
        Names folders = listAll(job.tmp.path());
        ASSERT_EQ(folders.size(), 1u);
        const std::string runFolder = job.tmp.file(folders[0]);
        std::string mark = job.tmp.read(folders[0] + "/.Seqrun.run");
        EXPECT_TRUE(mark == std::string("data.bin\0rc.cmd\0", 16) || mark == std::string("rc.cmd\0data.bin\0", 16))
            << mark;
        EXPECT_EQ(listAll(runFolder), (Names{".Seqrun.run", "data.bin", "made.txt", "rc.cmd"}));
        EXPECT_EQ(endWith(pid, SIGKILL), SIGKILL);
        waitForCommands(runFolder);
        EXPECT_NE(job.log().find(std::string("NumberOfFiles : 3\nfile ") + own +
                                 " passed over: the run folder's own name\n"),
                  std::string::npos)
            << job.log();
        job.lines("0   - rc.cmd 0\n", "next.arg");
        EXPECT_EQ(job.runFile("next.arg").code, 0);
        EXPECT_EQ(listAll(runFolder), Names{"made.txt"});
        EXPECT_EQ(job.dir().read(std::string("fw/") + own), std::string("made.txt\0", 9));
    }
}

// The sweep takes only the same user's folders of the run folders' name whose
// mark (a regular file, not a link) can be locked, never follows a link, and
// removes only the plain names the mark lists.
TEST(SeqrunRunFolder, TheSweepLeavesAloneWhatIsNotALeftRunFolder) {
    Job job;
    const std::string t = job.tmp.path();
    const std::string list = std::string("data.bin\0", 9);
    auto folder = [&](const std::string& name, const std::string& marked) {
        makeDir(t + "/" + name);
        writeFile(t + "/" + name + "/data.bin", "kept");
        if (!marked.empty()) writeFile(t + "/" + name + "/.Seqrun.run", marked);
    };
    folder("Seqrun.nomark", "");      // no mark: not a run's, or kept already
    folder("Seqrun.locked", list);    // its run still holds it
    folder("Seqrun.sevenxx7", list);  // not a run folder's name
    folder("Seqrun.ab-def", list);    // nor this
    folder("Other.abcdef", list);     // nor this
    folder("target", list);           // reached only through a link
    ASSERT_EQ(symlink((t + "/target").c_str(), (t + "/Seqrun.linked").c_str()), 0);
    folder("Seqrun.fifoed", "");  // a FIFO as its mark: not waited on
    ASSERT_EQ(mkfifo((t + "/Seqrun.fifoed/.Seqrun.run").c_str(), 0600), 0);
    folder("Seqrun.lnmark", "");  // a link as its mark
    writeFile(t + "/mark", list);
    ASSERT_EQ(symlink((t + "/mark").c_str(), (t + "/Seqrun.lnmark/.Seqrun.run").c_str()), 0);
    int held = open((t + "/Seqrun.locked/.Seqrun.run").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // A left folder whose mark names what is no plain file name in it, and ends
    // with a name cut short.
    makeDir(t + "/Seqrun.listed");
    const std::string l = t + "/Seqrun.listed/";
    writeFile(l + "data.bin", "copied");
    writeFile(t + "/victim", "outside");
    makeDir(l + "sub");
    writeFile(l + "sub/x", "in a folder");
    writeFile(l + "tail", "named without its end");
    ASSERT_EQ(symlink((t + "/victim").c_str(), (l + "link").c_str()), 0);
    writeFile(l + ".Seqrun.run", std::string("data.bin\0../victim\0sub\0sub/x\0link\0.\0tail", 40));
    // What the file writer left of a listed copy (also in the short form of a long
    // name) goes; a part its writer still holds stays, as does one of a name not listed.
    for (const char* part :
         {"data.bin.tmp.4242.0badf00d", ".tmp.4243.0badf00d", "tail.tmp.4244.0badf00d", "data.bin.tmp.4245.0badf00d"})
        writeFile(l + part, "part");
    int writer = open((l + "data.bin.tmp.4245.0badf00d").c_str(), O_RDONLY);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    Names others;
    if (geteuid() == 0) {  // another user's folder, and another user's mark in a folder of ours
        folder("Seqrun.others", list);
        ASSERT_EQ(chown((t + "/Seqrun.others").c_str(), 65534, 65534), 0);
        folder("Seqrun.hismrk", list);
        ASSERT_EQ(chown((t + "/Seqrun.hismrk/.Seqrun.run").c_str(), 65534, 65534), 0);
        others = {"Seqrun.hismrk", "Seqrun.others"};
    }
    const Names before = listAll(t);

    job.lines("0   - rc.cmd 0\n");
    RunResult r = job.runFile();
    close(held);
    close(writer);
    EXPECT_EQ(r.code, 0);
    std::string log = job.log();
    EXPECT_EQ(log.substr(log.find("Open argument file"),
                         log.find("basic parameters:") - log.find("Open argument file")),
              "Open argument file wq.arg\nfolder " + t + "/Seqrun.listed kept: the commands left files in it\n")
        << log;
    EXPECT_EQ(listAll(t), before);
    for (const char* name : {"Seqrun.nomark", "Seqrun.locked", "Seqrun.sevenxx7", "Seqrun.ab-def", "Other.abcdef",
                             "target", "Seqrun.fifoed", "Seqrun.lnmark"}) {
        EXPECT_EQ(job.tmp.read(std::string(name) + "/data.bin"), "kept") << name;
    }
    for (const std::string& name : others) EXPECT_EQ(job.tmp.read(name + "/data.bin"), "kept") << name;
    EXPECT_EQ(listAll(t + "/Seqrun.locked"), (Names{".Seqrun.run", "data.bin"}));
    EXPECT_EQ(job.tmp.read("mark"), list);
    EXPECT_EQ(listAll(t + "/Seqrun.listed"),
              (Names{"data.bin.tmp.4245.0badf00d", "sub", "tail", "tail.tmp.4244.0badf00d"}));
    EXPECT_EQ(job.tmp.read("Seqrun.listed/sub/x"), "in a folder");
    EXPECT_EQ(job.tmp.read("victim"), "outside");
}

// A sweep of many left folders reaches every one of them, even with few
// descriptors to spare: it holds no folder or mark open once it is done with it.
TEST(SeqrunRunFolder, EveryLeftFolderIsSweptWithFewDescriptors) {
    Job job;
    const int kLeft = 40;
    std::string expected;
    for (int i = 0; i < kLeft; i++) {
        char name[32];
        snprintf(name, sizeof name, "Seqrun.left%02d", i);
        const std::string f = job.tmp.file(name);
        makeDir(f);
        writeFile(f + "/data.bin", "copied");
        writeFile(f + "/.Seqrun.run", std::string("data.bin\0", 9));
    }
    job.lines("0   - rc.cmd 0\n");
    // 32 descriptors: fewer than the left folders and their marks.
    RunResult r = runProgram(
        "/bin/sh", {"-c", "ulimit -n 32 && exec \"$0\" \"$@\"", binDir() + "/Seqrun", job.dir().path(), "wq.arg"},
        job.dir().path(), {{"TMPDIR", job.tmp.path()}, {"TARNIX_WINSIM", job.sys().file("winsim.json")}});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(listAll(job.tmp.path()), Names{});
    const std::string log = job.log();
    size_t swept = 0;
    for (size_t at = log.find("delete folder " + job.tmp.path() + "/Seqrun.left"); at != std::string::npos;
         at = log.find("delete folder " + job.tmp.path() + "/Seqrun.left", at + 1))
        swept++;
    EXPECT_EQ(swept, size_t(kLeft)) << log;
}

}  // namespace

}  // namespace run_folder_test

namespace run_folder_test {

// Under a double-byte code page (932) the second byte of a character may be a
// backslash's, which separates nothing: an argument file named 表.arg (0x95
// 0x5C) holds no folder, so the run gets a folder of its own, the package files
// land there under their own names and the command sees them.
TEST(SeqrunRunFolder, ADoubleByteCharacterEndingInABackslashSeparatesNothing) {
    Job job;
    job.state(R"({"system": {"codePage": 932}})");
    const std::string name = "\x95\x5C.arg";
    job.lines("0   - test -f data.bin && touch " + job.sys().file("seen") + "\n", name);
    RunResult r = job.runFile(name);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(job.argText(name).find("1 000 test -f data.bin"), std::string::npos) << job.argText(name);
    EXPECT_TRUE(job.sys().exists("seen"));
    EXPECT_EQ(listAll(job.dir().path()), (Names{"Seqrun.log", "fw", "rc.cmd", name}));
    EXPECT_NE(job.log().find("ExecPath : " + job.tmp.path() + "/Seqrun."), std::string::npos) << job.log();
    // Under a code page of single bytes the same bytes are two characters, the
    // second a backslash: the name is ".arg" in the folder 0x95.
    Job other;
    other.state(R"({"system": {"codePage": 65001}})");
    other.lines("0   - test -f data.bin\n", name);
    other.runFile(name);
    EXPECT_NE(other.log().find("Open argument file " + name + "\nopen returned error 2\n"), std::string::npos)
        << other.log();
}

}  // namespace run_folder_test
