// Number and size texts, size options in sectors.
#include "util/NumText.h"

#include <gtest/gtest.h>

namespace util_numtext_test {

// Checks how numbers and sizes become text and how parsed size options become sector counts. Each
// table-driven test feeds its rows to one function, expects a zero return and compares the result
// written through the caller's pointer. The size rows sit on unit boundaries, where truncation or
// a wrong unit would show. The last test covers a small record holding a drive address.
TEST(UtilNumText, Decimal) {
    struct {
        unsigned int v;
        const char* want;
    } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {4294967295u, "4294967295"}};
    for (const auto& c : cases) {
        char buf[11];
        EXPECT_EQ(0, uintToDecimal(c.v, buf));
        EXPECT_STREQ(c.want, buf);
    }
}

TEST(UtilNumText, KbSizesTruncateAndPickTheUnit) {
    struct {
        unsigned long long kb;
        const char* want;
    } cases[] = {
        {0, "0 KB"},
        {512, "512 KB"},
        {1023, "1023 KB"},
        {1024, "1.0 MB"},
        {1025, "1.000 MB"},
        {1536, "1.5 MB"},
        {1047552, "1023.0 MB"},
        {1048575, "1023.999 MB"},
        {1048576, "1.0 GB"},
        {1073741824ULL, "1.0 TB"},
        {285212672ULL, "272.0 GB"},
        {18446744073709551615ULL, "15.999 ZB"},
    };
    // The longest results, such as "1023.999 MB", have 11 characters and fill the buffer with
    // their terminator. 1025 KB gives "1.000 MB" since 1/1024 truncates to zero thousandths, while
    // an exact multiple gives "1.0".
    for (const auto& c : cases) {
        char buf[12];
        EXPECT_EQ(0, formatKbSize(c.kb, buf));
        EXPECT_STREQ(c.want, buf) << c.kb;
    }
    char frac[16];
    formatKbFraction(1280, frac);
    EXPECT_STREQ("1.25 ", frac);
}

TEST(UtilNumText, DecimalOptionValues) {
    struct {
        const char* text;
        long long integer;
        unsigned int thousandths;
    } cases[] = {
        {"20", 20, 777},  // no ".": thousandths untouched
        {"2.0", 2, 0},   {"1.5", 1, 500},   {"0.05", 0, 50},     {"3.10", 3, 100},  {"3.25", 3, 250},
        {"0.005", 0, 5}, {"7.125", 7, 125}, {"1.1234", 1, 1234}, {"-4.5", -4, 500},
    };
    for (const auto& c : cases) {
        // Start values no row expects, so an output left unwritten is visible.
        long long i = -99;
        unsigned int t = 777;
        EXPECT_EQ(0, parseDecimalNumber(c.text, &i, &t));
        EXPECT_EQ(c.integer, i) << c.text;
        // The digits are scaled, not just read: "0.05" gives 50. A fourth digit is kept, so
        // "1.1234" gives 1234, above 999.
        EXPECT_EQ(c.thousandths, t) << c.text;
    }
}

TEST(UtilNumText, SizeToSectors) {
    struct {
        unsigned short unit;
        long long integer;
        unsigned int t;
        unsigned char flag;
        unsigned long long want;
    } cases[] = {
        {0, 10, 0, 0, 20480},
        {1, 1, 500, 1, 3145728},
        {2, 1, 500, 1, 3221225472ULL},
        {2, 0, 1, 1, 2147483},
        {2, 0, 1, 0, 0},
        {1, 1, 1234, 1, 2097152ULL + 2587885ULL},  // 2.234 GB
        {2, 4000, 999, 1, 4000ULL * 2147483648ULL + 2145336164ULL},
        {3, 5, 0, 0, 12345},  // unknown unit: untouched
    };
    for (const auto& c : cases) {
        unsigned long long s = 12345;
        // With the flag at 0 the thousandths are ignored. With it set, 0.001 of unit 2 is
        // 2147483648 / 1000, truncated to 2147483.
        EXPECT_EQ(0, sizeToSectors(c.unit, c.integer, c.t, c.flag, &s));
        EXPECT_EQ(c.want, s) << c.unit << " " << c.integer << "." << c.t;
    }
}

TEST(UtilNumText, DriveAddressRecord) {
    PdIdListObject pd(0xCCCC, 7, -1, -1);
    // 0xCCCC is above 32767, so a getter returning a signed 16-bit value would fail here.
    EXPECT_EQ(0xCCCC, pd.getEnclosureId());
    EXPECT_EQ(7, pd.getSlot());
}

}  // namespace util_numtext_test
