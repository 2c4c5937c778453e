// The run folder over POSIX: "Seqrun.XXXXXX" under $TMPDIR (when absolute, else
// /tmp), mode 0700. Its mark, ".Seqrun.run", is locked (flock) while the run
// lasts and lists, each ended by a zero byte, the files the run put in the
// folder; the lock goes with the process however it ends, and the commands the
// run starts inherit it, so a run folder whose mark can be locked belongs to a
// run that is gone and whose commands are gone too. The end of the run works on
// the folder through the descriptor taken when it was made, and removes the
// folder by its name only while that name is still the folder: a folder another
// user may rename (a temporary folder open to all, not sticky) swapped for a link
// or another folder takes no removal and no mark.
#include "platform/rundir.h"
#include "platform/winerr.h"
#include "platform/linux/codepage.h"
#include "platform/linux/hostpath.h"
#include "filewriter/Replacements.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

const char kMark[] = ".Seqrun.run";
const char kNewMark[] = ".Seqrun.new";  // the mark before it is locked
const char kPrefix[] = "Seqrun.";

// Signals whose default action ends the run; ignored ones stay ignored.
const int kSignals[] = {SIGHUP, SIGINT, SIGTERM};
const int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_previous[kSignalCount];
bool g_armed[kSignalCount];

// The folder, its mark and the files named, as the signal handler sees them:
// the folder open, its name in the temporary folder (open too) and the plain
// names of the files made in advance, the count raised only once an entry is whole.
const int kMaxFiles = 64;
char* g_folder;
char* g_base;
int g_dirFd = -1;
int g_parentFd = -1;
dev_t g_dev;
ino_t g_ino;
char* g_files[kMaxFiles];
volatile sig_atomic_t g_count;
int g_markFd = -1;
pid_t g_owner;  // a forked child removes nothing
// A command runs: it may use the files, so an ending signal leaves them and the
// mark (which the command holds) to the sweep.
volatile sig_atomic_t g_commandRuns;

