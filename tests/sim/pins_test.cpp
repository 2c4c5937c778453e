// Requests a firmware refuses whichever program sends them, straight to the library.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace sim_pins_test {
namespace {

constexpr uint32_t kReconStart = 0x03070100;
constexpr int kWrongState = 0x32;
constexpr int kNoDevice = 0x0C;
constexpr uint32_t kReconSuspendResume = 0x03120100;
constexpr int kNotExist = 0x23;

// A RAID 5 of the drives in slots 0 to 2 (device ids 8 to 10), Optimal.
class SimPins : public SimDir {
protected:
    void SetUp() override {
        SimDir::SetUp();
        ASSERT_EQ(quarnsim("init --enclosures 1 --drives 8 --direct 0 --kinds sas-hdd"), 0);
        ASSERT_EQ(quarnsim("set /controllers/0/config '{\"arrays\": [{\"ref\": 0, \"drives\": [8, 9, 10]}], "
                           "\"virtualDrives\": [{\"targetId\": 0, \"raidLevel\": 5, \"arrays\": [0], "
                           "\"blocksPerDrive\": 65536, \"state\": 3}], \"spares\": []}'"),
                  0);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(quarnsim("set /controllers/0/drives/" + std::to_string(i) + "/state 24"), 0);
    }
    // A reconstruction of virtual drive 0 (any sequence number) of `mode` to `level`
    // naming `count` drives, the first of them device 11.
    int reconstruct(uint8_t mode, uint8_t level, uint8_t count) {
        std::vector<uint8_t> data(136, 0);
        data[4] = mode;
        data[5] = level;
        data[6] = count;
        data[8] = 11;
        data[10] = 1;  // its sequence number
        sim::DcmdBlock blk;
        return dcmd(0x100, kReconStart, data.data(), static_cast<uint32_t>(data.size()), 1, blk, 0xFFFF0000u);
    }
};

// More drives than a request can name, or a mode that is none of the three, is a
// request in the wrong state; nothing starts.
TEST_F(SimPins, AReconstructionOfTooManyDrivesOrAnUnknownModeIsRefused) {
    EXPECT_EQ(reconstruct(1, 5, 33), kWrongState);
    // 32 drives is a request read: its second drive (none named) is not there.
    EXPECT_EQ(reconstruct(1, 5, 32), kNoDevice);
    EXPECT_EQ(reconstruct(3, 5, 1), kWrongState);
    EXPECT_EQ(reconstruct(3, 5, 0), kWrongState);
    EXPECT_EQ(quarnsim("show /controllers/0/backgroundOps | grep -q reconstruct"), 1);
}

// Suspending or resuming the reconstruction of a target with no virtual drive names what
// does not exist (0x23); on virtual drive 0, which runs none, it is in the wrong state.
TEST_F(SimPins, SuspendOrResumeOfAReconstructionOfNoVirtualDrive) {
    const struct {
        uint8_t target;
        uint8_t resume;
        int status;
    } rows[] = {{1, 0, kNotExist}, {1, 1, kNotExist}, {255, 0, kNotExist}, {0, 0, kWrongState}, {0, 1, kWrongState}};
    for (const auto& row : rows) {
        sim::DcmdBlock blk;
        EXPECT_EQ(dcmd(0x100, kReconSuspendResume, nullptr, 0, 0, blk, row.target, row.resume), row.status)
            << int(row.target) << " " << int(row.resume);
    }
    EXPECT_EQ(quarnsim("show /controllers/0/events/log | grep -q -i reconstruction"), 1);
}

}  // namespace
}  // namespace sim_pins_test
