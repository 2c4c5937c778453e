// The file writer on Windows.
#include "filewriter/FileWriter.h"
#include "filewriter/NoLink_win32.h"
#include "filewriter/Replacements.h"

#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace toolos {

HANDLE openNoLink(const char* path, DWORD access, DWORD disposition) {
    HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    // A device or a pipe (NUL, CON, a named pipe) is no link: opened as fopen opens it.
    if (GetFileType(h) != FILE_TYPE_DISK) return h;
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(h, &info) != 0;
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        DWORD err = known ? ERROR_ACCESS_DENIED : GetLastError();
        CloseHandle(h);
        SetLastError(err);
        return nullptr;
    }
    return h;
}

namespace {

// ---- whole-file replacement ----

using replacements::Replacement;

// The temporary files being written, as the console control handler (which runs on
// a thread of its own) and the exit handler see them; guarded by the lock.
const int kSlots = 8;
const char* g_slots[kSlots];
SRWLOCK g_slotLock = SRWLOCK_INIT;
int g_pending = 0;

void removeTemporaries() {
    AcquireSRWLockExclusive(&g_slotLock);
    // A file still open goes when its last handle is closed.
    for (const char* temp : g_slots)
        if (temp) DeleteFileA(temp);
    ReleaseSRWLockExclusive(&g_slotLock);
}

// Ctrl-C, Ctrl-Break, a closed console, logoff, shutdown: the temporary files go,
// then the next handler (in the end the default one, which ends the program) runs.
BOOL WINAPI onConsoleControl(DWORD) {
    removeTemporaries();
    return FALSE;
}

void track(Replacement& r) {
    static bool once = false;
    if (!once) {
        once = true;
        atexit(removeTemporaries);
    }
    AcquireSRWLockExclusive(&g_slotLock);
    for (int i = 0; i < kSlots; ++i) {
        if (!g_slots[i]) {
            g_slots[i] = r.temp.c_str();
            r.slot = i;
            break;
        }
    }
    ReleaseSRWLockExclusive(&g_slotLock);
    // Installed only while a replacement is written, so that a program (or the
    // library it was loaded from) keeps its own handling the rest of the time.
    if (g_pending++ == 0) SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

void untrack(Replacement& r) {
    AcquireSRWLockExclusive(&g_slotLock);
    if (r.slot >= 0) g_slots[r.slot] = nullptr;
    ReleaseSRWLockExclusive(&g_slotLock);
    r.slot = -1;
    if (--g_pending == 0) SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

// The folder part of `path`, with its separator; empty for a bare name. The
// path is walked a character at a time: the second byte of a double-byte
// character (code page 932) may be a backslash's.
std::string folderPart(const std::string& path) {
    size_t end = 0;
    for (size_t at = 0; at < path.size(); at++) {
        if (path[at] == '\\' || path[at] == '/') end = at + 1;
        else if (IsDBCSLeadByte(static_cast<BYTE>(path[at])) && at + 1 < path.size()) at++;
    }
    return path.substr(0, end);
}

// A name beside `path` for its replacement, unlikely to be taken.
std::string temporaryName(const std::string& path, bool shortForm) {
    static unsigned counter = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    unsigned pid = static_cast<unsigned>(GetCurrentProcessId());
    unsigned mix = static_cast<unsigned>(now.QuadPart) ^ (pid << 12) ^ (++counter * 2654435761u);
    // The short form goes in the folder part that the sweep reads back.
    if (shortForm) return folderPart(path) + replacements::temporaryName(std::string(), true, pid, mix, "\\/");
    return replacements::temporaryName(path, false, pid, mix, "\\/");
}

DWORD lastErrorOr(DWORD fallback) {
    DWORD err = GetLastError();
    return err != 0 ? err : fallback;
}

// What is at a path: nothing, a file a new one may take the place of, a file a new
// one would not stand in for whole (written in place), something else.
enum Target { TargetMissing, TargetFile, TargetShared, TargetOther };

// Whether the file open as `h` (with READ_CONTROL) has the owner a new file of this
// process gets; a file system without owners has nothing to keep.
bool ownerKept(HANDLE h) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
        ERROR_SUCCESS)
        return true;
    bool kept = owner == nullptr;
    HANDLE token = nullptr;
    if (!kept && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenOwner, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size > 0 && GetTokenInformation(token, TokenOwner, buffer.data(), size, &size))
            kept = EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner) != 0;
        CloseHandle(token);
    }
    LocalFree(sd);
    return kept;
}

