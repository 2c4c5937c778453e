// The clock. With TARNIX_CLOCK set to a number of seconds since 1970 the clock
// is virtual: it starts there and only sleeps move it, without waiting.
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace plat {

static bool virtualClock(time_t** now) {
    static time_t t = 0;
    static int mode = -1;  // -1 not read yet, 0 real, 1 virtual
    if (mode < 0) {
        const char* env = getenv("TARNIX_CLOCK");
        mode = env && *env ? 1 : 0;
        if (mode) t = static_cast<time_t>(strtoll(env, nullptr, 10));
    }
    *now = &t;
    return mode == 1;
}

static unsigned long long g_virtualMs = 0;

time_t clockNow() {
    time_t* t;
    if (virtualClock(&t)) return *t + static_cast<time_t>(g_virtualMs / 1000);
    return time(nullptr);
}

void clockSleepMs(unsigned ms) {
    time_t* t;
    if (virtualClock(&t)) {
        g_virtualMs += ms;
        return;
    }
    usleep(static_cast<useconds_t>(ms) * 1000);
}

void clockCtime(time_t t, char* buf, size_t size) {
    char tmp[64];
    if (!ctime_r(&t, tmp)) strcpy(tmp, "?\n");
    snprintf(buf, size, "%s", tmp);
}

}  // namespace plat
