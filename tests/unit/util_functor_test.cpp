// Callback functors: plain and member targets, virtual dispatch, equality.
#include "util/CBFunctor.h"
#include "util/List.h"

#include <gtest/gtest.h>

namespace util_functor_test {

namespace {

// Checks that callback functors reach the right target, compare by target and can be kept in a
// list. A handler is bound to a free function or to an object with a member function, and is then
// called the same way through invoke or operator(). The small types supply the hard cases: an
// overridden virtual member and a base that is not at the start of its object.
int addBytes(int a, unsigned char b) { return a + b; }
int negate(int a) { return -a; }

struct Base {
    virtual ~Base() {}
    virtual int handle(int a, unsigned char b) { return a * 100 + b; }
    int plain(int a) { return a + 1; }
    int offset = 1000;
};
struct Other {
    virtual ~Other() {}
    int pad = 7;
};
// Base is not the first base, so calls through it need an adjusted object.
struct Derived : Other, Base {
    // Reads offset, so a wrongly adjusted object pointer would show up as a wrong sum.
    int handle(int a, unsigned char b) override { return offset + a + b; }
};

typedef CBFunctor2wRet<int, unsigned char, int> Handler;

}  // namespace

TEST(UtilFunctor, CallsPlainAndMemberTargets) {
    Handler plain = Handler::bindFunction(&addBytes);
    // 255 must arrive unsigned: 200 + 255 = 455, where a signed byte would give 199.
    EXPECT_EQ(455, plain.invoke(200, 255));
    EXPECT_EQ(45, plain(40, 5));

    Derived d;
    d.offset = 5000;
    Handler member = Handler::bindMember(&d, &Base::handle);
    EXPECT_EQ(5012, member.invoke(10, 2));  // the override of the callee's class

    Base b;
    EXPECT_EQ(1002, Handler::bindMember(&b, &Base::handle)(10, 2));
    EXPECT_EQ(4, (CBFunctor1wRet<int, int>::bindMember(&b, &Base::plain))(3));
    EXPECT_EQ(-3, bindFunction(&negate).invoke(3));
    Handler deduced = bindMember<Base>(&d, &Base::handle);
    EXPECT_EQ(5009, deduced(4, 5));
}

// Two functors are equal when both are empty or both have the same kind and target. For members
// the object counts too: m1 and m2 differ only in b1 and b2.
TEST(UtilFunctor, Equality) {
    Base b1, b2;
    Handler empty1, empty2;
    Handler plain = Handler::bindFunction(&addBytes);
    Handler m1 = Handler::bindMember(&b1, &Base::handle);
    Handler m1again = Handler::bindMember(&b1, &Base::handle);
    Handler m2 = Handler::bindMember(&b2, &Base::handle);
    EXPECT_TRUE(empty1 == empty2);
    EXPECT_TRUE(empty1.isEmpty());
    EXPECT_FALSE(plain == empty1);
    EXPECT_TRUE(plain == Handler::bindFunction(&addBytes));
    EXPECT_FALSE(plain == m1);
    EXPECT_FALSE(m1 == plain);
    EXPECT_FALSE(m1 == empty1);
    EXPECT_TRUE(m1 == m1again);
    EXPECT_FALSE(m1 == m2);
    EXPECT_FALSE(m1.isEmpty());
}

TEST(UtilFunctor, ListSlotsStartEmptyAndKeepCopies) {
    ArrayList<Handler> list(3);
    Base b;
    list.add(Handler::bindMember(&b, &Base::handle));
    EXPECT_EQ(1203, list.get(0).invoke(12, 3));
    // Starts without room, so five adds make the list grow more than once while it holds functors.
    ArrayList<Handler> table(0);
    for (int i = 0; i < 5; ++i) {
        table.add(Handler());
    }
    EXPECT_TRUE(table.get(4).isEmpty());
}

}  // namespace util_functor_test
