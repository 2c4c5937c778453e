// Controller properties (0x01020100 read, 0x01020200 write), alarm commands and the
// restore of factory properties (0x010D0000). The 64-byte record is built from the
// controller's "properties" object by the record's offsets, and a write stores every
// field back into that object. The record's sequence word (offset 0) guards against lost
// updates: a write must carry the current word, and every change of the record advances it.
#include <cstring>

#include "sim/RecordSequence.h"
#include "sim/CtrlProperties.h"
#include "sim/SimCore.h"
#include "sim/dcmd_ctrlinfo.h"
#include "sim/events.h"

namespace simctrl {

// Advances the record's sequence word after a change of the record.
void advanceSequence(sim::Json& props, uint16_t current) { props["sequence"] = static_cast<uint16_t>(current + 1); }

}  // namespace simctrl

namespace {

constexpr uint32_t kCtrlPropsRecordSize = simctrl::kPropertiesSize;

int getCtrlProperties(sim::Request& rq) {
    uint8_t rec[kCtrlPropsRecordSize];
    simctrl::encodeProperties(rq.controller().value("properties", sim::Json::object()), rec);
    rq.putBytes(0, rec, rq.length() < kCtrlPropsRecordSize ? rq.length() : kCtrlPropsRecordSize);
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

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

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
    if (changedRange(now, in, 38, 2) && (le16(in + 38) < 30 || le16(in + 38) > 1440))
        return sim::kStInvalidParameter;  // spin-down time, minutes
    if (changedRange(now, in, 42, 2) && le16(in + 42) >= 1440)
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

int setCtrlProperties(sim::Request& rq) {
    if (rq.length() < kCtrlPropsRecordSize) return sim::kStInvalidParameter;
    sim::Json& c = rq.controller();
    const sim::Json before = c.value("properties", sim::Json::object());
    uint8_t now[kCtrlPropsRecordSize];
    simctrl::encodeProperties(before, now);
    // A record built from an older read would put back fields changed since.
    if (le16(rq.data()) != le16(now)) return sim::kStSequenceMismatch;
    int st = checkProperties(c, now, rq.data());
    if (st != sim::kStOk) return st;
    sim::Json& props = c["properties"];
    simctrl::decodeProperties(rq.data(), props);
    for (const simctrl::PropertyChange& p : simctrl::changedProperties(before, props))
        sim::logEvent(rq.system(), c, sim::Event::kPropertyChanged, {},
                      {p.key, std::to_string(p.from), std::to_string(p.to)});
    if (changedRange(now, rq.data(), 48, 16))
        sim::logEvent(rq.system(), c, sim::Event::kPropertyBlockChanged, {}, {"perfTuning"});
    advanceSequence(props, le16(now));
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

SIM_DCMD(0x01020100, getCtrlProperties);
SIM_DCMD(0x01020200, setCtrlProperties);
SIM_DCMD(0x01030100, getAlarm);
SIM_DCMD(0x01030200, enableAlarm);
SIM_DCMD(0x01030300, disableAlarm);
SIM_DCMD(0x01030400, silenceAlarm);
SIM_DCMD(0x010D0000, restoreFactoryDefaults);
