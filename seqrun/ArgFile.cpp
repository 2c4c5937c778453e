// The argument file "wq.arg": basic parameters and the walk over a command section.
#include "seqrun/Seqrun.h"

#include "platform/fs.h"

#include <cstdlib>
#include <cstring>

// Passed over in autonomic mode only, where the working folder itself is listed as the package.
// The comparison is case-sensitive.
static const char* const kPassedOver[] = {"wq.arg", "Seqrun.log", "Seqrun.exe", "setup.log", "VarnelUnzip.exe"};

// Resetting the count and the pointer makes a repeated call harmless.
void releasePackageList() {
    for (int i = 0; i < g_run.fileCount; i++) free(g_run.packageFiles[i]);
    g_run.fileCount = 0;
    free(g_run.fwPath);
    g_run.fwPath = nullptr;
}

// Length of a line of n characters up to its line feed: a carriage return
// before the line feed is not part of it.
static size_t lineLength(const char* line, size_t n) { return n > 0 && line[n - 1] == '\r' ? n - 1 : n; }

// Drops the names gathered so far, so that a failed listing leaves no partial package behind.
static int listingFailure(int code) {
    releasePackageList();
    return g_run.autonomic ? SEQ_AUTONOMIC_FAILURE : code;
}

// The old file names go at once, but the old folder path is kept until a new value has passed its
// checks. findText answers `len` when it finds nothing.
int readRuntimeSection(const char* text, size_t len, const char* workingFolder) {
    for (int i = 0; i < g_run.fileCount; i++) free(g_run.packageFiles[i]);
    g_run.fileCount = 0;

    size_t p = findText(text, len, 0, "[Runtime]");
    if (p == len) {
        debugPrint("Can not find RUNTIMESECTION\n");
        return ARG_ERR_RUNTIME;
    }
    // The first pass leaves the heading's own line; further passes step over lines that begin with
    // '#'.
    for (;;) {
        const char* nl = static_cast<const char*>(memchr(text + p, '\n', len - p));
        if (!nl) {
            debugPrint("Can't find line without comment\n");
            return ARG_ERR_RUNTIME;
        }
        p = static_cast<size_t>(nl - text) + 1;
        if (p >= len || text[p] != '#') break;
    }
    // The key must be present in autonomic mode too, although its value is then replaced by the
    // working folder.
    size_t key = findText(text, len, p, "FWPATH=");
    if (key == len) return ARG_ERR_NO_FWPATH;

    const char* value;
    size_t valueLen;
    if (!g_run.autonomic) {
        // The 7 is the length of "FWPATH=". For FWPATH=C:\fw ended by a carriage return and line
        // feed, 6 characters precede the line feed and lineLength makes them 5.
        value = text + key + 7;
        const char* nl = static_cast<const char*>(memchr(value, '\n', len - (key + 7)));
        valueLen = nl ? lineLength(value, static_cast<size_t>(nl - value)) : len - (key + 7);
        if (valueLen == 0) {
            debugPrint("Can't find FWPATHKEY\n");
            return ARG_ERR_RUNTIME;
        }
        if (valueLen > SEQ_MAX_PATH) return ARG_ERR_RUNTIME;  // longer than any package path
        // A zero byte would cut the folder's name short: the file is damaged.
        if (memchr(value, '\0', valueLen)) return ARG_ERR_RUNTIME;
    } else {
        value = workingFolder;
        valueLen = strlen(workingFolder);
    }
    // Freed before `value` is copied, so `workingFolder` must not point at g_run.fwPath itself.
    free(g_run.fwPath);
    g_run.fwPath = static_cast<char*>(malloc(valueLen + 1));
    if (!g_run.fwPath) return g_run.autonomic ? SEQ_AUTONOMIC_FAILURE : ARG_ERR_MEMORY;
    memcpy(g_run.fwPath, value, valueLen);
    g_run.fwPath[valueLen] = '\0';

    char pattern[SEQ_FOLDER_SIZE + 3];
    // snprintf returns the length it needed, so a result this large means the pattern was cut and
    // would search the wrong place.
    if (snprintf(pattern, sizeof pattern, "%s\\*", g_run.fwPath) >= static_cast<int>(sizeof pattern))
        return listingFailure(ARG_ERR_RUNTIME);
    plat::Search* search = nullptr;
    plat::FindData fd;
    if (plat::fsFindFirst(pattern, &search, &fd) != 0) return listingFailure(ARG_ERR_RUNTIME);
    int rc = 0;
    do {
        if (fd.isDirectory) continue;
        bool skip = false;
        if (g_run.autonomic)
            for (const char* name : kPassedOver)
                if (strcmp(fd.name, name) == 0) skip = true;
        if (skip) continue;
        // Tested before the name is copied, so the array is never written past its end.
        if (g_run.fileCount >= SEQ_MAX_PACKAGE_FILES) {  // the list cannot hold them all
            rc = ARG_ERR_TOO_MANY_FILES;
            break;
        }
        char* copy = strdup(fd.name);
        if (!copy) {
            rc = ARG_ERR_MEMORY;
            break;
        }
        g_run.packageFiles[g_run.fileCount++] = copy;
    } while (plat::fsFindNext(search, &fd) == 0);
    plat::fsFindClose(search);
    // This code is returned as it is even in autonomic mode, where listingFailure would replace
    // it.
    if (rc == ARG_ERR_TOO_MANY_FILES) {
        releasePackageList();
        return rc;
    }
    if (rc != 0) return listingFailure(rc);
    return 0;
}

// Returns 1 when the section's heading is missing and 2 when the heading that ends it is. The
// file's order is [UpdCommands], [Commands], [Manager], so each section ends where the next
// begins.
int findCommandSection(const char* text, size_t len, bool updateMode, size_t* first, size_t* end) {
    size_t start = findText(text, len, 0, updateMode ? "[UpdCommands]" : "[Commands]");
    if (start == len) return 1;
    *end = findText(text, len, 0, updateMode ? "[Commands]" : "[Manager]");
    if (*end == len) return 2;
    const char* nl = static_cast<const char*>(memchr(text + start, '\n', len - start));
    // Steps past the heading's line. If that leads to the end heading or beyond, `*first` equals
    // `*end` and the section is empty.
    size_t p = nl ? static_cast<size_t>(nl - text) + 1 : *end;
    *first = p < *end ? p : *end;
    return 0;
}

// Gives 1 with a line, 0 at the end of the section and -1 for a damaged file.
int nextCommandLine(const char* text, size_t len, size_t end, size_t* pos, size_t* lineStart, size_t* lineLen) {
    size_t p = *pos;
    // Only lines beginning with '0' are still to do. runCommandLine turns that character into '1'
    // before running the command, so after a restart the walk passes over it.
    while (p < end && text[p] != '0') {
        const char* nl = static_cast<const char*>(memchr(text + p, '\n', len - p));
        p = nl ? static_cast<size_t>(nl - text) + 1 : end;
    }
    *pos = p;
    // A line at or behind the section's end heading is not part of the section.
    if (p >= end) return 0;
    const char* nl = static_cast<const char*>(memchr(text + p, '\n', len - p));
    // A pending command must end with a line feed; without one the line may be incomplete and is
    // not run.
    if (!nl) return -1;
    size_t e = static_cast<size_t>(nl - text);
    if (e > end) return 0;
    // A zero byte would cut the command short: the file is damaged.
    if (memchr(text + p, '\0', e - p)) return -1;
    *lineStart = p;
    *lineLen = lineLength(text + p, e - p);
    *pos = e + 1;
    // `*pos` now stands behind this line, so the next call goes on from there.
    return 1;
}
