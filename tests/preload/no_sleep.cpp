// Loaded (LD_PRELOAD) into a program under test only: the program's own sleeps return
// at once, so that a wait for the controller takes no time. The simulator's sleeps
// (those asked for by code of the library that answers the tool's requests, such as
// its back-off while another program holds its state's lock) take their time: they
// stand for the time another program needs. The program itself reads no such setting.
//
//   NO_SLEEP_LOG   when set, each sleep taken out adds a line to this file: its
//                  length in milliseconds (an absolute deadline: the time left to it)

#include <dlfcn.h>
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

// Whether the code at `caller` belongs to the simulator: an object that defines the
// entry through which the tool asks it (ProcessLibCommand).
bool simulatorAsks(const void* caller) {
    Dl_info at;
    if (dladdr(caller, &at) == 0 || at.dli_fname == nullptr) return false;
    void* object = dlopen(at.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (object == nullptr) return false;
    Dl_info entry;
    void* symbol = dlsym(object, "ProcessLibCommand");
    const bool simulator = symbol != nullptr && dladdr(symbol, &entry) != 0 && entry.dli_fbase == at.dli_fbase;
    dlclose(object);
    return simulator;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

unsigned int sleep(unsigned int seconds) {
    if (simulatorAsks(__builtin_return_address(0))) return next<unsigned int (*)(unsigned int)>("sleep")(seconds);
    logSleep(static_cast<long long>(seconds) * 1000);
    return 0;
}

int usleep(useconds_t usec) {
    if (simulatorAsks(__builtin_return_address(0))) return next<int (*)(useconds_t)>("usleep")(usec);
    logSleep(static_cast<long long>(usec) / 1000);
    return 0;
}

int nanosleep(const struct timespec* req, struct timespec* rem) {
    if (simulatorAsks(__builtin_return_address(0)))
        return next<int (*)(const struct timespec*, struct timespec*)>("nanosleep")(req, rem);
    logSleep(millis(req));
    return 0;
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* req, struct timespec* rem) {
    if (simulatorAsks(__builtin_return_address(0)))
        return next<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>("clock_nanosleep")(clock, flags,
                                                                                                          req, rem);
    long long ms = millis(req);
    struct timespec now;
    if ((flags & TIMER_ABSTIME) && clock_gettime(clock, &now) == 0) ms -= millis(&now);
    logSleep(ms);
    return 0;
}

}  // extern "C"
