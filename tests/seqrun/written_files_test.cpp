// Files Seqrun and the platform's file back end write are never reached through a
// link planted at their path, and a pipe is not read as a file.
#include "seqrun/PackageFileCopier.h"
#include "platform/fs.h"
#include "platform/winerr.h"
#include "tests/seqrun/seqrun_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace seqrun_written_files_test {

bool isSymlink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The package folder is world-writable and sticky, as a shared temporary folder is;
// another user has made Seqrun.log a link, to a file of root's or to nothing yet.
// The log is not written and the run goes on; the linked file is left as it was.
TEST(SeqrunWrittenFiles, PlantedLinkAtTheLogIsNotFollowed) {
    for (bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "link to a file" : "link to nothing");
        SeqrunPackage pkg;
        ASSERT_EQ(chmod(pkg.dir().path().c_str(), 01777), 0);
        pkg.argFile(argWith("[Commands]\n0   - rc.cmd 0\n[Manager]\n"));
        if (targetExists) pkg.sys().write("victim", "root's own bytes\n");
        ASSERT_EQ(symlink(pkg.sys().file("victim").c_str(), pkg.dir().file("Seqrun.log").c_str()), 0);
        RunResult r = pkg.run({"autonomic", "-d"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(pkg.ran(), "rc.cmd 0\n");
        if (targetExists) EXPECT_EQ(pkg.sys().read("victim"), "root's own bytes\n");
        else EXPECT_FALSE(pkg.sys().exists("victim"));
        EXPECT_TRUE(isSymlink(pkg.dir().file("Seqrun.log")));
    }
}

// The argument file is written in place (each line's state): a link there is refused
// like a file that cannot be opened, and the file it points to keeps its bytes.
TEST(SeqrunWrittenFiles, PlantedLinkAtTheArgumentFileIsRefused) {
    SeqrunPackage pkg;
    const std::string arg = "[Runtime]\r\nFILES=rc.cmd\r\nFWPATH=.\r\n[Commands]\r\n0   - rc.cmd 0\r\n[Manager]\r\n";
    pkg.sys().write("victim.arg", arg);
    ASSERT_EQ(symlink(pkg.sys().file("victim.arg").c_str(), pkg.dir().file("wq.arg").c_str()), 0);
    RunResult r = pkg.run({"autonomic", "-d"});
    EXPECT_EQ(r.code, 0x03);
    std::string log = pkg.log();
    EXPECT_EQ(log.substr(log.find("Open argument")),
              "Open argument file wq.arg\nopen returned error 5\nSeqrun returns error 0x22030003\n");
    EXPECT_EQ(pkg.ran(), "");
    EXPECT_EQ(pkg.sys().read("victim.arg"), arg);
}

// Every writer of the file back end refuses a link at the path it writes, with
// access denied, and a pipe is refused as an input without waiting for a writer.
TEST(SeqrunWrittenFiles, FileBackEndRefusesLinksAndPipes) {
    TempDir d;
    d.write("src", "package bytes");
    ASSERT_EQ(mkfifo(d.file("pipe").c_str(), 0600), 0);
    auto stream = [](const char* mode) {
        return [mode](const std::string& path) {
            int err = 0;
            FILE* f = plat::fsOpenStream(path.c_str(), mode, &err);
            if (f) fclose(f);
            return f ? 0 : err;
        };
    };
    struct Row {
        const char* name;
        std::function<int(const std::string&)> write;
        int result;
    } rows[] = {
        {"stream wb", stream("wb"), plat::ERR_ACCESS_DENIED},
        {"stream ab", stream("ab"), plat::ERR_ACCESS_DENIED},
        {"stream a+", stream("a+"), plat::ERR_ACCESS_DENIED},
        {"copy", [&](const std::string& path) { return plat::fsCopyFile(d.file("src").c_str(), path.c_str(), false); },
         plat::ERR_ACCESS_DENIED},
        {"package copy",
         [&](const std::string& path) { return PackageFileCopier().copy(d.file("src").c_str(), path.c_str(), 0); }, 5},
    };
    for (const Row& row : rows) {
        for (bool targetExists : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (targetExists ? ", link to a file" : ", link to nothing"));
            unlink(d.file("victim").c_str());
            unlink(d.file("link").c_str());
            if (targetExists) d.write("victim", "root's own bytes\n");
            ASSERT_EQ(symlink(d.file("victim").c_str(), d.file("link").c_str()), 0);
            EXPECT_EQ(row.write(d.file("link")), row.result);
            if (targetExists) EXPECT_EQ(d.read("victim"), "root's own bytes\n");
            else EXPECT_FALSE(d.exists("victim"));
        }
    }
    int err = 0;
    EXPECT_EQ(plat::fsOpenStream(d.file("pipe").c_str(), "rb", &err), nullptr);
    EXPECT_EQ(err, plat::ERR_INVALID_PARAMETER);
}

}  // namespace seqrun_written_files_test
