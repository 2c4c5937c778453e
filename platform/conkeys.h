// Console keys and clearing: the console's key-waiting test, an unbuffered
// unechoed key read, and clearing the screen.
#pragma once

namespace plat {

// Non-zero when a key press is waiting, without reading it.
int keyWaiting();
// One key, without echo and without waiting for a line; a function or arrow
// key arrives as two reads (a prefix 0 or 0xE0, then its code).
int readKeyNoEcho();
// Clears the console window (the command interpreter's CLS).
void clearScreen();

}  // namespace plat
