// Size texts of the RAID model.
#include "SizeText.h"

#include <cstdio>
#include <cstring>

void kbSizeText(uint64_t s, char* out) {
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    if (s < 1024) {
        sprintf(out, "%llu KB", static_cast<unsigned long long>(s));
        return;
    }
    uint64_t v = s;
    int unit = 0;
    for (;;) {
        ++unit;
        if (v / 1024 < 1024) break;
        v /= 1024;
    }
    // v / 1024 with up to three truncated decimals, then a blank.
    int n = sprintf(out, "%llu.", static_cast<unsigned long long>(v / 1024));
    uint64_t r = v % 1024;
    for (int i = 0; i < 3; ++i) {
        r *= 10;
        out[n++] = static_cast<char>('0' + r / 1024);
        r %= 1024;
        if (r == 0) break;
    }
    out[n++] = ' ';
    strcpy(out + n, units[unit]);
}
