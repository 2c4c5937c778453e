// The file writer in a program without standard input: a write in place whose
// kept copy takes descriptor 0 and then fails is undone all the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "filewriter/FileWriter.h"

namespace writer_descriptor_test {
namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const char kChild[] = "WRITER_DESCRIPTOR_TEST_DIR";

// In the run started with the test library write_hold: out.bin (two names) is
// written in place with descriptor 0 free, and the write fails part way. 0 when
// the close failed and the older bytes are back at both names.
int childRun(const std::string& dir) {
    const std::string file = dir + "/out.bin", older(5000, 'o');
    FILE* out = toolos::openFile(file.c_str(), "w");
    if (out == nullptr || fwrite(std::string(8000, 'n').data(), 1, 8000, out) != 8000) return 3;
    close(0);
    const int rc = toolos::closeFile(out);
    struct stat st;
    const bool kept0 = fstat(0, &st) != 0;  // the kept copy's descriptor was let go
    return rc == EOF && kept0 && readAll(file) == older && readAll(dir + "/second.bin") == older ? 0 : 4;
}

TEST(FileWriterDescriptors, AFailedWriteInPlaceWhoseKeptCopyHasDescriptor0IsUndone) {
    if (const char* dir = getenv(kChild)) _exit(childRun(dir));
    char tmpl[] = "/tmp/tarnix_writer_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::ofstream(dir + "/out.bin", std::ios::binary) << std::string(5000, 'o');
    ASSERT_EQ(link((dir + "/out.bin").c_str(), (dir + "/second.bin").c_str()), 0);
    const std::string filter = std::string("--gtest_filter=") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string err = dir + "/err";
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) dup2(fd, 2);
        const char* asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        setenv("LD_PRELOAD", TARNIX_WRITE_HOLD, 1);
        setenv("WRITE_HOLD_FILE", "out.bin", 1);
        setenv("WRITE_HOLD_AT", "fail", 1);
        setenv("WRITE_HOLD_MARKER", (dir + "/held").c_str(), 1);
        setenv(kChild, dir.c_str(), 1);
        execl("/proc/self/exe", "sim_tests", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << readAll(dir + "/err");
    EXPECT_EQ(readAll(dir + "/err").find("may be torn"), std::string::npos) << readAll(dir + "/err");
    EXPECT_EQ(readAll(dir + "/out.bin"), std::string(5000, 'o'));
    for (const char* name : {"out.bin", "second.bin", "err"}) unlink((dir + "/" + name).c_str());
    EXPECT_EQ(rmdir(dir.c_str()), 0) << "something of the write stayed beside the file";
}

}  // namespace
}  // namespace writer_descriptor_test
