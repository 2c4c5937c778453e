/*
 * Reads firmware records on first use, keeps them in buffers the object owns and gives the class's
 * other methods access to them by offset. A getter first runs the loader of its record, which does
 * nothing once the buffer exists, and on a failed load returns that status with the output
 * untouched. The setters change only the cached properties and raise propertiesDirty; nothing here
 * sends them to the controller. Offsets and bit numbers are not checked, so callers must keep them
 * inside the record.
 */
#include "raid/AdapterDataOzm.h"
#include "ctrl/Dcmd.h"
#include "raid/OzmData.h"
#include <new>

// A null pointer means "not loaded yet" to the loaders, so each record pointer must start null;
// oemInfo_ gets its null from the class declaration.
AdapterDataOzm::AdapterDataOzm(Controller* controller)
    : AdapterData(controller), properties(nullptr), eventLogInfo(nullptr), biosData(nullptr), info(nullptr),
      mfgDefaults(nullptr), patrolRead(nullptr), configAllowedOps(0), connectorModes(nullptr), sasConnectors(nullptr),
      ccSchedule(nullptr), phys(nullptr), propertiesDirty(0), connectorModesDirty(0), biosDataDirty(0) {}

AdapterDataOzm::~AdapterDataOzm() {
    delete[] properties;
    delete[] eventLogInfo;
    delete[] biosData;
    // The one record allocated as a single object and not as a byte array, hence plain delete here
    // and delete[] for the others.
    delete info;
    delete[] mfgDefaults;
    delete[] patrolRead;
    delete[] connectorModes;
    delete[] sasConnectors;
    delete[] ccSchedule;
    delete[] phys;
    delete[] oemInfo_;
}

// Shared loader for the byte records. The pointer is set only after the command succeeds, so a
// failed read leaves it null and the next call tries again; a loaded record is never read a second
// time while its pointer stays set.
int AdapterDataOzm::fetch(uint8_t** record, uint32_t size, uint32_t opcode) {
    if (*record) return 0;
    uint8_t* rec = new (std::nothrow) uint8_t[size];
    if (!rec) return -1;
    // Bytes that the controller does not fill then read as zero.
    memset(rec, 0, size);
    int st = sendDcmd(controller_, opcode, rec, size);
    if (st != 0) {
        delete[] rec;
        return st;
    }
    *record = rec;
    return 0;
}

// Same scheme as fetch, but for the typed information record, which readControllerInfo fills.
int AdapterDataOzm::loadControllerInfo() {
    if (info) return 0;
    ControllerInfo* record = new (std::nothrow) ControllerInfo;
    if (!record) return -1;
    int st = readControllerInfo(controller_, record);
    if (st != 0) {
        delete record;
        return st;
    }
    info = record;
    return 0;
}

// References from infoRecord and pointers from infoBytes are invalid after this call; run
// loadControllerInfo again before using either.
void AdapterDataOzm::dropControllerInfo() {
    delete info;
    info = nullptr;
}

// Gives null until loadControllerInfo has succeeded, so the accessors below load first and index
// afterwards.
const uint8_t* AdapterDataOzm::infoBytes() const { return reinterpret_cast<const uint8_t*>(info); }

int AdapterDataOzm::loadOemInfo() { return fetch(&oemInfo_, OEM_INFO_SIZE, OPC_OEM_INFO_GET); }
int AdapterDataOzm::loadMfgDefaults() { return fetch(&mfgDefaults, MFG_DEFAULTS_SIZE, OPC_MFG_DEFAULTS_GET); }

int AdapterDataOzm::loadProperties() { return fetch(&properties, CTRL_PROPERTIES_SIZE, OPC_PROPERTIES_GET); }

int AdapterDataOzm::infoByte(uint32_t offset, uint8_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *out = infoBytes()[offset];
    return 0;
}

// Bit 0 is the lowest. With offset 1528 and bit 2, as isSecurityKeyFailed asks, a byte of 0x06
// gives (6 >> 2) & 1 = 1.
int AdapterDataOzm::infoBit(uint32_t offset, int bit, uint8_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *out = (infoBytes()[offset] >> bit) & 1;
    return 0;
}

int AdapterDataOzm::infoU16(uint32_t offset, uint16_t* out) {
    int st = loadControllerInfo();
    if (st != 0) return st;
    *out = rdU16(infoBytes() + offset);
    return 0;
}

int AdapterDataOzm::propByte(uint32_t offset, uint8_t* out) {
    int st = loadProperties();
    if (st != 0) return st;
    *out = properties[offset];
    return 0;
}

int AdapterDataOzm::propBit(uint32_t offset, int bit, uint8_t* out) {
    int st = loadProperties();
    if (st != 0) return st;
    *out = (properties[offset] >> bit) & 1;
    return 0;
}

// Same test as propBit, for properties whose getters hand out a 32-bit value.
int AdapterDataOzm::propBit32(uint32_t offset, int bit, int32_t* out) {
    int st = loadProperties();
    if (st != 0) return st;
    *out = (properties[offset] >> bit) & 1;
    return 0;
}

int AdapterDataOzm::propU16(uint32_t offset, uint16_t* out) {
    int st = loadProperties();
    if (st != 0) return st;
    *out = rdU16(properties + offset);
    return 0;
}

// Loads the record first, so that a later write-back carries the controller's values for all the
// bytes not changed here. The changed flag goes up even if the new value equals the old one.
int AdapterDataOzm::setPropByte(uint32_t offset, uint8_t v) {
    int st = loadProperties();
    if (st != 0) return st;
    properties[offset] = v;
    propertiesDirty = 1;
    return 0;
}

int AdapterDataOzm::setPropBit(uint32_t offset, int bit, uint32_t v) {
    int st = loadProperties();
    if (st != 0) return st;
    // Replaces one bit and keeps its seven neighbours: 0x15 with bit 3 set to 1 becomes 0x1D. Only
    // the lowest bit of v counts, so a v of 2 clears the bit.
    properties[offset] = (uint8_t)((properties[offset] & ~(1u << bit)) | ((v & 1u) << bit));
    propertiesDirty = 1;
    return 0;
}

int AdapterDataOzm::setPropU16(uint32_t offset, uint16_t v) {
    int st = loadProperties();
    if (st != 0) return st;
    wrU16(properties + offset, v);
    propertiesDirty = 1;
    return 0;
}
