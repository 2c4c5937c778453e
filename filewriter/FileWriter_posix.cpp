// The file writer on POSIX systems.
#include "filewriter/FileWriter.h"
#include "filewriter/Replacements.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace toolos {

namespace {

// ---- whole-file replacement ----

// Signals whose default action ends the run: the replacements being written are
// removed first. Ignored ones are left ignored.
const int kCleanupSignals[] = {SIGHUP, SIGINT, SIGTERM};
const int kSignalCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];
struct sigaction g_previous[kSignalCount];
bool g_handling = false;

// The temporary files being written, as the signal and exit handlers see them.
static_assert(ATOMIC_POINTER_LOCK_FREE == 2, "the signal handler reads the slots");
const int kSlots = 8;
std::atomic<const char*> g_slots[kSlots];

using replacements::Replacement;

// Temporary files with a live replacement (handlers installed while non-zero).
int g_pending = 0;

void removeTemporaries() {
    for (std::atomic<const char*>& slot : g_slots) {
        if (const char* temp = slot.load()) unlink(temp);
    }
}

// A forked child must not remove its parent's files.
void forgetTemporaries() {
    for (std::atomic<const char*>& slot : g_slots) slot.store(nullptr);
}

// Async-signal-safe: removes the temporary files, then lets the signal do what it
// did before (the handler that was there, or the default action).
void onCleanupSignal(int sig, siginfo_t* info, void* context) {
    int saved = errno;
    removeTemporaries();
    int i = 0;
    while (i < kSignalCount - 1 && kCleanupSignals[i] != sig) ++i;
    const struct sigaction& prev = g_previous[i];
    if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
        prev.sa_sigaction(sig, info, context);
    } else if (!(prev.sa_flags & SA_SIGINFO) && prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
        prev.sa_handler(sig);
    } else {
        // Delivered with the default action once this handler returns.
        struct sigaction dfl;
        memset(&dfl, 0, sizeof dfl);
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(sig, &dfl, nullptr);
        raise(sig);
    }
    errno = saved;
}

void cleanupSignalSet(sigset_t* set) {
    sigemptyset(set);
    for (int sig : kCleanupSignals) sigaddset(set, sig);
}

// Installed while a replacement is being written, so that a program (or the library
// it was loaded from) sees its own dispositions the rest of the time.
void installHandlers() {
    static bool once = false;
    if (!once) {
        once = true;
        atexit(removeTemporaries);
        pthread_atfork(nullptr, nullptr, forgetTemporaries);
    }
    struct sigaction ours;
    memset(&ours, 0, sizeof ours);
    ours.sa_sigaction = onCleanupSignal;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    cleanupSignalSet(&ours.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        sigaction(kCleanupSignals[i], nullptr, &g_previous[i]);
        const struct sigaction& prev = g_previous[i];
        if (!(prev.sa_flags & SA_SIGINFO) && prev.sa_handler == SIG_IGN) continue;
        sigaction(kCleanupSignals[i], &ours, nullptr);
    }
    g_handling = true;
}

void uninstallHandlers() {
    if (!g_handling) return;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction now;
        // A handler set since then stays (it may call ours).
        if (sigaction(kCleanupSignals[i], nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) &&
            now.sa_sigaction == onCleanupSignal)
            sigaction(kCleanupSignals[i], &g_previous[i], nullptr);
    }
    g_handling = false;
}

// The cleanup signals held back while the list of temporary files changes.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        cleanupSignalSet(&set);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_;
};

// Called with the signals held.
void track(Replacement& r) {
    for (int i = 0; i < kSlots; ++i) {
        const char* none = nullptr;
        if (g_slots[i].compare_exchange_strong(none, r.temp.c_str())) {
            r.slot = i;
            break;
        }
    }
    if (g_pending++ == 0) installHandlers();
}

void untrack(Replacement& r) {
    if (r.slot >= 0) g_slots[r.slot].store(nullptr);
    r.slot = -1;
    if (--g_pending == 0) uninstallHandlers();
}

// A name beside `path` for its replacement, unlikely to be taken.
std::string temporaryName(const std::string& path, bool shortForm) {
    static unsigned counter = 0;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned pid = static_cast<unsigned>(getpid());
    unsigned mix = static_cast<unsigned>(now.tv_nsec) ^ (pid << 12) ^ (++counter * 2654435761u);
    return replacements::temporaryName(path, shortForm, pid, mix, "/");
}

