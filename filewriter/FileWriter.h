// The file writer: every file the programs, the simulator and the stand-ins name
// is opened and closed here, one implementation per system (FileWriter_posix.cpp,
// FileWriter_win32.cpp). It includes nothing of the layers above it.
#pragma once
#include <cstdio>

namespace toolos {

// Opens a file as fopen does with `mode` ("r", "w" or "a", then "+", "b", "x" in
// any order); every file the programs name goes through here. A mode that writes
// refuses a symbolic link (a reparse point) at the path and creates a missing file
// without following one, with `permissions` where the system has them. A mode that
// only reads refuses anything but a regular file (a device or a pipe may never end
// or never answer), without waiting for a pipe's writer. Null when refused or not
// opened, with errno (POSIX) or the last error (Win32) saying why.
//
// A mode "w" replaces the file whole: the bytes go to a new file in the same folder
// (created exclusively, never through a link, and private to its owner from its
// creation until it is complete), which closeFile flushes to disk and puts in the
// path's place only when every write succeeded. Until then, and when a write fails,
// the run is interrupted (SIGINT, SIGTERM, SIGHUP; Ctrl-C or a closed console on
// Windows) or the stream is dropped, the file at the path stays as it was and the
// new one is removed. The writer holds its new file (a lock on POSIX, a handle
// that shares nothing on Windows) until it takes the name; the new files that runs
// ended otherwise left beside the path go with its next replacement (on POSIX also
// with its next completed write in place), once nothing holds them: only the
// caller's own private files of one name, and none that a file's record of a cut
// write still names. A file the caller may not write is refused, as opening it
// would be.
// A new file takes the path only where the result is what writing the older one
// gives: a file with one name, whose owner (and group, on POSIX) the new file
// takes, that carries nothing the new file does not: on POSIX no set-id or sticky
// bit, and the same extended attributes (an ACL, a security label, a user's own)
// as the new file has once it has the older file's permissions; on Windows the
// same attributes (archive aside) and access entries as the new file has, and no
// alternate data stream. It keeps the older file's permissions. This is read
// again through the file at the path just before the new file takes its name, so
// that what changed there since the open counts: a file the new one no longer
// stands in for is written in place then. A file made anew ends
// as creating it there would leave it: on POSIX with `permissions` less the umask,
// or where its folder (the target of a link to it) has a default ACL, with that
// ACL limited by `permissions`; on Windows with the entries it inherits.
// Any other file is written in place: one with more names, another user's file
// the caller may write, one that carries more, a file whose folder refuses new
// files. A file is written in place at the close, under an exclusive lock of the
// file (two such writers end with one whole output, as two replacements do), after
// its room for the new bytes is reserved where the file system can reserve it;
// the older bytes are kept (where the caller may read them) and put back when a
// write fails, so that the file is then as it was, at every name. They are kept
// on disk beside the file (in memory only where its folder takes no new file or
// its file system has no room: a run cut short then leaves the file torn) until the
// file is whole, so that a run cut short there by any means leaves them for
// recoverFile, which finds them through any name of the file (the file names them
// in an extended attribute, where it may have one; else only the name written
// finds them). What a record names is taken only where the writer could have made
// it: a name of its own forms, in a folder that holds a name of the file, the
// caller's own private file of one name. Where they could
// not be kept or not be put back, the failure also says on standard error that the
// file may be torn ("PROGRAM: PATH: the write failed and the older bytes could not
// be put back: the file may be torn"). On POSIX the
// ending signals wait until the file is whole, old or new. Nothing is padded with
// zeros a reader could see. A device and a pipe are opened and
// written as fopen does, without holding a signal.
// With "x" an existing file is refused (and never replaced). Modes "a" and "r+"
// write in place.
FILE* openFile(const char* path, const char* mode, unsigned permissions = 0666);
// Puts back the older bytes of the regular file at `path` that a write in place cut
// short (a run ended by a signal that cannot be caught, or a crash) left beside it,
// so that the file is as it was before that write, whole, at every name; nothing
// when no write left any, or its writer still holds the file. The file is opened
// to be written only then: a record that names anything else is left, and so is
// the file. openFile does this first; a program that reads the file by other means
// calls it before it reads. errno is kept.
void recoverFile(const char* path);
// Closes a stream of openFile. 0 when everything written reached the file: no write
// failed, the last bytes were flushed and the close succeeded; a replacement ("w")
// is then on disk under its name. Otherwise EOF with errno (POSIX) or the last
// error (Win32) saying why; a replacement is then dropped, the older file kept (a
// file written in place as well, unless standard error says it may be torn).
int closeFile(FILE* stream);
// closeFile, waiting at most `lockWaitMs` milliseconds for the lock of a file
// written in place (held by another writer, or by any program that locks the
// file); then EOF with errno EWOULDBLOCK (POSIX) or the last error
// ERROR_LOCK_VIOLATION (Win32), the file as it was. A negative wait waits as
// closeFile does.
int closeFileWaiting(FILE* stream, int lockWaitMs);
// closeFileWaiting, for a file that must never be left torn: a write in place
// whose older bytes cannot be kept on disk where a program reaching the file
// through any of its names finds them (a full file system, a folder that takes no
// new file, no extended attributes for a file of more names; on Windows, always)
// is refused, the file as it was: EOF with `*notKept` set and errno (the last
// error) saying why.
int closeFileKept(FILE* stream, int lockWaitMs, bool* notKept);
// Closes a stream of openFile without completing it: a replacement ("w") is
// dropped and the file at the path stays as it was.
void discardFile(FILE* stream);

}  // namespace toolos
