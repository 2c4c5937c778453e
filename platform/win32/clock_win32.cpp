// The clock over the C library's time and Sleep.
#include "platform/clock.h"

#include <cstdio>
#include <windows.h>

namespace plat {

time_t clockNow() { return time(nullptr); }

void clockSleepMs(unsigned ms) { Sleep(ms); }

void clockCtime(time_t t, char* buf, size_t size) {
    const char* text = ctime(&t);
    snprintf(buf, size, "%s", text ? text : "?\n");
}

}  // namespace plat
