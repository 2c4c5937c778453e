// Loaded (LD_PRELOAD) into a program under test only: holds its replacement of one
// file at a chosen step, so that a test can look at the folder, start a second
// writer or end the run there. The program itself reads no such setting.
//
//   WRITE_HOLD_FILE    the name (last part of the path) of the file whose write is held
//   WRITE_HOLD_AT      "create": once its new copy is created;
//                      "complete" (the default): once that copy is complete, before it
//                      takes its permissions (fchmod), is flushed and takes the name;
//                      "truncate": in a write of the file itself, before it is ended
//                      at its new length (ftruncate);
//                      "sync": in a write of the file itself, before its first flush
//                      to disk (fsync);
//                      "fail": no hold, but a write of the file itself fails part-way:
//                      its first pwrite takes half the bytes, its second fails (EIO)
//                      "tear": as "fail", and every later pwrite of it fails too, so
//                      that the older bytes cannot be put back
//                      "part": in a write of the file itself, its first pwrite takes
//                      half the bytes, then the hold (the file torn meanwhile)
//                      "syncfail": no hold, but the first flush to disk (fsync) of
//                      the file itself fails (EIO), its bytes all written
//                      "lock": once an exclusive flock of the file itself is taken
//                      "rename": before the file itself is moved to another name
//   WRITE_HOLD_MARKER  created when the hold begins; removing it ends the hold
//
// A hold ends by itself after 30 seconds.

// The fortified open is an inline wrapper, which this library cannot define.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const char* setting(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

const char* lastPart(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool holdsAt(const char* step) {
    const char* at = setting("WRITE_HOLD_AT");
    return strcmp(at ? at : "complete", step) == 0;
}

// Whether `path` names a new copy of the held file: "FILE.tmp....", or ".tmp...." for
// a name that leaves no room for the suffix.
bool isHeldCopy(const char* path) {
    const char* file = setting("WRITE_HOLD_FILE");
    if (file == nullptr || path == nullptr) return false;
    const char* name = lastPart(path);
    size_t n = strlen(file);
    return strncmp(name, ".tmp.", 5) == 0 || (strncmp(name, file, n) == 0 && strncmp(name + n, ".tmp.", 5) == 0);
}

void hold() {
    const char* marker = setting("WRITE_HOLD_MARKER");
    if (marker == nullptr) return;
    int saved = errno;
    // Straight to the system: this library's own open would come back here.
    int fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (fd >= 0) close(fd);
    struct stat st;
    for (int waited = 0; waited < 6000 && stat(marker, &st) == 0; ++waited) {
        struct timespec step = {0, 5000000};
        nanosleep(&step, nullptr);
    }
    errno = saved;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Whether the descriptor `fd` is open on the held file itself (by its name).
bool isHeldFile(int fd) {
    const char* file = setting("WRITE_HOLD_FILE");
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = file == nullptr ? -1 : readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return strcmp(lastPart(path), file) == 0;
}

template <typename Pwrite, typename Off>
ssize_t heldPwrite(Pwrite real, int fd, const void* data, size_t size, Off at) {
    static int writes = 0;
    static bool parted = false;
    if (!parted && holdsAt("part") && size > 1 && isHeldFile(fd)) {
        parted = true;
        ssize_t put = real(fd, data, size / 2, at);
        hold();
        return put;
    }
    const bool tear = holdsAt("tear");
    if ((tear || holdsAt("fail")) && size > 1 && isHeldFile(fd)) {
        if (++writes == 1) return real(fd, data, size / 2, at);
        if (writes == 2 || tear) {
            errno = EIO;
            return -1;
        }
    }
    return real(fd, data, size, at);
}

template <typename Ftruncate, typename Off>
int heldFtruncate(Ftruncate real, int fd, Off size) {
    if (holdsAt("truncate") && isHeldFile(fd)) hold();
    return real(fd, size);
}

int afterOpen(int fd, const char* path, int flags) {
    if (fd >= 0 && (flags & O_CREAT) && (flags & O_EXCL) && holdsAt("create") && isHeldCopy(path)) hold();
    return fd;
}

mode_t modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    return afterOpen(next<int (*)(const char*, int, ...)>("open")(path, flags, mode), path, flags);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    return afterOpen(next<int (*)(const char*, int, ...)>("open64")(path, flags, mode), path, flags);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    return afterOpen(next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode), path, flags);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    return afterOpen(next<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode), path, flags);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    return heldPwrite(next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite"), fd, data, size, at);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at) {
    return heldPwrite(next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64"), fd, data, size, at);
}

int ftruncate(int fd, off_t size) { return heldFtruncate(next<int (*)(int, off_t)>("ftruncate"), fd, size); }

int ftruncate64(int fd, off64_t size) { return heldFtruncate(next<int (*)(int, off64_t)>("ftruncate64"), fd, size); }

int fsync(int fd) {
    static bool held = false;
    if (!held && holdsAt("sync") && isHeldFile(fd)) {
        held = true;
        hold();
    }
    static bool failed = false;
    if (!failed && holdsAt("syncfail") && isHeldFile(fd)) {
        failed = true;
        errno = EIO;
        return -1;
    }
    return next<int (*)(int)>("fsync")(fd);
}

int flock(int fd, int operation) {
    static bool held = false;
    int rc = next<int (*)(int, int)>("flock")(fd, operation);
    if (rc == 0 && !held && (operation & LOCK_EX) && holdsAt("lock") && isHeldFile(fd)) {
        held = true;
        hold();
    }
    return rc;
}

int rename(const char* from, const char* to) {
    static bool held = false;
    const char* file = setting("WRITE_HOLD_FILE");
    if (!held && holdsAt("rename") && file != nullptr && from != nullptr && strcmp(lastPart(from), file) == 0) {
        held = true;
        hold();
    }
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}

int fchmod(int fd, mode_t mode) {
    // Once: a copy given other permissions at the rename is not held again.
    static bool held = false;
    if (!held && holdsAt("complete")) {
        char link[64], path[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            if (isHeldCopy(path)) {
                held = true;
                hold();
            }
        }
    }
    return next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

}  // extern "C"
