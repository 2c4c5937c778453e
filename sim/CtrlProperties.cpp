// The controller properties record (sim/CtrlProperties.h).
#include "sim/CtrlProperties.h"

#include <cstring>
#include <vector>

namespace {

// Converts the controller's "properties" object to its 64-byte record and back, and compares two
// such objects. One table drives encoding, decoding and comparison, so a row added there reaches
// them all; its kind decides how the value sits in the record. A key missing from the object
// counts as its table default. The "perfTuning" bytes lie outside the table, so the comparison
// does not see them. A second table gives the byte fields of the manufacturing defaults, which are
// looked up by name.
enum Kind : uint8_t { kU8, kU16, kBit, kBool, kNotBool };

// The offset is a byte position in the record, and `bit` counts from the lowest bit and matters to
// kBit rows alone.
struct Field {
    const char* key;
    uint16_t offset;
    Kind kind;
    uint8_t bit;
    int def;  // value of a missing key (for kBool / kNotBool: 1 = true)
};

// Several kBit rows share a byte, so their offset and bit together must be unique. With an empty
// object byte 32 encodes as 0x04, because prCorrectUnconfiguredAreas (bit 2) is the one row there
// with default 1.
const Field kFields[] = {
    {"sequence", 0, kU16, 0, 0},
    {"predictiveFailPollInterval", 2, kU16, 0, 300},
    {"interruptThrottleCount", 4, kU16, 0, 16},
    {"interruptThrottleTimeout", 6, kU16, 0, 50},
    {"rebuildRate", 8, kU8, 0, 30},
    {"patrolReadRate", 9, kU8, 0, 30},
    {"bgiRate", 10, kU8, 0, 30},
    {"ccRate", 11, kU8, 0, 30},
    {"reconRate", 12, kU8, 0, 30},
    {"cacheFlushInterval", 13, kU8, 0, 4},
    {"spinupDriveCount", 14, kU8, 0, 4},
    {"spinupDelay", 15, kU8, 0, 6},
    {"cluster", 16, kU8, 0, 0},
    {"coercionMode", 17, kU8, 0, 1},
    {"alarmEnabled", 18, kBool, 0, 1},
    {"autoRebuild", 19, kNotBool, 0, 1},
    {"batteryWarningDisabled", 20, kU8, 0, 0},
    {"eccBucketSize", 21, kU8, 0, 15},
    {"eccBucketLeakRate", 22, kU16, 0, 1440},
    {"restoreHotSpareOnInsertion", 24, kU8, 0, 0},
    {"exposeEnclosureDevices", 25, kU8, 0, 1},
    {"maintainPdFailHistory", 26, kU8, 0, 1},
    {"abortCcOnError", 28, kU8, 0, 0},
    {"loadBalanceMode", 29, kU8, 0, 0},
    {"autoDetectBackplaneDisabled", 30, kU8, 0, 0},
    {"defaultSnapshotSpace", 31, kU8, 0, 0},
    {"copybackDisabled", 32, kBit, 0, 0},
    {"smartCopyback", 32, kBit, 1, 0},
    {"prCorrectUnconfiguredAreas", 32, kBit, 2, 1},
    {"fdeOnlyEncryption", 32, kBit, 3, 0},
    {"ncqDisabled", 32, kBit, 4, 0},
    {"ssdSmartCopyback", 32, kBit, 5, 0},
    {"ssdPatrolRead", 32, kBit, 6, 0},
    {"spinDownUnconfigured", 32, kBit, 7, 0},
    {"autoEnhancedImport", 33, kBit, 0, 0},
    {"onlineControllerResetDisabled", 33, kBit, 2, 0},
    {"bootWithPinnedCache", 33, kBit, 3, 0},
    {"hotSpareSpinDownDisabled", 33, kBit, 4, 0},
    {"jbodEnabled", 33, kBit, 5, 0},
    {"propertyFlag14", 33, kBit, 6, 0},
    {"useDiskActivityForLocate", 33, kBit, 7, 0},
    {"piEnabled", 34, kBit, 0, 0},
    {"preventPiImport", 34, kBit, 1, 0},
    {"emergencyGhsp", 34, kBit, 2, 0},
    {"emergencyUgSpare", 34, kBit, 3, 0},
    {"emergencySmarterSpare", 34, kBit, 4, 0},
    {"forceSgpio", 34, kBit, 5, 0},
    {"autoSnapshotSpace", 36, kU8, 0, 0},
    {"defaultViewSpace", 37, kU8, 0, 0},
    {"spinDownTime", 38, kU16, 0, 30},
    {"defaultLdPowerSavingPolicy", 40, kU8, 0, 0},
    {"powerSavingDisabledInterval", 41, kU8, 0, 0},
    {"powerSavingDisabledTime", 42, kU16, 0, 0},
    {"spinUpEncDriveCount", 44, kU8, 0, 0},
    {"spinUpEncDelay", 45, kU8, 0, 0},
    {"perfModeByte", 47, kU8, 0, 0},
};

constexpr uint32_t kPropertiesRecordSize = simctrl::kPropertiesSize;
// Two bytes a pair: the eight pairs fill bytes 48 to 63, up to the end of the record.
constexpr unsigned kTuningPairs = 8;

// A flag may be stored as a JSON boolean or as a number, and both are read. A value of another
// type, such as a string or null, counts as missing and gives the default.
int fieldValue(const sim::Json& props, const Field& f) {
    auto it = props.find(f.key);
    if (it == props.end()) return f.def;
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_number()) return it->get<int>();
    return f.def;
}

}  // namespace

