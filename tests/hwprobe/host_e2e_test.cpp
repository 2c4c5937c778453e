// The host interface: version, alias tables, the system conditions and the
// six executions, run through the host program.
#include "tests/e2e/file_size_limit.h"
#include "tests/hwprobe/hwprobe_fixture.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace host_e2e_test {

// A "+" argument separates calls that one host process runs in turn, so a single run prints the
// version block and then both tables. Each table is also asked for one index past its last name, 8
// for conditions and 6 for executions. There the answer is null and the marker text "untouched" is
// still in place, so adding a condition or an execution means moving this end entry as well.
TEST(HwprobeHost, VersionAndAliasTables) {
    HwprobeRig rig;
    RunResult r = rig.run({"version", "+", "aliases"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "GetDllVersion = 11004\n\nHwprobe version 1.10.4.0\nfnHwprobe = 42\n"
              "condition 0: name [Valid System ?]\n"
              "condition 1: name [Chassis and/or D-Number found ?]\n"
              "condition 2: name [Is KMRP available ?]\n"
              "condition 3: name [Is WinPE OS ?]\n"
              "condition 4: name [Is Win2000 OS ?]\n"
              "condition 5: name [Is W2K8 R2 OS ?]\n"
              "condition 6: name [Is Blade System ?]\n"
              "condition 7: name [Is Virtual Machine]\n"
              "condition 8: null [untouched]\n"
              "execution 0: name [Extract File]\n"
              "execution 1: name [Create wq.arg File]\n"
              "execution 2: name [Extract wq.par File]\n"
              "execution 3: name [Extract rel_note.txt File]\n"
              "execution 4: name [Display String]\n"
              "execution 5: name [Show Help]\n"
              "execution 6: null [untouched]\n");
    // With no debug option given, standard error must stay empty; the debug texts checked
    // elsewhere depend on this default.
    EXPECT_EQ(r.err, "");
}

// Conditions 2 to 5 answer from the installer, the registry and the version.
// An argument the code page cannot hold is refused before anything runs,
// never taken for its look-alike; one it holds is taken.
TEST(HwprobeHost, ArgumentsOutsideTheCodePage) {
    struct Case {
        // Text of a number, spliced into the JSON without quotes so that the state holds a number
        // and not a string.
        const char* page;
        std::vector<std::string> args;
        // Exit code of the host itself: 2 when an argument is refused, 0 when the calls ran. The
        // positions named in the messages count from 1 after the program name, so in "exec 4
        // Ωmega" the text is argument 3.
        int code;
        const char* out;
        const char* err;
    } cases[] = {
        {"1252", {"exec", "4", "Ωmega"}, 2, "", "HwprobeHost: argument 3 holds a character outside the code page\n"},
        {"1252",
         {"-screen", "Ω", "version"},
         2,
         "",
         "HwprobeHost: argument 2 holds a character outside the code page\n"},
        {"1252", {"exec", "4", "café"}, 0, "caféSetExecution_4 = 1\n", ""},
        {"65001", {"exec", "4", "Ωmega"}, 0, "ΩmegaSetExecution_4 = 1\n", ""},
    };
    for (const Case& c : cases) {
        // The inner parentheses matter: they make a std::string first, which the page text can
        // then be joined to. Without them the expression would add two character pointers and not
        // compile.
        SCOPED_TRACE(c.page + (" " + c.args.back()));
        HwprobeRig rig;
        rig.system(std::string(R"({"system": {"codePage": )") + c.page + "}}");
        RunResult r = rig.run(c.args);
        EXPECT_EQ(r.code, c.code);
        // In the refused rows this is empty although one of them also asks for "version", which
        // shows that no call ran. In the accepted rows the displayed text has no newline of its
        // own, so the result line follows it directly, as in "caféSetExecution_4 = 1".
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// Runs conditions 2 to 5 in one process against four simulated systems. In the state, "related"
// maps an upgrade code to the products found under it and "products" maps a product to its
// properties. Condition 2 holds once either code has a product, even when that product has no
// VersionString. The MiniNT key alone turns condition 3 on, version 5.0 turns condition 4 on, and
// 6.1 turns condition 5 on.
TEST(HwprobeHost, SystemConditions) {
    const std::string up1 = "{6B2E51D4-0C77-4A39-9E2F-21D85A4C7E10}", up2 = "{A4F0C3B9-5D18-4E62-8B7A-93C6E2F15D84}";
    const std::string prod = "{11111111-2222-3333-4444-555555555555}";
    struct Case {
        const char* name;
        // A merge patch over the rig's default state, so "{}" keeps version 6.1 and an installer
        // without products.
        std::string system;
        const char* expected;
    } cases[] = {
        {"bare 6.1 system", "{}", "GetCondition_2 = 0\nGetCondition_3 = 0\nGetCondition_4 = 0\nGetCondition_5 = 1\n"},
        {"Windows 2000 in WinPE",
         R"({"system": {"version": "5.0"}, "registry": {"view32": {"HKLM\\SYSTEM\\CurrentControlSet\\Control\\MiniNT": {}}}})",
         "GetCondition_2 = 0\nGetCondition_3 = 1\nGetCondition_4 = 1\nGetCondition_5 = 0\n"},
        {"agents under the second code, version readable",
         R"({"installer": {"related": {")" + up2 + R"(": [")" + prod + R"("]}, "products": {")" + prod +
             R"(": {"VersionString": "7.20"}}}})",
         "GetCondition_2 = 1\nGetCondition_3 = 0\nGetCondition_4 = 0\nGetCondition_5 = 1\n"},
        {"agents installed, version unreadable",
         R"({"installer": {"related": {")" + up1 + R"(": [")" + prod + R"("]}, "products": {")" + prod + R"(": {}}}})",
         "GetCondition_2 = 1\nGetCondition_3 = 0\nGetCondition_4 = 0\nGetCondition_5 = 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, because patches accumulate in the state file and the agents of
        // one case would otherwise still be installed in the next.
        HwprobeRig rig;
        rig.system(c.system);
        RunResult r = rig.run({"cond", "2", "+", "cond", "3", "+", "cond", "4", "+", "cond", "5"});
        EXPECT_EQ(r.out, c.expected);
    }
}

