/*
 * Holds the state shared by the whole run, along with the log, console and text helpers that work
 * on it.
 */
#include "seqrun/Seqrun.h"

#include "platform/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

RunState g_run;

void resetRunState() {
    // Pointers are dropped, not freed, so an earlier run must have released its log and lists.
    memset(&g_run, 0, sizeof g_run);
    g_run.forceMode = true;
}

void logPrint(const char* fmt, ...) {
    if (!g_run.log) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(g_run.log, fmt, ap);
    va_end(ap);
    fflush(g_run.log);
}

void debugPrint(const char* fmt, ...) {
    if (!g_run.verbose) return;
    va_list ap;
    va_start(ap, fmt);
    plat::conVprintf(fmt, ap);
    va_end(ap);
}

// Edits in place and may return a pointer past the start, so free the original pointer.
char* trimText(char* text) {
    for (char* c = text; *c; c++)
        if (*c == '\t' || *c == '\n' || *c == '"') *c = ' ';
    size_t n = strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    while (*text == ' ') text++;
    return text;
}

// Needs no terminator in the text; len means not found.
size_t findText(const char* text, size_t len, size_t from, const char* needle) {
    if (from >= len) return len;
    const char* end = text + len;
    const char* hit = std::search(text + from, end, needle, needle + strlen(needle));
    return hit == end ? len : static_cast<size_t>(hit - text);
}
