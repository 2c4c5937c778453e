// End-to-end runs of Seqrun on argument files in a temporary package folder.
#include "tests/seqrun/seqrun_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace runner_e2e_test {

namespace {

const std::vector<std::string> kEngineArgs = {"autonomic", "-n", "-d", "-update"};

// The rules of the shipped update section, then one line returning RC and one after it.
std::string shippedUpdate(int rc) {
    return argWith(
        "[UpdCommands]\n"
        "# state, return code, command\n"
        "0   - flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8\n"
        "0   - rc.cmd " +
        std::to_string(rc) +
        "\n"
        "0   - rc.cmd 0 after\n"
        "[Commands]\n"
        "0   - rc.cmd 99 force\n"
        "[Manager]\n");
}

std::string lastLine(const std::string& text) {
    size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
    size_t start = text.rfind('\n', end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

TEST(SeqrunRun, EngineCallWritesTheWholeLogAndMarksEveryLine) {
    SeqrunPackage pkg;
    pkg.argFile(shippedUpdate(0));
    size_t sizeBefore = pkg.dir().read("wq.arg").size();
    RunResult r = pkg.run(kEngineArgs);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "Jetzt gehts los\n"
              "Command = \"delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8\" ....\n"
              "Delayed nicht erkannt\n");
    EXPECT_EQ(pkg.dir().read("wq.arg").size(), sizeBefore);
    EXPECT_EQ(pkg.argText(), argWith("[UpdCommands]\n"
                                     "# state, return code, command\n"
                                     "1 000 flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8\n"
                                     "1 000 rc.cmd 0\n"
                                     "1 000 rc.cmd 0 after\n"
                                     "[Commands]\n"
                                     "0   - rc.cmd 99 force\n"
                                     "[Manager]\n"));
    EXPECT_EQ(pkg.ran(), "rc.cmd 0\nrc.cmd 0 after\n");
    EXPECT_EQ(pkg.log(),
              "\n*********+*********+*********+*********+*********+**********+**********+******\n"
              "**       Seqrun Log Fri Jan 15 08:00:00 2027\n"
              "******************************************************************************\n"
              "** argc: 5 (0): $BIN (1): autonomic (2): -n (3): -d (4): -update\n"
              "** version: Seqrun Version 1.05.12\n"
              "** working directory $PKG\n"
              "******************************************************************************\n"
              "Open argument file wq.arg\n"
              "basic parameters:\n"
              "ExecPath : $PKG\n"
              "FwPath : $PKG\n"
              "NumberOfFiles : 1\n"
              "exec command <flag delayed_eq 1 abort_gt 1 no_adequate_HW 16 no_update 8>\n"
              " . . . returned 0\n"
              "exec command <rc.cmd 0>\n"
              " . . . returned 0\n"
              "exec command <rc.cmd 0 after>\n"
              " . . . returned 0\n"
              "Current directory $PKG\n"
              "Seqrun returns error 0x0\n");
    // The log is no program: made with read and write, less the umask.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(pkg.dir().file("Seqrun.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

// Each return code of the shipped rules, in both modes: the exit code, the
// last log line and whether the run went on to the next line.
TEST(SeqrunRun, ShippedRulesDecideExitCodeInBothModes) {
    struct Case {
        int rc;
        bool autonomic;
        int exitByte;        // what the process reports (low byte)
        const char* logged;  // the full exit code
        bool wentOn;
    } cases[] = {
        {0, true, 0, "0x0", true},       {1, true, 1, "0x1", true},     {2, true, 8, "0x8", false},
        {8, true, 64, "0x40", true},     {16, true, 16, "0x10", false}, {0, false, 0, "0x0", true},
        {1, false, 0, "0x100000", true}, {2, false, 2, "0x2", false},   {8, false, 0, "0x0", true},
        {16, false, 16, "0x10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rc " + std::to_string(c.rc) + (c.autonomic ? " autonomic" : " non-autonomic"));
        SeqrunPackage pkg;
        pkg.argFile(shippedUpdate(c.rc));
        std::vector<std::string> args = c.autonomic
                                            ? kEngineArgs
                                            : std::vector<std::string>{pkg.dir().path(), pkg.dir().path() + "\\wq.arg",
                                                                       "-n", "-update"};
        RunResult r = pkg.run(args);
        EXPECT_EQ(r.code, c.exitByte);
        EXPECT_EQ(lastLine(pkg.log()), std::string("Seqrun returns error ") + c.logged);
        char rcText[8];
        snprintf(rcText, sizeof rcText, "%03d", c.rc);
        std::string text = pkg.argText();
        EXPECT_NE(text.find(std::string("1 ") + rcText + " rc.cmd " + std::to_string(c.rc) + "\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find(c.wentOn ? "1 000 rc.cmd 0 after" : "0   - rc.cmd 0 after"), std::string::npos) << text;
        EXPECT_NE(text.find("0   - rc.cmd 99 force"), std::string::npos);
    }
}

TEST(SeqrunRun, SecondRunFindsNothingToDo) {
    SeqrunPackage pkg;
    pkg.argFile(shippedUpdate(0));
    ASSERT_EQ(pkg.run(kEngineArgs).code, 0);
    std::string after = pkg.argText();
    pkg.dir().write("ran.txt", "");
    RunResult r = pkg.run(kEngineArgs);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(pkg.argText(), after);
    EXPECT_EQ(pkg.ran(), "");
    std::string log = pkg.log();
    std::string second = log.substr(log.rfind("Open argument file"));
    EXPECT_EQ(second.find("exec command"), std::string::npos) << second;
}

TEST(SeqrunRun, RunAfterRestartGoesOnWithFirstLineNotDone) {
    SeqrunPackage pkg;
    pkg.argFile(
        argWith("[Commands]\n"
                "1 000 rc.cmd 0 first\n"
                "# comment\n"
                "\n"
                "0   - rc.cmd 0 second\n"
                "[Manager]\n"));
    RunResult r = pkg.run({"autonomic"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(pkg.ran(), "rc.cmd 0 second\n");
}

// Option handling and the section each mode runs.
TEST(SeqrunRun, ModeChoosesSectionAndPrefixes) {
    const std::string file = argWith(
        "[UpdCommands]\n"
        "0   - rc.cmd 0 upd\n"
        "0   - force rc.cmd 0 force-only\n"
        "0   - update rc.cmd 0 update-only\n"
        "0   - update flag abort_ne 0\n"
        "0   - rc.cmd 3 upd-end\n"
        "[Commands]\n"
        "0   - rc.cmd 0 cmd\n"
        "0   - update rc.cmd 0 update-only\n"
        "0   - force rc.cmd 0 force-only\n"
        "[Manager]\n");
    struct Case {
        std::vector<std::string> args;
        const char* ran;
        int code;
    } cases[] = {
        {{"autonomic", "-update"}, "rc.cmd 0 upd\nrc.cmd 0 update-only\nrc.cmd 3 upd-end\n", 8},
        {{"autonomic", "-force", "-update"}, "rc.cmd 0 upd\nrc.cmd 0 update-only\nrc.cmd 3 upd-end\n", 8},
        {{"autonomic", "-update", "-force"}, "rc.cmd 0 upd\nrc.cmd 0 update-only\nrc.cmd 3 upd-end\n", 8},
        {{"autonomic"}, "rc.cmd 0 cmd\nrc.cmd 0 force-only\n", 0},
        {{"autonomic", "-force"}, "rc.cmd 0 cmd\nrc.cmd 0 force-only\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        SeqrunPackage pkg;
        pkg.argFile(file);
        RunResult r = pkg.run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(pkg.ran(), c.ran);
    }
}

TEST(SeqrunRun, SkippedPrefixLineIsMarkedAndLogged) {
    SeqrunPackage pkg;
    pkg.argFile(
        argWith("[UpdCommands]\n"
                "0   - force rc.cmd 7\n"
                "[Commands]\n[Manager]\n"));
    RunResult r = pkg.run(kEngineArgs);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(pkg.argText().find("1 000 force rc.cmd 7\n"), std::string::npos);
    EXPECT_NE(pkg.log().find("exec command <rc.cmd 7>\n . . . skipped! (Sysret = 0)\n"), std::string::npos);
    EXPECT_EQ(pkg.ran(), "");
}

TEST(SeqrunRun, BrokenFilesFailWithTheFailureCode) {
    struct Case {
        const char* name;
        std::string file;
        const char* logged;
    } cases[] = {
        {"no [Manager]", argWith("[Commands]\n0   - rc.cmd 0\n"), "ERROR : End of command section not found\n"},
        {"no section", argWith("[Manager]\n"), "ERROR : command section not found\n"},
        {"no [Runtime]", "[Commands]\n0   - rc.cmd 0\n[Manager]\n", "ERROR 570621956 reading basic parameters\n"},
        {"no FWPATH", "[Runtime]\nX=1\n[Commands]\n0   - rc.cmd 0\n[Manager]\n",
         "ERROR 570621959 reading basic parameters\n"},
        {"only comments after [Runtime]", "[Runtime]\n# a\n# b", "ERROR 570621956 reading basic parameters\n"},
        {"last line without line feed", argWith("[Commands]\n0   - rc.cmd 0 [Manager]"),
         "ERROR : corrupted arg file\n"},
        {"empty file", "", "ERROR 1006 creating file map\n"},
        {"one byte", "x", "ERROR 570621956 reading basic parameters\n"},
        // A zero byte would cut the command short: damage, as a missing line feed is.
        {"zero byte in a command line",
         argWith("[Commands]\n0   - rc.cmd 0 a") + std::string(1, '\0') + "b\n[Manager]\n",
         "ERROR : corrupted arg file\n"},
        {"zero byte in a later command line",
         argWith("[Commands]\n0   - flag abort_gt 0\n0   - rc.cmd 0 a") + std::string(1, '\0') + "\n[Manager]\n",
         "ERROR : corrupted arg file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeqrunPackage pkg;
        pkg.argFile(c.file);
        RunResult r = pkg.run({"autonomic", "-d"});
        EXPECT_EQ(r.code, 0x03);  // 0x22030003
        std::string log = pkg.log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("Current directory $PKG\nSeqrun returns error 0x22030003\n"), std::string::npos) << log;
        EXPECT_EQ(pkg.ran(), "");
    }
}

// A zero byte in the package folder's name is damage too: no folder's files
// are copied, none of the lines runs.
TEST(SeqrunRun, ZeroByteInThePackageFolderIsDamage) {
    SeqrunPackage pkg;
    pkg.dir().write("fw/rc.cmd", "x");
    pkg.argFile("[Runtime]\nFWPATH=fw" + std::string(1, '\0') + "/../other\n[Commands]\n0   - rc.cmd 0\n[Manager]\n",
                "job.arg");
    RunResult r = pkg.run({pkg.dir().path(), pkg.dir().file("job.arg")});
    EXPECT_EQ(r.code, 0x03);
    std::string log = pkg.log();
    EXPECT_NE(log.find("ERROR 570621956 reading basic parameters\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Copy file"), std::string::npos) << log;
}

// A command that rewrites the argument file in place while it runs neither
// ends the run (a shorter file) nor gets Seqrun's marks written into its text;
// the run goes on with the lines it read.
TEST(SeqrunRun, ArgumentFileRewrittenByACommandIsNotWrittenInto) {
    for (const std::string& now : {std::string(), std::string(200, 'n') + "\n"}) {
        SCOPED_TRACE(now.size());
        SeqrunPackage pkg;
        pkg.dir().write("new.txt", now);
        pkg.argFile(argWith("[Commands]\n0   - cat new.txt > wq.arg\n0   - rc.cmd 0\n[Manager]\n"));
        RunResult r = pkg.run({"autonomic", "-d"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(pkg.dir().read("wq.arg"), now);
        EXPECT_EQ(pkg.ran(), "rc.cmd 0\n");
        std::string log = pkg.log();
        EXPECT_NE(log.find(" . . . returned 0\nargument file changed meanwhile: not written at "), std::string::npos)
            << log;
    }
}

// A command that puts another text into the argument file gets no mark written
// into it, wherever the new text has the bytes the marks would replace, nor when
// a new file takes the argument file's name: the file stays as the command left
// it, and the log says so at each mark.
TEST(SeqrunRun, MarksGoOnlyIntoTheFileAsItWasRead) {
    struct Case {
        const char* name;
        const char* command;
    } cases[] = {
        {"rewritten with the same bytes at the marks", "cat new.txt > wq.arg"},
        {"replaced by a new file of the same text", "cp wq.arg n.tmp && mv n.tmp wq.arg"},
        {"replaced by a new file of another text", "cp new.txt n.tmp && mv n.tmp wq.arg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeqrunPackage pkg;
        const std::string head = "[Runtime]\r\n# package folder\r\nFILES=rc.cmd\r\nFWPATH=.\r\n[Commands]\r\n";
        const std::string marked = head + "1   - " + c.command + "\r\n";
        // As the file reads while the command runs: the new text differs only in a later line.
        const std::string fresh = marked + "0   - rc.cmd 5\r\n[Manager]\r\n";
        pkg.dir().write("new.txt", fresh);
        pkg.argFile(argWith(std::string("[Commands]\n0   - ") + c.command + "\n0   - rc.cmd 0\n[Manager]\n"));
        RunResult r = pkg.run({"autonomic", "-d"});
        EXPECT_EQ(r.code, 0);
        bool same = std::string(c.name).find("same text") != std::string::npos;
        std::string want = same ? marked + "0   - rc.cmd 0\r\n[Manager]\r\n" : fresh;
        EXPECT_EQ(pkg.dir().read("wq.arg"), want);
        EXPECT_EQ(pkg.ran(), "rc.cmd 0\n");  // the lines as read
        std::string log = pkg.log();
        const std::string refused = "argument file changed meanwhile: not written at ";
        EXPECT_NE(log.find(" . . . returned 0\n" + refused), std::string::npos) << log;
        EXPECT_NE(log.find("exec command <rc.cmd 0>\n" + refused), std::string::npos) << log;
    }
}

// A zero byte in a line that is not run (a comment, a line done) is no damage.
TEST(SeqrunRun, ZeroByteOutsideALineToRunIsNoDamage) {
    SeqrunPackage pkg;
    const std::string zero(1, '\0');
    pkg.argFile(argWith("[Commands]\n# a" + zero + "b\n1 000 rc.cmd 5 " + zero + "\n0   - rc.cmd 0\n[Manager]\n"));
    RunResult r = pkg.run({"autonomic", "-d"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(pkg.ran(), "rc.cmd 0\n");
    EXPECT_EQ(pkg.argText(),
              argWith("[Commands]\n# a" + zero + "b\n1 000 rc.cmd 5 " + zero + "\n1 000 rc.cmd 0\n[Manager]\n"));
}

TEST(SeqrunRun, MissingArgumentFileAndTooFewArguments) {
    SeqrunPackage pkg;
    RunResult r = pkg.run({"autonomic", "-d"});
    EXPECT_EQ(r.code, 0x03);
    std::string log = pkg.log();
    EXPECT_EQ(log.substr(log.find("Open argument")),
              "Open argument file wq.arg\nopen returned error 2\nSeqrun returns error 0x22030003\n");

    SeqrunPackage bare;
    r = bare.run({bare.dir().path()});
    EXPECT_EQ(r.code, 0x03);
    EXPECT_FALSE(bare.dir().exists("Seqrun.log"));

    // A folder or argument file name beyond 255 characters is refused at once.
    bare.argFile(argWith("[Commands]\n0   - rc.cmd 0\n[Manager]\n"));
    std::string longFile = bare.dir().path() + "\\" + std::string(256, '.') + "\\wq.arg";
    r = bare.run({bare.dir().path(), longFile});
    EXPECT_EQ(r.code, 0x03);
    EXPECT_FALSE(bare.dir().exists("Seqrun.log"));
    EXPECT_EQ(bare.ran(), "");
}

TEST(SeqrunRun, VersionOption) {
    SeqrunPackage pkg;
    RunResult r = pkg.run({"autonomic", "-version", "-d"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "1.5.12.0\n");
    EXPECT_FALSE(pkg.dir().exists("Seqrun.log"));
}

TEST(SeqrunRun, AllLinesDoneOrNoLineRunsNothing) {
    SeqrunPackage pkg;
    pkg.argFile(argWith("[Commands]\n1 000 rc.cmd 5\n1 002 rc.cmd 2\n[Manager]\n"));
    std::string before = pkg.argText();
    RunResult r = pkg.run({"autonomic"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(pkg.argText(), before);
    EXPECT_FALSE(pkg.dir().exists("Seqrun.log"));  // autonomic without -d: no log
}

// A line ends at its line feed, with or without a carriage return before it:
// a failing step fails in both, and the line is written back whole.
TEST(SeqrunRun, LineEndsAtItsLineFeedWithOrWithoutCarriageReturn) {
    for (bool lineFeedOnly : {true, false}) {
        SCOPED_TRACE(lineFeedOnly ? "LF" : "CRLF");
        SeqrunPackage pkg;
        std::string lines =
            "[Commands]\n0   - flag abort_gt 1\n0   - rc.cmd 0 abcd\n0   - exit 3\n0   - true\n[Manager]\n";
        pkg.argFile(argWith(lines), "wq.arg", lineFeedOnly);
        size_t sizeBefore = pkg.dir().read("wq.arg").size();
        RunResult r = pkg.run({"autonomic", "-d"});
        EXPECT_EQ(r.code, 8);  // abort
        EXPECT_EQ(pkg.ran(), "rc.cmd 0 abcd\n");
        std::string log = pkg.log();
        EXPECT_NE(log.find("exec command <exit 3>\n . . . returned 3\n"), std::string::npos) << log;
        EXPECT_EQ(pkg.dir().read("wq.arg").size(), sizeBefore);
        EXPECT_EQ(pkg.argText(), argWith("[Commands]\n1 000 flag abort_gt 1\n1 000 rc.cmd 0 abcd\n1 003 exit 3\n"
                                         "0   - true\n[Manager]\n"));
    }
}

}  // namespace

}  // namespace runner_e2e_test
