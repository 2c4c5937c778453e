#include "OzmData.h"
#include "RmDataOzm.h"
#include "RaidModelElements.h"
#include "PdDataOzm.h"
#include "System.h"
#include <new>

namespace {
OzmData* g_table[OzmData::TABLE_SLOTS];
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

uint32_t configReadSize(const uint8_t* h) {
    uint32_t arrays = rdU16(h + 4), lds = rdU16(h + 8), spares = rdU16(h + 12);
    uint32_t full = CFG_HEADER + CFG_ARRAY * arrays + CFG_LD * lds + CFG_SPARE * spares;
    if (lds != 0) return full;
    if (spares <= 1 && full <= CFG_FIRST_READ) return 0;
    uint32_t reserved = CFG_HEADER + CFG_ARRAY + CFG_LD + CFG_SPARE * spares;
    return full > reserved ? full : reserved;
}

OzmData* OzmData::getInstance(Controller* controller) {
    for (uint8_t i = 0; i < g_tableCount; ++i)
        if (g_table[i] && g_table[i]->getController() == controller) return g_table[i];
    int slot = -1;
    for (uint8_t i = 0; i < g_tableCount; ++i)
        if (!g_table[i]) { slot = i; break; }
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
    : controller(controller), pdList(nullptr), jbodPdList(nullptr), ldList(nullptr), config(nullptr), configSize(0) {}

OzmData::~OzmData() { reset(); }

int OzmData::reset() {
    delete[] reinterpret_cast<uint8_t*>(pdList);
    delete[] reinterpret_cast<uint8_t*>(jbodPdList);
    delete[] reinterpret_cast<uint8_t*>(ldList);
    delete[] config;
    pdList = jbodPdList = nullptr;
    ldList = nullptr;
    config = nullptr;
    configSize = 0;
    return 0;
}

int OzmData::readList(uint32_t opcode, uint32_t mbox0, PdListRecord** cache, PdListRecord** out) {
    if (*cache) {
        *out = *cache;
        return 0;
    }
    uint8_t first[32];
    memset(first, 0, sizeof first);
    {
        DcmdOzmDpParams p(opcode, mbox0, 0, 0, first, sizeof first, 0, 0);
        int st = controller->processCommand(&p);
        if (st != 0) return st;
    }
    uint32_t count = rdU32(first + 4);
    // Device ids are 16-bit: a list claiming more devices is refused before anything is
    // sized from it.
    if (count > PdListRecord::MAX_ENTRIES) return -1;
    uint32_t size = PdListRecord::HEADER + PdListRecord::ENTRY * count;
    uint8_t* rec = zeroed(size);
    if (!rec) return -1;
    DcmdOzmDpParams p(opcode, mbox0, 0, 0, rec, size, 0, 0);
    int st = controller->processCommand(&p);
    if (st != 0) {
        delete[] rec;
        return st;
    }
    // The list may have grown between the two calls: never claim more entries than are held.
    if (rdU32(rec + 4) > count) wrU32(rec + 4, count);
    *cache = reinterpret_cast<PdListRecord*>(rec);
    *out = *cache;
    return 0;
}

int OzmData::getPdList(PdListRecord** out) { return readList(OPC_PD_LIST, 0, &pdList, out); }

int OzmData::getJbodPdList(PdListRecord** out) { return readList(OPC_PD_LIST_FILTERED, 5, &jbodPdList, out); }

int OzmData::getLdList(LdListRecord** out) {
    if (ldList) {
        *out = ldList;
        return 0;
    }
    uint8_t* rec = zeroed(sizeof(LdListRecord));
    if (!rec) return -1;
    DcmdOzmDpParams p(OPC_LD_LIST, 0, 0, 0, rec, sizeof(LdListRecord), 0, 0);
    int st = controller->processCommand(&p);
    if (st == 0 && rdU32(rec) > LdListRecord::MAX_ENTRIES) st = -1;
    if (st != 0) {
        delete[] rec;
        return st;
    }
    ldList = reinterpret_cast<LdListRecord*>(rec);
    *out = ldList;
    return 0;
}

int OzmData::getEnclosureList(EnclosureListRecord** out) {
    uint8_t* rec = zeroed(sizeof(EnclosureListRecord));
    if (!rec) return -1;
    DcmdOzmDpParams p(OPC_ENCL_LIST, 0, 0, 0, rec, sizeof(EnclosureListRecord), 0, 0);
    int st = controller->processCommand(&p);
    if (st == 0 && rdU32(rec) > EnclosureListRecord::MAX_ENTRIES) st = -1;
    if (st != 0) {
        delete[] rec;
        return st;
    }
    *out = reinterpret_cast<EnclosureListRecord*>(rec);
    return 0;
}

int OzmData::getConfig(ConfigRecord** out, uint8_t force) {
    if (config && !force) {
        *out = reinterpret_cast<ConfigRecord*>(config);
        return 0;
    }
    uint8_t* first = zeroed(CFG_FIRST_READ);
    if (!first) return -1;
    {
        DcmdOzmDpParams p(OPC_CFG_READ, 0, 0, 0, first, CFG_FIRST_READ, 0, 0);
        int st = controller->processCommand(&p);
        if (st != 0) {
            delete[] first;
            return st;
        }
    }
    uint32_t size = configReadSize(first);
    uint8_t* rec = first;
    if (size == 0) {
        size = CFG_FIRST_READ;
    } else {
        delete[] first;
        rec = zeroed(size);
        if (!rec) return -1;
        DcmdOzmDpParams p(OPC_CFG_READ, 0, 0, 0, rec, size, 0, 0);
        int st = controller->processCommand(&p);
        if (st != 0) {
            delete[] rec;
            return st;
        }
    }
    delete[] config;
    config = rec;
    configSize = size;
    *out = reinterpret_cast<ConfigRecord*>(config);
    return 0;
}

int OzmData::spinUpDrives(uint32_t count, const uint16_t* ids, uint32_t* fwCount) {
    uint32_t size = 10 + 2 * count;
    uint8_t* list = zeroed(size);
    if (!list) return -1;
    wrU32(list, size);
    wrU32(list + 4, count);
    for (uint32_t i = 0; i < count; ++i) wrU16(list + 10 + 2 * i, ids[i]);
    DcmdOzmDpParams p(OPC_SPIN_UP, 0, 0, 0, list, size, 0, 0);
    int st = controller->processCommand(&p);
    pauseSeconds(PdDataOzm::spinUpPauseSeconds);
    *fwCount = rdU32(list + 4);
    delete[] list;
    return st;
}

int RmDataOzm::spinUpDrives(ArrayList<ArrayList<PhysicalDevice*>*>* spans, uint32_t* fwCount, uint32_t* collected) {
    if (!cache) return -1;
    if (g_spinUpCount == 0) {
        uint8_t* info = zeroed(2048);
        if (!info) return -1;
        DcmdOzmDpParams p(OPC_CTRL_INFO, 0, 0, 0, info, 2048, 0, 0);
        int st = controller->processCommand(&p);
        uint8_t spinUpBeforeCfg = info[1517] & 0x02;
        delete[] info;
        if (st != 0) return st;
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
    int st = cache->spinUpDrives(g_spinUpCount, ids, fwCount);
    if (st == 0) g_spinUpCount = 0;
    return st;
}
