/*
 * Turns a command's opcode, mailbox or CDB into the 64-byte little-endian frame the firmware
 * reads. Each request object owns one frame and fills it at the end of its own construction, when
 * the fields the fill reads are set. For direct and driver commands the data length and flags come
 * from per-opcode tables, while SCSI requests carry the caller's values. Timeout and control code
 * are not written to the frame; they are only offered through getters. Changing a request
 * afterwards does not alter the frame until fillFrame runs again.
 */
#include "ctrl/DpParams.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ctrl/CtrlInfoRecord.h"

// ---- Ozm frame -------------------------------------------------------------

OzmFrame::OzmFrame() : block_(new (std::nothrow) uint8_t[OZM_FRAME_BLOCK_SIZE]), frame_(nullptr) {
    // Without a block `frame_` stays null: the setters then do nothing, the getters return 0, and
    // hasFrame() of the owning request is false.
    if (!block_) return;
    // The frame starts at the block's first 64 KiB boundary.
    frame_ = block_ + (-reinterpret_cast<uintptr_t>(block_) & 0xFFFF);
    // The skip to the boundary is at most 65535 bytes, so the frame ends by byte 65599 of the
    // 66560 allocated. A block whose address ends in 0x0010 skips 0xFFF0 (65520) bytes. Zeroing
    // matters because the fill routines do not write every byte; bytes 3 to 6 of a direct command,
    // for instance, keep this 0.
    std::memset(frame_, 0, OZM_FRAME_SIZE);
}

// `frame_` points inside `block_` and is not an allocation of its own, so only the block is
// released.
OzmFrame::~OzmFrame() { delete[] block_; }

// A write outside the 64 bytes is dropped without any report, so a wrong offset shows up only as a
// field that stayed unchanged.
void OzmFrame::setU8(uint32_t offset, uint8_t value) {
    if (frame_ && offset < OZM_FRAME_SIZE) frame_[offset] = value;
}

void OzmFrame::setU16(uint32_t offset, uint16_t value) {
    // The frame size is even, so an even offset below 64 is at most 62 and the second byte still
    // fits; no separate end check is needed.
    if (!frame_ || offset % 2 || offset >= OZM_FRAME_SIZE) return;
    frame_[offset] = uint8_t(value);
    frame_[offset + 1] = uint8_t(value >> 8);
}

// Stores the low byte first whatever the host's byte order: 0x01020304 at offset 24 becomes 04 03
// 02 01 in bytes 24 to 27. The offset must be a multiple of 4, which caps it at 60 and keeps all
// four bytes inside the frame; other offsets are ignored.
void OzmFrame::setU32(uint32_t offset, uint32_t value) {
    if (!frame_ || offset % 4 || offset >= OZM_FRAME_SIZE) return;
    for (int i = 0; i < 4; ++i) frame_[offset + i] = uint8_t(value >> (8 * i));
}

// A missing frame and an offset past the end both read as 0, which a caller cannot tell from a
// stored 0.
uint8_t OzmFrame::getU8(uint32_t offset) const { return frame_ && offset < OZM_FRAME_SIZE ? frame_[offset] : 0; }

// Unlike setU16, this accepts odd offsets, because each byte is fetched and range-checked by
// itself. At offset 63 the low byte is real and the high byte reads as 0.
uint16_t OzmFrame::getU16(uint32_t offset) const { return uint16_t(getU8(offset) | getU8(offset + 1) << 8); }

uint32_t OzmFrame::getU32(uint32_t offset) const {
    // The upper half is widened to unsigned before the shift; shifting it as a promoted int would
    // run into the sign bit for values from 0x8000 up.
    return uint32_t(getU16(offset)) | uint32_t(getU16(offset + 2)) << 16;
}

// ---- length and direction rules --------------------------------------------

