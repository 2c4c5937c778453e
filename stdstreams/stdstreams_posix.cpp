// POSIX standard descriptors.
#include "stdstreams/stdstreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace stdstreams {

void openClosedOntoNull() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor, so this one.
        int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // Without a null device any file opened next would take the stream's place.
        if (null < 0) _exit(1);
        if (null != fd) {
            dup2(null, fd);
            ::close(null);
        }
    }
}

}  // namespace stdstreams
