// The state file on disk: a change that cannot be saved is refused and kept
// nowhere, the files are private, and no temporary copy outlives its writer.
#include <gtest/gtest.h>

#include "tests/e2e/file_size_limit.h"
#include "tests/e2e/run_as_nobody.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/SimCore.h"
#include "sim/SimState.h"
#include "tests/sim/sim_fixture.h"

namespace sim_state_file_test {
// While set, the path whose openings for reading, never through a link, fail (as
// the simulator opens a state it has just saved, to watch it), and how many did.
const char* g_failReopen = nullptr;
int g_failedReopens = 0;
}  // namespace sim_state_file_test

// Every open of this test program, the simulator's among them, comes here first.
extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
    va_end(args);
    const char* failing = sim_state_file_test::g_failReopen;
    if (failing && strcmp(path, failing) == 0 && (flags & O_ACCMODE) == O_RDONLY && (flags & O_NOFOLLOW)) {
        ++sim_state_file_test::g_failedReopens;
        errno = EMFILE;
        return -1;
    }
    static const auto next = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
    return next(path, flags, mode);
}

namespace sim_state_file_test {
namespace {

// Sets the controller's rebuild rate to mailbox word 0 and answers 0x5A in the
// mailbox word 1 (which a refused request must give back as it was).
int setRate(sim::Request& rq) {
    rq.controller()["properties"]["rebuildRate"] = rq.mbox[0];
    rq.mbox[1] = 0x5A;
    rq.markDirty();
    return sim::kStOk;
}
SIM_DCMD(0x7F000011, setRate);

// Answers the rebuild rate in the first data word.
int getRate(sim::Request& rq) {
    rq.put32(0, rq.controller()["properties"].value("rebuildRate", 0u));
    return sim::kStOk;
}
SIM_DCMD(0x7F000012, getRate);

constexpr uint32_t kCtrl = 0x100;
constexpr int kStIoFailed = 0x2E;

class SimStateFile : public SimDir {
protected:
    // Why quarnsim cannot be run as nobody here ("" when it can): the folder the
    // test's folder is made in counts too, which the test opens to nobody itself.
    static std::string whyNotAsNobody(const std::string& dir) {
        return whyNobodyCannotRun({QUARNSIM_PATH, dir.substr(0, dir.find_last_of('/'))});
    }
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::set<std::string> names() {
        std::set<std::string> out;
        DIR* d = opendir(dir_.c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.insert(e->d_name);
        closedir(d);
        return out;
    }
    int setRateTo(uint32_t rate, uint32_t* mbox1 = nullptr) {
        sim::DcmdBlock blk;
        int status = dcmd(kCtrl, 0x7F000011, nullptr, 0, 0, blk, rate, 7);
        if (mbox1) *mbox1 = blk.mbox[1];
        return status;
    }
    uint32_t rate() {
        uint32_t r = 0;
        EXPECT_EQ(dcmd(kCtrl, 0x7F000012, &r, sizeof r), 0);
        return r;
    }
    mode_t mode(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    struct Ran {
        std::string err;
        int code;
    };
    // Runs quarnsim on the state `path` with `env` ("NAME=VALUE" words) under a
    // timeout, so that a run that waits fails the test instead of hanging it.
    Ran runQuarnsim(const std::string& path, const std::string& args, const std::string& env = "") {
        std::string cmd = env + " QUARNLIB_SIM_STATE='" + path + "' timeout -s KILL 20 '" QUARNSIM_PATH "' " + args +
                          " 2>&1 >/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return {"", -1};
        Ran r;
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) r.err.append(buf, n);
        int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    // The library's answer to a controller count on the state `path`, asked in a
    // child that a wait ends.
    int countOn(const std::string& path) {
        pid_t child = fork();
        if (child == 0) {
            alarm(20);
            setenv("QUARNLIB_SIM_STATE", path.c_str(), 1);
            uint8_t reply[68] = {};
            _exit(request(0, 3, 0, reply, sizeof reply) == 0x8004 ? 0x84 : 0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status) == 0x84 ? 0x8004 : 0;
    }
};

TEST_F(SimStateFile, AChangeThatCannotBeSavedIsRefusedAndKeptNowhere) {
    ASSERT_EQ(quarnsim("init"), 0);
    ASSERT_EQ(setRateTo(20), 0);
    const std::string before = read(state_);
    {
        FileSizeLimit full(before.size() / 2);
        // Twice: on the process's copy, then on the file read again.
        for (uint32_t r : {41u, 42u}) {
            uint32_t mbox1 = 0;
            EXPECT_EQ(setRateTo(r, &mbox1), kStIoFailed);
            EXPECT_EQ(mbox1, 7u);
        }
        // Reads answer, from the state as it was.
        EXPECT_EQ(rate(), 20u);
    }
    EXPECT_EQ(read(state_), before);
    EXPECT_EQ(names(), (std::set<std::string>{"state.json", "state.json.lock"}));
    EXPECT_EQ(rate(), 20u);
    ASSERT_EQ(setRateTo(43), 0);
    EXPECT_EQ(sim::readStateFile(state_)["controllers"][0]["properties"]["rebuildRate"], 43);
    // The control program reports it with its own exit status.
    const std::string saved = read(state_);
    {
        FileSizeLimit full(saved.size() / 2);
        EXPECT_EQ(quarnsim("clock +60"), 2);
    }
    EXPECT_EQ(read(state_), saved);
    EXPECT_EQ(names(), (std::set<std::string>{"state.json", "state.json.lock"}));
}

TEST_F(SimStateFile, StateAndLockArePrivateWhateverTheUmask) {
    for (mode_t mask : {022, 077, 002, 0277}) {
        SCOPED_TRACE(mask);
        const std::string path = dir_ + "/umask" + std::to_string(mask) + ".json";
        setenv("QUARNLIB_SIM_STATE", path.c_str(), 1);
        mode_t old = umask(mask);
        EXPECT_EQ(setRateTo(mask), 0);  // created from the default system
        EXPECT_EQ(setRateTo(mask + 1), 0);
        umask(old);
        EXPECT_EQ(mode(path), 0600u);
        EXPECT_EQ(mode(path + ".lock"), 0600u);
    }
    // Files an earlier version left readable by all are private after the next change.
    const std::string path = dir_ + "/older.json";
    ASSERT_EQ(quarnsim("init"), 0);
    std::ofstream(path) << read(state_);
    std::ofstream(path + ".lock").flush();
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(chmod((path + ".lock").c_str(), 0644), 0);
    setenv("QUARNLIB_SIM_STATE", path.c_str(), 1);
    EXPECT_EQ(setRateTo(5), 0);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(path + ".lock"), 0600u);
    setenv("QUARNLIB_SIM_STATE", state_.c_str(), 1);
}

// A save runs under the lock, so no other save is between making its copy and
// renaming it: every copy left beside the state goes at the next save, whatever
// process id it names (a writer killed in another pid namespace names an id that
// a live process has here). A save made its copies private, of one name and its
// user's own: a file of such a name that is not stays.
TEST_F(SimStateFile, LeftoverCopiesGoAtTheNextSaveWhateverProcessTheyName) {
    ASSERT_EQ(quarnsim("init"), 0);
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string g = std::to_string(gone), me = std::to_string(getpid());
    struct Case {
        std::string name;
        bool stays;
        mode_t mode = 0600;
        const char* other = "";  // "second name", or "nobody's"
    } cases[] = {
        {"state.json.tmp." + g + ".aB3xZ9", false},   // its writer was killed
        {"state.json.tmp." + me + ".aB3xZ9", false},  // the id is a live process's
        {"state.json.tmp.1.aB3xZ9", false},
        {"state.json.tmp.2.aB3xZ9", true, 0640},  // others may read it: no save's
        {"state.json.tmp.3.aB3xZ9", true, 0600, "second name"},
        {"state.json.tmp.4.aB3xZ9", true, 0600, "nobody's"},
        {"state.json.tmp." + me + ".0badf00d", false},       // the writer's own form, held by none
        {"state.json.tmp." + me + ".0badcafe", true, 0640},  // ... but others may read it: not the writer's
        {"state.json.tmp.backup", true},                     // a user's copies, whatever the suffix
        {"state.json.tmp.before", true},
        {"state.json.tmp.Qw12Er", true},
        {"state.json.tmp.x." + g + ".aB3xZ9", true},
        {"state.json.tmp." + g + ".aB3xZ9.bak", true},
        {"state.json.tmp." + g, true},
        {"other.json.tmp." + g + ".aB3xZ9", true},  // another state's
        {"state.json.tmpl", true},
    };
    int extra = 0;  // names more or fewer than the rows
    for (const Case& c : cases) {
        const std::string path = dir_ + "/" + c.name, other = c.other;
        std::ofstream(path) << "{}";
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        if (other == "second name") {
            ASSERT_EQ(link(path.c_str(), (dir_ + "/also").c_str()), 0);
            ++extra;
        }
        // Root gives it to another user; else the row stands for nothing here.
        if (other == "nobody's" && (geteuid() != 0 || chown(path.c_str(), 65534, 65534) != 0)) unlink(path.c_str());
        if (other == "nobody's" && geteuid() != 0) --extra;
    }
    const std::string folder = "state.json.tmp." + g + ".Zz99Yy";
    ASSERT_EQ(mkdir((dir_ + "/" + folder).c_str(), 0700), 0);  // not a file: left alone

    // Reads leave them; the next save removes the leftovers.
    EXPECT_EQ(rate(), 30u);
    EXPECT_EQ(static_cast<int>(names().size()), static_cast<int>(2 + std::size(cases) + 1) + extra);
    ASSERT_EQ(setRateTo(9), 0);
    std::set<std::string> left = names();
    for (const Case& c : cases) {
        if (std::string(c.other) == "nobody's" && geteuid() != 0) continue;
        EXPECT_EQ(left.count(c.name), c.stays ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(left.count(folder), 1u);
    // Only older builds make copies of the first form: a process sweeps for them at
    // its first save, the writer for its own at every save.
    const std::string older = "state.json.tmp." + g + ".aB3xZ9", writers = "state.json.tmp." + me + ".0badf00d";
    for (const std::string& name : {older, writers}) {
        std::ofstream(dir_ + "/" + name) << "{}";
        ASSERT_EQ(chmod((dir_ + "/" + name).c_str(), 0600), 0);
    }
    ASSERT_EQ(setRateTo(10), 0);
    EXPECT_EQ(names().count(older), 1u);
    EXPECT_EQ(names().count(writers), 0u);
    ASSERT_EQ(quarnsim("clock +1"), 0);
    EXPECT_EQ(names().count(older), 0u);
}

// A save that succeeded is reported as one, even where the file saved cannot be
// opened again to watch for other writers: the copy is then read again.
TEST_F(SimStateFile, ASaveIsASuccessWhenTheFileSavedCannotBeOpenedAgain) {
    ASSERT_EQ(quarnsim("init"), 0);
    ASSERT_EQ(setRateTo(20), 0);
    g_failReopen = state_.c_str();
    uint32_t mbox1 = 0;
    EXPECT_EQ(setRateTo(21, &mbox1), 0);
    g_failReopen = nullptr;
    EXPECT_EQ(mbox1, 0x5Au);
    EXPECT_GT(g_failedReopens, 0);
    EXPECT_EQ(sim::readStateFile(state_)["controllers"][0]["properties"]["rebuildRate"], 21);
    ASSERT_EQ(quarnsim("set /controllers/0/properties/rebuildRate 22"), 0);
    EXPECT_EQ(rate(), 22u);
}

// The state holds key digests: a save leaves it private, whether the writer
// replaces it or writes it in place (a file with two names). Another user's
// state is refused before the lock, whoever runs and whatever its mode, and left
// as it was.
TEST_F(SimStateFile, EverySaveLeavesTheStatePrivateOrIsRefused) {
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    ASSERT_EQ(quarnsim("init"), 0);
    const std::string text = read(state_), second = state_ + ".2";
    struct Case {
        const char* what;
        mode_t mode;
        bool nobodysFile;  // else root's (the test's)
        bool twoNames;
        bool byNobody;  // the run that saves; else root's
        bool refused;
    } cases[] = {
        {"own, open to others", 0644, false, false, false, false},
        {"own, set-id", 04755, false, false, false, false},
        {"own, two names", 0666, false, true, false, false},
        {"another user's, open to others", 0644, true, false, false, true},
        {"another user's, two names", 0664, true, true, false, true},
        {"another user's, private", 0600, true, false, false, true},
        {"own, which its owner may write but not read", 0266, true, false, true, false},
        {"root's, which nobody may write", 0666, false, false, true, true},
        {"root's with two names, which nobody may write", 0666, false, true, true, true},
    };
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    if (geteuid() == 0 && !whyNotAsNobody(dir_).empty()) GTEST_SKIP() << whyNotAsNobody(dir_);
    int notRun = 0;  // the cases an ordinary user cannot make
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.nobodysFile || c.byNobody) && geteuid() != 0) {
            ++notRun;
            continue;
        }
        unlink(state_.c_str());
        unlink(second.c_str());
        unlink((state_ + ".lock").c_str());  // made afresh by the run, its user's
        std::ofstream(state_) << text;
        ASSERT_EQ(chmod(state_.c_str(), c.mode), 0);
        if (c.nobodysFile) {
            ASSERT_EQ(chown(state_.c_str(), nobody, nogroup), 0);
        }
        if (c.twoNames) {
            ASSERT_EQ(link(state_.c_str(), second.c_str()), 0);
        }
        struct stat before;
        ASSERT_EQ(stat(state_.c_str(), &before), 0);
        // init, which writes without reading: a state its user may not read is written too.
        const std::string args = c.refused ? "clock +60" : "init --drives 7";
        const Ran r = runQuarnsim(state_, args,
                                  c.byNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups env" : "");
        struct stat after;
        ASSERT_EQ(stat(state_.c_str(), &after), 0);
        if (c.refused) {
            EXPECT_EQ(r.err, "quarnsim: cannot use state file " + state_ + ": owned by another user\n");
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(read(state_), text);
            EXPECT_EQ(after.st_mode & 07777, c.mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_NE(access((state_ + ".lock").c_str(), F_OK), 0);  // refused before the lock
        } else {
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_NE(read(state_), text);
            EXPECT_EQ(after.st_mode & 07777, c.mode & 0100 ? 0700u : 0600u);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            if (c.twoNames) {
                EXPECT_EQ(after.st_ino, before.st_ino);  // written in place: both names show it
                EXPECT_EQ(read(second), read(state_));
            }
        }
    }
    if (notRun)
        GTEST_SKIP() << "gives files to another user or saves as nobody, which needs root (" << notRun << " of "
                     << std::size(cases) << " cases)";
}

// A state path that names anything but a regular file (a FIFO, a folder, a
// device, a symbolic link, to a state or to nothing) is refused at once, for
// every command and request, before a lock is made or taken beside it; a link
// is not followed.
TEST_F(SimStateFile, AStateThatIsNoRegularFileIsRefusedBeforeTheLock) {
    const std::string fifo = dir_ + "/fifo.json", folder = dir_ + "/folder.json", target = dir_ + "/target.json",
                      link = dir_ + "/link.json", dangling = dir_ + "/dangling.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(quarnsim("init"), 0);
    ASSERT_EQ(rename(state_.c_str(), target.c_str()), 0);
    ASSERT_EQ(unlink((state_ + ".lock").c_str()), 0);
    const std::string text = read(target);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/none.json").c_str(), dangling.c_str()), 0);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {fifo, "not a regular file"}, {folder, "not a regular file"}, {"/dev/null", "not a regular file"},
        {link, "a symbolic link"},    {dangling, "a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const bool hadLock = access((c.path + ".lock").c_str(), F_OK) == 0;
        for (const char* args : {"init", "show", "clock +60", "drive fail 252:0", "set /clock 5"}) {
            Ran r = runQuarnsim(c.path, args);
            EXPECT_EQ(r.err, "quarnsim: cannot use state file " + c.path + ": " + c.why + "\n") << args;
            EXPECT_EQ(r.code, 2) << args;
        }
        EXPECT_EQ(countOn(c.path), 0x8004);
        EXPECT_EQ(access((c.path + ".lock").c_str(), F_OK) == 0, hadLock);
    }
    EXPECT_EQ(names(),
              (std::set<std::string>{"dangling.json", "fifo.json", "folder.json", "link.json", "target.json"}));
    EXPECT_EQ(read(target), text);
    struct stat st;
    EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// $QUARNLIB_SIM_LOCK_WAIT is a whole number of seconds from 0 to 3600 (empty:
// the default); anything else is refused, by quarnsim and the library alike.
TEST_F(SimStateFile, ALockWaitOutsideItsRangeIsRefused) {
    ASSERT_EQ(quarnsim("init"), 0);
    for (const char* wait : {"4000", "3601", "-1", "30s", " 30", "+30", "1e3", "99999999999999999999"}) {
        Ran r = runQuarnsim(state_, "show", std::string("QUARNLIB_SIM_LOCK_WAIT='") + wait + "'");
        EXPECT_EQ(r.err, std::string("quarnsim: QUARNLIB_SIM_LOCK_WAIT=") + wait +
                             ": not a number of seconds from 0 to 3600\n");
        EXPECT_EQ(r.code, 2) << wait;
    }
    for (const char* wait : {"3600", "3599", "0", "030", ""}) {
        Ran r = runQuarnsim(state_, "clock +1", std::string("QUARNLIB_SIM_LOCK_WAIT='") + wait + "'");
        EXPECT_EQ(r.err, "") << wait;
        EXPECT_EQ(r.code, 0) << wait;
    }
    setenv("QUARNLIB_SIM_LOCK_WAIT", "4000", 1);
    EXPECT_EQ(countOn(state_), 0x8004);
    setenv("QUARNLIB_SIM_LOCK_WAIT", "3600", 1);
    EXPECT_EQ(countOn(state_), 0);
    unsetenv("QUARNLIB_SIM_LOCK_WAIT");
}

// Another user's state is that user's alone: root's runs refuse it (its state,
// with key digests, must not go into a file another user owns), before a lock is
// made beside it, and leave it as it was; the user's own runs use it.
TEST_F(SimStateFile, AnotherUsersStateIsRefusedAndStaysTheirs) {
    if (const std::string why = whyNotAsNobody(dir_); !why.empty()) GTEST_SKIP() << why;
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    ASSERT_EQ(quarnsim("init"), 0);
    // The user's own folder and state.
    for (const std::string& path : {dir_, state_}) ASSERT_EQ(chown(path.c_str(), nobody, nogroup), 0);
    ASSERT_EQ(unlink((state_ + ".lock").c_str()), 0);
    const std::string text = read(state_);
    const Ran r = runQuarnsim(state_, "set /controllers/0/properties/rebuildRate 41");
    EXPECT_EQ(r.err, "quarnsim: cannot use state file " + state_ + ": owned by another user\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(setRateTo(41), 0x8004);
    EXPECT_EQ(countOn(state_), 0x8004);
    EXPECT_EQ(read(state_), text);
    EXPECT_EQ(names(), (std::set<std::string>{"state.json"}));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The user changes the state.
        if (setgid(nogroup) != 0 || setuid(nobody) != 0) _exit(3);
        _exit(quarnsim("set /controllers/0/properties/rebuildRate 42"));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(sim::readStateFile(state_)["controllers"][0]["properties"]["rebuildRate"], 42);
    for (const std::string& path : {state_, state_ + ".lock"}) {
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_uid, nobody) << path;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
    }
}

// A lock that cannot be had says which file it is: another user's lock is
// refused like another user's state; a lock the user may not open lets the state
// be read, and a save names the lock; a folder that takes no new lock is named
// as that.
TEST_F(SimStateFile, ALockThatCannotBeHadIsNamed) {
    if (const std::string why = whyNotAsNobody(dir_); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(quarnsim("init"), 0);
    const std::string lock = state_ + ".lock", text = read(state_);
    ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
    ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
    const Ran root = runQuarnsim(state_, "set /clock 5");
    EXPECT_EQ(root.err, "quarnsim: cannot open " + lock + ": owned by another user\n");
    EXPECT_EQ(root.code, 2);
    EXPECT_EQ(setRateTo(41), 0x8004);
    EXPECT_EQ(read(state_), text);
    struct stat st;
    ASSERT_EQ(stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);

    // The user's own state, and a lock of the user's that the user may not open.
    const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups env";
    ASSERT_EQ(chown(state_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(lock.c_str(), 0400), 0);
    Ran r = runQuarnsim(state_, "set /clock 5", nobody);
    EXPECT_EQ(r.err, "quarnsim: cannot write state file " + state_ + ": cannot open " + lock + ": Permission denied\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(runQuarnsim(state_, "show /clock", nobody).code, 0);
    // No lock yet, in a folder the user may not write to.
    ASSERT_EQ(unlink(lock.c_str()), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    r = runQuarnsim(state_, "set /clock 5", nobody);
    EXPECT_EQ(r.err, "quarnsim: cannot write state file " + state_ + ": the folder is not writable\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(read(state_), text);
    EXPECT_EQ(names(), (std::set<std::string>{"state.json"}));
}

// A run's requests, one after another, wait for a lock another program holds
// only once: after the wait ran out each tries once, until one has the lock; a
// run that had it since waits its whole time again, and so do a child the run
// forks and a wait for another state's lock.
TEST_F(SimStateFile, ARunWaitsForAHeldLockOnce) {
    ASSERT_EQ(quarnsim("init"), 0);
    ASSERT_EQ(setRateTo(20), 0);
    setenv("QUARNLIB_SIM_LOCK_WAIT", "1", 1);
    const int held = ::open((state_ + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    auto timed = [this](uint32_t r, int& status) {
        const auto start = std::chrono::steady_clock::now();
        status = setRateTo(r);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    int status = 0;
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_GE(timed(21, status), 1.0);
    EXPECT_EQ(status, 0x8004);
    EXPECT_LT(timed(22, status), 0.5);
    EXPECT_EQ(status, 0x8004);
    ASSERT_EQ(flock(held, LOCK_UN), 0);
    EXPECT_LT(timed(23, status), 0.5);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const double again = timed(24, status);
    EXPECT_GE(again, 1.0);
    EXPECT_LT(again, 1.9);  // once, not once per attempt within the request
    EXPECT_EQ(status, 0x8004);
    // A forked child is a run of its own, and another state's lock another lock:
    // each waits its whole time, though this run has just given up on its own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int st = 0;
        const double took = timed(25, st);
        _exit(took >= 1.0 && st == 0x8004 ? 0 : 1);
    }
    int exited = 0;
    ASSERT_EQ(waitpid(child, &exited, 0), child);
    EXPECT_TRUE(WIFEXITED(exited) && WEXITSTATUS(exited) == 0) << exited;
    const std::string other = dir_ + "/other.json";
    const int otherHeld = ::open((other + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(otherHeld, 0);
    ASSERT_EQ(flock(otherHeld, LOCK_EX), 0);
    setenv("QUARNLIB_SIM_STATE", other.c_str(), 1);
    EXPECT_GE(timed(26, status), 1.0);
    EXPECT_EQ(status, 0x8004);
    setenv("QUARNLIB_SIM_STATE", state_.c_str(), 1);
    close(otherHeld);
    ASSERT_EQ(flock(held, LOCK_UN), 0);
    close(held);
    unsetenv("QUARNLIB_SIM_LOCK_WAIT");
    EXPECT_EQ(rate(), 23u);
}

// Anything but a regular file at the lock (a link, to a file or to nothing, or a
// folder) refuses the state, reads too, with the reason; what a link leads to
// stays as it was.
TEST_F(SimStateFile, ALockThatIsNoRegularFileRefusesTheState) {
    ASSERT_EQ(quarnsim("init"), 0);
    const std::string lock = state_ + ".lock", victim = dir_ + "/victim";
    std::ofstream(victim) << "keep";
    const struct {
        const char* what;
        const char* why;
    } cases[] = {
        {"link", "Too many levels of symbolic links"},
        {"dangling link", "Too many levels of symbolic links"},
        {"folder", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(unlink(lock.c_str()) == 0 || rmdir(lock.c_str()) == 0, true);
        const std::string what = c.what;
        if (what == "folder") {
            ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
        } else {
            ASSERT_EQ(symlink(what == "link" ? victim.c_str() : (dir_ + "/none").c_str(), lock.c_str()), 0);
        }
        for (const char* args : {"show /clock", "clock +60"}) {
            Ran r = runQuarnsim(state_, args);
            EXPECT_EQ(r.err, "quarnsim: cannot open " + lock + ": " + c.why + "\n") << args;
            EXPECT_EQ(r.code, 2) << args;
        }
        EXPECT_EQ(countOn(state_), 0x8004);
    }
    EXPECT_EQ(read(victim), "keep");
    EXPECT_NE(access((dir_ + "/none").c_str(), F_OK), 0);
}

// What is put at the state's path once the lock is held, a link or another
// user's file, is refused as it is before: a load does not read through the link,
// a save writes neither through it nor into the other user's file.
TEST_F(SimStateFile, WhatIsPutAtTheStateUnderTheLockIsRefusedToo) {
    ASSERT_EQ(quarnsim("init"), 0);
    const std::string real = dir_ + "/real.json", text = read(state_);
    auto swapInLink = [&] {
        ASSERT_EQ(rename(state_.c_str(), real.c_str()), 0);
        ASSERT_EQ(symlink(real.c_str(), state_.c_str()), 0);
    };
    {
        sim::StateLock lock(state_);
        ASSERT_TRUE(lock.ok()) << lock.error();
        swapInLink();
        sim::Json j;
        EXPECT_FALSE(lock.load(j));
        EXPECT_EQ(lock.error(), "cannot read state file " + state_ + ": a symbolic link");
    }
    ASSERT_EQ(unlink(state_.c_str()), 0);
    ASSERT_EQ(rename(real.c_str(), state_.c_str()), 0);
    {
        sim::StateLock lock(state_);
        sim::Json j;
        ASSERT_TRUE(lock.load(j)) << lock.error();
        swapInLink();
        j["clock"] = 5;
        EXPECT_FALSE(lock.save(j));
        EXPECT_EQ(lock.error(), "cannot write state file " + state_ + ": a symbolic link");
    }
    EXPECT_EQ(read(real), text);
    if (geteuid() != 0) return;  // another user's file needs root to make
    ASSERT_EQ(unlink(state_.c_str()), 0);
    ASSERT_EQ(rename(real.c_str(), state_.c_str()), 0);
    std::ofstream(real) << "{}";
    ASSERT_EQ(chown(real.c_str(), 65534, 65534), 0);
    {
        sim::StateLock lock(state_);
        sim::Json j;
        ASSERT_TRUE(lock.load(j)) << lock.error();
        ASSERT_EQ(rename(real.c_str(), state_.c_str()), 0);
        EXPECT_FALSE(lock.save(j));
        EXPECT_EQ(lock.error(), "cannot write state file " + state_ + ": owned by another user");
    }
    EXPECT_EQ(read(state_), "{}");
}

// A program without standard input (descriptor 0 closed, as a daemon runs) uses
// the state as any other: the lock, or the state read again, may then open as
// descriptor 0.
TEST_F(SimStateFile, AProgramWithoutStandardInputUsesTheState) {
    ASSERT_EQ(quarnsim("init"), 0);
    ASSERT_EQ(setRateTo(20), 0);
    for (const bool lockFirst : {true, false}) {
        SCOPED_TRACE(lockFirst ? "the lock opens as 0" : "the state read again opens as 0");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(20);
            if (lockFirst) close(0);
            // A change: a new process opens the lock again.
            if (setRateTo(21) != 0) _exit(1);
            if (!lockFirst) {
                close(0);
                if (quarnsim("set /controllers/0/properties/rebuildRate 33") != 0) _exit(2);
                if (rate() != 33) _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// A FIFO at the state or at its lock is refused at once with the reason, not
// waited on (each run in a child, so that a regression fails instead of hanging).
TEST_F(SimStateFile, FifosBesideTheStateAreRefusedAtOnce) {
    struct Case {
        std::string fifo;
        std::string line;
    } cases[] = {
        {state_, "quarnsim: cannot use state file " + state_ + ": not a regular file\n"},
        {state_ + ".lock", "quarnsim: cannot open " + state_ + ".lock: not a regular file\n"},
    };
    for (const Case& c : cases) {
        unlink(c.fifo.c_str());  // the lock the first case left
        ASSERT_EQ(mkfifo(c.fifo.c_str(), 0600), 0) << c.fifo;
        std::string cmd = "timeout -s KILL 20 '" QUARNSIM_PATH "' show 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        int status = pclose(p);
        EXPECT_EQ(out, c.line) << c.fifo;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.fifo << " " << status;
        uint8_t reply[68] = {};
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(20);
            _exit(request(0, 3, 0, reply, sizeof reply) == 0x8004 ? 0 : 1);
        }
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.fifo << " " << status;
        struct stat st;
        EXPECT_TRUE(lstat(c.fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << c.fifo;
        unlink(c.fifo.c_str());
    }
}

// A program that runs the library ends at SIGINT or SIGTERM whenever it comes:
// the signal waits while a temporary copy exists, so none is ever left.
TEST_F(SimStateFile, SignalsThatEndAChangeLeaveNoTemporaryFile) {
    ASSERT_EQ(quarnsim("init"), 0);
    for (int round = 0; round < 16; ++round) {
        const int sig = round % 2 ? SIGINT : SIGTERM;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            signal(sig, SIG_DFL);
            for (uint32_t r = 1;; ++r) {
                if (setRateTo(r % 90 + 1) != 0) _exit(3);
                if (r == 1) {
                    (void)!write(ready[1], "x", 1);
                    close(ready[1]);
                }
            }
        }
        close(ready[1]);
        char x;
        ASSERT_EQ(::read(ready[0], &x, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(200 + 731 * round % 3000));
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(names(), (std::set<std::string>{"state.json", "state.json.lock"})) << "round " << round;
        EXPECT_FALSE(sim::readStateFile(state_).is_null());
    }
}

// A state with two names (a hard link) has one lock: a program that holds it
// through one name keeps a program using the other waiting (then refused, with
// the state as it was), as through the same name; once it lets go, the other
// goes through, and both names show its change. A state saved anew (one name
// again) is held as the new file.
TEST_F(SimStateFile, EveryNameOfAStateTakesTheSameLock) {
    ASSERT_EQ(quarnsim("init"), 0);
    const std::string second = dir_ + "/second.json";
    ASSERT_EQ(link(state_.c_str(), second.c_str()), 0);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        sim::StateLock lock(second);
        char c = lock.ok() ? '1' : '0';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        if (::read(release[0], &c, 1) != 1) _exit(1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, '1');
    const std::string before = read(state_);
    Ran r = runQuarnsim(state_, "clock +60", "QUARNLIB_SIM_LOCK_WAIT=0");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("timed out after 0 s waiting for another program's lock of " + state_), std::string::npos)
        << r.err;
    EXPECT_EQ(read(state_), before);
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    r = runQuarnsim(state_, "clock +60", "QUARNLIB_SIM_LOCK_WAIT=0");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(read(state_), before);
    EXPECT_EQ(read(second), read(state_));
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
    // One name again: saved anew, and the new file is the one held.
    ASSERT_EQ(unlink(second.c_str()), 0);
    sim::StateLock lock(state_);
    ASSERT_TRUE(lock.ok());
    sim::Json state;
    ASSERT_TRUE(lock.load(state));
    struct stat was, now;
    ASSERT_EQ(stat(state_.c_str(), &was), 0);
    ASSERT_TRUE(lock.save(state));
    ASSERT_EQ(stat(state_.c_str(), &now), 0);
    EXPECT_NE(was.st_ino, now.st_ino);
    const int other = ::open(state_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    EXPECT_NE(fcntl(other, F_OFD_SETLK, &whole), 0);
    close(other);
}

// A state with two names is written in place, its older text kept on disk until
// the new one is whole; where there is no room to keep it (a full file system),
// the save is refused with the reason and the state stays as it was at both names.
TEST_F(SimStateFile, ASaveInPlaceWithoutRoomToKeepTheOlderTextIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "mounts a file system, which needs root";
    const std::string full = dir_ + "/full";
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
        GTEST_SKIP() << "needs a tmpfs mount, which this run may not make";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{full};
    const std::string state = full + "/state.json", second = full + "/second.json";
    ASSERT_EQ(runQuarnsim(state, "init").code, 0);
    ASSERT_EQ(link(state.c_str(), second.c_str()), 0);
    int filler = ::open((full + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (write(filler, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
    }
    close(filler);
    const std::string before = read(state);
    Ran r = runQuarnsim(state, "clock +60");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("cannot write state file " + state +
                         ": the older text could not be kept for a write in place: No space left on device"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(read(state) == before);
    EXPECT_TRUE(read(second) == before);
    unlink((full + "/filler").c_str());
    r = runQuarnsim(state, "clock +60");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(read(second), before);
}

// The lock of the state file itself is let go with the state's lock, and only
// its own descriptor: a hold of a state that is missing (removed since the last
// hold) closes no other file of the program's.
TEST_F(SimStateFile, LettingGoOfTheLockClosesNothingElse) {
    ASSERT_EQ(quarnsim("init"), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null < 0 || dup2(null, 0) != 0) _exit(3);
        {
            sim::StateLock held(state_);
            if (!held.ok()) _exit(4);
        }
        if (unlink(state_.c_str()) != 0) _exit(5);
        {
            sim::StateLock held(state_);
            if (!held.ok()) _exit(6);
        }
        _exit(fcntl(0, F_GETFD) == -1 ? 7 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace sim_state_file_test
