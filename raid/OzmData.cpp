/*
 * Reads the firmware's drive lists, virtual-drive list and configuration record and keeps a copy
 * per controller. OzmData::getInstance finds or creates the controller's object in a process-wide
 * table; its list and configuration getters fill a field on first use and hand out pointers into
 * it, which end with reset, release or, for the configuration, a forced read. Records whose length
 * only their own header tells go through readTwoCallRecord, with a sizing function for each kind.
 * Drives to spin up are collected at file scope by RmDataOzm::spinUpDrives and sent through the
 * OzmData method of that name.
 */
#include "raid/OzmData.h"
#include "raid/RmDataOzm.h"
#include "raid/RaidModelElements.h"
#include "raid/PdDataOzm.h"
#include "ctrl/Dcmd.h"
#include "ctrl/System.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/ConfigRecord.h"
#include <new>

namespace {
OzmData* g_table[OzmData::TABLE_SLOTS];
// Slots used so far. Releasing a controller empties its slot without lowering this, so walks must
// expect null entries below it.
uint8_t g_tableCount;

// Spin-up collection: device ids (low 8 bits) of drives still to be spun up.
enum { SPIN_UP_MAX = 255 };
uint16_t g_spinUpIds[256];
uint32_t g_spinUpCount;

uint8_t* zeroed(uint32_t n) {
    uint8_t* p = new (std::nothrow) uint8_t[n];
    if (p) memset(p, 0, n);
    return p;
}
}  // namespace

namespace {
// Reads of a two-call record, the first and every repetition after a change.
const int kTwoCallAttempts = 4;
uint64_t g_abandoned;

// Does not answer 0, so a list is read with the second call even when empty (8 bytes). Three
// drives need 8 + 24 * 3 = 80 bytes.
uint32_t listReadSize(const uint8_t* reply) {
    uint32_t count = reinterpret_cast<const PdListRecord*>(reply)->count;
    return count > MAX_LIST_DRIVES ? TwoCallRecord::UNUSABLE : PdListRecord::HEADER + PdListRecord::ENTRY * count;
}

uint32_t configSizeOf(const uint8_t* reply) {
    const ConfigRecord& h = recordAt<ConfigRecord>(reply);
    // Bounding the counts first keeps the sum in configReadSize small: 256 of each kind make 32 +
    // 256 * (288 + 256 + 40) = 149536 bytes.
    if (h.arrayCount > MAX_CFG_ELEMENTS || h.ldCount > MAX_CFG_ELEMENTS || h.spareCount > MAX_CFG_ELEMENTS)
        return TwoCallRecord::UNUSABLE;
    return configReadSize(reply);
}
}  // namespace

int readTwoCallRecord(Controller* controller, const TwoCallRecord& r, uint8_t** out, uint32_t* size) {
    for (int attempt = 0; attempt < kTwoCallAttempts; ++attempt) {
        // What the run read before the change is stale now.
        if (attempt > 0) forgetFirmwareReads();
        uint8_t* probe = zeroed(r.probeSize);
        if (!probe) return -1;
        int st = sendDcmd(controller, r.opcode, probe, r.probeSize, r.probeMbox0);
        uint32_t full = st == 0 ? r.sizeOf(probe) : 0;
        if (st == 0 && full == 0) {
            *out = probe;
            *size = r.probeSize;
            return 0;
        }
        delete[] probe;
        if (st != 0) return st;
        if (full == TwoCallRecord::UNUSABLE) return -1;
        uint8_t* rec = zeroed(full);
        if (!rec) return -1;
        st = sendDcmd(controller, r.opcode, rec, full, r.mbox0);
        if (st != 0) {
            delete[] rec;
            return st;
        }
        // The second reply is sized by its own header. Growth, shrinkage and a reply that turned
        // unusable all differ from `full` and lead to another attempt.
        if (r.sizeOf(rec) == full) {
            *out = rec;
            *size = full;
            return 0;
        }
        delete[] rec;
    }
    ++g_abandoned;
    return -1;
}

uint64_t twoCallReadsAbandoned() { return g_abandoned; }