// The access entries of the file open as `h` (with READ_CONTROL), with whether it is
// kept from inheriting its folder's; false when they could not be read (a file
// system without them has none: empty).
bool readAccess(HANDLE h, std::string* out) {
    out->clear();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    DWORD err = GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd);
    if (err != ERROR_SUCCESS) return err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    bool read = GetSecurityDescriptorControl(sd, &control, &revision) != 0;
    out->assign(control & SE_DACL_PROTECTED ? "protected:" : "inherits:");
    if (dacl == nullptr) out->append("none");
    for (DWORD i = 0; read && dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        read = GetAce(dacl, i, &ace) != 0;
        if (read) out->append(static_cast<const char*>(ace), static_cast<ACE_HEADER*>(ace)->AceSize);
    }
    LocalFree(sd);
    return read;
}

// Whether the file open as `h` has no data stream but its own; a file system
// without streams has none.
bool onlyMainStream(HANDLE h) {
    std::vector<char> buffer(4096);
    while (!GetFileInformationByHandleEx(h, FileStreamInfo, buffer.data(), static_cast<DWORD>(buffer.size()))) {
        DWORD err = GetLastError();
        if (err == ERROR_MORE_DATA && buffer.size() < (1u << 20)) {
            buffer.assign(buffer.size() * 4, 0);
            continue;
        }
        return err == ERROR_INVALID_PARAMETER || err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION ||
               err == ERROR_HANDLE_EOF;
    }
    const std::wstring main = L"::$DATA";
    for (size_t at = 0; at + sizeof(FILE_STREAM_INFO) <= buffer.size();) {
        const FILE_STREAM_INFO* stream = reinterpret_cast<const FILE_STREAM_INFO*>(buffer.data() + at);
        if (stream->StreamNameLength == 0) break;
        if (std::wstring(stream->StreamName, stream->StreamNameLength / sizeof(WCHAR)) != main) return false;
        if (stream->NextEntryOffset == 0) break;
        at += stream->NextEntryOffset;
    }
    return true;
}

// Whether the new copy `copy` carries what the file at `path` carries beside its
// bytes: the same attributes (archive aside), the same access entries, and no data
// stream but the main one. A rename keeps nothing of the older file.
bool carriesTheSame(const char* path, HANDLE copy) {
    HANDLE h = CreateFileA(path, READ_CONTROL | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION older, made;
    std::string olderAccess, madeAccess;
    const DWORD ignored = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
    bool same = GetFileInformationByHandle(h, &older) && GetFileInformationByHandle(copy, &made) &&
                ((older.dwFileAttributes ^ made.dwFileAttributes) & ~ignored) == 0 && readAccess(h, &olderAccess) &&
                readAccess(copy, &madeAccess) && olderAccess == madeAccess && onlyMainStream(h);
    CloseHandle(h);
    return same;
}

// What is at `path` now; a reparse point there is refused (false, with the error).
// A file with more names than this one, or another owner than a new file would get,
// is TargetShared: a new file in its place would not be that file.
bool inspectTarget(const char* path, Target* target) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    // Its owner can read its owner; one who may not is another.
    bool readable = true;
    HANDLE h = CreateFileA(path, READ_CONTROL, share, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        readable = false;
        h = CreateFileA(path, 0, share, nullptr, OPEN_EXISTING, flags, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) {
        *target = GetLastError() == ERROR_FILE_NOT_FOUND ? TargetMissing : TargetOther;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    *target = TargetOther;
    bool refused = false;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)) {
        refused = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            *target = info.nNumberOfLinks == 1 && readable && ownerKept(h) ? TargetFile : TargetShared;
    }
    CloseHandle(h);
    if (refused) SetLastError(ERROR_ACCESS_DENIED);
    return !refused;
}