std::string tempBase() {
    const char* tmp = getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// Async-signal-safe. Removes the files named and the mark (its lock goes)
// within the folder, then the folder when its name is still that folder: 0 or
// the errno of that.
// A folder that stays is marked again, with no file named and no lock, so that
// the next sweep removes it or says where it is.
int removeOwn() {
    for (int i = 0; i < g_count; i++) unlinkat(g_dirFd, g_files[i], 0);
    unlinkat(g_dirFd, kMark, 0);
    close(g_markFd);
    g_markFd = -1;
    struct stat st;
    int err = 0;
    if (fstatat(g_parentFd, g_base, &st, AT_SYMLINK_NOFOLLOW) != 0) err = errno;
    // A link or another folder put at its name since is no folder of this run.
    else if (!S_ISDIR(st.st_mode) || st.st_dev != g_dev || st.st_ino != g_ino) err = ENOENT;
    else if (unlinkat(g_parentFd, g_base, AT_REMOVEDIR) != 0) err = errno;
    if (err != 0) {
        int fd = openat(g_dirFd, kMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
    }
    return err;
}

void onSignal(int sig) {
    int saved = errno;
    if (g_folder && getpid() == g_owner && !g_commandRuns) removeOwn();
    int i = 0;
    while (i < kSignalCount - 1 && kSignals[i] != sig) ++i;
    sigaction(sig, &g_previous[i], nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    errno = saved;
}

void arm() {
    struct sigaction ours;
    memset(&ours, 0, sizeof ours);
    ours.sa_handler = onSignal;
    ours.sa_flags = SA_RESTART;
    sigemptyset(&ours.sa_mask);
    for (int sig : kSignals) sigaddset(&ours.sa_mask, sig);
    for (int i = 0; i < kSignalCount; ++i) {
        g_armed[i] = false;
        if (sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
        if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN) continue;
        g_armed[i] = sigaction(kSignals[i], &ours, nullptr) == 0;
    }
}

void disarm() {
    for (int i = 0; i < kSignalCount; ++i)
        if (g_armed[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
}

// The ending signals held back while the folder's record changes.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kSignals) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_;
};

// A name mkdtemp gives: the prefix and six letters or digits.
bool runFolderName(const char* name) {
    if (strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* tail = name + sizeof kPrefix - 1;
    size_t n = 0;
    for (; tail[n]; n++)
        if (!isalnum(static_cast<unsigned char>(tail[n]))) return false;
    return n == 6;
}

bool plainName(const char* name) {
    return *name && strchr(name, '/') == nullptr && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

// Whether the entry `name` of the open folder dir is a file that the file
// writer left while it wrote one of `names` (or a name too long for its
// suffix), and that no writer holds any more.
bool leftTemporary(int dir, const char* name, const std::vector<std::string>& names) {
    bool ours = toolos::replacements::temporaryOwner(name, "") != 0;
    for (size_t i = 0; !ours && i < names.size(); i++) ours = toolos::replacements::temporaryOwner(name, names[i]) != 0;
    if (!ours) return false;
    int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool free = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// Removes, within the open folder dir, the files the mark lists (and what the
// file writer left of them, a copy cut short), then the mark.
void removeListed(int dir, int mark) {
    std::string names;
    char buf[4096];
    ssize_t n;
    while ((n = read(mark, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) names.append(buf, static_cast<size_t>(n));
    std::vector<std::string> listed;
    for (size_t p = 0; p < names.size();) {
        size_t end = names.find('\0', p);
        if (end == std::string::npos) break;  // a name cut short is no name
        std::string name = names.substr(p, end - p);
        if (plainName(name.c_str())) {
            unlinkat(dir, name.c_str(), 0);  // a link goes itself
            listed.push_back(name);
        }
        p = end + 1;
    }
    int again = dup(dir);
    DIR* d = again >= 0 ? fdopendir(again) : nullptr;
    if (!d && again >= 0) close(again);
    std::vector<std::string> left;
    while (struct dirent* e = d ? readdir(d) : nullptr)
        if (leftTemporary(dir, e->d_name, listed)) left.push_back(e->d_name);
    if (d) closedir(d);
    for (const std::string& name : left) unlinkat(dir, name.c_str(), 0);
    unlinkat(dir, kMark, 0);
}

}  // namespace

int runDirMake(char* buf, size_t size) {
    const std::string base = tempBase();
    if (int err = cpPathHeld(base.c_str())) return err;
    std::string name = base + "/" + kPrefix + "XXXXXX";
    if (name.size() >= size) return ERR_INSUFFICIENT_BUFFER;
    // An ending signal waits until the folder is marked and the handler set, so
    // that no folder is left without its mark.
    SignalsHeld held;
    // Only named through: a temporary folder that may be written and searched
    // but not read serves as well.
    int parent = open(base.empty() ? "/" : base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return errno == ENOENT ? ERR_PATH_NOT_FOUND : winErrorFromErrno(errno);
    strcpy(buf, name.c_str());
    // mkdtemp makes the folder with mode 0700 under a name no file had.
    if (!mkdtemp(buf)) {
        int err = errno;
        close(parent);
        return err == ENOENT ? ERR_PATH_NOT_FOUND : winErrorFromErrno(err);  // as CreateDirectory
    }
    const char* leaf = buf + base.size() + 1;
    // The folder made, unless another took its name at once: what the run does
    // with it goes through this descriptor.
    int dir = openat(parent, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    int err = dir < 0 ? errno : 0;
    if (dir >= 0 && (fstat(dir, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0)) {
        err = EACCES;
        close(dir);
        dir = -1;
    }
    char* folderCopy = dir >= 0 ? strdup(buf) : nullptr;
    char* baseCopy = dir >= 0 ? strdup(leaf) : nullptr;
    if (dir >= 0 && (!folderCopy || !baseCopy)) err = ENOMEM;
    // Locked before it takes its name, so that no sweep ever finds it unlocked.
    int fd = err != 0 ? -1 : openat(dir, kNewMark, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (err == 0 && fd < 0) err = errno;
    if (fd >= 0 && (flock(fd, LOCK_EX | LOCK_NB) != 0 || renameat(dir, kNewMark, dir, kMark) != 0)) {
        err = errno;
        close(fd);
        unlinkat(dir, kNewMark, 0);
        fd = -1;
    }
    // The commands inherit the lock: the folder stays in use while they last.
    if (fd >= 0 && fcntl(fd, F_SETFD, 0) != 0) {
        err = errno;
        close(fd);
        unlinkat(dir, kMark, 0);
        fd = -1;
    }
    if (fd < 0) {
        free(folderCopy);
        free(baseCopy);
        // Only the folder made goes.
        if (dir >= 0) {
            close(dir);
            unlinkat(parent, leaf, AT_REMOVEDIR);
        }
        close(parent);
        return winErrorFromErrno(err);
    }
    g_folder = folderCopy;
    g_base = baseCopy;
    g_dirFd = dir;
    g_parentFd = parent;
    g_dev = st.st_dev;
    g_ino = st.st_ino;
    g_markFd = fd;
    g_count = 0;
    g_commandRuns = 0;
    g_owner = getpid();
    arm();
    return 0;
}

bool runDirOwnName(const char* name) { return strcmp(name, kMark) == 0 || strcmp(name, kNewMark) == 0; }

void runDirAdd(const char* name) {
    if (!g_folder || g_count >= kMaxFiles || !plainName(name) || runDirOwnName(name)) return;
    char* copy = strdup(name);
    if (!copy) return;
    SignalsHeld held;
    // Listed in the mark first: a run ended by any signal from here on is swept.
    size_t n = strlen(name) + 1;
    if (write(g_markFd, name, n) != static_cast<ssize_t>(n)) { /* still removed at the end or on a signal */
    }
    g_files[g_count] = copy;
    g_count = g_count + 1;
}

void runDirCommand(bool runs) { g_commandRuns = runs ? 1 : 0; }

int runDirRemove() {
    if (!g_folder) return ERR_INVALID_PARAMETER;
    int rc;
    {
        SignalsHeld held;
        int err = removeOwn();
        rc = err == 0 ? 0 : err == ENOTEMPTY || err == EEXIST ? ERR_DIR_NOT_EMPTY : winErrorFromErrno(err);
        disarm();
        for (int i = 0; i < g_count; i++) free(g_files[i]);
        g_count = 0;
        close(g_dirFd);
        close(g_parentFd);
        free(g_folder);
        free(g_base);
        g_folder = g_base = nullptr;
        g_dirFd = g_parentFd = g_markFd = -1;
    }
    return rc;
}

void runDirSweep(void (*report)(const char* folder, int rc)) {
    std::string base = tempBase();
    if (cpPathHeld(base.c_str()) != 0) return;
    int top = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) return;
    DIR* d = fdopendir(dup(top));
    if (!d) {
        close(top);
        return;
    }
    uid_t me = geteuid();
    while (struct dirent* e = readdir(d)) {
        if (!runFolderName(e->d_name)) continue;
        int dir = openat(top, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) continue;
        struct stat st;
        int mark = -1;
        if (fstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me)
            mark = openat(dir, kMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat ms;
        bool stale = mark >= 0 && fstat(mark, &ms) == 0 && S_ISREG(ms.st_mode) && ms.st_uid == me &&
                     flock(mark, LOCK_EX | LOCK_NB) == 0;
        if (stale) {
            removeListed(dir, mark);
            int rc = unlinkat(top, e->d_name, AT_REMOVEDIR) == 0 ? 0
                     : errno == ENOTEMPTY || errno == EEXIST     ? ERR_DIR_NOT_EMPTY
                                                                 : winErrorFromErrno(errno);
            if (report) report((base + "/" + e->d_name).c_str(), rc);
        }
        if (mark >= 0) close(mark);
        close(dir);
    }
    closedir(d);
    close(top);
}

}  // namespace plat
