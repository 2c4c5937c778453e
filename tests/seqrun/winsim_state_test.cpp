// The simulated Windows system's state (winsim.json, which the platform's Linux
// back ends share) is replaced through the tool's writer: nothing planted beside
// it is followed, and a save that cannot be written whole leaves the older state
// as it was, with nothing beside it, and fails the call that made it.
#include "platform/conattach.h"
#include "platform/linux/codepage.h"
#include "platform/linux/disksim.h"
#include "platform/linux/simstate.h"
#include "platform/process.h"
#include "platform/registry_write.h"
#include "platform/services.h"
#include "platform/winerr.h"
#include "tests/e2e/file_size_limit.h"
#include "tests/e2e/harness.h"
#include "tests/seqrun/seqrun_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace winsim_state_test {

// Runs `body` in a child whose state is `dir`/winsim.json (the path is read once a
// process); its exit code.
int inChild(const TempDir& dir, const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("TARNIX_WINSIM", dir.file("winsim.json").c_str(), 1);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

const nlohmann::json kSaved = {{"services", {{"Agent", {{"state", "running"}}}}}};

// Files grow by no byte from here on in this process, as on a full disk.
void diskFull() {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit none;
    getrlimit(RLIMIT_FSIZE, &none);
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
}

TEST(WinsimState, ASaveFollowsNoLinkAtTheOldTemporaryName) {
    TempDir dir;
    dir.write("victim", "someone else's file\n");
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("winsim.json.tmp").c_str()), 0);
    EXPECT_EQ(inChild(dir,
                      [] {
                          plat::simSave(kSaved);
                          nlohmann::json state;
                          return plat::simLoad(state) == 0 && state == kSaved ? 0 : 1;
                      }),
              0);
    EXPECT_EQ(dir.read("victim"), "someone else's file\n");
    struct stat st;
    ASSERT_EQ(lstat(dir.file("winsim.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(nlohmann::json::parse(dir.read("winsim.json")), kSaved);
    ASSERT_EQ(lstat(dir.file("winsim.json.tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"victim", "winsim.json", "winsim.json.tmp"}));
}

TEST(WinsimState, ASaveThatCannotBeWrittenWholeKeepsTheOlderState) {
    TempDir dir;
    const std::string older = "{\"services\": {}}\n";
    dir.write("winsim.json", older);
    EXPECT_EQ(inChild(dir,
                      [] {
                          diskFull();
                          return plat::simSave(kSaved);
                      }),
              plat::ERR_DISK_FULL);
    EXPECT_EQ(dir.read("winsim.json"), older);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"winsim.json"}));
}

std::string textOf(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each simulated call that changes the system fails with the save's error when
// the change cannot be saved, as the Windows call would; the state stays as it was.
TEST(WinsimState, ACallWhoseChangeCannotBeSavedFails) {
    const std::string older =
        R"({"services": {"Agent": {"state": "running", "stopPendingQueries": 2}, "Idle": {"state": "stopped"},)"
        R"( "Stopping": {"state": "stop_pending", "pendingLeft": 2}}, "console": {"attachOwn": 6}})"
        "\n";
    auto service = [](const char* name) {
        plat::ScHandle *manager = nullptr, *h = nullptr;
        if (plat::svcOpenManager(&manager) != 0 || plat::svcOpenService(manager, name, &h) != 0) return h;
        plat::svcClose(manager);
        return h;
    };
    struct Case {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"svcStop", [&] { return plat::svcStop(service("Agent")); }},
        {"svcStart", [&] { return plat::svcStart(service("Idle")); }},
        {"svcQueryState",
         [&] {
             plat::SvcState state;
             return plat::svcQueryState(service("Stopping"), &state);
         }},
        {"restartSystem", [] { return plat::restartSystem(); }},
        {"conCreate", [] { return plat::conCreate(); }},
        {"regCreateKey",
         [] {
             plat::RegKey* key = nullptr;
             bool created = false;
             return plat::regCreateKey(plat::HKLM, "SOFTWARE\\Kelvor", plat::VIEW_64, &key, &created);
         }},
        {"regSetValue",
         [] {
             plat::RegKey* key = nullptr;
             bool created = false;
             if (plat::regCreateKey(plat::HKLM, "SOFTWARE\\Kelvor", plat::VIEW_64, &key, &created) != 0) return -1;
             const std::string saved = textOf(getenv("TARNIX_WINSIM"));
             diskFull();
             const int err = plat::regSetValue(key, "Version", plat::REG_T_SZ, "2.0", 4);
             return textOf(getenv("TARNIX_WINSIM")) == saved ? err : -1;
         }},
        {"diskFlush", [] { return plat::diskFlush(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("winsim.json", older);
        const bool fillsItself = strcmp(c.what, "regSetValue") == 0;  // after making its key
        EXPECT_EQ(inChild(dir,
                          [&] {
                              if (!fillsItself) diskFull();
                              return c.call();
                          }),
                  plat::ERR_DISK_FULL);
        if (!fillsItself) {
            EXPECT_EQ(dir.read("winsim.json"), older);
        }
    }
}

// Seqrun: a service operation whose change cannot be saved is the flag line's
// failure (ERROR_DISK_FULL, 112), as any failed service operation is.
TEST(WinsimState, ASeqrunStepWhoseChangeCannotBeSavedFails) {
    SeqrunPackage pkg;
    // Larger than every other file the run writes, and too large for the room left.
    const std::string older = R"({"services": {"Kelvorsync": {"state": "running"}}, "padding": ")" +
                              std::string(64 * 1024, 'x') + "\"}\n";
    pkg.state(older);
    pkg.argFile(argWith("[Commands]\n0   - flag StopAgent\n0   - rc.cmd 0 after\n[Manager]\n"));
    RunResult r;
    {
        FileSizeLimit room(32 * 1024);
        r = pkg.run({pkg.dir().path(), pkg.dir().path() + "\\wq.arg"});
    }
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(pkg.argText().find("1 112 flag StopAgent\n"), std::string::npos) << pkg.argText();
    EXPECT_EQ(pkg.ran(), "rc.cmd 0 after\n");
    EXPECT_EQ(pkg.stateText(), older);
}

// The restart count stops at the bound its reader takes: the state stays
// readable and every later restart is still answered.
TEST(WinsimState, TheRestartCountStaysAtItsBound) {
    TempDir dir;
    dir.write("winsim.json", R"({"restarts": 2147483646})");
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(inChild(dir, [] { return plat::restartSystem(); }), 0);
        EXPECT_EQ(nlohmann::json::parse(dir.read("winsim.json")), nlohmann::json({{"restarts", 2147483647}}));
    }
    EXPECT_EQ(inChild(dir,
                      [] {
                          plat::RegKey* key = nullptr;
                          return plat::regOpenKey(plat::HKLM, "SOFTWARE\\X", plat::KEY_QUERY, plat::VIEW_64, &key);
                      }),
              plat::ERR_FILE_NOT_FOUND);
}

// Programs that change the state at the same time keep each other's changes:
// each load, change and save is one step under the state's lock.
TEST(WinsimState, ChangesAtTheSameTimeAreAllKept) {
    TempDir dir;
    // Large enough that a load and a save take their time.
    dir.write("winsim.json", R"({"padding": ")" + std::string(256 * 1024, 'x') + "\"}\n");
    constexpr int kPrograms = 6, kWrites = 10;
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; p++) {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("TARNIX_WINSIM", dir.file("winsim.json").c_str(), 1);
            int failed = 0;
            // A change refused because the others held the lock past its bound (a loaded
            // machine) is made again, as its caller would: what is judged is that none is lost.
            auto patiently = [](auto change) {
                int err;
                while ((err = change()) == plat::ERR_SHARING_VIOLATION) {
                }
                return err;
            };
            for (int w = 0; w < kWrites; w++) {
                plat::RegKey* key = nullptr;
                bool created = false;
                const std::string name = "V" + std::to_string(p) + "_" + std::to_string(w);
                if (patiently([&] {
                        return plat::regCreateKey(plat::HKLM, "SOFTWARE\\Kelvor", plat::VIEW_64, &key, &created);
                    }) != 0 ||
                    patiently([&] { return plat::regSetValue(key, name.c_str(), plat::REG_T_SZ, "x", 2); }) != 0)
                    failed++;
                if (key) plat::regCloseKey(key);
                if (patiently([] { return plat::restartSystem(); }) != 0) failed++;
            }
            _exit(failed);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const nlohmann::json state = nlohmann::json::parse(dir.read("winsim.json"));
    EXPECT_EQ(state["registry"]["view64"]["HKLM\\SOFTWARE\\Kelvor"].size(), size_t(kPrograms * kWrites));
    EXPECT_EQ(state["restarts"], kPrograms * kWrites);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"winsim.json", "winsim.json.lock"}));
}

