// Win32 services of the tool.
#include "platform/tool/ToolOs.h"

#include "filewriter/NoLink_win32.h"

#include <windows.h>

#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace toolos {

// Gives the tool's services over Win32 handles and the C runtime's console calls. A log handle is
// a HANDLE cast to an integer, which the log functions cast back. Paths that must not be links go
// through openNoLink, whose failure is null, while CreateFileA, used where links are followed and
// for devices, fails with INVALID_HANDLE_VALUE; the two tests must not be swapped. A rotation
// first takes the lock in holdLogForRotation, then compares file identities in isHeldLogAt.
void prepareStandardOutput() {
    // Text already buffered goes out under the old mode before the switch.
    fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

long fileSize(const char* path) {
    HANDLE h = openNoLink(path, GENERIC_READ, OPEN_EXISTING);
    if (h == nullptr) return -1;
    LARGE_INTEGER size;
    // A long has 32 bits on Windows, so a file of 2 GiB or more gives -1 instead of a wrapped
    // size.
    long result = GetFileSizeEx(h, &size) && size.QuadPart <= 0x7FFFFFFF ? static_cast<long>(size.QuadPart) : -1;
    CloseHandle(h);
    return result;
}


// With startAnew the handle also gets FILE_WRITE_DATA, which SetEndOfFile needs. That call cuts
// the file at the handle's position, still 0 right after the open, so the whole old content goes.
LogHandle openLogHandle(const char* path, bool startAnew) {
    // Every write goes to the end (appendLog); emptying needs write access to the data.
    HANDLE h = openNoLink(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | (startAnew ? FILE_WRITE_DATA : 0),
                          OPEN_ALWAYS);
    if (h == nullptr) return kNoLogHandle;
    // A log is a file of the tool's own: a device or a pipe at its name is refused.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        // Set after CloseHandle, so that the caller's GetLastError finds the refusal.
        SetLastError(ERROR_ACCESS_DENIED);
        return kNoLogHandle;
    }
    // Started anew only once it is known not to be a link.
    if (startAnew && !SetEndOfFile(h)) {
        CloseHandle(h);
        return kNoLogHandle;
    }
    return reinterpret_cast<LogHandle>(h);
}

bool appendLog(LogHandle log, const char* data, size_t size) {
    HANDLE h = reinterpret_cast<HANDLE>(log);
    while (size > 0) {
        OVERLAPPED at = {};
        at.Offset = at.OffsetHigh = 0xFFFFFFFF;  // the end of the file, whatever the access
        // WriteFile counts in a DWORD, so a larger size_t is split: 2.5 GiB goes out as 1, 1 and
        // 0.5 GiB.
        DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD done = 0;
        // A write that succeeds with no bytes also ends the loop, which would otherwise never
        // finish.
        if (!WriteFile(h, data, chunk, &done, &at) || done == 0) return false;
        data += done;
        size -= done;
    }
    return true;
}

long logSize(LogHandle log) {
    LARGE_INTEGER size;
    return GetFileSizeEx(reinterpret_cast<HANDLE>(log), &size) && size.QuadPart <= 0x7FFFFFFF
               ? static_cast<long>(size.QuadPart)
               : -1;
}

void closeLog(LogHandle log) { CloseHandle(reinterpret_cast<HANDLE>(log)); }

namespace {

// The rotation's lock: one byte far beyond any log's end, so that no write meets it.
const DWORD kRotationLockHigh = 0x7FFFFFFF;

}  // namespace

LogHandle holdLogForRotation(const char* path) {
    // A folder is not opened without backup semantics.
    HANDLE h = openNoLink(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (h == nullptr) return kNoLogHandle;
    OVERLAPPED at = {};
    at.OffsetHigh = kRotationLockHigh;
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits for the other holder. Windows enforces byte
    // locks against writes, hence the distant byte; a range past the end of the file may be
    // locked.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        CloseHandle(h);
        return kNoLogHandle;
    }
    return reinterpret_cast<LogHandle>(h);
}

