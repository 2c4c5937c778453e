// A simulator state of its own per test: a fresh folder with the state file,
// quarnsim on it, and requests straight to the library.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "LibBlock.h"

extern "C" int ProcessLibCommand(void* block);

class SimDir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/sim-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        state_ = dir_ + "/state.json";
        setenv("QUARNLIB_SIM_STATE", state_.c_str(), 1);
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    int quarnsim(const std::string& args) {
        std::string cmd = "QUARNLIB_SIM_STATE='" + state_ + "' '" QUARNSIM_PATH "' " + args + " >/dev/null 2>&1";
        int rc = system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    static int request(uint8_t type, uint8_t cmd, uint32_t ctrl, void* data, uint32_t size,
                       uint16_t deviceId = 0) {
        sim::LibBlock b;
        memset(&b, 0, sizeof b);
        b.cmdType = type;
        b.cmd = cmd;
        b.ctrlId = ctrl;
        b.deviceId = deviceId;
        b.dataSize = size;
        b.dataAddr = data;
        return ProcessLibCommand(&b);
    }

    std::string dir_, state_;
};
