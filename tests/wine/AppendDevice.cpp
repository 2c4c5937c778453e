// AppendDevice PATH TEXT...: opens PATH to append once for each TEXT through the
// tool's own file system (FileIO, with the mode -AdpEventLog and -PerfMon
// -getresults append with), writes it and closes, as the tool appends one
// adapter's section after another; exits with the last error of the first open
// or close that failed, 0 when none did.
#include "util/FileIO.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: AppendDevice PATH TEXT...\n");
        return 2;
    }
    FileIO* io = FileIO::getInstance();
    for (int i = 2; i < argc; ++i) {
        FileHandle* f = io->open(argv[1], "a");
        if (f == nullptr) return static_cast<int>(GetLastError());
        io->write(argv[i], 1, strlen(argv[i]), f);
        if (io->close(f) != 0) return static_cast<int>(GetLastError());
    }
    return 0;
}
