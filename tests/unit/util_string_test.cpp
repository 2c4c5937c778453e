// The tool's string class.
#include "util/CppStr.h"

#include <gtest/gtest.h>

#include <cstring>

namespace util_string_test {

// Pins down the string class's buffer sizes, clipping rules and comparison order. Capacity counts
// the terminator, so an empty string has 1 and "abcdef" has 7. The tests use string and apstring
// interchangeably. Misuse by the caller is expected to end the process, which the death test
// checks.
TEST(UtilString, ConstructionAndAssignmentCapacities) {
    string empty;
    EXPECT_EQ(0, empty.length());
    EXPECT_EQ(1, empty.capacity());
    EXPECT_STREQ("", empty.c_str());

    string copyOfEmpty(empty);
    EXPECT_EQ(1, copyOfEmpty.capacity());
    // Even empty strings have separate buffers, so changing one cannot affect the other.
    EXPECT_NE(empty.c_str(), copyOfEmpty.c_str());

    string s("abcdef");
    EXPECT_EQ(7, s.capacity());
    s = apstring("ab");  // a large enough buffer is reused
    EXPECT_EQ(2, s.length());
    EXPECT_EQ(7, s.capacity());
    EXPECT_STREQ("ab", s.c_str());
    const apstring& same = s;
    s = same;  // self-assignment changes nothing
    EXPECT_STREQ("ab", s.c_str());

    string c;
    c = 'x';
    // The empty string's single byte cannot hold 'x' and a terminator, so the buffer grows to 2;
    // the 5 bytes of "abcd" below are enough and are kept.
    EXPECT_EQ(2, c.capacity());
    EXPECT_STREQ("x", c.c_str());
    string five("abcd");
    five = 'y';
    EXPECT_EQ(5, five.capacity());
    EXPECT_STREQ("y", five.c_str());
}

TEST(UtilString, Appending) {
    string s("ab");
    // The source is the buffer being grown, from 3 bytes to 5, so its text must be copied before
    // it is released.
    s += s;
    EXPECT_STREQ("abab", s.c_str());
    EXPECT_EQ(5, s.capacity());
    s += 'c';
    EXPECT_STREQ("ababc", s.c_str());
    // Growth is exact, with no spare room: five characters and the terminator.
    EXPECT_EQ(6, s.capacity());
    string joined = apstring("left ") + apstring("right");
    EXPECT_STREQ("left right", joined.c_str());
    EXPECT_EQ(11, joined.capacity());
}

TEST(UtilString, SubstrAndFind) {
    const string s("abcdef");
    struct {
        int pos, len;
        const char* want;
    } cases[] = {
        {2, 10, "cdef"}, {-3, 2, "ab"}, {6, 1, ""}, {0, 0, ""}, {1, -4, ""}, {0, 6, "abcdef"}, {5, 1, "f"},
    };
    for (const auto& c : cases) {
        // A negative position counts as 0 without shortening the length, so (-3, 2) gives "ab". A
        // length past the end is clipped, and a negative one gives an empty string.
        EXPECT_STREQ(c.want, s.substr(c.pos, c.len).c_str()) << c.pos << "," << c.len;
    }
    EXPECT_EQ(0, s.find(apstring("")));
    EXPECT_EQ(-1, s.find(apstring("abcdefg")));
    EXPECT_EQ(3, s.find(apstring("def")));
    // The 'f' is the last character, so a partial match at the end must not count.
    EXPECT_EQ(-1, s.find(apstring("fa")));
    EXPECT_EQ(2, string("abcabc").find('c'));
    EXPECT_EQ(-1, string("abcabc").find('z'));
}

TEST(UtilString, ComparisonByUnsignedBytes) {
    EXPECT_TRUE(apstring("B") < apstring("a"));
    EXPECT_FALSE(apstring("a") < apstring("B"));
    EXPECT_TRUE(apstring("ab") <= apstring("ab"));
    EXPECT_TRUE(apstring("ab") == apstring("ab"));
    EXPECT_FALSE(apstring("ab") == apstring("abc"));
    // As a signed char, 0xe9 would be negative and sort before 'z'.
    EXPECT_TRUE(apstring("z") < apstring("\xe9"));  // bytes above 127 order last
}

TEST(UtilString, CopyTo) {
    string s("abc");
    char buf[8];
    // Filled with a non-zero byte, so the terminator found below must come from copyTo.
    memset(buf, '#', sizeof buf);
    s.copyTo(buf, 3, ' ');
    EXPECT_STREQ("abc", buf);
    s.copyTo(buf, 2, ' ');
    EXPECT_STREQ("ab", buf);
    memset(buf, '#', sizeof buf);
    s.copyTo(buf, 4, ' ');  // text too short: untouched
    // Compares all eight bytes, since the refilled buffer has no terminator.
    EXPECT_EQ(std::string(8, '#'), std::string(buf, 8));
}

TEST(UtilStringDeathTest, CallerErrorsStopWithTheCondition) {
    EXPECT_DEATH({ apstring s(static_cast<const char*>(nullptr)); }, "s != 0");
    EXPECT_DEATH(
        {
            string s("ab");
            s[2] = 'x';
        },
        "0 <= k && k < myLength");
}

}  // namespace util_string_test
