#include "windows/WinConsole.h"

#include "platform/conkeys.h"

namespace {

Keyboard* osKeyboard() { return OsKeyboard::getInstance(); }

// The output sink's paging reads its keys from the console.
struct OsKeyboardRegistration {
    OsKeyboardRegistration() { Keyboard::registerPlatform(&osKeyboard); }
} g_osKeyboardRegistration;

}  // namespace

OsKeyboard* OsKeyboard::getInstance() {
    static OsKeyboard instance;
    return &instance;
}

int OsKeyboard::getKey() { return plat::readKeyNoEcho(); }
