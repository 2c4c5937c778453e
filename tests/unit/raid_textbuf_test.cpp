// TextBuf writes the common conversions itself: the same text the formatter
// gives, cut at the same place.
#include "raid/TextBuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace raid_textbuf_test {

namespace {

// The text of one add() against snprintf's, for every capacity up to the whole.
template <typename Ref, typename Add>
void expectSame(const char* what, Ref ref, Add add) {
    char whole[512];
    int n = ref(whole, sizeof whole);
    ASSERT_GE(n, 0);
    for (size_t cap = 1; cap <= static_cast<size_t>(n) + 2; ++cap) {
        char got[512];
        memset(got, 0x5A, sizeof got);
        TextBuf t(got, cap);
        add(t);
        std::string want(whole, std::min(static_cast<size_t>(n), cap - 1));
        EXPECT_EQ(std::string(got, want.size()), want) << what << " cap " << cap;
        EXPECT_EQ(got[want.size()], '\0') << what << " cap " << cap;
        EXPECT_EQ(got[cap], 0x5A) << what << " cap " << cap;  // nothing past the buffer
    }
}

#define EXPECT_LIKE_SNPRINTF(...) \
    expectSame( \
        #__VA_ARGS__, [&](char* b, size_t n) { return snprintf(b, n, __VA_ARGS__); }, \
        [&](TextBuf& t) { t.add(__VA_ARGS__); })

TEST(RaidTextBuf, ConversionsMatchTheFormatter) {
    const char* none = nullptr;
    EXPECT_LIKE_SNPRINTF("Raw Size: %s [%s]\n", "1.090 TB", "");
    EXPECT_LIKE_SNPRINTF("[%s]", none);
    EXPECT_LIKE_SNPRINTF("%d %d %i %d", 0, -1, INT_MAX, INT_MIN);
    EXPECT_LIKE_SNPRINTF("%u %x %X", 4294967295u, 0xBEEFu, 0xbeefu);
    EXPECT_LIKE_SNPRINTF("%lu %ld %llx %llX %lld %llu", ULONG_MAX, LONG_MIN, 0x5000C50000000001ull, 0xABCull, LLONG_MIN,
                         ULLONG_MAX);
    EXPECT_LIKE_SNPRINTF("%c%c 100%% %s%d", 'A', 'z', "x", 7);
    // Flags, widths, precisions and other conversions go to the formatter.
    EXPECT_LIKE_SNPRINTF("%02X %-5s| %.2f %5d %hu %p", 10, "ab", 1.5, 42, static_cast<unsigned short>(7),
                         static_cast<void*>(nullptr));
    // Plain conversions first, then one for the formatter: the formatter writes it all.
    EXPECT_LIKE_SNPRINTF("%s=%d %lx, %03u%%", "ab", -3, 0xFFul, 7u);
}

TEST(RaidTextBuf, PlainTextAndSeveralAddsCutWhereTheBufferEnds) {
    char buf[20];
    TextBuf t(buf, sizeof buf);
    t.add("Device Id: %d\n", 25);
    t.add("Wide Port Capable\n");
    EXPECT_STREQ(buf, "Device Id: 25\nWide ");
    t.add("%s", "more");
    EXPECT_STREQ(buf, "Device Id: 25\nWide ");
}

}  // namespace

}  // namespace raid_textbuf_test
