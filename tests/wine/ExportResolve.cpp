// ExportResolve LIBRARY NAME...: loads the library and resolves each name as
// an export; prints the names not found and exits 1 when there are any.
#include "platform/dynlib.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: ExportResolve LIBRARY NAME...\n");
        return 2;
    }
    plat::Library* lib = nullptr;
    if (int err = plat::dlLoad(argv[1], &lib)) {
        printf("%s not loaded (%d)\n", argv[1], err);
        return 2;
    }
    int missing = 0;
    for (int i = 2; i < argc; ++i) {
        if (!plat::dlSymbol(lib, argv[i])) {
            printf("%s\n", argv[i]);
            ++missing;
        }
    }
    plat::dlFree(lib);
    return missing ? 1 : 0;
}
