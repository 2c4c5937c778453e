// File system object, keyboard and allocation failure.
#include "util/CppStr.h"
#include "util/FileIO.h"
#include "util/Keyboard.h"
#include "util/List.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "tests/unit/util_child.h"

namespace util_fileio_test {

// Huge requests must fail cleanly under the sanitizers too.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

// Takes one file through writing, seeking, reading, renaming and removal; each step relies on the
// position and contents left by the one before.
TEST(UtilFileIO, OperationsOverStandardIO) {
    UtilTempDir dir;
    FileIO* fs = FileIO::getInstance();
    EXPECT_EQ(fs, FileIO::getInstance());
    EXPECT_EQ(nullptr, fs->open(dir.file("none/x.txt").c_str(), "w"));
    EXPECT_EQ(nullptr, fs->open(dir.file("absent.txt").c_str(), "r"));

    FileHandle* f = fs->open(dir.file("a.txt").c_str(), "w+");
    ASSERT_NE(nullptr, f);
    // "line " is 5 characters and the number 6, so 11 are written; the 3 bytes that follow make
    // the 14 found at the end.
    EXPECT_EQ(11, fs->printf(f, "%s %d", "line", 123456));
    EXPECT_EQ(3u, fs->write("\nxy", 1, 3, f));
    EXPECT_EQ(0, fs->seek(f, 0, FileIO::SeekBegin));
    EXPECT_EQ(0L, fs->tell(f));
    char buf[32];
    EXPECT_EQ(buf, fs->gets(buf, sizeof buf, f));
    EXPECT_STREQ("line 123456\n", buf);
    EXPECT_EQ(0, fs->seek(f, 0, FileIO::SeekEnd));
    EXPECT_EQ(14L, fs->tell(f));
    // Offset 5 is just past "line ", so scanf starts at the digits.
    EXPECT_EQ(0, fs->seek(f, 5, 0));
    int n = 0;
    EXPECT_EQ(1, fs->scanf(f, "%d", &n));
    EXPECT_EQ(123456, n);
    EXPECT_EQ(0, fs->seek(f, -2, 2));
    // Asks for 32 bytes with 2 left: the short read sets end-of-file but is no error.
    EXPECT_EQ(2u, fs->read(buf, 1, sizeof buf, f));
    EXPECT_NE(0, fs->eof(f));
    EXPECT_EQ(0, fs->error(f));
    EXPECT_EQ(0, fs->close(f));

    EXPECT_EQ(0, fs->rename(dir.file("a.txt").c_str(), dir.file("b.txt").c_str()));
    EXPECT_EQ("line 123456\nxy", dir.read("b.txt"));
    EXPECT_EQ(0, fs->remove(dir.file("b.txt").c_str()));
    EXPECT_NE(0, fs->remove(dir.file("b.txt").c_str()));
}

TEST(UtilKeyboard, ReadsOneByteFromAPipeAndEofAtTheEnd) {
    UtilTempDir dir;
    int status = 0;
    std::string out = runUtilChild(
        dir.path(), "ab",
        [] {
            Keyboard* k = Keyboard::getInstance();
            int a = k->getKey();
            int b = k->getKey();
            // The parent sent two bytes and closed its end of the pipe, so the third call meets
            // end of input and gives -1.
            int end = k->getKey();
            printf("%c%c%d", a, b, end);
            return 0;
        },
        &status);
    EXPECT_EQ("ab-1", out);
}

TEST(UtilAllocation, FailureReportsAndReturnsNullToCheckingCallers) {
    UtilTempDir dir;
    std::string out = runUtilChild(dir.path(), "", [] {
        // Volatile hides the size from the compiler, so the oversized request is really made at
        // run time.
        volatile size_t huge = SIZE_MAX / 4;
        static char* volatile a;  // kept, so the new-expression is not elided
        a = new (std::nothrow) char[huge];
        void* b = ::operator new(huge, std::nothrow);
        return a == nullptr && b == nullptr ? 0 : 1;
    });
    // One message for each request: the nothrow forms report the failure too before they give
    // null.
    EXPECT_EQ("!!! SYSTEM IS OUT OF MEMORY !!!\n!!! SYSTEM IS OUT OF MEMORY !!!\n", out);
}

TEST(UtilAllocation, PlainNewNeverHandsOutNull) {
    UtilTempDir dir;
    int status = 0;
    std::string out = runUtilChild(
        dir.path(), "",
        [] {
            volatile size_t huge = SIZE_MAX / 4;
            static void* volatile keep;  // the allocation must not be optimised away
            keep = ::operator new(huge);
            return keep == nullptr ? 2 : 3;  // never reached
        },
        &status);
    EXPECT_EQ("!!! SYSTEM IS OUT OF MEMORY !!!\n", out);
    // UtilChild::finish gives -1 when the child did not exit normally, which tells being ended by
    // a signal from the return codes 2 and 3.
    EXPECT_EQ(-1, status);  // stopped, not returned
}

}  // namespace util_fileio_test
