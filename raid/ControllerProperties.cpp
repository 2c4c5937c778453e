// Controller properties record: getters and setters on the cached 64-byte copy, alarm commands.
#include "raid/AdapterDataOzm.h"
#include "ctrl/Dcmd.h"

// Byte fields.
#define PROP_BYTE_GET(name, off) \
    int AdapterDataOzm::name(uint8_t* out) { return propByte(off, out); }
PROP_BYTE_GET(getRebuildRate, 8)
PROP_BYTE_GET(getPatrolReadRate, 9)
PROP_BYTE_GET(getBgiRate, 10)
PROP_BYTE_GET(getCcRate, 11)
PROP_BYTE_GET(getReconstructionRate, 12)
PROP_BYTE_GET(getCacheFlushInterval, 13)
PROP_BYTE_GET(getSpinupDriveCount, 14)
PROP_BYTE_GET(getSpinupDelay, 15)
PROP_BYTE_GET(getCoercionMode, 17)
PROP_BYTE_GET(getAutoRebuildDisabled, 19)
PROP_BYTE_GET(getBatteryWarningDisabled, 20)
PROP_BYTE_GET(getEccBucketSize, 21)
PROP_BYTE_GET(getRestoreHotSpareOnInsertion, 24)
PROP_BYTE_GET(getExposeEnclosureDevices, 25)
PROP_BYTE_GET(getMaintainPdFailHistory, 26)
PROP_BYTE_GET(getAbortCcOnError, 28)
PROP_BYTE_GET(getAutoDetectBackplaneDisabled, 30)
PROP_BYTE_GET(getDefaultSnapshotSpace, 31)
PROP_BYTE_GET(getAutoSnapshotSpace, 36)
PROP_BYTE_GET(getDefaultViewSpace, 37)
PROP_BYTE_GET(getDefaultLdPowerSavingPolicy, 40)
PROP_BYTE_GET(getPowerSavingDisabledInterval, 41)
PROP_BYTE_GET(getSpinUpEncDriveCount, 44)
PROP_BYTE_GET(getSpinUpEncDelay, 45)
#undef PROP_BYTE_GET

int AdapterDataOzm::getClusterEnabled(uint8_t* out) {
    uint8_t v = 0;
    int st = propByte(16, &v);
    if (st == 0) *out = v ? 1 : 0;
    return st;
}

int AdapterDataOzm::getLoadBalanceMode(int32_t* out) {
    uint8_t v = 0;
    int st = propByte(29, &v);
    if (st == 0) *out = v;
    return st;
}

// 16-bit fields.
#define PROP_U16_GET(name, off) \
    int AdapterDataOzm::name(uint16_t* out) { return propU16(off, out); }
PROP_U16_GET(getPropertiesSequence, 0)
PROP_U16_GET(getPredictiveFailPollInterval, 2)
PROP_U16_GET(getInterruptThrottleCount, 4)
PROP_U16_GET(getInterruptThrottleTimeout, 6)
PROP_U16_GET(getEccBucketLeakRate, 22)
PROP_U16_GET(getSpinDownTime, 38)
PROP_U16_GET(getPowerSavingDisabledTime, 42)
#undef PROP_U16_GET

// Flags answered as a 32-bit 0 or 1.
#define PROP_BIT32_GET(name, off, bit) \
    int AdapterDataOzm::name(int32_t* out) { return propBit32(off, bit, out); }
PROP_BIT32_GET(getCopybackDisabled, 32, 0)
PROP_BIT32_GET(getSmartCopybackEnabled, 32, 1)
PROP_BIT32_GET(getPrCorrectUnconfiguredAreas, 32, 2)
PROP_BIT32_GET(getFdeOnlyEncryption, 32, 3)
PROP_BIT32_GET(getNcqDisabled, 32, 4)
PROP_BIT32_GET(getSsdSmartCopybackEnabled, 32, 5)
PROP_BIT32_GET(getSpinDownUnconfiguredEnabled, 32, 7)
PROP_BIT32_GET(getAutoEnhancedImport, 33, 0)
PROP_BIT32_GET(getHotSpareSpinDownDisabled, 33, 4)
PROP_BIT32_GET(getJbodEnabled, 33, 5)
PROP_BIT32_GET(getPropertyFlag14, 33, 6)
#undef PROP_BIT32_GET

// Flags answered as an 8-bit 0 or 1.
#define PROP_BIT_GET(name, off, bit) \
    int AdapterDataOzm::name(uint8_t* out) { return propBit(off, bit, out); }
