// Number and size texts.
#include "util/NumText.h"

#include "util/EnclSlotId.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kUnitNames[] = {"KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
const unsigned long long kSectorsPerUnit[] = {2048ULL, 2097152ULL, 2147483648ULL};

int digitCount(unsigned int v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

}  // namespace

// Digits come out lowest first and are then reversed in place, so 120 is written as "021" before
// the swap. The do-while makes 0 give "0" rather than an empty text.
int uintToDecimal(unsigned int value, char* buf) {
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        char c = buf[i];
        buf[i] = buf[j];
        buf[j] = c;
    }
    buf[n] = '\0';
    return 0;
}

// The decimals come by long division of the remainder: 1536 leaves 512, 512 * 10 / 1024 is 5 and
// nothing remains, giving "1.5 ". The stop on a zero remainder comes after a digit is stored, so
// 1024 still gives "1.0 ".
int formatKbFraction(unsigned long long value, char* buf) {
    uintToDecimal(static_cast<unsigned int>(value / 1024), buf);
    size_t n = strlen(buf);
    buf[n++] = '.';
    unsigned long long r = value % 1024;
    for (int i = 0; i < 3; ++i) {
        r *= 10;
        buf[n++] = static_cast<char>('0' + r / 1024);
        r %= 1024;
        if (r == 0) {
            break;
        }
    }
    buf[n++] = ' ';
    buf[n] = '\0';
    return 0;
}

int formatKbSize(unsigned long long sizeKb, char* buf) {
    unsigned int unit = 0;
    if (sizeKb < 1024) {
        uintToDecimal(static_cast<unsigned int>(sizeKb), buf);
        strcat(buf, " ");
    } else {
        unsigned long long v = sizeKb;
        for (;;) {
            ++unit;
            // Stops at the first unit whose integer part is below 1024, which also keeps v in the
            // range formatKbFraction takes. 1,048,576 KB is divided once to 1024 and printed as
            // "1.0 GB"; remainders of earlier divisions are dropped.
            if (v / 1024 < 1024) {
                formatKbFraction(v, buf);
                break;
            }
            v /= 1024;
        }
    }
    strcat(buf, kUnitNames[unit]);
    return 0;
}

int decimalToInt(const char* text) {
    long long value = strtoll(text, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

int parseDecimalNumber(const char* text, long long* integerPart, unsigned int* thousandths) {
    *integerPart = static_cast<long long>(atol(text));
    const char* dot = strchr(text, '.');
    if (dot == nullptr) {
        return 0;
    }
    int f = atoi(dot + 1);
    int n = static_cast<int>(strlen(dot + 1));
    if (f == 0) {
        *thousandths = 0;
        return 0;
    }
    unsigned int value = static_cast<unsigned int>(f);
    int digits = f > 0 ? digitCount(value) : -1;
    // Scales one or two decimals to thousandths, using the text length to see leading zeros: "5"
    // becomes 500, "25" becomes 250, "05" becomes 50, while "125" and "005" stay 125 and 5.
    if ((n == digits && f >= 10 && f <= 99) || (n == 2 && f <= 9)) {
        value *= 10;
    } else if (n == digits && f <= 9) {
        value *= 100;
    }
    *thousandths = value;
    return 0;
}

int sizeToSectors(unsigned short unit, long long integerPart, unsigned int thousandths, unsigned char fractionFlag,
                  unsigned long long* sectors) {
    // The unit is the index into kSectorsPerUnit, so it is checked before the lookup. For 1.5 GB
    // the result is 2097152 + 500 * 2097152 / 1000 = 3145728 sectors.
    if (unit > SizeUnitTB) {
        return 0;
    }
    unsigned long long perUnit = kSectorsPerUnit[unit];
    unsigned long long result = static_cast<unsigned long long>(integerPart) * perUnit;
    if (fractionFlag == 1) {
        // thousandths * perUnit / 1000, split so it cannot overflow.
        unsigned long long t = thousandths;
        result += (t / 1000) * perUnit + (t % 1000) * perUnit / 1000;
    }
    *sectors = result;
    return 0;
}

unsigned long long parseHex64(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
    }
    unsigned long long value = 0;
    for (;; ++text) {
        unsigned int digit;
        char c = *text;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned int>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned int>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned int>(c - 'A' + 10);
        } else {
            break;
        }
        // With more than 16 digits the leading ones are shifted out and the low 64 bits remain.
        // Text without a digit gives 0.
        value = value * 16 + digit;
    }
    return value;
}

void stripComment(char* text) {
    if (text == nullptr) {
        return;
    }
    // No quoting is recognised: a '#' anywhere cuts the text, in the caller's own buffer.
    for (; *text != '\0'; ++text) {
        if (*text == '#') {
            *text = '\0';
            return;
        }
    }
}

const char* formatEnclosureId(unsigned short enclosureId) {
    static char buffer[16];
    if (enclosureId == kNoEnclosure) {
        snprintf(buffer, sizeof buffer, "N/A");
    } else {
        snprintf(buffer, sizeof buffer, "%d", enclosureId);
    }
    return buffer;
}