// The folder of `path`, for flushing a rename to disk.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether `st` is a file the writer could have made beside another: a regular
// file of one name, the caller's own, private to it.
bool ownPrivateFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Opens `name` in `folder` when it is a file the writer could have made
// (ownPrivateFile: checked before it is opened, so that no device, pipe or other
// user's file is opened, and again after); `write`: for reading and writing where
// it may. -1 otherwise.
int openOwnPrivate(int folder, const char* name, bool write) {
    struct stat seen, opened;
    if (fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !ownPrivateFile(seen)) return -1;
    int fd = write ? openat(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && (fstat(fd, &opened) != 0 || !ownPrivateFile(opened) || opened.st_dev != seen.st_dev ||
                    opened.st_ino != seen.st_ino)) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// Opens `name` in `folder` for taking its lock, when the writer could have made it
// (openOwnPrivate); -1 otherwise. Written where it may be: some file systems lend
// an exclusive lock only to a descriptor that writes.
int openToLock(int folder, const char* name) { return openOwnPrivate(folder, name, true); }

// Whether `name` in `folder` is the file open as `fd`.
bool namesFile(int folder, const char* name, int fd) {
    struct stat named, opened;
    return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool stillClaimed(int folder, int fd);

// Removes the temporary files that earlier writes of `path` left behind (their runs
// ended by a signal that removes nothing): files the writer could have made
// (openToLock: the caller's own, private, of one name) with a name of exactly the
// form temporaryName gives `path` (`shortForm`: its short form) whose lock is free,
// unless what a write in place kept under that name is still claimed (stillClaimed).
// Every writer holds its copy's lock until the copy takes its name, wherever it runs
// (another pid namespace, another host sharing the folder), so a copy whose lock
// can be taken has no writer left.
void removeStaleTemporaries(const std::string& path, bool shortForm) {
    std::string base;
    if (!shortForm) {
        size_t slash = path.rfind('/');
        base = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    DIR* d = opendir(folderOf(path).c_str());
    if (d == nullptr) return;
    int saved = errno;
    while (dirent* e = readdir(d)) {
        if (replacements::temporaryOwner(e->d_name, base) == 0) continue;
        int fd = openToLock(dirfd(d), e->d_name);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && !stillClaimed(dirfd(d), fd) && namesFile(dirfd(d), e->d_name, fd))
            unlinkat(dirfd(d), e->d_name, 0);
        ::close(fd);
    }
    closedir(d);
    errno = saved;
}

// The permissions a new file takes off those it is created with.
mode_t currentUmask() {
    static const mode_t mask = [] {
        // Read where the system shows it, so that it is never changed, not even for a moment.
        unsigned shown = 0;
        bool found = false;
        if (FILE* status = fopen("/proc/self/status", "re")) {
            char line[256];
            while (!found && fgets(line, sizeof line, status)) found = sscanf(line, "Umask: %o", &shown) == 1;
            fclose(status);
        }
        if (found) return static_cast<mode_t>(shown & 0777);
        mode_t old = umask(022);
        umask(old);
        return old;
    }();
    return mask;
}

// Reads into `out` what `call(buffer, size)` (a call of the getxattr family) gives,
// growing the buffer while it is too small; false with errno on an error.
template <typename Call>
bool readGrowing(Call call, std::string* out) {
    for (;;) {
        ssize_t n = call(nullptr, 0);
        if (n < 0) return false;
        out->assign(static_cast<size_t>(n), '\0');
        if (n == 0) return true;
        n = call(&(*out)[0], out->size());
        if (n >= 0) {
            out->resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

// The permissions a file created in `folder` with `permissions` gets, as open(2)
// gives them (a folder reached through a link is that link's target's): where the folder has a default ACL, those it
// allows (the umask has no say there; the file also takes the ACL's other entries, as the new copy does from its
// creation), else `permissions` less the umask.
mode_t newFileMode(const std::string& folder, unsigned permissions) {
    const mode_t asked = static_cast<mode_t>(permissions & 0777);
    std::string acl;
    bool found = readGrowing(
        [&folder](char* buffer, size_t size) {
            return getxattr(folder.c_str(), "system.posix_acl_default", buffer, size);
        },
        &acl);
    // Version 2, then entries of a 16-bit tag, 16-bit permissions and a 32-bit id, little-endian.
    auto le16 = [&acl](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(acl[at]) | static_cast<unsigned char>(acl[at + 1])
                                                                               << 8);
    };
    if (!found || acl.size() < 4 || (acl.size() - 4) % 8 != 0 || le16(0) != 2 || le16(2) != 0)
        return asked & ~currentUmask();
    enum { UserObj = 0x01, GroupObj = 0x04, Mask = 0x10, Other = 0x20 };
    unsigned owner = 0, group = 0, mask = 8, other = 0;  // mask 8: none
    for (size_t at = 4; at < acl.size(); at += 8) {
        unsigned perm = le16(at + 2) & 7;
        switch (le16(at)) {
        case UserObj: owner = perm; break;
        case GroupObj: group = perm; break;
        case Mask: mask = perm; break;
        case Other: other = perm; break;
        default: break;
        }
    }
    // The group bits are the mask's where it has one.
    return static_cast<mode_t>((owner << 6 | (mask != 8 ? mask : group) << 3 | other) & asked);
}

typedef std::vector<std::pair<std::string, std::string>> Attributes;

// The extended attributes of the file `fd` (of `path` itself, never a link's target,
// when `fd` is negative), ACLs and security labels among them, sorted by name.
// False when they could not all be read.
bool readAttributes(const char* path, int fd, Attributes* out) {
    out->clear();
    std::string names;
    if (!readGrowing(
            [path, fd](char* buffer, size_t size) {
                return fd >= 0 ? flistxattr(fd, buffer, size) : llistxattr(path, buffer, size);
            },
            &names))
        return errno == ENOTSUP;  // a file system without them: none to keep
    for (size_t at = 0; at < names.size(); at += strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        std::string value;
        if (!readGrowing(
                [path, fd, name](char* buffer, size_t size) {
                    return fd >= 0 ? fgetxattr(fd, name, buffer, size) : lgetxattr(path, name, buffer, size);
                },
                &value))
            return false;
        out->emplace_back(name, value);
    }
    std::sort(out->begin(), out->end());
    return true;
}

// An access ACL (system.posix_acl_access) as a file of permissions `mode` carries
// it: the entries the mode stands for (the owner's, the mask's or else the
// group's, the others') take the mode's bits, as chmod(2) gives them.
std::string aclWithMode(std::string acl, mode_t mode) {
    enum { UserObj = 0x01, GroupObj = 0x04, Mask = 0x10, Other = 0x20 };
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0) return acl;
    auto tag = [&acl](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(acl[at]) | static_cast<unsigned char>(acl[at + 1])
                                                                               << 8);
    };
    bool masked = false;
    for (size_t at = 4; at < acl.size(); at += 8) masked = masked || tag(at) == Mask;
    for (size_t at = 4; at < acl.size(); at += 8) {
        unsigned t = tag(at);
        int bits = t == UserObj                              ? (mode >> 6) & 7
                   : t == Mask || (t == GroupObj && !masked) ? (mode >> 3) & 7
                   : t == Other                              ? mode & 7
                                                             : -1;
        if (bits < 0) continue;
        acl[at + 2] = static_cast<char>(bits);
        acl[at + 3] = '\0';
    }
    return acl;
}

// Whether the new copy `fd` carries, once it has the permissions `mode`, the
// extended attributes `older` (an ACL, a label, a user's own), and no others: a
// rename keeps none of the older file's.
bool sameAttributes(Attributes older, int fd, mode_t mode) {
    Attributes copy;
    if (!readAttributes(nullptr, fd, &copy)) return false;
    for (Attributes* list : {&older, &copy})
        for (auto& a : *list)
            if (a.first == "system.posix_acl_access") a.second = aclWithMode(a.second, mode);
    return older == copy;
}

// Whether the complete copy `copy` is what writing the regular file open as
// `target` gives: a file with one name, no set-id or sticky bit, the copy's owner
// and group, and the attributes the copy carries with the file's permissions.
bool standsIn(int target, int copy) {
    struct stat file, made;
    Attributes carried;
    return fstat(target, &file) == 0 && fstat(copy, &made) == 0 && file.st_nlink == 1 && (file.st_mode & 07000) == 0 &&
           file.st_uid == made.st_uid && file.st_gid == made.st_gid && readAttributes(nullptr, target, &carried) &&
           sameAttributes(carried, copy, file.st_mode & 0777);
}

// Creates the copy of `r` under a fresh name beside its path, readable by its owner
// only from the start, and takes its lock; the descriptor, or -1 with errno. A sweep
// may take the lock of a copy made a moment before its writer does, and remove it:
// the name is then checked to be this copy's still, and another made if not.
// Called with the signals held.
int createCopy(Replacement& r) {
    bool shortForm = false;
    for (int attempt = 0; attempt < 64; ++attempt) {
        r.temp = temporaryName(r.path, shortForm);
        r.shortForm = shortForm;
        int fd = ::open(r.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ENAMETOOLONG && !shortForm) shortForm = true;
            else if (errno != EEXIST) return -1;
            continue;
        }
        // A file system without locks leaves the copy unlocked; a sweep cannot lock it either.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        if (namesFile(AT_FDCWD, r.temp.c_str(), fd)) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Puts the complete replacement in the path's place.
int putInPlace(const Replacement& r) {
    if (!r.exclusive) return rename(r.temp.c_str(), r.path.c_str());
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, r.temp.c_str(), AT_FDCWD, r.path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    if (link(r.temp.c_str(), r.path.c_str()) != 0) return -1;
    unlink(r.temp.c_str());
    return 0;
}

void syncFolder(const std::string& path) {
    int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

void removeOrphanedKept(const std::string& path);

// Ends a replacement: in its place when `complete`, else removed.
int finish(Replacement& r, bool complete) {
    if (r.temp.empty()) return 0;
    int err = 0;
    {
        SignalsHeld held;
        if (complete && putInPlace(r) != 0) err = errno;
        if (!complete || err != 0) unlink(r.temp.c_str());
        untrack(r);
    }
    // Only now: the lock marks the copy as taken until it has its name or is gone.
    if (r.lock >= 0) ::close(static_cast<int>(r.lock));
    r.lock = -1;
    if (complete && err == 0) {
        syncFolder(r.path);
        removeStaleTemporaries(r.path, r.shortForm);
        removeOrphanedKept(r.path);
    }
    return err;
}

// Starts the replacement of the regular file `old` (null: none there yet) at `path`.
// EPERM when the new file could not be that file: it could not take the older one's
// owner and group, or would not carry the same extended attributes.
FILE* startReplacement(const char* path, bool update, bool exclusive, unsigned permissions, const struct stat* old) {
    std::unique_ptr<Replacement> r(new Replacement);
    r->path = path;
    r->exclusive = exclusive;
    r->older = old != nullptr;
    if (r->path.empty() || r->path.back() == '/') {
        errno = r->path.empty() ? ENOENT : EISDIR;
        return nullptr;
    }
    int fd = -1;
    {
        SignalsHeld held;
        fd = createCopy(*r);
        if (fd < 0) return nullptr;
        // The lock stays with a second descriptor once the stream is closed, until the rename.
        r->lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (r->lock < 0) {
            int err = errno;
            ::close(fd);
            unlink(r->temp.c_str());
            errno = err;
            return nullptr;
        }
        track(*r);
    }
    // The permissions it takes with the name: the older file's, else those a new file
    // gets there.
    r->mode = old ? old->st_mode & 0777 : newFileMode(folderOf(r->path), permissions);
    int err = 0;
    // Only a new file that keeps the older one's owner, group and extended attributes
    // is what writing that file gives; else the caller writes it in place.
    Attributes carried;
    if (old && (fchown(fd, old->st_uid, old->st_gid) != 0 || !readAttributes(path, -1, &carried) ||
                !sameAttributes(carried, fd, r->mode)))
        err = EPERM;
    if (err == 0) {
        r->stream = fdopen(fd, update ? "w+" : "w");
        if (r->stream == nullptr) err = errno;
    }
    if (err != 0) {
        ::close(fd);
        finish(*r, false);
        errno = err;
        return nullptr;
    }
    FILE* stream = r->stream;
    replacements::open().push_back(std::move(r));
    return stream;
}

// Opens the regular file at `path` for a write in place, readable too where the
// caller may read it (so that its bytes can be kept until the new ones are whole);
// never blocking, never through a link. -1 with errno.
int openTarget(const char* path) {
    int fd = ::open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    int err = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Starts writing the regular file at `path` in place, where a new file cannot take
// its place (its folder takes no new file, or the new file would not be the same
// file: another owner or group, more names). The bytes are kept in memory until
// closeFile, which writes them (writeInPlace).
FILE* startInPlace(const char* path, bool update) {
    int target = openTarget(path);
    if (target < 0) return nullptr;
    int err = 0;
    int memory = memfd_create("tarnix-file", MFD_CLOEXEC);
    if (memory < 0) err = errno;
    FILE* stream = memory < 0 ? nullptr : fdopen(memory, update ? "w+" : "w");
    if (stream == nullptr) {
        if (err == 0) err = errno;
        if (memory >= 0) ::close(memory);
        ::close(target);
        errno = err;
        return nullptr;
    }
    replacements::addInPlace(stream, path, target);
    return stream;
}

// Writes `size` bytes at `at` of `fd`; 0 or the error.
int writeAt(int fd, const char* data, size_t size, off_t at) {
    for (size_t done = 0; done < size;) {
        ssize_t put = pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return put < 0 ? errno : EIO;
        done += static_cast<size_t>(put);
    }
    return 0;
}

// Reads `size` bytes at `at` of `fd` into `data`; false on an error or an end before them.
bool readAt(int fd, char* data, size_t size, off_t at) {
    for (size_t done = 0; done < size;) {
        ssize_t got = pread(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// Copies `size` bytes of `from`, from `fromAt` on, over those of `to` from `toAt`
// on. 0 or the error.
int copyBytes(int from, int to, off_t size, off_t fromAt = 0, off_t toAt = 0) {
    char block[65536];
    for (off_t done = 0; done < size;) {
        const size_t n = static_cast<size_t>(std::min<off_t>(size - done, sizeof block));
        if (!readAt(from, block, n, fromAt + done)) return errno;
        if (int err = writeAt(to, block, n, toAt + done)) return err;
        done += static_cast<off_t>(n);
    }
    return 0;
}

// Flushes `fd` to disk; 0 or the error (none where the file cannot be flushed).
int flushFile(int fd) { return fsync(fd) != 0 && errno != EINVAL ? errno : 0; }

// copyBytes, then ends `to` there and flushes it to disk. 0 or the error.
int copyOver(int from, int to, off_t size) {
    if (int err = copyBytes(from, to, size)) return err;
    if (ftruncate(to, size) != 0) return errno;
    return flushFile(to);
}

// Reserves the room for `size` bytes in `target` (holes of a sparse file too)
// without touching its bytes or its length. A file system without the call gets
// nothing reserved: a file grown with zeros first would show them to a reader, and
// after a crash. 0 or the error.
int reserveRoom(int target, off_t size) {
    if (size == 0) return 0;
    int rc;
    while ((rc = fallocate(target, FALLOC_FL_KEEP_SIZE, 0, size)) != 0 && errno == EINTR) {
    }
    return rc == 0 || errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
}

// A copy of the bytes of `target` in memory; -1 where they cannot be read (a file
// the caller may write but not read) or kept.
int keepBytes(int target, off_t* size) {
    struct stat st;
    if (fstat(target, &st) != 0) return -1;
    int backup = memfd_create("tarnix-backup", MFD_CLOEXEC);
    if (backup >= 0 && copyOver(target, backup, st.st_size) != 0) {
        ::close(backup);
        return -1;
    }
    *size = st.st_size;
    return backup;
}

// The longest wait for the lock of a file written in place by the close under
// way (closeFileWaiting), in milliseconds; negative: no bound. The writer's state
// is the process's, as its list of replacements is.
int g_lockWaitMs = -1;
// Whether the close under way (closeFileKept) refuses a write in place whose older
// bytes cannot be kept on disk.
bool g_keptRequired = false;

// Takes the exclusive lock of `target` for a write in place, waiting no longer
// than g_lockWaitMs. 0, or EWOULDBLOCK when the wait ran out. A file system
// without locks leaves the file unlocked.
int lockTarget(int target) {
    if (g_lockWaitMs < 0) {
        while (flock(target, LOCK_EX) != 0 && errno == EINTR) {
        }
        return 0;
    }
    int waited = 0, pause = 1;
    while (flock(target, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return 0;
        if (waited >= g_lockWaitMs) return EWOULDBLOCK;
        usleep(static_cast<useconds_t>(pause) * 1000);
        waited += pause;
        if (pause < 20) pause *= 2;
    }
    return 0;
}

// ---- a write in place, kept beside the file ----
//
// Until a write in place is whole, the older bytes of the file and the new ones
// wait beside it under a name of its own ("NAME.tmp.kept.INODE", or ".tmp.kept.INODE"
// where the file's name leaves no room, or the fresh name they were written under
// where another file holds that one), flushed to disk, with a record of the file
// they are of at their end. The file itself names them (the extended attribute
// kKeptAttribute), so that a program that reaches it through any of its names
// finds them. A run cut short there (a signal that cannot be caught, a crash)
// leaves them, and the next program that opens the file through the writer
// (recoverFile) puts the older bytes back where the file is torn: the file is then
// as it was. A file that holds the new bytes whole stays so, and one that holds
// what the write could not have left (written since by another program) is left
// as it is. The writer of a file holds its lock, and that of what it keeps, while
// they are there, so a file whose lock is free has no write under way.

// The record at the end of what is kept: the file it is of, the sizes and the
// file's names then. Records of the first form (kKeptMagicOne) end before `names`.
struct KeptRecord {
    char magic[8];
    uint64_t device, inode, olderSize, newSize, names;
};
const char kKeptMagic[8] = {'T', 'n', 'x', 'K', 'e', 'p', 't', '2'};
const char kKeptMagicOne[8] = {'T', 'n', 'x', 'K', 'e', 'p', 't', '1'};
const size_t kKeptRecordOne = offsetof(KeptRecord, names);

// The attribute of a file written in place that names, as an absolute path, what
// its write keeps until the file is whole.
const char kKeptAttribute[] = "user.tarnix.kept";

// The name of what a write in place of the file at `path` (`inode`) keeps beside
// it; `shortForm`: in its folder, without the file's own name.
std::string keptName(const std::string& path, ino_t inode, bool shortForm = false) {
    char suffix[40];
    snprintf(suffix, sizeof suffix, ".tmp.kept.%llx", static_cast<unsigned long long>(inode));
    if (!shortForm) return path + suffix;
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + suffix;
}

// `path` from the root, so that a program in another folder finds it.
std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return std::string();
    return std::string(here) + "/" + path;
}

// What the file `fd` names as kept by its write in place; empty: nothing.
std::string keptNamed(int fd) {
    std::string named;
    if (!readGrowing([fd](char* buffer, size_t size) { return fgetxattr(fd, kKeptAttribute, buffer, size); }, &named))
        return std::string();
    return named;
}

// Removes what is kept at `kept`, for good, and the file `target`'s record of it
// (flushed with the file's next bytes; a record of nothing is passed over).
// Called with the signals held.
void dropKept(const std::string& kept, int target) {
    if (!kept.empty() && unlink(kept.c_str()) == 0) syncFolder(kept);
    fremovexattr(target, kKeptAttribute);
}

// Keeps the older bytes of the regular file `target` (`st`) and the `newSize`
// new ones of `source` beside it, at `*kept`: a private copy of a fresh name,
// complete and flushed, then given the kept name (keptName; where another file
// holds that name, it keeps the fresh one, which no one else can have named),
// and named by the file (kKeptAttribute). `*found` is set when every name of the
// file finds it: the file names it, or has no other name. Its descriptor (the
// older bytes first), or -1 with errno where none could be made (a folder that
// takes no new file, a full file system, bytes the caller may not read): the
// older bytes are then kept in memory only. Called with the signals held.
int keepBeside(const std::string& path, int target, const struct stat& st, int source, off_t newSize, std::string* kept,
               bool* found) {
    Replacement copy;
    copy.path = path;
    int fd = createCopy(copy);
    if (fd < 0) return -1;
    KeptRecord record;
    memcpy(record.magic, kKeptMagic, sizeof record.magic);
    record.device = st.st_dev;
    record.inode = st.st_ino;
    record.olderSize = static_cast<uint64_t>(st.st_size);
    record.newSize = static_cast<uint64_t>(newSize);
    record.names = st.st_nlink;
    int err = copyBytes(target, fd, st.st_size);
    if (err == 0) err = copyBytes(source, fd, newSize, 0, st.st_size);
    if (err == 0) err = writeAt(fd, reinterpret_cast<const char*>(&record), sizeof record, st.st_size + newSize);
    if (err == 0) err = flushFile(fd);
    *kept = copy.temp;
    for (bool shortForm : {false, true}) {
        if (err != 0) break;
        const std::string name = keptName(path, st.st_ino, shortForm);
        if (rename(copy.temp.c_str(), name.c_str()) == 0) {
            *kept = name;
            break;
        }
        if (errno != ENAMETOOLONG) break;
    }
    const std::string named = absolute(*kept);
    const bool recorded = err == 0 && !named.empty() &&
                          fsetxattr(target, kKeptAttribute, named.data(), named.size(), 0) == 0;
    // Under its fresh name only the file's record finds it.
    if (err == 0 && !recorded && *kept == copy.temp) err = errno ? errno : EEXIST;
    if (err != 0) {
        unlink(kept->c_str());
        ::close(fd);
        kept->clear();
        errno = err;
        return -1;
    }
    *found = recorded || st.st_nlink == 1;
    syncFolder(*kept);
    return fd;
}

enum class Seen { kNew, kTorn, kOther };

// What the file `target` (`st`) holds, against the older bytes and the new ones
// of `kept` (`record`): the new bytes whole; each byte the older one or the new one
// at its place, as a write cut short leaves it (torn, or still the older file);
// or anything else.
Seen seenAgainst(int target, const struct stat& st, int kept, const KeptRecord& record) {
    const off_t older = static_cast<off_t>(record.olderSize), fresh = static_cast<off_t>(record.newSize);
    const off_t size = st.st_size;
    if (size < std::min(older, fresh) || size > std::max(older, fresh)) return Seen::kOther;
    bool whole = size == fresh;
    char file[16384], was[16384], now[16384];
    for (off_t at = 0; at < size;) {
        const size_t n = static_cast<size_t>(std::min<off_t>(size - at, sizeof file));
        const size_t o = static_cast<size_t>(std::max<off_t>(0, std::min<off_t>(older - at, n)));
        const size_t w = static_cast<size_t>(std::max<off_t>(0, std::min<off_t>(fresh - at, n)));
        if (!readAt(target, file, n, at) || !readAt(kept, was, o, at) || !readAt(kept, now, w, older + at))
            return Seen::kOther;
        for (size_t i = 0; i < n; i++) {
            const bool isNew = i < w && file[i] == now[i];
            if (!isNew && !(i < o && file[i] == was[i])) return Seen::kOther;
            whole = whole && isNew;
        }
        at += static_cast<off_t>(n);
    }
    return whole ? Seen::kNew : Seen::kTorn;
}

// Reads the record of what is kept in `fd` (`ks`); true when it is one the writer
// made: a file it could have made (ownPrivateFile), with a whole record at its end
// (of the first form: `names` 0).
bool keptRecord(int fd, const struct stat& ks, KeptRecord* record) {
    const bool ours = ownPrivateFile(ks);
    for (const size_t size : {sizeof *record, kKeptRecordOne}) {
        const off_t at = ks.st_size - static_cast<off_t>(size);
        memset(record, 0, sizeof *record);
        if (at < 0 || !readAt(fd, reinterpret_cast<char*>(record), size, at) ||
            memcmp(record->magic, size == sizeof *record ? kKeptMagic : kKeptMagicOne, sizeof record->magic) != 0)
            continue;
        return ours && record->olderSize <= static_cast<uint64_t>(at) &&
               record->newSize == static_cast<uint64_t>(at) - record->olderSize;
    }
    return false;
}

// Whether `name` has one of the two forms the writer gives what a write in place
// of the file of inode `inode` keeps: keptName's ("STEM.tmp.kept.INODE") or
// temporaryName's ("STEM.tmp.PID.XXXXXXXX"), STEM empty in their short forms.
bool keptForm(const std::string& name, ino_t inode) {
    const size_t at = name.rfind(".tmp.");
    if (at == std::string::npos) return false;
    char kept[40];
    snprintf(kept, sizeof kept, "kept.%llx", static_cast<unsigned long long>(inode));
    return name.compare(at + 5, std::string::npos, kept) == 0 ||
           replacements::temporaryOwner(name, name.substr(0, at)) != 0;
}

// Whether the folder open as `folder` holds a name of the file `device`:`inode`;
// with `name`, the first it holds.
bool holdsName(int folder, dev_t device, ino_t inode, std::string* name = nullptr) {
    // A description of its own: the caller may be reading the folder.
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fd < 0 ? nullptr : fdopendir(fd);
    if (d == nullptr) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    bool found = false;
    while (dirent* e = readdir(d)) {
        struct stat st;
        found = fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device &&
                st.st_ino == inode;
        if (found && name != nullptr) *name = e->d_name;
        if (found) break;
    }
    closedir(d);
    return found;
}

// Opens, for reading, what `kept` (a record's absolute path, or a name beside the
// file) holds of a write in place of the file `file`, only where the writer could
// have made it there: a name of one of its forms (keptForm), in a folder that holds
// a name of the file, and a file the writer could have made (openOwnPrivate:
// checked before the open and after, so that nothing else is opened). -1 otherwise.
int openKept(const std::string& kept, const struct stat& file) {
    const size_t slash = kept.rfind('/');
    const std::string name = slash == std::string::npos ? kept : kept.substr(slash + 1);
    if (!keptForm(name, file.st_ino)) return -1;
    const int folder = ::open(folderOf(kept).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return -1;
    int fd = openOwnPrivate(folder, name.c_str(), false);
    if (fd >= 0 && !holdsName(folder, file.st_dev, file.st_ino)) {
        ::close(fd);
        fd = -1;
    }
    ::close(folder);
    return fd;
}

// What a write in place cut short kept of the file `file` at `path` (which names
// it as `named`, or nothing): the descriptor of the first of that record and the
// names beside the path that opens (openKept) with a record of this very file,
// with its name in `*kept`; -1 when there is none.
int findKept(const std::string& path, const struct stat& file, const std::string& named, std::string* kept,
             KeptRecord* record) {
    for (const std::string& name : {named, keptName(path, file.st_ino), keptName(path, file.st_ino, true)}) {
        if (name.empty()) continue;
        const int fd = openKept(name, file);
        if (fd < 0) continue;
        struct stat ks;
        if (fstat(fd, &ks) == 0 && keptRecord(fd, ks, record) && record->device == file.st_dev &&
            record->inode == file.st_ino) {
            *kept = name;
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

// Whether the copy open as `fd` in the folder open as `folder`, under a fresh name
// (temporaryName's), is what a write in place cut short kept of a file that may
// still need it (the file's record names it where another file held the kept name):
// it holds a record, and its file, where the folder holds a name of it, names it (or
// cannot be read to tell); where the folder holds none, the file had more names.
bool stillClaimed(int folder, int fd) {
    struct stat ks, named;
    KeptRecord record;
    if (fstat(fd, &ks) != 0 || !keptRecord(fd, ks, &record)) return false;
    std::string name;
    if (!holdsName(folder, static_cast<dev_t>(record.device), static_cast<ino_t>(record.inode), &name))
        return record.names != 1;
    const int file = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return true;
    const std::string kept = keptNamed(file);
    ::close(file);
    return !kept.empty() && lstat(kept.c_str(), &named) == 0 && named.st_dev == ks.st_dev && named.st_ino == ks.st_ino;
}

// Removes what writes in place of an older file at `path` kept beside that name
// ("NAME.tmp.kept.INODE") where its file is shown to be gone: that file had this
// one name when its bytes were kept, and the folder holds no name of it now (a
// file moved to another name there still claims it). A kept copy whose lock is
// held has a writer still; one of another folder's name (the short form) is left.
void removeOrphanedKept(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.kept.";
    DIR* d = opendir(folderOf(path).c_str());
    if (d == nullptr) return;
    const int saved = errno;
    while (dirent* e = readdir(d)) {
        if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        const char* hex = e->d_name + prefix.size();
        char* end = nullptr;
        const unsigned long long inode = strtoull(hex, &end, 16);
        if (*hex == '\0' || *end != '\0') continue;
        int fd = openToLock(dirfd(d), e->d_name);
        if (fd < 0) continue;
        struct stat ks;
        KeptRecord record;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &ks) == 0 && keptRecord(fd, ks, &record) &&
            record.inode == inode && record.names == 1 &&
            !holdsName(dirfd(d), static_cast<dev_t>(record.device), static_cast<ino_t>(record.inode)) &&
            namesFile(dirfd(d), e->d_name, fd))
            unlinkat(dirfd(d), e->d_name, 0);
        ::close(fd);
    }
    closedir(d);
    errno = saved;
}

// With the lock of `target` (the regular file at `path`) held: what a write in
// place cut short left for it (findKept) is taken: the older bytes put back where
// the file is torn, then it is removed, with the file's record of it. A record of
// nothing the writer could have left for this file is removed. 0, or the error of
// putting the older bytes back (they stay then, for the next program).
int restoreKept(const std::string& path, int target) {
    struct stat st;
    if (fstat(target, &st) != 0) return errno;
    const std::string named = keptNamed(target);
    std::string kept;
    KeptRecord record;
    const int fd = findKept(path, st, named, &kept, &record);
    int err = 0;
    if (fd >= 0 || !named.empty()) {
        SignalsHeld held;
        if (fd >= 0 && seenAgainst(target, st, fd, record) == Seen::kTorn)
            err = copyOver(fd, target, static_cast<off_t>(record.olderSize));
        if (err == 0) dropKept(kept, target);
    }
    if (fd >= 0) ::close(fd);
    return err;
}

// Writes the bytes of `source` (the in-place stream's memory, flushed, or a
// complete copy) to the regular file `target`, under an exclusive lock of the file
// so that a second writer's bytes come whole before or after: the room first, then
// the bytes, then the end. The older bytes are kept until then and put back when a
// write fails, and the ending signals wait until the file is whole, old or new.
// With g_keptRequired, a file whose older bytes cannot be kept on disk where every
// name of it finds them is not written: `*notKept` is set and the error says why.
// 0 or the error; `torn` set when a write failed and the older bytes are not back
// (they could not be kept, or not be put back).
int writeInPlace(const std::string& path, int source, int target, bool* torn, bool* notKept) {
    struct stat st;
    if (fstat(source, &st) != 0) return errno;
    const off_t size = st.st_size;
    // Not with the signals held: another writer may hold the lock for a while.
    if (int err = lockTarget(target)) return err;
    // A write cut short before this one is undone first: its older bytes are the
    // file's. Where they cannot be put back, they stay for the next program.
    if (int err = restoreKept(path, target)) return err;
    off_t olderSize = 0;
    std::string kept;
    int backup = -1;
    struct stat older;
    bool found = false;
    int keepError = fstat(target, &older) == 0 ? 0 : errno;
    if (keepError == 0) {
        SignalsHeld held;
        backup = keepBeside(path, target, older, source, size, &kept, &found);
        if (backup < 0) keepError = errno;
        olderSize = older.st_size;
    }
    if (g_keptRequired && (backup < 0 || !found)) {
        *notKept = true;
        if (backup >= 0) {
            SignalsHeld held;
            dropKept(kept, target);
            ::close(backup);
        }
        return keepError != 0 ? keepError : ENOTSUP;
    }
    if (backup < 0) backup = keepBytes(target, &olderSize);
    int err = reserveRoom(target, size);
    {
        SignalsHeld held;
        if (err == 0) {
            err = copyOver(source, target, size);
            if (err != 0) *torn = backup < 0 || copyOver(backup, target, olderSize) != 0;
        }
        // Whole again, old or new: the kept bytes go. A file left torn keeps them.
        if (!kept.empty() && !*torn) dropKept(kept, target);
    }
    if (backup >= 0) ::close(backup);
    if (err == 0) {
        // What earlier writes in place of it left: side copies cut short as they
        // were written (in either form), and kept copies no file claims.
        for (bool shortForm : {false, true}) removeStaleTemporaries(path, shortForm);
        removeOrphanedKept(path);
    }
    return err;
}

// Before a complete copy takes the name of the file that was there at the open: the
// file at the path now, read through a descriptor of its own. 0 when the copy takes
// its place (a regular file the copy stands in for, or none); `r.target` set when
// it is to be written in place instead; else the error (a file the caller may no
// longer write).
int checkAgain(Replacement& r, int copy) {
    struct stat st;
    if (lstat(r.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    int target = openTarget(r.path.c_str());
    // Gone, a link or no regular file now, or a program that runs (never written in
    // place): the name is replaced, as it is for a file there.
    if (target < 0) return errno == ENOENT || errno == ELOOP || errno == EINVAL || errno == ETXTBSY ? 0 : errno;
    if (standsIn(target, copy)) {
        struct stat now;
        if (fstat(target, &now) == 0) r.mode = now.st_mode & 0777;
        ::close(target);
        return 0;
    }
    r.target = target;
    return 0;
}

}  // namespace

void recoverFile(const char* path) {
    const int saved = errno;
    struct stat st;
    // Opened to be written, and locked, only where a write of it left what the writer
    // could have made (findKept); a record that names anything else is left alone.
    int fd = -1;
    std::string named, kept;
    KeptRecord record;
    if (lstat(path, &st) == 0 && S_ISREG(st.st_mode)) {
        if (!readGrowing([path](char* buffer, size_t size) { return lgetxattr(path, kKeptAttribute, buffer, size); },
                         &named))
            named.clear();
        fd = findKept(path, st, named, &kept, &record);
    }
    if (fd >= 0) {
        ::close(fd);
        int target = openTarget(path);
        // A lock that is held: its writer is still at work.
        if (target >= 0 && flock(target, LOCK_EX | LOCK_NB) == 0) restoreKept(path, target);
        if (target >= 0) ::close(target);
    }
    errno = saved;
}

FILE* openFile(const char* path, const char* mode, unsigned permissions) {
    recoverFile(path);
    const bool update = strchr(mode, '+') != nullptr;
    const bool exclusive = strchr(mode, 'x') != nullptr;
    if (mode[0] == 'w') {
        struct stat st;
        bool exists = lstat(path, &st) == 0;
        if (!exists && errno != ENOENT) return nullptr;
        if (exists && S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return nullptr;
        }
        if (exists && exclusive && !S_ISDIR(st.st_mode)) {
            errno = EEXIST;
            return nullptr;
        }
        // A file the caller may not write is refused, as opening it would be.
        if (exists && S_ISREG(st.st_mode) && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) return nullptr;
        // A file with more names than this one is written in place, so that each of
        // them shows the new bytes; so is one with a set-id or sticky bit, which a
        // write keeps (a set-id bit where the writer has the privilege) and a new
        // file would not have.
        if (exists && S_ISREG(st.st_mode) && (st.st_nlink != 1 || (st.st_mode & 07000) != 0))
            return startInPlace(path, update);
        if (!exists || S_ISREG(st.st_mode)) {
            FILE* stream = startReplacement(path, update, exclusive, permissions, exists ? &st : nullptr);
            // A folder that takes no new file, or a file whose owner or group a new one
            // could not take: the file itself is written, when it may be.
            if (stream != nullptr || !exists || (errno != EACCES && errno != EPERM)) return stream;
            return startInPlace(path, update);
        }
    }
    int flags = O_CLOEXEC | (exclusive ? O_EXCL : 0);
    switch (mode[0]) {
    case 'r': flags |= update ? O_RDWR | O_NOFOLLOW : O_RDONLY | O_NONBLOCK; break;
    case 'w': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case 'a': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND | O_NOFOLLOW; break;
    default: errno = EINVAL; return nullptr;
    }
    int fd = ::open(path, flags, static_cast<mode_t>(permissions));
    if (fd < 0) return nullptr;
    if (flags & O_NONBLOCK) {
        struct stat st;
        int err = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        if (err != 0) {
            ::close(fd);
            errno = err;
            return nullptr;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // fdopen takes no "x"; the descriptor already carries every flag.
    char streamMode[4] = {mode[0], update ? '+' : '\0', '\0', '\0'};
    FILE* stream = fdopen(fd, streamMode);
    if (stream == nullptr) {
        int err = errno;
        ::close(fd);
        errno = err;
        return nullptr;
    }
    return stream;
}

namespace {

// closeFile; `*notKept` set where a write in place was refused for want of a kept copy.
int closeStream(FILE* stream, bool* notKept) {
    if (stream == nullptr) {
        errno = EBADF;
        return EOF;
    }
    std::unique_ptr<Replacement> r = replacements::take(stream);
    // A write that failed earlier leaves the error flag; the flush says why when
    // bytes were still waiting in the buffer.
    int err = fflush(stream) != 0 ? errno : 0;
    if (err == 0 && ferror(stream)) err = EIO;
    const bool replaced = r && !r->temp.empty();
    const mode_t mode = replaced ? static_cast<mode_t>(r->mode) : 0;
    if (replaced && err == 0 && fchmod(fileno(stream), mode) != 0) err = errno;
    if (replaced && err == 0 && fsync(fileno(stream)) != 0 && errno != EINVAL) err = errno;
    // As late as can be: what the file at the path is now decides.
    if (replaced && err == 0 && r->older) err = checkAgain(*r, fileno(stream));
    const bool inPlace = r && r->target >= 0;
    if (replaced && !inPlace && err == 0 && r->mode != mode && fchmod(fileno(stream), r->mode) != 0) err = errno;
    bool torn = false;
    if (inPlace && err == 0) err = writeInPlace(r->path, fileno(stream), static_cast<int>(r->target), &torn, notKept);
    if (torn) replacements::reportTorn(program_invocation_short_name, r->path);
    if (fclose(stream) != 0 && err == 0) err = errno;
    if (inPlace) ::close(static_cast<int>(r->target));
    if (r) {
        // A copy written in place of its file goes.
        int put = finish(*r, err == 0 && !inPlace);
        if (err == 0) err = put;
    }
    if (err != 0) {
        errno = err;
        return EOF;
    }
    return 0;
}

}  // namespace

int closeFile(FILE* stream) {
    bool notKept = false;
    return closeStream(stream, &notKept);
}

int closeFileWaiting(FILE* stream, int lockWaitMs) {
    const int before = g_lockWaitMs;
    g_lockWaitMs = lockWaitMs;
    const int rc = closeFile(stream);
    g_lockWaitMs = before;
    return rc;
}

int closeFileKept(FILE* stream, int lockWaitMs, bool* notKept) {
    const int before = g_lockWaitMs;
    g_lockWaitMs = lockWaitMs;
    g_keptRequired = true;
    *notKept = false;
    const int rc = closeStream(stream, notKept);
    g_keptRequired = false;
    g_lockWaitMs = before;
    return rc;
}

void discardFile(FILE* stream) {
    if (stream == nullptr) return;
    std::unique_ptr<Replacement> r = replacements::take(stream);
    int saved = errno;
    fclose(stream);
    if (r && r->target >= 0) ::close(static_cast<int>(r->target));
    if (r) finish(*r, false);
    errno = saved;
}
}  // namespace toolos
