// Controller properties (0x01020100 read, 0x01020200 write), alarm commands and the
// restore of factory properties (0x010D0000). The 64-byte record is built from the
// controller's "properties" object by the record's offsets, and a write stores every
// field back into that object. The record's sequence word (offset 0) guards against lost
// updates: a write must carry the current word, and every change of the record advances it.
#include <cstring>

#include "sim/RecordSequence.h"
#include "sim/SimCore.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/events.h"

namespace {

enum Kind : uint8_t { kU8, kU16, kBit, kBool, kNotBool };

struct Field {
    const char* key;
    uint16_t offset;
    Kind kind;
    uint8_t bit;
    int def;  // value of a missing key (for kBool / kNotBool: 1 = true)
};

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

constexpr uint32_t kRecordSize = 64;
constexpr unsigned kTuningPairs = 8;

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
    memset(out, 0, kRecordSize);
    for (const Field& f : kFields) {
        int v = fieldValue(props, f);
        switch (f.kind) {
        case kU8: out[f.offset] = static_cast<uint8_t>(v); break;
        case kU16:
            out[f.offset] = static_cast<uint8_t>(v);
            out[f.offset + 1] = static_cast<uint8_t>(v >> 8);
            break;
        case kBit:
            if (v & 1) out[f.offset] |= static_cast<uint8_t>(1u << f.bit);
            break;
        case kBool: out[f.offset] = v ? 1 : 0; break;
        case kNotBool: out[f.offset] = v ? 0 : 1; break;
        }
    }
    auto tuning = props.find("perfTuning");
    if (tuning != props.end() && tuning->is_array()) {
        for (unsigned i = 0; i < tuning->size() && i < 2 * kTuningPairs; ++i)
            out[48 + i] = static_cast<uint8_t>((*tuning)[i].get<int>());
    }
}

// Stores every field of a written record into the "properties" object.
void decodeProperties(const uint8_t* in, sim::Json& props) {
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
    sim::Json tuning = sim::Json::array();
    for (unsigned i = 0; i < 2 * kTuningPairs; ++i) tuning.push_back(in[48 + i]);
    props["perfTuning"] = tuning;
}

// Advances the record's sequence word after a change of the record.
void advanceSequence(sim::Json& props, uint16_t current) { props["sequence"] = static_cast<uint16_t>(current + 1); }

}  // namespace simctrl

