// Local forms of the drive data until the model's element files are available here.
#include "RaidModelElements.h"
#include "OzmData.h"
#include <new>

// Reads the drive's 512-byte record once and keeps it for the getters below. info is set only
// after the command succeeds, so a failed read frees its buffer and the next getter tries again.
int PdDataOzm::load() {
    if (info) return 0;
    uint8_t* rec = new (std::nothrow) uint8_t[512];
    if (!rec) return -1;
    memset(rec, 0, 512);
    PdIdOzm* pid = static_cast<PdIdOzm*>(id);
    DcmdOzmDpParams p(0x02020000, pid->getDeviceId(), 0, 0, rec, 512, 0, 0);
    int st = controller->processCommand(&p);
    if (st != 0) {
        delete[] rec;
        return st;
    }
    info = rec;
    return 0;
}

// Each generated getter loads the record first and leaves *out untouched if that fails; off is a
// byte offset into the record.
#define PD_GET16(name, off) \
    int PdDataOzm::name(uint16_t* out) { int st = load(); if (st) return st; *out = rdU16(info + off); return 0; }
#define PD_GET8(name, off) \
    int PdDataOzm::name(uint8_t* out) { int st = load(); if (st) return st; *out = info[off]; return 0; }
// Yields 0 or 1: for isLocked, a byte 368 of 0x08 shifted right by 3 gives 1.
#define PD_BIT(name, off, bit) \
    int PdDataOzm::name(uint8_t* out) { int st = load(); if (st) return st; *out = (info[off] >> bit) & 1; return 0; }
PD_GET16(getEnclosureId, 256)
PD_GET8(getSlotNumber, 259)
PD_GET16(getDeviceId, 0)
PD_GET8(getScsiDeviceType, 165)
PD_GET16(getState, 184)
PD_BIT(isSecuredByForeignKey, 368, 4)
PD_BIT(isLocked, 368, 3)
PD_BIT(needsEkmAttention, 368, 5)

int PdDataOzm::getPowerState(uint16_t* out) {
    int st = load();
    if (st) return st;
    *out = info[358];
    return 0;
}

// A drive counts as configurable if both its SCSI device type and its state, the fields read by
// getScsiDeviceType and getState, are 0.
int PdDataOzm::isConfigurable(uint8_t* out) {
    int st = load();
    if (st) return st;
    *out = info[165] == 0 && rdU16(info + 184) == 0;
    return 0;
}
