// Console keys: a scripted key queue, then standard input.
//
// TARNIX_KEYS holds comma-separated entries read in order: a decimal key code
// is a key press, "-" answers one key-waiting test with "no key". When the
// queue is used up, keys come from standard input (its end reads as EOF, and a
// key is then always "waiting", so no loop waits forever on a closed input).
#include "platform/conkeys.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace plat {

namespace {

const int kNoKey = -2;

std::deque<int>& queue() {
    static std::deque<int> q = [] {
        std::deque<int> keys;
        const char* s = getenv("TARNIX_KEYS");
        std::string item;
        for (const char* p = s ? s : "";; ++p) {
            if (*p == ',' || *p == '\0') {
                if (item == "-") keys.push_back(kNoKey);
                else if (!item.empty()) keys.push_back(atoi(item.c_str()));
                item.clear();
                if (!*p) break;
            } else {
                item += *p;
            }
        }
        return keys;
    }();
    return q;
}

}  // namespace

int keyWaiting() {
    std::deque<int>& q = queue();
    if (!q.empty()) {
        if (q.front() != kNoKey) return 1;
        q.pop_front();
        return 0;
    }
    fflush(stdout);
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, 0) > 0 ? 1 : 0;
}

int readKeyNoEcho() {
    std::deque<int>& q = queue();
    while (!q.empty()) {
        int k = q.front();
        q.pop_front();
        if (k != kNoKey) return k;
    }
    fflush(stdout);
    unsigned char c = 0;
    ssize_t n;
    do {
        n = ::read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? c : EOF;
}

void clearScreen() {
    // What CLS writes when the console output is redirected.
    fputc('\f', stdout);
}

}  // namespace plat
