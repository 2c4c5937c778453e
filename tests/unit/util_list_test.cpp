// List templates: growth in steps of 4 within 8 bits, removal, iteration, sorting.
#include "util/List.h"

#include <gtest/gtest.h>

#include <memory>

namespace util_list_test {

// Checks the list templates through their public calls: adding and growth, removal, iteration,
// sorting, searching and destruction. Capacity has to stay within 8 bits, so indexes are cast to
// unsigned char and add reports failure with -1 once no further step of 4 fits. Callers therefore
// have to check the result of add when a list may get that long.
TEST(UtilList, GrowsByFourKeepingOrder) {
    ArrayList<int*> list(0);
    EXPECT_EQ(0, list.capacity());
    int v[5] = {10, 11, 12, 13, 14};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(0, list.add(&v[i]));
        EXPECT_EQ(4, list.capacity());
    }
    ASSERT_EQ(0, list.add(&v[4]));
    EXPECT_EQ(8, list.capacity());
    ASSERT_EQ(5, list.count());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(&v[i], list.get(static_cast<unsigned char>(i)));
    }
}

// A full list whose capacity cannot grow within 8 bits refuses the element and
// stays intact.
TEST(UtilList, RefusesToGrowPastTheByteLimit) {
    // The limit is the initial capacity plus as many steps of 4 as stay within 255: from 1 that is
    // 1 + 63 * 4 = 253, from 0 it is 252, and 255 cannot grow at all.
    struct {
        unsigned char initial;
        int limit;
    } cases[] = {{0, 252}, {4, 252}, {1, 253}, {2, 254}, {3, 255}, {255, 255}};
    for (const auto& c : cases) {
        ArrayList<unsigned short> list(c.initial);
        for (int i = 0; i < c.limit; ++i) {
            ASSERT_EQ(0, list.add(static_cast<unsigned short>(i))) << int(c.initial) << " at " << i;
        }
        EXPECT_EQ(-1, list.add(0xBEEF)) << int(c.initial);
        EXPECT_EQ(c.limit, list.count());
        EXPECT_EQ(c.limit, list.capacity());
        for (int i = 0; i < c.limit; ++i) {
            ASSERT_EQ(i, list.get(static_cast<unsigned char>(i)));
        }
    }
}

TEST(UtilList, Remove) {
    ArrayList<char> list(4);
    list.add('A');
    list.add('B');
    list.add('C');
    // Index 3 equals the count, so nothing is removed although the capacity of 4 has such a slot.
    list.remove(3);
    EXPECT_EQ(3, list.count());
    list.remove(1);
    ASSERT_EQ(2, list.count());
    EXPECT_EQ(4, list.capacity());
    EXPECT_EQ('A', list.get(0));
    EXPECT_EQ('C', list.get(1));
    list.remove(1);
    ASSERT_EQ(1, list.count());
    EXPECT_EQ('A', list.get(0));
}

TEST(UtilList, IteratorWalk) {
    ArrayList<unsigned char> empty(0);
    ArrayListIterator<unsigned char> e(&empty, 0);
    EXPECT_TRUE(e.atEnd());

    ArrayList<unsigned char> list(2);
    list.add(7);
    list.add(8);
    list.add(9);
    ArrayListIterator<unsigned char> it(&list, 2);
    // The iterator was started at position 2; reset takes it back to 0, so the walk sees all three
    // elements.
    it.reset();
    std::string seen;
    while (!it.atEnd()) {
        seen += std::to_string(it.current()) + "@" + std::to_string(it.position()) + " ";
        it.next();
    }
    EXPECT_EQ("7@0 8@1 9@2 ", seen);
}

namespace {
int ascending(const void* a, const void* b) {
    // Both operands are promoted to int, so the difference can be negative and cannot overflow.
    return *static_cast<const unsigned short*>(a) - *static_cast<const unsigned short*>(b);
}
}  // namespace

TEST(UtilList, SortsStoredValues) {
    ArrayList<unsigned short> list(0);
    for (unsigned short v : {300, 5, 70, 5, 1}) {
        list.add(v);
    }
    list.sort(ascending);
    std::string order;
    for (unsigned char i = 0; i < list.count(); ++i) {
        order += std::to_string(list.get(i)) + " ";
    }
    EXPECT_EQ("1 5 5 70 300 ", order);
}

TEST(UtilList, ContainsAndAddUnique) {
    ArrayList<unsigned char> list(0);
    // With true a value already present is not added again; with false it is, so the list ends as
    // 3 5 3.
    list.addUnique(3, true);
    list.addUnique(3, true);
    list.addUnique(5, true);
    list.addUnique(3, false);
    ASSERT_EQ(3, list.count());
    EXPECT_TRUE(list.contains(5, 0, 200));  // last clamped to count - 1
    // Only index 2 is searched, and it holds 3.
    EXPECT_FALSE(list.contains(5, 2, 2));
    EXPECT_FALSE(list.contains(3, 3, 5));  // first not below count
    EXPECT_FALSE(list.contains(3, 1, 0));  // last below first
}

TEST(UtilList, DestroyingAListOfPointersLeavesThePointees) {
    // The unique_ptr remains the owner; if the list deleted its pointers, the read at the end
    // would touch freed memory.
    auto keep = std::make_unique<int>(42);
    {
        ArrayList<int*> list(1);
        list.add(keep.get());
    }
    EXPECT_EQ(42, *keep);
}

}  // namespace util_list_test
