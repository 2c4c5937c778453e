// Process services over Win32: the C library's environment, the command
// interpreter started with CreateProcess ("INTERPRETER /c COMMAND", as the C
// library's system call does), the shutdown privilege and the restart of the
// local machine (no message, no delay, applications forced).
#include "platform/process.h"
#include "platform/winerr.h"
#include "platform/win32/narrow_win32.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

#include <shellapi.h>

namespace plat {

char** procArguments(int* argc, char** argv, int* bad) {
    *bad = -1;
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide) return argv;
    char** args = static_cast<char**>(calloc(static_cast<size_t>(n) + 1, sizeof(char*)));
    bool nameUnheld = false;
    for (int i = 0; args && i < n; i++) {
        std::string text;
        // The program's name is a file's: its short name serves where its own cannot be said.
        const bool held = i == 0 ? narrowPath(wide[i], &text) == 0 || narrowText(wide[i], &text)
                                 : narrowText(wide[i], &text);
        if (!held && i == 0) nameUnheld = true;
        else if (!held && *bad < 0) *bad = i;
        args[i] = strdup(text.c_str());
        if (!args[i]) {
            for (int k = 0; k < i; k++) free(args[k]);
            free(args);
            args = nullptr;
        }
    }
    LocalFree(wide);
    if (!args) {
        *bad = -1;
        return argv;
    }
    if (*bad < 0 && nameUnheld) *bad = 0;
    *argc = n;
    return args;
}

const char* envGet(const char* name) { return getenv(name); }

int envPut(const char* entry) {
    const char* eq = strchr(entry, '=');
    if (!eq || eq == entry) return ERR_INVALID_PARAMETER;
    return _putenv(entry) == 0 ? 0 : ERR_NOT_ENOUGH_MEMORY;
}

char pathListSeparator() { return ';'; }

// The wide value of the variable `name` (false when unset).
static bool wideVariable(const wchar_t* name, std::wstring* out) {
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return false;
    std::vector<wchar_t> buf(n);
    DWORD got = GetEnvironmentVariableW(name, buf.data(), n);
    if (got >= n) return false;
    out->assign(buf.data(), got);
    return true;
}

static bool wideName(const char* text, std::wstring* out) {
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) return false;
    std::vector<wchar_t> buf(static_cast<size_t>(n));
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, buf.data(), n) <= 0) return false;
    out->assign(buf.data());
    return true;
}

const char* envGetFolders(const char* name) {
    static std::string folders;
    std::wstring wname, list;
    if (!wideName(name, &wname) || !wideVariable(wname.c_str(), &list)) return nullptr;
    narrowFolders(list, &folders);
    return folders.c_str();
}

int envAppendFolder(const char* name, const char* folder) {
    std::wstring wname, wfolder, list;
    if (!wideName(name, &wname) || !wideName(folder, &wfolder)) return ERR_NO_UNICODE_TRANSLATION;
    std::wstring entry = wname + L"=";
    if (wideVariable(wname.c_str(), &list)) entry += list + L";";
    entry += wfolder;
    // The C library's copies and the process's own block, which the commands inherit.
    return _wputenv(entry.c_str()) == 0 ? 0 : ERR_NOT_ENOUGH_MEMORY;
}

// What chains or redirects a command, and the quote that would hide them.
const char* shellMetacharacters() { return "&|<>^\"\r\n"; }

// A bare interpreter name is taken from the system folder, never from the
// current folder or PATH.
static std::string interpreterPath(const char* interpreter) {
    std::string name = interpreter && *interpreter ? interpreter : "cmd.exe";
    if (name.find_first_of("\\/:") != std::string::npos) return name;
    char dir[MAX_PATH];
    UINT n = GetSystemDirectoryA(dir, sizeof dir);
    if (n == 0 || n >= sizeof dir) return name;
    return std::string(dir) + "\\" + name;
}

static bool startInterpreter(const std::string& program, const char* command, PROCESS_INFORMATION* pi) {
    std::string line = "\"" + program + "\" /c " + (command ? command : "");
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    return CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, pi) != 0;
}

int shellNotFoundCode() { return 9009; }

int runShell(const char* interpreter, const char* command, int* errnum) {
    fflush(nullptr);
    PROCESS_INFORMATION pi;
    // An interpreter that cannot be started gives way to the system's own.
    if (!startInterpreter(interpreterPath(interpreter), command, &pi) &&
        !startInterpreter(interpreterPath("cmd.exe"), command, &pi)) {
        DWORD e = GetLastError();
        *errnum = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ENOENT
                  : e == ERROR_ACCESS_DENIED                             ? EACCES
                  : e == ERROR_NOT_ENOUGH_MEMORY                         ? ENOMEM
                                                                         : ENOEXEC;
        return -1;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

int enableShutdownPrivilege(bool enable) {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return static_cast<int>(GetLastError());
    TOKEN_PRIVILEGES tp;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    int rc = 0;
    if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &tp.Privileges[0].Luid) ||
        !AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr))
        rc = static_cast<int>(GetLastError());
    else rc = static_cast<int>(GetLastError());  // ERROR_NOT_ALL_ASSIGNED when the token lacks it
    CloseHandle(token);
    return rc;
}

int restartSystem() {
    if (InitiateSystemShutdownExA(nullptr, nullptr, 0, TRUE, TRUE,
                                  SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_FLAG_PLANNED))
        return 0;
    return static_cast<int>(GetLastError());
}

}  // namespace plat
