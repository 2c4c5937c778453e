#include "ctrl/DpParams.h"

#include <cstdlib>
#include <cstring>
#include <new>

// ---- Ozm frame -------------------------------------------------------------

OzmFrame::OzmFrame() : block_(new (std::nothrow) uint8_t[OZM_FRAME_BLOCK_SIZE]), frame_(nullptr)
{
    if (!block_) return;
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(block_) + 0xFFFF) & ~uintptr_t(0xFFFF);
    frame_ = reinterpret_cast<uint8_t*>(aligned);
    std::memset(frame_, 0, OZM_FRAME_SIZE);
}

OzmFrame::~OzmFrame() { delete[] block_; }

void OzmFrame::setU8(uint32_t offset, uint8_t value)
{
    if (frame_ && offset < OZM_FRAME_SIZE) frame_[offset] = value;
}

void OzmFrame::setU16(uint32_t offset, uint16_t value)
{
    if (!frame_ || offset % 2 || offset >= OZM_FRAME_SIZE) return;
    frame_[offset] = uint8_t(value);
    frame_[offset + 1] = uint8_t(value >> 8);
}

void OzmFrame::setU32(uint32_t offset, uint32_t value)
{
    if (!frame_ || offset % 4 || offset >= OZM_FRAME_SIZE) return;
    for (int i = 0; i < 4; ++i) frame_[offset + i] = uint8_t(value >> (8 * i));
}

uint8_t OzmFrame::getU8(uint32_t offset) const
{
    return frame_ && offset < OZM_FRAME_SIZE ? frame_[offset] : 0;
}

uint16_t OzmFrame::getU16(uint32_t offset) const
{
    return uint16_t(getU8(offset) | getU8(offset + 1) << 8);
}

uint32_t OzmFrame::getU32(uint32_t offset) const
{
    return uint32_t(getU16(offset)) | uint32_t(getU16(offset + 2)) << 16;
}

// ---- length and direction rules --------------------------------------------

