// Controller properties record: getters and setters on the cached 64-byte copy, alarm commands.
#include "raid/AdapterDataOzm.h"
#include "ctrl/Dcmd.h"

// Each accessor names its field of ControllerProperties: offset and width come from the
// struct, a flag's bit from its mask there.
#define PROP_FIELD(field, width) \
    static_assert(sizeof(ControllerProperties::field) == (width), "width of ControllerProperties::" #field); \
    constexpr uint32_t off = offsetof(ControllerProperties, field)
// Declares off and bit as constants inside the accessor that uses it, so it can appear only once
// per function body. The one-bit check rejects a mask of zero or several bits at compile time; a
// mask of 0x10 gives bit 4. isOneBit and bitOf may follow below because the macro is expanded only
// later.
#define PROP_FLAG(field, mask) \
    PROP_FIELD(field, 1); \
    static_assert(isOneBit(ControllerProperties::mask), "ControllerProperties::" #mask " is one bit"); \
    constexpr int bit = bitOf(ControllerProperties::mask)

namespace {
// Subtracting 1 turns the lowest set bit off and the bits under it on, so the AND is zero when
// just one bit was set: 0x10 & 0x0F is 0, while 0x18 & 0x17 leaves 0x10. Zero is excluded on its
// own because it would pass this test, and bitOf would find no set bit to stop at.
constexpr bool isOneBit(uint8_t mask) { return mask != 0 && (mask & (mask - 1)) == 0; }
// The index of the lowest set bit of a mask.
constexpr int bitOf(uint8_t mask) { return (mask & 1u) ? 0 : 1 + bitOf(static_cast<uint8_t>(mask >> 1)); }
}  // namespace

// Byte fields.
#define PROP_BYTE_GET(name, field) \
    int AdapterDataOzm::name(uint8_t* out) { \
        PROP_FIELD(field, 1); \
        return propByte(off, out); \
    }
// These hand out the byte as stored, with no conversion to 0 or 1. getAutoDetectBackplaneDisabled
// likewise returns autoDetectBackplane uninverted, and its setter writes it the same way. The
// width check stops compilation if a listed field is not exactly one byte.
PROP_BYTE_GET(getRebuildRate, rebuildRate)
PROP_BYTE_GET(getPatrolReadRate, patrolReadRate)
PROP_BYTE_GET(getBgiRate, bgiRate)
PROP_BYTE_GET(getCcRate, ccRate)
PROP_BYTE_GET(getReconstructionRate, reconstructionRate)
PROP_BYTE_GET(getCacheFlushInterval, cacheFlushInterval)
PROP_BYTE_GET(getSpinupDriveCount, spinupDriveCount)
PROP_BYTE_GET(getSpinupDelay, spinupDelay)
PROP_BYTE_GET(getCoercionMode, coercionMode)
PROP_BYTE_GET(getAutoRebuildDisabled, autoRebuildDisabled)
PROP_BYTE_GET(getBatteryWarningDisabled, batteryWarningDisabled)
PROP_BYTE_GET(getEccBucketSize, eccBucketSize)
PROP_BYTE_GET(getRestoreHotSpareOnInsertion, restoreHotSpareOnInsertion)
PROP_BYTE_GET(getExposeEnclosureDevices, exposeEnclosureDevices)
PROP_BYTE_GET(getMaintainPdFailHistory, maintainPdFailHistory)
PROP_BYTE_GET(getAbortCcOnError, abortCcOnError)
PROP_BYTE_GET(getAutoDetectBackplaneDisabled, autoDetectBackplane)
PROP_BYTE_GET(getDefaultSnapshotSpace, defaultSnapshotSpace)
PROP_BYTE_GET(getAutoSnapshotSpace, autoSnapshotSpace)
PROP_BYTE_GET(getDefaultViewSpace, defaultViewSpace)
PROP_BYTE_GET(getDefaultLdPowerSavingPolicy, defaultLdPowerSavingPolicy)
PROP_BYTE_GET(getPowerSavingDisabledInterval, powerSavingDisabledInterval)
PROP_BYTE_GET(getSpinUpEncDriveCount, spinUpEncDriveCount)
PROP_BYTE_GET(getSpinUpEncDelay, spinUpEncDelay)
#undef PROP_BYTE_GET

int AdapterDataOzm::getClusterEnabled(uint8_t* out) {
    // Unlike the plain byte getters, any non-zero value is reported as 1. The local keeps the
    // caller's output unchanged when the read fails.
    PROP_FIELD(clusterEnable, 1);
    uint8_t v = 0;
    int st = propByte(off, &v);
    if (st == 0) *out = v ? 1 : 0;
    return st;
}

// The field is one byte but the caller's variable has four, so the value goes through a local and
// the assignment fills all four. It is widened unsigned: a stored 255 is returned as 255, not -1.
int AdapterDataOzm::getLoadBalanceMode(int32_t* out) {
    PROP_FIELD(loadBalanceMode, 1);
    uint8_t v = 0;
    int st = propByte(off, &v);
    if (st == 0) *out = v;
    return st;
}

// 16-bit fields.
#define PROP_U16_GET(name, field) \
    int AdapterDataOzm::name(uint16_t* out) { \
        PROP_FIELD(field, 2); \
        return propU16(off, out); \
    }
PROP_U16_GET(getPropertiesSequence, sequence)
PROP_U16_GET(getPredictiveFailPollInterval, predictiveFailPollInterval)
PROP_U16_GET(getInterruptThrottleCount, interruptThrottleCount)
PROP_U16_GET(getInterruptThrottleTimeout, interruptThrottleTimeout)
PROP_U16_GET(getEccBucketLeakRate, eccBucketLeakRate)
PROP_U16_GET(getSpinDownTime, spinDownTime)
PROP_U16_GET(getPowerSavingDisabledTime, powerSavingDisabledTime)
#undef PROP_U16_GET

// Flags answered as a 32-bit 0 or 1.
#define PROP_BIT32_GET(name, field, mask) \
    int AdapterDataOzm::name(int32_t* out) { \
        PROP_FLAG(field, mask); \
        return propBit32(off, bit, out); \
    }
PROP_BIT32_GET(getCopybackDisabled, flags32, COPYBACK_DISABLED)
PROP_BIT32_GET(getSmartCopybackEnabled, flags32, SMART_COPYBACK)
PROP_BIT32_GET(getPrCorrectUnconfiguredAreas, flags32, PR_CORRECT_UNCONFIGURED)
PROP_BIT32_GET(getFdeOnlyEncryption, flags32, FDE_ONLY)
PROP_BIT32_GET(getNcqDisabled, flags32, NCQ_DISABLED)
PROP_BIT32_GET(getSsdSmartCopybackEnabled, flags32, SSD_SMART_COPYBACK)
PROP_BIT32_GET(getSpinDownUnconfiguredEnabled, flags32, SPIN_DOWN_UNCONFIGURED)
PROP_BIT32_GET(getAutoEnhancedImport, flags33, AUTO_ENHANCED_IMPORT)
PROP_BIT32_GET(getHotSpareSpinDownDisabled, flags33, HOT_SPARE_SPIN_DOWN_DISABLED)
PROP_BIT32_GET(getJbodEnabled, flags33, JBOD)
PROP_BIT32_GET(getPropertyFlag14, flags33, FLAG_14)
#undef PROP_BIT32_GET

// Flags answered as an 8-bit 0 or 1.
#define PROP_BIT_GET(name, field, mask) \
    int AdapterDataOzm::name(uint8_t* out) { \
        PROP_FLAG(field, mask); \
        return propBit(off, bit, out); \
    }
PROP_BIT_GET(getSsdPatrolReadEnabled, flags32, SSD_PATROL_READ)
PROP_BIT_GET(getOnlineControllerResetDisabled, flags33, ONLINE_RESET_DISABLED)
PROP_BIT_GET(getBootWithPinnedCache, flags33, BOOT_WITH_PINNED_CACHE)
PROP_BIT_GET(getUseDiskActivityForLocate, flags33, DISK_ACTIVITY_FOR_LOCATE)
PROP_BIT_GET(getPiEnabled, flags34, PI)
PROP_BIT_GET(getPreventPiImport, flags34, PREVENT_PI_IMPORT)
PROP_BIT_GET(getEmergencyGhspEnabled, flags34, EMERGENCY_GHSP)
PROP_BIT_GET(getEmergencyUgSpareEnabled, flags34, EMERGENCY_UG_SPARE)
PROP_BIT_GET(getEmergencySmarterSpareEnabled, flags34, EMERGENCY_SMARTER_SPARE)
PROP_BIT_GET(getForceSgpio, flags34, FORCE_SGPIO)
#undef PROP_BIT_GET

// Setters of byte fields, value by pointer or by value.
#define PROP_BYTE_SET_PTR(name, field) \
    int AdapterDataOzm::name(const uint8_t* v) { \
        PROP_FIELD(field, 1); \
        return v ? setPropByte(off, *v) : -1; \
    }
PROP_BYTE_SET_PTR(setRebuildRate, rebuildRate)
PROP_BYTE_SET_PTR(setPatrolReadRate, patrolReadRate)
PROP_BYTE_SET_PTR(setBgiRate, bgiRate)
PROP_BYTE_SET_PTR(setCcRate, ccRate)
PROP_BYTE_SET_PTR(setReconstructionRate, reconstructionRate)
PROP_BYTE_SET_PTR(setCacheFlushInterval, cacheFlushInterval)
PROP_BYTE_SET_PTR(setSpinupDriveCount, spinupDriveCount)
PROP_BYTE_SET_PTR(setSpinupDelay, spinupDelay)
PROP_BYTE_SET_PTR(setCoercionMode, coercionMode)
PROP_BYTE_SET_PTR(setAutoRebuildDisabled, autoRebuildDisabled)
PROP_BYTE_SET_PTR(setExposeEnclosureDevices, exposeEnclosureDevices)
PROP_BYTE_SET_PTR(setMaintainPdFailHistory, maintainPdFailHistory)
PROP_BYTE_SET_PTR(setAutoDetectBackplaneDisabled, autoDetectBackplane)
#undef PROP_BYTE_SET_PTR

#define PROP_BYTE_SET(name, field) \
    int AdapterDataOzm::name(uint8_t v) { \
        PROP_FIELD(field, 1); \
        return setPropByte(off, v); \
    }
PROP_BYTE_SET(setClusterEnabled, clusterEnable)
PROP_BYTE_SET(setBatteryWarningDisabled, batteryWarningDisabled)
PROP_BYTE_SET(setEccBucketSize, eccBucketSize)
PROP_BYTE_SET(setRestoreHotSpareOnInsertion, restoreHotSpareOnInsertion)
PROP_BYTE_SET(setAbortCcOnError, abortCcOnError)
PROP_BYTE_SET(setDefaultSnapshotSpace, defaultSnapshotSpace)
PROP_BYTE_SET(setAutoSnapshotSpace, autoSnapshotSpace)
PROP_BYTE_SET(setDefaultViewSpace, defaultViewSpace)
PROP_BYTE_SET(setDefaultLdPowerSavingPolicy, defaultLdPowerSavingPolicy)
PROP_BYTE_SET(setPowerSavingDisabledInterval, powerSavingDisabledInterval)
PROP_BYTE_SET(setSpinUpEncDriveCount, spinUpEncDriveCount)
PROP_BYTE_SET(setSpinUpEncDelay, spinUpEncDelay)
#undef PROP_BYTE_SET

int AdapterDataOzm::setLoadBalanceMode(const int32_t* v) {
    // The field has one byte, so the value is narrowed to its low eight bits and has to lie
    // between 0 and 255 for getLoadBalanceMode to read it back unchanged. A null pointer returns
    // -1 before the record is touched.
    PROP_FIELD(loadBalanceMode, 1);
    return v ? setPropByte(off, (uint8_t)*v) : -1;
}

// The pointer is tested before it is read, so null gives -1 and leaves the record alone. The other
// 16-bit setters take the value itself and need no such test.
#define PROP_U16_SET_PTR(name, field) \
    int AdapterDataOzm::name(const uint16_t* v) { \
        PROP_FIELD(field, 2); \
        return v ? setPropU16(off, *v) : -1; \
    }
PROP_U16_SET_PTR(setPropertiesSequence, sequence)
PROP_U16_SET_PTR(setPredictiveFailPollInterval, predictiveFailPollInterval)
PROP_U16_SET_PTR(setInterruptThrottleCount, interruptThrottleCount)
PROP_U16_SET_PTR(setInterruptThrottleTimeout, interruptThrottleTimeout)
#undef PROP_U16_SET_PTR

#define PROP_U16_SET(name, field) \
    int AdapterDataOzm::name(uint16_t v) { \
        PROP_FIELD(field, 2); \
        return setPropU16(off, v); \
    }
PROP_U16_SET(setEccBucketLeakRate, eccBucketLeakRate)
PROP_U16_SET(setSpinDownTime, spinDownTime)
PROP_U16_SET(setPowerSavingDisabledTime, powerSavingDisabledTime)
#undef PROP_U16_SET

// Flag setters: bit 0 of the value goes into the flag's bit; the other bits of the byte stay.
#define PROP_BIT_SET_I32PTR(name, field, mask) \
    int AdapterDataOzm::name(const int32_t* v) { \
        PROP_FLAG(field, mask); \
        return v ? setPropBit(off, bit, (uint32_t)*v) : -1; \
    }
PROP_BIT_SET_I32PTR(setCopybackDisabled, flags32, COPYBACK_DISABLED)
PROP_BIT_SET_I32PTR(setSmartCopybackEnabled, flags32, SMART_COPYBACK)
PROP_BIT_SET_I32PTR(setPrCorrectUnconfiguredAreas, flags32, PR_CORRECT_UNCONFIGURED)
PROP_BIT_SET_I32PTR(setFdeOnlyEncryption, flags32, FDE_ONLY)
PROP_BIT_SET_I32PTR(setSsdSmartCopybackEnabled, flags32, SSD_SMART_COPYBACK)
PROP_BIT_SET_I32PTR(setJbodEnabled, flags33, JBOD)
PROP_BIT_SET_I32PTR(setPropertyFlag14, flags33, FLAG_14)
#undef PROP_BIT_SET_I32PTR

#define PROP_BIT_SET_U32(name, field, mask) \
    int AdapterDataOzm::name(uint32_t v) { \
        PROP_FLAG(field, mask); \
        return setPropBit(off, bit, v); \
    }
PROP_BIT_SET_U32(setNcqDisabled, flags32, NCQ_DISABLED)
PROP_BIT_SET_U32(setSpinDownUnconfiguredEnabled, flags32, SPIN_DOWN_UNCONFIGURED)
PROP_BIT_SET_U32(setAutoEnhancedImport, flags33, AUTO_ENHANCED_IMPORT)
PROP_BIT_SET_U32(setHotSpareSpinDownDisabled, flags33, HOT_SPARE_SPIN_DOWN_DISABLED)
#undef PROP_BIT_SET_U32

#define PROP_BIT_SET_U8(name, field, mask) \
    int AdapterDataOzm::name(uint8_t v) { \
        PROP_FLAG(field, mask); \
        return setPropBit(off, bit, v); \
    }
PROP_BIT_SET_U8(setSsdPatrolReadEnabled, flags32, SSD_PATROL_READ)
PROP_BIT_SET_U8(setOnlineControllerResetDisabled, flags33, ONLINE_RESET_DISABLED)
PROP_BIT_SET_U8(setBootWithPinnedCache, flags33, BOOT_WITH_PINNED_CACHE)
PROP_BIT_SET_U8(setUseDiskActivityForLocate, flags33, DISK_ACTIVITY_FOR_LOCATE)
#undef PROP_BIT_SET_U8

#define PROP_BIT_SET_U8PTR(name, field, mask) \
    int AdapterDataOzm::name(const uint8_t* v) { \
        PROP_FLAG(field, mask); \
        return v ? setPropBit(off, bit, *v) : -1; \
    }
PROP_BIT_SET_U8PTR(setPiEnabled, flags34, PI)
PROP_BIT_SET_U8PTR(setPreventPiImport, flags34, PREVENT_PI_IMPORT)
PROP_BIT_SET_U8PTR(setEmergencyGhspEnabled, flags34, EMERGENCY_GHSP)
PROP_BIT_SET_U8PTR(setEmergencyUgSpareEnabled, flags34, EMERGENCY_UG_SPARE)
PROP_BIT_SET_U8PTR(setEmergencySmarterSpareEnabled, flags34, EMERGENCY_SMARTER_SPARE)
PROP_BIT_SET_U8PTR(setForceSgpio, flags34, FORCE_SGPIO)
#undef PROP_BIT_SET_U8PTR

int AdapterDataOzm::setPerfMode(uint8_t mode) {
    // The record has to be in memory before the edit, because properties is written directly here
    // rather than through a setProp helper.
    int st = loadProperties();
    if (st != 0) return st;
    PROP_FIELD(perfMode, 1);
    const unsigned mask = ControllerProperties::PERF_MODE_MASK;
    // Replaces the bits under the mask and keeps the rest of the byte. With a mask of 3, a stored
    // 0xA5 and mode 2 give 0xA4 | 2 = 0xA6. Mode bits outside the mask are dropped, not refused.
    properties[off] = (uint8_t)((properties[off] & ~mask) | (mode & mask));
    // Without this mark commitProperties would return 0 and the change would stay in the cached
    // copy.
    propertiesDirty = 1;
    return 0;
}

int AdapterDataOzm::setPerfTunedMode(uint8_t index, uint8_t first, uint8_t second) {
    PROP_FIELD(perfTuning, 16);
    // The entry count is taken from the struct: two-byte entries in 16 bytes give 8 modes, the
    // same limit getPerfTunedMode checks.
    const uint32_t modes = sizeof(ControllerProperties::perfTuning) / sizeof(ControllerProperties::perfTuning[0]);
    if (index >= modes) return -1;
    int st = loadProperties();
    if (st != 0) return st;
    // Byte address of the pair: with two-byte entries, index 3 lies 6 bytes after the start of
    // perfTuning. The bound check above keeps both writes inside the array.
    uint8_t* entry = properties + off + sizeof(ControllerProperties::perfTuning[0]) * index;
    entry[0] = first;
    entry[1] = second;
    propertiesDirty = 1;
    return 0;
}

// Sends the whole record in one command, so several setters can be called first and committed
// together. Nothing is sent, and 0 is returned, when no change is marked.
int AdapterDataOzm::commitProperties() {
    if (!propertiesDirty) return 0;
    propertiesDirty = 0;
    if (!properties) return -1;
    return sendDcmd(controller_, OPC_PROPERTIES_SET, properties, CTRL_PROPERTIES_SIZE);
}

int AdapterDataOzm::getAlarmStatus(uint8_t* out) {
    uint8_t b = 0;
    int st = sendDcmd(controller_, OPC_ALARM_GET, &b, 1);
    // This one status is an answer rather than a failure: the caller gets success with 3, distinct
    // from the 0 and 1 used when the alarm state was read. Any other non-zero status is returned
    // as it is.
    if (st == 0x22) {
        *out = 3;
        return 0;
    }
    if (st != 0) return st;
    *out = b ? 1 : 0;
    return 0;
}

// Goes out at once as its own command and does not wait for commitProperties. A mode other than 0,
// 1 or 2 is refused before anything is sent.
int AdapterDataOzm::setAlarm(uint8_t mode) {
    uint32_t opcode;
    switch (mode) {
    case 0: opcode = OPC_ALARM_DISABLE; break;
    case 1: opcode = OPC_ALARM_ENABLE; break;
    case 2: opcode = OPC_ALARM_SILENCE; break;
    default: return -1;
    }
    int st = sendDcmd(controller_, opcode, nullptr);
    // Keeps the cached record in step with the controller; otherwise a later commitProperties,
    // which sends all fields, would bring back the old alarm setting. Silencing (2) is not an on
    // or off state and is not stored. With no record loaded there is nothing to update.
    if (st == 0 && mode <= 1 && properties) properties[offsetof(ControllerProperties, alarmEnable)] = mode;
    return st;
}

// Carries no value: the load status is the whole result, as for the five functions after it.
int AdapterDataOzm::reservedPropertyGet1() { return loadProperties(); }
int AdapterDataOzm::reservedPropertyGet2() { return loadProperties(); }
// Changes no field and sets no mark, so it does not cause a commit; the same goes for
// reservedPropertySet2.
int AdapterDataOzm::reservedPropertySet1() { return loadProperties(); }
int AdapterDataOzm::reservedPropertySet2() { return loadProperties(); }
int AdapterDataOzm::reservedPropertyGet3() { return loadProperties(); }
int AdapterDataOzm::reservedPropertyGet4() { return loadProperties(); }

// Edits no field, yet marks the record, so the next commitProperties sends it as it is cached. The
// mark is set only after a good load, so a failed one does not cause a send.
int AdapterDataOzm::reservedPropertySet3() {
    int st = loadProperties();
    if (st == 0) propertiesDirty = 1;
    return st;
}

// Behaves exactly like reservedPropertySet3.
int AdapterDataOzm::reservedPropertySet4() {
    int st = loadProperties();
    if (st == 0) propertiesDirty = 1;
    return st;
}

#undef PROP_FIELD
#undef PROP_FLAG
