// Console output through the C library's standard streams, the same on every system.
#include "platform/console.h"

#include <cstdarg>
#include <cstdio>

namespace plat {

void conPrintf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stdout, fmt, ap);
    va_end(ap);
    fflush(stdout);
}

void conVprintf(const char* fmt, va_list ap) {
    vfprintf(stdout, fmt, ap);
    fflush(stdout);
}

void conErrorf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
}

}  // namespace plat
