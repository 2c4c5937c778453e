// The file writer on a device, run under Wine: NUL is opened and written in every
// mode that writes, as fopen does, while a log (a file of the tool's own) refuses a
// device at its name. Exit 0 when all hold.
#include "filewriter/FileWriter.h"
#include "platform/tool/ToolOs.h"

#include <windows.h>

#include <cstdio>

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
    const toolos::LogHandle log = toolos::openLogHandle("NUL", false);
    printf("%s: a log refuses NUL\n", log == toolos::kNoLogHandle ? "ok" : "FAIL");
    failures += log == toolos::kNoLogHandle ? 0 : 1;
    return failures == 0 ? 0 : 1;
}
