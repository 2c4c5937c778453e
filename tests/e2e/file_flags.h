// The file system's flags of a file or folder (FS_IOC_GETFLAGS), for tests of what
// the programs do where a name may not go (append-only, immutable).
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

// Sets or clears `flag` (FS_APPEND_FL, FS_IMMUTABLE_FL) of the file or folder at
// `path`; false where it cannot be set (another file system, no privilege).
inline bool setFileFlag(const std::string& path, int flag, bool on) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// Why `flag` could not be set, from the errno the failed setFileFlag left: `what`
// (such as "append-only files") needs root where the file system has the flag but
// the user may not set it (it takes CAP_LINUX_IMMUTABLE).
inline std::string whyNoFileFlag(const std::string& what) {
    if (errno == EPERM && geteuid() != 0) return "makes " + what + ", which needs root";
    return "no " + what + " here";
}
