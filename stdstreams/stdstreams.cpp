// Standard output's final check, the same on every system.
#include "stdstreams/stdstreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace stdstreams {

int finishOutput(const char* program, int status) {
    int err = 0;
    bool failed = fflush(stdout) != 0;
    if (failed) err = errno;
    // An earlier write may have failed without leaving bytes to flush now.
    if (!failed && ferror(stdout)) failed = true;
    if (!failed || err == EPIPE) return status;
    if (err != 0) fprintf(stderr, "%s: write error: %s\n", program, strerror(err));
    else fprintf(stderr, "%s: write error\n", program);
    return status == 0 ? 1 : status;
}

}  // namespace stdstreams
