// Loaded (LD_PRELOAD) into a program under test only: its sleeps return at once, so
// that a wait for the controller takes no time. The program itself reads no such
// setting.
//
//   NO_SLEEP_LOG   when set, each sleep asked for adds a line to this file: its
//                  length in milliseconds (an absolute deadline: the time left to it)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void logSleep(long long ms) {
    const char* log = getenv("NO_SLEEP_LOG");
    if (log == nullptr || *log == '\0') return;
    char line[32];
    int n = snprintf(line, sizeof line, "%lld\n", ms < 0 ? 0 : ms);
    int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::write(fd, line, static_cast<size_t>(n)) != n) { /* the test sees the line missing */
    }
    ::close(fd);
}

long long millis(const struct timespec* t) {
    return t == nullptr ? 0 : static_cast<long long>(t->tv_sec) * 1000 + t->tv_nsec / 1000000;
}

}  // namespace

extern "C" {

unsigned int sleep(unsigned int seconds) {
    logSleep(static_cast<long long>(seconds) * 1000);
    return 0;
}

int usleep(useconds_t usec) {
    logSleep(static_cast<long long>(usec) / 1000);
    return 0;
}

int nanosleep(const struct timespec* req, struct timespec*) {
    logSleep(millis(req));
    return 0;
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* req, struct timespec*) {
    long long ms = millis(req);
    struct timespec now;
    if ((flags & TIMER_ABSTIME) && clock_gettime(clock, &now) == 0) ms -= millis(&now);
    logSleep(ms);
    return 0;
}

}  // extern "C"
