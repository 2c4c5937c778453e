// ArgsCheck [ARG...]: prints what plat::procArguments gives: whether the name
// (argument 0) names a file, each other argument on a line of its own, "bad N",
// "end" when the list ends with a null; then whether plat::sysProgramPath names
// a file. "ArgsCheck -unheld" runs itself with the command line
// "<Omega>missing.exe <e acute>", a name outside the code page that is no file.
#include "platform/process.h"
#include "platform/sysinfo.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

static const char* fileOrNot(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? "a file" : "no file";
}

int main(int argc, char** argv) {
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
    char path[MAX_PATH];
    memset(path, '#', sizeof path);
    const int rc = plat::sysProgramPath(path, sizeof path);
    printf("program: %s\n", rc ? "none" : fileOrNot(path));
    return 0;
}
