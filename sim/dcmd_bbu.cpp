// Battery records and operations: status (0x05010000), capacity (0x05020000), design
// (0x05030000), learn (0x05040000), properties read and write (0x05050100, 0x05050200),
// manufacturing sleep and seal (0x05060100, 0x05060200), modes (0x05070100), the
// gas-gauge EEPROM read (0x010EE100) and the controller's firmware time (0x01080201).
//
// The controller's "battery" object (absent or "present": false = no battery; then the
// status read answers type 0, or the status in "absentStatus" when one is set, as
// controllers that refuse it with 0x22 do):
//   "typeCode" (1..7; 6 is the capacitor module), "typeDetail",
//   "voltageMv", "currentMa", "temperatureC", "fwStatus" (status bits; the learn-active
//   and discharging bits are added while a learn cycle runs), "chargeTimeHours",
//   gas-gauge packs: "gasGaugeStatus", "chargePercent", "chargerState", "chargerControl",
//     "chargingCurrentMa", "absoluteChargePercent", "maxErrorPercent";
//   type 2: "chargerStatus", "remainingMah", "fullCapacityMah", "sohGood";
//   type 6: "packEnergyJ", "capacitance", "reserveSpace";
//   capacity: "runTimeToEmptyMin", "averageTimeToEmptyMin", "averageTimeToFullMin"
//     (65535 = not (dis)charging), "cycleCount", "capacityAlarmMah", "timeAlarmMin";
//   design: "manufactureDate" ("YYYY/MM/DD"), "designCapacity", "designVoltageMv",
//     "specificationInfo", "serial", "packConfiguration", "manufacturer", "deviceName",
//     "chemistry", "modeSupported", "transparentLearn", "moduleVersion", "appData";
//   properties: "learnPeriodSec", "nextLearnFwTime" (firmware seconds; "nextLearnTime",
//     virtual clock seconds, in a state stands in its place until the schedule moves),
//     "learnDelayHours", "autoLearnMode", "bbuMode";
//   "modes": [ { "id", "retentionHours", "serviceLifeYears", "temperatureC",
//                "transparentLearn" } ] (absent: the pack reports no mode information),
//   "eeprom": [ byte, ... ], "learnDurationSec", "sleeping", "sealed".
// A learn cycle is a background operation of kind "learn" that ends with the clock. With
// the automatic learn mode on (0) one starts by itself "learnDelayHours" after its
// scheduled time, which then moves on by "learnPeriodSec"; a scheduled
// learn the pack cannot take (one runs already, or it sleeps, is sealed or must be
// replaced) is skipped. A pack that must be replaced takes no learn cycle at all.
#include "sim/dcmd_bbu.h"

#include <cstdio>
#include <string>

#include "sim/Operations.h"
#include "sim/SimClock.h"
#include "sim/SimCore.h"
#include "sim/CtrlSupport.h"
#include "sim/events.h"

