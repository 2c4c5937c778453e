// CtrlEvent: sends a Ctrl+C to every process of its console, as a user's
// keystroke does; exits with 0, or the error when there is no console.
#include <windows.h>

int main() { return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? 0 : static_cast<int>(GetLastError()); }