// Follows the three results of the version query: 3 for an empty upgrade code, 1 for a code
// without a product, 0 when the version was read. With "set" a version that was found is also
// published as KMRP_VERSION.
TEST(HwprobeHost, AgentsVersionQuery) {
    const std::string up1 = "{6B2E51D4-0C77-4A39-9E2F-21D85A4C7E10}";
    const std::string prod = "{11111111-2222-3333-4444-555555555555}";
    HwprobeRig rig;
    RunResult r = rig.run({"GetNTWardensVersion", "''", "+", "GetNTWardensVersion", up1, "set"});
    EXPECT_EQ(r.out, "GetNTWardensVersion = 3 \"\"\nGetNTWardensVersion = 1 \"\"\n");
    // Installs the product between the two runs. The second run is a new process that starts from
    // the changed file, so nothing the first one learned can carry over.
    rig.system(R"({"installer": {"related": {")" + up1 + R"(": [")" + prod + R"("]}, "products": {")" + prod +
               R"(": {"VersionString": "7.20"}}}})");
    // "env" has to follow in the same run: the variable is set in the host's own environment and
    // is gone when that process ends.
    r = rig.run({"GetNTWardensVersion", up1, "set", "+", "env", "KMRP_VERSION", "+", "Is_KMRP_available"});
    EXPECT_EQ(r.out, "GetNTWardensVersion = 0 \"7.20\"\nKMRP_VERSION = \"7.20\"\nIs_KMRP_available = 1\n");
}

