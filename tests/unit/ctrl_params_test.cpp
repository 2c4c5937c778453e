// Parameter objects and the 64-byte frame they build.
#include <gtest/gtest.h>

#include <cstring>

#include "ctrl/DpParams.h"

namespace ctrl_params_test {

namespace {

// These three read the built frame by byte offset, so the tests check the layout itself and not
// the object's own getters.
uint32_t frameU32(OzmDpParams& p, int off) { return p.getFrame()->getU32(off); }
uint16_t frameU16(OzmDpParams& p, int off) { return p.getFrame()->getU16(off); }
uint8_t frameU8(OzmDpParams& p, int off) { return p.getFrame()->getU8(off); }

TEST(CtrlParams, FrameLiesOnA64KiBBoundary) {
    DcmdOzmDpParams p(0x01010000, 0, 0, 0, nullptr, 0, 0, 0);
    ASSERT_TRUE(p.hasFrame());
    // The mask keeps the low 16 bits of the address; they are zero only for a multiple of 65536.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.getFrame()->getFrame()) & 0xFFFF, 0u);
}

TEST(CtrlParams, DirectCommandFrame) {
    uint8_t buf[2048];
    DcmdOzmDpParams p(0x01010000, 0x11, 0x22, 0x33, buf, 100, 0, 0);
    EXPECT_EQ(p.paramsType(), 0);
    EXPECT_EQ(frameU8(p, 0), 5);
    EXPECT_EQ(frameU8(p, 1), 0);
    EXPECT_EQ(frameU8(p, 2), 0xFF);
    EXPECT_EQ(frameU8(p, 7), 1);
    // The frame holds its own address in 32 bits. In a 64-bit build the cast drops the upper half,
    // so the expected value is cut the same way.
    EXPECT_EQ(frameU32(p, 8), uint32_t(reinterpret_cast<uintptr_t>(p.getFrame()->getFrame())));
    EXPECT_EQ(frameU16(p, 16), 17);
    EXPECT_EQ(frameU16(p, 18), 0);
    EXPECT_EQ(frameU32(p, 20), 2048u);  // fixed length: the caller's 100 is ignored
    EXPECT_EQ(frameU32(p, 24), 0x01010000u);
    EXPECT_EQ(frameU32(p, 28), 0x11u);
    EXPECT_EQ(frameU32(p, 32), 0x22u);
    EXPECT_EQ(frameU32(p, 36), 0x33u);
    EXPECT_EQ(frameU32(p, 40), uint32_t(reinterpret_cast<uintptr_t>(buf)));
    // The length stands in the frame twice, at 20 and 44, and both words must agree.
    EXPECT_EQ(frameU32(p, 44), 2048u);
    for (int off = 48; off < 64; ++off) EXPECT_EQ(frameU8(p, off), 0) << off;
}

TEST(CtrlParams, DirectCommandLengthAndDirectionRules) {
    struct Case {
        uint32_t opcode;
        uint32_t callerLength;
        uint32_t length;
        // The values fit 1 + 8 * direction: direction 0 gives 1, 1 gives 9, 2 gives 17 and 3 gives
        // 25.
        uint16_t flags;
    } cases[] = {
        {0x01010000, 0, 2048, 17},  {0x030F0800, 0, 288, 17},      // caller's length, else 288
        {0x030F0800, 500, 500, 17}, {0x010EE100, 0, 0, 17},        // caller's length only
        {0x010EE100, 77, 77, 17},   {0x0BADC0DE, 10, 0xFFFF, 17},  // no rule
        {0x01180100, 0, 0xFFFF, 1},                                // direction without length
        {0x01120100, 0, 204800, 1}, {0x020F0100, 0, 0, 9},        {0x01160200, 0, 49, 25}, {0x01040300, 0, 20, 17},
        {0x03040000, 0, 32, 9},     {0x09020000, 0, 0, 1},        {0x04060000, 0, 288, 9},
    };
    // Each row is checked in the object and in the frame, because a length or flag could be right
    // in one and stale in the other.
    for (const Case& c : cases) {
        DcmdOzmDpParams p(c.opcode, 0, 0, 0, nullptr, c.callerLength, 0, 0);
        EXPECT_EQ(p.dataLength(), c.length) << std::hex << c.opcode;
        EXPECT_EQ(p.frameFlags(), c.flags) << std::hex << c.opcode;
        EXPECT_EQ(frameU32(p, 20), c.length) << std::hex << c.opcode;
        EXPECT_EQ(frameU32(p, 44), c.length) << std::hex << c.opcode;
        EXPECT_EQ(frameU16(p, 16), c.flags) << std::hex << c.opcode;
    }
}

TEST(CtrlParams, PrivateRulesRewriteLengthButNotFrameFlags) {
    struct Case {
        uint32_t opcode;
        uint32_t callerLength;
        uint32_t length;
        uint16_t flags;       // frameFlags of the object
        // The two flags differ where the private rules choose another direction: 0x010E0182 has 9
        // in the object, but the frame keeps the 17 written by the direct-command rule.
        uint16_t frameFlags;  // flags word in the frame (direct-command rule)
    } cases[] = {
        {0x010E0182, 0, 8, 9, 17}, {0x010E8481, 0, 24, 17, 17},     {0x010E0482, 40, 40, 9, 17},
        {0x010DE100, 0, 0, 1, 17}, {0x01010000, 0, 0xFFFF, 17, 17},
    };
    for (const Case& c : cases) {
        DcmdOzmDpPrvParams p(c.opcode, 0, 0, 0, nullptr, c.callerLength, 0, 0);
        // The type number is the same as for a plain direct command, so it cannot tell the two
        // classes apart.
        EXPECT_EQ(p.paramsType(), 0);
        // The private rules do not fall back to the direct-command table: 0x01010000 has a length
        // of 2048 there but 0xFFFF here.
        EXPECT_EQ(p.dataLength(), c.length) << std::hex << c.opcode;
        EXPECT_EQ(frameU32(p, 20), c.length) << std::hex << c.opcode;
        EXPECT_EQ(frameU32(p, 44), c.length) << std::hex << c.opcode;
        EXPECT_EQ(p.frameFlags(), c.flags) << std::hex << c.opcode;
        EXPECT_EQ(frameU16(p, 16), c.frameFlags) << std::hex << c.opcode;
    }
}

TEST(CtrlParams, PassThroughFrameClampsCdb) {
    uint8_t cdb[20];
    // The bytes run from 0xA0 to 0xB3, all different and non-zero. Only the first 16, up to 0xAF,
    // may reach the frame.
    for (int i = 0; i < 20; ++i) cdb[i] = uint8_t(0xA0 + i);
    uint8_t buf[512], sense[32];
    DcdbOzmDpParams p(4, 0x0105, 0, 20, cdb, 512, buf, 2, 32, sense, 0, 0);
    EXPECT_EQ(p.paramsType(), 1);
    EXPECT_EQ(p.getCdbLength(), 16);
    EXPECT_EQ(p.getTargetId(), 0x0105);  // full device id kept in the object
    EXPECT_EQ(frameU8(p, 0), 4);
    EXPECT_EQ(frameU8(p, 1), 32);
    EXPECT_EQ(frameU8(p, 2), 0xFF);
    EXPECT_EQ(frameU8(p, 3), 0);
    // The frame has one byte for the target, so 0x0105 is cut to 0x05; code that needs the whole
    // id must take it from the object.
    EXPECT_EQ(frameU8(p, 4), 0x05);
    EXPECT_EQ(frameU8(p, 5), 0);
    EXPECT_EQ(frameU8(p, 6), 16);
    EXPECT_EQ(frameU8(p, 7), 1);
    EXPECT_EQ(frameU16(p, 16), 17);
    // The second-to-last constructor argument is 0 here, yet this word holds 30. A direct command
    // built with 0 leaves the same word at 0.
    EXPECT_EQ(frameU16(p, 18), 30);
    EXPECT_EQ(frameU32(p, 20), 512u);
    EXPECT_EQ(frameU32(p, 24), uint32_t(reinterpret_cast<uintptr_t>(sense)));
    EXPECT_EQ(frameU32(p, 28), 0u);
    // The CDB takes offsets 32 to 47 and the data address starts at 48, so copying more than 16
    // bytes would overwrite that address.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(frameU8(p, 32 + i), cdb[i]) << i;
    EXPECT_EQ(frameU32(p, 48), uint32_t(reinterpret_cast<uintptr_t>(buf)));
    EXPECT_EQ(frameU32(p, 52), 512u);

    DcdbOzmDpParams shortCdb(3, 1, 2, 6, cdb, 0, nullptr, 7, 0, nullptr, 0, 0);
    // The direction passed is 7; 7 & 3 is 3, and 1 + 8 * 3 is 25.
    EXPECT_EQ(shortCdb.frameFlags(), 25);  // direction masked to 0..3
    // The source array has non-zero bytes after the sixth, so zeros here prove that only the
    // stated length is copied.
    for (int i = 6; i < 16; ++i) EXPECT_EQ(frameU8(shortCdb, 32 + i), 0) << i;
}

TEST(CtrlParams, DriverCommandIgnoresCallerLengthTimeoutAndControlCode) {
    struct Case {
        uint32_t opcode;
        uint32_t length;
        uint16_t flags;
    } cases[] = {
        {0xF0010200, 112, 17}, {0xF0010300, 1536, 17}, {0xF0020200, 4, 1}, {0xF0040200, 64, 1}, {0xF0990000, 0xFFFF, 1},
    };
    for (const Case& c : cases) {
        // The 999, 7 and 0x1234 passed here must not show up again: length and control code follow
        // from the opcode, and the timeout is 180.
        DriverOzmDPParams p(c.opcode, 1, 2, 3, nullptr, 999, 7, 0x1234);
        EXPECT_EQ(p.paramsType(), 2);
        EXPECT_EQ(p.dataLength(), c.length);
        EXPECT_EQ(p.frameFlags(), c.flags);
        // The control code is the upper half of the opcode, so 0xF0010200 gives 0xF0010000.
        EXPECT_EQ(p.controlCode(), c.opcode & 0xFFFF0000u);
        EXPECT_EQ(p.timeout(), 180);
        EXPECT_EQ(frameU8(p, 0), 5);
        EXPECT_EQ(frameU32(p, 20), c.length);
        EXPECT_EQ(frameU32(p, 24), c.opcode);
        EXPECT_EQ(frameU32(p, 28), 1u);
    }
}

TEST(CtrlParams, FrameWritesOutsideOrMisalignedAreIgnored) {
    OzmFrame f;
    uint8_t before[64];
    std::memcpy(before, f.getFrame(), 64);
    // Offset 3 is odd for a 16-bit write and 2 is no multiple of four for a 32-bit one. Offset 62
    // would run on to byte 65, and 64 is the first byte past the end.
    f.setU16(3, 0xFFFF);
    f.setU32(62, 0xFFFFFFFF);
    f.setU32(2, 0xFFFFFFFF);
    f.setU8(64, 0xFF);
    EXPECT_EQ(std::memcmp(before, f.getFrame(), 64), 0);
    f.setU16(62, 0xBEEF);
    // This write overlaps the one before it. The low byte goes first, so bytes 60 to 63 become 04
    // 03 02 01, 0xBEEF is gone, and the word at 62 reads 0x0102.
    f.setU32(60, 0x01020304);
    EXPECT_EQ(f.getU16(62), 0x0102);
    EXPECT_EQ(f.getU8(60), 0x04);
}

}  // namespace

}  // namespace ctrl_params_test
