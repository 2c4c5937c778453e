// Nested holds of the state lock in one process: an inner hold's end leaves the
// outer one's lock held, and a hold of another state file meanwhile is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/SimState.h"
#include "tests/sim/sim_fixture.h"

namespace adapter_lock_nesting_test {
namespace {

class LockNesting : public SimDir {
protected:
    // Whether another process can take the lock at once.
    bool freeForOthers() {
        pid_t child = fork();
        if (child == 0) {
            setenv("QUARNLIB_SIM_LOCK_WAIT", "0", 1);
            sim::StateLock lock(state_);
            _exit(lock.ok() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST_F(LockNesting, AnInnerHoldEndsWithoutFreeingTheOuter) {
    {
        sim::StateLock outer(state_);
        ASSERT_TRUE(outer.ok()) << outer.error();
        {
            sim::StateLock inner(state_);
            ASSERT_TRUE(inner.ok()) << inner.error();
            EXPECT_FALSE(freeForOthers());
        }
        EXPECT_FALSE(freeForOthers());
    }
    EXPECT_TRUE(freeForOthers());
}

TEST_F(LockNesting, AnotherStateCannotBeHeldInside) {
    const std::string other = dir_ + "/other.json";
    {
        sim::StateLock outer(state_);
        ASSERT_TRUE(outer.ok()) << outer.error();
        sim::StateLock inner(other);
        EXPECT_FALSE(inner.ok());
        EXPECT_EQ("the lock of another state file is held", inner.error());
    }
    // Once free, the other state's lock is taken.
    sim::StateLock later(other);
    EXPECT_TRUE(later.ok()) << later.error();
}

}  // namespace
}  // namespace adapter_lock_nesting_test
