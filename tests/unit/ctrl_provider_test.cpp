// Translation of parameter objects into the access library's command blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ctrl/Controller.h"
#include "ctrl/DataProvider.h"
#include "ctrl/DpParams.h"
#include "ctrl/System.h"

namespace ctrl_provider_test {

namespace {

// What the fake ProcessLibCommand saw, by raw offsets.
struct Seen {
    int calls = 0;
    std::vector<uint8_t> command;  // the command block
    // Copied before the fake writes its answer, so the tests see the bytes as they were sent.
    std::vector<uint8_t> data;     // the data area at the command's data address
    void* dataAddress = nullptr;
};
// The library entry point is a plain function taking one pointer, so the fake has no object to
// keep state in and shares these globals with the tests.
Seen g_seen;
int g_result = 0;
uint8_t g_scsiStatus = 0;
uint32_t g_returnedMbox[3] = {};
bool g_writeMbox = false;
uint8_t g_fill = 0;

// Values are put together byte by byte, low byte first, so the checks need neither alignment nor
// the provider's own structures.
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t rd32(const uint8_t* p) { return uint32_t(rd16(p)) | uint32_t(rd16(p + 2)) << 16; }
void wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> 8 * i);
}
// The pointer is copied out with memcpy because it may lie unaligned: offset 28 of the
// direct-command data is no multiple of eight.
void* rdPtr(const uint8_t* p) {
    void* v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The command block is 32 fixed bytes followed by the address of the data area, so 40 bytes in a
// 64-bit build.
const size_t kCommandSize = 32 + sizeof(void*);

// Stands in for the library. It first records the command and its data area, then writes the
// prepared answer into that same area, and finally returns g_result, whatever it wrote. The size
// word at 28 must be right, since that many bytes are read from the data address.
int fakeLibrary(void* cmd) {
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(cmd);
    ++g_seen.calls;
    g_seen.command.assign(raw, raw + kCommandSize);
    uint8_t* data = static_cast<uint8_t*>(rdPtr(raw + 32));
    uint32_t size = rd32(raw + 28);
    g_seen.dataAddress = data;
    g_seen.data.assign(data, data + size);
    if (raw[0] == 6 && raw[1] == 0) {  // pass-through: status and data
        data[10] = g_scsiStatus;
        // The payload length is at offset 60 and the payload itself starts at 64, so the area must
        // hold 64 + len bytes.
        uint32_t len = rd32(data + 60);
        std::memset(data + 64, g_fill, len);
    }
    // Unless a test asks for it, the mailbox words stay as they were sent.
    if (raw[0] == 6 && raw[1] == 3 && g_writeMbox)
        for (int i = 0; i < 3; ++i) wr32(data + 16 + 4 * i, g_returnedMbox[i]);
    return g_result;
}

class CtrlProvider : public ::testing::Test {
protected:
    // The globals outlive each test, so the answers are reset before the provider is built,
    // because its constructor already calls the fake. g_returnedMbox is left alone, as it has no
    // effect while g_writeMbox is false.
    void SetUp() override {
        g_result = 0;
        g_scsiStatus = 0;
        g_writeMbox = false;
        g_fill = 0;
        dp_ = new QuarnlibDp(fakeLibrary);  // sends the initialise request
        // Clearing the record after construction drops the initialise call, so a test's count
        // starts at 0.
        g_seen = Seen();
    }
    void TearDown() override { delete dp_; }
    // Sets the controller id first, because a request without one is answered with 1 and never
    // reaches the fake. The object is taken by reference so that a test can read the returned
    // mailbox from it.
    int run(OzmDpParams& p) {
        p.setControllerId(&id_);
        return dp_->processCommand(&p);
    }
    QuarnlibDp* dp_ = nullptr;
    YbCtrlId id_{0x2A, 0};
};

TEST(CtrlProviderInit, InitialiseRequestIsSentOnceWithZeroedData) {
    // No fixture clears the record here, so calls left by an earlier test must go before the
    // constructor is counted.
    g_seen = Seen();
    QuarnlibDp dp(fakeLibrary);
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.command[0], 0);
    EXPECT_EQ(g_seen.command[1], 0);
    EXPECT_EQ(rd32(&g_seen.command[4]), 0u);
    ASSERT_EQ(g_seen.data.size(), 68u);
    for (uint8_t b : g_seen.data) EXPECT_EQ(b, 0);
}

