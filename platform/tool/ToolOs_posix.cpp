// POSIX services of the tool.
#include "platform/tool/ToolOs.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace toolos {

// Keeps the tool's log, file check, key, library and device services on plain descriptors. A log
// handle is the descriptor itself, so what openLogHandle or holdLogForRotation returns goes
// straight back into appendLog, logSize, isHeldLogAt and closeLog, with no table of open logs in
// between. Rotation has an order: hold the log first, then ask isHeldLogAt, since another rotation
// may have renamed the file while the lock was waited for.
void prepareStandardOutput() {}

long fileSize(const char* path) {
    // Not blocking: a FIFO there is not waited on.
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    long size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : -1;
    ::close(fd);
    return size;
}


LogHandle openLogHandle(const char* path, bool startAnew) {
    // Only a regular file: a FIFO is neither waited on (without a reader the open
    // fails at once) nor written to.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return kNoLogHandle;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself; a wrong file type leaves no error of
        // its own.
        errno = EINVAL;
        return kNoLogHandle;
    }
    // Non-blocking mode served the open alone. The flags are read first and one bit taken out,
    // since setting them from nothing would drop O_APPEND too.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (startAnew && ftruncate(fd, 0) != 0) {
        ::close(fd);
        return kNoLogHandle;
    }
    return fd;
}

bool appendLog(LogHandle log, const char* data, size_t size) {
    int fd = static_cast<int>(log);
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        // A signal before any byte was taken only repeats the write. A short write moves on: 60 of
        // 100 bytes taken leaves data 60 further and size 40.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

long logSize(LogHandle log) {
    struct stat st;
    return fstat(static_cast<int>(log), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void closeLog(LogHandle log) { ::close(static_cast<int>(log)); }

LogHandle holdLogForRotation(const char* path) {
    // Not blocking: a FIFO there is not waited on (isHeldLogAt tells it from a log).
    int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return kNoLogHandle;
    int rc;
    do {
        // O_NONBLOCK does not affect flock, so this waits its turn. The lock belongs to the open
        // file, and closing the descriptor ends it.
        rc = flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return kNoLogHandle;
    }
    return fd;
}

bool isHeldLogAt(LogHandle held, const char* path, long size) {
    struct stat mine, there;
    // Device and inode together identify a file, whatever its name. lstat makes a link put at the
    // path count as a different file.
    return fstat(static_cast<int>(held), &mine) == 0 && lstat(path, &there) == 0 && mine.st_dev == there.st_dev &&
           mine.st_ino == there.st_ino && mine.st_size >= size;
}

bool mayReplace(const char* path) {
    const char* slash = strrchr(path, '/');
    // "a.log" gives ".", "/a.log" gives "/" and "/var/a.log" gives "/var".
    const std::string folder = slash == nullptr ? "." : slash == path ? "/" : std::string(path, slash);
    struct stat dir, st;
    if (stat(folder.c_str(), &dir) != 0 || faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    if (lstat(path, &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    // In a sticky folder only the file's owner, the folder's or root may remove it.
    const uid_t me = geteuid();
    return (dir.st_mode & S_ISVTX) == 0 || me == 0 || st.st_uid == me || dir.st_uid == me;
}

bool mayHoldOwnFile(const char* path) {
    struct stat st;
    // stat follows links, so a link whose target is missing counts as nothing there.
    if (stat(path, &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool mayWriteNamedFile(const char* path) { return mayHoldOwnFile(path); }

void atForkInChild(void (*reset)()) { pthread_atfork(nullptr, nullptr, reset); }

int readKey() {
    termios saved;
    bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        // Without ICANON a read returns at the first key instead of the end of the line; echo
        // stays as it was.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    // Unsigned, so that byte 0xFF returns as 255 and not as EOF.
    unsigned char c = 0;
    ssize_t n;
    do {
        n = ::read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    return n == 1 ? c : EOF;
}

void sleepSeconds(unsigned seconds) {
    struct timespec ts = {static_cast<time_t>(seconds), 0};
    // An interrupted sleep leaves the remaining time in ts: 10 seconds broken off after 4 go on
    // with 6.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void* loadLibrary(const char* name, std::string* error) {
    // The loader's search path only (the tool's RUNPATH is its own folder).
    std::string file = std::string("lib") + name + ".so";
    void* handle = dlopen(file.c_str(), RTLD_LAZY);
    if (!handle) {
        const char* err = dlerror();
        *error = err ? err : "";
    }
    return handle;
}

int unloadLibrary(void* handle) { return dlclose(handle); }

void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }

DeviceRequestResult deviceRequest(const char* path, unsigned long request, void* arg, size_t) {
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) return DeviceMissing;
    int rc = ioctl(fd, request, arg);
    ::close(fd);
    return rc == 0 ? DeviceRequestOk : DeviceRequestFailed;
}

}  // namespace toolos