namespace {

// Status bits.
constexpr uint32_t kVoltageLow = 1u << 1, kCharging = 1u << 3, kDischarging = 1u << 4, kLearnRequested = 1u << 5,
                   kLearnActive = 1u << 6, kReplacePack = 1u << 10, kCapacityLow = 1u << 11,
                   kPeriodicLearnRequired = 1u << 12;
constexpr int kTypeBbu = 2;
constexpr int kStHardwareMissing = 0x22;

// The controller's battery when one is present (Json or const Json).
template <class J>
J* batteryIn(J& controller) {
    auto it = controller.find("battery");
    if (it == controller.end() || !it->is_object() || !it->value("present", false)) return nullptr;
    return &*it;
}

sim::Json* battery(sim::Request& rq) { return batteryIn(rq.controller()); }

int typeOf(const sim::Json& b) { return b.value("typeCode", 4); }

template <class T>
T num(const sim::Json& b, const char* key, T def) {
    auto it = b.find(key);
    return it != b.end() && it->is_number() ? it->get<T>() : def;
}

bool learnRunning(const sim::Json& controller, uint64_t now) {
    auto ops = controller.find("backgroundOps");
    if (ops == controller.end() || !ops->is_array()) return false;
    for (const auto& op : *ops)
        if (op.is_object() && op.value("kind", "") == "learn" && sim::operationProgress(op, now) != 0xFFFF) return true;
    return false;
}

// The moment the running learn cycle ends (0: none runs).
uint64_t learnEnd(const sim::Json& controller, uint64_t now) {
    auto ops = controller.find("backgroundOps");
    if (ops == controller.end() || !ops->is_array()) return 0;
    for (const auto& op : *ops)
        if (op.is_object() && op.value("kind", "") == "learn" && sim::operationProgress(op, now) != 0xFFFF)
            return op.value("startedAt", uint64_t(0)) + op.value("durationSec", uint64_t(0));
    return 0;
}

// Starts a learn cycle now: the operation, its event and the write caches it turns off.
void beginLearn(sim::Json& system, sim::Json& c, const sim::Json& b) {
    simops::Work work;
    work.seconds = num<uint64_t>(b, "learnDurationSec", 4 * 3600);
    simops::start(system, c, simops::Op::kLearn, simops::Subject(), work);
}

// The scheduled learn's time on the virtual clock. It is kept in firmware time, as the
// patrol read's and the check's starts are, so that it stays where it is on the
// controller's clock when -AdpSetTime sets that clock again.
// (Every schedule the firmware writes drops "nextLearnTime": one the state holds was
// written after it and stands.)
uint64_t learnTime(const sim::Json& controller, const sim::Json& b) {
    auto fw = b.find("nextLearnFwTime");
    if (!b.contains("nextLearnTime") && fw != b.end() && fw->is_number_unsigned())
        return sim::virtualTimeOf(controller, fw->get<uint32_t>());
    return num<uint64_t>(b, "nextLearnTime", 0);
}

uint32_t learnFwTime(const sim::Json& controller, const sim::Json& b) {
    auto fw = b.find("nextLearnFwTime");
    if (!b.contains("nextLearnTime") && fw != b.end() && fw->is_number_unsigned()) return fw->get<uint32_t>();
    return sim::firmwareTime(controller, num<uint64_t>(b, "nextLearnTime", 0));
}

void setLearnFwTime(sim::Json& b, uint32_t fw) {
    b["nextLearnFwTime"] = fw;
    b.erase("nextLearnTime");
}

// When the scheduled learn is due (its time and the learn delay), in `at`, and its
// sequence: the scheduled time, the period. False when nothing is scheduled: no battery,
// the automatic learn mode off, or no period to move on by.
bool learnSchedule(const sim::Json& controller, uint64_t& at, uint64_t& next, uint64_t& period, uint64_t& delay) {
    const sim::Json* b = batteryIn(controller);
    if (!b || num<int>(*b, "autoLearnMode", 0) != 0) return false;
    period = num<uint64_t>(*b, "learnPeriodSec", 28 * 86400);
    if (period == 0) return false;
    // A learn due past the end of the firmware's time is held at its last second: none comes.
    if (!sim::scheduledAt(controller, learnFwTime(controller, *b), next)) return false;
    next = learnTime(controller, *b);
    delay = num<uint64_t>(*b, "learnDelayHours", 0) * 3600;
    at = next + delay;
    return true;
}

// The first time of the sequence `next` + k * `period` whose learn is due (`delay` later)
// after `t`, which is at or after the due learn of `next`.
uint64_t firstDueAfter(uint64_t next, uint64_t period, uint64_t delay, uint64_t t) {
    return next + ((t - next - delay) / period + 1) * period;
}

int getStatus(sim::Request& rq) {
    const sim::Json* bp = battery(rq);
    if (!bp) {  // no battery: type 0, or the controller's refusal
        const sim::Json b = rq.controller().value("battery", sim::Json::object());
        return b.is_object() ? num<int>(b, "absentStatus", sim::kStOk) : sim::kStOk;
    }
    const sim::Json& b = *bp;
    int type = 0;
    uint32_t status = 0;
    simbbu::reportedStatus(rq.controller(), rq.now(), status, type);
    rq.put8(0, static_cast<uint8_t>(type));
    rq.put8(1, num<uint8_t>(b, "typeDetail", 0));
    rq.put16(2, num<uint16_t>(b, "voltageMv", 4000));
    rq.put16(4, static_cast<uint16_t>(num<int16_t>(b, "currentMa", 0)));
    rq.put16(6, num<uint16_t>(b, "temperatureC", 27));
    rq.put32(8, status);
    if (type == 6) {
        uint16_t energy = num<uint16_t>(b, "packEnergyJ", 0);
        rq.put8(32, static_cast<uint8_t>(energy));
        rq.put8(33, num<uint8_t>(b, "capacitance", 0));
        rq.put8(34, num<uint8_t>(b, "reserveSpace", 0));
        rq.put8(35, static_cast<uint8_t>(energy >> 8));
    } else if (type == 2) {
        rq.put16(32, num<uint16_t>(b, "gasGaugeStatus", 0));
        rq.put16(34, num<uint16_t>(b, "chargePercent", 0));
        rq.put16(36, num<uint16_t>(b, "chargerStatus", 0));
        rq.put16(38, num<uint16_t>(b, "remainingMah", 0));
        rq.put16(40, num<uint16_t>(b, "fullCapacityMah", 0));
        rq.put8(42, b.value("sohGood", true) ? 1 : 0);
    } else {
        rq.put16(32, num<uint16_t>(b, "gasGaugeStatus", 0));
        rq.put16(34, num<uint16_t>(b, "chargePercent", 0));
        rq.put16(36, num<uint16_t>(b, "chargerState", 0));
        rq.put16(38, num<uint16_t>(b, "chargerControl", 0));
        rq.put16(40, num<uint16_t>(b, "chargingCurrentMa", 0));
        rq.put16(42, num<uint16_t>(b, "absoluteChargePercent", 0));
        rq.put16(44, num<uint16_t>(b, "maxErrorPercent", 0));
    }
    rq.put8(46, num<uint8_t>(b, "chargeTimeHours", 0));
    return sim::kStOk;
}

int getCapacity(sim::Request& rq) {
    const sim::Json* bp = battery(rq);
    if (!bp) return kStHardwareMissing;
    const sim::Json& b = *bp;
    rq.put16(0, num<uint16_t>(b, "chargePercent", 0));
    rq.put16(2, num<uint16_t>(b, "absoluteChargePercent", 0));
    rq.put16(4, num<uint16_t>(b, "remainingMah", 0));
    rq.put16(6, num<uint16_t>(b, "fullCapacityMah", 0));
    rq.put16(8, num<uint16_t>(b, "runTimeToEmptyMin", 0xFFFF));
    rq.put16(10, num<uint16_t>(b, "averageTimeToEmptyMin", 0xFFFF));
    rq.put16(12, num<uint16_t>(b, "averageTimeToFullMin", 0xFFFF));
    rq.put16(14, num<uint16_t>(b, "cycleCount", 0));
    rq.put16(16, num<uint16_t>(b, "maxErrorPercent", 0));
    rq.put16(18, num<uint16_t>(b, "capacityAlarmMah", 0));
    rq.put16(20, num<uint16_t>(b, "timeAlarmMin", 0));
    return sim::kStOk;
}

// Without a battery the design record reads all zero.
int getDesign(sim::Request& rq) {
    const sim::Json* bp = battery(rq);
    if (!bp) return sim::kStOk;
    const sim::Json& b = *bp;
    unsigned year = 0, month = 0, day = 0;
    std::string date = b.value("manufactureDate", "");
    if (sscanf(date.c_str(), "%u/%u/%u", &year, &month, &day) != 3) year = month = day = 0;
    rq.put32(0, (day & 0x1F) | (month & 0x0F) << 5 | (year & 0xFFFF) << 9);
    rq.put16(4, num<uint16_t>(b, "designCapacity", 0));
    rq.put16(6, num<uint16_t>(b, "designVoltageMv", 0));
    rq.put16(8, num<uint16_t>(b, "specificationInfo", 0));
    rq.put16(10, num<uint16_t>(b, "serial", 0));
    rq.put16(12, num<uint16_t>(b, "packConfiguration", 0));
    rq.putText(14, 12, b.value("manufacturer", ""));
    rq.putText(26, 8, b.value("deviceName", ""));
    rq.putText(34, 13, b.value("chemistry", ""));
    rq.put8(47, b.value("modeSupported", false) ? 1 : 0);
    rq.put8(48, b.value("transparentLearn", false) ? 1 : 0);
    rq.putText(49, 8, b.value("moduleVersion", ""));
    rq.put8(57, num<uint8_t>(b, "appData", 0));
    return sim::kStOk;
}

int getBbuProperties(sim::Request& rq) {
    const sim::Json* bp = battery(rq);
    if (!bp) return kStHardwareMissing;
    const sim::Json& b = *bp;
    rq.put32(0, num<uint32_t>(b, "learnPeriodSec", 28 * 86400));
    rq.put32(4, learnFwTime(rq.controller(), b));
    rq.put8(8, num<uint8_t>(b, "learnDelayHours", 0));
    rq.put8(9, num<uint8_t>(b, "autoLearnMode", 0));
    rq.put8(10, num<uint8_t>(b, "bbuMode", 0));
    return sim::kStOk;
}

bool modeListed(const sim::Json& b, unsigned id) {
    for (const auto& m : b.value("modes", sim::Json::array()))
        if (m.value("id", 0u) == id) return true;
    return false;
}

// The whole record comes back; a changed field is checked before anything is stored.
int setBbuProperties(sim::Request& rq) {
    sim::Json* bp = battery(rq);
    if (!bp) return kStHardwareMissing;
    sim::Json& b = *bp;
    uint8_t mode = rq.get8(9), bbuMode = rq.get8(10);
    if (mode > 2 || (mode == 2 && b.value("transparentLearn", false))) return sim::kStInvalidParameter;
    if (bbuMode != num<uint8_t>(b, "bbuMode", 0) &&
        (typeOf(b) != 5 || !b.value("modeSupported", false) || !modeListed(b, bbuMode)))
        return sim::kStInvalidParameter;
    b["learnPeriodSec"] = rq.get32(0);
    setLearnFwTime(b, rq.get32(4));
    b["learnDelayHours"] = rq.get8(8);
    b["autoLearnMode"] = mode;
    b["bbuMode"] = bbuMode;
    sim::logEvent(rq.system(), rq.controller(), sim::Event::kBatteryProps);
    rq.markDirty();
    return sim::kStOk;
}

int startLearn(sim::Request& rq) {
    const int st = simbbu::learnRefusal(rq.controller(), rq.now());
    if (st != sim::kStOk) return st;
    beginLearn(rq.system(), rq.controller(), *battery(rq));
    rq.markDirty();
    return sim::kStOk;
}

// Manufacturing sleep and seal apply to gas-gauge packs only.
int manufacturingMode(sim::Request& rq, const char* flag, sim::Event event) {
    sim::Json* bp = battery(rq);
    if (!bp) return kStHardwareMissing;
    sim::Json& b = *bp;
    if (typeOf(b) == 6) return sim::kStInvalidCmd;
    if (learnRunning(rq.controller(), rq.now())) return sim::kStResourceBusy;
    b[flag] = true;
    sim::logEvent(rq.system(), rq.controller(), event);
    rq.markDirty();
    return sim::kStOk;
}

int mfgSleep(sim::Request& rq) { return manufacturingMode(rq, "sleeping", sim::Event::kBatterySleep); }
int mfgSeal(sim::Request& rq) { return manufacturingMode(rq, "sealed", sim::Event::kBatterySealed); }

// Count, then as many 8-byte entries as the data area holds.
int getModes(sim::Request& rq) {
    const sim::Json* bp = battery(rq);
    if (!bp) return kStHardwareMissing;
    auto it = bp->find("modes");
    if (it == bp->end() || !it->is_array()) return sim::kStInvalidOpcode;
    rq.put32(0, static_cast<uint32_t>(it->size()));
    size_t at = 4;
    for (const auto& m : *it) {
        if (at + 8 > rq.length()) break;
        rq.put8(at, m.value("id", 0));
        rq.put8(at + 1, m.value("retentionHours", 0));
        rq.put8(at + 2, m.value("serviceLifeYears", 0));
        rq.put8(at + 3, m.value("temperatureC", 0));
        rq.put8(at + 4, m.value("transparentLearn", false) ? 1 : 0);
        at += 8;
    }
    return sim::kStOk;
}

// Mailbox byte 0 = 1 (read), word 1 = offset, word 2 = byte count (1 or 2); the value
// comes back little-endian in bytes 7 and 8.
int readEeprom(sim::Request& rq) {
    const sim::Json* bp = battery(rq);
    if (!bp) return kStHardwareMissing;
    const sim::Json eeprom = bp->value("eeprom", sim::Json::array());
    uint32_t offset = rq.mbox[1], count = rq.mbox[2];
    if (rq.mboxByte(0) != 1 || count < 1 || count > 2 || uint64_t(offset) + count > eeprom.size())
        return sim::kStInvalidParameter;
    for (uint32_t i = 0; i < count; ++i) {
        const sim::Json& byte = eeprom[offset + i];
        rq.put8(7 + i, byte.is_number() ? byte.get<uint8_t>() : 0);
    }
    return sim::kStOk;
}

int getFwTime(sim::Request& rq) {
    rq.put32(0, sim::firmwareTime(rq.controller(), rq.now()));
    return sim::kStOk;
}

// A battery command, refused whole while the controller does not carry out battery operations.
template <int (*handler)(sim::Request&)>
int batteryCommand(sim::Request& rq) {
    return simctrl::supports(rq.controller(), simctrl::Op::kBbu) ? handler(rq) : simctrl::kStUnsupported;
}

}  // namespace