bool isHeldLogAt(LogHandle held, const char* path, long size) {
    HANDLE h = openNoLink(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (h == nullptr) return false;
    BY_HANDLE_FILE_INFORMATION mine = {}, there = {};
    // Volume serial number and file index identify the file, so a new log created under the old
    // name does not match the held one.
    bool same = GetFileInformationByHandle(reinterpret_cast<HANDLE>(held), &mine) &&
                GetFileInformationByHandle(h, &there) && mine.dwVolumeSerialNumber == there.dwVolumeSerialNumber &&
                mine.nFileIndexHigh == there.nFileIndexHigh && mine.nFileIndexLow == there.nFileIndexLow;
    CloseHandle(h);
    // The size comes in two halves: high 1 and low 0 make 4294967296 bytes.
    const unsigned long long bytes = (static_cast<unsigned long long>(mine.nFileSizeHigh) << 32) | mine.nFileSizeLow;
    return same && bytes >= static_cast<unsigned long long>(size);
}

bool mayReplace(const char* path) {
    // Replacing a file takes the right to delete it; a folder is not opened
    // without backup semantics.
    HANDLE h = openNoLink(path, DELETE | FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    // Only a missing file in an existing folder counts as replaceable here; a missing folder gives
    // ERROR_PATH_NOT_FOUND and so false.
    if (h == nullptr) return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(h);
    return true;
}

bool mayHoldOwnFile(const char* path) {
    // Backup semantics let a folder open too, so that it is told by its attribute below. Only
    // attributes are asked for and all sharing is allowed, so a file in use elsewhere can still be
    // looked at.
    HANDLE h = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    BY_HANDLE_FILE_INFORMATION info;
    const bool file = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    return file;
}

bool mayWriteNamedFile(const char*) { return true; }

void atForkInChild(void (*)()) {}

int readKey() {
    // _getche returns at the first key and echoes it, without waiting for Enter.
    if (_isatty(_fileno(stdin))) return _getche();
    unsigned char c = 0;
    return _read(_fileno(stdin), &c, 1) == 1 ? c : EOF;
}

void sleepSeconds(unsigned seconds) { Sleep(seconds * 1000); }

void* loadLibrary(const char* name, std::string* error) {
    // The program's folder and the system folders; never the working folder.
    std::string file = std::string(name) + ".dll";
    HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) {
        // Read at once, before another call can replace the error code.
        DWORD code = GetLastError();
        char text[512] = "";
        // IGNORE_INSERTS keeps placeholders such as %1 as text, since no arguments are given.
        // System messages end in a line break, trimmed below; a code without a message becomes
        // "error 126" or the like.
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 sizeof text, nullptr);
        while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ')) text[--n] = '\0';
        *error = file + ": " + (n > 0 ? text : "error " + std::to_string(code));
    }
    return reinterpret_cast<void*>(module);
}

// Turned into dlclose's convention, 0 for success, so callers test both systems alike.
int unloadLibrary(void* handle) { return FreeLibrary(reinterpret_cast<HMODULE>(handle)) ? 0 : -1; }

void* findSymbol(void* handle, const char* name) {
    FARPROC p = GetProcAddress(reinterpret_cast<HMODULE>(handle), name);
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p));
}

DeviceRequestResult deviceRequest(const char* path, unsigned long request, void* arg, size_t size) {
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return DeviceMissing;
    DWORD got = 0;
    // The argument is passed as the output buffer, with no input buffer. The byte count must have
    // somewhere to go because no OVERLAPPED is given.
    BOOL ok = DeviceIoControl(h, static_cast<DWORD>(request), nullptr, 0, arg, static_cast<DWORD>(size), &got, nullptr);
    CloseHandle(h);
    return ok ? DeviceRequestOk : DeviceRequestFailed;
}

}  // namespace toolos