// Removes the temporary files that earlier replacements of `r.path` left behind
// (their runs ended without removing them): plain files with a name of exactly the
// form temporaryName gives `r.path` that nothing holds. Every writer holds its copy
// open, sharing nothing but its removal, until the copy takes its name, wherever it
// runs (another host sharing the folder), so a copy that can be opened sharing
// nothing has no writer left.
void removeStaleTemporaries(const Replacement& r) {
    const std::string folder = folderPart(r.path);
    const std::string base = r.shortForm ? std::string() : r.path.substr(folder.size());
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + base + ".tmp.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    DWORD saved = GetLastError();
    do {
        if (replacements::temporaryOwner(found.cFileName, base) == 0 ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        HANDLE h = CreateFileA((folder + found.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        BY_HANDLE_FILE_INFORMATION info;
        FILE_DISPOSITION_INFO gone = {TRUE};
        if (GetFileInformationByHandle(h, &info) &&
            !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
        CloseHandle(h);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    SetLastError(saved);
}

// A scratch file of the system's temporary folder, removed when closed;
// INVALID_HANDLE_VALUE when none could be made.
HANDLE openScratch() {
    char folder[MAX_PATH + 1], name[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder || GetTempFileNameA(folder, "tnx", 0, name) == 0) return INVALID_HANDLE_VALUE;
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) DeleteFileA(name);
    return h;
}

// Starts writing the file at `path` in place, where a new file cannot take its place
// (its folder takes no new file, or the new file would not be the same file: another
// owner, more names). The bytes go to a scratch file (deleted when closed) until
// closeFile, which writes them (writeInPlace).
FILE* startInPlace(const char* path, bool update, int fdFlags) {
    // Readable too where it may be read, so that its bytes can be kept until the new ones are whole.
    HANDLE target = openNoLink(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (target == nullptr && GetLastError() == ERROR_ACCESS_DENIED)
        target = openNoLink(path, GENERIC_WRITE, OPEN_EXISTING);
    if (target == nullptr) return nullptr;
    HANDLE scratch = openScratch();
    int fd = scratch == INVALID_HANDLE_VALUE ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(scratch), fdFlags);
    FILE* stream = fd < 0 ? nullptr : _fdopen(fd, update ? "w+" : "w");
    if (stream == nullptr) {
        DWORD err = lastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
        if (fd >= 0) _close(fd);
        else if (scratch != INVALID_HANDLE_VALUE) CloseHandle(scratch);
        CloseHandle(target);
        SetLastError(err);
        return nullptr;
    }
    replacements::addInPlace(stream, path, reinterpret_cast<intptr_t>(target));
    return stream;
}

// The running program's name, as its file has it without the folder and ".exe".
std::string programName() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string name(path, n < sizeof path ? n : 0);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0) name.resize(name.size() - 4);
    return name.empty() ? "program" : name;
}

// Copies the first `size` bytes of `from` (from its start) over those of `to`, then
// ends `to` there and flushes it to disk. 0 or the error.
DWORD copyOver(HANDLE from, HANDLE to, LONGLONG size) {
    LARGE_INTEGER zero, end;
    zero.QuadPart = 0;
    end.QuadPart = size;
    if (!SetFilePointerEx(from, zero, nullptr, FILE_BEGIN) || !SetFilePointerEx(to, zero, nullptr, FILE_BEGIN))
        return lastErrorOr(ERROR_WRITE_FAULT);
    std::vector<char> block(65536);
    for (LONGLONG left = size; left > 0;) {
        DWORD want = left < static_cast<LONGLONG>(block.size()) ? static_cast<DWORD>(left)
                                                                : static_cast<DWORD>(block.size());
        DWORD got = 0, put = 0;
        if (!ReadFile(from, block.data(), want, &got, nullptr) || got == 0) return lastErrorOr(ERROR_READ_FAULT);
        if (!WriteFile(to, block.data(), got, &put, nullptr) || put != got) return lastErrorOr(ERROR_WRITE_FAULT);
        left -= got;
    }
    if (!SetFilePointerEx(to, end, nullptr, FILE_BEGIN) || !SetEndOfFile(to) || !FlushFileBuffers(to))
        return lastErrorOr(ERROR_WRITE_FAULT);
    return 0;
}

// The longest wait for the lock of a file written in place by the close under
// way (closeFileWaiting), in milliseconds; negative: no bound. The writer's state
// is the process's, as its list of replacements is.
int g_lockWaitMs = -1;
// Whether the close under way (closeFileKept) refuses a write in place whose older
// bytes cannot be kept on disk.
bool g_keptRequired = false;

// Takes the exclusive lock of the whole of `target` for a write in place (`locked`
// says whether it was had), waiting no longer than g_lockWaitMs. 0, or
// ERROR_LOCK_VIOLATION when the wait ran out. A file system without locks leaves
// the file unlocked.
DWORD lockTarget(HANDLE target, OVERLAPPED* whole, bool* locked) {
    if (g_lockWaitMs < 0) {
        *locked = LockFileEx(target, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, whole) != 0;
        return 0;
    }
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    int waited = 0, pause = 1;
    while (!(*locked = LockFileEx(target, flags, 0, MAXDWORD, MAXDWORD, whole) != 0)) {
        if (GetLastError() != ERROR_LOCK_VIOLATION) return 0;
        if (waited >= g_lockWaitMs) return ERROR_LOCK_VIOLATION;
        Sleep(static_cast<DWORD>(pause));
        waited += pause;
        if (pause < 20) pause *= 2;
    }
    return 0;
}

// Writes the bytes of the in-place stream's scratch file (flushed) to its file,
// under an exclusive lock of the file: the room first (its allocation, the length
// kept, so that no zeros show), then the bytes, then the end. The older bytes are
// kept in a scratch file until then, where they may be read, and put back when a
// write fails. 0 or the error; the file keeps its bytes when the room cannot be had.
// `torn` set when a write failed and the older bytes are not back (they could not be
// kept, or not be put back). The scratch file goes with a run cut short, so with
// g_keptRequired no file is written: `*notKept` is set.
DWORD writeInPlace(HANDLE scratch, HANDLE target, bool* torn, bool* notKept) {
    LARGE_INTEGER size, old;
    if (!GetFileSizeEx(scratch, &size) || !GetFileSizeEx(target, &old)) return lastErrorOr(ERROR_WRITE_FAULT);
    if (g_keptRequired) {
        *notKept = true;
        return ERROR_NOT_SUPPORTED;
    }
    OVERLAPPED whole = {};
    bool locked = false;
    if (DWORD err = lockTarget(target, &whole, &locked)) return err;
    HANDLE backup = openScratch();
    if (backup != INVALID_HANDLE_VALUE && copyOver(target, backup, old.QuadPart) != 0) {
        CloseHandle(backup);
        backup = INVALID_HANDLE_VALUE;
    }
    DWORD err = 0;
    FILE_ALLOCATION_INFO room;
    room.AllocationSize = size;
    if (size.QuadPart > old.QuadPart && !SetFileInformationByHandle(target, FileAllocationInfo, &room, sizeof room) &&
        GetLastError() == ERROR_DISK_FULL)
        err = ERROR_DISK_FULL;
    if (err == 0) {
        err = copyOver(scratch, target, size.QuadPart);
        if (err != 0) *torn = backup == INVALID_HANDLE_VALUE || copyOver(backup, target, old.QuadPart) != 0;
    }
    if (backup != INVALID_HANDLE_VALUE) CloseHandle(backup);
    if (locked) UnlockFileEx(target, 0, MAXDWORD, MAXDWORD, &whole);
    return err;
}

// Before a complete copy `copy` takes the name of the file that was there at the
// open: the file at the path now. 0 when the copy takes its place (a file it stands
// in for, or none); `r.target` set when it is to be written in place instead; else
// the error (a file the caller may no longer write).
DWORD checkAgain(Replacement& r, HANDLE copy) {
    Target now;
    if (!inspectTarget(r.path.c_str(), &now)) return 0;
    if (now == TargetMissing || now == TargetOther || (now == TargetFile && carriesTheSame(r.path.c_str(), copy)))
        return 0;
    HANDLE target = openNoLink(r.path.c_str(), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (target == nullptr && GetLastError() == ERROR_ACCESS_DENIED)
        target = openNoLink(r.path.c_str(), GENERIC_WRITE, OPEN_EXISTING);
    if (target == nullptr) return lastErrorOr(ERROR_ACCESS_DENIED);
    r.target = reinterpret_cast<intptr_t>(target);
    return 0;
}

// Ends a replacement: in its place when `complete`, else removed. 0 or the error.
DWORD finish(Replacement& r, bool complete) {
    if (r.temp.empty()) return 0;
    DWORD err = 0;
    DWORD how = MOVEFILE_WRITE_THROUGH | (r.exclusive ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (complete && !MoveFileExA(r.temp.c_str(), r.path.c_str(), how)) err = GetLastError();
    if (!complete || err != 0) DeleteFileA(r.temp.c_str());
    untrack(r);
    // Only now: the handle marks the copy as taken until it has its name or is gone.
    if (r.lock != -1) CloseHandle(reinterpret_cast<HANDLE>(r.lock));
    r.lock = -1;
    if (complete && err == 0) removeStaleTemporaries(r);
    return err;
}

// Starts the replacement of the file at `path` (`older`: a file is there). Access
// denied when the new file would not carry what the older one does.
FILE* startReplacement(const char* path, bool update, bool exclusive, bool older, int fdFlags) {
    std::unique_ptr<Replacement> r(new Replacement);
    r->path = path;
    r->exclusive = exclusive;
    r->older = older;
    HANDLE h = INVALID_HANDLE_VALUE;
    bool shortForm = false;
    for (int attempt = 0; attempt < 64 && h == INVALID_HANDLE_VALUE; ++attempt) {
        r->temp = temporaryName(r->path, shortForm);
        r->shortForm = shortForm;
        // CREATE_NEW: made here, never an existing file or a link. Shared with no one
        // but its removal from the start: no other process reads it, and a sweep of
        // leftovers (which opens sharing nothing) passes over it.
        // Its attributes are read to compare them with the older file's, its bytes
        // where it is written in place of that file after all.
        h = CreateFileA(r->temp.c_str(), GENERIC_WRITE | GENERIC_READ | FILE_READ_ATTRIBUTES, FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) break;
        DWORD err = GetLastError();
        if (err == ERROR_FILENAME_EXCED_RANGE && !shortForm) {
            shortForm = true;
        } else if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
            return nullptr;
        }
    }
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    // Held by a second handle once the stream is closed, until the rename.
    HANDLE lock = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &lock, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        DWORD err = GetLastError();
        CloseHandle(h);
        DeleteFileA(r->temp.c_str());
        SetLastError(err);
        return nullptr;
    }
    r->lock = reinterpret_cast<intptr_t>(lock);
    track(*r);
    if (older && !carriesTheSame(path, h)) {
        CloseHandle(h);
        finish(*r, false);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), fdFlags);
    FILE* stream = fd < 0 ? nullptr : _fdopen(fd, update ? "w+" : "w");
    if (stream == nullptr) {
        DWORD err = GetLastError();
        if (fd < 0) CloseHandle(h);
        else _close(fd);
        finish(*r, false);
        SetLastError(err ? err : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    r->stream = stream;
    replacements::open().push_back(std::move(r));
    return stream;
}

}  // namespace

// The older bytes of a write in place wait in a scratch file that goes with the
// process however it ends: nothing is left beside the file to take.
void recoverFile(const char*) {}

FILE* openFile(const char* path, const char* mode, unsigned) {
    const bool update = strchr(mode, '+') != nullptr;
    const bool exclusive = strchr(mode, 'x') != nullptr;
    HANDLE h = nullptr;
    int fdFlags = strchr(mode, 'b') ? _O_BINARY : _O_TEXT;
    switch (mode[0]) {
    case 'r':
        if (update) {
            h = openNoLink(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
            break;
        }
        h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        // A disk file only: a device or a pipe may never end or never answer.
        if (GetFileType(h) != FILE_TYPE_DISK) {
            CloseHandle(h);
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        fdFlags |= _O_RDONLY;
        break;
    case 'w':
    case 'a': {
        const bool append = mode[0] == 'a';
        if (!append) {
            Target target;
            if (!inspectTarget(path, &target)) return nullptr;
            if (target != TargetMissing && target != TargetOther && exclusive) {
                SetLastError(ERROR_FILE_EXISTS);
                return nullptr;
            }
            // A file the caller may not write is refused, as opening it would be.
            if (target == TargetFile || target == TargetShared) {
                HANDLE writable = openNoLink(path, GENERIC_WRITE, OPEN_EXISTING);
                if (writable == nullptr) return nullptr;
                CloseHandle(writable);
            }
            if (target == TargetShared) return startInPlace(path, update, fdFlags);
            if (target != TargetOther) {
                FILE* stream = startReplacement(path, update, exclusive, target == TargetFile, fdFlags);
                // A folder that takes no new file, or a file the new one would not stand in
                // for: the file itself is written, when it may be.
                if (stream != nullptr || target == TargetMissing || GetLastError() != ERROR_ACCESS_DENIED)
                    return stream;
                return startInPlace(path, update, fdFlags);
            }
        }
        DWORD access = (update ? GENERIC_READ : 0) | (append ? FILE_APPEND_DATA : GENERIC_WRITE);
        h = openNoLink(path, access, exclusive ? CREATE_NEW : OPEN_ALWAYS);
        // A device or a pipe (CON) takes no data from a handle that may only append:
        // it is opened to write, as fopen opens it.
        if (h != nullptr && append && GetFileType(h) != FILE_TYPE_DISK) {
            CloseHandle(h);
            h = openNoLink(path, (update ? GENERIC_READ : 0) | GENERIC_WRITE, OPEN_EXISTING);
        }
        // Started anew only once it is known not to be a link; a device or a pipe has no end to set.
        if (h != nullptr && !append && GetFileType(h) == FILE_TYPE_DISK && !SetEndOfFile(h)) {
            CloseHandle(h);
            return nullptr;
        }
        if (append) fdFlags |= _O_APPEND;
        break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
    if (h == nullptr) return nullptr;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), fdFlags);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    char streamMode[4] = {mode[0], update ? '+' : '\0', '\0', '\0'};
    FILE* stream = _fdopen(fd, streamMode);
    if (stream == nullptr) {
        _close(fd);
        return nullptr;
    }
    return stream;
}

namespace {

// closeFile; `*notKept` set where a write in place was refused for want of a kept copy.
int closeStream(FILE* stream, bool* notKept) {
    if (stream == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return EOF;
    }
    std::unique_ptr<Replacement> r = replacements::take(stream);
    SetLastError(0);
    // A write that failed earlier leaves the error flag; the flush says why when
    // bytes were still waiting in the buffer.
    DWORD err = fflush(stream) != 0 ? lastErrorOr(ERROR_WRITE_FAULT) : 0;
    if (err == 0 && ferror(stream)) err = ERROR_WRITE_FAULT;
    HANDLE own = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    const bool replaced = r && !r->temp.empty();
    if (replaced && err == 0 && !FlushFileBuffers(own)) err = lastErrorOr(ERROR_WRITE_FAULT);
    // As late as can be: what the file at the path is now decides.
    if (replaced && err == 0 && r->older) err = checkAgain(*r, own);
    const bool inPlace = r && r->target != -1;
    bool torn = false;
    if (inPlace && err == 0) err = writeInPlace(own, reinterpret_cast<HANDLE>(r->target), &torn, notKept);
    if (torn) replacements::reportTorn(programName().c_str(), r->path);
    if (fclose(stream) != 0 && err == 0) err = lastErrorOr(ERROR_WRITE_FAULT);
    if (inPlace) CloseHandle(reinterpret_cast<HANDLE>(r->target));
    if (r) {
        // A copy written in place of its file goes.
        DWORD put = finish(*r, err == 0 && !inPlace);
        if (err == 0) err = put;
    }
    if (err != 0) {
        SetLastError(err);
        return EOF;
    }
    return 0;
}

}  // namespace

int closeFile(FILE* stream) {
    bool notKept = false;
    return closeStream(stream, &notKept);
}

int closeFileWaiting(FILE* stream, int lockWaitMs) {
    const int before = g_lockWaitMs;
    g_lockWaitMs = lockWaitMs;
    const int rc = closeFile(stream);
    const DWORD err = GetLastError();
    g_lockWaitMs = before;
    SetLastError(err);
    return rc;
}

int closeFileKept(FILE* stream, int lockWaitMs, bool* notKept) {
    const int before = g_lockWaitMs;
    g_lockWaitMs = lockWaitMs;
    g_keptRequired = true;
    *notKept = false;
    const int rc = closeStream(stream, notKept);
    const DWORD err = GetLastError();
    g_keptRequired = false;
    g_lockWaitMs = before;
    SetLastError(err);
    return rc;
}

void discardFile(FILE* stream) {
    if (stream == nullptr) return;
    std::unique_ptr<Replacement> r = replacements::take(stream);
    DWORD saved = GetLastError();
    fclose(stream);
    if (r && r->target != -1) CloseHandle(reinterpret_cast<HANDLE>(r->target));
    if (r) finish(*r, false);
    SetLastError(saved);
}
}  // namespace toolos
