// ReplaceFile PATH TEXT: writes PATH anew with TEXT through the tool's own file
// system (FileIO, as -f outputs are written: a new file takes the name, and the
// copies that earlier runs cut short left beside it are swept); prints the code
// page and exits with the last error of an open or close that failed, else 0.
#include "util/FileIO.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: ReplaceFile PATH TEXT\n");
        return 2;
    }
    printf("code page %u\n", GetACP());
    FileIO* io = FileIO::getInstance();
    FileHandle* f = io->open(argv[1], "w");
    if (f == nullptr) return static_cast<int>(GetLastError());
    io->write(argv[2], 1, strlen(argv[2]), f);
    if (io->close(f) != 0) return static_cast<int>(GetLastError());
    return 0;
}
