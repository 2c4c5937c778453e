// Seqrun's entry: command line, folders, log, the walk over the command
// section and the exit code for the setup engine.
#include "seqrun/PackageFileCopier.h"
#include "seqrun/Seqrun.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/rundir.h"
#include "platform/winerr.h"

#include <cstdlib>
#include <cstring>

enum { VERSION_MAJOR = 1, VERSION_MINOR = 5, VERSION_BUILD = 12, VERSION_REVISION = 0 };
static const char kStarsTop[] = "\n*********+*********+*********+*********+*********+**********+**********+******\n";
static const char kStars[] = "******************************************************************************\n";

// The first n characters of text in a malloc'd copy (null without memory).
static char* copyPrefix(const char* text, size_t n) {
    char* copy = static_cast<char*>(malloc(n + 1));
    if (!copy) return nullptr;
    memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

static bool hasPrefix(const char* arg, const char* option) { return strncmp(arg, option, strlen(option)) == 0; }

static bool isWinPE() {
    plat::RegKey* key = nullptr;
    if (plat::regOpenKey(plat::HKLM, "SYSTEM\\CurrentControlSet\\Control\\MiniNT", plat::KEY_ALL, plat::VIEW_DEFAULT,
                         &key) != 0)
        return false;
    plat::regCloseKey(key);
    return true;
}

// Sets the current folder to the program's folder (argument 0 up to its last
// backslash); no backslash leaves it.
static void enterProgramFolder(const char* arg0) {
    const char* slash = plat::fsLastSeparator(arg0, true);
    if (!slash) return;
    size_t n = static_cast<size_t>(slash - arg0);
    char folder[SEQ_FOLDER_SIZE];
    if (n >= sizeof folder) return;
    memcpy(folder, arg0, n);
    folder[n] = '\0';
    plat::fsSetCurrentDir(folder);
}

static void setMode(bool update) {
    g_run.updateMode = update;
    g_run.forceMode = !update;
}

// Tests arguments first..last for all four options; "-update" wins over "-force".
static void readOptions(char** argv, int first, int last) {
    bool force = false, update = false;
    for (int i = first; i <= last; i++) {
        if (hasPrefix(argv[i], "-n")) g_run.noReboot = true;
        if (hasPrefix(argv[i], "-d")) g_run.verbose = true;
        if (hasPrefix(argv[i], "-force")) force = true;
        if (hasPrefix(argv[i], "-update")) update = true;
    }
    if (force) setMode(false);
    if (update) setMode(true);
}

// Only the first option that matches counts.
static void readSingleOption(const char* arg) {
    if (hasPrefix(arg, "-n")) g_run.noReboot = true;
    else if (hasPrefix(arg, "-d")) g_run.verbose = true;
    else if (hasPrefix(arg, "-force")) setMode(false);
    else if (hasPrefix(arg, "-update")) setMode(true);
}

static void writeLogHeader(int argc, char** argv) {
    char now[64];
    plat::clockCtime(plat::clockNow(), now, sizeof now);
    logPrint("%s", kStarsTop);
    logPrint("**       Seqrun Log %s", now);
    logPrint("%s", kStars);
    if (g_run.autonomic) {
        if (argc == 2) logPrint("** argc: %d (0): %s (1): %s\n", argc, argv[0], argv[1]);
        else if (argc == 3) logPrint("** argc: %d (0): %s (1): %s (2): %s\n", argc, argv[0], argv[1], argv[2]);
        else if (argc == 4)
            logPrint("** argc: %d (0): %s (1): %s (2): %s (3): %s\n", argc, argv[0], argv[1], argv[2], argv[3]);
        else if (argc >= 5 && argc <= 8) {
            logPrint("** argc: %d (0): %s (1): %s (2): %s (3): %s (4): %s\n", argc, argv[0], argv[1], argv[2], argv[3],
                     argv[4]);
            if (argc == 6) logPrint("**          (5): %s\n", argv[5]);
            if (argc == 7) logPrint("**          (5): %s (6): %s\n", argv[5], argv[6]);
            if (argc == 8) logPrint("**          (5): %s (6): %s (7): %s\n", argv[5], argv[6], argv[7]);
        }
    }
    char version[64];
    snprintf(version, sizeof version, "Seqrun Version %d.%02d.%02d\n", VERSION_MAJOR, VERSION_MINOR, VERSION_BUILD);
    logPrint("** version: %s", version);
    logPrint("** working directory %s\n", g_run.workingFolder);
    if (g_run.externalGiven) logPrint("** external option: >%s<\n", g_run.externalValue);
    logPrint("%s", kStars);
}

static void closeLog() {
    if (g_run.log) fclose(g_run.log);
    g_run.log = nullptr;
}

// Copies every package file from FwPath to ExecPath; the first failure ends
// the step with its result.
// When FwPath is ExecPath itself, nothing is copied (a copy onto itself would
// empty the file) and nothing is deleted after the run (the originals).
static bool g_filesInPlace;
// The run's own folder, made for it; at the end it goes with the files copied
// into it, unless the commands left files of their own there.
static char* g_runFolder;


static void logRunFolderEnd(const char* folder, int rc) {
    if (rc == plat::ERR_DIR_NOT_EMPTY) logPrint("folder %s kept: the commands left files in it\n", folder);
    else logPrint("delete folder %s returns %d\n", folder, rc);
}

// Takes package file i out of the list: neither copied nor deleted.
static void passOver(int i, const char* why) {
    logPrint("file %s passed over: %s\n", g_run.packageFiles[i], why);
    free(g_run.packageFiles[i]);
    for (int k = i + 1; k < g_run.fileCount; k++) g_run.packageFiles[k - 1] = g_run.packageFiles[k];
    g_run.fileCount--;
}

static int copyPackageFiles(const char* argFile) {
    g_filesInPlace = plat::fsSameFile(g_run.fwPath, g_run.execPath);
    if (g_filesInPlace) return 0;
    // The log was opened in the working folder.
    char logPath[SEQ_FOLDER_SIZE + 16];
    snprintf(logPath, sizeof logPath, "%s\\Seqrun.log", g_run.workingFolder);
    PackageFileCopier* copier = new PackageFileCopier;
    int rc = 0;
    for (int i = 0; i < g_run.fileCount && rc == 0; i++) {
        char from[SEQ_MAX_PATH + 1], to[SEQ_MAX_PATH + 1];
        int a = snprintf(from, sizeof from, "%s\\%s", g_run.fwPath, g_run.packageFiles[i]);
        int b = snprintf(to, sizeof to, "%s\\%s", g_run.execPath, g_run.packageFiles[i]);
        if (a >= static_cast<int>(sizeof from) || b >= static_cast<int>(sizeof to)) {
            rc = plat::ERR_FILENAME_EXCED_RANGE;
            break;
        }
        // The run's own argument file, and the run folder's mark, are never
        // replaced by a package file of the same name.
        if (plat::fsSameFile(to, argFile)) {
            passOver(i--, "the argument file itself");
            continue;
        }
        if (g_run.log && plat::fsSameFile(to, logPath)) {
            passOver(i--, "the run's log");
            continue;
        }
        if (g_runFolder && plat::runDirOwnName(g_run.packageFiles[i])) {
            passOver(i--, "the run folder's own name");
            continue;
        }
        logPrint("Copy file from %s to %s\n", from, to);
        if (g_runFolder) plat::runDirAdd(g_run.packageFiles[i]);
        rc = copier->copy(from, to, 0);
    }
    delete copier;
    return rc;
}

// The argument file's view while the run walks it.
static plat::Mapping* g_mapping;
static const char* g_view;
static size_t g_viewSize;

void commitArgFile(const char* at, size_t n) {
    if (!g_mapping || at < g_view || static_cast<size_t>(at - g_view) > g_viewSize) return;
    size_t offset = static_cast<size_t>(at - g_view);
    int err = plat::fsMapCommit(g_mapping, offset, n);
    if (err == plat::ERR_SHARING_VIOLATION)
        logPrint("argument file changed meanwhile: not written at %u\n", static_cast<unsigned>(offset));
    else if (err != 0) logPrint("ERROR %d writing argument file\n", err);
}

// Walks the command section; returns the run result.
static int walkCommandSection(char* text, size_t len) {
    size_t pos, end;
    int rc = findCommandSection(text, len, g_run.updateMode, &pos, &end);
    if (rc == 1) {
        logPrint("ERROR : command section not found\n");
        return SEQ_FAILURE;
    }
    if (rc == 2) {
        logPrint("ERROR : End of command section not found\n");
        return SEQ_FAILURE;
    }
    int result = 0;
    for (;;) {
        size_t start, lineLen;
        int next = nextCommandLine(text, len, end, &pos, &start, &lineLen);
        if (next == 0) break;
        if (next < 0) {
            logPrint("ERROR : corrupted arg file\n");
            return SEQ_FAILURE;
        }
        result = runCommandLine(text + start, lineLen, g_run.externalValue);
        if (result != 0) break;
    }
    return result;
}

int seqrunMain(int argc, char** argv) {
    resetRunState();
    g_filesInPlace = false;
    g_runFolder = nullptr;
    // An argument the code page cannot hold is refused: "?" in its place would
    // name no file, or leave the run in the folder it started in. The external
    // value is refused in the log, as its other refusals are.
    int unheld = -1;
    argv = plat::procArguments(&argc, argv, &unheld);
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-version") == 0) {
            printf("%d.%d.%d.%d\n", VERSION_MAJOR, VERSION_MINOR, VERSION_BUILD, VERSION_REVISION);
            return 0;
        }
    }
    g_run.winPE = isWinPE();

    if (argc > 2 && strcmp(argv[2], "pspmode") == 0) g_run.autonomic = g_run.pspMode = true;
    else if (argc > 1 && strcmp(argv[1], "pspmode") == 0) g_run.autonomic = g_run.pspMode = true;
    else if (argc > 2 && strcmp(argv[2], "autonomic") == 0) g_run.autonomic = true;
    else if (argc > 1 && strcmp(argv[1], "autonomic") == 0) g_run.autonomic = true;
    const int externalAt = g_run.autonomic && argc >= 4 && argc <= 8 && hasPrefix(argv[argc - 2], "-external-variable")
                               ? argc - 1
                               : -1;
    if (unheld >= 0 && unheld != externalAt) {
        plat::conErrorf("Seqrun: argument %d holds a character outside the code page\n", unheld);
        return SEQ_FAILURE;
    }
    if (!g_run.autonomic && argc < 3) return SEQ_FAILURE;
    // Folder and argument file names beyond the path limit are refused.
    if (!g_run.autonomic && (strlen(argv[1]) > SEQ_MAX_PATH || strlen(argv[2]) > SEQ_MAX_PATH)) return SEQ_FAILURE;

    if (plat::fsGetCurrentDir(g_run.startFolder, sizeof g_run.startFolder) != 0) return SEQ_FAILURE;
    if (g_run.autonomic && argc >= 3) {
        if (strcmp(argv[1], "autonomic") != 0 && strcmp(argv[1], "pspmode") != 0) {
            if (strlen(argv[1]) > SEQ_MAX_PATH) return SEQ_FAILURE;
            plat::fsSetCurrentDir(argv[1]);
        } else {
            enterProgramFolder(argv[0]);
        }
    } else if (g_run.autonomic) {
        enterProgramFolder(argv[0]);
    } else {
        plat::fsSetCurrentDir(argv[1]);
    }

    const char* external = nullptr;
    if (g_run.autonomic) {
        if (argc == 3) {
            readSingleOption(argv[2]);
        } else if (argc >= 4 && argc <= 8) {
            readOptions(argv, 2, argc - 1 < 6 ? argc - 1 : 6);
            if (externalAt > 0) external = argv[externalAt];
        }
    } else if (argc == 4) {
        if (hasPrefix(argv[3], "-n")) g_run.noReboot = true;
        else if (hasPrefix(argv[3], "-d")) g_run.verbose = true;
    } else if (argc == 5) {
        readOptions(argv, 3, 4);
    } else if (argc == 6) {
        readOptions(argv, 4, 5);
    }
    int externalRefused = 0, badChar = 0;
    if (external) {
        externalRefused = unheld == externalAt ? 3 : checkExternalValue(external, g_run.externalValue, &badChar);
        g_run.externalGiven = externalRefused == 0;
    }
    // A name without a backslash leaves the folder.
    if (g_run.autonomic && g_run.pspMode) enterProgramFolder(argv[0]);
    if (plat::fsGetCurrentDir(g_run.workingFolder, sizeof g_run.workingFolder) != 0) return SEQ_FAILURE;

    if (!g_run.autonomic || g_run.verbose) {
        g_run.log = plat::fsOpenStream("Seqrun.log", "a+", nullptr);
        writeLogHeader(argc, argv);
    }
    if (externalRefused) {
        // Outside input must not change the commands that the file names.
        if (externalRefused == 1) logPrint("ERROR : external variable longer than %d characters\n", SEQ_MAX_EXTERNAL);
        else if (externalRefused == 3)
            logPrint("ERROR : external variable refused, it holds a character outside the code page\n");
        else logPrint("ERROR : external variable refused, it holds the character '%c'\n", badChar);
        logPrint("Seqrun returns error 0x%X\n", static_cast<unsigned>(SEQ_FAILURE));
        closeLog();
        return SEQ_FAILURE;
    }

    const char* argFile = g_run.autonomic ? "wq.arg" : argv[2];
    logPrint("Open argument file %s\n", argFile);
    plat::File* file = nullptr;
    int err = plat::fsOpenExisting(argFile, g_run.autonomic ? plat::SHARE_NONE : plat::SHARE_READ, &file);
    if (err != 0) {
        logPrint("open returned error %d\n", err);
        logPrint("Seqrun returns error 0x%X\n", static_cast<unsigned>(SEQ_FAILURE));
        closeLog();
        return SEQ_FAILURE;
    }
    debugPrint("Jetzt gehts los\n");

    int result = 0;
    plat::Mapping* mapping = nullptr;
    char* text = nullptr;
    size_t len = 0;
    err = plat::fsMapWhole(file, &mapping, &text, &len);
    if (err != 0) {
        logPrint("ERROR %d creating file map\n", err);
        result = SEQ_FAILURE;
    }
    if (result == 0) {
        int rc = readRuntimeSection(text, len, g_run.workingFolder);
        if (rc == ARG_ERR_TOO_MANY_FILES) {
            logPrint("ERROR : package folder holds more than %d files\n", SEQ_MAX_PACKAGE_FILES);
            result = SEQ_FAILURE;
        } else if (rc != 0) {
            logPrint("ERROR %d reading basic parameters\n", rc);
            result = SEQ_FAILURE;
        }
    }
    if (result == 0) {
        if (g_run.autonomic) {
            g_run.execPath = strdup(g_run.workingFolder);
        } else if (const char* slash = plat::fsLastSeparator(argv[2])) {
            g_run.execPath = copyPrefix(argv[2], static_cast<size_t>(slash - argv[2]));
        } else {
            // No folder in the file's name: a folder of the run's own, not one
            // that other users can write in too.
            // Run folders left by runs that are gone go first.
            plat::runDirSweep(logRunFolderEnd);
            char folder[SEQ_FOLDER_SIZE];
            int rc = plat::runDirMake(folder, sizeof folder);
            if (rc != 0) {
                logPrint("ERROR %d creating run folder\n", rc);
            } else {
                g_runFolder = strdup(folder);
                g_run.execPath = g_runFolder ? strdup(folder) : nullptr;
                if (!g_runFolder) plat::runDirRemove();
            }
        }
        if (!g_run.execPath) result = SEQ_FAILURE;
    }
    if (result == 0) {
        logPrint("basic parameters:\nExecPath : %s\nFwPath : %s\nNumberOfFiles : %d\n", g_run.execPath, g_run.fwPath,
                 g_run.fileCount);
        if (!g_run.autonomic) {
            int rc = copyPackageFiles(argFile);
            if (rc != 0) {
                logPrint("ERROR %d copy files\n", rc);
                result = SEQ_FAILURE;
            } else {
                plat::fsSetCurrentDir(g_run.execPath);
            }
        }
    }
    if (result == 0) {
        clearKeywordRules();
        g_mapping = mapping;
        g_view = text;
        g_viewSize = len;
        result = walkCommandSection(text, len);
        g_mapping = nullptr;
    }

    // End of the run.
    char current[SEQ_FOLDER_SIZE];
    if (plat::fsGetCurrentDir(current, sizeof current) != 0) current[0] = '\0';
    logPrint("Current directory %s\n", current);
    if (!g_run.autonomic && !g_filesInPlace && (result == 0 || result == 1)) {
        for (int i = 0; i < g_run.fileCount; i++)
            logPrint("delete file %s returns %d\n", g_run.packageFiles[i], plat::fsDeleteFile(g_run.packageFiles[i]));
    }
    releasePackageList();
    free(g_run.execPath);
    g_run.execPath = nullptr;
    plat::fsSetCurrentDir(g_run.startFolder);
    if (g_runFolder) {
        logRunFolderEnd(g_runFolder, plat::runDirRemove());
        free(g_runFolder);
        g_runFolder = nullptr;
    }
    if (mapping) plat::fsUnmap(mapping);
    plat::fsClose(file);

    int exitCode;
    if (delayedFlagSet() && !g_run.autonomic) exitCode = result | SEQ_DELAYED_BIT;
    else if (result == 0 && g_run.autonomic) exitCode = reasonExitCode();
    else exitCode = result;
    clearKeywordRules();
    logPrint("Seqrun returns error 0x%X\n", static_cast<unsigned>(exitCode));
    closeLog();
    return exitCode;
}
