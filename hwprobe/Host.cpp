// The host interface: version, alias tables, the eight conditions and the
// six executions the setup engine calls.
#include "hwprobe/Hwprobe.h"
#include "platform/fs.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Turns numbered host calls into probe results and file or console jobs. The number ties things
// together: the alias at index n labels GetCondition_n or SetExecution_n. Both kinds answer 1 or
// 0, so the cause of a failure does not reach the host. Executions 1 to 3 trim their texts in
// local buffers, join them into paths and refuse a joined path that does not fit instead of
// cutting it. Executions 2 and 3 share extractFile, which finds its source through
// DLL_FindFirstFile, while 4 and 5 open and detach a console within the call.
enum { VERSION_MAJOR = 1, VERSION_MINOR = 10, VERSION_SUB = 4, VERSION_BUILD = 0 };
enum { PATH_SIZE = 1024 };

int nHwprobe = 0;
int fnHwprobe() { return 42; }
CHwprobe::CHwprobe() {}
// The class has no data members, so there is nothing to copy.
CHwprobe& CHwprobe::operator=(const CHwprobe&) { return *this; }

// The order must follow the GetCondition_n numbers. A label may have at most 31 characters,
// because copyText cuts at ALIAS_SIZE with its terminator; "Chassis and/or D-Number found ?" uses
// exactly 31.
static const char* const kConditionAliases[] = {"Valid System ?",      "Chassis and/or D-Number found ?",
                                                "Is KMRP available ?", "Is WinPE OS ?",
                                                "Is Win2000 OS ?",     "Is W2K8 R2 OS ?",
                                                "Is Blade System ?",   "Is Virtual Machine"};
static const char* const kExecutionAliases[] = {"Extract File",        "Create wq.arg File",
                                                "Extract wq.par File", "Extract rel_note.txt File",
                                                "Display String",      "Show Help"};

int GetDllVersion() {
    char text[16];
    snprintf(text, sizeof text, "%02d%02d%02d", VERSION_MAJOR, VERSION_MINOR, VERSION_SUB);
    return atoi(text);
}

char* GetConditionAlias(unsigned index, char* name) {
    // The index is unsigned, so a negative value from a caller becomes a huge one and fails the
    // same range test. On refusal the caller's buffer stays untouched.
    if (index >= sizeof kConditionAliases / sizeof *kConditionAliases || !name) return nullptr;
    copyText(name, ALIAS_SIZE, kConditionAliases[index]);
    return name;
}

char* GetExecutionAlias(unsigned index, char* name) {
    if (index >= sizeof kExecutionAliases / sizeof *kExecutionAliases || !name) return nullptr;
    copyText(name, ALIAS_SIZE, kExecutionAliases[index]);
    return name;
}

// Only this condition uses the host's argument; the two leading pointers are ignored throughout.
int GetCondition_0(void*, void*, const char* argument) { return Is_Valid_System(argument, true) ? 1 : 0; }
int GetCondition_1(void*, void*, const char*) { return Is_BoardID_Available(true) ? 1 : 0; }
// The probe returns an int, so any nonzero result counts as yes.
int GetCondition_2(void*, void*, const char*) { return Is_KMRP_available(false) ? 1 : 0; }
int GetCondition_3(void*, void*, const char*) { return Is_WinPE_OS() ? 1 : 0; }
int GetCondition_4(void*, void*, const char*) { return Is_Win2000_OS() ? 1 : 0; }
int GetCondition_5(void*, void*, const char*) { return Is_Win2008R2_OS() ? 1 : 0; }
int GetCondition_6(void*, void*, const char*) { return Is_Blade_System() ? 1 : 0; }
int GetCondition_7(void*, void*, const char*) { return Is_Virtual_Machine(false) ? 1 : 0; }

void PrintDLLVersion() {
    printf("\n%s version %d.%d.%d.%d\n", "Hwprobe", VERSION_MAJOR, VERSION_MINOR, VERSION_SUB, VERSION_BUILD);
    // Pushes the line out at once, since stdout may be fully buffered when it is redirected.
    fflush(stdout);
}

// Wildcard match of a file name, without regard to case ("*" and "?").
static bool nameMatches(const char* pattern, const char* name) {
    if (!*pattern) return !*name;
    if (*pattern == '*') {
        // Lets the star swallow zero characters, then one more on each turn. For "*#wq.par"
        // against "A1#wq.par" the rest of the pattern fails at "A1#wq.par" and "1#wq.par" and
        // matches at "#wq.par". The end test comes after the attempt, so a star can also match an
        // empty remainder.
        for (const char* n = name;; ++n) {
            if (nameMatches(pattern + 1, n)) return true;
            if (!*n) return false;
        }
    }
    if (!*name) return false;
    // The casts matter because tolower is undefined for negative char values other than EOF.
    if (*pattern != '?' && tolower(static_cast<unsigned char>(*pattern)) != tolower(static_cast<unsigned char>(*name)))
        return false;
    return nameMatches(pattern + 1, name + 1);
}

