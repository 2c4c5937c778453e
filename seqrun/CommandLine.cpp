// One line of a command section: mark it done, run or judge it, write its
// return code back.
#include "seqrun/Seqrun.h"

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/rundir.h"
#include "platform/winerr.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

enum Prefix { PREFIX_NONE, PREFIX_FORCE, PREFIX_UPDATE };

static const char kExtVar[] = "!{EXTVAR}";
static const char kVarnelKey1[] = "SOFTWARE\\Morvath\\Velnor Suite\\Varnel";
static const char kVarnelKey2[] = "SOFTWARE\\Morvath Drellin\\Varnel";

static int runInterpreter(const char* command) {
    const char* comspec = plat::envGet("COMSPEC");
    int errnum = 0;
    plat::runDirCommand(true);
    int rc = plat::runShell(comspec && *comspec ? comspec : "cmd.exe", command, &errnum);
    plat::runDirCommand(false);
    if (rc == -1) logPrint("... returned %d, errno %d\n", rc, errnum);
    return rc;
}

// The interpreter's answer 1 may mean the command was not found: the probe's
// answer (1 or 666) replaces it. Its own code for a command it cannot find
// (9009 on Windows, 127 from the Linux shell) means that only when the probe
// finds no program: a program found gave the code itself (a script whose own
// tool is missing), and it stays.
static int judgeNotFound(const char* command, int rc) {
    if (rc == 1) return probeCommand(command);
    if (rc == plat::shellNotFoundCode() && probeCommand(command) == RC_NOT_FOUND) return RC_NOT_FOUND;
    return rc;
}

// The program at `path` as the interpreter finds it: the name as given, else
// with each extension of PATHEXT in order (.COM;.EXE;.BAT;.CMD when unset), so
// that "flash" finds flash.bat.
static bool pathExists(const char* path) {
    unsigned attrs;
    if (plat::fsAttributes(path, &attrs) == 0) return true;
    const char* extensions = plat::envGet("PATHEXT");
    if (!extensions || !*extensions) extensions = ".COM;.EXE;.BAT;.CMD";
    for (const char* ext = extensions;;) {
        const char* end = strchr(ext, ';');
        size_t len = end ? static_cast<size_t>(end - ext) : strlen(ext);
        const std::string named = std::string(path) + std::string(ext, len);
        if (plat::fsAttributes(named.c_str(), &attrs) == 0) return true;
        if (!end) return false;
        ext = end + 1;
    }
}

int probeCommand(const char* command) {
    char program[SEQ_FOLDER_SIZE * 2];
    size_t n;
    if (command[0] == '"') {
        // A quoted program ends at its closing quote, blanks inside included.
        const char* close = strchr(command + 1, '"');
        n = close ? static_cast<size_t>(close - command) + 1 : strlen(command);
    } else {
        const char* cut = strstr(command, " -");
        if (!cut) cut = strchr(command, ' ');
        n = cut ? static_cast<size_t>(cut - command) : strlen(command);
    }
    if (n >= sizeof program) return RC_NOT_FOUND;
    memcpy(program, command, n);
    program[n] = '\0';

    bool quotedAbsolute = program[0] == '"' && n >= 4 && program[2] == ':' && program[3] == '\\';
    bool absolute = n >= 3 && program[1] == ':' && program[2] == '\\';
    // A quoted program is the text between its quotes, absolute or not.
    char* name = program;
    if (program[0] == '"') {
        name = program + 1;
        char* last = strrchr(name, '"');
        if (last) *last = '\0';
    }
    if (quotedAbsolute || absolute) return pathExists(name) ? 1 : RC_NOT_FOUND;
    if (pathExists(name)) return 1;  // the current folder
    // Read wide on Windows: a folder outside the code page is searched by its short name.
    const char* path = plat::envGetFolders("PATH");
    if (!path) return RC_NOT_FOUND;
    char sep = plat::pathListSeparator();
    for (const char* folder = path; *folder;) {
        const char* end = strchr(folder, sep);
        size_t len = end ? static_cast<size_t>(end - folder) : strlen(folder);
        if (len > 0) {
            char full[SEQ_FOLDER_SIZE * 2];
            int k = snprintf(full, sizeof full, "%.*s\\%s", static_cast<int>(len), folder, name);
            if (k > 0 && k < static_cast<int>(sizeof full) && pathExists(full)) return 1;
        }
        if (!end) break;
        folder = end + 1;
    }
    return RC_NOT_FOUND;
}

