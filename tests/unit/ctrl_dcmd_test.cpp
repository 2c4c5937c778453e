// The direct-command sender: the request each form of sendDcmd and readDcmd builds,
// and the mailbox it hands back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ctrl/Controller.h"
#include "ctrl/CtrlInfoRecord.h"
#include "ctrl/DataProvider.h"
#include "ctrl/Dcmd.h"
#include "ctrl/DpParams.h"

namespace ctrl_dcmd_test {

namespace {

struct Seen {
    bool ownRules;
    uint32_t opcode;
    uint32_t mbox[3];
    uint32_t length;       // the object's data length
    uint16_t flags;        // the object's flags
    uint32_t frameLength;  // the length words of the frame
    uint16_t frameFlags;   // the flags word of the frame
    void* buffer;
    uint8_t firstByte;  // of the buffer, as the request reached the firmware
};

// Firmware that records each request, answers `status` and returns `mboxBack`; with
// `fill` set it first writes that byte over the whole buffer.
class Firmware : public DataProvider {
public:
    Firmware() : id_(0x100, 0), controller_(&id_) { controller_.addDataProvider(this); }
    Controller* ctrl() { return &controller_; }
    int processCommand(DpParams* params) override {
        DcmdOzmDpParams* p = dynamic_cast<DcmdOzmDpParams*>(params);
        if (!p) return -1;
        OzmFrame* f = p->getFrame();
        uint8_t* buffer = static_cast<uint8_t*>(p->getBuffer());
        seen.push_back({dynamic_cast<DcmdOzmDpPrvParams*>(p) != nullptr,
                        p->getOpcode(),
                        {p->getMbox0(), p->getMbox1(), p->getMbox2()},
                        p->dataLength(),
                        p->frameFlags(),
                        f->getU32(20) == f->getU32(44) ? f->getU32(20) : 0xDEADu,
                        f->getU16(16),
                        buffer,
                        buffer ? buffer[0] : uint8_t(0)});
        if (fill && buffer) memset(buffer, fill, p->dataLength());
        p->setMailbox(mboxBack[0], mboxBack[1], mboxBack[2]);
        return status;
    }
    bool supports(uint8_t kind) const override { return kind == 0; }
    std::vector<Seen> seen;
    int status = 0;
    uint8_t fill = 0;
    uint32_t mboxBack[3] = {0, 0, 0};

private:
    YbCtrlId id_;
    QelSasHwrController controller_;
};

TEST(CtrlDcmd, EachFormBuildsTheRequestOfItsRules) {
    uint8_t buf[64] = {};
    DcmdOptions own;
    own.ownRules = true;
    struct Case {
        const char* name;
        int (*send)(Controller*, uint8_t*, const DcmdOptions&);
        bool ownRules;
        uint32_t length, frameLength;
        uint16_t flags, frameFlags;
    } cases[] = {
        // An opcode of both tables: the table's length and flags, or the own rules' (the
        // frame's flags word stays the table's).
        {"plain", [](Controller* c, uint8_t* b, const DcmdOptions&) { return sendDcmd(c, 0x0305E100, b, 0, 7, 8, 9); },
         false, 0xFFFF, 0xFFFF, 17, 17},
        {"default options",
         [](Controller* c, uint8_t* b, const DcmdOptions&) {
             return sendDcmd(c, 0x0305E100, b, 0, 7, 8, 9, DcmdOptions());
         },
         false, 0xFFFF, 0xFFFF, 17, 17},
        {"own rules",
         [](Controller* c, uint8_t* b, const DcmdOptions& o) { return sendDcmd(c, 0x0305E100, b, 0, 7, 8, 9, o); },
         true, 0, 0, 1, 17},
        // The caller's length where the rules take it; a fixed length wins over it.
        {"own rules, fixed length",
         [](Controller* c, uint8_t* b, const DcmdOptions& o) { return sendDcmd(c, 0x010E8481, b, 64, 7, 8, 9, o); },
         true, 24, 24, 17, 17},
        {"plain, caller's length",
         [](Controller* c, uint8_t* b, const DcmdOptions&) { return sendDcmd(c, 0x01180200, b, 40, 7, 8, 9); }, false,
         40, 40, 17, 17},
    };
    for (const Case& c : cases) {
        Firmware fw;
        EXPECT_EQ(0, c.send(fw.ctrl(), buf, own)) << c.name;
        ASSERT_EQ(1u, fw.seen.size()) << c.name;
        const Seen& s = fw.seen[0];
        EXPECT_EQ(c.ownRules, s.ownRules) << c.name;
        EXPECT_EQ(7u, s.mbox[0]) << c.name;
        EXPECT_EQ(8u, s.mbox[1]) << c.name;
        EXPECT_EQ(9u, s.mbox[2]) << c.name;
        EXPECT_EQ(c.length, s.length) << c.name;
        EXPECT_EQ(c.frameLength, s.frameLength) << c.name;
        EXPECT_EQ(c.flags, s.flags) << c.name;
        EXPECT_EQ(c.frameFlags, s.frameFlags) << c.name;
        EXPECT_EQ(static_cast<void*>(buf), s.buffer) << c.name;
    }
}

// The words come back whatever the status; without a firmware to answer, they are the
// words sent.
TEST(CtrlDcmd, ReturnedMailboxWhateverTheStatus) {
    for (int status : {0, 3, 0x22}) {
        Firmware fw;
        fw.status = status;
        fw.mboxBack[0] = 0x10;
        fw.mboxBack[1] = 0x20;
        fw.mboxBack[2] = 0x30;
        uint32_t back[3] = {1, 1, 1};
        DcmdOptions options;
        options.mboxOut = back;
        EXPECT_EQ(status, sendDcmd(fw.ctrl(), 0x01180100, nullptr, 0, 4, 5, 6, options));
        EXPECT_EQ(0x10u, back[0]) << status;
        EXPECT_EQ(0x20u, back[1]) << status;
        EXPECT_EQ(0x30u, back[2]) << status;
        ASSERT_EQ(1u, fw.seen.size());
        EXPECT_EQ(4u, fw.seen[0].mbox[0]);
    }
    YbCtrlId id(0x100, 0);
    QelSasHwrController alone(&id);
    uint32_t back[3] = {0, 0, 0};
    DcmdOptions options;
    options.mboxOut = back;
    options.ownRules = true;
    EXPECT_EQ(-1, sendDcmd(&alone, 0x0305E100, nullptr, 0, 4, 5, 6, options));
    EXPECT_EQ(4u, back[0]);
    EXPECT_EQ(5u, back[1]);
    EXPECT_EQ(6u, back[2]);
}

// readDcmd zeroes the bytes it asks for before the request, and only those.
TEST(CtrlDcmd, ReadZeroesTheRequestedBytesFirst) {
    struct Case {
        uint32_t length;
        uint8_t firstByteSent;
        int zeroed;
    } cases[] = {{8, 0, 8}, {0, 0xAA, 0}};
    for (const Case& c : cases) {
        Firmware fw;
        fw.status = 3;
        uint8_t buf[16];
        memset(buf, 0xAA, sizeof buf);
        EXPECT_EQ(3, readDcmd(fw.ctrl(), 0x01180200, buf, c.length));
        ASSERT_EQ(1u, fw.seen.size());
        EXPECT_EQ(c.firstByteSent, fw.seen[0].firstByte) << c.length;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(i < c.zeroed ? 0 : 0xAA, buf[i]) << c.length << " at " << i;
    }
}

// The controller information read: the opcode table's request into the record, which
// keeps the firmware's bytes after success and is all zeros after a failure, whatever
// the firmware wrote or the record held.
TEST(CtrlDcmd, ControllerInfoReadIsTheTableRequestAndZeroOnFailure) {
    for (int status : {0, 3}) {
        Firmware fw;
        fw.status = status;
        fw.fill = 0x5A;
        ControllerInfo info;
        memset(&info, 0xAA, sizeof info);
        EXPECT_EQ(status, readControllerInfo(fw.ctrl(), &info));
        ASSERT_EQ(1u, fw.seen.size());
        const Seen& s = fw.seen[0];
        EXPECT_EQ(0x01010000u, s.opcode);
        EXPECT_FALSE(s.ownRules);
        EXPECT_EQ(0u, s.mbox[0] | s.mbox[1] | s.mbox[2]);
        EXPECT_EQ(2048u, s.length);
        EXPECT_EQ(2048u, s.frameLength);
        EXPECT_EQ(static_cast<void*>(&info), s.buffer);
        EXPECT_EQ(0, s.firstByte) << "zeroed before the request";
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&info);
        const uint8_t want = status == 0 ? 0x5A : 0;
        size_t differ = 0;
        for (size_t i = 0; i < sizeof info; ++i) differ += bytes[i] != want;
        EXPECT_EQ(0u, differ) << status;
    }
}

}  // namespace

}  // namespace ctrl_dcmd_test
