// Debug output (standard error, when the host asks for it) and the console
// writer of the executions that show text to the user.
#include "hwprobe/Hwprobe.h"
#include "platform/conattach.h"
#include "platform/console.h"
#include "platform/sysinfo.h"
#include "platform/winerr.h"

#include <cstdarg>
#include <cstring>

int VerboseLevel = 6;
bool PrintDebugOnScreen = false;
bool ExternalDebugControl = false;

// The level for a debug file; nothing in the library sets it, so the file is
// never opened.
static int g_fileDebugLevel = 0;
static FILE* g_debugFile = nullptr;

int hwpFileDebugLevel() { return g_fileDebugLevel; }

bool PrintDebug(int level, const char* text, FILE* file) {
    if (!text) return false;
    if (PrintDebugOnScreen) {
        if (level > VerboseLevel) return false;
        char buf[4096];
        copyText(buf, sizeof buf, text);
        plat::conErrorf("%s", buf);
        return true;
    }
    if (g_fileDebugLevel == 0 || !file || level > g_fileDebugLevel) return false;
    fputs(text, file);
    fflush(file);
    return true;
}

FILE* OpenDebugFile() {
    if (g_fileDebugLevel == 0 || PrintDebugOnScreen) return nullptr;
    return g_debugFile;
}

int CloseDebugFile(int mode) {
    if (mode == 1 && ExternalDebugControl) return 2;
    if (mode == 0) return 1;
    return 0;  // no debug file is ever open
}

static void vdbg(int level, const char* fmt, va_list ap) {
    char buf[4096];
    vsnprintf(buf, sizeof buf, fmt, ap);
    PrintDebug(level, buf, OpenDebugFile());
}

void dbg(int level, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vdbg(level, fmt, ap);
    va_end(ap);
}

// Traces gated by the file debug level (shown on screen only up to it).
void dbgFileLevel(int level, const char* fmt, ...) {
    if (level > g_fileDebugLevel) return;
    va_list ap;
    va_start(ap, fmt);
    vdbg(level, fmt, ap);
    va_end(ap);
}

void copyText(char* dst, size_t size, const char* src) {
    if (!dst || size == 0) return;
    size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = '\0';
}

void consoleOpen(ConsoleWriter* cw, bool allowCreate, const char* title) {
    cw->valid = false;
    int err = plat::conAttach(plat::ATTACH_PARENT);
    if (err == 0 || err == plat::ERR_ACCESS_DENIED) {
        cw->valid = true;
    } else if (err != plat::ERR_PROC_NOT_FOUND) {
        err = plat::conAttach(plat::sysProcessId());
        if (err == 0 || err == plat::ERR_ACCESS_DENIED) cw->valid = true;
        else if (allowCreate && plat::conCreate() == 0) cw->valid = true;
    }
    if (cw->valid && title && *title) plat::conSetTitle(title);
}

size_t consoleWrite(ConsoleWriter* cw, const char* text) {
    if (!cw->valid || !text) return 0;
    size_t written = 0;
    plat::conWrite(text, strlen(text), &written);
    return written;
}

int consolePrint(ConsoleWriter* cw, const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    consoleWrite(cw, buf);
    return 0;
}

void consoleDetach(ConsoleWriter* cw) {
    plat::conRelease();
    cw->valid = false;
}
