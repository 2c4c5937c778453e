// Operating-system services of the tool, one implementation per system
// (ToolOs_posix.cpp, ToolOs_win32.cpp), chosen by the build's source list. The
// files the programs write go through the file writer (filewriter/FileWriter.h).
#pragma once
#include "filewriter/FileWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace toolos {

// Makes standard output take the program's bytes as they are (no line-end translation).
void prepareStandardOutput();

// Size of the file at `path`, never following a symbolic link there; -1 when it
// cannot be opened.
long fileSize(const char* path);
// A log kept open for a run: a descriptor, or a handle on Windows.
typedef intptr_t LogHandle;
const LogHandle kNoLogHandle = -1;
// Opens a log for appending, creating it when missing and emptying it first
// with `startAnew`; a symbolic link at the path is refused. kNoLogHandle when
// refused or not opened.
LogHandle openLogHandle(const char* path, bool startAnew);
// Appends `size` bytes at the end of the log in one write (more only when the
// system takes fewer); false when they could not all be written.
bool appendLog(LogHandle log, const char* data, size_t size);
// Size of the open log; -1 when it cannot be read.
long logSize(LogHandle log);
void closeLog(LogHandle log);
// The log at `path` held for its rotation: the file there (a link is refused),
// opened to write and locked against every other rotation of it (waiting for one
// under way); closeLog ends the hold. kNoLogHandle when the caller may not write
// it, or when there is none.
LogHandle holdLogForRotation(const char* path);
// Whether the file at `path` is still the one `held` (no other rotation has moved
// it away) and holds at least `size` bytes.
bool isHeldLogAt(LogHandle held, const char* path, long size);
// Whether the caller may replace the entry at `path`: remove it, or move another
// file over it (made when missing). False for a link, for anything but a regular
// file, and for a file the folder keeps for its owner (another user's in a
// folder with the sticky bit, or one the caller may not delete).
bool mayReplace(const char* path);
// Whether a file the tool names itself may be written at `path`: nothing is
// there, or a regular file (a FIFO would wait for a reader, a device or a folder
// is no file of the tool's). A link is judged by what it leads to.
bool mayHoldOwnFile(const char* path);
// Whether a file the user names may be written at `path`: on POSIX as for the
// tool's own (a FIFO there would wait for a reader for ever); on Windows any
// name, a device such as CON or NUL taking the bytes as fopen gives them.
bool mayWriteNamedFile(const char* path);
// Has `reset` run in the child of every later fork (a no-op where processes
// do not fork); for state the child must not share with its parent.
void atForkInChild(void (*reset)());

// Waits for one key on standard input and returns its character code, EOF when
// input has ended. A terminal is read without line buffering; other input one
// byte as it comes.
int readKey();

// Waits the given seconds.
void sleepSeconds(unsigned seconds);

// Loads the dynamic library `name` through the loader's search path, never from
// the working folder; on failure null, and the loader's error in `error`.
void* loadLibrary(const char* name, std::string* error);
int unloadLibrary(void* handle);
void* findSymbol(void* handle, const char* name);

enum DeviceRequestResult { DeviceRequestOk, DeviceMissing, DeviceRequestFailed };
// Sends the I/O control `request` with a `size`-byte argument to the device node
// at `path`.
DeviceRequestResult deviceRequest(const char* path, unsigned long request, void* arg, size_t size);

}  // namespace toolos