int DoItAgain(const char* keyPath, const char* valueName, const char* command) {
    logPrint("DoItAgain: try to get Varnel-Path from registry ...\n");
    // The framework keeps its values in the 32-bit view: that one first (a
    // 64-bit program's own view is the 64-bit one), then the program's own and
    // the 64-bit one. A key without the value (an empty one that another program
    // made) gives way to the next view. The value lists folders, said one by one
    // as PATH's are: one the code page cannot say leaves the others found.
    static const plat::RegView kViews[] = {plat::VIEW_32, plat::VIEW_DEFAULT, plat::VIEW_64};
    plat::RegKey* key = nullptr;
    size_t size = 0;
    int keyErr = 0, valueErr = 0;
    for (plat::RegView view : kViews) {
        plat::RegKey* opened = nullptr;
        int err = plat::regOpenKey(plat::HKLM, keyPath, plat::KEY_QUERY, view, &opened);
        if (err != 0) {
            keyErr = err;
            continue;
        }
        size = 0;
        err = plat::regQueryFolders(opened, valueName, nullptr, nullptr, &size);
        if (err == 0) {
            key = opened;
            break;
        }
        valueErr = err;
        plat::regCloseKey(opened);
    }
    if (!key) {
        if (valueErr != 0) logPrint("Unknown registry value %s, error %d\n", valueName, valueErr);
        else logPrint("Unknown registry key %s, error %d\n", keyPath, keyErr);
        return RC_NOT_FOUND;
    }
    char* value = static_cast<char*>(calloc(1, size + 1));
    int err = value ? plat::regQueryFolders(key, valueName, nullptr, value, &size) : plat::ERR_NOT_ENOUGH_MEMORY;
    plat::regCloseKey(key);
    if (err != 0) {
        logPrint("Wrong registry entry %s, error %d\n", valueName, err);
        free(value);
        return RC_NOT_FOUND;
    }
    // The list is read and changed wide on Windows: its folders outside the code
    // page stay themselves for every later command, never their look-alikes.
    const char* shown = plat::envGetFolders("PATH");
    const std::string oldPath = shown ? shown : "";
    size_t entrySize = oldPath.size() + strlen(value) + 7;
    char* entry = static_cast<char*>(malloc(entrySize));
    if (!entry) {
        logPrint("No memory for path, erro %d", plat::ERR_NOT_ENOUGH_MEMORY);
        free(value);
        return RC_NOT_FOUND;
    }
    snprintf(entry, entrySize, "PATH=%s%c%s", oldPath.c_str(), plat::pathListSeparator(), value);
    logPrint("DoItAgain: set path from %s to %s\n", oldPath.c_str(), entry);
    free(entry);
    err = plat::envAppendFolder("PATH", value);
    free(value);
    if (err != 0) {
        logPrint("DoItAgain: putenv returned error %d\n", err);
        return RC_NOT_FOUND;
    }
    int rc = runInterpreter(command);
    logPrint("DoItAgain: System(<%s>) returned %d\n", command, rc);
    return judgeNotFound(command, rc);
}

// Under Windows PE only the server-control service may be handled by "net".
static bool namesServerControl(const char* command) { return strstr(command, "Nodgard") || strstr(command, "nodgard"); }

static void writeReturnCode(char* line, int rc) {
    char digits[16];
    int n = snprintf(digits, sizeof digits, "%d", rc);
    char field[3];
    if (n < 3) {
        memset(field, '0', 3);
        memcpy(field + 3 - n, digits, static_cast<size_t>(n));
    } else {
        memcpy(field, digits, 3);
    }
    memcpy(line + 2, field, 3);
}

int runCommandLine(char* line, size_t length, const char* externalValue) {
    // A line too short to hold a command text is passed over unchanged.
    if (length < 6) return 0;
    char* text = static_cast<char*>(calloc(1, length + 513));
    char* command = static_cast<char*>(calloc(1, length + 513));
    if (!text || !command) {
        free(text);
        free(command);
        return g_run.autonomic ? 8 : 2;
    }
    memcpy(text, line + 6, length - 6);

    Prefix prefix = PREFIX_NONE;
    const char* cmd = text;
    size_t textLen = strlen(text);
    if (strncmp(text, "force", 5) == 0) {
        prefix = PREFIX_FORCE;
        cmd = text + (textLen > 6 ? 6 : textLen);
    } else if (strncmp(text, "update", 6) == 0) {
        prefix = PREFIX_UPDATE;
        cmd = text + (textLen > 7 ? 7 : textLen);
    }
    const char* var = strstr(cmd, kExtVar);
    if (var) {
        size_t head = static_cast<size_t>(var - cmd);
        memcpy(command, cmd, head);
        strcpy(command + head, g_run.externalGiven ? externalValue : "");
        strcat(command, var + strlen(kExtVar));
    } else {
        strcpy(command, cmd);
    }
    logPrint("exec command <%s>\n", command);
    line[0] = '1';  // done before it runs: a restart during the command does not repeat it
    commitArgFile(line, 1);

    bool wrongMode = (prefix == PREFIX_FORCE && g_run.updateMode) || (prefix == PREFIX_UPDATE && g_run.forceMode);
    bool skipped = false;
    int rc = 0;
    int result = 0;
    if (strncmp(command, "flag", 4) == 0) {
        if (wrongMode) skipped = true;
        else rc = parseFlagKeywords(strlen(command) > 5 ? command + 5 : "");
    } else {
        if (g_run.winPE && strncasecmp(command, "net ", 4) == 0 && !namesServerControl(command)) {
            rc = 0;
        } else if (g_run.winPE && strncasecmp(command, "vorpakt", 7) == 0) {
            rc = 0;
        } else if (wrongMode) {
            skipped = true;
        } else {
            rc = judgeNotFound(command, runInterpreter(command));
            if (rc == RC_NOT_FOUND && strncasecmp(command, "Varnel", 6) == 0) {
                rc = DoItAgain(kVarnelKey1, "Path", command);
                if (rc == RC_NOT_FOUND) rc = DoItAgain(kVarnelKey2, "Path", command);
            }
        }
        result = evaluateReturnCode(rc);
    }
    if (skipped) logPrint(" . . . skipped! (Sysret = %d)\n", rc);
    else logPrint(" . . . returned %d\n", rc);
    writeReturnCode(line, rc);
    commitArgFile(line + 2, 3);
    free(text);
    free(command);
    return result;
}

int checkExternalValue(const char* raw, char* out, int* badChar) {
    char* copy = strdup(raw);
    if (!copy) return 1;
    const char* v = trimText(copy);
    if (strncmp(v, "<ExternalVariable>", 18) == 0) v = "";
    int rc = 0;
    if (strlen(v) > SEQ_MAX_EXTERNAL) {
        rc = 1;
    } else {
        const char* bad = strpbrk(v, plat::shellMetacharacters());
        if (bad) {
            *badChar = static_cast<unsigned char>(*bad);
            rc = 2;
        } else {
            strcpy(out, v);
        }
    }
    free(copy);
    return rc;
}
