// Files, file mapping, folder search and the current folder.
// Paths are spelled as on Windows ("C:\pkg\wq.arg", "..\fw", "sub/x" also
// works); every call returns 0 or a Windows system error code (winerr.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace plat {

struct File;     // an open file
struct Mapping;  // a read-write view of a whole file
struct Search;   // an open folder search

enum Share { SHARE_NONE, SHARE_READ };

// Opens an existing file for reading and writing. SHARE_NONE keeps every other
// opener out; SHARE_READ lets others read only. A link at the path is refused
// (ERR_ACCESS_DENIED).
int fsOpenExisting(const char* path, Share share, File** out);
int fsFileSize(File* f, uint64_t* size);
void fsClose(File* f);

// Maps the whole file for reading and writing. An empty file cannot be mapped
// (ERR_FILE_INVALID). A change of the view reaches the file at the latest with
// fsMapCommit; the view holds the file as it was mapped, whatever another
// writer does to the file meanwhile.
int fsMapWhole(File* f, Mapping** out, char** view, size_t* size);
// Makes the view's bytes [offset, offset + n) reach the file now. Refused
// (ERR_SHARING_VIOLATION, the file left as it is) when another writer changed
// the file anywhere since it was mapped or last committed, or put another file
// in its place.
int fsMapCommit(Mapping* m, size_t offset, size_t n);
void fsUnmap(Mapping* m);

enum : unsigned { ATTR_DIRECTORY = 0x10 };
// Attributes of an existing file or folder.
int fsAttributes(const char* path, unsigned* attrs);

// Whether two paths name the same existing file or folder.
bool fsSameFile(const char* a, const char* b);

// The target is written as by fsOpenStream: a link there is refused, and it
// takes its name only once the whole copy is on disk (a copy that fails leaves
// the older file as it was).
int fsCopyFile(const char* from, const char* to, bool failIfExists);
int fsDeleteFile(const char* path);

// Opens a C stream on a Windows-spelled path (binary, untranslated).
// Returns null and sets *err on failure. A file it creates is no program
// (0666 less the umask on POSIX). Opened by toolos::openFile: a mode that writes
// refuses a link at the path (ERR_ACCESS_DENIED), a mode that only reads
// refuses anything but a regular file, and "w" replaces the file whole when
// fsCloseStream completes it.
FILE* fsOpenStream(const char* path, const char* mode, int* err);
// fsOpenStream for a copy of the file `like`: anything but a regular file at the
// path (a pipe, a device, a folder) is refused (ERR_ACCESS_DENIED), and a file it
// creates takes no permission `like` has not, but its owner's writing (and what
// the umask takes off); on Windows fsOpenStream.
FILE* fsOpenStreamLike(const char* path, const char* mode, const char* like, int* err);
// Takes off the file at `path` every permission the file `like` lacks (nothing
// on Windows).
int fsLimitPermissions(const char* path, const char* like);
// Closes a stream of fsOpenStream: 0 when everything written reached the file
// (a file opened with "w" is then on disk in its place), else an error code and
// a file opened with "w" keeps its older content.
int fsCloseStream(FILE* f);
// Closes a stream of fsOpenStream without completing it: a file opened with "w"
// keeps its older content (none: it is not created).
void fsDiscardStream(FILE* f);

// Folder search with a pattern such as "C:\pkg\*" (only "*" and "*.*" as the
// last component are understood). Entries come in name order, "." and ".."
// included as on a Windows folder. A name the code page cannot hold comes with
// "?" for each character it lacks: a name that no file call opens.
struct FindData {
    char name[260];
    bool isDirectory;
};
int fsFindFirst(const char* pattern, Search** out, FindData* first);
int fsFindNext(Search* s, FindData* next);  // ERR_NO_MORE_FILES at the end
void fsFindClose(Search* s);

// Makes a new folder under the system's temporary folder that only the caller
// can open or write (its name chosen so that no other file has it) and writes
// its path into buf.
int fsMakePrivateTempDir(char* buf, size_t size);
// Removes a folder with everything in it; a link in it is removed, not followed.
int fsRemoveTree(const char* path);

// Current folder. fsGetCurrentDir fails with ERR_INSUFFICIENT_BUFFER when the
// folder's name does not fit.
int fsGetCurrentDir(char* buf, size_t size);
int fsSetCurrentDir(const char* path);

// The last backslash or slash (only a backslash with `backslashOnly`) of a
// path that is a character of its own, or null: under a double-byte code page
// the second byte of a character may be a backslash's, which separates nothing.
const char* fsLastSeparator(const char* path, bool backslashOnly = false);

}  // namespace plat
