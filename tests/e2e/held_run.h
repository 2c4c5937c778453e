// A run of Tarnix held at a step of its write of one file (the test library
// write_hold, tests/preload/, loaded into that run only).
#pragma once
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"

// Where a run of Tarnix is held in its write of a file (the test library
// write_hold, loaded into that run only).
struct Hold {
    std::string file = "out.bin";  // the file's name in the folder
    // The step (WRITE_HOLD_AT): "create": its new copy just made; "complete": before it
    // takes the name; or another of tests/preload/write_hold.cpp.
    const char* at = "complete";
    mode_t umask = 022;
};

// Starts Tarnix with `args` in `dir`, held as `hold` says; the process id, and
// whether it was held there. Removing the file "held" lets it go on.
inline pid_t startHeld(const TempDir& dir, const std::vector<std::string>& args, bool* held,
                       const Hold& hold = Hold()) {
    const std::string binary = binDir() + "/Tarnix";
    unlink(dir.file("held").c_str());
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        umask(hold.umask);
        setenv("QUARNLIB_SIM_STATE", dir.file("quarnlib-sim.json").c_str(), 1);
        setenv("LD_PRELOAD", TARNIX_WRITE_HOLD, 1);
        // A runtime of the sanitizer that comes as a library need not be loaded first.
        const char* asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        setenv("WRITE_HOLD_FILE", hold.file.c_str(), 1);
        setenv("WRITE_HOLD_AT", hold.at, 1);
        setenv("WRITE_HOLD_MARKER", dir.file("held").c_str(), 1);
        std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    *held = false;
    bool ended = false;
    for (int i = 0; pid > 0 && i < 2000 && !*held && !ended; ++i) {
        *held = dir.exists("held");
        int status = 0;
        ended = !*held && waitpid(pid, &status, WNOHANG) == pid;
        if (!*held && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ended ? 0 : pid;
}

// Lets a held run go on; its exit code, -1 when it did not exit.
inline int releaseHeld(const TempDir& dir, pid_t pid) {
    unlink(dir.file("held").c_str());
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs Tarnix with `args` in `dir` and kills it part way through its write in place of
// `file`, which is left torn; false when the run wrote no file in place.
inline bool tearInPlace(const TempDir& dir, const std::vector<std::string>& args, const std::string& file = "out.bin") {
    Hold hold;
    hold.file = file;
    hold.at = "part";
    bool held = false;
    pid_t pid = startHeld(dir, args, &held, hold);
    if (held) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    unlink(dir.file("held").c_str());
    return held;
}
