// Prints the rows of the tool's firmware status table (disk wording) as the
// tool holds them, one a line: the code, a tab and the text with each line
// end as a blank. The manual page test compares the page's list with them.
#include <cstdio>

#include "cli/FwErrorTables.h"

int main() {
    for (const FwErrorEntry& row : g_fwErrorTableDisk) {
        printf("%d\t", row.code);
        for (const char* c = row.text ? row.text : ""; *c; ++c) putchar(*c == '\n' || *c == '\r' ? ' ' : *c);
        putchar('\n');
    }
    return 0;
}