// Lists the whole folder and filters the names with nameMatches, so the matching rules do not
// depend on the file system. The result is the bare entry name without its folder, and it is
// written only when a match is found.
bool DLL_FindFirstFile(const char* pattern, char* name) {
    if (!pattern || !name) return false;
    char folder[PATH_SIZE];
    copyText(folder, sizeof folder, pattern);
    const char* namePattern = pattern;
    char* sep = const_cast<char*>(plat::fsLastSeparator(folder, true));
    if (sep) {
        // The separator was found in the copy, so its offset is carried over to the original.
        // "C:\pkg\*#wq.par" splits into the folder "C:\pkg\" and the name pattern "*#wq.par".
        namePattern = pattern + (sep - folder) + 1;
        sep[1] = '\0';
    } else {
        folder[0] = '\0';
    }
    char all[PATH_SIZE];
    // A pattern without a folder searches the current directory.
    if (snprintf(all, sizeof all, "%s*", folder[0] ? folder : ".\\") >= static_cast<int>(sizeof all)) return false;
    plat::Search* search = nullptr;
    plat::FindData entry;
    if (plat::fsFindFirst(all, &search, &entry) != 0) return false;
    bool found = false;
    do {
        // These two entries would otherwise satisfy a pattern such as "*".
        if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
        if (nameMatches(namePattern, entry.name)) {
            strcpy(name, entry.name);
            found = true;
            break;
        }
    } while (plat::fsFindNext(search, &entry) == 0);
    // Reached after a match as well as after the last entry, so the search handle is released
    // either way.
    plat::fsFindClose(search);
    return found;
}

// Copies a caller's text into `buf` and trims it; false when it is null,
// empty or longer than the buffer.
static bool takeText(const char* text, char* buf, size_t size, char** trimmed) {
    // Refusing a length equal to the size keeps room for the terminator, which makes the strcpy
    // below fit: 1023 characters pass for a PATH_SIZE buffer, 1024 do not.
    if (!text || !*text || strlen(text) >= size) return false;
    strcpy(buf, text);
    *trimmed = trimField(buf);
    return true;
}

// Copies first to second, using both paths untrimmed. The source is opened before the target, so a
// missing source returns 0 without touching the target.
int SetExecution_0(void*, void*, const char* first, const char* second) {
    if (!first || !*first || !second || !*second) return 0;
    int err = 0;
    FILE* in = plat::fsOpenStream(first, "rb", &err);
    if (!in) return 0;
    // A copy of the source's: anything but a regular file at the target is refused
    // at once, and the copy takes no permission the source lacks (its owner's
    // writing neither, once it is written).
    FILE* out = plat::fsOpenStreamLike(second, "wb", first, &err);
    if (!out) {
        fclose(in);
        return 0;
    }
    // The bytes each read returned, zero bytes among them: the text is copied unchanged.
    char block[256];
    bool ok = true;
    size_t got;
    while (ok && (got = fread(block, 1, sizeof block, in)) > 0) ok = fwrite(block, 1, got, out) == got;
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // must be asked before the stream is closed.
    if (ferror(in)) ok = false;
    fclose(in);
    // A copy that could not be read or written whole is refused, the older target kept.
    if (!ok) {
        plat::fsDiscardStream(out);
        return 0;
    }
    // Buffered data may fail to reach the disk only at the close, so its result counts too.
    // Permissions are limited only after a successful close.
    return plat::fsCloseStream(out) == 0 && plat::fsLimitPermissions(second, first) == 0 ? 1 : 0;
}

// Puts the argument file for the running system's bitness in place as wq.arg, in the same package
// folder.
int SetExecution_1(void*, void*, const char* first, const char* second) {
    char pkgBuf[PATH_SIZE], baseBuf[PATH_SIZE];
    char *pkg, *base;
    if (!takeText(first, pkgBuf, sizeof pkgBuf, &pkg) || !takeText(second, baseBuf, sizeof baseBuf, &base)) return 0;
    char folder[PATH_SIZE];
    // A package path starting with ".\" is taken relative to the base; skipping only the dot keeps
    // its backslash as the joint. ".\tools" with base "C:\setup" gives "C:\setup\tools\". Other
    // package paths ignore the base, though it must still be a nonempty text.
    int n = strncmp(pkg, ".\\", 2) == 0 ? snprintf(folder, sizeof folder, "%s%s\\", base, pkg + 1)
                                        : snprintf(folder, sizeof folder, "%s\\", pkg);
    if (n < 0 || n >= static_cast<int>(sizeof folder)) return 0;
    char source[PATH_SIZE], target[PATH_SIZE];
    if (snprintf(source, sizeof source, "%s%s", folder, isOSTypeX64() ? "X64_wq.arg" : "X86_wq.arg") >=
            static_cast<int>(sizeof source) ||
        snprintf(target, sizeof target, "%swq.arg", folder) >= static_cast<int>(sizeof target))
        return 0;
    // A stale argument file must not run: a failed copy is a refusal.
    return plat::fsCopyFile(source, target, false) == 0 ? 1 : 0;
}

