// Files written through the platform's file back end (Seqrun's package copies, the
// agent program copy, Hwprobe's extractions): a write that fails, on the full device
// or past a file-size limit as on a full disk, is an error, and an older file at the
// name keeps its bytes, with nothing left beside it.
#include "seqrun/PackageFileCopier.h"
#include "platform/fs.h"
#include "platform/winerr.h"
#include "tests/e2e/file_flags.h"
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>


#include <functional>
#include <string>
#include <vector>

namespace seqrun_durable_files_test {

const char kOlder[] = "an older file, whole\n";

// No regular file grows past 0 bytes while it lives: writes fail as on a full disk.
class FullDisk {
public:
    FullDisk() {
        previous_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    struct rlimit saved_;
    void (*previous_)(int);
};

TEST(SeqrunDurableFiles, FailedWritesAreErrorsAndKeepTheOlderFile) {
    TempDir d;
    const std::string body(100000, 'p');
    d.write("plain", body);
    d.write("tagged", std::string("\x12\xA0", 2) + "<TARNXPK1>");
    struct Row {
        const char* name;
        std::function<int(const std::string&)> write;
        int failure;       // the result when the file cannot be written
        std::string done;  // the file's content when it can
        int device;        // the result for a device (a copy refuses one at once)
    } rows[] = {
        {"stream",
         [&](const std::string& path) {
             int err = 0;
             FILE* f = plat::fsOpenStream(path.c_str(), "wb", &err);
             if (!f) return err;
             fputs("new bytes\n", f);
             return plat::fsCloseStream(f);
         },
         plat::ERR_DISK_FULL, "new bytes\n", plat::ERR_DISK_FULL},
        {"copy",
         [&](const std::string& path) { return plat::fsCopyFile(d.file("plain").c_str(), path.c_str(), false); },
         plat::ERR_DISK_FULL, body, plat::ERR_ACCESS_DENIED},
        {"package copy",
         [&](const std::string& path) { return PackageFileCopier().copy(d.file("plain").c_str(), path.c_str(), 0); }, 5,
         body, 5},
        {"package copy untagged",
         [&](const std::string& path) { return PackageFileCopier().copy(d.file("tagged").c_str(), path.c_str(), 0); },
         10, "\x21\x0A", 5},
    };
    const std::vector<std::string> before = {"plain", "tagged", "target"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.write("/dev/full"), row.device) << "the full device";

        d.write("target", kOlder);
        int result;
        {
            FullDisk full;
            result = row.write(d.file("target"));
        }
        EXPECT_EQ(result, row.failure) << "a full disk";
        EXPECT_EQ(d.read("target"), kOlder);
        EXPECT_EQ(d.names(), before);

        EXPECT_EQ(row.write(d.file("target")), 0);
        EXPECT_EQ(d.read("target"), row.done);
        EXPECT_EQ(d.names(), before);
    }
}

// Sets or clears the immutable flag of a folder (no entry is made, renamed or
// removed in it; its files may still be written); false where it cannot be set.
bool setImmutable(const std::string& folder, bool on) { return setFileFlag(folder, FS_IMMUTABLE_FL, on); }

// A folder that takes no new file: a file there that may be written is written in
// place, and a new one cannot be made.
TEST(SeqrunDurableFiles, FolderWithoutNewFilesIsWrittenInPlace) {
    TempDir d;
    ASSERT_EQ(mkdir(d.file("locked").c_str(), 0755), 0);
    d.write("locked/target", kOlder);
    if (!setImmutable(d.file("locked"), true)) GTEST_SKIP() << whyNoFileFlag("immutable folders");
    int err = 0;
    FILE* f = plat::fsOpenStream(d.file("locked/target").c_str(), "wb", &err);
    EXPECT_NE(f, nullptr);
    if (f) {
        fputs("new bytes\n", f);
        EXPECT_EQ(plat::fsCloseStream(f), 0);
    }
    EXPECT_EQ(plat::fsOpenStream(d.file("locked/other").c_str(), "wb", &err), nullptr);
    EXPECT_EQ(err, plat::ERR_ACCESS_DENIED);
    setImmutable(d.file("locked"), false);
    EXPECT_EQ(d.read("locked/target"), "new bytes\n");
}

}  // namespace seqrun_durable_files_test