// Whether another thread of this program takes the state's lock within 10
// seconds (a thread left waiting for it is given up with the child).
bool anotherThreadMayLock() {
    auto result = std::make_shared<std::atomic<int>>(-1);
    std::thread([result] {
        plat::SimLock lock;
        *result = lock.error() == 0 ? 1 : 0;
    }).detach();
    for (int waited = 0; *result < 0 && waited < 10000; waited += 10) usleep(10000);
    return *result == 1;
}

// A change lets go of the state's lock when it ends, whichever descriptor the
// lock took (the lowest, 0, when standard input is closed): another program,
// or another thread of the same, may then change the state at once.
TEST(WinsimState, AChangeLetsGoOfTheLockWhenItEnds) {
    TempDir dir;
    dir.write("winsim.json", "{}\n");
    const std::string lockPath = dir.file("winsim.json.lock");
    // Whether another open of the lock may take it now.
    auto othersMayLock = [&lockPath] {
        const int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
        const bool taken = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) close(fd);
        return taken;
    };
    for (const bool stdinClosed : {false, true}) {
        EXPECT_EQ(inChild(dir,
                          [&] {
                              if (stdinClosed) close(0);
                              {
                                  plat::SimLock lock;
                                  if (lock.error() != 0) return 10;
                                  if (othersMayLock()) return 11;
                              }
                              if (!othersMayLock()) return 12;
                              return anotherThreadMayLock() ? 0 : 13;
                          }),
                  0)
            << (stdinClosed ? "standard input closed" : "standard input open");
    }
}

