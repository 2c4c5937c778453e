// The package file copier, the agent program path, the program probe and the
// Windows path spelling of the Linux file back end.
#include "seqrun/PackageFileCopier.h"
#include "seqrun/Seqrun.h"
#include "tests/e2e/harness.h"
#include "platform/fs.h"
#include "platform/linux/hostpath.h"
#include "platform/winerr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace copier_platform_test {

namespace {

// Both tags are ten bytes long and stand at the end of a tagged file, after the transformed body.
const std::string kTag1 = "<TARNXPK1>";
// The explicit length is needed because the fifth byte is zero: built from the bare literal, the
// string would stop after four bytes.
const std::string kTag2("\x9C\x01\xE4\x7F\x00\xB3\x5A\xC8\x12\xF6", 10);

// Type 2 written out independently: bits reversed, then XOR 0xA5.
unsigned char type2(unsigned char b) {
    // For 0x01 the loop moves bit 0 to bit 7, giving 0x80, and the XOR makes it 0x25.
    unsigned char r = 0;
    for (int i = 0; i < 8; i++) r |= ((b >> i) & 1) << (7 - i);
    return r ^ 0xA5;
}

// Runs each source through the copier over an existing destination, then checks the result code,
// the bytes written and that the source is untouched. The expected type 2 bytes come from the
// local type2, so the copier is not measured against itself.
TEST(SeqrunCopier, CopiesUntagsAndTags) {
    TempDir d;
    std::string plain = "plain text\nwithout tag\n";
    // The length keeps the zero byte and the 0xFF after it, so the copy is shown to handle binary
    // data and not just text.
    const std::string body2("ab\x00\xff", 4);
    std::string tagged2;
    for (unsigned char c : body2) tagged2.push_back(static_cast<char>(type2(c)));
    // A tag on the source decides before the mode does: a tagged source is untagged even in mode
    // 1. Type 1 swaps the two halves of a byte, so 0x12 0xA0 becomes 0x21 0x0A. A source holding
    // just a tag gives 10 and leaves the destination empty, while an empty or three-byte source is
    // copied as it is with result 0.
    struct Case {
        const char* name;
        std::string source;
        int mode;
        int result;
        std::string destination;
    } cases[] = {
        {"plain copy", plain, 0, 0, plain},
        {"tag 1 untagged", std::string("\x12\xA0", 2) + kTag1, 0, 0, "\x21\x0A"},
        {"tag 2 untagged", tagged2 + kTag2, 0, 0, body2},
        {"tag only", kTag1, 0, 10, ""},
        {"shorter than a tag", "abc", 0, 0, "abc"},
        {"empty", "", 0, 0, ""},
        {"mode 1 tags", std::string("\x12\xA0", 2), 1, 0, std::string("\x21\x0A", 2) + kTag1},
        {"mode 2 tags", body2, 2, 0, tagged2 + kTag2},
        {"mode 1 on tagged source untags", std::string("\x12\xA0", 2) + kTag1, 1, 0, "\x21\x0A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.write("src", c.source);
        // These 28 bytes outlast the longest expected result, 23 bytes, so a destination that was
        // not cut to its new length would show the old tail.
        d.write("dst", "old contents that are longer");
        PackageFileCopier copier;
        EXPECT_EQ(copier.copy(d.file("src").c_str(), d.file("dst").c_str(), c.mode), c.result);
        EXPECT_EQ(d.read("dst"), c.destination);
        EXPECT_EQ(d.read("src"), c.source);
    }
}

TEST(SeqrunCopier, Refusals) {
    TempDir d;
    d.write("src", "data");
    PackageFileCopier copier;
    // Modes 0, 1 and 2 are the ones used above; 3 is refused before a destination is created.
    EXPECT_EQ(copier.copy(d.file("src").c_str(), d.file("dst").c_str(), 3), 10);
    EXPECT_FALSE(d.exists("dst"));
    EXPECT_EQ(copier.copy(d.file("missing").c_str(), d.file("dst").c_str(), 0), 5);
    EXPECT_FALSE(d.exists("dst"));
    EXPECT_EQ(copier.copy("", d.file("dst").c_str(), 0), 15);
    EXPECT_EQ(copier.copy(d.file("src").c_str(), "", 0), 16);
    // A destination in a folder that does not exist gives the same code as a missing source,
    // whereas an empty source or destination name has a code of its own.
    EXPECT_EQ(copier.copy(d.file("src").c_str(), d.file("nofolder/dst").c_str(), 0), 5);
}

TEST(SeqrunCopier, TransformsAreTheirOwnInverse) {
    for (int type = 1; type <= 2; type++)
        for (int b = 0; b < 256; b++) {
            unsigned char c = static_cast<unsigned char>(b);
            // Type 2 undoes itself because 0xA5 reads the same with its bits reversed: the second
            // pass turns the order back and cancels the XOR.
            EXPECT_EQ(PackageFileCopier::transformByte(PackageFileCopier::transformByte(c, type), type), c);
        }
    // The round trip alone would also pass for a wrong transform that is its own inverse, so two
    // values are compared with type2. 0x3C is unchanged by the reversal and shows the XOR alone,
    // giving 0x99.
    EXPECT_EQ(PackageFileCopier::transformByte(0x01, 2), type2(0x01));
    EXPECT_EQ(PackageFileCopier::transformByte(0x3C, 2), type2(0x3C));
}

// Paths are resolved under TARNIX_WINROOT; set for these tests only.
class WinRoot : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = getenv("TARNIX_WINROOT");
        // Copied at once, since setenv may invalidate the pointer getenv returned. hadOld_ keeps a
        // variable that was set but empty apart from one that was not set, so that TearDown can
        // restore either state.
        saved_ = old ? old : "";
        hadOld_ = old != nullptr;
        setenv("TARNIX_WINROOT", root_.path().c_str(), 1);
        // Parents come before children, as mkdir makes one level at a time. The mixed case of
        // these names is what the spelling test looks for.
        mkdir(root_.file("C").c_str(), 0755);
        mkdir(root_.file("C/Program Files").c_str(), 0755);
        mkdir(root_.file("C/Program Files/Kelvor").c_str(), 0755);
        root_.write("C/Program Files/Kelvor/kelvsvc.exe", "x");
        mkdir(root_.file("C/Tools").c_str(), 0755);
        root_.write("C/Tools/agent.exe", "x");
    }
    void TearDown() override {
        if (hadOld_) setenv("TARNIX_WINROOT", saved_.c_str(), 1);
        else unsetenv("TARNIX_WINROOT");
    }
    TempDir root_;
    std::string saved_;
    bool hadOld_ = false;
};

