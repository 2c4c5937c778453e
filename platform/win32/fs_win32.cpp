// Files, mapping, search and current folder over the Win32 file calls.
#include "platform/fs.h"
#include "platform/winerr.h"
#include "platform/win32/narrow_win32.h"
#include "filewriter/FileWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <io.h>
#include <windows.h>

#include <sddl.h>

namespace plat {

struct File {
    HANDLE h;
};
struct Mapping {
    HANDLE section;
    void* view;
};

static int lastError() {
    DWORD e = GetLastError();
    return e ? static_cast<int>(e) : ERR_GEN_FAILURE;
}

int fsOpenExisting(const char* path, Share share, File** out) {
    // Opened for writing: a reparse point at the path is refused, as by toolos::openFile.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, share == SHARE_READ ? FILE_SHARE_READ : 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h);
        return ERR_ACCESS_DENIED;
    }
    *out = new File{h};
    return 0;
}

int fsFileSize(File* f, uint64_t* size) {
    LARGE_INTEGER n;
    if (!GetFileSizeEx(f->h, &n)) return lastError();
    *size = static_cast<uint64_t>(n.QuadPart);
    return 0;
}

void fsClose(File* f) {
    if (!f) return;
    CloseHandle(f->h);
    delete f;
}

int fsMapWhole(File* f, Mapping** out, char** view, size_t* size) {
    uint64_t n = 0;
    if (int rc = fsFileSize(f, &n)) return rc;
    if (n == 0) return ERR_FILE_INVALID;
    if (n > SIZE_MAX) return ERR_NOT_ENOUGH_MEMORY;
    HANDLE section = CreateFileMappingA(f->h, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (!section) return lastError();
    void* v = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0);
    if (!v) {
        int rc = lastError();
        CloseHandle(section);
        return rc;
    }
    *out = new Mapping{section, v};
    *view = static_cast<char*>(v);
    *size = static_cast<size_t>(n);
    return 0;
}

// The view is the file itself, and the sharing mode keeps other writers out.
int fsMapCommit(Mapping*, size_t, size_t) { return 0; }

void fsUnmap(Mapping* m) {
    if (!m) return;
    FlushViewOfFile(m->view, 0);
    UnmapViewOfFile(m->view);
    CloseHandle(m->section);
    delete m;
}

int fsAttributes(const char* path, unsigned* attrs) {
    DWORD a = GetFileAttributesA(path);
    if (a == INVALID_FILE_ATTRIBUTES) return lastError();
    *attrs = a;
    return 0;
}

// The volume and file index of an existing file or folder.
static bool fileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return ok;
}