TEST_F(CtrlProvider, DirectCommandBlock) {
    std::vector<uint8_t> buf(2048);
    DcmdOzmDpParams p(0x01010000, 0x01020304, 5, 6, buf.data(), 0, 0, 0);
    EXPECT_EQ(run(p), 0);
    ASSERT_EQ(g_seen.calls, 1);
    const uint8_t* c = g_seen.command.data();
    EXPECT_EQ(c[0], 6);
    EXPECT_EQ(c[1], 3);
    EXPECT_EQ(rd32(c + 4), 0x2Au);
    EXPECT_EQ(rd16(c + 8), 0);
    // The buffer address at offset 28 is the last field, which makes 36 bytes in a 64-bit build.
    EXPECT_EQ(rd32(c + 28), 28 + sizeof(void*));  // 32 in a 32-bit build
    const uint8_t* b = g_seen.data.data();
    // The caller passed 0; the length comes from the opcode.
    EXPECT_EQ(rd32(b + 0), 2048u);
    EXPECT_EQ(rd32(b + 4), 0x01010000u);
    EXPECT_EQ(rd32(b + 8), 0u);
    EXPECT_EQ(b[12], 2);  // from the controller
    EXPECT_EQ(b[13] | b[14] | b[15], 0);
    EXPECT_EQ(rd32(b + 16), 0x01020304u);
    EXPECT_EQ(rd32(b + 20), 5u);
    EXPECT_EQ(rd32(b + 24), 6u);
    // A direct command hands over the caller's buffer by address, whereas a pass-through carries
    // its data inside the data area.
    EXPECT_EQ(rdPtr(b + 28), buf.data());
}

TEST_F(CtrlProvider, DirectCommandDirectionsAndDriverControlCode) {
    struct Case {
        uint32_t opcode;
        bool driver;
        uint8_t direction;
        // Both classes produce the same 6/3 command; they differ in the control code, which is 0
        // for a direct command and the opcode's upper half for a driver command.
        uint32_t controlCode;
        uint32_t length;
    } cases[] = {
        {0x01030200, false, 0, 0, 0},           {0x01020200, false, 1, 0, 64},         {0x01160200, false, 3, 0, 49},
        {0xF0010200, true, 2, 0xF0010000, 112}, {0xF0040200, true, 0, 0xF0040000, 64},
    };
    for (const Case& c : cases) {
        uint8_t buf[256];
        int rc;
        if (c.driver) {
            DriverOzmDPParams p(c.opcode, 0, 0, 0, buf, 0, 0, 0);
            rc = run(p);
        } else {
            DcmdOzmDpParams p(c.opcode, 0, 0, 0, buf, 0, 0, 0);
            rc = run(p);
        }
        EXPECT_EQ(rc, 0);
        const uint8_t* b = g_seen.data.data();
        EXPECT_EQ(g_seen.command[0], 6);
        EXPECT_EQ(g_seen.command[1], 3);
        EXPECT_EQ(rd32(b + 0), c.length) << std::hex << c.opcode;
        EXPECT_EQ(rd32(b + 4), c.opcode);
        EXPECT_EQ(rd32(b + 8), c.controlCode) << std::hex << c.opcode;
        EXPECT_EQ(b[12], c.direction) << std::hex << c.opcode;
    }
}

