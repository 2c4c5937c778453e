// Key reader over standard input.
#include "Keyboard.h"

#include <cerrno>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {
Keyboard* (*g_platformKeyboard)() = nullptr;
}

void Keyboard::registerPlatform(Keyboard* (*getter)()) { g_platformKeyboard = getter; }

Keyboard* Keyboard::getInstance() {
    if (g_platformKeyboard) return g_platformKeyboard();
    static LinuxKeyboard instance;
    return &instance;
}

int LinuxKeyboard::getKey() {
    termios saved;
    bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    unsigned char c = 0;
    ssize_t n;
    do {
        n = ::read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    return n == 1 ? c : EOF;
}
