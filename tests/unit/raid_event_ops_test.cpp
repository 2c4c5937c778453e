// Controller-wide commands of the adapter data: the kept event log information buffer,
// the event capture filter echo, the capture block length, drive performance monitoring
// actions and the SSD-cache association reads.
#include "raid/AdapterDataOzm.h"
#include "raid/EventLog.h"
#include "raid/OzmData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace raid_event_ops_test {

namespace {

// Drives AdapterDataOzm against a scripted controller and checks which commands it issues and how
// it turns their status, data and returned mailbox into results. Each test builds a
// ScriptedFirmware, hands its controller to the adapter object, sets an answer lambda where the
// default will not do, and then looks at results and recorded calls. A command arrives in
// processCommand and is logged as a Call before the lambda runs, so the log holds what was sent,
// while the lambda's mailbox edits travel back to the adapter code.
struct Call {
    uint32_t opcode;
    uint32_t mbox[3];
    uint32_t length;
};

// Firmware whose answer (status, data and returned mailbox) the test sets per call.
class ScriptedFirmware : public DataProvider {
public:
    typedef std::function<int(uint32_t* mbox, uint8_t* data, uint32_t length)> Handler;
    ScriptedFirmware() : id_(0x100, 0), controller_(&id_) { controller_.addDataProvider(this); }
    Controller* ctrl() { return &controller_; }
    Handler answer = [](uint32_t*, uint8_t*, uint32_t) { return 0; };
    std::vector<Call> calls;