bool fsSameFile(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!fileIdentity(a, &ia) || !fileIdentity(b, &ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

int fsCopyFile(const char* from, const char* to, bool failIfExists) {
    // A file is never copied onto itself (opening the target would empty it).
    if (fsSameFile(from, to)) return ERR_SHARING_VIOLATION;
    int err = 0;
    FILE* in = fsOpenStream(from, "rb", &err);
    if (!in) return err;
    // The target is written as every copy is: a reparse point or a device there is refused.
    FILE* out = fsOpenStreamLike(to, failIfExists ? "wbx" : "wb", from, &err);
    if (!out) {
        fclose(in);
        return err;
    }
    char buf[65536];
    size_t k;
    int rc = 0;
    while (rc == 0 && (k = fread(buf, 1, sizeof buf, in)) > 0) {
        if (fwrite(buf, 1, k, out) != k) rc = lastError();
    }
    if (rc == 0 && ferror(in)) rc = lastError();
    fclose(in);
    if (rc != 0) {
        fsDiscardStream(out);
        return rc;
    }
    return fsCloseStream(out);
}

int fsDeleteFile(const char* path) { return DeleteFileA(path) ? 0 : lastError(); }

FILE* fsOpenStream(const char* path, const char* mode, int* err) {
    std::string m = mode;
    if (m.find('b') == std::string::npos) m += 'b';
    SetLastError(0);
    FILE* f = toolos::openFile(path, m.c_str());
    if (!f && err) *err = lastError();
    return f;
}

FILE* fsOpenStreamLike(const char* path, const char* mode, const char*, int* err) {
    FILE* f = fsOpenStream(path, mode, err);
    // A copy is a file on disk: a device or a pipe at the path (which may never take
    // the bytes, or take them away) is refused, untouched.
    if (f && GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) != FILE_TYPE_DISK) {
        fsDiscardStream(f);
        if (err) *err = ERR_ACCESS_DENIED;
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return f;
}

int fsLimitPermissions(const char*, const char*) { return 0; }

int fsCloseStream(FILE* f) {
    SetLastError(0);
    return toolos::closeFile(f) == 0 ? 0 : lastError();
}

void fsDiscardStream(FILE* f) { toolos::discardFile(f); }

struct Search {
    std::vector<FindData> entries;
    size_t next = 0;
};

int fsFindFirst(const char* pattern, Search** out, FindData* first) {
    // Listed with the wide calls: the narrow ones give a name the code page cannot
    // hold as a look-alike that may name another file.
    int wn = MultiByteToWideChar(CP_ACP, 0, pattern, -1, nullptr, 0);
    if (wn <= 0) return lastError();
    std::wstring wide(static_cast<size_t>(wn), L'\0');
    MultiByteToWideChar(CP_ACP, 0, pattern, -1, &wide[0], wn);
    WIN32_FIND_DATAW wfd;
    HANDLE h = FindFirstFileW(wide.c_str(), &wfd);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    auto* s = new Search;
    do {
        FindData fd{};
        std::string name;
        narrowText(wfd.cFileName, &name);
        // Longer than a narrow name may be: "?" alone.
        snprintf(fd.name, sizeof fd.name, "%s", name.size() < sizeof fd.name ? name.c_str() : "?");
        fd.isDirectory = (wfd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        s->entries.push_back(fd);
    } while (FindNextFileW(h, &wfd));
    FindClose(h);
    // Name order whatever the file system's own order.
    std::sort(s->entries.begin(), s->entries.end(), [](const FindData& a, const FindData& b) {
        int c = lstrcmpiA(a.name, b.name);
        return c != 0 ? c < 0 : strcmp(a.name, b.name) < 0;
    });
    *first = s->entries[0];
    s->next = 1;
    *out = s;
    return 0;
}

int fsFindNext(Search* s, FindData* next) {
    if (s->next >= s->entries.size()) return ERR_NO_MORE_FILES;
    *next = s->entries[s->next++];
    return 0;
}

void fsFindClose(Search* s) { delete s; }

// A security descriptor that gives the process's user and the system full
// access and nobody else any, inherited by everything made in the folder.
static PSECURITY_DESCRIPTOR privateDescriptor() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    union {
        TOKEN_USER user;
        char bytes[256];
    } info;
    DWORD n = 0;
    BOOL ok = GetTokenInformation(token, TokenUser, &info, sizeof info, &n);
    CloseHandle(token);
    char* sid = nullptr;
    if (!ok || !ConvertSidToStringSidA(info.user.User.Sid, &sid)) return nullptr;
    std::string sddl = std::string("D:P(A;OICI;FA;;;") + sid + ")(A;OICI;FA;;;SY)";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return nullptr;
    return sd;
}

int fsMakePrivateTempDir(char* buf, size_t size) {
    std::string base;
    if (int rc = tempFolder(&base)) return rc;
    PSECURITY_DESCRIPTOR sd = privateDescriptor();
    if (!sd) return lastError();
    SECURITY_ATTRIBUTES sa = {sizeof sa, sd, FALSE};
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    unsigned seed = static_cast<unsigned>(t.LowPart) ^ (static_cast<unsigned>(GetCurrentProcessId()) << 16);
    int rc = ERR_FILE_EXISTS;
    // A name taken already (by anyone) fails the creation; another is tried.
    for (int i = 0; i < 100 && rc == ERR_FILE_EXISTS; i++) {
        seed = seed * 1103515245u + 12345u;
        int k = snprintf(buf, size, "%sSeqrun.%08X", base.c_str(), seed);
        if (k < 0 || static_cast<size_t>(k) >= size) {
            rc = ERR_INSUFFICIENT_BUFFER;
            break;
        }
        if (CreateDirectoryA(buf, &sa)) rc = 0;
        else if ((rc = lastError()) == ERROR_ALREADY_EXISTS) rc = ERR_FILE_EXISTS;
    }
    LocalFree(sd);
    return rc;
}

int fsRemoveTree(const char* path) {
    DWORD a = GetFileAttributesA(path);
    if (a == INVALID_FILE_ATTRIBUTES) return lastError();
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path, a & ~FILE_ATTRIBUTE_READONLY);
        return DeleteFileA(path) ? 0 : lastError();
    }
    int rc = 0;
    // A junction or folder link is removed itself; what it points to is left alone.
    if (!(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        std::string pattern = std::string(path) + "\\*";
        WIN32_FIND_DATAA wfd;
        HANDLE h = FindFirstFileA(pattern.c_str(), &wfd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (strcmp(wfd.cFileName, ".") == 0 || strcmp(wfd.cFileName, "..") == 0) continue;
                std::string child = std::string(path) + "\\" + wfd.cFileName;
                int r = fsRemoveTree(child.c_str());
                if (r != 0 && rc == 0) rc = r;
            } while (FindNextFileA(h, &wfd));
            FindClose(h);
        }
    }
    if (!RemoveDirectoryA(path) && rc == 0) rc = lastError();
    return rc;
}

int fsGetCurrentDir(char* buf, size_t size) {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return lastError();
    std::vector<wchar_t> wide(n);
    DWORD got = GetCurrentDirectoryW(n, wide.data());
    if (got == 0) return lastError();
    if (got >= n) return ERR_INSUFFICIENT_BUFFER;
    return narrowPathInto(wide.data(), buf, size);
}

const char* fsLastSeparator(const char* path, bool backslashOnly) {
    const char* last = nullptr;
    for (const char* c = path; *c; c++) {
        if (*c == '\\' || (*c == '/' && !backslashOnly)) last = c;
        else if (IsDBCSLeadByte(static_cast<BYTE>(*c)) && c[1]) c++;
    }
    return last;
}

int fsSetCurrentDir(const char* path) { return SetCurrentDirectoryA(path) ? 0 : lastError(); }

}  // namespace plat