uint32_t configReadSize(const uint8_t* header) {
    const ConfigRecord& h = recordAt<ConfigRecord>(header);
    uint32_t arrays = h.arrayCount, lds = h.ldCount, spares = h.spareCount;
    // One array, one virtual drive and one spare make 32 + 288 + 256 + 40 = 616. With a virtual
    // drive present the exact size is read again even when the probe was long enough.
    uint32_t full = CFG_HEADER + CFG_ARRAY * arrays + CFG_LD * lds + CFG_SPARE * spares;
    if (lds != 0) return full;
    if (spares <= 1 && full <= CFG_FIRST_READ) return 0;
    // Without virtual drives, room for one array and one virtual drive is reserved: one array and
    // two spares fill 400 bytes, but 656 are read.
    uint32_t reserved = CFG_HEADER + CFG_ARRAY + CFG_LD + CFG_SPARE * spares;
    return full > reserved ? full : reserved;
}

OzmData* OzmData::getInstance(Controller* controller) {
    for (uint8_t i = 0; i < g_tableCount; ++i)
        if (g_table[i] && g_table[i]->getController() == controller) return g_table[i];
    // Slots emptied by release are reused before the table grows; nullptr means it is full or
    // memory ran out.
    int slot = -1;
    for (uint8_t i = 0; i < g_tableCount; ++i)
        if (!g_table[i]) {
            slot = i;
            break;
        }
    if (slot < 0) {
        if (g_tableCount >= TABLE_SLOTS) return nullptr;
        slot = g_tableCount;
    }
    OzmData* d = new (std::nothrow) OzmData(controller);
    if (!d) return nullptr;
    g_table[slot] = d;
    if (slot == g_tableCount) ++g_tableCount;
    return d;
}

int OzmData::release(Controller* controller) {
    for (uint8_t i = 0; i < g_tableCount; ++i) {
        if (g_table[i] && g_table[i]->getController() == controller) {
            delete g_table[i];
            g_table[i] = nullptr;
            return 0;
        }
    }
    return -1;
}

OzmData::OzmData(Controller* controller)
    : controller_(controller), pdList_(nullptr), jbodPdList_(nullptr), ldList_(nullptr), config_(nullptr),
      configSize_(0) {}

OzmData::~OzmData() { reset(); }

int OzmData::reset() {
    // The records were allocated as uint8_t arrays and have to be deleted as such. Clearing the
    // fields makes the next getter call ask the firmware again.
    delete[] reinterpret_cast<uint8_t*>(pdList_);
    delete[] reinterpret_cast<uint8_t*>(jbodPdList_);
    delete[] reinterpret_cast<uint8_t*>(ldList_);
    delete[] config_;
    pdList_ = jbodPdList_ = nullptr;
    ldList_ = nullptr;
    config_ = nullptr;
    configSize_ = 0;
    return 0;
}

int OzmData::readList(uint32_t opcode, uint32_t mbox0, PdListRecord** cache, PdListRecord** out) {
    if (*cache) {
        *out = *cache;
        return 0;
    }
    uint8_t* rec = nullptr;
    uint32_t size = 0;
    int st = readTwoCallRecord(controller_, {opcode, mbox0, mbox0, 32, &listReadSize}, &rec, &size);
    if (st != 0) return st;
    *cache = reinterpret_cast<PdListRecord*>(rec);
    *out = *cache;
    return 0;
}

int OzmData::getPdList(PdListRecord** out) { return readList(OPC_PD_LIST, 0, &pdList_, out); }

int OzmData::getJbodPdList(PdListRecord** out) { return readList(OPC_PD_LIST_FILTERED, 5, &jbodPdList_, out); }

int OzmData::getLdList(LdListRecord** out) {
    if (ldList_) {
        *out = ldList_;
        return 0;
    }
    uint8_t* rec = zeroed(sizeof(LdListRecord));
    if (!rec) return -1;
    int st = sendDcmd(controller_, OPC_LD_LIST, rec, sizeof(LdListRecord));
    // The count is checked before the record is cached, so users of `entries` can loop up to it.
    if (st == 0 && rdU32(rec) > LdListRecord::MAX_ENTRIES) st = -1;
    if (st != 0) {
        delete[] rec;
        return st;
    }
    ldList_ = reinterpret_cast<LdListRecord*>(rec);
    *out = ldList_;
    return 0;
}

