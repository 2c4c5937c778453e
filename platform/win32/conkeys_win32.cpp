// Console keys over the C library's console calls; clearing runs the
// command interpreter's CLS.
#include "platform/conkeys.h"

#include <conio.h>
#include <cstdio>
#include <cstdlib>

namespace plat {

int keyWaiting() { return _kbhit(); }

int readKeyNoEcho() { return _getch(); }

void clearScreen() {
    fflush(stdout);
    if (system("cls") != 0) { /* nothing to clear without a console */
    }
}

}  // namespace plat