PROP_BIT_GET(getSsdPatrolReadEnabled, 32, 6)
PROP_BIT_GET(getOnlineControllerResetDisabled, 33, 2)
PROP_BIT_GET(getBootWithPinnedCache, 33, 3)
PROP_BIT_GET(getUseDiskActivityForLocate, 33, 7)
PROP_BIT_GET(getPiEnabled, 34, 0)
PROP_BIT_GET(getPreventPiImport, 34, 1)
PROP_BIT_GET(getEmergencyGhspEnabled, 34, 2)
PROP_BIT_GET(getEmergencyUgSpareEnabled, 34, 3)
PROP_BIT_GET(getEmergencySmarterSpareEnabled, 34, 4)
PROP_BIT_GET(getForceSgpio, 34, 5)
#undef PROP_BIT_GET

// Setters of byte fields, value by pointer or by value.
#define PROP_BYTE_SET_PTR(name, off) \
    int AdapterDataOzm::name(const uint8_t* v) { return v ? setPropByte(off, *v) : -1; }
PROP_BYTE_SET_PTR(setRebuildRate, 8)
PROP_BYTE_SET_PTR(setPatrolReadRate, 9)
PROP_BYTE_SET_PTR(setBgiRate, 10)
PROP_BYTE_SET_PTR(setCcRate, 11)
PROP_BYTE_SET_PTR(setReconstructionRate, 12)
PROP_BYTE_SET_PTR(setCacheFlushInterval, 13)
PROP_BYTE_SET_PTR(setSpinupDriveCount, 14)
PROP_BYTE_SET_PTR(setSpinupDelay, 15)
PROP_BYTE_SET_PTR(setCoercionMode, 17)
PROP_BYTE_SET_PTR(setAutoRebuildDisabled, 19)
PROP_BYTE_SET_PTR(setExposeEnclosureDevices, 25)
PROP_BYTE_SET_PTR(setMaintainPdFailHistory, 26)
PROP_BYTE_SET_PTR(setAutoDetectBackplaneDisabled, 30)
#undef PROP_BYTE_SET_PTR

#define PROP_BYTE_SET(name, off) \
    int AdapterDataOzm::name(uint8_t v) { return setPropByte(off, v); }
PROP_BYTE_SET(setClusterEnabled, 16)
PROP_BYTE_SET(setBatteryWarningDisabled, 20)
PROP_BYTE_SET(setEccBucketSize, 21)
PROP_BYTE_SET(setRestoreHotSpareOnInsertion, 24)
PROP_BYTE_SET(setAbortCcOnError, 28)
PROP_BYTE_SET(setDefaultSnapshotSpace, 31)
PROP_BYTE_SET(setAutoSnapshotSpace, 36)
PROP_BYTE_SET(setDefaultViewSpace, 37)
PROP_BYTE_SET(setDefaultLdPowerSavingPolicy, 40)
PROP_BYTE_SET(setPowerSavingDisabledInterval, 41)
PROP_BYTE_SET(setSpinUpEncDriveCount, 44)
PROP_BYTE_SET(setSpinUpEncDelay, 45)
#undef PROP_BYTE_SET

int AdapterDataOzm::setLoadBalanceMode(const int32_t* v) { return v ? setPropByte(29, (uint8_t)*v) : -1; }

#define PROP_U16_SET_PTR(name, off) \
    int AdapterDataOzm::name(const uint16_t* v) { return v ? setPropU16(off, *v) : -1; }
PROP_U16_SET_PTR(setPropertiesSequence, 0)
PROP_U16_SET_PTR(setPredictiveFailPollInterval, 2)
PROP_U16_SET_PTR(setInterruptThrottleCount, 4)
PROP_U16_SET_PTR(setInterruptThrottleTimeout, 6)
#undef PROP_U16_SET_PTR

#define PROP_U16_SET(name, off) \
    int AdapterDataOzm::name(uint16_t v) { return setPropU16(off, v); }
PROP_U16_SET(setEccBucketLeakRate, 22)
PROP_U16_SET(setSpinDownTime, 38)
PROP_U16_SET(setPowerSavingDisabledTime, 42)
#undef PROP_U16_SET

// Flag setters: bit 0 of the value goes into the flag's bit; the other bits of the byte stay.
#define PROP_BIT_SET_I32PTR(name, off, bit) \
    int AdapterDataOzm::name(const int32_t* v) { return v ? setPropBit(off, bit, (uint32_t)*v) : -1; }
PROP_BIT_SET_I32PTR(setCopybackDisabled, 32, 0)
PROP_BIT_SET_I32PTR(setSmartCopybackEnabled, 32, 1)
PROP_BIT_SET_I32PTR(setPrCorrectUnconfiguredAreas, 32, 2)
PROP_BIT_SET_I32PTR(setFdeOnlyEncryption, 32, 3)
PROP_BIT_SET_I32PTR(setSsdSmartCopybackEnabled, 32, 5)
PROP_BIT_SET_I32PTR(setJbodEnabled, 33, 5)
PROP_BIT_SET_I32PTR(setPropertyFlag14, 33, 6)
#undef PROP_BIT_SET_I32PTR

