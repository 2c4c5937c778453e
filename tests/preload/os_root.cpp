// Loaded (LD_PRELOAD) into a program under test only: the kernel's and the driver's
// files the tool reads are read from a test folder instead. The program itself
// reads no such setting.
//
//   OS_ROOT_DIR   the folder: /proc/version is read as OS_ROOT_DIR/proc/version, and
//                 so are the other paths of kSystemPaths; any other path is left alone
//
// The driver's device node there is a regular file that stands in for the driver:
// an I/O control request on it is answered with the file's first bytes, as many as
// the request's argument holds; a shorter file refuses the request.

// The fortified open is an inline wrapper, which this library cannot define.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kDeviceNode[] = "/dev/corvane_sas_ioctl";
const char* const kSystemPaths[] = {"/proc/version", "/proc/meminfo", "/proc/cpuinfo",
                                    "/sys/bus/pci/drivers/corvane_sas/version", kDeviceNode};

const char* root() {
    const char* value = getenv("OS_ROOT_DIR");
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// `path` itself, or its place under the test folder (written to `buf`).
const char* redirect(const char* path, char* buf, size_t size) {
    const char* top = root();
    if (top == nullptr || path == nullptr) return path;
    for (const char* p : kSystemPaths) {
        if (strcmp(path, p) == 0) {
            snprintf(buf, size, "%s%s", top, path);
            return buf;
        }
    }
    return path;
}

// Whether `fd` is the regular file standing in for the device node.
bool standsIn(int fd) {
    char buf[4096];
    const char* node = redirect(kDeviceNode, buf, sizeof buf);
    struct stat named, opened;
    return node != kDeviceNode && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && stat(node, &named) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// The path argument of a call passed on: redirected on its way.
struct Path {
    const char* name;
};

template <typename T>
T passed(T arg, char*) {
    return arg;
}

const char* passed(Path path, char* buf) { return redirect(path.name, buf, 4096); }

// Passes a call of the open and fopen families on to the next definition of
// `name` (of type F), its Path argument redirected and the others as they are.
template <typename F, typename... Args>
auto passOn(const char* name, Args... args) {
    char buf[4096];
    return next<F>(name)(passed(args, buf)...);
}

using FopenCall = FILE* (*)(const char*, const char*);
using OpenCall = int (*)(const char*, int, ...);
using OpenatCall = int (*)(int, const char*, int, ...);

}  // namespace

extern "C" {

FILE* fopen(const char* path, const char* mode) { return passOn<FopenCall>("fopen", Path{path}, mode); }

FILE* fopen64(const char* path, const char* mode) { return passOn<FopenCall>("fopen64", Path{path}, mode); }

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    return passOn<OpenCall>("open", Path{path}, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    return passOn<OpenCall>("open64", Path{path}, flags, mode);
}

// The paths are absolute: the folder descriptor plays no part.
int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    return passOn<OpenatCall>("openat", dir, Path{path}, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = modeOf(flags, args);
    va_end(args);
    return passOn<OpenatCall>("openat64", dir, Path{path}, flags, mode);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (standsIn(fd)) {
        const size_t size = _IOC_SIZE(request);
        if (pread(fd, arg, size, 0) == static_cast<ssize_t>(size)) return 0;
        errno = EINVAL;
        return -1;
    }
    return next<int (*)(int, unsigned long, ...)>("ioctl")(fd, request, arg);
}

}  // extern "C"