// A lock that cannot be made because the folder takes no file there (its user may
// not write it) leaves the state unlocked: a call that only reads it is answered.
// Anything else at the lock's name (a folder, a link) is refused (ERROR_ACCESS_DENIED)
// by every call, and nothing changes.
TEST(WinsimState, OnlyAFolderThatTakesNoLockLeavesTheStateUnlocked) {
    constexpr int kUnreachable = 99;
    const std::string running = R"({"services": {"Agent": {"state": "running"}}})";
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;
        bool asNobody;
        int code;  // of each call
    };
    const Case cases[] = {
        {"a folder at the lock's name",
         [](const TempDir& d) { ASSERT_EQ(mkdir(d.file("winsim.json.lock").c_str(), 0700), 0); }, false,
         plat::ERR_ACCESS_DENIED},
        {"a link at the lock's name",
         [](const TempDir& d) {
             ASSERT_EQ(symlink(d.file("elsewhere").c_str(), d.file("winsim.json.lock").c_str()), 0);
         },
         false, plat::ERR_ACCESS_DENIED},
        {"a folder its user may not write",
         [](const TempDir& d) {
             ASSERT_EQ(chmod(d.file("winsim.json").c_str(), 0644), 0);
             ASSERT_EQ(chmod(d.path().c_str(), 0755), 0);
         },
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asNobody && geteuid() != 0) continue;  // becomes nobody, which needs root
        TempDir dir;
        dir.write("winsim.json", running);
        c.make(dir);
        const int code = inChild(dir, [&] {
            if (c.asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) return 100;
            // The folders above the state's (a private temporary folder) may keep nobody out.
            if (c.asNobody && access(dir.file("winsim.json").c_str(), R_OK) != 0) return kUnreachable;
            plat::ScHandle *manager = nullptr, *agent = nullptr;
            if (plat::svcOpenManager(&manager) != 0 || plat::svcOpenService(manager, "Agent", &agent) != 0) return 101;
            plat::SvcState state = plat::SVC_STOPPED;
            if (plat::svcQueryState(agent, &state) != c.code) return 102;
            if (c.code == 0 && state != plat::SVC_RUNNING) return 103;
            return c.asNobody || plat::svcStop(agent) == c.code ? 0 : 104;
        });
        if (code == kUnreachable)  // the last case
            GTEST_SKIP() << "nobody may not reach " << dir.path() << " (set TMPDIR to a folder open to all)";
        EXPECT_EQ(code, 0);
        EXPECT_EQ(dir.read("winsim.json"), running);
        EXPECT_FALSE(dir.exists("elsewhere"));
    }
}

