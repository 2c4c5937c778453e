// The simulated Windows system's state (winsim.json, which the platform's Linux
// back ends share) is replaced through the tool's writer: nothing planted beside
// it is followed, and a save that cannot be written whole leaves the older state
// as it was, with nothing beside it.
#include "platform/linux/simstate.h"
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace winsim_state_test {

// Runs `body` in a child whose state is `dir`/winsim.json (the path is read once a
// process); its exit code.
int inChild(const TempDir& dir, const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("TARNIX_WINSIM", dir.file("winsim.json").c_str(), 1);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

const nlohmann::json kSaved = {{"services", {{"Agent", {{"state", "running"}}}}}};

TEST(WinsimState, ASaveFollowsNoLinkAtTheOldTemporaryName) {
    TempDir dir;
    dir.write("victim", "someone else's file\n");
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("winsim.json.tmp").c_str()), 0);
    EXPECT_EQ(inChild(dir,
                      [] {
                          plat::simSave(kSaved);
                          return plat::simLoad() == kSaved ? 0 : 1;
                      }),
              0);
    EXPECT_EQ(dir.read("victim"), "someone else's file\n");
    struct stat st;
    ASSERT_EQ(lstat(dir.file("winsim.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(nlohmann::json::parse(dir.read("winsim.json")), kSaved);
    ASSERT_EQ(lstat(dir.file("winsim.json.tmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"victim", "winsim.json", "winsim.json.tmp"}));
}

TEST(WinsimState, ASaveThatCannotBeWrittenWholeKeepsTheOlderState) {
    TempDir dir;
    const std::string older = "{\"services\": {}}\n";
    dir.write("winsim.json", older);
    EXPECT_EQ(inChild(dir,
                      [] {
                          // Files grow by no byte, as on a full disk.
                          signal(SIGXFSZ, SIG_IGN);
                          struct rlimit none;
                          getrlimit(RLIMIT_FSIZE, &none);
                          none.rlim_cur = 0;
                          setrlimit(RLIMIT_FSIZE, &none);
                          plat::simSave(kSaved);
                          return 0;
                      }),
              0);
    EXPECT_EQ(dir.read("winsim.json"), older);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"winsim.json"}));
}

}  // namespace winsim_state_test
