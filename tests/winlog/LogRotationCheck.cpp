// The Windows services of the log rotation, run under Wine: a hold waits for
// another process's hold of the same log, the log may still be moved while held,
// a moved or shorter log is told apart, and what the caller may replace.
//
//   LogRotationCheck            runs the checks in a folder of its own; exit 0 when all hold
//   LogRotationCheck hold LOG   holds LOG, creates LOG.held, and lets go once LOG.release exists
#include "platform/tool/ToolOs.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int failures = 0;

void check(const char* what, bool ok) {
    printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    if (!ok) ++failures;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void writeFile(const std::string& path, size_t size) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string bytes(size, 'z');
    DWORD done = 0;
    if (h != INVALID_HANDLE_VALUE) {
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
        CloseHandle(h);
    }
}

// Waits up to `ms` milliseconds for `path` to exist.
bool waitFor(const std::string& path, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (exists(path)) return true;
        Sleep(10);
    }
    return exists(path);
}

int holdMode(const std::string& log) {
    toolos::LogHandle held = toolos::holdLogForRotation(log.c_str());
    if (held == toolos::kNoLogHandle) return 2;
    writeFile(log + ".held", 0);
    waitFor(log + ".release", 30000);
    toolos::closeLog(held);
    return 0;
}

struct Waiter {
    std::string log;
    volatile LONG held = 0;
};

DWORD WINAPI takeHold(void* arg) {
    Waiter* w = static_cast<Waiter*>(arg);
    toolos::LogHandle held = toolos::holdLogForRotation(w->log.c_str());
    if (held == toolos::kNoLogHandle) return 1;
    InterlockedExchange(&w->held, 1);
    toolos::closeLog(held);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "hold") == 0) return holdMode(argv[2]);

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string dir = std::string(temp) + "tarnix-logrot-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string log = dir + "\\Pravik.log", copy = log + ".1";
    writeFile(log, 600000);

    // One process's hold: the log is the one held, at its size, until it is moved.
    toolos::LogHandle held = toolos::holdLogForRotation(log.c_str());
    check("a log is held", held != toolos::kNoLogHandle);
    check("the held log at the limit", toolos::isHeldLogAt(held, log.c_str(), 524288));
    check("the held log at its very size", toolos::isHeldLogAt(held, log.c_str(), 600000));
    check("the held log below a larger size", !toolos::isHeldLogAt(held, log.c_str(), 600001));
    check("the held log may be moved", MoveFileA(log.c_str(), copy.c_str()) != 0);
    check("a log moved away and not replaced is not the one held", !toolos::isHeldLogAt(held, log.c_str(), 0));
    writeFile(log, 600000);
    check("a log moved away is no longer the one held", !toolos::isHeldLogAt(held, log.c_str(), 0));
    toolos::closeLog(held);
    // Nothing the checks opened stays open: once deleted, the name takes a new file.
    HANDLE again = INVALID_HANDLE_VALUE;
    if (DeleteFileA(log.c_str()))
        again = CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    check("the log's name is free once it is deleted", again != INVALID_HANDLE_VALUE);
    if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
    writeFile(log, 600000);

    // What the caller may replace.
    check("a file may be replaced", toolos::mayReplace(copy.c_str()));
    check("a missing file may be replaced", toolos::mayReplace((dir + "\\none.log").c_str()));
    const std::string folder = dir + "\\sub";
    CreateDirectoryA(folder.c_str(), nullptr);
    check("a folder may not be replaced", !toolos::mayReplace(folder.c_str()));
    check("no log, no hold", toolos::holdLogForRotation((dir + "\\none.log").c_str()) == toolos::kNoLogHandle);
    check("a folder is no log to hold", toolos::holdLogForRotation(folder.c_str()) == toolos::kNoLogHandle);
    HANDLE open = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    check("a file open without delete sharing may not be replaced", !toolos::mayReplace(copy.c_str()));
    CloseHandle(open);

    // Another process's hold: this one waits for it.
    std::string command = std::string("\"") + argv[0] + "\" hold \"" + log + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
    check("the holding process runs", started && waitFor(log + ".held", 10000));
    HANDLE reader = CreateFileA(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    char first = 0;
    DWORD got = 0;
    check("the held log's bytes stay readable", ReadFile(reader, &first, 1, &got, nullptr) && got == 1 && first == 'z');
    OVERLAPPED start = {};
    check("and free to lock",
          LockFileEx(reader, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start) &&
              UnlockFileEx(reader, 0, 1, 0, &start));
    CloseHandle(reader);
    Waiter w;
    w.log = log;
    HANDLE thread = CreateThread(nullptr, 0, takeHold, &w, 0, nullptr);
    Sleep(300);
    check("a second hold waits for the first", w.held == 0);
    writeFile(log + ".release", 0);
    check("and follows it", WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0 && w.held == 1);
    if (started) {
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(thread);

    for (const char* name : {"Pravik.log", "Pravik.log.1", "Pravik.log.held", "Pravik.log.release"})
        DeleteFileA((dir + "\\" + name).c_str());
    RemoveDirectoryA(folder.c_str());
    RemoveDirectoryA(dir.c_str());
    return failures == 0 ? 0 : 1;
}
