/*
 * Reads the drive list and the configuration record into byte vectors and picks fields out of them
 * by structure offset. Each read function fetches a first piece, checks the counts in it, then
 * sizes the buffer for the whole record. FwPdList and FwConfig are views that hold a reference to
 * such a vector, so the vector must outlive them. Counts used to walk entries are cut down to what
 * the buffer holds.
 */
#include "CpMgmt/CmdPro/PdFwRecords.h"

#include <cstddef>

#include "ctrl/Controller.h"
#include "ctrl/DpParams.h"
#include "raid/ConfigRecord.h"
#include "raid/OzmData.h"
#include "util/Bytes.h"
#include "ctrl/Dcmd.h"

// The end of the field is tested, not its start: two bytes at offset 31 of a 32-byte record would
// need byte 32, so the result is 0.
uint16_t le16(const std::vector<uint8_t>& rec, size_t at) { return at + 2 <= rec.size() ? rdU16(rec.data() + at) : 0; }

namespace {
uint32_t le32(const std::vector<uint8_t>& rec, size_t at) { return at + 4 <= rec.size() ? rdU32(rec.data() + at) : 0; }

// Where the fields read below lie in the drive list and the configuration record.
const size_t kListCount = offsetof(PdListRecord, count);
const size_t kEntry = PdListRecord::ENTRY;
const size_t kArrayRows = offsetof(ArrayRecord, driveCount);
const size_t kArrayRef = offsetof(ArrayRecord, arrayRef);
const size_t kArrayDrives = offsetof(ArrayRecord, drives);
}  // namespace

int readFwPdList(Controller* controller, std::vector<uint8_t>& out) {
    out.assign(32, 0);
    int st = sendDcmd(controller, OPC_PD_LIST, out.data());
    if (st != 0) return st;
    uint32_t count = le32(out, kListCount);
    // The bound must come before the count scales the allocation below; a larger count gives -1
    // and leaves only the first piece in the buffer.
    if (count > MAX_LIST_DRIVES) return -1;
    out.assign(PdListRecord::HEADER + kEntry * count, 0);
    return sendDcmd(controller, OPC_PD_LIST, out.data(), static_cast<uint32_t>(out.size()));
}

int readFwConfig(Controller* controller, std::vector<uint8_t>& out) {
    out.assign(CFG_FIRST_READ, 0);
    int st = sendDcmd(controller, OPC_CFG_READ, out.data());
    if (st != 0) return st;
    uint32_t arrays = le16(out, offsetof(ConfigRecord, arrayCount)), lds = le16(out, offsetof(ConfigRecord, ldCount)),
             spares = le16(out, offsetof(ConfigRecord, spareCount));
    if (arrays > MAX_CFG_ELEMENTS || lds > MAX_CFG_ELEMENTS || spares > MAX_CFG_ELEMENTS) return -1;
    uint32_t full = CFG_HEADER + CFG_ARRAY * arrays + CFG_LD * lds + CFG_SPARE * spares;
    // A record that fits the first read is already complete in the buffer, so no second command is
    // sent.
    if (full <= CFG_FIRST_READ) return 0;
    out.assign(full, 0);
    return sendDcmd(controller, OPC_CFG_READ, out.data(), full);
}

uint32_t FwPdList::count() const {
    // The count in the record is limited to the whole entries present. With an 8-byte header and
    // 24-byte entries, a count of 5 in an 80-byte buffer gives 3.
    uint32_t n = le32(rec, kListCount);
    uint32_t room = rec.size() > PdListRecord::HEADER
                        ? static_cast<uint32_t>((rec.size() - PdListRecord::HEADER) / kEntry)
                        : 0;
    return n < room ? n : room;
}

// The direct rec[] reads have no bounds test of their own; they depend on count() admitting only
// entries that lie fully in the buffer. With diskOnly, an entry must also have device type 0.
int FwPdList::find(uint16_t enclosure, uint8_t slot, bool diskOnly) const {
    for (uint32_t k = 0; k < count(); ++k) {
        size_t at = PdListRecord::HEADER + kEntry * k;
        if (le16(rec, at + offsetof(PdListEntry, enclDeviceId)) == enclosure &&
            rec[at + offsetof(PdListEntry, slotNumber)] == slot &&
            (!diskOnly || rec[at + offsetof(PdListEntry, scsiDevType)] == 0))
            return static_cast<int>(k);
    }
    return -1;
}

// Takes an index that find() returned; the caller must rule out -1 first, because the cast to
// size_t would turn it into a huge offset.
uint16_t FwPdList::deviceId(int index) const {
    return le16(rec, PdListRecord::HEADER + kEntry * static_cast<size_t>(index) + offsetof(PdListEntry, deviceId));
}

uint16_t FwConfig::arrayCount() const {
    uint16_t n = le16(rec, offsetof(ConfigRecord, arrayCount));
    size_t room = rec.size() > CFG_HEADER ? (rec.size() - CFG_HEADER) / CFG_ARRAY : 0;
    return n < room ? n : static_cast<uint16_t>(room);
}
// Returned as the record states it, without the limit to the buffer size that arrayCount()
// applies.
uint16_t FwConfig::vdCount() const { return le16(rec, offsetof(ConfigRecord, ldCount)); }

uint64_t FwConfig::arraySize(unsigned array) const {
    size_t at = CFG_HEADER + CFG_ARRAY * array + offsetof(ArrayRecord, size);
    // The low half comes first: a low word of 0 and a high word of 1 give 4294967296.
    return static_cast<uint64_t>(le32(rec, at)) | (static_cast<uint64_t>(le32(rec, at + 4)) << 32);
}
uint8_t FwConfig::rowCount(unsigned array) const {
    size_t at = CFG_HEADER + CFG_ARRAY * array + kArrayRows;
    uint8_t n = at < rec.size() ? rec[at] : 0;
    // The row count is capped at the entries drives[] has, so a walk over the rows can't run on
    // into the next array's record.
    const uint8_t rows = sizeof(ArrayRecord::drives) / sizeof(ArrayDriveEntry);
    return n > rows ? rows : n;
}
uint16_t FwConfig::arrayRef(unsigned array) const { return le16(rec, CFG_HEADER + CFG_ARRAY * array + kArrayRef); }
// Does not compare row with rowCount(), so callers keep to that limit themselves, as isMember()
// does.
uint16_t FwConfig::rowDevice(unsigned array, unsigned row) const {
    return le16(rec, CFG_HEADER + CFG_ARRAY * array + kArrayDrives + sizeof(ArrayDriveEntry) * row +
                         offsetof(ArrayDriveEntry, deviceId));
}
bool FwConfig::isMember(uint16_t deviceId) const {
    for (unsigned a = 0; a < arrayCount(); ++a)
        for (unsigned r = 0; r < rowCount(a); ++r)
            if (rowDevice(a, r) == deviceId) return true;
    return false;
}