namespace {

enum LenRule : uint8_t { LEN_FIXED, LEN_CALLER_ELSE, LEN_CALLER_ONLY };

struct LenEntry {
    uint32_t opcode;
    LenRule rule;
    uint32_t length;
};

struct DirEntry {
    uint32_t opcode;
    uint16_t flags;
};

const LenEntry kDcmdLength[] = {
    {0x01030200, LEN_FIXED, 0},
    {0x01030300, LEN_FIXED, 0},
    {0x01030400, LEN_FIXED, 0},
    {0x01030500, LEN_FIXED, 0},
    {0x01040200, LEN_FIXED, 0},
    {0x01050000, LEN_FIXED, 0},
    {0x01070400, LEN_FIXED, 0},
    {0x01070500, LEN_FIXED, 0},
    {0x01070600, LEN_FIXED, 0},
    {0x01090100, LEN_FIXED, 0},
    {0x010A0200, LEN_FIXED, 0},
    {0x010A0300, LEN_FIXED, 0},
    {0x010A0400, LEN_FIXED, 0},
    {0x010D0000, LEN_FIXED, 0},
    {0x010E0204, LEN_FIXED, 0},
    {0x010F0100, LEN_FIXED, 0},
    {0x010F0300, LEN_FIXED, 0},
    {0x010F0400, LEN_FIXED, 0},
    {0x01101000, LEN_FIXED, 0},
    {0x01120200, LEN_FIXED, 0},
    {0x01150900, LEN_FIXED, 0},
    {0x01160400, LEN_FIXED, 0},
    {0x01160500, LEN_FIXED, 0},
    {0x01170100, LEN_FIXED, 0},
    {0x02030100, LEN_FIXED, 0},
    {0x02040100, LEN_FIXED, 0},
    {0x02040200, LEN_FIXED, 0},
    {0x02050100, LEN_FIXED, 0},
    {0x02050200, LEN_FIXED, 0},
    {0x02070100, LEN_FIXED, 0},
    {0x02070200, LEN_FIXED, 0},
    {0x02080100, LEN_FIXED, 0},
    {0x02080200, LEN_FIXED, 0},
    {0x02090100, LEN_FIXED, 0},
    {0x02090200, LEN_FIXED, 0},
    {0x020B0100, LEN_FIXED, 0},
    {0x020B0200, LEN_FIXED, 0},
    {0x020C0100, LEN_FIXED, 0},
    {0x020C0300, LEN_FIXED, 0},
    {0x020E0100, LEN_FIXED, 0},
    {0x020E0200, LEN_FIXED, 0},
    {0x020F0100, LEN_FIXED, 0},
    {0x020F0200, LEN_FIXED, 0},
    {0x03040010, LEN_FIXED, 0},
    {0x03050100, LEN_FIXED, 0},
    {0x03050200, LEN_FIXED, 0},
    {0x03060100, LEN_FIXED, 0},
    {0x03060200, LEN_FIXED, 0},
    {0x03090000, LEN_FIXED, 0},
    {0x030A0100, LEN_FIXED, 0},
    {0x030A0200, LEN_FIXED, 0},
    {0x030C0000, LEN_FIXED, 0},
    {0x030D0100, LEN_FIXED, 0},
    {0x030E0000, LEN_FIXED, 0},
    {0x030F0200, LEN_FIXED, 0},
    {0x030F0D00, LEN_FIXED, 0},
    {0x03110100, LEN_FIXED, 0},
    {0x03110300, LEN_FIXED, 0},
    {0x03120100, LEN_FIXED, 0},
    {0x03120200, LEN_FIXED, 0},
    {0x03130100, LEN_FIXED, 0},
    {0x03130200, LEN_FIXED, 0},
    {0x03140100, LEN_FIXED, 0},
    {0x04030000, LEN_FIXED, 0},
    {0x04050000, LEN_FIXED, 0},
    {0x04060400, LEN_FIXED, 0},
    {0x04060500, LEN_FIXED, 0},
    {0x05040000, LEN_FIXED, 0},
    {0x05060100, LEN_FIXED, 0},
    {0x05060200, LEN_FIXED, 0},
    {0x07050000, LEN_FIXED, 0},
    {0x09020000, LEN_FIXED, 0},
    {0x0A030000, LEN_FIXED, 0},
    {0x01030100, LEN_FIXED, 1},
    {0x010A0100, LEN_FIXED, 1},
    {0x01040400, LEN_FIXED, 4},
    {0x01080201, LEN_FIXED, 4},
    {0x01080202, LEN_FIXED, 4},
    {0x010C0400, LEN_FIXED, 4},
    {0x020A0000, LEN_FIXED, 4},
    {0x030B0000, LEN_FIXED, 4},
    {0x04070000, LEN_FIXED, 4},
    {0x07020100, LEN_FIXED, 5},
    {0x07020200, LEN_FIXED, 5},
    {0x01080101, LEN_FIXED, 8},
    {0x01080102, LEN_FIXED, 8},
    {0x010E0100, LEN_FIXED, 8},
    {0x010E0101, LEN_FIXED, 8},
    {0x030D0000, LEN_FIXED, 8},
    {0x01070100, LEN_FIXED, 16},
    {0x01140100, LEN_FIXED, 16},
    {0x0A010000, LEN_FIXED, 16},
    {0x01040100, LEN_FIXED, 20},
    {0x010E8481, LEN_FIXED, 24},
    {0x010E0301, LEN_FIXED, 32},
    {0x010E0302, LEN_FIXED, 32},
    {0x02060000, LEN_FIXED, 32},
    {0x03030000, LEN_FIXED, 32},
    {0x03040000, LEN_FIXED, 32},
    {0x05050100, LEN_FIXED, 32},
    {0x05050200, LEN_FIXED, 32},
    {0x03080000, LEN_FIXED, 36},
    {0x01130200, LEN_FIXED, 40},
    {0x04040000, LEN_FIXED, 40},
    {0x05020000, LEN_FIXED, 48},
    {0x01020100, LEN_FIXED, 64},
    {0x01020200, LEN_FIXED, 64},
    {0x010C0100, LEN_FIXED, 64},
    {0x010C0200, LEN_FIXED, 64},
    {0x05010000, LEN_FIXED, 64},
    {0x05030000, LEN_FIXED, 64},
    {0x010E0201, LEN_FIXED, 72},
    {0x010E0202, LEN_FIXED, 72},
    {0x010E0203, LEN_FIXED, 72},
    {0x01150500, LEN_FIXED, 104},
    {0x01150700, LEN_FIXED, 104},
    {0x01150800, LEN_FIXED, 104},
    {0x03070100, LEN_FIXED, 136},
    {0x03070200, LEN_FIXED, 136},
    {0x01140200, LEN_FIXED, 168},
    {0x01140300, LEN_FIXED, 168},
    {0x07030000, LEN_FIXED, 168},
    {0x04060100, LEN_FIXED, 196},
    {0x01070200, LEN_FIXED, 208},
    {0x01070300, LEN_FIXED, 208},
    {0x01040500, LEN_FIXED, 256},
    {0x01150200, LEN_FIXED, 256},
    {0x01150301, LEN_FIXED, 256},
    {0x01150302, LEN_FIXED, 256},
    {0x07010000, LEN_FIXED, 264},
    {0x01150100, LEN_FIXED, 364},
    {0x03020000, LEN_FIXED, 384},
    {0x02020000, LEN_FIXED, 512},
    {0x010C0300, LEN_FIXED, 1032},
    {0x03010000, LEN_FIXED, 1032},
    {0x01010000, LEN_FIXED, 2048},
    {0x09010000, LEN_FIXED, 4616},
    {0x01120100, LEN_FIXED, 204800},
    {0x01180200, LEN_CALLER_ELSE, 4},
    {0x030F0400, LEN_CALLER_ELSE, 8},
    {0x030F0600, LEN_CALLER_ELSE, 8},
    {0x030F0700, LEN_CALLER_ELSE, 8},
    {0x01160100, LEN_CALLER_ELSE, 12},
    {0x03010100, LEN_CALLER_ELSE, 12},
    {0x030F0B00, LEN_CALLER_ELSE, 12},
    {0x03100100, LEN_CALLER_ELSE, 12},
    {0x03100200, LEN_CALLER_ELSE, 12},
    {0x05070100, LEN_CALLER_ELSE, 12},
    {0x030F0100, LEN_CALLER_ELSE, 16},
    {0x01040300, LEN_CALLER_ELSE, 20},
    {0x02010000, LEN_CALLER_ELSE, 32},
    {0x02010100, LEN_CALLER_ELSE, 32},
    {0x020D0100, LEN_CALLER_ELSE, 32},
    {0x020D0200, LEN_CALLER_ELSE, 32},
    {0x030E0100, LEN_CALLER_ELSE, 32},
    {0x07040000, LEN_CALLER_ELSE, 32},
    {0x01180300, LEN_CALLER_ELSE, 40},
    {0x030F0C00, LEN_CALLER_ELSE, 40},
    {0x01160300, LEN_CALLER_ELSE, 41},
    {0x01160200, LEN_CALLER_ELSE, 49},
    {0x030F0300, LEN_CALLER_ELSE, 72},
    {0x030F0500, LEN_CALLER_ELSE, 72},
    {0x0A020000, LEN_CALLER_ELSE, 96},
    {0x030F0900, LEN_CALLER_ELSE, 144},
    {0x030F0A00, LEN_CALLER_ELSE, 152},
    {0x030F0800, LEN_CALLER_ELSE, 288},
    {0x04060000, LEN_CALLER_ELSE, 288},
    {0x03110200, LEN_CALLER_ELSE, 616},
    {0x04010000, LEN_CALLER_ELSE, 616},
    {0x04020000, LEN_CALLER_ELSE, 616},
    {0x04060200, LEN_CALLER_ELSE, 616},
    {0x04060300, LEN_CALLER_ELSE, 616},
    {0x01090200, LEN_CALLER_ELSE, 1024},
    {0x010B0100, LEN_CALLER_ELSE, 1024},
    {0x030E0200, LEN_CALLER_ELSE, 2056},
    {0x010E0384, LEN_CALLER_ONLY, 0},
    {0x010E0385, LEN_CALLER_ONLY, 0},
    {0x010EE100, LEN_CALLER_ONLY, 0},
    {0x010EE101, LEN_CALLER_ONLY, 0},
    {0x010F0200, LEN_CALLER_ONLY, 0},
    {0x01170200, LEN_CALLER_ONLY, 0},
};

const DirEntry kDcmdFlags[] = {
    {0x01030200, 1},
    {0x01030300, 1},
    {0x01030400, 1},
    {0x01030500, 1},
    {0x01040200, 1},
    {0x01050000, 1},
    {0x01070400, 1},
    {0x01070500, 1},
    {0x01070600, 1},
    {0x01090100, 1},
    {0x010A0200, 1},
    {0x010A0300, 1},
    {0x010A0400, 1},
    {0x010D0000, 1},
    {0x010E0204, 1},
    {0x010F0100, 1},
    {0x010F0300, 1},
    {0x010F0400, 1},
    {0x01101000, 1},
    {0x01120100, 1},
    {0x01120200, 1},
    {0x01150900, 1},
    {0x01160400, 1},
    {0x01160500, 1},
    {0x01170100, 1},
    {0x01180100, 1},
    {0x02030100, 1},
    {0x02040100, 1},
    {0x02040200, 1},
    {0x02050100, 1},
    {0x02050200, 1},
    {0x02070100, 1},
    {0x02070200, 1},
    {0x02080100, 1},
    {0x02080200, 1},
    {0x02090100, 1},
    {0x02090200, 1},
    {0x020B0100, 1},
    {0x020B0200, 1},
    {0x020C0100, 1},
    {0x020C0300, 1},
    {0x020E0100, 1},
    {0x020E0200, 1},
    {0x020F0200, 1},
    {0x03040010, 1},
    {0x03050100, 1},
    {0x03050200, 1},
    {0x03060100, 1},
    {0x03060200, 1},
    {0x03090000, 1},
    {0x030A0100, 1},
    {0x030A0200, 1},
    {0x030C0000, 1},
    {0x030D0100, 1},
    {0x030E0000, 1},
    {0x030F0200, 1},
    {0x030F0D00, 1},
    {0x03110100, 1},
    {0x03110300, 1},
    {0x03120100, 1},
    {0x03120200, 1},
    {0x03130200, 1},
    {0x03140100, 1},
    {0x04030000, 1},
    {0x04050000, 1},
    {0x04060400, 1},
    {0x04060500, 1},
    {0x05040000, 1},
    {0x05060100, 1},
    {0x05060200, 1},
    {0x09020000, 1},
    {0x0A030000, 1},
    {0x01020200, 9},
    {0x01070300, 9},
    {0x01080102, 9},
    {0x01080202, 9},
    {0x010C0200, 9},
    {0x010C0400, 9},
    {0x010E0202, 9},
    {0x010E0385, 9},
    {0x010EE101, 9},
    {0x010F0200, 9},
    {0x01130200, 9},
    {0x01140300, 9},
    {0x01150100, 9},
    {0x01150302, 9},
    {0x01150500, 9},
    {0x01150700, 9},
    {0x01150800, 9},
    {0x020F0100, 9},
    {0x03040000, 9},
    {0x03070100, 9},
    {0x030F0100, 9},
    {0x030F0400, 9},
    {0x030F0500, 9},
    {0x030F0600, 9},
    {0x030F0700, 9},
    {0x03100100, 9},
    {0x03130100, 9},
    {0x04020000, 9},
    {0x04040000, 9},
    {0x04060000, 9},
    {0x05050200, 9},
    {0x07020200, 9},
    {0x07050000, 9},
    {0x01160200, 25},
    {0x020D0200, 25},
    {0x030F0300, 25},
    {0x07040000, 25}
};

const LenEntry kPrvLength[] = {
    {0x010DE100, LEN_FIXED, 0},
    {0x0305E100, LEN_FIXED, 0},
    {0x010E0182, LEN_FIXED, 8},
    {0x010E0382, LEN_FIXED, 32},
    {0x010E0383, LEN_FIXED, 32},
    {0x010E0482, LEN_CALLER_ONLY, 0},
    {0x010E8481, LEN_FIXED, 24},
    {0x010E8483, LEN_FIXED, 24},
    {0x010E8482, LEN_FIXED, 24},
    {0x010EE100, LEN_CALLER_ONLY, 0},
    {0x010EE101, LEN_CALLER_ONLY, 0},
};

const DirEntry kPrvFlags[] = {
    {0x010DE100, 1},  {0x0305E100, 1},  {0x010E0182, 9},  {0x010E0382, 9},
    {0x010E0383, 9},  {0x010E0482, 9},  {0x010E8481, 17}, {0x010E8483, 17},
    {0x010E8482, 9},  {0x010EE100, 17}, {0x010EE101, 9},
};

const LenEntry kDriverLength[] = {
    {0xF0010100, LEN_FIXED, 112}, {0xF0010200, LEN_FIXED, 112}, {0xF0010300, LEN_FIXED, 1536},
    {0xF0020100, LEN_FIXED, 0},   {0xF0020200, LEN_FIXED, 4},   {0xF0020300, LEN_FIXED, 4},
    {0xF0040200, LEN_FIXED, 64},
};

const DirEntry kDriverFlags[] = {
    {0xF0010100, 17}, {0xF0010200, 17}, {0xF0010300, 17}, {0xF0020100, 17},
    {0xF0020200, 1},  {0xF0020300, 17}, {0xF0040200, 1},
};

const uint32_t kNoRuleLength = 0xFFFF;

// The first entry of `table` for `opcode`, or null. The answer for the last
// table and opcode asked (found or not) is remembered: a run sends the same
// opcode many times over.
template <typename Entry, size_t N>
const Entry* entryOf(const Entry (&table)[N], uint32_t opcode)
{
    thread_local const Entry* lastTable = nullptr;
    thread_local uint32_t lastOpcode = 0;
    thread_local const Entry* lastFound = nullptr;
    if (lastTable == table && lastOpcode == opcode) return lastFound;
    const Entry* found = nullptr;
    for (size_t i = 0; i < N && !found; ++i)
        if (table[i].opcode == opcode) found = &table[i];
    lastTable = table;
    lastOpcode = opcode;
    lastFound = found;
    return found;
}

template <size_t N>
uint32_t lengthOf(const LenEntry (&table)[N], uint32_t opcode, uint32_t callerLength)
{
    const LenEntry* e = entryOf(table, opcode);
    if (!e) return kNoRuleLength;
    switch (e->rule) {
    case LEN_FIXED: return e->length;
    case LEN_CALLER_ELSE: return callerLength ? callerLength : e->length;
    case LEN_CALLER_ONLY: return callerLength;
    }
    return kNoRuleLength;
}

template <size_t N>
uint16_t flagsOf(const DirEntry (&table)[N], uint32_t opcode, uint16_t otherwise)
{
    const DirEntry* e = entryOf(table, opcode);
    return e ? e->flags : otherwise;
}

uint32_t low32(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// Frame of a direct or driver command.
void fillCommandFrame(OzmDpParams& p, uint32_t opcode, const uint32_t mbox[3])
{
    OzmFrame* f = p.getFrame();
    uint32_t len = p.dataLength();
    f->setU8(0, p.frameCommand());
    f->setU8(2, 0xFF);
    f->setU8(7, 1);
    f->setU32(8, low32(f->getFrame()));
    f->setU16(16, p.frameFlags());
    f->setU16(18, 0);
    f->setU32(20, len);
    f->setU32(24, opcode);
    f->setU32(28, mbox[0]);
    f->setU32(32, mbox[1]);
    f->setU32(36, mbox[2]);
    f->setU32(40, low32(p.getBuffer()));
    f->setU32(44, len);
}

}  // namespace

// ---- parameter objects -----------------------------------------------------

OzmDpParams::OzmDpParams(void* buffer, uint8_t frameCommand)
    : DpParams(buffer), controllerId_(nullptr), frameCommand_(frameCommand),
      frame_(new (std::nothrow) OzmFrame)
{
}

OzmDpParams::~OzmDpParams() { delete frame_; }

DcmdOzmDpParams::DcmdOzmDpParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2,
                                 void* buffer, uint32_t dataLength, uint16_t timeout,
                                 uint32_t controlCode)
    : OzmDpParams(buffer, OZM_FRAME_DCMD), opcode_(opcode), mbox_{mbox0, mbox1, mbox2},
      callerLength_(dataLength), timeout_(timeout), controlCode_(controlCode)
{
    if (hasFrame()) DcmdOzmDpParams::fillFrame();
}

