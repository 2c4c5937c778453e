#include "util/FwTime.h"

#include <cstring>

time_t firmwareEpoch(int isDst) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_year = 100;
    t.tm_mday = 1;
    t.tm_isdst = isDst;
    return mktime(&t);
}

time_t dstOffset() {
    time_t withDst = firmwareEpoch(1), without = firmwareEpoch(0);
    return withDst > without ? withDst - without : without - withDst;
}
