// PlatformCheck [ARG...]: prints what plat::procArguments gives: whether the name
// (argument 0) names a file, each other argument on a line of its own, "bad N",
// "end" when the list ends with a null; then whether the program's path
// (plat::sysProgramPath) and its module's (plat::dlModulePath) name a file and
// write nothing past their end in a buffer that just holds them, and the error
// of a copy of the program onto a device (NUL).
// "PlatformCheck -unheld" runs itself with the command line
// "<Omega>missing.exe <e acute>", a name outside the code page that is no file;
// "PlatformCheck -temp" prints the error of plat::tempFolder and the folder.
// "PlatformCheck -runfolder" makes a run folder, waits (30 seconds at most) for a
// file "swapped" in the working folder, removes the run folder and prints that
// error, then whether what is at the run folder's path now may be removed at once.
#include "platform/dynlib.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/rundir.h"
#include "platform/sysinfo.h"
#include "platform/win32/narrow_win32.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

static const char* fileOrNot(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? "a file" : "no file";
}

// A path read twice: into room enough, then into a buffer of just its size,
// followed by a byte that must stay as it was.
template <typename Read>
static void printPath(const char* what, Read read) {
    char path[MAX_PATH + 2];
    memset(path, '#', sizeof path);
    if (int rc = read(path, sizeof path)) {
        printf("%s: error %d\n", what, rc);
        return;
    }
    path[sizeof path - 1] = '\0';
    const size_t size = strlen(path) + 1;
    memset(path, '#', sizeof path);
    const int rc = read(path, size);
    printf("%s: %s%s\n", what, rc ? "error" : fileOrNot(path), path[size] == '#' ? "" : ", written past its end");
}

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "-temp") == 0) {
        std::string temp;
        const int rc = plat::tempFolder(&temp);
        printf("temp: %d %s\n", rc, temp.c_str());
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "-runfolder") == 0) {
        char folder[MAX_PATH];
        if (int rc = plat::runDirMake(folder, sizeof folder)) {
            printf("make: %d\n", rc);
            return 0;
        }
        for (int waited = 0; waited < 3000 && GetFileAttributesA("swapped") == INVALID_FILE_ATTRIBUTES; waited++)
            Sleep(10);
        printf("remove: %d\n", plat::runDirRemove());
        printf("in its place: %s\n", RemoveDirectoryA(folder) ? "removed" : "held");
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "-unheld") == 0) {
        wchar_t self[MAX_PATH];
        if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 2;
        wchar_t line[] = L"\u03a9missing.exe \u00e9";
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        if (!CreateProcessW(self, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 2;
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 2;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return static_cast<int>(code);
    }
    int bad = 0;
    char** args = plat::procArguments(&argc, argv, &bad);
    printf("name: %s\n", fileOrNot(args[0]));
    for (int i = 1; i < argc; i++) printf("%s\n", args[i]);
    printf("bad %d\n%s\n", bad, args[argc] ? "no end" : "end");
    printPath("program", [](char* buf, size_t size) { return plat::sysProgramPath(buf, size); });
    printPath("module", [](char* buf, size_t size) { return plat::dlModulePath(nullptr, buf, size); });
    char self[MAX_PATH];
    if (plat::sysProgramPath(self, sizeof self) == 0)
        printf("copy onto NUL: %d\n", plat::fsCopyFile(self, "NUL", false));
    return 0;
}
