// The file writer on a device, run under Wine: NUL is opened and written in every
// mode that writes, as fopen does, also as a file the user names (the tool's
// FileIO), while a log (a file of the tool's own) refuses a device at its name.
// Exit 0 when all hold.
#include "filewriter/FileWriter.h"
#include "platform/tool/ToolOs.h"
#include "util/FileIO.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

int main() {
    int failures = 0;
    for (const char* mode : {"w", "wb", "a", "w+", "r+"}) {
        FILE* f = toolos::openFile("NUL", mode);
        const DWORD opened = f ? 0 : GetLastError();
        const bool written = f && fputs("a line for the device\n", f) >= 0;
        const DWORD closed = f && toolos::closeFile(f) != 0 ? GetLastError() : 0;
        const bool ok = f && written && closed == 0;
        printf("%s: NUL, mode %s (open %lu, close %lu)\n", ok ? "ok" : "FAIL", mode, opened, closed);
        failures += ok ? 0 : 1;
    }
    // A file the user names, on disk or a device, is written as any name fopen takes.
    FileIO* io = FileIO::getInstance();
    for (const char* name : {"named.txt", "NUL"}) {
        FileHandle* f = io->open(name, "w");
        const bool ok = f && io->write("a named file\n", 1, 13, f) == 13 && io->close(f) == 0;
        printf("%s: a file the user names, %s\n", ok ? "ok" : "FAIL", name);
        failures += ok ? 0 : 1;
    }
    remove("named.txt");
    // A file on disk opened to append keeps its bytes, and a log on disk opens.
    if (FILE* older = fopen("appended.txt", "wb")) {
        fputs("older\n", older);
        fclose(older);
    }
    FILE* appended = toolos::openFile("appended.txt", "a");
    const bool added = appended && fputs("newer\n", appended) >= 0 && toolos::closeFile(appended) == 0;
    char bytes[32] = {};
    if (FILE* in = fopen("appended.txt", "rb")) {
        bytes[fread(bytes, 1, sizeof bytes - 1, in)] = '\0';
        fclose(in);
    }
    const bool kept = added && strncmp(bytes, "older\n", 6) == 0 && strstr(bytes, "newer") != nullptr;
    printf("%s: a file appended to keeps its bytes\n", kept ? "ok" : "FAIL");
    failures += kept ? 0 : 1;
    remove("appended.txt");
    const toolos::LogHandle disk = toolos::openLogHandle("log.txt", false);
    printf("%s: a log on disk opens\n", disk != toolos::kNoLogHandle ? "ok" : "FAIL");
    failures += disk != toolos::kNoLogHandle ? 0 : 1;
    if (disk != toolos::kNoLogHandle) toolos::closeLog(disk);
    remove("log.txt");
    const toolos::LogHandle log = toolos::openLogHandle("NUL", false);
    printf("%s: a log refuses NUL\n", log == toolos::kNoLogHandle ? "ok" : "FAIL");
    failures += log == toolos::kNoLogHandle ? 0 : 1;
    return failures == 0 ? 0 : 1;
}
