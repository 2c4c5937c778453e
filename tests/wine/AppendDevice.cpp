// AppendDevice PATH TEXT...: opens PATH to append once for each TEXT, writes it
// and closes, as the tool appends one adapter's section after another; exits
// with the last error of the first open or close that failed, 0 when none did.
#include "filewriter/FileWriter.h"

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: AppendDevice PATH TEXT...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        FILE* f = toolos::openFile(argv[1], "a");
        if (f == nullptr) return static_cast<int>(GetLastError());
        fputs(argv[i], f);
        if (toolos::closeFile(f) != 0) return static_cast<int>(GetLastError());
    }
    return 0;
}