TEST_F(CtrlProvider, ReturnedMailboxIsCopiedBack) {
    g_writeMbox = true;
    g_returnedMbox[0] = 7;
    g_returnedMbox[1] = 0x8000;
    g_returnedMbox[2] = 0xCAFE;
    DcmdOzmDpParams d(0x01180300, 1, 2, 3, nullptr, 0, 0, 0);
    EXPECT_EQ(run(d), 0);
    EXPECT_EQ(d.getMbox0(), 7u);
    EXPECT_EQ(d.getMbox1(), 0x8000u);
    EXPECT_EQ(d.getMbox2(), 0xCAFEu);

    g_returnedMbox[2] = 0x1234;
    // A failing result must not stop the copy: the caller gets both the 12 and the new third word.
    // That word was changed so that the 0xCAFE from the first call cannot pass for it.
    g_result = 12;
    DriverOzmDPParams v(0xF0020300, 0, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(run(v), 12);
    EXPECT_EQ(v.getMbox2(), 0x1234u);
}

TEST_F(CtrlProvider, PassThroughReadWithCheckCondition) {
    // The buffer starts as 0x55, so the zeros found in the sent data show that a read does not
    // copy the caller's bytes out.
    std::vector<uint8_t> buf(512, 0x55);
    const uint8_t cdb[10] = {0x28, 0, 0, 0, 0, 0x10, 0, 0, 1, 0};
    DcdbOzmDpParams p(4, 0x0123, 2, 10, cdb, 512, buf.data(), 2, 0, nullptr, 45, 0);
    g_scsiStatus = 2;
    g_fill = 0xAB;
    g_result = 4;
    testing::internal::CaptureStdout();
    int rc = run(p);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Returned SCSI status for the command : Check condition\n");
    EXPECT_EQ(rc, 4);
    const uint8_t* c = g_seen.command.data();
    EXPECT_EQ(c[0], 6);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(rd32(c + 4), 0x2Au);
    EXPECT_EQ(rd16(c + 8), 0x0123);  // device id at or above 256 kept whole
    // 64 bytes of header plus 512 of data.
    EXPECT_EQ(rd32(c + 28), 576u);
    const uint8_t* b = g_seen.data.data();
    ASSERT_EQ(g_seen.data.size(), 576u);
    EXPECT_EQ(rd16(b + 0), 0x0123);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 2);
    EXPECT_EQ(b[4], 2);
    EXPECT_EQ(rd16(b + 8), 45);
    EXPECT_EQ(b[11], 10);
    EXPECT_EQ(std::memcmp(b + 12, cdb, 10), 0);
    // The ten CDB bytes at 12 end at 21; the rest up to the length word at 60 must be zero.
    for (int i = 22; i < 60; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(rd32(b + 60), 512u);
    for (int i = 64; i < 576; ++i) ASSERT_EQ(b[i], 0) << i;  // nothing sent for a read
    for (uint8_t x : buf) ASSERT_EQ(x, 0xAB);                // copied back although the call failed
}

TEST_F(CtrlProvider, PassThroughWriteCarriesTheData) {
    std::vector<uint8_t> buf(32768);
    // The pattern runs through all 256 byte values before it repeats, so data shifted by a few
    // bytes would not compare equal.
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = uint8_t(i * 7);
    // Comparing with a copy keeps the check independent of anything the call does to buf.
    const std::vector<uint8_t> sent = buf;
    const uint8_t cdb[10] = {0x3B, 5};
    DcdbOzmDpParams p(4, 9, 0, 10, cdb, 32768, buf.data(), 1, 0, nullptr, 0, 0);
    EXPECT_EQ(run(p), 0);
    // This must stop the test on failure, since the comparison below reads 32768 bytes from offset
    // 64.
    ASSERT_EQ(g_seen.data.size(), 32768u + 64);
    EXPECT_EQ(g_seen.data[4], 1);
    EXPECT_EQ(rd32(&g_seen.command[28]), 32768u + 64);
    EXPECT_EQ(std::memcmp(g_seen.data.data() + 64, sent.data(), 32768), 0);
}

TEST_F(CtrlProvider, ScsiStatusLines) {
    struct Case {
        uint8_t status;
        const char* line;
    } cases[] = {
        {0x00, ""},
        {0x08, "Returned SCSI status for the command : Busy\n"},
        {0x14, "Returned SCSI status for the command : Intermediate condition met\n"},
        {0x30, "Returned SCSI status for the command : ACA active\n"},
        {0x40, "Returned SCSI status for the command : 0x40 (Not Defined)\n"},
    };
    for (const Case& c : cases) {
        g_scsiStatus = c.status;
        uint8_t cdb[6] = {0};
        DcdbOzmDpParams p(4, 1, 0, 6, cdb, 0, nullptr, 0, 0, nullptr, 0, 0);
        // Each row gets its own capture, so its text holds one line at most: status 0 prints
        // nothing, and a status without a name is shown in hex.
        testing::internal::CaptureStdout();
        run(p);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}

// Results from 0 to 0xFFFF pass unchanged and others become 0xFFFF. Cutting to 16 bits would be
// wrong: 0x10000 and -65536 would both turn into 0, a success, and 0x1000C into 12, another error.
TEST_F(CtrlProvider, ResultsThatDoNotFitStayFailures) {
    struct Case {
        int library;
        int answer;
    } cases[] = {
        {0, 0}, {12, 12}, {0xFFFF, 0xFFFF}, {0x10000, 0xFFFF}, {0x1000C, 0xFFFF}, {-65536, 0xFFFF}, {-1, 0xFFFF},
    };
    for (const Case& c : cases) {
        g_result = c.library;
        // The first row succeeds, so this request must not be one whose answer is kept, or the
        // later rows would get 0 back.
        DcmdOzmDpParams p(0x01010000, 0, 0, 0, nullptr, 0, 0, 0);
        EXPECT_EQ(run(p), c.answer) << c.library;
    }
}

TEST_F(CtrlProvider, RequestsThatNeverReachTheLibrary) {
    DcmdOzmDpParams noId(0x01010000, 0, 0, 0, nullptr, 0, 0, 0);
    // Calls processCommand directly, because run() would set the controller id whose absence is
    // tested.
    EXPECT_EQ(dp_->processCommand(&noId), 1);
    uint8_t cdb[10] = {0x28};
    DcdbOzmDpParams vd(3, 0, 0, 10, cdb, 512, nullptr, 2, 0, nullptr, 0, 0);
    // This one has its id; it is refused for command 3, where the other pass-through tests use 4
    // and get through.
    EXPECT_EQ(run(vd), 1);
    EXPECT_EQ(g_seen.calls, 0);
    EXPECT_TRUE(dp_->supports(3));
    EXPECT_FALSE(dp_->supports(4));
    // A null request answers -1, distinct from the 1 of a request that could not be sent.
    EXPECT_EQ(dp_->processCommand(nullptr), -1);
}

TEST(CtrlProviderUnbound, EveryRequestAnswersOne) {
    // With no function to call, even the constructor's initialise request must be skipped without
    // a crash.
    QuarnlibDp dp(nullptr);
    YbCtrlId id(1, 0);
    DcmdOzmDpParams p(0x01010000, 0, 0, 0, nullptr, 0, 0, 0);
    p.setControllerId(&id);
    EXPECT_EQ(dp.processCommand(&p), 1);
    LibCommand cmd = {};
    EXPECT_EQ(dp.callLibrary(&cmd), 1);
}

TEST(CtrlProviderUnbound, MissingLibraryPrintsTheLoaderErrorOnce) {
    // The capture starts before construction, so the message is counted wherever it is printed.
    // Two requests follow, and the text must still appear just once.
    testing::internal::CaptureStdout();
    QuarnlibDp dp(apstring("ctrlnosuchlib"), apstring("ProcessLibCommand"));
    YbCtrlId id(1, 0);
    DcmdOzmDpParams p(0x01010000, 0, 0, 0, nullptr, 0, 0, 0);
    p.setControllerId(&id);
    EXPECT_EQ(dp.processCommand(&p), 1);
    EXPECT_EQ(dp.processCommand(&p), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "libctrlnosuchlib.so: cannot open shared object file: No such file or directory\n");
}

// Within a run a read reaches the library once per controller; a request that
// may change state, a pause or a new run makes the next read go to it again, and
// failed answers are never kept.
TEST_F(CtrlProvider, ReadsAreAnsweredOnceUntilAChangeOrAPause) {
    std::vector<uint8_t> buf(512);
    // Builds a new object for each read, so a repeat can only be recognised by its contents and
    // not by the object's address.
    auto readInfo = [&](uint32_t device) {
        DcmdOzmDpParams p(0x02020000, device, 0, 0, buf.data(), 512, 0, 0);
        return run(p);
    };
    g_fill = 0;
    EXPECT_EQ(readInfo(8), 0);
    EXPECT_EQ(readInfo(8), 0);
    // Two reads but one call: the second was answered from the kept result.
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(readInfo(9), 0);  // another mailbox is another read
    EXPECT_EQ(g_seen.calls, 2);
    YbCtrlId other{0x2B, 1};  // another controller
    DcmdOzmDpParams q(0x02020000, 8, 0, 0, buf.data(), 512, 0, 0);
    q.setControllerId(&other);
    EXPECT_EQ(dp_->processCommand(&q), 0);
    EXPECT_EQ(g_seen.calls, 3);

    DcmdOzmDpParams set(0x02030100, 8, 0, 0, nullptr, 0, 0, 0);  // a drive state change
    EXPECT_EQ(run(set), 0);
    EXPECT_EQ(readInfo(8), 0);
    // The change is the fourth call and the repeated read the fifth. Without the change, that read
    // would have been answered from the kept result.
    EXPECT_EQ(g_seen.calls, 5);
    // Even a pause of zero seconds drops the kept answers, so the test need not wait.
    pauseSeconds(0);
    EXPECT_EQ(readInfo(8), 0);
    EXPECT_EQ(g_seen.calls, 6);
    forgetFirmwareReads();  // the process provider: not this one
    dp_->forgetReads();
    EXPECT_EQ(readInfo(8), 0);
    EXPECT_EQ(g_seen.calls, 7);

    g_result = 0x0C;  // a failure is asked again
    // Device 20 has not been read before, so no earlier success can hide the failure. Both tries
    // reach the library, taking the count from 7 to 9.
    EXPECT_EQ(readInfo(20), 0x0C);
    EXPECT_EQ(readInfo(20), 0x0C);
    EXPECT_EQ(g_seen.calls, 9);

    // An identify through the ATA pass-through is a read; a kept answer fills the buffer again.
    g_result = 0;
    g_fill = 0x5A;
    const uint8_t identify[12] = {0xA1, 0x08, 0x0B, 0, 0, 0, 0, 0, 0, 0xEC, 0, 0};
    // Two zeroed buffers tell a refill from a skipped copy. Equality alone would also hold if both
    // stayed zero, which is why the 0x5A is checked in the second one.
    std::vector<uint8_t> id1(512, 0), id2(512, 0);
    DcdbOzmDpParams a(4, 8, 0, 12, identify, 512, id1.data(), 2, 0, nullptr, 0, 0);
    DcdbOzmDpParams b(4, 8, 0, 12, identify, 512, id2.data(), 2, 0, nullptr, 0, 0);
    EXPECT_EQ(run(a), 0);
    EXPECT_EQ(run(b), 0);
    EXPECT_EQ(g_seen.calls, 10);
    EXPECT_EQ(id1, id2);
    EXPECT_EQ(id2[100], 0x5A);
}

}  // namespace

}  // namespace ctrl_provider_test
