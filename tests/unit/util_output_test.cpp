// Output sink with paging and output log, message catalogue prints, error table.
#include "util/CtMessage.h"
#include "util/CtPrint.h"
#include "util/ErrorStrings.h"
#include "util/FileIO.h"
#include "util/MsgTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "tests/unit/util_child.h"

namespace util_output_test {

namespace {

// Checks what reaches the screen and the output log through the shared print sink, and the message
// and error texts printed through it. Tests that change the sink or capture its output run a
// lambda in a child working in a temporary folder, so settings do not carry over between cases.
// The parent then compares the captured output with the log file left in that folder. Lookups and
// prints to a file handle are also checked directly in the test process.
const char kPrompt[] = "Press any key to continue\n";

// Sets the number of lines shown before the sink prompts for a key. The cases that pass 0 expect
// no prompt.
void setPage(unsigned char lines) { CtPrint::getInstance()->setPageLines(lines); }

}  // namespace

// The prompt must be on the pipe before the key is read, and the key must
// release the rest of the text.
TEST(UtilOutput, PagingShowsThePromptBeforeWaitingForAKey) {
    // Uses the child object directly rather than the one-call helper, because the key may be sent
    // only after the prompt has been seen.
    UtilTempDir dir;
    UtilChild child(dir.path(), [] {
        setPage(2);
        printString("one\ntwo\nthree\n");
        return CtPrint::getInstance()->getLineCount();
    });
    // If the prompt were still in the child's buffer while it waited for a key, it would not
    // arrive here, since the key is sent only afterwards.
    EXPECT_EQ(std::string("one\ntwo\n") + kPrompt, child.readUntil(kPrompt));
    child.send("x");
    child.closeInput();
    std::string rest;
    EXPECT_EQ(1, child.finish(&rest));
    EXPECT_EQ("three\n", rest);
    EXPECT_EQ("one\ntwo\nthree\n", dir.read("Corvsas.log"));  // one piece, no prompt
}

// Flag value 1 is the screen and 2 the log; 3 is both. Lines are counted by newlines across calls,
// so "a", "b\nc", "\nd" fills a page of 2 inside the third text. The prompt follows the newline
// that fills the page even when no text is left, so three lines with a page of 1 give three
// prompts. End of input counts as a key.
TEST(UtilOutput, PagingCases) {
    struct Case {
        const char* name;
        unsigned char flags;
        unsigned char page;
        std::vector<const char*> texts;
        const char* input;
        std::string screen;
        std::string log;
    } cases[] = {
        {"separate texts page like one",
         3,
         2,
         {"one\n", "two\n", "three\n"},
         "k",
         std::string("one\ntwo\n") + kPrompt + "three\n",
         "one\ntwo\nthree\n"},
        {"no newline never prompts", 3, 2, {"a", "b", "c", "d"}, "", "abcd", "abcd"},
        {"page filled across texts",
         3,
         2,
         {"a", "b\nc", "\nd"},
         "k",
         std::string("ab\nc\n") + kPrompt + "d",
         "ab\nc\nd"},
        {"input at end just continues",
         3,
         1,
         {"1\n2\n3\n"},
         "",
         std::string("1\n") + kPrompt + "2\n" + kPrompt + "3\n" + kPrompt,
         "1\n2\n3\n"},
        {"screen off: log only, no prompt", 2, 1, {"1\n2\n"}, "", "", "1\n2\n"},
        {"log off", 1, 0, {"x\n"}, "", "x\n", ""},
        {"percent written unchanged", 3, 0, {"100%s %d%%\n"}, "", "100%s %d%%\n", "100%s %d%%\n"},
    };
    for (const auto& c : cases) {
        UtilTempDir dir;
        std::string out = runUtilChild(dir.path(), c.input, [&c] {
            // Flags and page size are set before the first print, so they hold for the whole text
            // of the case.
            CtPrint::getInstance()->setFlags(c.flags);
            setPage(c.page);
            for (const char* t : c.texts) {
                printString(t);
            }
            return 0;
        });
        EXPECT_EQ(c.screen, out) << c.name;
        // The log holds the plain text without prompts, whatever the paging did on the screen.
        EXPECT_EQ(c.log, dir.read("Corvsas.log")) << c.name;
    }
}

TEST(UtilOutput, OutputLogNameAndUnopenableLog) {
    UtilTempDir dir;
    std::string out = runUtilChild(dir.path(), "", [] {
        CtPrint* sink = CtPrint::getInstance();
        // A wrong default ends the child before any print, so it shows up as missing output in the
        // comparison below.
        if (strcmp(sink->getLogFileName().c_str(), "Corvsas.log") != 0 || sink->getFlags() != 3) {
            return 1;
        }
        sink->setLogFileName("other.log");
        printString("a\n");
        // The folder does not exist, so the log cannot be opened; the text must still reach the
        // screen.
        sink->setLogFileName("missing/dir/x.log");
        printString("b\n");
        return 0;
    });
    EXPECT_EQ("a\nb\n", out);
    EXPECT_EQ("a\n", dir.read("other.log"));
    // The name was changed before the first print, so the default log must not appear: the file is
    // not created just by getting the sink.
    EXPECT_FALSE(dir.exists("Corvsas.log"));
}

// The log is kept open between prints: one that could not be opened is tried
// again at the next print, and a forked child opens the name in its own folder.
TEST(UtilOutput, OutputLogRetriedAfterFailureAndOpenedAgainInAChild) {
    UtilTempDir dir;
    int status = -1;
    std::string out = runUtilChild(
        dir.path(), "",
        [] {
            printString("a\n");
            CtPrint* sink = CtPrint::getInstance();
            sink->setLogFileName("later/x.log");
            // The open fails here, so "b" reaches the screen only. It is not written later, when
            // the log can be opened.
            printString("b\n");
            if (mkdir("later", 0755) != 0) {
                return 1;
            }
            // The name has not been set again: this print itself must retry the open, which now
            // succeeds.
            printString("c\n");
            // Going back to the first log must append to it, or the "a" written earlier would be
            // lost.
            sink->setLogFileName("Corvsas.log");
            printString("d\n");
            // Text still buffered at the fork would be copied into the child and printed twice.
            fflush(stdout);
            pid_t pid = fork();
            if (pid == 0) {
                // The relative log name must now lead to sub/Corvsas.log. A child that kept using
                // the inherited open log would write "e" into the parent's file.
                int rc = mkdir("sub", 0755) == 0 && chdir("sub") == 0 ? (printString("e\n"), 0) : 1;
                // _exit does not flush stdio buffers, so without this "e" could be missing from
                // the screen.
                fflush(stdout);
                _exit(rc);
            }
            int statusInner = -1;
            waitpid(pid, &statusInner, 0);
            // The child's chdir does not affect the parent, whose log goes on in the first folder.
            printString("f\n");
            // An inner child that did not exit normally gives 2, distinct from its own failure
            // code 1.
            return WIFEXITED(statusInner) ? WEXITSTATUS(statusInner) : 2;
        },
        &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ("a\nb\nc\nd\ne\nf\n", out);
    EXPECT_EQ("a\nd\nf\n", dir.read("Corvsas.log"));
    EXPECT_EQ("c\n", dir.read("later/x.log"));
    EXPECT_EQ("e\n", dir.read("sub/Corvsas.log"));
}

TEST(UtilMessage, PrintsCatalogueTextsByCode) {
    struct Case {
        const char* name;
        std::function<void()> print;
        std::string want;
    } cases[] = {
        {"ready text with percent", [] { printMessage(0x1, "50% %s %d"); }, "50% %s %d"},
        {"exit-code line", [] { printMessage(0x80002, 1); }, "\nExit Code: 0x01\n"},
        {"carriage returns kept", [] { printMessage(0x16); }, "\n\r    Press <ESC> key to quit...\n\r"},
        {"scanner error padding", [] { printMessage(0x10001, "-foo"); },
         "\rInvalid input at or near token -foo                                           \n"},
        {"no final newline", [] { printMessage(0x33, "ab"); }, "ab             "},
        {"long long conversion", [] { printMessage(0x6, 0x1234ULL); }, "0000000000001234 "},
        {"unknown code prints nothing", [] { printMessage(0x0C); }, ""},
        {"dynamic cast line", [] { printMessage(0x11, 3, "LdPropPo"); },
         "Adapter #3: Dynamic cast failed on LdPropPo.\n"},
    };
    // Texts passed as arguments come out unchanged, percent signs included. Padding, carriage
    // returns and a missing final newline are part of the catalogue text, so the comparison is
    // exact.
    for (const auto& c : cases) {
        UtilTempDir dir;
        std::string out = runUtilChild(dir.path(), "", [&c] {
            c.print();
            return CtPrint::getInstance()->getLineCount();
        });
        EXPECT_EQ(c.want, out) << c.name;
    }
}

TEST(UtilMessage, CatalogueEntriesAndEndMarker) {
    // The end marker is itself counted in g_messageTableCount, so the last index holds it and not
    // a real message.
    const MessageEntry& last = g_messageTable[g_messageTableCount - 1];
    EXPECT_EQ(0xFFFFFFFFu, last.code);
    EXPECT_STREQ("Last Message String.", messageFormat(last));
    struct {
        MessageCode code;
        const char* text;
    } cases[] = {
        {0x0, "Application Completed Successfully.\n"},
        {0x17, "Vendor ID: 0x%0.4X, Device ID: 0x%0.4X\n\n"},
        {0x20004, "Invalid tokenId %d - max allowed is %d\n"},
        {0x80001, "Failed to parse command. Use -h option for usage.\n"},
        {0x37218, "Adapter %d: Real Time Scheduling is not supported.\n"},
        {0x8, ""},
        {0x90000, ""},
    };
    for (const auto& c : cases) {
        CtMessage m(c.code);
        // The lookup returns the raw format with its conversions unfilled. A code without text
        // gives an empty string.
        EXPECT_STREQ(c.text, m.lookup().c_str()) << std::hex << c.code;
    }
}

TEST(UtilMessage, LongResultsAreCut) {
    std::string big(3000, 'x');
    UtilTempDir dir;
    std::string out = runUtilChild(dir.path(), "", [&big] {
        printMessage(0x1, big.c_str());
        FileIO* fs = FileIO::getInstance();
        FileHandle* f = fs->open("msg.txt", "w");
        int rc = fprintMessage(f, 0x1, big.c_str());
        fs->close(f);
        return rc;
    });
    // Screen and file have different limits: 2047 and 1023 characters, each one below a power of
    // two, which leaves room for a terminator.
    EXPECT_EQ(std::string(2047, 'x'), out);
    EXPECT_EQ(std::string(1023, 'x'), dir.read("msg.txt"));
}

TEST(UtilMessage, FprintMessage) {
    UtilTempDir dir;
    FileIO* fs = FileIO::getInstance();
    FileHandle* f = fs->open(dir.file("ev.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    // The percent sign is in the argument, not in the format, so it is written as it stands.
    EXPECT_EQ(0, fprintMessage(f, 0x1, "100%d"));
    EXPECT_EQ(0, fprintMessage(f, 0x12, 4));
    EXPECT_EQ(0, fprintMessage(f, 0x0C));  // not in the catalogue: nothing
    // Closed before the file is read back, so that buffered text is in it.
    fs->close(f);
    EXPECT_EQ("100%dAdapter #4\n\n", dir.read("ev.txt"));

    FileHandle* ro = fs->open(dir.file("ev.txt").c_str(), "r");
    ASSERT_NE(nullptr, ro);
    // A failed write is reported as -1, unlike an unknown code, which writes nothing and returns
    // 0.
    EXPECT_EQ(-1, fprintMessage(ro, 0x2));  // write to a read-only stream
    fs->close(ro);
}

TEST(UtilErrorStrings, LookupAndPrintError) {
    struct {
        unsigned short code;
        const char* err;
        const char* app;
        const char* dbg;
    } cases[] = {
        {0x0001, "Fatal error - Pravik invoked with wrong parameters", "", "PKM instance created successfully"},
        {0x0101, "Error - Invalid option %s specified", "", ""},
        {0x0008, "", "", ""},
        {0x0200, "", "", "Fatal error - cannot get Parser Factory Instance"},
        {0x0301, "", "AdpAllInfo option execution completed successfully",
         "Ozm opcode 0x%.8x returned with error code 0x%.8x"},
        {0x0308, "", "", ""},
        {0x0820, "", "", ""},
        {0x0020, "", "", ""},
    };
    // The three tables use the same code numbers for different texts, so each code is looked up in
    // all of them. 0x0301 has an application text and another debug text but no error text.
    for (const auto& c : cases) {
        EXPECT_STREQ(c.err, PravikErrorStrings::lookup(c.code).c_str()) << std::hex << c.code;
        EXPECT_STREQ(c.app, CtAppLogDebugStrings::getString(c.code).c_str()) << std::hex << c.code;
        EXPECT_STREQ(c.dbg, PravikDebugStrings::lookup(c.code).c_str()) << std::hex << c.code;
    }
    UtilTempDir dir;
    std::string out = runUtilChild(dir.path(), "", [] {
        printError(0x0001);
        printError(0x0008);
        printError(0x0101, "-zz");
        return 0;
    });
    // The error texts carry no newline, so they run together; the code without a text adds nothing
    // between them.
    EXPECT_EQ("Fatal error - Pravik invoked with wrong parametersError - Invalid option -zz specified", out);
}

}  // namespace util_output_test
