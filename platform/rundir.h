// The run's own folder under the system's temporary folder: made for one run,
// marked as in use while the run lasts, and removed with the files the run put
// there. What else the folder holds at the end (files the commands wrote) is
// kept, and so is the folder then.
#pragma once
#include <cstddef>

namespace plat {

// Makes a new folder under the system's temporary folder that only the caller
// can open or write (its name chosen so that no other file has it), marks it as
// the running process's own and writes its path into buf. Until runDirRemove,
// an ending signal (an interrupt, a console closed, a termination request)
// removes the files named by runDirAdd, the mark and the folder when nothing
// else is left in it (a folder that stays, for any reason, is marked again, for
// the next sweep), and then ends the process as it would have. The commands
// the run starts hold the mark too: a folder stays in use while one of them
// lasts, even when the run itself was killed.
int runDirMake(char* buf, size_t size);
// Names a file (a plain name in the run folder) that the run puts there: it
// goes with the folder. Named before the file is written.
void runDirAdd(const char* name);
// True for a name the run folder keeps for itself (its mark): no file of the
// run may take it.
bool runDirOwnName(const char* name);
// Says that a command of the run starts (true) or has ended (false). While one
// runs, an ending signal leaves the files and the mark to the sweep: the command
// may still use them, and holds the mark until it ends.
void runDirCommand(bool runs);
// Removes the files named by runDirAdd (those still there), the mark and the
// folder. 0 when the folder is gone, ERR_DIR_NOT_EMPTY when other files keep
// it (it is then marked again, with no file named, for the next sweep), else the
// error of its removal.
int runDirRemove();

// Removes the same user's run folders under the temporary folder whose run is
// gone (one ended by a signal that cannot be caught): the files that run named
// (with what the file writer left of one cut short) and its mark, then the folder
// when nothing else is left in it. Reports each
// folder with 0 (removed) or ERR_DIR_NOT_EMPTY (kept). A link is never followed;
// a folder not marked by a run, another user's, or one whose run (or a command
// it started) still holds it is left alone.
void runDirSweep(void (*report)(const char* folder, int rc));

}  // namespace plat
