// Win32 standard handles and the C runtime's descriptors 0 to 2.
#include "stdstreams/stdstreams.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace stdstreams {

void openClosedOntoNull() {
    static const DWORD kHandles[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int fd = 0; fd <= 2; ++fd) {
        HANDLE h = GetStdHandle(kHandles[fd]);
        bool open = h != nullptr && h != INVALID_HANDLE_VALUE && _get_osfhandle(fd) >= 0;
        if (open) continue;
        HANDLE null = CreateFileA("NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (null == INVALID_HANDLE_VALUE) ExitProcess(1);
        // The C runtime's descriptor takes the handle, and with it the process's
        // standard handle (which child processes inherit).
        int other = _open_osfhandle(reinterpret_cast<intptr_t>(null), fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (other < 0) {
            CloseHandle(null);
            ExitProcess(1);
        }
        if (other != fd) {
            _dup2(other, fd);
            _close(other);
        }
        SetStdHandle(kHandles[fd], reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    }
}

}  // namespace stdstreams
