#include "CpMgmt/OemManager.h"

#include <cerrno>
#include <cstdlib>

namespace {

const char* const kOemSumsVariable = "TARNIX_OEM_NAME_SUMS";

struct OemRow {
    bool set;
    int32_t sum;
};

// Rows for ids 1 to 9 from the deployment setting; malformed items stay unset.
void loadOemSums(OemRow rows[9]) {
    for (int i = 0; i < 9; ++i) rows[i] = {false, 0};
    const char* p = getenv(kOemSumsVariable);
    if (!p) return;
    for (int i = 0; i < 9 && *p; ++i) {
        char* end = nullptr;
        errno = 0;
        long long v = strtoll(p, &end, 10);
        bool numeric = end != p && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
        while (*end == ' ' || *end == '\t') ++end;
        if (numeric && (*end == ',' || *end == '\0')) rows[i] = {true, static_cast<int32_t>(v)};
        while (*end && *end != ',') ++end;  // skip the rest of a malformed item
        if (*end != ',') break;
        p = end + 1;
    }
}

}  // namespace

int32_t OemManager::nameSum(const char* text) {
    uint32_t sum = 0;  // wraps as a 32-bit sum would
    uint32_t pos = 1;
    for (const char* c = text; *c; ++c, ++pos)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c))) * pos;
    return static_cast<int32_t>(sum);
}

unsigned char OemManager::oemIdFromName(const char* text) const {
    if (!text) return kOemIdUnknown;
    if (*text >= '0' && *text <= '9') {
        unsigned long long n = 0;
        for (const char* c = text; *c >= '0' && *c <= '9'; ++c) {
            n = n * 10 + static_cast<unsigned>(*c - '0');
            if (n > kOemIdUnknown) return kOemIdUnknown;
        }
        return static_cast<unsigned char>(n);
    }
    int32_t sum = nameSum(text);
    OemRow rows[9];
    loadOemSums(rows);
    for (int i = 0; i < 9; ++i)
        if (rows[i].set && rows[i].sum == sum) return static_cast<unsigned char>(i + 1);
    return kOemIdUnknown;  // also the row of id 10, whose sum 0 only the empty text gives
}
