// Key reader over standard input.
#include "util/Keyboard.h"

#include "platform/tool/ToolOs.h"

namespace {
// The null is a constant initializer, set before dynamic initialization runs, so it cannot
// overwrite a static registration made in another file.
Keyboard* (*g_platformKeyboard)() = nullptr;
}

void Keyboard::registerPlatform(Keyboard* (*getter)()) { g_platformKeyboard = getter; }

Keyboard* Keyboard::getInstance() {
    if (g_platformKeyboard) return g_platformKeyboard();
    static LinuxKeyboard instance;
    return &instance;
}

int LinuxKeyboard::getKey() { return toolos::readKey(); }
