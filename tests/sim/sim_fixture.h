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

#include "sim/LibBlock.h"

// Tests reach one state file by two paths: quarnsim runs as a child process through the shell,
// while request and dcmd call ProcessLibCommand inside the test process. SetUp must come first,
// because both paths depend on the file name it builds. A direct command is a DcmdBlock carried as
// the data of a LibBlock.
extern "C" int ProcessLibCommand(void* block);

class SimDir : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so this must be a writable array.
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
        // A child ended by a signal has no exit status; -1 lies outside the real range of 0 to
        // 255.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    static int request(uint8_t type, uint8_t cmd, uint32_t ctrl, void* data, uint32_t size, uint16_t deviceId = 0) {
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

    // A direct command; `blk` keeps the block for mailbox checks.
    static int dcmd(uint32_t ctrl, uint32_t opcode, void* buf, uint32_t len, uint8_t dir, sim::DcmdBlock& blk,
                    uint32_t mbox0 = 0, uint32_t mbox1 = 0, uint32_t mbox2 = 0) {
        // Callers may reuse a block, so the last answer's mailbox is wiped here.
        memset(&blk, 0, sizeof blk);
        blk.dataLength = len;
        blk.opcode = opcode;
        blk.direction = dir;
        blk.mbox[0] = mbox0;
        blk.mbox[1] = mbox1;
        blk.mbox[2] = mbox2;
        blk.buffer = buf;
        // The size is the block's own; the buffer's length travels in dataLength.
        return request(6, 3, ctrl, &blk, sizeof blk);
    }

    static int dcmd(uint32_t ctrl, uint32_t opcode, void* buf, uint32_t len, uint8_t dir = 2) {
        sim::DcmdBlock blk;
        return dcmd(ctrl, opcode, buf, len, dir, blk);
    }

    std::string dir_, state_;
};
