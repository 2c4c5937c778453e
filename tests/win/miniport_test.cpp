// The miniport request of the Windows build's data provider, against a scripted
// driver standing in for the platform's device calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ctrl/DataProvider.h"
#include "ctrl/DpParams.h"
#include "ctrl/PlatformAccess.h"
#include "ctrl/StatusHolder.h"
#include "windows/WindowsControllerMgmt.h"
#include "windows/WindowsOzmDataProvider.h"
#include "platform/device.h"
#include "platform/winerr.h"

namespace plat {

// Drives the Windows data provider with the platform's device calls replaced by functions that log
// each request and answer from a queue. A test fills g_driver.replies, runs a parameter object
// through processCommand, then checks the bytes sent, the result, the data copied back and the
// stored firmware status. The script and log sit in the global g_driver, while kept reads and the
// last firmware status live outside it, so newRun resets all three before each fixture test. The
// plain TESTs at the end get no such reset.
struct Device {};

}  // namespace plat

namespace {

// Filled by position: {0, true, 0x59, 0x5A, 0} succeeds and is taken, with frame status 0x59, data
// bytes of 0x5A and no sense written. Members left out keep their defaults, as in {0, false}.
struct Reply {
    int error = 0;          // the I/O control fails with this
    bool taken = true;      // the driver changes the signature
    uint8_t status = 0;     // frame status
    uint8_t fill = 0;       // data bytes written back
    uint8_t senseFill = 0;  // sense bytes written back
};

struct Driver {
    bool openFails = false;
    std::deque<Reply> replies;
    std::vector<std::vector<uint8_t>> requests;  // as sent
    int opens = 0;
} g_driver;

// Little-endian. The top byte is widened before its shift because a uint8_t promotes to signed
// int, where 0xF0 << 24, as in control code 0xF0010000, wouldn't fit.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

}  // namespace

namespace plat {

int devOpen(const char* path, bool, DevHandle* out) {
    ++g_driver.opens;
    if (g_driver.openFails || std::string(path) != "\\\\?\\port0") return ERR_FILE_NOT_FOUND;
    static Device d;
    *out = &d;
    return 0;
}

int devIoControl(DevHandle, uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                 uint32_t* returned) {
    EXPECT_EQ(code, IOCTL_SCSI_MINIPORT);
    EXPECT_EQ(in, out);
    EXPECT_EQ(inSize, outSize);
    const uint8_t* rq = static_cast<const uint8_t*>(in);
    // The request is copied before the reply is written: in and out are the same buffer, and a
    // later copy would hold the driver's answer instead of what was sent.
    g_driver.requests.emplace_back(rq, rq + inSize);
    Reply r;
    // An empty script answers with a default Reply, a taken request with status 0, so tests that
    // need plain success queue nothing.
    if (!g_driver.replies.empty()) {
        r = g_driver.replies.front();
        g_driver.replies.pop_front();
    }
    if (r.error) return r.error;
    uint8_t* o = static_cast<uint8_t*>(out);
    if (r.taken) {
        // Clearing the eight signature bytes at offset 4 marks the request as taken; when they
        // stay, the provider sends again, up to three times in all.
        std::memset(o + 4, 0, 8);
        // Offsets count from the start of the request: the frame copy begins at 28, so its status
        // byte is 30; 32 sense bytes begin at 156 and data at 188.
        o[30] = r.status;
        if (r.fill) std::memset(o + 188, r.fill, inSize - 188);
        if (r.senseFill) std::memset(o + 156, r.senseFill, 32);
    }
    if (returned) *returned = outSize;
    return 0;
}

int devWait(DevHandle, uint32_t) { return 0; }
int devFlush(DevHandle) { return 0; }
int devClose(DevHandle) { return 0; }

}  // namespace plat