namespace {

// How lengthOf settles a transfer length: LEN_FIXED takes the table's and ignores the caller's,
// LEN_CALLER_ELSE takes the caller's unless it is 0, and LEN_CALLER_ONLY takes the caller's even
// when it is 0.
enum LenRule : uint8_t { LEN_FIXED, LEN_CALLER_ELSE, LEN_CALLER_ONLY };

// `length` is the answer for LEN_FIXED and the fallback for LEN_CALLER_ELSE; under LEN_CALLER_ONLY
// it is not read, and those rows hold 0.
struct LenEntry {
    uint32_t opcode;
    LenRule rule;
    uint32_t length;
};

// `flags` is the whole flags word: bit 0 is set in every row, and the direction sits in bits 3 and
// 4. So 1 is no transfer, 9 (1 + 8) goes to the controller, 17 (1 + 16) comes from it, and 25 (1 +
// 8 + 16) does both.
struct DirEntry {
    uint32_t opcode;
    uint16_t flags;
};

// Lengths for plain direct commands. Row order carries no meaning beyond the first match winning,
// so an opcode should appear once. An opcode with no row is still sent, with kNoRuleLength as its
// length, so a new direct command needs a row here.
const LenEntry kDcmdLength[] = {
    {OPC_ALARM_ENABLE, LEN_FIXED, 0},
    {OPC_ALARM_DISABLE, LEN_FIXED, 0},
    {OPC_ALARM_SILENCE, LEN_FIXED, 0},
    {OPC_ALARM_CMD05, LEN_FIXED, 0},
    {OPC_EVENT_LOG_CLEAR, LEN_FIXED, 0},
    {OPC_SHUTDOWN, LEN_FIXED, 0},
    {OPC_PR_START, LEN_FIXED, 0},
    {OPC_PR_STOP, LEN_FIXED, 0},
    {OPC_PR_SUSPEND_RESUME, LEN_FIXED, 0},
    {OPC_TERM_LOG_CLEAR, LEN_FIXED, 0},
    {OPC_TTY_BBU_OFF, LEN_FIXED, 0},
    {OPC_TTY_BBU_ON, LEN_FIXED, 0},
    {OPC_TTY_BBU_OFF_TEMP, LEN_FIXED, 0},
    {OPC_FACTORY_DEFAULTS, LEN_FIXED, 0},
    {OPC_MFG_CMD0204, LEN_FIXED, 0},
    {OPC_FLASH_OPEN, LEN_FIXED, 0},
    {OPC_FLASH_WRITE, LEN_FIXED, 0},
    {OPC_FLASH_CLOSE, LEN_FIXED, 0},
    {OPC_CACHE_FLUSH, LEN_FIXED, 0},
    {OPC_DIAG_CONTROL, LEN_FIXED, 0},
    {OPC_KEY_DESTROY, LEN_FIXED, 0},
    {OPC_CTRL16_CMD04, LEN_FIXED, 0},
    {OPC_CTRL16_CMD05, LEN_FIXED, 0},
    {OPC_PERFMON_CONTROL, LEN_FIXED, 0},
    {OPC_PD_SET_STATE, LEN_FIXED, 0},
    {OPC_PD_REBUILD_START, LEN_FIXED, 0},
    {OPC_PD_REBUILD_STOP, LEN_FIXED, 0},
    {OPC_PD_CLEAR_START, LEN_FIXED, 0},
    {OPC_PD_CLEAR_STOP, LEN_FIXED, 0},
    {OPC_PD_LOCATE_START, LEN_FIXED, 0},
    {OPC_PD_LOCATE_STOP, LEN_FIXED, 0},
    {OPC_PD_MARK_MISSING, LEN_FIXED, 0},
    {OPC_PD_REPLACE_MISSING, LEN_FIXED, 0},
    {OPC_PD_PREPARE_REMOVAL, LEN_FIXED, 0},
    {OPC_PD_UNDO_PREPARE_REMOVAL, LEN_FIXED, 0},
    {OPC_PD_COPYBACK_START, LEN_FIXED, 0},
    {OPC_PD_COPYBACK_STOP, LEN_FIXED, 0},
    {OPC_PD_REPROVISION, LEN_FIXED, 0},
    {OPC_PD_INSTANT_ERASE, LEN_FIXED, 0},
    {OPC_PD_SUSPEND_REBUILD, LEN_FIXED, 0},
    {OPC_PD_SUSPEND_COPYBACK, LEN_FIXED, 0},
    {OPC_PD_ERASE_START, LEN_FIXED, 0},
    {OPC_PD_ERASE_STOP, LEN_FIXED, 0},
    {OPC_LD_REMOVE_BLOCKED, LEN_FIXED, 0},
    {OPC_LD_CC_START, LEN_FIXED, 0},
    {OPC_LD_CC_ABORT, LEN_FIXED, 0},
    {OPC_LD_INIT_START, LEN_FIXED, 0},
    {OPC_LD_INIT_ABORT, LEN_FIXED, 0},
    {OPC_LD_DELETE, LEN_FIXED, 0},
    {OPC_LD_CMD0A01, LEN_FIXED, 0},
    {OPC_LD_CMD0A02, LEN_FIXED, 0},
    {OPC_LD_MAKE_SECURE, LEN_FIXED, 0},
    {OPC_PRESERVED_CACHE_DISCARD, LEN_FIXED, 0},
    {OPC_LD_CLEAR_BBT, LEN_FIXED, 0},
    {OPC_SNAP_DISABLE, LEN_FIXED, 0},
    {OPC_SNAP_CLEAN, LEN_FIXED, 0},
    {OPC_MIRROR_BREAK, LEN_FIXED, 0},
    {OPC_MIRROR_JOIN, LEN_FIXED, 0},
    {OPC_LD_SUSPEND_RECON, LEN_FIXED, 0},
    {OPC_LD_SUSPEND_CC, LEN_FIXED, 0},
    {OPC_LD_ERASE_START, LEN_FIXED, 0},
    {OPC_LD_ERASE_STOP, LEN_FIXED, 0},
    {OPC_LD_DISABLE_PI, LEN_FIXED, 0},
    {OPC_CFG_CLEAR, LEN_FIXED, 0},
    {OPC_HSP_REMOVE, LEN_FIXED, 0},
    {OPC_FOREIGN_IMPORT, LEN_FIXED, 0},
    {OPC_FOREIGN_CLEAR, LEN_FIXED, 0},
    {OPC_BBU_LEARN, LEN_FIXED, 0},
    {OPC_BBU_MFG_SLEEP, LEN_FIXED, 0},
    {OPC_BBU_MFG_SEAL, LEN_FIXED, 0},
    {OPC_PHY_SET_LINK_SPEED, LEN_FIXED, 0},
    {OPC_ENCL_CMD02, LEN_FIXED, 0},
    {OPC_DPM_CONTROL, LEN_FIXED, 0},
    {OPC_ALARM_GET, LEN_FIXED, 1},
    {OPC_TTY_BBU_GET, LEN_FIXED, 1},
    {OPC_EVENT_COUNT, LEN_FIXED, 4},
    {OPC_FW_TIME, LEN_FIXED, 4},
    {OPC_FW_TIME_SET, LEN_FIXED, 4},
    {OPC_BIOS_CMD04, LEN_FIXED, 4},
    {OPC_PD_ALLOWED_OPS, LEN_FIXED, 4},
    {OPC_LD_ALLOWED_OPS, LEN_FIXED, 4},
    {OPC_CFG_ALLOWED_OPS, LEN_FIXED, 4},
    {OPC_CONNECTOR_MODES_GET, LEN_FIXED, 5},
    {OPC_CONNECTOR_MODES_SET, LEN_FIXED, 5},
    {OPC_CTRL_TIME_GET, LEN_FIXED, 8},
    {OPC_CTRL_TIME_SET, LEN_FIXED, 8},
    {OPC_PCI_DATA_READ, LEN_FIXED, 8},
    {OPC_MFG_CMD0101, LEN_FIXED, 8},
    {OPC_PRESERVED_CACHE_LIST, LEN_FIXED, 8},
    {OPC_PR_STATUS_GET, LEN_FIXED, 16},
    {OPC_CC_STATUS_GET, LEN_FIXED, 16},
    {OPC_DPM_CONFIG_GET, LEN_FIXED, 16},
    {OPC_EVENT_LOG_INFO, LEN_FIXED, 20},
    {OPC_OEM_INFO_GET, LEN_FIXED, 24},
    {OPC_MFG_DATA_GET, LEN_FIXED, 32},
    {OPC_BBU_MFG_DATA, LEN_FIXED, 32},
    {OPC_PD_PROGRESS, LEN_FIXED, 32},
    {OPC_LD_GET_PROPERTIES, LEN_FIXED, 32},
    {OPC_LD_SET_PROPERTIES, LEN_FIXED, 32},
    {OPC_BBU_PROPERTIES_GET, LEN_FIXED, 32},
    {OPC_BBU_PROPERTIES_SET, LEN_FIXED, 32},
    {OPC_LD_PROGRESS, LEN_FIXED, 36},
    {OPC_PD_FW_DOWNLOAD_PREPARE, LEN_FIXED, 40},
    {OPC_HSP_MAKE, LEN_FIXED, 40},
    {OPC_BBU_CAPACITY, LEN_FIXED, 48},
    {OPC_PROPERTIES_GET, LEN_FIXED, 64},
    {OPC_PROPERTIES_SET, LEN_FIXED, 64},
    {OPC_BIOS_DATA_GET, LEN_FIXED, 64},
    {OPC_BIOS_DATA_SET, LEN_FIXED, 64},
    {OPC_BBU_STATUS, LEN_FIXED, 64},
    {OPC_BBU_DESIGN, LEN_FIXED, 64},
    {OPC_MFG_DEFAULTS_GET, LEN_FIXED, 72},
    {OPC_MFG_DEFAULTS_SET, LEN_FIXED, 72},
    {OPC_MFG_CMD0203, LEN_FIXED, 72},
    {OPC_KEY_VERIFY, LEN_FIXED, 104},
    {OPC_KEY_CONFIRM_CHANGE, LEN_FIXED, 104},
    {OPC_KEY_ESCROW, LEN_FIXED, 104},
    {OPC_LD_RECON_START, LEN_FIXED, 136},
    {OPC_LD_RECON_CMD02, LEN_FIXED, 136},
    {OPC_CC_SCHEDULE_GET, LEN_FIXED, 168},
    {OPC_CC_SCHEDULE_SET, LEN_FIXED, 168},
    {OPC_SAS_CONNECTORS_GET, LEN_FIXED, 168},
    {OPC_FOREIGN_SCAN, LEN_FIXED, 196},
    {OPC_PR_PROPERTIES_GET, LEN_FIXED, 208},
    {OPC_PR_PROPERTIES_SET, LEN_FIXED, 208},
    {OPC_EVENT_CMD05, LEN_FIXED, 256},
    {OPC_KEY_ID_READ, LEN_FIXED, 256},
    {OPC_KEY_ID_GET, LEN_FIXED, 256},
    {OPC_KEY_ID_SET, LEN_FIXED, 256},
    {OPC_PHY_LIST_GET, LEN_FIXED, 264},
    {OPC_KEY_CREATE, LEN_FIXED, 364},
    {OPC_LD_INFO, LEN_FIXED, 384},
    {OPC_PD_INFO, LEN_FIXED, 512},
    {OPC_BIOS_CMD03, LEN_FIXED, 1032},
    {OPC_LD_LIST, LEN_FIXED, 1032},
    {OPC_CTRL_INFO_GET, LEN_FIXED, CTRL_INFO_SIZE},
    {OPC_ENCL_LIST, LEN_FIXED, 4616},
    {OPC_DIAG_RUN, LEN_FIXED, 204800},
    {OPC_EVENT_CAPTURE_READ, LEN_CALLER_ELSE, 4},
    {OPC_SNAP_DELETE, LEN_CALLER_ELSE, 8},
    {OPC_VIEW_DELETE, LEN_CALLER_ELSE, 8},
    {OPC_SNAP_CMD07, LEN_CALLER_ELSE, 8},
    {OPC_CTRL16_CMD01, LEN_CALLER_ELSE, 12},
    {OPC_LD_HIDDEN_QUERY, LEN_CALLER_ELSE, 12},
    {OPC_SNAP_MAPPING, LEN_CALLER_ELSE, 12},
    {OPC_LD_CACHE_MAP_SET, LEN_CALLER_ELSE, 12},
    {OPC_LD_CACHE_MAP_GET, LEN_CALLER_ELSE, 12},
    {OPC_BBU_MODES, LEN_CALLER_ELSE, 12},
    {OPC_SNAP_ENABLE, LEN_CALLER_ELSE, 16},
    {OPC_EVENT_LIST, LEN_CALLER_ELSE, 20},
    {OPC_PD_LIST, LEN_CALLER_ELSE, 32},
    {OPC_PD_LIST_FILTERED, LEN_CALLER_ELSE, 32},
    {OPC_PD_CMD0D01, LEN_CALLER_ELSE, 32},
    {OPC_SPIN_UP, LEN_CALLER_ELSE, 32},
    {OPC_BBT_ENTRY, LEN_CALLER_ELSE, 32},
    {OPC_CONFIG_PAGE, LEN_CALLER_ELSE, 32},
    {OPC_EVENT_CAPTURE_SETTINGS, LEN_CALLER_ELSE, 40},
    {OPC_SNAP_QUERY0C, LEN_CALLER_ELSE, 40},
    {OPC_CTRL16_CMD03, LEN_CALLER_ELSE, 41},
    {OPC_CTRL16_CMD02, LEN_CALLER_ELSE, 49},
    {OPC_SNAP_TAKE, LEN_CALLER_ELSE, 72},
    {OPC_VIEW_CREATE, LEN_CALLER_ELSE, 72},
    {OPC_DPM_STATS, LEN_CALLER_ELSE, 96},
    {OPC_VIEW_INFO, LEN_CALLER_ELSE, 144},
    {OPC_VIEW_LIST, LEN_CALLER_ELSE, 152},
    {OPC_SNAPSHOT_INFO, LEN_CALLER_ELSE, 288},
    {OPC_CFG_ARRAY_SIZE, LEN_CALLER_ELSE, 288},
    {OPC_MIRROR_INFO, LEN_CALLER_ELSE, 616},
    {OPC_CFG_READ, LEN_CALLER_ELSE, 616},
    {OPC_CFG_ADD, LEN_CALLER_ELSE, 616},
    {OPC_FOREIGN_READ, LEN_CALLER_ELSE, 616},
    {OPC_FOREIGN_PREVIEW, LEN_CALLER_ELSE, 616},
    {OPC_TERM_LOG_READ, LEN_CALLER_ELSE, 1024},
    {OPC_FW_KEYS_GET, LEN_CALLER_ELSE, 1024},
    {OPC_BBT_LIST, LEN_CALLER_ELSE, 2056},
    {OPC_MFG_CMD0384, LEN_CALLER_ONLY, 0},
    {OPC_MFG_CMD0385, LEN_CALLER_ONLY, 0},
    {OPC_BBU_GG_EEPROM, LEN_CALLER_ONLY, 0},
    {OPC_BBU_GG_EEPROM_SET, LEN_CALLER_ONLY, 0},
    {OPC_FLASH_DOWNLOAD, LEN_CALLER_ONLY, 0},
    {OPC_PERFMON_RESULTS, LEN_CALLER_ONLY, 0},
};

// Holds the direct commands that do something other than read: an opcode absent from here gets 17,
// a transfer from the controller. A new command that sends data or moves none therefore needs a
// row, while a plain read needs none.
const DirEntry kDcmdFlags[] = {{OPC_ALARM_ENABLE, 1},
                               {OPC_ALARM_DISABLE, 1},
                               {OPC_ALARM_SILENCE, 1},
                               {OPC_ALARM_CMD05, 1},
                               {OPC_EVENT_LOG_CLEAR, 1},
                               {OPC_SHUTDOWN, 1},
                               {OPC_PR_START, 1},
                               {OPC_PR_STOP, 1},
                               {OPC_PR_SUSPEND_RESUME, 1},
                               {OPC_TERM_LOG_CLEAR, 1},
                               {OPC_TTY_BBU_OFF, 1},
                               {OPC_TTY_BBU_ON, 1},
                               {OPC_TTY_BBU_OFF_TEMP, 1},
                               {OPC_FACTORY_DEFAULTS, 1},
                               {OPC_MFG_CMD0204, 1},
                               {OPC_FLASH_OPEN, 1},
                               {OPC_FLASH_WRITE, 1},
                               {OPC_FLASH_CLOSE, 1},
                               {OPC_CACHE_FLUSH, 1},
                               {OPC_DIAG_RUN, 1},
                               {OPC_DIAG_CONTROL, 1},
                               {OPC_KEY_DESTROY, 1},
                               {OPC_CTRL16_CMD04, 1},
                               {OPC_CTRL16_CMD05, 1},
                               {OPC_PERFMON_CONTROL, 1},
                               {OPC_EVENT_CAPTURE_CONTROL, 1},
                               {OPC_PD_SET_STATE, 1},
                               {OPC_PD_REBUILD_START, 1},
                               {OPC_PD_REBUILD_STOP, 1},
                               {OPC_PD_CLEAR_START, 1},
                               {OPC_PD_CLEAR_STOP, 1},
                               {OPC_PD_LOCATE_START, 1},
                               {OPC_PD_LOCATE_STOP, 1},
                               {OPC_PD_MARK_MISSING, 1},
                               {OPC_PD_REPLACE_MISSING, 1},
                               {OPC_PD_PREPARE_REMOVAL, 1},
                               {OPC_PD_UNDO_PREPARE_REMOVAL, 1},
                               {OPC_PD_COPYBACK_START, 1},
                               {OPC_PD_COPYBACK_STOP, 1},
                               {OPC_PD_REPROVISION, 1},
                               {OPC_PD_INSTANT_ERASE, 1},
                               {OPC_PD_SUSPEND_REBUILD, 1},
                               {OPC_PD_SUSPEND_COPYBACK, 1},
                               {OPC_PD_ERASE_STOP, 1},
                               {OPC_LD_REMOVE_BLOCKED, 1},
                               {OPC_LD_CC_START, 1},
                               {OPC_LD_CC_ABORT, 1},
                               {OPC_LD_INIT_START, 1},
                               {OPC_LD_INIT_ABORT, 1},
                               {OPC_LD_DELETE, 1},
                               {OPC_LD_CMD0A01, 1},
                               {OPC_LD_CMD0A02, 1},
                               {OPC_LD_MAKE_SECURE, 1},
                               {OPC_PRESERVED_CACHE_DISCARD, 1},
                               {OPC_LD_CLEAR_BBT, 1},
                               {OPC_SNAP_DISABLE, 1},
                               {OPC_SNAP_CLEAN, 1},
                               {OPC_MIRROR_BREAK, 1},
                               {OPC_MIRROR_JOIN, 1},
                               {OPC_LD_SUSPEND_RECON, 1},
                               {OPC_LD_SUSPEND_CC, 1},
                               {OPC_LD_ERASE_STOP, 1},
                               {OPC_LD_DISABLE_PI, 1},
                               {OPC_CFG_CLEAR, 1},
                               {OPC_HSP_REMOVE, 1},
                               {OPC_FOREIGN_IMPORT, 1},
                               {OPC_FOREIGN_CLEAR, 1},
                               {OPC_BBU_LEARN, 1},
                               {OPC_BBU_MFG_SLEEP, 1},
                               {OPC_BBU_MFG_SEAL, 1},
                               {OPC_ENCL_CMD02, 1},
                               {OPC_DPM_CONTROL, 1},
                               {OPC_PROPERTIES_SET, 9},
                               {OPC_PR_PROPERTIES_SET, 9},
                               {OPC_CTRL_TIME_SET, 9},
                               {OPC_FW_TIME_SET, 9},
                               {OPC_BIOS_DATA_SET, 9},
                               {OPC_BIOS_CMD04, 9},
                               {OPC_MFG_DEFAULTS_SET, 9},
                               {OPC_MFG_CMD0385, 9},
                               {OPC_BBU_GG_EEPROM_SET, 9},
                               {OPC_FLASH_DOWNLOAD, 9},
                               {OPC_PD_FW_DOWNLOAD_PREPARE, 9},
                               {OPC_CC_SCHEDULE_SET, 9},
                               {OPC_KEY_CREATE, 9},
                               {OPC_KEY_ID_SET, 9},
                               {OPC_KEY_VERIFY, 9},
                               {OPC_KEY_CONFIRM_CHANGE, 9},
                               {OPC_KEY_ESCROW, 9},
                               {OPC_PD_ERASE_START, 9},
                               {OPC_LD_SET_PROPERTIES, 9},
                               {OPC_LD_RECON_START, 9},
                               {OPC_SNAP_ENABLE, 9},
                               {OPC_SNAP_DELETE, 9},
                               {OPC_VIEW_CREATE, 9},
                               {OPC_VIEW_DELETE, 9},
                               {OPC_SNAP_CMD07, 9},
                               {OPC_LD_CACHE_MAP_SET, 9},
                               {OPC_LD_ERASE_START, 9},
                               {OPC_CFG_ADD, 9},
                               {OPC_HSP_MAKE, 9},
                               {OPC_CFG_ARRAY_SIZE, 9},
                               {OPC_BBU_PROPERTIES_SET, 9},
                               {OPC_CONNECTOR_MODES_SET, 9},
                               {OPC_PHY_SET_LINK_SPEED, 9},
                               {OPC_CTRL16_CMD02, 25},
                               {OPC_SPIN_UP, 25},
                               {OPC_SNAP_TAKE, 25},
                               {OPC_CONFIG_PAGE, 25}};

// Lengths for DcmdOzmDpPrvParams. This table replaces kDcmdLength for that class and does not
// extend it: an opcode listed only there counts as unknown here.
const LenEntry kPrvLength[] = {
    {OPC_FACTORY_CMDE1, LEN_FIXED, 0},
    {OPC_LD_SET_CONSISTENT, LEN_FIXED, 0},
    {OPC_MFG_CMD0182, LEN_FIXED, 8},
    {OPC_MFG_CMD0382, LEN_FIXED, 32},
    {OPC_MFG_CMD0383, LEN_FIXED, 32},
    {OPC_MFG_CMD0482, LEN_CALLER_ONLY, 0},
    {OPC_OEM_INFO_GET, LEN_FIXED, 24},
    {OPC_MFG_CMD8483, LEN_FIXED, 24},
    {OPC_MFG_CMD8482, LEN_FIXED, 24},
    {OPC_BBU_GG_EEPROM, LEN_CALLER_ONLY, 0},
    {OPC_BBU_GG_EEPROM_SET, LEN_CALLER_ONLY, 0},
};

// Read through DcmdOzmDpPrvParams::frameFlags(). Each opcode in kPrvLength has a row here too, so
// keep the two tables in step.
const DirEntry kPrvFlags[] = {
    {OPC_FACTORY_CMDE1, 1}, {OPC_LD_SET_CONSISTENT, 1}, {OPC_MFG_CMD0182, 9},       {OPC_MFG_CMD0382, 9},
    {OPC_MFG_CMD0383, 9},   {OPC_MFG_CMD0482, 9},       {OPC_OEM_INFO_GET, 17},     {OPC_MFG_CMD8483, 17},
    {OPC_MFG_CMD8482, 9},   {OPC_BBU_GG_EEPROM, 17},    {OPC_BBU_GG_EEPROM_SET, 9},
};

// Every row is LEN_FIXED, which the driver class relies on: it keeps no caller length and passes 0
// to the lookup. A row with either caller rule would see that 0 and not what the caller gave.
const LenEntry kDriverLength[] = {
    {OPC_DRIVER_VERSION, LEN_FIXED, 112}, {OPC_DRIVER_PCI_INFO, LEN_FIXED, 112}, {OPC_DRIVER_CMD0103, LEN_FIXED, 1536},
    {OPC_DRIVER_CMD0201, LEN_FIXED, 0},   {OPC_DRIVER_CMD0202, LEN_FIXED, 4},    {OPC_DRIVER_CMD0203, LEN_FIXED, 4},
    {OPC_DRIVER_CMD0402, LEN_FIXED, 64},
};

// Unlisted driver opcodes fall back to 1, no transfer, where unlisted direct commands fall back to
// 17. A driver command that reads must therefore be listed.
const DirEntry kDriverFlags[] = {
    {OPC_DRIVER_VERSION, 17}, {OPC_DRIVER_PCI_INFO, 17}, {OPC_DRIVER_CMD0103, 17}, {OPC_DRIVER_CMD0201, 17},
    {OPC_DRIVER_CMD0202, 1},  {OPC_DRIVER_CMD0203, 17},  {OPC_DRIVER_CMD0402, 1},
};

// Given for an opcode that has no row. It is not an error code: fillCommandFrame writes it like
// any other length, so the frame then claims 65535 bytes whatever size the caller passed.
const uint32_t kNoRuleLength = 0xFFFF;

// The first entry of `table` for `opcode`, or null. The answer for the last
// table and opcode asked (found or not) is remembered: a run sends the same
// opcode many times over.
template <typename Entry, size_t N>
const Entry* entryOf(const Entry (&table)[N], uint32_t opcode) {
    // Each thread has its own memory, so no lock is needed. Each pair of entry type and table size
    // also has its own, so looking up a length does not push out the remembered flags. The table
    // address is compared as well because two tables of equal type and size would share one
    // memory.
    thread_local const Entry* lastTable = nullptr;
    thread_local uint32_t lastOpcode = 0;
    thread_local const Entry* lastFound = nullptr;
    // `lastTable` is null until the first search in a thread, so a first request for opcode 0 is
    // not mistaken for a remembered answer.
    if (lastTable == table && lastOpcode == opcode) return lastFound;
    const Entry* found = nullptr;
    for (size_t i = 0; i < N && !found; ++i)
        if (table[i].opcode == opcode) found = &table[i];
    // Keeping a bare pointer works because the tables are constants that live as long as the
    // program.
    lastTable = table;
    lastOpcode = opcode;
    lastFound = found;
    return found;
}

// Combines the table row with the caller's length. For OPC_LD_INFO a caller length of 1000 still
// gives 384; for OPC_PD_LIST 1000 gives 1000 and 0 gives 32. The result is not compared with the
// size of the buffer, which must be large enough for it.
template <size_t N>
uint32_t lengthOf(const LenEntry (&table)[N], uint32_t opcode, uint32_t callerLength) {
    const LenEntry* e = entryOf(table, opcode);
    if (!e) return kNoRuleLength;
    switch (e->rule) {
    case LEN_FIXED: return e->length;
    // Here 0 means "not given", so a caller cannot ask for an empty transfer with these opcodes.
    case LEN_CALLER_ELSE: return callerLength ? callerLength : e->length;
    case LEN_CALLER_ONLY: return callerLength;
    }
    // Reached only if a row held a value outside the three rules; it also gives the function a
    // return on every path.
    return kNoRuleLength;
}

// `otherwise` is the flags word for an opcode with no row. The caller supplies it because the
// default differs: 17 for direct commands, 1 for driver commands.
template <size_t N>
uint16_t flagsOf(const DirEntry (&table)[N], uint32_t opcode, uint16_t otherwise) {
    const DirEntry* e = entryOf(table, opcode);
    return e ? e->flags : otherwise;
}

// The frame's address fields are 32 bits wide, so only the low half of a 64-bit pointer is kept:
// 0x7F0012340000 becomes 0x12340000.
uint32_t low32(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// Frame of a direct or driver command.
void fillCommandFrame(OzmDpParams& p, uint32_t opcode, const uint32_t mbox[3]) {
    OzmFrame* f = p.getFrame();
    // The length and flags calls are virtual, so the rules follow the object's type at that
    // moment. While a base constructor runs, that is still the base class, even if a derived
    // object is being built.
    uint32_t len = p.dataLength();
    f->setU8(0, p.frameCommand());
    f->setU8(2, 0xFF);
    f->setU8(7, 1);
    // The frame carries its own address. As it starts on a 64 KiB boundary, the low 16 bits of
    // this word are 0.
    f->setU32(8, low32(f->getFrame()));
    f->setU16(16, p.frameFlags());
    f->setU16(18, 0);
    // The length goes in twice, here and at offset 44 behind the buffer address. Code that changes
    // one must change the other, as the DcmdOzmDpPrvParams constructor does.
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
    : DpParams(buffer), controllerId_(nullptr), frameCommand_(frameCommand), frame_(new (std::nothrow) OzmFrame) {}

// Frees the frame only. The data buffer stays the caller's and has to outlive the request, since
// the frame holds its address.
OzmDpParams::~OzmDpParams() { delete frame_; }

DcmdOzmDpParams::DcmdOzmDpParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2, void* buffer,
                                 uint32_t dataLength, uint16_t timeout, uint32_t controlCode)
    : OzmDpParams(buffer, OZM_FRAME_DCMD), opcode_(opcode), mbox_{mbox0, mbox1, mbox2}, callerLength_(dataLength),
      timeout_(timeout), controlCode_(controlCode) {
    // Must come after the initialisers, because the fill reads the opcode, mailbox and caller
    // length. The class is named in the call since a constructor cannot reach a derived override
    // anyway. Without a frame the fill is skipped and the getters still answer.
    if (hasFrame()) DcmdOzmDpParams::fillFrame();
}

// Calling this again rebuilds the fields from the current members, which is how words given to
// setMailbox would reach the frame.
void DcmdOzmDpParams::fillFrame() { fillCommandFrame(*this, opcode_, mbox_); }

// Looked up on each call and not stored, so it can differ from the `dataLength` given to the
// constructor, which is only one input to the rule.
uint32_t DcmdOzmDpParams::dataLength() const { return lengthOf(kDcmdLength, opcode_, callerLength_); }

uint16_t DcmdOzmDpParams::frameFlags() const { return flagsOf(kDcmdFlags, opcode_, 17); }

// Changes the words the getters return and leaves the frame as it was, so after this call the two
// may disagree.
void DcmdOzmDpParams::setMailbox(uint32_t mbox0, uint32_t mbox1, uint32_t mbox2) {
    mbox_[0] = mbox0;
    mbox_[1] = mbox1;
    mbox_[2] = mbox2;
}

DcmdOzmDpPrvParams::DcmdOzmDpPrvParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2, void* buffer,
                                       uint32_t dataLength, uint16_t timeout, uint32_t controlCode)
    : DcmdOzmDpParams(opcode, mbox0, mbox1, mbox2, buffer, dataLength, timeout, controlCode) {
    // The frame was filled by the direct-command rules; only the lengths follow this class.
    uint32_t len = DcmdOzmDpPrvParams::dataLength();
    // The base constructor could only use its own dataLength(), so both copies are overwritten
    // here. OPC_MFG_CMD0182 shows why: kDcmdLength has no row for it, so the base wrote 65535, and
    // kPrvLength now gives 8.
    getFrame()->setU32(20, len);
    getFrame()->setU32(44, len);
}

// There is no fallback to the direct-command table: OPC_LD_LIST, fixed at 1032 there, gives 65535
// through this class.
uint32_t DcmdOzmDpPrvParams::dataLength() const { return lengthOf(kPrvLength, getOpcode(), callerLength()); }

uint16_t DcmdOzmDpPrvParams::frameFlags() const { return flagsOf(kPrvFlags, getOpcode(), 17); }

// Builds the flags word from `direction`, of which only the low two bits count: DIR_FROM_CTRL (2)
// gives 1 | 2 << 3 = 17. A CDB length above 16 is cut to 16, the room the frame has, so a 32-byte
// CDB would keep just its first half. `cdb_` starts zeroed, which pads shorter commands.
DcdbOzmDpParams::DcdbOzmDpParams(uint8_t frameCommand, uint16_t targetId, uint8_t lun, uint8_t cdbLength,
                                 const uint8_t* cdb, uint32_t dataLength, void* buffer, uint8_t direction,
                                 uint8_t senseLength, void* senseBuffer, uint16_t timeout, uint32_t controlCode)
    : OzmDpParams(buffer, frameCommand), targetId_(targetId), lun_(lun), senseLength_(senseLength),
      senseBuffer_(senseBuffer), dataLength_(dataLength), flags_(uint16_t(1 | (direction & 3) << 3)),
      cdbLength_(cdbLength > 16 ? 16 : cdbLength), cdb_{}, timeout_(timeout), controlCode_(controlCode) {
    // `cdb` must hold at least `cdbLength_` bytes. When it is null the command bytes stay 0 while
    // the length keeps the value asked for.
    if (cdb) std::memcpy(cdb_, cdb, cdbLength_);
    if (hasFrame()) DcdbOzmDpParams::fillFrame();
}

// Shares the first 24 bytes' general layout with a direct command and then differs: the sense
// address takes the place of the opcode, and the 16 CDB bytes push the data address and length to
// offsets 48 and 52.
void DcdbOzmDpParams::fillFrame() {
    OzmFrame* f = getFrame();
    uint32_t len = dataLength();
    f->setU8(0, frameCommand());
    f->setU8(1, senseLength_);
    // The order counts: this sets bytes 2 and 3 together, then the next two writes leave them as
    // 0xFF and 0. Moved below them, it would turn byte 3 back into 0xFF.
    f->setU16(2, 0xFFFF);
    f->setU8(2, 0xFF);
    f->setU8(3, 0);
    // Ids that differ only in their high byte look alike in the frame: 0x0123 and 0x0023 both give
    // 0x23. Code that must tell them apart has to use getTargetId().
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
    // All 16 bytes are written whatever `cdbLength_` is, so a refill leaves nothing of the earlier
    // contents in the unused tail.
    for (int i = 0; i < 16; ++i) f->setU8(32 + i, cdb_[i]);
    f->setU32(48, low32(getBuffer()));
    f->setU32(52, len);
}

// The three unnamed parameters (length, timeout and control code) are accepted and ignored. The
// length comes from kDriverLength, timeout() is a fixed 180, and controlCode() is the opcode's
// upper half: 0xF0010203 gives 0xF0010000.
DriverOzmDPParams::DriverOzmDPParams(uint32_t opcode, uint32_t mbox0, uint32_t mbox1, uint32_t mbox2, void* buffer,
                                     uint32_t, uint16_t, uint32_t)
    : OzmDpParams(buffer, OZM_FRAME_DCMD), opcode_(opcode), mbox_{mbox0, mbox1, mbox2} {
    if (hasFrame()) DriverOzmDPParams::fillFrame();
}

// Driver frames have the same layout and the same command byte, OZM_FRAME_DCMD, as direct ones.
// Only paramsType() or the opcode tells the two apart.
void DriverOzmDPParams::fillFrame() { fillCommandFrame(*this, opcode_, mbox_); }

// The 0 stands in for the caller length this class does not keep; with fixed rows only, it has no
// effect on the result.
uint32_t DriverOzmDPParams::dataLength() const { return lengthOf(kDriverLength, opcode_, 0); }

uint16_t DriverOzmDPParams::frameFlags() const { return flagsOf(kDriverFlags, opcode_, 1); }

// As with the direct command, only the stored words change; the frame keeps the mailbox it was
// filled with until fillFrame is called.
void DriverOzmDPParams::setMailbox(uint32_t mbox0, uint32_t mbox1, uint32_t mbox2) {
    mbox_[0] = mbox0;
    mbox_[1] = mbox1;
    mbox_[2] = mbox2;
}