// The simulated code page: what 1252 holds of each kind of character, "?" for
// each one it lacks (a byte that starts no UTF-8 character among them), and
// 65001 or no code page holding every text as it is.
// `text` with each byte past ASCII as \xNN, for a trace that stays valid text.
std::string shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        char hex[5];
        snprintf(hex, sizeof hex, "\\x%02X", c);
        out += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out;
}

TEST(WinsimState, TheCodePageHoldsItsCharacters) {
    struct Case {
        const char* state;
        const char* text;
        const char* narrow;
    } cases[] = {
        {R"({"system": {"codePage": 1252}})", "plain \x7F", "plain \x7F"},
        {R"({"system": {"codePage": 1252}})", "café \xC2\xA0\xC3\xBF", "café \xC2\xA0\xC3\xBF"},  // U+00A0, U+00FF
        {R"({"system": {"codePage": 1252}})", "\xE2\x82\xAC \xC5\xB8 \xC2\x81",
         "\xE2\x82\xAC \xC5\xB8 \xC2\x81"},                                            // row 0x80
        {R"({"system": {"codePage": 1252}})", "\xC2\x80|\xC2\x9F|\xC4\x80", "?|?|?"},  // U+0080, U+009F, U+0100
        {R"({"system": {"codePage": 1252}})", "Ω-pkg \xF0\x9F\x98\x80", "?-pkg ?"},
        {R"({"system": {"codePage": 1252}})", "\xC0\xAF|\xE0\x80\xAF|\xED\xA0\x80|\xF4\x90\x80\x80|a\xE2\x82",
         "??|???|???|????|a??"},  // overlong, surrogate, past U+10FFFF, cut short
        {R"({"system": {"codePage": 65001}})", "Ω-pkg \xC0\xAF", "Ω-pkg \xC0\xAF"},
        {R"({"system": {}})", "Ω", "Ω"},
        {R"({"system": {"codePage": 1253}})", "Ω", "Ω"},  // refused: the calls that read it fail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.text));
        TempDir dir;
        dir.write("winsim.json", c.state);
        EXPECT_EQ(inChild(dir,
                          [&] {
                              std::string narrow;
                              const bool held = plat::cpNarrow(c.text, &narrow);
                              const bool whole = strcmp(c.text, c.narrow) == 0;
                              if (narrow != c.narrow) fprintf(stderr, "narrow: %s\n", shown(narrow).c_str());
                              const int path = plat::cpPathHeld(c.text);
                              return (narrow == c.narrow ? 0 : 1) | (held == whole ? 0 : 2) |
                                     (path == (whole ? 0 : plat::ERR_NO_UNICODE_TRANSLATION) ? 0 : 4);
                          }),
                  0);
    }
}

}  // namespace winsim_state_test