    // Copies the outgoing mailbox, logs it, lets answer edit the copy, then writes the copy back
    // along with the status. Parameters of another type fail the cast and give -1 without a log
    // entry.
    int processCommand(DpParams* params) override {
        DcmdOzmDpParams* p = dynamic_cast<DcmdOzmDpParams*>(params);
        if (!p) return -1;
        uint32_t mbox[3] = {p->getMbox0(), p->getMbox1(), p->getMbox2()};
        // A command without a buffer is logged with length 0, whatever length its parameters
        // carry.
        uint32_t len = p->getBuffer() ? p->dataLength() : 0;
        calls.push_back({p->getOpcode(), {mbox[0], mbox[1], mbox[2]}, len});
        int st = answer(mbox, static_cast<uint8_t*>(p->getBuffer()), len);
        p->setMailbox(mbox[0], mbox[1], mbox[2]);
        return st;
    }
    bool supports(uint8_t kind) const override { return kind == 0; }

private:
    // Must stay declared before controller_, which is constructed from its address.
    YbCtrlId id_;
    QelSasHwrController controller_;
};

TEST(RaidEventOps, EventLogInfoKeepsOneBufferAndDropsItOnFailure) {
    ScriptedFirmware fw;
    AdapterDataOzm a(fw.ctrl());
    // Any length but 20 gets status 3, so the zero statuses below also prove the size of the
    // request. The words at offsets 0 and 16 come back as newestSeq and rebootSeq.
    fw.answer = [](uint32_t*, uint8_t* d, uint32_t n) {
        if (n != 20) return 3;
        wrU32(d, 9);
        wrU32(d + 16, 4);
        return 0;
    };
    EventLogInfo* first = nullptr;
    EventLogInfo* second = nullptr;
    ASSERT_EQ(0, a.getEventLogInfo(&first));
    ASSERT_EQ(0, a.getEventLogInfo(&second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(9u, second->newestSeq);
    EXPECT_EQ(4u, second->rebootSeq);

    // A failure frees the kept buffer and leaves the out-parameter alone; the next call
    // reads into a fresh buffer.
    fw.answer = [](uint32_t*, uint8_t*, uint32_t) { return 0x0C; };
    // A marker value that is only compared, never dereferenced; a write to the out-parameter on
    // failure would replace it.
    EventLogInfo* untouched = reinterpret_cast<EventLogInfo*>(0x1);
    EXPECT_EQ(0x0C, a.getEventLogInfo(&untouched));
    EXPECT_EQ(reinterpret_cast<EventLogInfo*>(0x1), untouched);
    fw.answer = [](uint32_t*, uint8_t* d, uint32_t) {
        wrU32(d, 2);
        return 0;
    };
    EventLogInfo* third = nullptr;
    ASSERT_EQ(0, a.getEventLogInfo(&third));
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(2u, third->newestSeq);
    EXPECT_EQ(0u, third->rebootSeq);  // zeroed before the read
}

TEST(RaidEventOps, CaptureFilterChecksTheEchoedCode) {
    ScriptedFirmware fw;
    AdapterDataOzm a(fw.ctrl());
    // The default answer returns the mailbox as it was sent, so the echoed code matches and the
    // call succeeds.
    EXPECT_EQ(0, a.setEventCaptureFilter(0x71, 2));
    ASSERT_EQ(1u, fw.calls.size());
    EXPECT_EQ(0x01180100u, fw.calls[0].opcode);
    EXPECT_EQ(4u, fw.calls[0].mbox[0]);
    EXPECT_EQ(2u, fw.calls[0].mbox[1]);
    EXPECT_EQ(0x71u, fw.calls[0].mbox[2]);
    // Status 0 with word 2 changed from 0x71 to 0x72 has to become -1, for setting and clearing
    // alike.
    fw.answer = [](uint32_t* mbox, uint8_t*, uint32_t) {
        mbox[2] = 0x72;
        return 0;
    };
    EXPECT_EQ(-1, a.setEventCaptureFilter(0x71, 2));
    EXPECT_EQ(-1, a.clearEventCaptureFilter(0x71, 2));
    EXPECT_EQ(5u, fw.calls.back().mbox[0]);
    // A failing command returns its status before any comparison.
    fw.answer = [](uint32_t* mbox, uint8_t*, uint32_t) {
        mbox[2] = 0x72;
        return 0x20;
    };
    EXPECT_EQ(0x20, a.setEventCaptureFilter(0x71, 2));
}

TEST(RaidEventOps, CaptureBlockLengthUnlessStatusThree) {
    ScriptedFirmware fw;
    AdapterDataOzm a(fw.ctrl());
    std::vector<uint8_t> block(0x8000);
    uint32_t length = 77;
    // Word 1 returns half the buffer length, so the 0x4000 expected below also proves that 0x8000
    // bytes were offered.
    fw.answer = [](uint32_t* mbox, uint8_t*, uint32_t n) {
        mbox[1] = n / 2;
        return 0;
    };
    EXPECT_EQ(0, a.readEventCaptureBuffer(block.data(), 3, &length));
    EXPECT_EQ(0x4000u, length);
    EXPECT_EQ(3u, fw.calls.back().mbox[0]);
    // Status 3 leaves the caller's 77 in place although the mailbox says 5; status 4 further down
    // is passed on too, yet there the 5 is stored.
    fw.answer = [](uint32_t* mbox, uint8_t*, uint32_t) {
        mbox[1] = 5;
        return 3;
    };
    length = 77;
    EXPECT_EQ(3, a.readEventCaptureBuffer(block.data(), 4, &length));
    EXPECT_EQ(77u, length);
    fw.answer = [](uint32_t* mbox, uint8_t*, uint32_t) {
        mbox[1] = 5;
        return 4;
    };
    EXPECT_EQ(4, a.readEventCaptureBuffer(block.data(), 4, &length));
    EXPECT_EQ(5u, length);
}

TEST(RaidEventOps, DpmActionsAboveTwoSendNothing) {
    ScriptedFirmware fw;
    AdapterDataOzm a(fw.ctrl());
    // Action 5 returns 0 without sending anything, so a zero result does not prove that the
    // firmware was reached.
    EXPECT_EQ(0, a.controlDpm(5, 0xFF));
    EXPECT_TRUE(fw.calls.empty());
    EXPECT_EQ(0, a.controlDpm(1, 0xFF));
    EXPECT_EQ(0, a.controlDpm(2, 0xFF));
    ASSERT_EQ(2u, fw.calls.size());
    EXPECT_EQ(1u, fw.calls[0].mbox[0]);
    EXPECT_EQ(0u, fw.calls[0].mbox[1]);  // the mask goes only with action 2
    EXPECT_EQ(2u, fw.calls[1].mbox[0]);
    EXPECT_EQ(0xFFu, fw.calls[1].mbox[1]);
}

TEST(RaidEventOps, SscdAssociationsReadTwiceOnlyWithACount) {
    ScriptedFirmware fw;
    AdapterDataOzm a(fw.ctrl());
    uint32_t count = 0;
    // Word 1 of the answer is the count that decides whether a second read follows. It is captured
    // by reference, so assigning count later changes the answers without a new lambda.
    fw.answer = [&count](uint32_t*, uint8_t* d, uint32_t n) {
        if (n >= 12) {
            wrU32(d, 0xAA);
            wrU32(d + 4, count);
        }
        return 0;
    };
    uint8_t* out = nullptr;
    ASSERT_EQ(0, a.getSSCDAssociations(&out, 4));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(0u, rdU32(out + 4));
    EXPECT_EQ(1u, fw.calls.size());
    EXPECT_EQ(12u, fw.calls[0].length);
    // The caller owns the returned array and frees it with delete[].
    delete[] out;

    count = 3;
    out = nullptr;
    ASSERT_EQ(0, a.getSSCDAssociations(&out, 4));
    // The log still holds the call from the first half, so two new ones make three. Index 2 is the
    // second read, enlarged to 36 bytes once the first had returned a count of 3.
    ASSERT_EQ(3u, fw.calls.size());
    EXPECT_EQ(36u, fw.calls[2].length);
    EXPECT_EQ(4u, fw.calls[2].mbox[0]);
    delete[] out;
}

TEST(RaidEventOps, CommandsWithoutDataSendTheirMailbox) {
    ScriptedFirmware fw;
    AdapterDataOzm a(fw.ctrl());
    EXPECT_EQ(0, a.flushCache());
    EXPECT_EQ(0, a.shutDown(2));
    EXPECT_EQ(0, a.discardPreservedCache(7));
    EXPECT_EQ(0, a.startEventCapture(9));
    EXPECT_EQ(0, a.setEventCaptureMode(6));
    // Rows follow the order of the calls above. Argument 7 goes out as 0x107, and the two capture
    // commands share an opcode and are told apart by word 0 (2 or 3), with the argument in word 1.
    const Call expected[] = {{0x01101000, {3, 0, 0}, 0},
                             {0x01050000, {2, 0, 0}, 0},
                             {0x030D0100, {0x107, 0, 0}, 0},
                             {0x01180100, {2, 9, 0}, 0},
                             {0x01180100, {3, 6, 0}, 0}};
    ASSERT_EQ(5u, fw.calls.size());
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i].opcode, fw.calls[i].opcode) << i;
        EXPECT_EQ(0, memcmp(expected[i].mbox, fw.calls[i].mbox, sizeof expected[i].mbox)) << i;
    }
    // The association write's length is the block's first word; the status keeps its low byte.
    uint8_t block[24] = {24};
    fw.answer = [](uint32_t*, uint8_t*, uint32_t) { return 0x1234; };
    // The block starts with the bytes 24, 0, 0, 0, which as a little-endian word is 24; the status
    // is 0x1234 & 0xFF = 0x34.
    EXPECT_EQ(0x34, a.setSSCDAssociations(block));
    EXPECT_EQ(24u, fw.calls.back().length);
}

}  // namespace

}  // namespace raid_event_ops_test
