// CtrlEvent: sends a Ctrl+C to every process of its console, as a user's
// keystroke does, then stays three seconds, a command still running when the
// others take the event; exits with 0, or the error when there is no console.
#include <windows.h>

int main() {
    SetConsoleCtrlHandler(nullptr, TRUE);  // the event is for the others
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return static_cast<int>(GetLastError());
    Sleep(3000);
    return 0;
}
