/*
 * Turns broken-down local time into a 32-bit second count by letting mktime resolve both the given
 * time and the base date, then subtracting the two.
 */
#include "util/FwTime.h"

#include <cstring>

time_t firmwareEpoch(int isDst) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    // tm_year counts from 1900, so 100 is 2000; the zeroed tm_mon is January.
    t.tm_year = 100;
    t.tm_mday = 1;
    t.tm_isdst = isDst;
    return mktime(&t);
}

time_t dstOffset() {
    time_t withDst = firmwareEpoch(1), without = firmwareEpoch(0);
    return withDst > without ? withDst - without : without - withDst;
}

bool toFirmwareSeconds(const struct tm* time, uint32_t* out) {
    struct tm t = *time;
    t.tm_isdst = 0;
    const time_t v = mktime(&t);
    if (v == (time_t)-1) return false;
    const long long seconds = static_cast<long long>(v) - static_cast<long long>(firmwareEpoch(0));
    if (seconds < 0 || seconds > 0xFFFFFFFFLL) return false;
    *out = static_cast<uint32_t>(seconds);
    return true;
}
