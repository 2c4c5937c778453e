// Where the end-to-end tests find the programs they start.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <unistd.h>

#include "tests/e2e/harness.h"

namespace harness_folder_test {

// This build's programs, or those of the build that lists these tests when it
// takes its driver from another build (TARNIX_E2E_DRIVER): that build checks the
// folder printed here.
TEST(Harness, ProgramsComeFromOneBuild) {
    const std::string dir = binDir();
    std::cout << "programs: " << dir << "\n";
    for (const char* name : {"Tarnix", "quarnsim", "libquarnlib.so"})
        EXPECT_EQ(access((dir + "/" + name).c_str(), F_OK), 0) << name;
}

}  // namespace harness_folder_test
