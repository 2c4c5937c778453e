// The process: its arguments, environment, the command interpreter, the
// shutdown privilege and the system restart.
#pragma once

namespace plat {

// The program's arguments as they were given, from main's: on Windows read
// from the wide command line, each in the ANSI code page with no best fit. A
// character the code page lacks is "?" (which names no file, never a
// look-alike's); the program's own name (argument 0) is its short name then,
// when it has one the code page holds. *bad receives the index of the first
// argument after the name that holds such a character, else 0 when the name
// does, else -1. *argc receives their count; the texts last as long as the
// process. The Linux simulation takes main's (the host's bytes) under its code
// page (linux/codepage.h).
char** procArguments(int* argc, char** argv, int* bad);

const char* envGet(const char* name);  // null when unset
int envPut(const char* entry);         // "NAME=value"; the text is kept
char pathListSeparator();              // between the folders of PATH

// The folder list `name` (PATH) as the file calls name its folders: on Windows
// read wide, a folder outside the code page by its short name (one without
// such a name keeps "?" for each character the code page lacks, which names
// no folder, never a look-alike's). Null when unset; the text lasts until the
// next call.
const char* envGetFolders(const char* name);
// Appends `folder` to the folder list `name` behind the separator (the list is
// the folder alone when unset). The folders already there stay as they are: on
// Windows the wide list is changed, never rewritten from its code-page form.
int envAppendFolder(const char* name, const char* folder);

// Characters of the command interpreter that make a plain command line run or
// redirect more than its command.
const char* shellMetacharacters();

// Runs a command line through the interpreter `interpreter` (as the C library's
// system call does with COMSPEC) and waits for it. Returns its exit code, or -1
// with *errnum set when no interpreter could be started. A command the
// interpreter cannot find gives shellNotFoundCode(), which a program found may
// also give as its own exit code.
int runShell(const char* interpreter, const char* command, int* errnum);
// What the interpreter answers for a command it cannot find: 9009 on Windows,
// the shell's 127 here.
int shellNotFoundCode();

// The shutdown privilege of the own process token.
int enableShutdownPrivilege(bool enable);
// Restarts the machine at once: no message, no delay, applications forced.
int restartSystem();

}  // namespace plat
