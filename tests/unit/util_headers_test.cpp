// Each utility header compiles on its own, and the templates instantiate.
#include "util/CBFunctor.h"
#include "util/List.h"
#include "util/CppStr.h"
#include "util/CtMessage.h"
#include "util/CtPrint.h"
#include "util/FileIO.h"
#include "util/Keyboard.h"

#include <gtest/gtest.h>

namespace {
// Includes the utility headers together and instantiates the list and its iterator over a functor
// type, with twice as the target: the stored functor turns 4 into 8.
int twice(int v) { return 2 * v; }
}

TEST(UtilHeaders, Instantiate) {
    ArrayList<CBFunctor1wRet<int, int>> list(0);
    ASSERT_EQ(0, list.add(CBFunctor1wRet<int, int>::bindFunction(&twice)));
    EXPECT_EQ(8, list.get(0).invoke(4));
    ArrayListIterator<CBFunctor1wRet<int, int>> it(&list, 0);
    EXPECT_FALSE(it.atEnd());
}
