#include "CpMgmt/CmdPro/PdFwRecords.h"

#include "ctrl/Controller.h"
#include "ctrl/DpParams.h"
#include "raid/OzmData.h"
#include "util/Bytes.h"
#include "ctrl/Dcmd.h"

uint16_t le16(const std::vector<uint8_t>& rec, size_t at) { return at + 2 <= rec.size() ? rdU16(rec.data() + at) : 0; }

namespace {
uint32_t le32(const std::vector<uint8_t>& rec, size_t at) { return at + 4 <= rec.size() ? rdU32(rec.data() + at) : 0; }
}  // namespace

int readFwPdList(Controller* controller, std::vector<uint8_t>& out) {
    out.assign(32, 0);
    int st = sendDcmd(controller, OPC_PD_LIST, out.data());
    if (st != 0) return st;
    uint32_t count = le32(out, 4);
    if (count > MAX_LIST_DRIVES) return -1;
    out.assign(8 + 24 * count, 0);
    return sendDcmd(controller, OPC_PD_LIST, out.data(), static_cast<uint32_t>(out.size()));
}

int readFwConfig(Controller* controller, std::vector<uint8_t>& out) {
    out.assign(CFG_FIRST_READ, 0);
    int st = sendDcmd(controller, OPC_CFG_READ, out.data());
    if (st != 0) return st;
    uint32_t arrays = le16(out, 4), lds = le16(out, 8), spares = le16(out, 12);
    if (arrays > MAX_CFG_ELEMENTS || lds > MAX_CFG_ELEMENTS || spares > MAX_CFG_ELEMENTS) return -1;
    uint32_t full = CFG_HEADER + CFG_ARRAY * arrays + CFG_LD * lds + CFG_SPARE * spares;
    if (full <= CFG_FIRST_READ) return 0;
    out.assign(full, 0);
    return sendDcmd(controller, OPC_CFG_READ, out.data(), full);
}

uint32_t FwPdList::count() const {
    uint32_t n = le32(rec, 4);
    uint32_t room = rec.size() > 8 ? static_cast<uint32_t>((rec.size() - 8) / 24) : 0;
    return n < room ? n : room;
}

int FwPdList::find(uint16_t enclosure, uint8_t slot, bool diskOnly) const {
    for (uint32_t k = 0; k < count(); ++k) {
        size_t at = 8 + 24 * k;
        if (le16(rec, at + 2) == enclosure && rec[at + 5] == slot && (!diskOnly || rec[at + 6] == 0))
            return static_cast<int>(k);
    }
    return -1;
}

uint16_t FwPdList::deviceId(int index) const { return le16(rec, 8 + 24 * static_cast<size_t>(index)); }

uint16_t FwConfig::arrayCount() const {
    uint16_t n = le16(rec, 4);
    size_t room = rec.size() > CFG_HEADER ? (rec.size() - CFG_HEADER) / CFG_ARRAY : 0;
    return n < room ? n : static_cast<uint16_t>(room);
}
uint16_t FwConfig::vdCount() const { return le16(rec, 8); }

uint64_t FwConfig::arraySize(unsigned array) const {
    size_t at = CFG_HEADER + CFG_ARRAY * array;
    return static_cast<uint64_t>(le32(rec, at)) | (static_cast<uint64_t>(le32(rec, at + 4)) << 32);
}
uint8_t FwConfig::rowCount(unsigned array) const {
    size_t at = CFG_HEADER + CFG_ARRAY * array + 8;
    uint8_t n = at < rec.size() ? rec[at] : 0;
    return n > 32 ? 32 : n;  // an array entry holds 32 rows
}
uint16_t FwConfig::arrayRef(unsigned array) const { return le16(rec, CFG_HEADER + CFG_ARRAY * array + 10); }
uint16_t FwConfig::rowDevice(unsigned array, unsigned row) const {
    return le16(rec, CFG_HEADER + CFG_ARRAY * array + 32 + 8 * row);
}
bool FwConfig::isMember(uint16_t deviceId) const {
    for (unsigned a = 0; a < arrayCount(); ++a)
        for (unsigned r = 0; r < rowCount(a); ++r)
            if (rowDevice(a, r) == deviceId) return true;
    return false;
}
