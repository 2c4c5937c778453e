// The run folder over Win32: "Seqrun.XXXXXXXX" in the user's temporary folder,
// open to the user and the system only (fsMakePrivateTempDir). Its mark,
// ".Seqrun.run", is held open without sharing while the run lasts and lists,
// each ended by a zero byte, the files the run put in the folder; the handle
// goes with the process however it ends, and the commands the run starts
// inherit it, so a run folder whose mark can be opened belongs to a run that is
// gone and whose commands are gone too. The folder is held open from its making
// and shares no deletion, so that no one can rename it or put a link at its name
// while the run lasts; it is removed, or marked again, only through a handle of
// the folder made.
#include "platform/rundir.h"
#include "platform/fs.h"
#include "platform/winerr.h"
#include "platform/win32/narrow_win32.h"
#include "filewriter/Replacements.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace plat {

namespace {

const char kMark[] = ".Seqrun.run";
const char kPrefix[] = "Seqrun.";

// The console's control handler runs on a thread of its own.
CRITICAL_SECTION g_lock;
bool g_lockMade = false;
std::string g_folder;
HANDLE g_dir = INVALID_HANDLE_VALUE;  // the folder made, shared for reading and writing only
BY_HANDLE_FILE_INFORMATION g_dirId;
HANDLE g_mark = INVALID_HANDLE_VALUE;
std::vector<std::string> g_files;
// A command runs: it may use the files, so an ending event leaves them and the
// mark (which the command holds) to the sweep.
volatile LONG g_commandRuns = 0;

int lastError() {
    DWORD e = GetLastError();
    return e ? static_cast<int>(e) : ERR_GEN_FAILURE;
}

bool plainName(const char* name) {
    return *name && !strpbrk(name, "\\/:") && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

// A name fsMakePrivateTempDir gives: the prefix and eight hexadecimal digits.
bool runFolderName(const char* name) {
    if (strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* tail = name + sizeof kPrefix - 1;
    size_t n = 0;
    for (; tail[n]; n++)
        if (!isxdigit(static_cast<unsigned char>(tail[n]))) return false;
    return n == 8;
}

// The folder at `path` itself (a link is not followed), with `access`, shared
// for reading and writing only, when it is the folder whose identity `id` holds
// (or any folder, `id` null); else INVALID_HANDLE_VALUE.
HANDLE openFolder(const std::string& path, DWORD access, const BY_HANDLE_FILE_INFORMATION* id,
                  BY_HANDLE_FILE_INFORMATION* got) {
    HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    BY_HANDLE_FILE_INFORMATION info;
    bool folder = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                  !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (folder && id)
        folder = info.dwVolumeSerialNumber == id->dwVolumeSerialNumber && info.nFileIndexHigh == id->nFileIndexHigh &&
                 info.nFileIndexLow == id->nFileIndexLow;
    if (!folder) {
        CloseHandle(h);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (got) *got = info;
    return h;
}

// With g_lock held: removes the files named, the mark and the folder. With
// `ending` (the process ends), the process first leaves the folder if it is its
// current one. A folder that stays for any reason is marked again, with no
// file named, so that the next sweep removes it or says where it is.
int removeOwn(bool ending) {
    if (g_folder.empty()) return ERR_INVALID_PARAMETER;
    for (const std::string& f : g_files) DeleteFileA(f.c_str());
    if (g_mark != INVALID_HANDLE_VALUE) CloseHandle(g_mark);
    g_mark = INVALID_HANDLE_VALUE;
    DeleteFileA((g_folder + "\\" + kMark).c_str());
    if (ending) {
        // A process's current folder cannot be removed.
        size_t cut = g_folder.find_last_of("\\/");
        if (cut != std::string::npos) SetCurrentDirectoryA(g_folder.substr(0, cut + 1).c_str());
    }
    // Removed through a handle that may delete it, taken once the one that
    // shares no deletion is closed, and only when it is still the folder made:
    // it is held the same way while it is marked again.
    if (g_dir != INVALID_HANDLE_VALUE) CloseHandle(g_dir);
    g_dir = INVALID_HANDLE_VALUE;
    HANDLE dir = openFolder(g_folder, DELETE | FILE_READ_ATTRIBUTES, &g_dirId, nullptr);
    int rc = dir == INVALID_HANDLE_VALUE ? lastError() : 0;
    if (rc == 0) {
        FILE_DISPOSITION_INFO gone = {TRUE};
        if (!SetFileInformationByHandle(dir, FileDispositionInfo, &gone, sizeof gone)) rc = lastError();
    }
    // A folder that stays, whether it could not be opened for its deletion (a
    // command still in it, which shares no deletion) or not deleted, is marked
    // again while a handle of the folder made holds it: one that only reads its
    // attributes where the deletion's could not be had.
    HANDLE held = dir != INVALID_HANDLE_VALUE ? dir : openFolder(g_folder, FILE_READ_ATTRIBUTES, &g_dirId, nullptr);
    if (rc != 0 && held != INVALID_HANDLE_VALUE) {
        HANDLE h = CreateFileA((g_folder + "\\" + kMark).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    g_folder.clear();
    g_files.clear();
    return rc == ERROR_DIR_NOT_EMPTY ? ERR_DIR_NOT_EMPTY : rc;
}

// Removes what the file writer left in `folder` of a copy of one of `names`
// cut short (or of a name too long for its suffix); a copy its writer still
// holds cannot be deleted.
void removeLeftTemporaries(const std::string& folder, const std::vector<std::string>& names) {
    WIN32_FIND_DATAA wfd;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &wfd);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (wfd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        bool ours = toolos::replacements::temporaryOwner(wfd.cFileName, "") != 0;
        for (size_t i = 0; !ours && i < names.size(); i++)
            ours = toolos::replacements::temporaryOwner(wfd.cFileName, names[i]) != 0;
        if (ours) DeleteFileA((folder + "\\" + wfd.cFileName).c_str());
    } while (FindNextFileA(find, &wfd));
    FindClose(find);
}

BOOL WINAPI onControl(DWORD) {
    EnterCriticalSection(&g_lock);
    if (!g_commandRuns) removeOwn(true);
    LeaveCriticalSection(&g_lock);
    return FALSE;  // the next handler (in the end the system's) ends the process
}

}  // namespace

int runDirMake(char* buf, size_t size) {
    if (!g_lockMade) {
        InitializeCriticalSection(&g_lock);
        g_lockMade = true;
    }
    if (int rc = fsMakePrivateTempDir(buf, size)) return rc;
    // Held from now on: the files the run puts there go into this folder.
    BY_HANDLE_FILE_INFORMATION id;
    HANDLE dir = openFolder(buf, FILE_READ_ATTRIBUTES, nullptr, &id);
    if (dir == INVALID_HANDLE_VALUE) return lastError();
    std::string mark = std::string(buf) + "\\" + kMark;
    // Inherited by the commands: the folder stays in use while they last.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE h = CreateFileA(mark.c_str(), GENERIC_WRITE, 0, &inherited, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        int rc = lastError();
        CloseHandle(dir);
        RemoveDirectoryA(buf);
        return rc;
    }
    EnterCriticalSection(&g_lock);
    g_folder = buf;
    g_dir = dir;
    g_dirId = id;
    g_mark = h;
    g_files.clear();
    LeaveCriticalSection(&g_lock);
    SetConsoleCtrlHandler(onControl, TRUE);
    return 0;
}

bool runDirOwnName(const char* name) {
    // The file system drops trailing dots and blanks and ignores case.
    size_t n = strlen(name);
    while (n > 0 && (name[n - 1] == '.' || name[n - 1] == ' ')) n--;
    return n == sizeof kMark - 1 && _strnicmp(name, kMark, n) == 0;
}

void runDirAdd(const char* name) {
    if (!g_lockMade || !plainName(name) || runDirOwnName(name)) return;
    EnterCriticalSection(&g_lock);
    if (!g_folder.empty()) {
        // Listed in the mark first: a run ended by any means from here on is swept.
        DWORD n = static_cast<DWORD>(strlen(name) + 1), written = 0;
        WriteFile(g_mark, name, n, &written, nullptr);
        g_files.push_back(g_folder + "\\" + name);
    }
    LeaveCriticalSection(&g_lock);
}

void runDirCommand(bool runs) { InterlockedExchange(&g_commandRuns, runs ? 1 : 0); }

int runDirRemove() {
    if (!g_lockMade) return ERR_INVALID_PARAMETER;
    EnterCriticalSection(&g_lock);
    int rc = removeOwn(false);
    LeaveCriticalSection(&g_lock);
    SetConsoleCtrlHandler(onControl, FALSE);
    return rc;
}

void runDirSweep(void (*report)(const char* folder, int rc)) {
    std::string base;
    if (tempFolder(&base) != 0) return;
    WIN32_FIND_DATAA wfd;
    HANDLE find = FindFirstFileA((base + kPrefix + "*").c_str(), &wfd);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // A junction or folder link is never entered.
        if (!(wfd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (wfd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        if (!runFolderName(wfd.cFileName)) continue;
        std::string folder = base + wfd.cFileName;
        std::string mark = folder + "\\" + kMark;
        HANDLE h = CreateFileA(mark.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;  // not marked, or its run holds it
        BY_HANDLE_FILE_INFORMATION info;
        bool plain = GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        std::string names;
        char chunk[4096];
        DWORD got = 0;
        while (plain && ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) names.append(chunk, got);
        CloseHandle(h);
        if (!plain) continue;
        std::vector<std::string> listed;
        for (size_t p = 0; p < names.size();) {
            size_t end = names.find('\0', p);
            if (end == std::string::npos) break;  // a name cut short is no name
            std::string name = names.substr(p, end - p);
            if (plainName(name.c_str())) {
                DeleteFileA((folder + "\\" + name).c_str());
                listed.push_back(name);
            }
            p = end + 1;
        }
        removeLeftTemporaries(folder, listed);
        DeleteFileA(mark.c_str());
        int rc = RemoveDirectoryA(folder.c_str()) ? 0 : lastError();
        if (report) report(folder.c_str(), rc == ERROR_DIR_NOT_EMPTY ? ERR_DIR_NOT_EMPTY : rc);
    } while (FindNextFileA(find, &wfd));
    FindClose(find);
}

}  // namespace plat