#define PROP_BIT_SET_U32(name, off, bit) \
    int AdapterDataOzm::name(uint32_t v) { return setPropBit(off, bit, v); }
PROP_BIT_SET_U32(setNcqDisabled, 32, 4)
PROP_BIT_SET_U32(setSpinDownUnconfiguredEnabled, 32, 7)
PROP_BIT_SET_U32(setAutoEnhancedImport, 33, 0)
PROP_BIT_SET_U32(setHotSpareSpinDownDisabled, 33, 4)
#undef PROP_BIT_SET_U32

#define PROP_BIT_SET_U8(name, off, bit) \
    int AdapterDataOzm::name(uint8_t v) { return setPropBit(off, bit, v); }
PROP_BIT_SET_U8(setSsdPatrolReadEnabled, 32, 6)
PROP_BIT_SET_U8(setOnlineControllerResetDisabled, 33, 2)
PROP_BIT_SET_U8(setBootWithPinnedCache, 33, 3)
PROP_BIT_SET_U8(setUseDiskActivityForLocate, 33, 7)
#undef PROP_BIT_SET_U8

#define PROP_BIT_SET_U8PTR(name, off, bit) \
    int AdapterDataOzm::name(const uint8_t* v) { return v ? setPropBit(off, bit, *v) : -1; }
PROP_BIT_SET_U8PTR(setPiEnabled, 34, 0)
PROP_BIT_SET_U8PTR(setPreventPiImport, 34, 1)
PROP_BIT_SET_U8PTR(setEmergencyGhspEnabled, 34, 2)
PROP_BIT_SET_U8PTR(setEmergencyUgSpareEnabled, 34, 3)
PROP_BIT_SET_U8PTR(setEmergencySmarterSpareEnabled, 34, 4)
PROP_BIT_SET_U8PTR(setForceSgpio, 34, 5)
#undef PROP_BIT_SET_U8PTR

int AdapterDataOzm::setPerfMode(uint8_t mode) {
    int st = loadProperties();
    if (st != 0) return st;
    properties[47] = (uint8_t)((properties[47] & ~3u) | (mode & 3u));
    propertiesDirty = 1;
    return 0;
}

int AdapterDataOzm::setPerfTunedMode(uint8_t index, uint8_t first, uint8_t second) {
    if (index >= 8) return -1;
    int st = loadProperties();
    if (st != 0) return st;
    properties[48 + 2 * index] = first;
    properties[49 + 2 * index] = second;
    propertiesDirty = 1;
    return 0;
}

int AdapterDataOzm::commitProperties() {
    if (!propertiesDirty) return 0;
    propertiesDirty = 0;
    if (!properties) return -1;
    return sendDcmd(controller_, OPC_PROPERTIES_SET, properties, CTRL_PROPERTIES_SIZE);
}

int AdapterDataOzm::getAlarmStatus(uint8_t* out) {
    uint8_t b = 0;
    int st = sendDcmd(controller_, OPC_ALARM_GET, &b, 1);
    if (st == 0x22) {
        *out = 3;
        return 0;
    }
    if (st != 0) return st;
    *out = b ? 1 : 0;
    return 0;
}

int AdapterDataOzm::setAlarm(uint8_t mode) {
    uint32_t opcode;
    switch (mode) {
    case 0: opcode = OPC_ALARM_DISABLE; break;
    case 1: opcode = OPC_ALARM_ENABLE; break;
    case 2: opcode = OPC_ALARM_SILENCE; break;
    default: return -1;
    }
    int st = sendDcmd(controller_, opcode, nullptr);
    if (st == 0 && mode <= 1 && properties) properties[18] = mode;
    return st;
}

int AdapterDataOzm::reservedPropertyGet1() { return loadProperties(); }
int AdapterDataOzm::reservedPropertyGet2() { return loadProperties(); }
int AdapterDataOzm::reservedPropertySet1() { return loadProperties(); }
int AdapterDataOzm::reservedPropertySet2() { return loadProperties(); }
int AdapterDataOzm::reservedPropertyGet3() { return loadProperties(); }
int AdapterDataOzm::reservedPropertyGet4() { return loadProperties(); }

int AdapterDataOzm::reservedPropertySet3() {
    int st = loadProperties();
    if (st == 0) propertiesDirty = 1;
    return st;
}

int AdapterDataOzm::reservedPropertySet4() {
    int st = loadProperties();
    if (st == 0) propertiesDirty = 1;
    return st;
}