// Executions 2 and 3: a file of the package folder copied to a target.
static int extractFile(const char* first, const char* second, const char* pattern, const char* defaultName,
                       const char* placeholder) {
    char pkgBuf[PATH_SIZE], targetBuf[PATH_SIZE];
    char *pkg, *given = nullptr;
    if (!takeText(first, pkgBuf, sizeof pkgBuf, &pkg)) return 0;
    char target[PATH_SIZE];
    // The target falls back to the current directory when it is null, empty or still the literal
    // placeholder of the command template.
    bool useDefault = !second || !*second;
    if (!useDefault) {
        if (!takeText(second, targetBuf, sizeof targetBuf, &given)) return 0;
        useDefault = strcmp(given, placeholder) == 0;
    }
    if (useDefault) {
        char cwd[PATH_SIZE];
        if (plat::fsGetCurrentDir(cwd, sizeof cwd) != 0) return 0;
        // The default name brings its own leading backslash: "C:\work" and "\wq.par" give
        // "C:\work\wq.par".
        if (snprintf(target, sizeof target, "%s%s", cwd, defaultName) >= static_cast<int>(sizeof target)) return 0;
    } else {
        copyText(target, sizeof target, given);
    }
    char search[PATH_SIZE], name[260];
    if (snprintf(search, sizeof search, "%s%s", pkg, pattern) >= static_cast<int>(sizeof search)) return 0;
    if (!DLL_FindFirstFile(search, name)) return 0;
    char source[PATH_SIZE];
    // The search returned only a name, so the package folder is put in front again.
    if (snprintf(source, sizeof source, "%s\\%s", pkg, name) >= static_cast<int>(sizeof source)) return 0;
    // A copy that failed is a refusal, as for the argument file.
    return plat::fsCopyFile(source, target, false) == 0 ? 1 : 0;
}

int SetExecution_2(void*, void*, const char* first, const char* second) {
    // The wildcard accepts any prefix before "#wq.par", while the default target drops it.
    return extractFile(first, second, "\\*#wq.par", "\\wq.par", "<TargetParFilePath>");
}

int SetExecution_3(void*, void*, const char* first, const char* second) {
    // Even this fixed name goes through the search, so "REL_NOTE.TXT" is found too and copied
    // under its real spelling.
    return extractFile(first, second, "\\rel_note.txt", "\\rel_note.txt", "<TargetReleaseNotesPath>");
}

int SetExecution_4(void*, void*, const char* first, const char*) {
    if (!first || !*first) return 0;
    ConsoleWriter cw;
    consoleOpen(&cw, true, "TKP Usage");
    // The host's text goes out through consoleWrite, which takes no format, so a percent sign in
    // it is not read as a conversion.
    consoleWrite(&cw, first);
    consoleDetach(&cw);
    return 1;
}

// Prints the usage page with first as the program name and second as its version. It returns 1
// once both are given, whatever the console calls report.
int SetExecution_5(void*, void*, const char* first, const char* second) {
    if (!first || !*first || !second || !*second) return 0;
    char head[1024];
    // Overlong names are cut at 1023 characters here rather than refused, since this is display
    // text and not a path.
    snprintf(head, sizeof head, "\n\n%s V%s Usage: %s %s", first, second, first, "[option] ... [option]");
    ConsoleWriter cw;
    consoleOpen(&cw, false, nullptr);
    // The heading is passed as an argument, not as the format. It starts with two line breaks of
    // its own, so four are printed.
    consolePrint(&cw, "\n\n%s", head);
    consoleWrite(&cw, "\n\nPossible options:");
    consoleWrite(&cw, "\n\n/silent\tThe Setup program will run without intervention of the user.");
    consoleWrite(
        &cw,
        "\n/hide\tThe Setup program will run completely in the background, presenting no dialog during the process.");
    consoleWrite(&cw,
                 "\n/InstallDir=\"Destination Directory\"\tDefine the default Destination directory for the setup.");
    consoleWrite(&cw, "\n/[Extract]=yes/no\t\tExtract data into destination directory.");
    consoleWrite(&cw, "\n/[NoSystemCheck]=yes/no\tNo system check will be executed.");
    consoleWrite(&cw, "\n/[Update]=yes/no\t\tUpdate.");
    consoleWrite(&cw, "\n/[Force]=yes/no\t\tForce installation (default).");
    consolePrint(&cw, "\n\nExample:\t%s\t/silent\t/hide\t/[Update]=yes", first);
    consoleWrite(&cw, "\n\n");
    consoleWrite(&cw, "\n");
    consoleDetach(&cw);
    return 1;
}