namespace simctrl {

// The 64-byte controller properties record of a controller's "properties" object.
void encodeProperties(const sim::Json& props, uint8_t* out) {
    // The clearing must come first: kBit rows only set bits, and bytes without a row, such as 27,
    // have to go out as 0.
    memset(out, 0, kPropertiesRecordSize);
    for (const Field& f : kFields) {
        int v = fieldValue(props, f);
        switch (f.kind) {
        case kU8: out[f.offset] = static_cast<uint8_t>(v); break;
        case kU16:
            // Low byte first: the default 300 (0x012C) at offset 2 becomes 2C, 01.
            out[f.offset] = static_cast<uint8_t>(v);
            out[f.offset + 1] = static_cast<uint8_t>(v >> 8);
            break;
        case kBit:
            if (v & 1) out[f.offset] |= static_cast<uint8_t>(1u << f.bit);
            break;
        case kBool: out[f.offset] = v ? 1 : 0; break;
        // The record's byte has the opposite sense of the key: autoRebuild true, also its default,
        // is written as 0.
        case kNotBool: out[f.offset] = v ? 0 : 1; break;
        }
    }
    auto tuning = props.find("perfTuning");
    if (tuning != props.end() && tuning->is_array()) {
        // Entries past the sixteenth are ignored, as they would land beyond the record; a shorter
        // array leaves the remaining bytes 0.
        for (unsigned i = 0; i < tuning->size() && i < 2 * kTuningPairs; ++i)
            out[48 + i] = static_cast<uint8_t>((*tuning)[i].get<int>());
    }
}

// Stores every field of a written record into the "properties" object.
void decodeProperties(const uint8_t* in, sim::Json& props) {
    // Anything but an object is replaced. In an existing object, keys that have no row in the
    // table keep their values.
    if (!props.is_object()) props = sim::Json::object();
    for (const Field& f : kFields) {
        switch (f.kind) {
        case kU8: props[f.key] = in[f.offset]; break;
        case kU16: props[f.key] = in[f.offset] | (in[f.offset + 1] << 8); break;
        case kBit: props[f.key] = (in[f.offset] >> f.bit) & 1; break;
        case kBool: props[f.key] = in[f.offset] != 0; break;
        case kNotBool: props[f.key] = in[f.offset] == 0; break;
        }
    }
    // The array is rebuilt whole, so it has sixteen entries afterwards even if a shorter one was
    // stored before.
    sim::Json tuning = sim::Json::array();
    for (unsigned i = 0; i < 2 * kTuningPairs; ++i) tuning.push_back(in[48 + i]);
    props["perfTuning"] = tuning;
}

std::vector<PropertyChange> changedProperties(const sim::Json& before, const sim::Json& after) {
    std::vector<PropertyChange> out;
    for (const Field& f : kFields) {
        // A missing key compares as its default, so writing 30 to a rebuildRate that was never set
        // is no change.
        int old = fieldValue(before, f);
        int neu = fieldValue(after, f);
        // The old value may be stored loosely, so it is brought to the 0 or 1 that
        // decodeProperties stores: a flag kept as 5 equals a written true. The new value is used
        // as it comes.
        if (f.kind == kBit) old &= 1;
        if (f.kind == kBool || f.kind == kNotBool) old = old != 0;
        if (old != neu) out.push_back(PropertyChange{f.key, old, neu});
    }
    return out;
}

// The extern declaration in the header gives this table external linkage; without it a constexpr
// array would be private to this source.
constexpr MfcField kMfcFields[kMfcFieldCount] = {
    {"phyPolarity", 8, 0},
    {"backGroundRate", 9, 30},
    {"flushTime", 11, 4},
    {"smartMode", 16, 0},
    {"alarmDisable", 17, 0},
    {"coercion", 18, 1},
    {"zcrConfig", 19, 0},
    {"dirtyLedShowsDriveActivity", 20, 0},
    {"biosContinueOnError", 21, 1},
    {"spindownMode", 22, 0},
    {"allowedDeviceTypes", 23, 0},
    {"allowMixInEnclosure", 24, 1},
    {"allowMixInLD", 25, 0},
    {"allowSataInCluster", 26, 0},
    {"maxChainedEnclosures", 27, 8},
    {"disableCtrlR", 28, 0},
    {"enableDovbios", 29, 1},
    {"phyPolaritySplit", 30, 0},
    {"directPdMapping", 31, 0},
    {"biosEnumerateLds", 32, 1},
    {"restoreHotSpareOnInsertion", 33, 0},
    {"exposeEnclosureDevices", 34, 1},
    {"maintainPdFailHistory", 35, 1},
    {"disablePuncturing", 36, 0},
    {"zeroBasedEnclEnumeration", 37, 0},
    {"disableBootCLI", 38, 0},
    {"quadPortConnectorMap", 39, 0},
    {"driveActivityLed", 40, 0},
    {"disableAutoDetectBackplane", 41, 0},
    {"useFdeOnly", 42, 0},
    {"enableLedHeaders", 43, 0},
    {"allowSSDMixInLD", 44, 0},
    {"allowMixSSDHDDInLD", 45, 0},
    {"delayPOST", 46, 0},
    {"enableCrashDump", 47, 0},
    {"enableLDBBM", 48, 1},
    {"failPdOnSMARTer", 52, 0},
    {"nonRevertibleSpares", 53, 0},
    {"disableOnlineCtrlReset", 54, 0},
    {"snapVDSpace", 58, 0},
    {"autoSnapVDSpace", 59, 0},
    {"viewSpace", 60, 0},
    {"layoutLevel", 62, 0},
    {"EnableJBOD", 63, 0},
    {"flags65", 65, 0},
    {"detectCMETimer", 68, 0},
};
// With too few rows the last entries would be zero-filled, and mfgByte would pass their null names
// to strcmp. Too many rows already fail to compile.
static_assert(kMfcFields[kMfcFieldCount - 1].name != nullptr, "kMfcFieldCount counts kMfcFields");

unsigned mfgByte(const sim::Json& controller, const char* name) {
    const sim::Json m = controller.value("manufacturing", sim::Json::object());
    for (const MfcField& f : kMfcFields)
        if (strcmp(f.name, name) == 0) return m.value(name, f.def);
    // A name without a row has no default to fall back on, so it gives its stored value or 0.
    return m.value(name, 0u);
}

}  // namespace simctrl