namespace {

int getProperties(sim::Request& rq) {
    uint8_t rec[kRecordSize];
    simctrl::encodeProperties(rq.controller().value("properties", sim::Json::object()), rec);
    rq.putBytes(0, rec, rq.length() < kRecordSize ? rq.length() : kRecordSize);
    return sim::kStOk;
}

// Capability flags of the controller information that gate property changes, with
// the values the controller information reports for a missing key.
struct Gate {
    const char* key;
    bool def;
};
const Gate kSpinDown = {"spinDown", true};
const Gate kPowerSaving = {"powerSaving", true};
const Gate kPi = {"protectionInformation", false};
const Gate kEmergencySpares = {"emergencySpareInfo", true};
const Gate kPerfTuning = {"perfTuning", true};
const Gate kSsdPatrolRead = {"ssdPatrolReadSupported", true};

bool supported(const sim::Json& controller, const Gate& g) {
    return controller.value("info", sim::Json::object()).value(g.key, g.def);
}

// Changed bits of byte `off` under `mask`, or of the bytes [off, off + n).
bool changed(const uint8_t* now, const uint8_t* in, unsigned off, uint8_t mask) {
    return ((now[off] ^ in[off]) & mask) != 0;
}
bool changedRange(const uint8_t* now, const uint8_t* in, unsigned off, unsigned n) {
    return memcmp(now + off, in + off, n) != 0;
}

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

using simctrl::advanceSequence;

// Firmware checks of a properties write against the current record: values out of
// range are bad parameters; changing a feature the controller lacks is refused.
int checkProperties(const sim::Json& c, const uint8_t* now, const uint8_t* in) {
    for (unsigned off = 8; off <= 12; ++off)
        if (in[off] > 100) return sim::kStInvalidParameter;  // rates, percent
    if (in[17] > 2 || in[30] > 3) return sim::kStInvalidParameter;
    for (unsigned off : {31u, 36u, 37u})
        if (in[off] > 100) return sim::kStInvalidParameter;  // snapshot and view space, percent
    if ((in[47] & 3) > 1) return sim::kStInvalidParameter;   // performance modes 0 and 1
    if (changedRange(now, in, 38, 2) && (u16(in + 38) < 30 || u16(in + 38) > 1440))
        return sim::kStInvalidParameter;  // spin-down time, minutes
    if (changedRange(now, in, 42, 2) && u16(in + 42) >= 1440)
        return sim::kStInvalidParameter;  // start time, minutes after midnight

    if ((changed(now, in, 32, 0x80) || changed(now, in, 33, 0x10) || changedRange(now, in, 38, 2)) &&
        !supported(c, kSpinDown))
        return sim::kStInvalidCmd;
    if (changedRange(now, in, 40, 6) && !supported(c, kPowerSaving)) return sim::kStInvalidCmd;
    if (changedRange(now, in, 41, 3)) {
        // A schedule needs the manufacturing defaults' permission (bit 6 of byte 55).
        int options = c.value("manufacturing", sim::Json::object()).value("powerSavingOptions", 0);
        if (options == 0xFF || !(options & 0x40)) return sim::kStInvalidCmd;
    }
    if (changed(now, in, 34, 0x01) && !supported(c, kPi)) return sim::kStInvalidCmd;
    if (changed(now, in, 34, 0x1C) && !supported(c, kEmergencySpares)) return sim::kStInvalidCmd;
    if ((changed(now, in, 47, 0x03) || changedRange(now, in, 48, 16)) && !supported(c, kPerfTuning))
        return sim::kStInvalidCmd;
    if (changed(now, in, 32, 0x40) && !supported(c, kSsdPatrolRead)) return sim::kStInvalidCmd;
    // The controller has no cluster support (its information reports none): it may only be turned off.
    if (changed(now, in, 16, 0xFF) && in[16] != 0) return sim::kStInvalidCmd;
    // Settings of operations the controller may not carry out: the rates and the alarm.
    static const struct {
        unsigned offset;
        simctrl::Op op;
    } kOperationFields[] = {
        {8, simctrl::Op::kRebuildRate}, {9, simctrl::Op::kPatrolReadRate},   {10, simctrl::Op::kBgiRate},
        {11, simctrl::Op::kCcRate},     {12, simctrl::Op::kReconstructRate}, {18, simctrl::Op::kAlarmControl},
    };
    for (const auto& f : kOperationFields)
        if (changed(now, in, f.offset, 0xFF) && !simctrl::supports(c, f.op)) return simctrl::kStUnsupported;
    return sim::kStOk;
}

int setProperties(sim::Request& rq) {
    if (rq.length() < kRecordSize) return sim::kStInvalidParameter;
    sim::Json& c = rq.controller();
    const sim::Json before = c.value("properties", sim::Json::object());
    uint8_t now[kRecordSize];
    simctrl::encodeProperties(before, now);
    // A record built from an older read would put back fields changed since.
    if (u16(rq.data()) != u16(now)) return sim::kStSequenceMismatch;
    int st = checkProperties(c, now, rq.data());
    if (st != sim::kStOk) return st;
    sim::Json& props = c["properties"];
    simctrl::decodeProperties(rq.data(), props);
    for (const Field& f : kFields) {
        int old = fieldValue(before, f);
        int neu = fieldValue(props, f);
        if (f.kind == kBit) old &= 1;
        if (f.kind == kBool || f.kind == kNotBool) old = old != 0;
        if (old != neu)
            sim::logEvent(rq.system(), c, sim::Event::kPropertyChanged, {},
                          {f.key, std::to_string(old), std::to_string(neu)});
    }
    if (changedRange(now, rq.data(), 48, 16))
        sim::logEvent(rq.system(), c, sim::Event::kPropertyBlockChanged, {}, {"perfTuning"});
    advanceSequence(props, u16(now));
    rq.markDirty();
    return sim::kStOk;
}

// Status of the alarm commands when the controller has no alarm.
constexpr int kStAlarmMissing = 0x22;

// The refusal of an alarm command: alarm control not carried out, or no alarm.
int alarmRefusal(sim::Request& rq) {
    if (!simctrl::supports(rq.controller(), simctrl::Op::kAlarmControl)) return simctrl::kStUnsupported;
    return rq.controller().value("info", sim::Json::object()).value("alarmPresent", true) ? sim::kStOk
                                                                                          : kStAlarmMissing;
}

int getAlarm(sim::Request& rq) {
    if (int st = alarmRefusal(rq)) return st;
    const sim::Json props = rq.controller().value("properties", sim::Json::object());
    rq.put8(0, props.value("alarmEnabled", true) ? 1 : 0);
    return sim::kStOk;
}

// The alarm state is byte 18 of the properties record: a change advances its sequence word.
int setAlarmEnabled(sim::Request& rq, bool on) {
    if (int st = alarmRefusal(rq)) return st;
    sim::Json& props = rq.controller()["properties"];
    if (!props.is_object()) props = sim::Json::object();
    if (props.value("alarmEnabled", true) != on) {
        props["alarmEnabled"] = on;
        advanceSequence(props, props.value("sequence", 0));
    }
    rq.markDirty();
    return sim::kStOk;
}

int enableAlarm(sim::Request& rq) { return setAlarmEnabled(rq, true); }
int disableAlarm(sim::Request& rq) { return setAlarmEnabled(rq, false); }

int silenceAlarm(sim::Request& rq) {
    if (int st = alarmRefusal(rq)) return st;
    rq.controller()["alarmSilenced"] = true;
    rq.markDirty();
    return sim::kStOk;
}

// Factory properties: the controller's "factoryProperties" object, else every field's default.
int restoreFactoryDefaults(sim::Request& rq) {
    sim::Json& c = rq.controller();
    uint16_t sequence = c.value("properties", sim::Json::object()).value("sequence", 0);
    c["properties"] = c.value("factoryProperties", sim::Json::object());
    advanceSequence(c["properties"], sequence);
    sim::logEvent(rq.system(), c, sim::Event::kFactoryDefaults);
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x01020100, getProperties);
SIM_DCMD(0x01020200, setProperties);
SIM_DCMD(0x01030100, getAlarm);
SIM_DCMD(0x01030200, enableAlarm);
SIM_DCMD(0x01030300, disableAlarm);
SIM_DCMD(0x01030400, silenceAlarm);
SIM_DCMD(0x010D0000, restoreFactoryDefaults);