// Parts that exist take their spelling on disk, whatever the case asked for; new.exe does not
// exist and keeps the spelling given. A drive without a backslash is resolved from the drive's top
// folder. Without a drive the root is not put in front, and just the backslashes change.
TEST_F(WinRoot, HostPathSpelling) {
    struct Case {
        const char* win;
        std::string host;
    } cases[] = {
        {"C:\\Program Files\\Kelvor\\kelvsvc.exe", root_.path() + "/C/Program Files/Kelvor/kelvsvc.exe"},
        {"c:\\PROGRAM FILES\\kelvor\\KELVSVC.EXE", root_.path() + "/C/Program Files/Kelvor/kelvsvc.exe"},
        {"c:\\tools\\new.exe", root_.path() + "/C/Tools/new.exe"},
        {"C:tools", root_.path() + "/C/Tools"},
        {"sub\\file", "sub/file"},
        {"/abs/path", "/abs/path"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::hostPath(c.win), c.host) << c.win;
}

// Quotes stripped and arguments dropped, as Windows reads a service's command.
TEST_F(WinRoot, AgentProgramPath) {
    // An unquoted path with a blank in a folder name is still found whole, and a program named
    // without its extension comes back with .exe added. A program that does not exist is no error:
    // its arguments are dropped all the same.
    struct Case {
        const char* config;
        const char* program;
    } cases[] = {
        {"\"C:\\Program Files\\Kelvor\\kelvsvc.exe\" -service", "C:\\Program Files\\Kelvor\\kelvsvc.exe"},
        {"\"C:\\Program Files\\Kelvor\\kelvsvc.exe\"", "C:\\Program Files\\Kelvor\\kelvsvc.exe"},
        {"C:\\Tools\\agent.exe -run now", "C:\\Tools\\agent.exe"},
        {"C:\\Tools\\agent -run", "C:\\Tools\\agent.exe"},
        {"C:\\Program Files\\Kelvor\\kelvsvc.exe -x", "C:\\Program Files\\Kelvor\\kelvsvc.exe"},
        {"C:\\Tools\\agent.exe", "C:\\Tools\\agent.exe"},
        {"C:\\Missing\\prog.exe -x", "C:\\Missing\\prog.exe"},
    };
    for (const Case& c : cases) {
        char out[512];
        // Stops the test on failure, because out is not initialized and must not be compared then.
        ASSERT_EQ(agentProgramPath(c.config, out, sizeof out), 0) << c.config;
        EXPECT_STREQ(out, c.program) << c.config;
    }
    // The path needs 19 bytes with its terminator, so eight must give an error and not a shortened
    // path.
    char small[8];
    EXPECT_NE(agentProgramPath("\"C:\\Tools\\agent.exe\"", small, sizeof small), 0);
}

// A result of 1 means the program was found, with or without its .exe. The names without a folder
// are looked up on the host itself, so these cases need sh to be installed there.
TEST_F(WinRoot, ProbeCommand) {
    struct Case {
        const char* command;
        int result;
    } cases[] = {
        {"\"C:\\Program Files\\Kelvor\\kelvsvc.exe\" -x", 1},  // a quoted program keeps its blanks
        {"\"C:\\Program Files\\Kelvor\\kelvsvc\" -x", 1},
        {"C:\\Tools\\agent.exe arg", 1},
        {"C:\\Tools\\agent -x", 1},
        {"C:\\Tools\\none.exe", RC_NOT_FOUND},
        {"\"C:\\Program Files\\none.exe\"", RC_NOT_FOUND},
        {"sh -c true", 1},
        {"\"sh\" -c true", 1},  // a quoted program without a folder, searched without its quotes
        {"\"surely-not-a-program-here\"", RC_NOT_FOUND},
        {"surely-not-a-program-here", RC_NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(probeCommand(c.command), c.result) << c.command;
}

// A copy's stream says why it cannot be opened: no folder, no source, no
// regular file where the copy goes.
TEST(SeqrunMapping, CopyStreamRefusalsSayWhy) {
    TempDir d;
    d.write("src", "x");
    // The pipe must exist, or the last case would name an ordinary new file and not be refused.
    ASSERT_EQ(mkfifo(d.file("pipe").c_str(), 0600), 0);
    struct Case {
        std::string path, like;
        int err;
    } cases[] = {
        {d.file("none/dst"), d.file("src"), plat::ERR_FILE_NOT_FOUND},
        {d.file("dst"), d.file("none"), plat::ERR_FILE_NOT_FOUND},
        {d.file("pipe"), d.file("src"), plat::ERR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a code left by the one before cannot pass for this one.
        int err = 0;
        EXPECT_EQ(plat::fsOpenStreamLike(c.path.c_str(), "ab", c.like.c_str(), &err), nullptr) << c.path;
        EXPECT_EQ(err, c.err) << c.path;
    }
}

// A commit reaches the file for every range of the view up to its last byte,
// and none beyond it.
TEST(SeqrunMapping, CommitsUpToTheViewsLastByte) {
    // The file has six bytes, so offset plus n may reach 6: an empty range at 6 is accepted, while
    // 5+2 ends at 7 and is refused whole, without writing the byte that would fit. An empty range
    // starting at 7 is refused too.
    struct Case {
        size_t offset, n;
        int rc;
        const char* file;
    } cases[] = {
        {0, 1, 0, "Xbcdef"},
        {5, 1, 0, "abcdeX"},
        {2, 4, 0, "abXXXX"},
        {6, 0, 0, "abcdef"},
        {5, 2, plat::ERR_INVALID_PARAMETER, "abcdef"},
        {7, 0, plat::ERR_INVALID_PARAMETER, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.n));
        TempDir d;
        d.write("f", "abcdef");
        plat::File* f = nullptr;
        ASSERT_EQ(plat::fsOpenExisting(d.file("f").c_str(), plat::SHARE_NONE, &f), 0);
        plat::Mapping* m = nullptr;
        char* view = nullptr;
        size_t size = 0;
        ASSERT_EQ(plat::fsMapWhole(f, &m, &view, &size), 0);
        // The whole view is changed but just a part is committed, so the file shows exactly which
        // bytes the commit carried: 2+4 gives abXXXX.
        memset(view, 'X', size);
        EXPECT_EQ(plat::fsMapCommit(m, c.offset, c.n), c.rc);
        plat::fsUnmap(m);
        plat::fsClose(f);
        // Read after the unmap and the close, so the check also covers that neither of them writes
        // the uncommitted bytes.
        EXPECT_EQ(d.read("f"), c.file);
    }
}

}  // namespace

}  // namespace copier_platform_test
