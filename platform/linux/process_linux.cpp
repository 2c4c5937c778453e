// Process services over POSIX. The command interpreter is /bin/sh (or the
// COMSPEC program when it names an executable host file), run in the current
// folder with that folder searched first for programs, as the Windows
// interpreter does; the shell's code for a command it cannot find is 127, as a
// program's own exit code 127 is (the caller tells them apart). Privilege and
// restart are simulated in the system state:
//   "shutdownPrivilege": false   the token lacks the privilege
//   "restarts": N                restarts requested so far (never performed)
#include "platform/process.h"
#include "platform/winerr.h"
#include "platform/linux/codepage.h"
#include "platform/linux/hostpath.h"
#include "platform/linux/simstate.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {

char** procArguments(int* argc, char** argv, int* bad) {
    *bad = -1;
    bool nameUnheld = false;
    for (int i = 0; i < *argc; ++i) {
        std::string narrow;
        if (cpNarrow(argv[i], &narrow)) continue;
        if (i == 0) nameUnheld = true;
        else if (*bad < 0) *bad = i;
        if (char* text = strdup(narrow.c_str())) argv[i] = text;
    }
    if (*bad < 0 && nameUnheld) *bad = 0;
    return argv;
}

const char* envGet(const char* name) { return getenv(name); }

int envPut(const char* entry) {
    const char* eq = strchr(entry, '=');
    if (!eq || eq == entry) return ERR_INVALID_PARAMETER;
    std::string name(entry, static_cast<size_t>(eq - entry));
    return setenv(name.c_str(), eq + 1, 1) == 0 ? 0 : winErrorFromErrno(errno);
}

char pathListSeparator() { return ':'; }

const char* envGetFolders(const char* name) {
    // The simulation gives no folder a short name: one outside the code page
    // keeps "?" for each character it lacks.
    static std::string folders;
    const char* list = getenv(name);
    if (!list) return nullptr;
    cpNarrow(list, &folders);
    return folders.c_str();
}

int envAppendFolder(const char* name, const char* folder) {
    const char* list = getenv(name);
    const std::string value = list ? std::string(list) + pathListSeparator() + folder : std::string(folder);
    return setenv(name, value.c_str(), 1) == 0 ? 0 : winErrorFromErrno(errno);
}

int shellNotFoundCode() { return 127; }

// What chains, redirects or runs another command in the shell, what starts a
// comment, and what opens a quote around the rest of the line.
const char* shellMetacharacters() { return "&|<>^;$`'\"#\r\n"; }

int runShell(const char* interpreter, const char* command, int* errnum) {
    std::string shell = "/bin/sh";
    if (interpreter && *interpreter) {
        std::string h = hostPath(interpreter);
        struct stat st;
        if (stat(h.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(h.c_str(), X_OK) == 0) shell = h;
    }
    fflush(nullptr);
    int status_pipe[2];
    if (pipe2(status_pipe, O_CLOEXEC) != 0) {
        *errnum = errno;
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        *errnum = errno;
        close(status_pipe[0]);
        close(status_pipe[1]);
        return -1;
    }
    if (pid == 0) {
        const char* path = getenv("PATH");
        std::string p = std::string(".") + (path && *path ? std::string(":") + path : "");
        setenv("PATH", p.c_str(), 1);
        execl(shell.c_str(), shell.c_str(), "-c", command, static_cast<char*>(nullptr));
        int e = errno;
        if (write(status_pipe[1], &e, sizeof e) != static_cast<ssize_t>(sizeof e)) { /* parent sees EOF */
        }
        _exit(127);
    }
    close(status_pipe[1]);
    int execErr = 0;
    ssize_t k = read(status_pipe[0], &execErr, sizeof execErr);
    close(status_pipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (k == static_cast<ssize_t>(sizeof execErr)) {
        *errnum = execErr;
        return -1;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int enableShutdownPrivilege(bool enable) {
    if (!enable) return 0;
    nlohmann::json s;
    if (int err = simLoad(s)) return err;
    if (s.contains("shutdownPrivilege") && s["shutdownPrivilege"] == false) return ERR_NOT_ALL_ASSIGNED;
    return 0;
}

int restartSystem() {
    SimLock lock;
    if (int err = lock.error()) return err;
    nlohmann::json s;
    if (int err = simLoad(s)) return err;
    // A count at the bound its reader takes stays there.
    const long long restarts = s.value("restarts", 0LL);
    s["restarts"] = restarts < INT_MAX ? restarts + 1 : restarts;
    return simSave(s);
}

}  // namespace plat