// Execution 1 copies the variant of the system's bitness over wq.arg; a copy
// that fails is a refusal, so a stale wq.arg is never taken as prepared.
TEST(HwprobeHost, CreateArgumentFile) {
    // The first argument is the package folder, the second the base folder a relative package
    // folder is joined to: ".\files" with "C:\pkg" gives C:\pkg\files. An absolute package folder
    // does without the base, so "C:\other" has no effect in the third case, and the quotes and the
    // tab around the path are dropped.
    struct Case {
        const char* name;
        const char* system;
        // Extra environment for the run. PROCESSOR_ARCHITEW6432 set to AMD64 selects the 64-bit
        // variant although the simulated arch is x86; the rig blanks this variable unless a case
        // sets it, so the machine running the tests cannot influence the choice.
        std::map<std::string, std::string> env;
        const char* first;
        const char* second;
        const char* result;
        const char* wqArg;  // content of C:\pkg\files\wq.arg afterwards
    } cases[] = {
        {"32-bit, relative package folder",
         R"({"system": {"arch": "x86"}})",
         {},
         ".\\files",
         "C:\\pkg",
         "SetExecution_1 = 1\n",
         "x86 lines\n"},
        {"64-bit system",
         R"({"system": {"arch": "amd64"}})",
         {},
         ".\\files",
         "C:\\pkg",
         "SetExecution_1 = 1\n",
         "x64 lines\n"},
        {"32-bit program on 64-bit Windows",
         R"({"system": {"arch": "x86", "wow64": true}})",
         {{"PROCESSOR_ARCHITEW6432", "AMD64"}},
         "\"C:\\pkg\\files\"\t",
         " C:\\other ",
         "SetExecution_1 = 1\n",
         "x64 lines\n"},
        {"empty base folder", "{}", {}, ".\\files", "''", "SetExecution_1 = 0\n", "stale\n"},
        {"missing variant keeps the stale file and refuses",
         "{}",
         {},
         "C:\\pkg\\nothing",
         "C:\\pkg",
         "SetExecution_1 = 0\n",
         "stale\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HwprobeRig rig;
        rig.system(c.system);
        // mkdir makes one level at a time, so C/pkg has to come before its two subfolders.
        mkdir(rig.root().file("C/pkg").c_str(), 0755);
        mkdir(rig.root().file("C/pkg/files").c_str(), 0755);
        mkdir(rig.root().file("C/pkg/nothing").c_str(), 0755);
        rig.root().write("C/pkg/files/X86_wq.arg", "x86 lines\n");
        rig.root().write("C/pkg/files/X64_wq.arg", "x64 lines\n");
        // Both folders start with a stale wq.arg. A successful copy must replace it and a refused
        // one must leave it, so the content read afterwards tells the two apart without relying on
        // the returned number.
        rig.root().write("C/pkg/files/wq.arg", "stale\n");
        // This folder gets no X86_ or X64_ variant, which is what makes the last case fail at the
        // source and not at the target.
        rig.root().write("C/pkg/nothing/wq.arg", "stale\n");
        RunResult r = rig.run({"exec", "1", c.first, c.second}, c.env);
        EXPECT_EQ(r.out, c.result);
        // Picks the folder to inspect from the argument: the one case that names "nothing" is
        // checked there, the others in "files".
        std::string folder = std::string(c.first).find("nothing") != std::string::npos ? "nothing" : "files";
        EXPECT_EQ(rig.root().read("C/pkg/" + folder + "/wq.arg"), c.wqArg);
    }
}

// Runs seven extractions in one process, four that succeed and three that fail for want of a
// source, in an order that also shows a failed call does not stop the ones after it.
TEST(HwprobeHost, ExtractFiles) {
    HwprobeRig rig;
    mkdir(rig.root().file("C/pkg").c_str(), 0755);
    // Two files fit the pattern. The one that sorts second is written first, so creation order
    // would give the wrong answer, and the one that sorts first is in capitals, so the match must
    // ignore case.
    rig.root().write("C/pkg/B#wq.par", "second\n");
    rig.root().write("C/pkg/A#WQ.PAR", "first\n");
    rig.root().write("C/pkg/rel_note.txt", "notes\n");
    // A line of 300 characters and a last line without a newline: a copy made line by line through
    // a short buffer, or one that ends each line itself, would change this file.
    std::string longLine(300, 'z');
    rig.root().write("C/pkg/src.txt", "one\n" + longLine + "\nlast");
    // A placeholder such as <TargetParFilePath> or an empty target leaves the name to the program,
    // which then writes wq.par or rel_note.txt into the working folder; a real path such as
    // C:\out.par is used as given. The last three calls name a missing folder, a missing file and
    // an empty source.
    RunResult r = rig.run({"exec",
                           "2",
                           "C:\\pkg",
                           "<TargetParFilePath>",
                           "+",
                           "exec",
                           "3",
                           "C:\\pkg",
                           "''",
                           "+",
                           "exec",
                           "2",
                           "C:\\pkg",
                           "C:\\out.par",
                           "+",
                           "exec",
                           "0",
                           "C:\\pkg\\src.txt",
                           "C:\\copy.txt",
                           "+",
                           "exec",
                           "2",
                           "C:\\empty",
                           "-",
                           "+",
                           "exec",
                           "0",
                           "C:\\missing",
                           "C:\\x",
                           "+",
                           "exec",
                           "2",
                           "''",
                           "-"});
    EXPECT_EQ(r.out,
              "SetExecution_2 = 1\nSetExecution_3 = 1\nSetExecution_2 = 1\nSetExecution_0 = 1\n"
              "SetExecution_2 = 0\nSetExecution_0 = 0\nSetExecution_2 = 0\n");
    EXPECT_EQ(rig.root().read("work/wq.par"), "first\n");  // the first match in name order
    EXPECT_EQ(rig.root().read("work/rel_note.txt"), "notes\n");
    EXPECT_EQ(rig.root().read("C/out.par"), "first\n");
    EXPECT_EQ(rig.root().read("C/copy.txt"), "one\n" + longLine + "\nlast");
    // A refused copy must not leave an empty target behind, since a later step could take it for
    // an extracted file.
    EXPECT_FALSE(rig.root().exists("C/x"));
}

// Extract File copies the bytes as they are, zero bytes among them (a UTF-16 text),
// and its copy takes no permission the source lacks (none to run it, none for others
// where the source gives them none, none to write it where the source may only be
// read, over an older copy too).
TEST(HwprobeHost, ExtractFileKeepsEveryByteAndTheSourcesPermissions) {
    // Four copies in one run: a binary-looking text, a file private to its owner and group, and a
    // read-only file copied once over an older target and once to a new name.
    HwprobeRig rig;
    mkdir(rig.root().file("C/pkg").c_str(), 0755);
    // "Release notes\r\nVersion 2\r\n" in UTF-16 with its byte-order mark: 54 bytes.
    std::string notes16 = "\xff\xfe";
    // Each ASCII character becomes its byte followed by a zero byte, which is little-endian
    // UTF-16. The zero is added as a character because a "\0" literal would append nothing.
    for (char c : std::string("Release notes\r\nVersion 2\r\n")) notes16 += std::string(1, c) + '\0';
    // 26 characters at two bytes each plus the two bytes of the mark give 54. The check guards the
    // test data itself: had the zeros been lost, the comparison below would prove nothing about
    // them.
    ASSERT_EQ(notes16.size(), 54u);
    rig.root().write("C/pkg/notes16.txt", notes16);
    rig.root().write("C/pkg/private.txt", "owner only\n");
    ASSERT_EQ(chmod(rig.root().file("C/pkg/private.txt").c_str(), 0640), 0);
    rig.root().write("C/pkg/readonly.txt", "read only\n");
    ASSERT_EQ(chmod(rig.root().file("C/pkg/readonly.txt").c_str(), 0444), 0);
    // The older target is writable, mode 0644, so that a copy which merely refilled it would keep
    // the write bit and fail the 0444 check.
    rig.root().write("C/readonly.txt", "older\n");
    ASSERT_EQ(chmod(rig.root().file("C/readonly.txt").c_str(), 0644), 0);
    RunResult r = rig.run({"exec", "0", "C:\\pkg\\notes16.txt", "C:\\out16.txt", "+", "exec", "0",
                           "C:\\pkg\\private.txt", "C:\\private.txt", "+", "exec", "0", "C:\\pkg\\readonly.txt",
                           "C:\\readonly.txt", "+", "exec", "0", "C:\\pkg\\readonly.txt", "C:\\readonly2.txt"});
    EXPECT_EQ(r.out, "SetExecution_0 = 1\nSetExecution_0 = 1\nSetExecution_0 = 1\nSetExecution_0 = 1\n");
    for (const char* copy : {"C/readonly.txt", "C/readonly2.txt"}) {
        struct stat ro;
        ASSERT_EQ(stat(rig.root().file(copy).c_str(), &ro), 0) << copy;
        // The mask 0777 drops the file type bits that st_mode also carries.
        EXPECT_EQ(ro.st_mode & 0777, 0444u) << copy;
        EXPECT_EQ(rig.root().read(copy), "read only\n") << copy;
    }
    // Compared with == inside EXPECT_TRUE so that a failure prints the size and not a dump full of
    // zero bytes.
    EXPECT_TRUE(rig.root().read("C/out16.txt") == notes16) << rig.root().read("C/out16.txt").size() << " bytes";
    struct stat st;
    ASSERT_EQ(stat(rig.root().file("C/private.txt").c_str(), &st), 0);
    // Clearing the group and other write bits (022) from 0640 removes nothing, so the expected
    // mode is exactly 0640: the group can still read and others get no access.
    EXPECT_EQ(st.st_mode & 0777, 0640u & ~022u);
    ASSERT_EQ(stat(rig.root().file("C/out16.txt").c_str(), &st), 0);
    // For an ordinary source the copy may carry no execute bit, whether for owner, group or
    // others.
    EXPECT_EQ(st.st_mode & 0111, 0u);
}

// An Extract File whose copy cannot be written whole (a full disk, found when
// the copy is closed) is refused and leaves the older target as it was.
TEST(HwprobeHost, ExtractFileThatCannotBeWrittenWholeKeepsTheOlderTarget) {
    HwprobeRig rig;
    mkdir(rig.root().file("C/pkg").c_str(), 0755);
    // 200 bytes against the limit of 100 set below, so the copy cannot be completed, while the
    // older target of 6 bytes is well within it.
    rig.root().write("C/pkg/notes.txt", std::string(200, 'n'));
    rig.root().write("C/notes.txt", "older\n");
    // Declared outside the block because the result is needed after the limit has ended.
    RunResult r;
    {
        // The limit lasts as long as this object, so the block keeps it to the run and the checks
        // afterwards work without it.
        FileSizeLimit room(100);
        r = rig.run({"exec", "0", "C:\\pkg\\notes.txt", "C:\\notes.txt"});
    }
    EXPECT_EQ(r.out, "SetExecution_0 = 0\n");
    EXPECT_EQ(rig.root().read("C/notes.txt"), "older\n");
    // The top of the root must hold just what the rig put there, so a partly written helper file
    // left at that level would show up here.
    EXPECT_EQ(rig.root().names(), (std::vector<std::string>{"C", "bin", "winsim.json", "work"}));
}

// A FIFO or a device where an extraction writes, a name it is given or one it chooses
// itself, is refused at once and stays as it is. A reader comes to each FIFO after a
// while, so that a run that waits on one fails instead of hanging.
TEST(HwprobeHost, ExtractionsRefuseTargetsThatAreNoRegularFile) {
    HwprobeRig rig;
    mkdir(rig.root().file("C/pkg").c_str(), 0755);
    rig.root().write("C/pkg/A#wq.par", "par\n");
    rig.root().write("C/pkg/rel_note.txt", "notes\n");
    rig.root().write("C/pkg/X86_wq.arg", "lines\n");
    rig.root().write("C/pkg/src.txt", "one\n");
    // One FIFO for a target given by name (C/pipe), one for the wq.arg that execution 1 writes in
    // the package folder, and two for the names executions 2 and 3 choose in the working folder.
    const std::vector<std::string> fifos = {"C/pipe", "C/pkg/wq.arg", "work/wq.par", "work/rel_note.txt"};
    // These assertions come before the thread starts. An ASSERT that returned from the test while
    // the thread was still joinable would end the whole test program.
    for (const std::string& f : fifos) ASSERT_EQ(mkfifo(rig.root().file(f).c_str(), 0600), 0) << f;
    // Atomic because the test sets it while the reader thread polls it.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // Waits up to 100 times 100 ms, about ten seconds, and leaves early once the run is over.
        // A correct run ends long before that and never meets a reader.
        for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (const std::string& f : fifos) {
            // Opening a FIFO for reading releases a writer blocked in its own open. O_NONBLOCK
            // keeps the reader from blocking in turn when no writer is there.
            int fd = open(rig.root().file(f).c_str(), O_RDONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
    });
    // The sources all exist, including the X86_ variant that the default x86 system selects, so
    // each of the seven refusals comes from the target.
    RunResult r = rig.run({"exec",
                           "0",
                           "C:\\pkg\\src.txt",
                           "C:\\pipe",
                           "+",
                           "exec",
                           "0",
                           "C:\\pkg\\src.txt",
                           "/dev/null",
                           "+",
                           "exec",
                           "1",
                           "C:\\pkg",
                           "C:",
                           "+",
                           "exec",
                           "2",
                           "C:\\pkg",
                           "C:\\pipe",
                           "+",
                           "exec",
                           "2",
                           "C:\\pkg",
                           "''",
                           "+",
                           "exec",
                           "3",
                           "C:\\pkg",
                           "/dev/null",
                           "+",
                           "exec",
                           "3",
                           "C:\\pkg",
                           "<TargetReleaseNotesPath>"});
    // Set as soon as the run returns, so the join below waits for little more than one 100 ms
    // sleep instead of the full ten seconds.
    done = true;
    // The thread uses the rig, the list and the flag by reference, so it has to finish before they
    // go out of scope.
    reader.join();
    EXPECT_EQ(r.out,
              "SetExecution_0 = 0\nSetExecution_0 = 0\nSetExecution_1 = 0\nSetExecution_2 = 0\nSetExecution_2 = 0\n"
              "SetExecution_3 = 0\nSetExecution_3 = 0\n");
    for (const std::string& f : fifos) {
        struct stat st;
        // The result 0 alone would not show that the target survived: a program that replaced the
        // FIFO with a regular file and then reported failure would pass the check above and fail
        // here.
        EXPECT_TRUE(lstat(rig.root().file(f).c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << f;
    }
}

// An extraction whose target cannot be written (the full device, a missing folder)
// is refused, as the argument file's is.
TEST(HwprobeHost, ExtractionsThatCannotBeWrittenAreRefused) {
    // /dev/full accepts an open but fails writes for lack of space, so the calls that use it reach
    // the writing stage; the last call fails earlier, because its folder does not exist.
    HwprobeRig rig;
    mkdir(rig.root().file("C/pkg").c_str(), 0755);
    rig.root().write("C/pkg/A#wq.par", "par\n");
    rig.root().write("C/pkg/rel_note.txt", "notes\n");
    rig.root().write("C/pkg/src.txt", "one\ntwo\n");
    RunResult r = rig.run({"exec", "0", "C:\\pkg\\src.txt", "/dev/full", "+", "exec", "2", "C:\\pkg", "/dev/full", "+",
                           "exec", "3", "C:\\pkg", "/dev/full", "+", "exec", "2", "C:\\pkg", "C:\\none\\x.par"});
    EXPECT_EQ(r.out, "SetExecution_0 = 0\nSetExecution_2 = 0\nSetExecution_3 = 0\nSetExecution_2 = 0\n");
    // The missing target folder must not be created on the way to the refusal.
    EXPECT_FALSE(rig.root().exists("C/none"));
}

// Display String prints its text unchanged, tab and newline included, before its result line. An
// empty text is refused, and so is help without a version.
TEST(HwprobeHost, DisplayStringAndHelp) {
    HwprobeRig rig;
    RunResult r = rig.run({"exec", "4", "Hello\tthere\n", "+", "exec", "4", "''", "+", "exec", "5", "Setup", "''"});
    EXPECT_EQ(r.out, "Hello\tthere\nSetExecution_4 = 1\nSetExecution_4 = 0\nSetExecution_5 = 0\n");
    // With the rig's default state a console can be attached to, so no entry for a new one may
    // appear in the state file.
    EXPECT_FALSE(rig.state().contains("consolesCreated"));

    // The program name is filled in three times, in the heading, after "Usage:" and in the
    // example, and the version once after "V". The comparison covers the full text, so a change to
    // any option line has to be made here too.
    r = rig.run({"exec", "5", "Setup.exe", "2.1"});
    EXPECT_EQ(
        r.out,
        "\n\n\n\nSetup.exe V2.1 Usage: Setup.exe [option] ... [option]\n\nPossible options:"
        "\n\n/silent\tThe Setup program will run without intervention of the user."
        "\n/hide\tThe Setup program will run completely in the background, presenting no dialog during the process."
        "\n/InstallDir=\"Destination Directory\"\tDefine the default Destination directory for the setup."
        "\n/[Extract]=yes/no\t\tExtract data into destination directory."
        "\n/[NoSystemCheck]=yes/no\tNo system check will be executed."
        "\n/[Update]=yes/no\t\tUpdate."
        "\n/[Force]=yes/no\t\tForce installation (default)."
        "\n\nExample:\tSetup.exe\t/silent\t/hide\t/[Update]=yes\n\n\nSetExecution_5 = 1\n");
}

// Without a console to attach to, Display String makes one titled "TKP
// Usage"; Show Help only attaches and writes nothing when there is none.
TEST(HwprobeHost, ConsoleCreation) {
    HwprobeRig rig;
    rig.system(R"({"console": {"attachParent": 6, "attachOwn": 6}})");
    // The empty text comes first on purpose: it is refused before a console is made. Show Help
    // still reports 1 although its text appears nowhere in the output.
    RunResult r = rig.run({"exec", "4", "''", "+", "exec", "4", "shown", "+", "exec", "5", "Setup", "1"});
    EXPECT_EQ(r.out, "SetExecution_4 = 0\nshownSetExecution_4 = 1\nSetExecution_5 = 1\n");
    // Exactly one entry, which shows that neither the refused empty text nor Show Help created a
    // console.
    EXPECT_EQ(rig.state()["consolesCreated"], nlohmann::json::parse(R"([{"title": "TKP Usage"}])"));
}

// The package round trip: Hwprobe prepares wq.arg from the 32-bit variant,
// Seqrun runs it and records its progress in wq.arg only.
TEST(HwprobeHost, PreparedArgumentFileRunsInSeqrun) {
    HwprobeRig rig;
    mkdir(rig.root().file("C/pkg").c_str(), 0755);
    std::string variant =
        "[Runtime]\r\nFILES=rc.cmd\r\nFWPATH=.\r\n[UpdCommands]\r\n0   - rc.cmd 0 one\r\n[Commands]\r\n[Manager]\r\n";
    rig.root().write("C/pkg/X86_wq.arg", variant);
    // The script records its arguments in the folder it runs in and exits with the first of them,
    // so "rc.cmd 0 one" leaves one line in ran.txt and ends with code 0.
    rig.root().write("C/pkg/rc.cmd", "#!/bin/sh\necho \"rc.cmd $*\" >> ran.txt\nexit ${1:-0}\n");
    chmod(rig.root().file("C/pkg/rc.cmd").c_str(), 0755);
    // "-" does not serve as a base folder: the call is refused although the package path is
    // absolute and the variant is there. The next call succeeds with ".\pkg" and "C:", which join
    // to C:\pkg.
    EXPECT_EQ(rig.run({"exec", "1", "C:\\pkg", "-"}).out, "SetExecution_1 = 0\n");
    EXPECT_EQ(rig.run({"exec", "1", ".\\pkg", "C:"}).out, "SetExecution_1 = 1\n");
    // Seqrun is not part of the rig's bin folder, so it is started directly, in the package
    // folder. The state file, the drive root and the fixed clock have to be handed over here,
    // otherwise it would not see the same simulated system.
    RunResult r = runProgram(binDir() + "/Seqrun", {"autonomic", "-n", "-d", "-update"}, rig.root().file("C/pkg"),
                             {{"TARNIX_WINSIM", rig.root().file("winsim.json")},
                              {"TARNIX_WINROOT", rig.root().path()},
                              {"TARNIX_CLOCK", "1800000000"}});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(rig.root().read("C/pkg/ran.txt"), "rc.cmd 0 one\n");
    // Only the mark in front of the command changes, from "0   -" to "1 000". It has the same
    // width, so the rest of the file, CRLF line ends included, stays byte for byte the same.
    EXPECT_EQ(
        rig.root().read("C/pkg/wq.arg"),
        "[Runtime]\r\nFILES=rc.cmd\r\nFWPATH=.\r\n[UpdCommands]\r\n1 000 rc.cmd 0 one\r\n[Commands]\r\n[Manager]\r\n");
    // The variant has to stay unmarked so that a later preparation starts again with a command
    // that has not run.
    EXPECT_EQ(rig.root().read("C/pkg/X86_wq.arg"), variant);
}

}  // namespace host_e2e_test

namespace host_e2e_test {

// A system state of the wrong shape, or not JSON at all, is refused: the
// process says why once, though the host (for the exports a state may hide)
// and the plug-in both read it; the calls fail as their system calls would and
// nothing is written over it, not even the board the identification would store.
TEST(HwprobeHost, ARefusedSystemStateIsSaidAndNeverWrittenOver) {
    // The rows cover a wrong type in a known member, a text whose last brace is missing, a wrong
    // type beside an otherwise usable board, and a reason that is very long. In the third,
    // substr(1) drops the opening brace of the kobhw text and the inserted piece brings a new one
    // together with the bad "restarts" member.
    const struct {
        std::string state;
        std::string why;
    } rows[] = {
        {R"({"system": {"arch": 64}})", "/system/arch: not a text"},
        {R"({"system": {"arch": "amd64"}, "registry": {"defaultView": 32})", "not valid JSON"},
        {kobhw("", "D3000-B1", "").substr(1).insert(0, R"({"restarts": "one", )"), "/restarts: not a number"},
        // A reason longer than what is kept of it is said once too.
        {R"({"services": {")" + std::string(1100, 's') + R"(": {"state": 1}}})",
         "/services/" + std::string(1100, 's') + "/state: not a text"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        HwprobeRig rig;
        // Replaces the whole file instead of patching it: the rig's merge parses its patch and
        // writes valid JSON, so it could not produce the broken text.
        rig.root().write("winsim.json", row.state);
        // One call each for the system, the registry and the hardware data. The last uses "set",
        // which would store the board in the registry and so rewrite the file if the state were
        // accepted.
        RunResult r = rig.run({"getOsBitness", "+", "cond", "3", "+", "Get_Systemboard_D_Nummer", "set"});
        // A refused state is not a failure of the host: it still makes the three calls, prints
        // their empty answers and exits with 0.
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "getOsBitness = 0\nGetCondition_3 = 0\nGet_Systemboard_D_Nummer = 0 \"\"\n");
        const std::string said = std::string("winsim: cannot read state file $ROOT/winsim.json: ") + row.why + "\n";
        // Comparing all of standard error, and not searching in it, is what proves the message
        // appears once.
        EXPECT_EQ(r.err, said);
        EXPECT_EQ(rig.root().read("winsim.json"), row.state);
    }
}

}  // namespace host_e2e_test