void DcmdOzmDpParams::fillFrame() { fillCommandFrame(*this, opcode_, mbox_); }

uint32_t DcmdOzmDpParams::dataLength() const
{
    return lengthOf(kDcmdLength, opcode_, callerLength_);
}

uint16_t DcmdOzmDpParams::frameFlags() const { return flagsOf(kDcmdFlags, opcode_, 17); }

void DcmdOzmDpParams::setMailbox(uint32_t mbox0, uint32_t mbox1, uint32_t mbox2)
{
    mbox_[0] = mbox0;
    mbox_[1] = mbox1;
    mbox_[2] = mbox2;
}

DcmdOzmDpPrvParams::DcmdOzmDpPrvParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1,
                                       uint32_t mbox2, void* buffer, uint32_t dataLength,
                                       uint16_t timeout, uint32_t controlCode)
    : DcmdOzmDpParams(opcode, mbox0, mbox1, mbox2, buffer, dataLength, timeout, controlCode)
{
    // The frame was filled by the direct-command rules; only the lengths follow this class.
    uint32_t len = DcmdOzmDpPrvParams::dataLength();
    getFrame()->setU32(20, len);
    getFrame()->setU32(44, len);
}

uint32_t DcmdOzmDpPrvParams::dataLength() const
{
    return lengthOf(kPrvLength, getOpcode(), callerLength());
}

