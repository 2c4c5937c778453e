// Exit status, firmware error description and the firmware error tables.
#include <gtest/gtest.h>

#include <string>

#include "util/CtPrint.h"
#include "cli/FwErrorTables.h"
#include "cli/PravikManager.h"
#include "ctrl/StatusHolder.h"

namespace dispatch_exit_test {

namespace {

struct FinishCase {
    const char* name;
    // The status the command run answered, or the number of items when count is set.
    int run;
    // The pending firmware word. It counts when its upper half is 0x0201 and its lower half is not
    // zero.
    unsigned int fwWord;
    // Copied to useDriveWording: 1 selects the table that speaks of drives, 0 the one that speaks
    // of disks.
    unsigned char wording;
    bool count;
    const char* out;
    int exit;
};

// A run status of 0 or -1 ignores the pending word. Otherwise a marked word supplies the printed
// code: 0x0201001A gives 0x1a. The description is looked up by the run status, so run 0x70 with
// word 0x02010003 prints "Unknown error" but code 0x03. For the exit status a count above 255
// becomes 255, while other values outside 0 to 255 become 1. Status 256 would otherwise be cut to
// 0 and look like success.
const FinishCase kFinish[] = {
    {"success ignores pending word", 0, 0x0201001A, 0, false, "\nExit Code: 0x00\n", 0},
    {"failure", -1, 0, 0, false, "\nExit Code: 0x01\n", 1},
    {"failure with pending firmware status", -1, 0x0201001A, 0, false, "\nExit Code: 0x01\n", 1},
    {"count", 3, 0, 0, true, "\nExit Code: 0x03\n", 3},
    {"drive-worded description", 26, 0x0201001A, 1, false,
     "\nFW error description: \n  Requested command cannot be completed as maximum supported virtual drives are "
     "already configured.  \n\nExit Code: 0x1a\n",
     0x1A},
    {"disk-worded description", 26, 0x0201001A, 0, false,
     "\nFW error description: \n Requested command cannot be completed as maximum supported virtual disks are "
     "already configured.  \n\nExit Code: 0x1a\n",
     0x1A},
    {"no row for the run status", 0x70, 0x02010003, 0, false,
     "\nFW error description: \n  Unknown error \n\nExit Code: 0x03\n", 3},
    {"word not marked as firmware status", 5, 0x0202001A, 0, false, "\nExit Code: 0x05\n", 5},
    {"marked word with zero status", 5, 0x02010000, 0, false, "\nExit Code: 0x05\n", 5},
    // Values the 8-bit exit status cannot hold are printed in full.
    {"count above 255 is capped", 300, 0, 0, true, "\nExit Code: 0x12c\n", 255},
    {"status 256 is a failure", 256, 0, 0, false, "\nExit Code: 0x100\n", 1},
    {"library status is a failure", 0x800A, 0, 0, false, "\nExit Code: 0x800a\n", 1},
    {"negative status is a failure", -2, 0, 0, false, "\nExit Code: 0xfffffffe\n", 1},
    {"firmware status above 255 is a failure", 0x70, 0x02010100, 0, false,
     "\nFW error description: \n  Unknown error \n\nExit Code: 0x100\n", 1},
};

TEST(DispatchExit, FinishCommandPrintsAndAnswersTheExitStatus) {
    CtPrint* sink = CtPrint::getInstance();
    unsigned char flags = sink->getFlags();
    sink->setFlags(1);  // screen only
    for (const FinishCase& c : kFinish) {
        // Set again for each case, because finishCommand() may leave a word unread, as on success.
        setLastFirmwareStatus(c.fwWord);
        useDriveWording = c.wording;
        testing::internal::CaptureStdout();
        int exit = finishCommand(c.run, c.count);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.out) << c.name;
        EXPECT_EQ(exit, c.exit) << c.name;
    }
    // Called for its side effect: reading the word clears it, so no status is left pending for
    // later tests.
    lastFirmwareStatus();
    useDriveWording = 0;
    sink->setFlags(flags);
}

TEST(DispatchExit, ReadingTheFirmwareWordClearsIt) {
    CtPrint* sink = CtPrint::getInstance();
    unsigned char flags = sink->getFlags();
    sink->setFlags(1);
    setLastFirmwareStatus(0x02010003);
    testing::internal::CaptureStdout();
    // This call uses up the word, whose status is 3. The second call must then answer its own run
    // status, 7. If the word were still pending, it would answer 3 again.
    finishCommand(7, false);
    EXPECT_EQ(finishCommand(7, false), 7);
    testing::internal::GetCapturedStdout();
    sink->setFlags(flags);
}

struct RowCase {
    int code;
    const char* drive;
    const char* disk;
};

// The texts are compared byte by byte, including their uneven spaces, because the two tables
// differ in spacing as well as in wording. Codes 0x5A and 0 have no row in either table and give
// the "Unknown error" text.
const RowCase kRows[] = {
    {0x4E,
     "\n  The physical drive\x92"
     "s security properties are not valid for the requested operation.  \n",
     "\n The physical disk\x92"
     "s security properties are not valid for the requested operation.  \n"},
    {0x29, "\n    \n", "\n   \n"},
    {0x34, "\n    \n", "\n  \n"},
    {0x53, "\n   \n", "\n    \n"},
    {0x2D, "\n  The requested operation could not be completed as device is busy or unexpected error occurred.   \n",
     "\n The requested operation could not be completed as device is busy or unexpected error occurred.  \n"},
    {0x0A,
     "\n  Unable to add a physical drive to the drive group, as a physical drive exists in the specified position "
     "in the drive group.  \n",
     "\n Unable to add a physical disk to the disk group, as a physical disk exists in the specified position in "
     "the disk group.  \n"},
    {0x48, "\n  Security key is not valid, authentication failed.  \n",
     "\n Passphrase is not valid, authentication failed.  \n"},
    {0xFF, "\n  Invalid error status.  \n", "\n Invalid error status.  \n"},
    {0x60, "\n  IO metrics are not being collected. \n ", "\n  IO metrics are not being collected. \n "},
    {0x68, "\n Flash image is not supported \n", "\n Flash image is not supported \n"},
    {0x5A, "\n  Unknown error \n", "\n  Unknown error \n"},
    {0, "\n  Unknown error \n", "\n  Unknown error \n"},
};

TEST(DispatchExit, FirmwareErrorTableRows) {
    for (const RowCase& r : kRows) {
        // The second argument selects the table: true for drive wording, false for disk wording.
        EXPECT_STREQ(fwErrorText(r.code, true), r.drive) << std::hex << r.code;
        EXPECT_STREQ(fwErrorText(r.code, false), r.disk) << std::hex << r.code;
    }
}

TEST(DispatchExit, BothTablesShareCodesAndSearchOrder) {
    for (unsigned i = 0; i < kFwErrorTableRows; ++i) {
        // Rows 0 to 0x57 hold codes 1 to 0x58. Row 0x58 holds 0xFF and row 0x59 holds 0x59. From
        // row 0x5A the codes continue at 0x5F, so row 0x5B holds 0x60. Codes 0x5A to 0x5E have no
        // row.
        int expected = i < 0x58 ? int(i + 1) : i == 0x58 ? 0xFF : i == 0x59 ? 0x59 : int(0x5F + (i - 0x5A));
        // Checking both tables at the same index keeps them parallel, so a row added to one of
        // them needs its counterpart in the other.
        EXPECT_EQ(g_fwErrorTableDrive[i].code, expected) << i;
        EXPECT_EQ(g_fwErrorTableDisk[i].code, expected) << i;
    }
}

}  // namespace

}  // namespace dispatch_exit_test