namespace {

// A read whose length is the caller's.
const uint32_t kCallerLengthRead = 0x03010100;

class Miniport : public ::testing::Test {
protected:
    WindowsCtrlId id_{0x1D6A, 0x0073, 0x1D6A, 0x4120, "\\\\?\\port0"};
    void SetUp() override { newRun(); }
    // A new command run: a fresh driver script, no kept reads, no firmware status.
    void newRun() {
        g_driver = Driver();
        getWindowsOzmDataProvider()->forgetReads();
        lastFirmwareStatus();  // clears it
    }
    int run(OzmDpParams& p) {
        p.setControllerId(&id_);
        return getWindowsOzmDataProvider()->processCommand(&p);
    }
};

// Sizes are 189 bytes plus the data length, and the Length field leaves out the 28-byte header and
// one byte more: 189 - 29 = 160 without data, 189 + 512 = 701 and 701 - 29 = 672 for the read.
TEST_F(Miniport, RequestHeaderFrameAndSizes) {
    // A direct command without data: 189 bytes, Length 160.
    DcmdOzmDpParams none(0x01030200, 7, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(run(none), 0);
    ASSERT_EQ(g_driver.requests.size(), 1u);
    const std::vector<uint8_t>& rq = g_driver.requests[0];
    EXPECT_EQ(rq.size(), 189u);
    EXPECT_EQ(u32(&rq[0]), 28u);
    EXPECT_EQ(std::string(rq.begin() + 4, rq.begin() + 12), "KORVIDEX");
    EXPECT_EQ(u32(&rq[24]), 160u);
    EXPECT_EQ(u32(&rq[28 + 24]), 0x01030200u);  // opcode in the frame copy
    EXPECT_EQ(u32(&rq[28 + 28]), 7u);
    EXPECT_EQ(rq[28 + 16] & 1, 0);  // flags bit 0 cleared

    // A 512-byte read: 701 bytes, zeroed data area, copied back on success.
    g_driver = Driver();
    std::vector<uint8_t> buf(512, 0xEE);
    DcmdOzmDpParams read(kCallerLengthRead, 0, 0, 0, buf.data(), 512, 0, 0);
    g_driver.replies.push_back({0, true, 0, 0x5A, 0});
    EXPECT_EQ(run(read), 0);
    ASSERT_EQ(g_driver.requests.size(), 1u);
    EXPECT_EQ(g_driver.requests[0].size(), 701u);
    EXPECT_EQ(u32(&g_driver.requests[0][24]), 672u);
    EXPECT_EQ(g_driver.requests[0][188], 0);
    EXPECT_EQ(buf[0], 0x5A);
    EXPECT_EQ(buf[511], 0x5A);
}

TEST_F(Miniport, WriteIsSentAndNotCopiedBack) {
    // The controller-properties write carries data to the firmware.
    std::vector<uint8_t> buf(64, 0x11);
    DcmdOzmDpParams write(0x01020200, 0, 0, 0, buf.data(), 64, 0, 0);
    // Bits 3 and 4 of the frame flags give the transfer direction, with 1 for a write. If the
    // opcode stopped mapping to a write, the checks below would prove nothing.
    ASSERT_EQ((write.frameFlags() >> 3) & 3, 1);
    g_driver.replies.push_back({0, true, 0, 0x5A, 0});
    EXPECT_EQ(run(write), 0);
    EXPECT_EQ(g_driver.requests[0][188], 0x11);
    // The driver did overwrite the data area with 0x5A; buf keeping 0x11 shows that the provider
    // skipped the copy.
    EXPECT_EQ(buf[0], 0x11);
}

struct StatusCase {
    const char* name;
    uint32_t opcode;
    std::vector<Reply> replies;
    int result;
    size_t sends;
    uint32_t lastStatus;
    bool copied;
};

TEST_F(Miniport, StatusesRetriesAndTheLastFirmwareStatus) {
    // A result other than 0 doesn't by itself stop the copy: in these rows 0x59 and 0x55 are
    // returned with the data and store no firmware status, while 2 is returned without data. I/O
    // error 5 comes back as 5, with 7 stored.
    const StatusCase cases[] = {
        {"success", kCallerLengthRead, {{0, true, 0, 0x5A, 0}}, 0, 1, 0, true},
        {"reboot needed copies data", kCallerLengthRead, {{0, true, 0x59, 0x5A, 0}}, 0x59, 1, 0, true},
        {"power update copies data", kCallerLengthRead, {{0, true, 0x55, 0x5A, 0}}, 0x55, 1, 0, true},
        {"drive list status 2 not stored", 0x02010100, {{0, true, 2, 0x5A, 0}}, 2, 1, 0, false},
        {"status 2 elsewhere stored", kCallerLengthRead, {{0, true, 2, 0x5A, 0}}, 2, 1, 0x02010002, false},
        {"access denied", kCallerLengthRead, {{5, true, 0, 0, 0}}, 5, 1, 7, false},
        {"never taken: three sends", kCallerLengthRead, {{0, false}, {0, false}, {0, false}}, 1, 3, 0, false},
        {"taken at the second send", kCallerLengthRead, {{0, false}, {0, true, 0, 0x5A, 0}}, 0, 2, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the driver and the stored status are reset here, not the kept reads, so the rows
        // that repeat kCallerLengthRead rely on its answers not being kept: a kept first answer
        // would give 0 and no send where the second row expects 0x59 and one.
        g_driver = Driver();
        lastFirmwareStatus();
        for (const Reply& r : c.replies) g_driver.replies.push_back(r);
        std::vector<uint8_t> buf(65536, 0xEE);
        DcmdOzmDpParams p(c.opcode, 0, 0, 0, buf.data(), 512, 0, 0);
        EXPECT_EQ(run(p), c.result);
        // Running out of script gives success, so a fourth send in the never-taken row would show
        // up as result 0 and four requests.
        EXPECT_EQ(g_driver.requests.size(), c.sends);
        EXPECT_EQ(lastFirmwareStatus(), c.lastStatus);
        EXPECT_EQ(buf[0], c.copied ? 0x5A : 0xEE);
    }
}

TEST_F(Miniport, DeviceThatCannotBeOpened) {
    g_driver.openFails = true;
    DcmdOzmDpParams p(0x01010000, 0, 0, 0, nullptr, 0, 0, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(p), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Invalid device handle. \n");
    EXPECT_TRUE(g_driver.requests.empty());
    EXPECT_EQ(lastFirmwareStatus(), 0u);
}

TEST_F(Miniport, SenseGoesToTheParameterObjectsBuffer) {
    // The copied length is the smaller of the requested sense length and the driver's 32 bytes, or
    // 0 without a buffer: 18 gives 18, 40 gives 32.
    const struct {
        uint8_t senseLength;
        bool withBuffer;
        size_t copied;
    } cases[] = {{18, true, 18}, {40, true, 32}, {18, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.senseLength));
        // The rows repeat one inquiry, so without a new run a kept answer could stand in for the
        // send that is counted below.
        newRun();
        g_driver.replies.push_back({0, true, 0, 0, 0x77});
        uint8_t sense[64];
        std::memset(sense, 0xEE, sizeof sense);
        uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
        uint8_t data[36] = {};
        DcdbOzmDpParams p(OZM_FRAME_PD_SCSI, 0x0105, 0, 6, cdb, sizeof data, data, DIR_FROM_CTRL, c.senseLength,
                          c.withBuffer ? sense : nullptr, 10, 0);
        EXPECT_EQ(run(p), 0);
        ASSERT_EQ(g_driver.requests.size(), 1u);
        EXPECT_EQ(g_driver.requests[0][28], 4);  // SCSI pass-through frame
        EXPECT_EQ(g_driver.requests[0].size(), 189u + sizeof data);
        size_t n = 0;
        while (n < sizeof sense && sense[n] == 0x77) ++n;
        EXPECT_EQ(n, c.copied);
        EXPECT_EQ(sense[c.copied], 0xEE);
    }
}

// The build's access as the controller access layer finds it, for forgetFirmwareReads.
struct TestAccess : PlatformAccess {
    ControllerMgmt* controllerMgmt() override { return nullptr; }
    ControllerDetectorDataProvider* cddp() override { return nullptr; }
    OzmDataProvider* dataProvider() override { return getWindowsOzmDataProvider(); }
    ExpLd* expLd() override { return nullptr; }
};

PlatformAccess* testAccess() {
    static TestAccess access;
    return &access;
}

// Within a run a read goes to the driver once per controller and is answered
// again with the same data, mailbox and sense; a request that may change the
// controller's state, or a new run, sends it again; failed answers are not kept.
TEST_F(Miniport, ReadsAreAnsweredOnceUntilAChangeOrANewRun) {
    std::vector<uint8_t> buf(512, 0);
    auto readInfo = [&](WindowsCtrlId& on, uint32_t device) {
        // Zeroed before each read so that 0x5A found afterwards came from this call, not from an
        // earlier one.
        std::fill(buf.begin(), buf.end(), 0);
        DcmdOzmDpParams p(0x02020000, device, 0, 0, buf.data(), 512, 0, 0);
        p.setControllerId(&on);
        return getWindowsOzmDataProvider()->processCommand(&p);
    };
    g_driver.replies.push_back({0, true, 0, 0x5A, 0});
    EXPECT_EQ(readInfo(id_, 8), 0);
    EXPECT_EQ(readInfo(id_, 8), 0);
    EXPECT_EQ(g_driver.requests.size(), 1u);
    EXPECT_EQ(buf[0], 0x5A);
    EXPECT_EQ(buf[511], 0x5A);
    EXPECT_EQ(readInfo(id_, 9), 0);  // another mailbox is another read
    EXPECT_EQ(g_driver.requests.size(), 2u);
    WindowsCtrlId other(0x1D6A, 0x0073, 0x1D6A, 0x4120, "\\\\?\\port1");
    testing::internal::CaptureStdout();
    EXPECT_EQ(readInfo(other, 8), 1);  // another controller: its own device
    testing::internal::GetCapturedStdout();
    // Devices 8 and 9 opened port0 once each and the attempt on port1 failed; the repeated read of
    // 8 opened nothing, as a kept answer needs no device.
    EXPECT_EQ(g_driver.opens, 3);

    DcmdOzmDpParams set(0x02030100, 8, 0, 0, nullptr, 0, 0, 0);  // a drive state change
    EXPECT_EQ(run(set), 0);
    EXPECT_EQ(readInfo(id_, 8), 0);
    EXPECT_EQ(g_driver.requests.size(), 4u);

    registerPlatformAccess(&testAccess);
    forgetFirmwareReads();  // reaches the provider in use
    registerPlatformAccess(nullptr);
    EXPECT_EQ(readInfo(id_, 8), 0);
    EXPECT_EQ(g_driver.requests.size(), 5u);

    g_driver.replies.push_back({0, true, 0x0C, 0, 0});  // a failure is asked again
    g_driver.replies.push_back({0, true, 0x0C, 0, 0});
    EXPECT_EQ(readInfo(id_, 20), 0x0C);
    EXPECT_EQ(readInfo(id_, 20), 0x0C);
    EXPECT_EQ(g_driver.requests.size(), 7u);

    // A drive inquiry: the kept answer gives the data and the sense bytes the driver wrote.
    g_driver.replies.push_back({0, true, 0, 0x3C, 0x77});
    const uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data1[36] = {}, data2[36] = {}, sense1[40], sense2[40];
    std::memset(sense1, 0xEE, sizeof sense1);
    std::memset(sense2, 0xEE, sizeof sense2);
    DcdbOzmDpParams a(OZM_FRAME_PD_SCSI, 0x0105, 0, 6, cdb, 36, data1, DIR_FROM_CTRL, 40, sense1, 10, 0);
    DcdbOzmDpParams b(OZM_FRAME_PD_SCSI, 0x0105, 0, 6, cdb, 36, data2, DIR_FROM_CTRL, 40, sense2, 10, 0);
    EXPECT_EQ(run(a), 0);
    EXPECT_EQ(run(b), 0);
    EXPECT_EQ(g_driver.requests.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(data1, data1 + 36), std::vector<uint8_t>(data2, data2 + 36));
    EXPECT_EQ(data2[35], 0x3C);
    EXPECT_EQ(std::vector<uint8_t>(sense1, sense1 + 40), std::vector<uint8_t>(sense2, sense2 + 40));
    EXPECT_EQ(sense2[31], 0x77);
    EXPECT_EQ(sense2[32], 0xEE);  // the driver's sense area is 32 bytes
}

TEST_F(Miniport, PciLocationIsReadOnceWhenAnswered) {
    g_driver.replies.push_back({0, true, 0, 0, 0});
    WindowsCtrlId a(1, 2, 3, 4, "\\\\?\\port0");
    // Location 0 counts as an answer and is kept, so the second call sends nothing; 0xFFFF below
    // means no answer and is asked for again.
    EXPECT_EQ(a.pciLocation(), 0);
    EXPECT_EQ(a.pciLocation(), 0);
    EXPECT_EQ(g_driver.requests.size(), 1u);
    EXPECT_EQ(u32(&g_driver.requests[0][16]), 0xF0010000u);  // driver command control code

    newRun();
    WindowsCtrlId b(1, 2, 3, 4, "\\\\?\\port0");
    g_driver.replies.push_back({0, true, 4, 0, 0});
    g_driver.replies.push_back({0, true, 4, 0, 0});
    EXPECT_EQ(b.pciLocation(), 0xFFFF);
    EXPECT_EQ(b.pciLocation(), 0xFFFF);
    EXPECT_EQ(g_driver.requests.size(), 2u);

    // The driver's PCI block is left untouched when the command fails.
    newRun();
    g_driver.replies.push_back({0, true, 4, 0, 0});
    uint8_t block[112];
    std::memset(block, 0xAB, sizeof block);
    EXPECT_EQ(getWindowsCddp()->getPciInfo(&b, block), 255);
    EXPECT_EQ(block[0], 0xAB);
}

// In SUBSYS_41201D6A the first four digits are the subdevice, 0x4120, and the last four the
// subvendor, 0x1D6A. The second row has its hex letters in lower case.
TEST(HardwareId, PciIdsInEitherCase) {
    const struct {
        const char* id;
        uint16_t vendor, device, subDevice, subVendor;
    } cases[] = {
        {"PCI\\VEN_1D93&DEV_0520&SUBSYS_41201D6A&REV_01", 0x1D93, 0x0520, 0x4120, 0x1D6A},
        {"PCI\\VEN_1d93&DEV_05a0&SUBSYS_4b201d6a&REV_01", 0x1D93, 0x05A0, 0x4B20, 0x1D6A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ScsiControllerIdWin id(c.id, "p");
        EXPECT_EQ(id.getVendorId(), c.vendor);
        EXPECT_EQ(id.getDeviceId(), c.device);
        EXPECT_EQ(id.getSubDeviceId(), c.subDevice);
        EXPECT_EQ(id.getSubVendorId(), c.subVendor);
        ScsiControllerId* copy = id.clone();
        EXPECT_EQ(copy->getSubVendorId(), c.subVendor);
        EXPECT_EQ(copy->getDevicePath(), "p");
        delete copy;
    }
}

TEST(PciOrder, ComparisonIsConsistent) {
    g_driver = Driver();
    g_driver.openFails = true;  // both answer 0xFFFF
    WindowsCtrlId a(1, 2, 3, 4, "x"), b(1, 2, 3, 4, "y");
    ControllerId* pa = &a;
    ControllerId* pb = &b;
    testing::internal::CaptureStdout();
    // The comparison takes pointers to array elements, as qsort passes them, hence the addresses
    // of pa and pb. Two unknown locations must compare equal in both orders, or a sort would have
    // no consistent order.
    EXPECT_EQ(compareByPciLocation(&pa, &pb), 0);
    EXPECT_EQ(compareByPciLocation(&pb, &pa), 0);
    testing::internal::GetCapturedStdout();
}

}  // namespace
