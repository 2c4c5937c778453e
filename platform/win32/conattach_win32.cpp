// The process's console over the Win32 console calls. Writes go to the
// standard output the console gave the process, else to the console's
// output buffer.
#include "platform/conattach.h"
#include "platform/winerr.h"

#include <windows.h>

namespace plat {

static bool g_attached = false;
static HANDLE g_conout = INVALID_HANDLE_VALUE;  // opened when standard output is missing

int conAttach(unsigned pid) {
    if (AttachConsole(pid)) {
        g_attached = true;
        return 0;
    }
    DWORD e = GetLastError();
    if (e == ERROR_ACCESS_DENIED) g_attached = true;  // the process has a console already
    return static_cast<int>(e);
}

int conCreate() {
    if (!AllocConsole()) return static_cast<int>(GetLastError());
    g_attached = true;
    return 0;
}

int conSetTitle(const char* title) {
    return SetConsoleTitleA(title ? title : "") ? 0 : static_cast<int>(GetLastError());
}

static HANDLE output() {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    if (h && h != INVALID_HANDLE_VALUE) return h;
    if (g_conout == INVALID_HANDLE_VALUE)
        g_conout = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    return g_conout;
}

int conWrite(const char* text, size_t len, size_t* written) {
    *written = 0;
    if (!g_attached) return ERR_INVALID_HANDLE;
    HANDLE h = output();
    if (h == INVALID_HANDLE_VALUE) return ERR_INVALID_HANDLE;
    while (len > 0) {
        DWORD chunk = len > 0x10000 ? 0x10000 : static_cast<DWORD>(len), done = 0;
        if (!WriteFile(h, text, chunk, &done, nullptr)) return static_cast<int>(GetLastError());
        if (done == 0) return ERR_GEN_FAILURE;
        *written += done;
        text += done;
        len -= done;
    }
    return 0;
}

int conRelease() {
    if (!g_attached) return ERR_INVALID_PARAMETER;
    if (g_conout != INVALID_HANDLE_VALUE) {
        CloseHandle(g_conout);
        g_conout = INVALID_HANDLE_VALUE;
    }
    g_attached = false;
    return FreeConsole() ? 0 : static_cast<int>(GetLastError());
}

}  // namespace plat