int OzmData::getEnclosureList(EnclosureListRecord** out) {
    // Not cached: each successful call hands the caller a new buffer to free, allocated as a
    // uint8_t array.
    uint8_t* rec = zeroed(sizeof(EnclosureListRecord));
    if (!rec) return -1;
    int st = sendDcmd(controller_, OPC_ENCL_LIST, rec, sizeof(EnclosureListRecord));
    if (st == 0 && rdU32(rec) > EnclosureListRecord::MAX_ENTRIES) st = -1;
    if (st != 0) {
        delete[] rec;
        return st;
    }
    *out = reinterpret_cast<EnclosureListRecord*>(rec);
    return 0;
}

int OzmData::getConfig(ConfigRecord** out, uint8_t force) {
    if (config_ && !force) {
        *out = reinterpret_cast<ConfigRecord*>(config_);
        return 0;
    }
    uint8_t* rec = nullptr;
    uint32_t size = 0;
    int st = readTwoCallRecord(controller_, {OPC_CFG_READ, 0, 0, CFG_FIRST_READ, &configSizeOf}, &rec, &size);
    if (st != 0) return st;
    // The old record goes only after the new one has arrived, so a failed forced read leaves the
    // cache usable.
    delete[] config_;
    config_ = rec;
    configSize_ = size;
    *out = reinterpret_cast<ConfigRecord*>(config_);
    return 0;
}

int OzmData::spinUpDrives(uint32_t count, const uint16_t* ids, uint32_t* fwCount) {
    // Three drives need 10 + 2 * 3 = 16 bytes.
    uint32_t size = SPIN_UP_IDS + 2 * count;
    uint8_t* list = zeroed(size);
    if (!list) return -1;
    wrU32(list, size);
    wrU32(list + SPIN_UP_COUNT, count);
    for (uint32_t i = 0; i < count; ++i) wrU16(list + SPIN_UP_IDS + 2 * i, ids[i]);
    int st = sendDcmd(controller_, OPC_SPIN_UP, list, size);
    // The pause is taken whatever the status. The count is then read from the same buffer, where
    // the reply replaced the request.
    pauseSeconds(PdDataOzm::spinUpPauseSeconds);
    *fwCount = rdU32(list + SPIN_UP_COUNT);
    delete[] list;
    return st;
}

int RmDataOzm::spinUpDrives(ArrayList<ArrayList<PhysicalDevice*>*>* spans, uint32_t* fwCount, uint32_t* collected) {
    if (!cache_) return -1;
    // Ids left by a failed send are sent again as they are: the spans are not walked and
    // *collected is not written.
    if (g_spinUpCount == 0) {
        ControllerInfo info;
        int st = readControllerInfo(controller_, &info);
        if (st != 0) return st;
        uint8_t spinUpBeforeCfg = info.pdOps[1] & 0x02;
        if (!spinUpBeforeCfg) return 0;
        uint32_t n = 0;
        for (uint8_t s = 0; spans && s < spans->count(); ++s) {
            ArrayList<PhysicalDevice*>* span = spans->get(s);
            for (uint8_t d = 0; span && d < span->count(); ++d) {
                PhysicalDevice* pd = span->get(d);
                uint16_t power = 0;
                int rc = pd->getPowerState(&power);
                if (rc != 0) return rc;
                if (power == 0) continue;
                uint16_t dev = 0;
                rc = pd->getDeviceId(&dev);
                if (rc != 0) return rc;
                if (n < SPIN_UP_MAX) g_spinUpIds[n++] = dev;
            }
        }
        g_spinUpCount = n;
        *collected = n;
    }
    if (g_spinUpCount == 0) return 0;
    uint16_t ids[SPIN_UP_MAX];
    for (uint32_t i = 0; i < g_spinUpCount; ++i) ids[i] = g_spinUpIds[i];
    int st = cache_->spinUpDrives(g_spinUpCount, ids, fwCount);
    // Only a successful send empties the collection.
    if (st == 0) g_spinUpCount = 0;
    return st;
}
