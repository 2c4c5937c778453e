/*
 * Runs a program as a child process in a temporary folder and hands back its output and exit code.
 * The Tarnix, WinTarnix and quarnsim wrappers all end in runProgram, which forks, feeds standard
 * input and collects both output streams until they close. The wrappers name the same simulator
 * state file in the folder, so what one quarnsim run sets up is there for later runs with that
 * TempDir. Settings reach the child as a map of environment entries, and the test's own
 * environment stays as it was.
 */
#include "tests/e2e/harness.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tarnix-e2e-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer ending
    // in a NUL.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) abort();
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) { /* best effort */
    }
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void TempDir::write(const std::string& name, const std::string& data) const {
    std::ofstream out(file(name), std::ios::binary);
    out << data;
}

bool TempDir::exists(const std::string& name) const {
    struct stat st;
    return stat(file(name).c_str(), &st) == 0;
}

std::vector<std::string> TempDir::names() const {
    std::vector<std::string> out;
    if (DIR* d = opendir(path_.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string binDir() {
    // A driver built elsewhere runs the programs of the build that lists its tests
    // (TARNIX_E2E_DRIVER in tests/CMakeLists.txt).
    const char* dir = getenv("TARNIX_TEST_BIN_DIR");
    return dir && *dir ? dir : TARNIX_BIN_DIR;
}

RunResult runProgram(const std::string& prog, const std::vector<std::string>& args, const std::string& cwd,
                     const std::map<std::string, std::string>& env, const std::string& input) {
    // A relative `prog` with a slash in it is resolved after the chdir below, so against `cwd` and
    // not the test's own folder.
    std::string path = prog.find('/') == std::string::npos ? binDir() + "/" + prog : prog;
    // A program that exits without reading all its input must not kill the test.
    signal(SIGPIPE, SIG_IGN);
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) abort();
    pid_t pid = fork();
    if (pid < 0) abort();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // If the child kept inPipe[1] open, it would hold a write end of its own standard input
        // and never see its end.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        // An ignored signal stays ignored across exec, so the default is put back for the program.
        signal(SIGPIPE, SIG_DFL);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        for (const auto& kv : env) {
            if (kv.second.empty()) unsetenv(kv.first.c_str());
            else setenv(kv.first.c_str(), kv.second.c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent drops the child's ends: with its own copy of a write end open, the reads below
    // would never reach end of file and the loop would not finish.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult r;
    size_t written = 0;
    int inFd = inPipe[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    char buf[65536];
    // Both outputs are watched together, so a child that fills one pipe is not stuck while the
    // parent waits on the other. The loop ends when both are closed, even if input is left over.
    // There is no time limit.
    while (outOpen || errOpen) {
        struct pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) {
            fds[n] = {outPipe[0], POLLIN, 0};
            outIdx = n++;
        }
        if (errOpen) {
            fds[n] = {errPipe[0], POLLIN, 0};
            errIdx = n++;
        }
        if (inFd >= 0) {
            fds[n] = {inFd, POLLOUT, 0};
            inIdx = n++;
        }
        if (poll(fds, n, -1) < 0) break;
        // Any event counts, not just POLLIN: a hang-up without data must lead to the read that
        // returns 0 and marks the stream closed.
        if (outIdx >= 0 && fds[outIdx].revents) {
            ssize_t k = ::read(outPipe[0], buf, sizeof buf);
            if (k <= 0) outOpen = false;
            else r.out.append(buf, k);
        }
        if (errIdx >= 0 && fds[errIdx].revents) {
            ssize_t k = ::read(errPipe[0], buf, sizeof buf);
            if (k <= 0) errOpen = false;
            else r.err.append(buf, k);
        }
        if (inIdx >= 0 && fds[inIdx].revents) {
            ssize_t k = ::write(inFd, input.data() + written, input.size() - written);
            // Closing after the last byte gives the program its end of input. A failed write, as
            // when the program has stopped reading, drops the rest.
            if (k <= 0 || (written += k) >= input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // 127 can also come from the child's own _exit above, when the chdir or the exec failed.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The entries that load the test library `preload` into a run, with its `settings`.
static std::map<std::string, std::string> preloadEnv(const char* preload, std::map<std::string, std::string> settings) {
    // A runtime of the sanitizer that comes as a library need not be loaded first.
    const char* asan = getenv("ASAN_OPTIONS");
    settings.emplace("LD_PRELOAD", preload);
    // The child's value replaces the inherited one, so the caller's options are copied in front to
    // keep them.
    settings.emplace("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
    return settings;
}

std::map<std::string, std::string> osRootEnv(const std::string& root) {
    return preloadEnv(TARNIX_OS_ROOT_PRELOAD, {{"OS_ROOT_DIR", root}});
}

std::map<std::string, std::string> noSleepEnv(const std::string& log) {
    // An empty `log` makes runProgram unset NO_SLEEP_LOG, so a value inherited from the test's
    // environment does not leak in.
    return preloadEnv(TARNIX_NO_SLEEP_PRELOAD, {{"NO_SLEEP_LOG", log}});
}

static std::map<std::string, std::string> simEnv(const TempDir& dir, std::map<std::string, std::string> env) {
    // emplace leaves an existing key alone, so a test can pass its own QUARNLIB_SIM_STATE in
    // `env`.
    env.emplace("QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json"));
    return env;
}

RunResult runTarnix(const TempDir& dir, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const std::string& input) {
    return runProgram("Tarnix", args, dir.path(), simEnv(dir, env), input);
}

RunResult runQuarnsim(const TempDir& dir, const std::vector<std::string>& args) {
    return runProgram("quarnsim", args, dir.path(), simEnv(dir, {}));
}

RunResult initSasDisks(const TempDir& dir, int drives, int controllers) {
    return runQuarnsim(dir, {"init", "--controllers", std::to_string(controllers), "--enclosures", "1", "--drives",
                             std::to_string(drives), "--direct", "0", "--kinds", "sas-hdd", "--size", "2000000"});
}

RunResult runWinTarnix(const TempDir& dir, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& input) {
    std::map<std::string, std::string> e = simEnv(dir, env);
    e.emplace("TARNIX_WINSIM", dir.file("winsim.json"));
    return runProgram("WinTarnix", args, dir.path(), e, input);
}
