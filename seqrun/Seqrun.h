// Seqrun: the update-sequence runner of the firmware-update package.
// Plain C-style code over the platform layer (platform/*.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Exit and result codes.
enum : int {
    SEQ_FAILURE = 0x22030003,      // every failed run
    ARG_ERR_RUNTIME = 0x22030004,  // basic parameters not readable
    ARG_ERR_MEMORY = 0x22030005,
    ARG_ERR_NO_FWPATH = 0x22030007,
    ARG_ERR_TOO_MANY_FILES = 0x22030008,  // more package files than the list holds (logged by its own text)
    SEQ_AUTONOMIC_FAILURE = 55,
    RC_NOT_FOUND = 666,  // return code of a command that was not found
    SEQ_DELAYED_BIT = 0x100000,
};

enum { SEQ_MAX_PACKAGE_FILES = 51, SEQ_MAX_EXTERNAL = 511, SEQ_MAX_PATH = 255, SEQ_FOLDER_SIZE = 1024 };

struct RunState {
    bool autonomic;
    bool pspMode;
    bool noReboot;
    bool verbose;
    bool forceMode;
    bool updateMode;
    bool externalGiven;
    char externalValue[SEQ_MAX_EXTERNAL + 1];
    bool winPE;
    char startFolder[SEQ_FOLDER_SIZE];
    char workingFolder[SEQ_FOLDER_SIZE];
    char* execPath;
    char* fwPath;
    char* packageFiles[SEQ_MAX_PACKAGE_FILES];
    int fileCount;
    FILE* log;
};

extern RunState g_run;

// Resets the run state to its start values (force mode, everything else clear).
void resetRunState();

// Log: a formatted print to "Seqrun.log" (when open), flushed every time.
void logPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Console debug text, only with the verbose option.
void debugPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Tab, line feed and double quote become blanks, trailing blanks are cut;
// returns the text after its leading blanks. Changes the text in place.
char* trimText(char* text);

// First occurrence of `needle` in text[from, len); returns len when absent.
size_t findText(const char* text, size_t len, size_t from, const char* needle);

// ---- argument file ----
// Reads the "[Runtime]" section: sets g_run.fwPath and g_run.packageFiles.
// Returns 0 or an error code (ARG_ERR_*, or 55 in autonomic mode;
// ARG_ERR_TOO_MANY_FILES in both modes).
int readRuntimeSection(const char* text, size_t len, const char* workingFolder);
void releasePackageList();

// Finds the command section of the run's mode. Returns 0, 1 when the section
// is missing, 2 when its end is missing; *first is where the walk starts
// (== *end when there is no line to walk).
int findCommandSection(const char* text, size_t len, bool updateMode, size_t* first, size_t* end);
// Next line to run (state "0") from *pos: 1 with the line's start and length
// (up to its line feed, without a carriage return before it), 0 when the walk ends,
// -1 when the line has no line feed or holds a zero byte (corrupted file).
int nextCommandLine(const char* text, size_t len, size_t end, size_t* pos, size_t* lineStart, size_t* lineLen);

// Writes the bytes [at, at + n) of the argument file's view into the file now.
// Bytes that another writer changed in the file meanwhile are kept (and logged);
// bytes outside the view are no part of the file.
void commitArgFile(const char* at, size_t n);

// ---- keyword rules ----
void clearKeywordRules();
// A flag line's text (after "flag" and its separator): a service operation or rules.
int parseFlagKeywords(const char* text);
// Arms the rules named in a flag text (no service operations).
void armKeywordRules(const char* text);
// Judges a return code: the line result (mapped in autonomic mode), or
// SEQ_FAILURE when the omit list holds a number out of range.
int evaluateReturnCode(int32_t rc);
// Reads a number; *value is -1 for an empty text or one with characters after
// the number. Returns 0, or -1 when the number is out of the 32-bit range.
int parseNumber(char* text, int base, long long* value);
bool delayedFlagSet();
// Exit code of the first reason flag set (in the engine's order), or 0.
int reasonExitCode();

// ---- service operations and reboot ----
int controlAgentService(bool start);
int replaceAgentProgram(const char* fileName);
int requestReboot();
// The program file of a service's configured command: quotes stripped,
// arguments dropped. Returns 0, or ERR_FILENAME_EXCED_RANGE when it does not fit.
int agentProgramPath(const char* config, char* out, size_t size);

// ---- command lines ----
int runCommandLine(char* line, size_t length, const char* externalValue);
int probeCommand(const char* command);
int DoItAgain(const char* keyPath, const char* valueName, const char* command);
// Trims an "-external-variable" value into out (SEQ_MAX_EXTERNAL + 1 bytes; a
// value beginning with "<ExternalVariable>" is empty). Returns 0, 1 when it is
// longer than 511 characters, 2 when it holds an interpreter metacharacter
// (*badChar is that character): outside input must not change the command.
int checkExternalValue(const char* raw, char* out, int* badChar);

// ---- the runner ----
int seqrunMain(int argc, char** argv);