uint16_t DcmdOzmDpPrvParams::frameFlags() const { return flagsOf(kPrvFlags, getOpcode(), 17); }

DcdbOzmDpParams::DcdbOzmDpParams(uint8_t frameCommand, uint16_t targetId, uint8_t lun,
                                 uint8_t cdbLength, const uint8_t* cdb, uint32_t dataLength,
                                 void* buffer, uint8_t direction, uint8_t senseLength,
                                 void* senseBuffer, uint16_t timeout, uint32_t controlCode)
    : OzmDpParams(buffer, frameCommand), targetId_(targetId), lun_(lun), senseLength_(senseLength),
      senseBuffer_(senseBuffer), dataLength_(dataLength),
      flags_(uint16_t(1 | (direction & 3) << 3)), cdbLength_(cdbLength > 16 ? 16 : cdbLength),
      cdb_{}, timeout_(timeout), controlCode_(controlCode)
{
    if (cdb) std::memcpy(cdb_, cdb, cdbLength_);
    if (hasFrame()) DcdbOzmDpParams::fillFrame();
}

void DcdbOzmDpParams::fillFrame()
{
    OzmFrame* f = getFrame();
    uint32_t len = dataLength();
    f->setU8(0, frameCommand());
    f->setU8(1, senseLength_);
    f->setU16(2, 0xFFFF);
    f->setU8(2, 0xFF);
    f->setU8(3, 0);
    f->setU8(4, uint8_t(targetId_));
    f->setU8(5, lun_);
    f->setU8(6, cdbLength_);
    f->setU8(7, 1);
    f->setU32(8, low32(f->getFrame()));
    f->setU16(16, frameFlags());
    f->setU16(18, 30);
    f->setU32(20, len);
    f->setU32(24, low32(senseBuffer_));
    f->setU32(28, 0);
    for (int i = 0; i < 16; ++i) f->setU8(32 + i, cdb_[i]);
    f->setU32(48, low32(getBuffer()));
    f->setU32(52, len);
}

DriverOzmDPParams::DriverOzmDPParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1,
                                     uint32_t mbox2, void* buffer, uint32_t, uint16_t, uint32_t)
    : OzmDpParams(buffer, OZM_FRAME_DCMD), opcode_(opcode), mbox_{mbox0, mbox1, mbox2}
{
    if (hasFrame()) DriverOzmDPParams::fillFrame();
}

void DriverOzmDPParams::fillFrame() { fillCommandFrame(*this, opcode_, mbox_); }

uint32_t DriverOzmDPParams::dataLength() const { return lengthOf(kDriverLength, opcode_, 0); }

uint16_t DriverOzmDPParams::frameFlags() const { return flagsOf(kDriverFlags, opcode_, 1); }

void DriverOzmDPParams::setMailbox(uint32_t mbox0, uint32_t mbox1, uint32_t mbox2)
{
    mbox_[0] = mbox0;
    mbox_[1] = mbox1;
    mbox_[2] = mbox2;
}
