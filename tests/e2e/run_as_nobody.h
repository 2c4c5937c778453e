// Whether a test may run programs of the build as the user nobody (65534).
#pragma once
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Why nobody cannot run the programs at `paths`: "" when it can. That needs root
// (to become nobody), setpriv, and folders above the programs that other users
// may enter: a build under a home folder closed to them (root's own, 0700 on
// Debian) is out of nobody's reach. Asked as nobody itself, in a child.
inline std::string whyNobodyCannotRun(const std::vector<std::string>& paths) {
    if (geteuid() != 0) return "runs a program as nobody, which needs root";
    if (access("/usr/bin/setpriv", X_OK) != 0) return "runs a program as nobody through setpriv, which is missing";
    for (const std::string& path : paths) {
        const pid_t child = fork();
        if (child == 0) {
            const bool asNobody = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
            _exit(asNobody && access(path.c_str(), X_OK) == 0 ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "nobody cannot reach or run " + path + " (a folder above it is closed to other users)";
    }
    return "";
}