namespace simbbu {

int learnRefusal(const sim::Json& controller, uint64_t now) {
    const sim::Json* b = batteryIn(controller);
    if (!b) return kStHardwareMissing;
    uint32_t status = 0;
    int type = 0;
    reportedStatus(controller, now, status, type);
    if (b->value("sleeping", false) || b->value("sealed", false) || (status & kReplacePack)) return sim::kStWrongState;
    if (learnRunning(controller, now)) return sim::kStResourceBusy;
    return sim::kStOk;
}

bool learnAllowed(const sim::Json& controller, uint64_t now) { return learnRefusal(controller, now) == sim::kStOk; }

bool nextLearnChange(const sim::Json& controller, uint64_t& at) {
    uint64_t next = 0, period = 0, delay = 0;
    return learnSchedule(controller, at, next, period, delay);
}

void makeLearnChange(sim::Json& system, sim::Json& controller, uint64_t until) {
    uint64_t at = 0, next = 0, period = 0, delay = 0;
    if (!learnSchedule(controller, at, next, period, delay)) return;
    sim::Json& b = *batteryIn(controller);
    const uint64_t now = system.value("clock", uint64_t(0));
    uint64_t after = now;  // the next learn is due after this moment
    if (learnAllowed(controller, now)) {
        beginLearn(system, controller, b);
    } else if (const uint64_t end = learnEnd(controller, now)) {
        after = end - 1;  // due again once the running learn has ended
    } else {
        after = until;  // nothing in this move lets the pack learn
    }
    setLearnFwTime(b, sim::firmwareTime(controller, firstDueAfter(next, period, delay, after)));
}

void scheduleLearn(sim::Json& controller, uint64_t at) {
    if (sim::Json* b = batteryIn(controller)) setLearnFwTime(*b, sim::firmwareTime(controller, at));
}

void keepLearnTime(sim::Json& controller) {
    auto b = controller.find("battery");
    if (b != controller.end() && b->is_object() && b->contains("nextLearnTime"))
        setLearnFwTime(*b, learnFwTime(controller, *b));
}

void releaseHeldLearn(sim::Json& controller, uint64_t now) {
    auto b = controller.find("battery");
    if (b != controller.end() && b->is_object() && learnFwTime(controller, *b) == sim::kClockMax)
        setLearnFwTime(*b, sim::firmwareTime(controller, now + num<uint64_t>(*b, "learnPeriodSec", 28 * 86400)));
}

bool reportedStatus(const sim::Json& controller, uint64_t now, uint32_t& status, int& type) {
    const sim::Json* b = batteryIn(controller);
    if (!b) return false;
    type = typeOf(*b);
    status = num<uint32_t>(*b, "fwStatus", 0);
    if (learnRunning(controller, now)) status = (status | kDischarging | kLearnActive) & ~kCharging;
    return true;
}

bool backsWriteCache(const sim::Json& controller, uint64_t now) {
    uint32_t st = 0;
    int type = 0;
    if (!reportedStatus(controller, now, st, type) || (st & (kReplacePack | kCapacityLow))) return false;
    const bool learning = (st & (kLearnActive | kDischarging | kVoltageLow)) ||
                          ((st & kLearnRequested) && !(st & kPeriodicLearnRequired));
    return type == kTypeBbu || !learning;
}

}  // namespace simbbu

SIM_DCMD(0x05010000, batteryCommand<getStatus>);
SIM_DCMD(0x05020000, batteryCommand<getCapacity>);
SIM_DCMD(0x05030000, batteryCommand<getDesign>);
SIM_DCMD(0x05040000, batteryCommand<startLearn>);
SIM_DCMD(0x05050100, batteryCommand<getBbuProperties>);
SIM_DCMD(0x05050200, batteryCommand<setBbuProperties>);
SIM_DCMD(0x05060100, batteryCommand<mfgSleep>);
SIM_DCMD(0x05060200, batteryCommand<mfgSeal>);
SIM_DCMD(0x05070100, batteryCommand<getModes>);
SIM_DCMD(0x010EE100, batteryCommand<readEeprom>);
SIM_DCMD(0x01080201, getFwTime);
