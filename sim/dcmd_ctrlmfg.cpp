// Manufacturing data (0x010E0301, 32 bytes), battery manufacturing data (0x010E0302,
// 32 bytes), the firmware key list (0x010B0100) and the controller clock (0x01080101
// read, 0x01080102 write; 8 bytes), from the controller's "mfgData", "battery",
// "firmwareKeys" and "clockOffset".
//
// "mfgData": { "serialNumber" (default info.serialNumber), "revision",
//              "mfgDate": {"year","month","day"}, "reworkDate": {...} }  (year 0..127)
// "battery": { "present", "fru" }
// "firmwareKeys": [ "KEY=VALUE", ... ]
// "clockOffset": seconds between the controller clock and the virtual clock;
// "clockUnset": true makes the clock read all zero until it is set.
#include <ctime>

#include "sim/SimClock.h"
#include "sim/SimCore.h"
#include "sim/dcmd_bbu.h"
#include "sim/dcmd_pr.h"
#include "sim/events.h"

namespace {

uint16_t packedDate(const sim::Json& d) {
    if (!d.is_object()) return 0;
    unsigned day = d.value("day", 0u) & 0x1F, month = d.value("month", 0u) & 0x0F, year = d.value("year", 0u) & 0x7F;
    return static_cast<uint16_t>(day | (month << 5) | (year << 9));
}

int getMfgData(sim::Request& rq) {
    const sim::Json& c = rq.controller();
    const sim::Json m = c.value("mfgData", sim::Json::object());
    const sim::Json info = c.value("info", sim::Json::object());
    rq.zero();
    rq.put16(0, packedDate(m.value("mfgDate", sim::Json{{"year", 25}, {"month", 3}, {"day", 14}})));
    rq.putText(2, 16, m.value("serialNumber", info.value("serialNumber", std::string())));
    rq.put16(18, packedDate(m.value("reworkDate", sim::Json::object())));
    rq.putText(20, 8, m.value("revision", std::string("03A")));
    return sim::kStOk;
}

int getBatteryMfgData(sim::Request& rq) {
    const sim::Json& c = rq.controller();
    if (!c.contains("battery") || !c["battery"].is_object() || !c["battery"].value("present", false))
        return sim::kStNoDevice;
    rq.zero();
    rq.putText(0, 8, c["battery"].value("fru", std::string("FRU4312")));
    return sim::kStOk;
}

// A 4-byte head (the text bytes that follow), then NUL-terminated texts and an empty one.
int getFirmwareKeys(sim::Request& rq) {
    const sim::Json keys = rq.controller().value("firmwareKeys", sim::Json::array({"enableJBOD=0", "delaySOD=10"}));
    rq.zero();
    size_t at = 4;
    for (const auto& k : keys) {
        if (!k.is_string()) continue;
        std::string t = k.get<std::string>();
        if (at + t.size() + 1 >= rq.length()) break;  // room for the ending empty text
        rq.putBytes(at, t.data(), t.size());
        at += t.size() + 1;
    }
    rq.put32(0, static_cast<uint32_t>(at - 4 + 1));
    return sim::kStOk;
}

int getClock(sim::Request& rq) {
    const sim::Json& c = rq.controller();
    rq.zero();
    if (c.value("clockUnset", false)) return sim::kStOk;
    time_t t = static_cast<time_t>(sim::controllerClock(c, rq.now()));
    struct tm tm;
    if (!gmtime_r(&t, &tm)) return sim::kStInvalidParameter;
    rq.put16(0, static_cast<uint16_t>(tm.tm_year + 1900));
    rq.put8(2, static_cast<uint8_t>(tm.tm_mon + 1));
    rq.put8(3, static_cast<uint8_t>(tm.tm_mday));
    rq.put8(4, static_cast<uint8_t>(tm.tm_hour));
    rq.put8(5, static_cast<uint8_t>(tm.tm_min));
    rq.put8(6, static_cast<uint8_t>(tm.tm_sec));
    return sim::kStOk;
}

// The days of a month of the Gregorian calendar.
unsigned monthDays(unsigned year, unsigned month) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : days[month - 1];
}

// A day that does not exist (29 February 2100) is refused, not set as another; so is a time
// the firmware's 32-bit seconds since 2000 cannot hold, which it would keep as another, and
// one whose events it would stamp as boot-relative, not as dates (2135-07-28 02:08:00 on).
int setClock(sim::Request& rq) {
    unsigned year = rq.get16(0), month = rq.get8(2), day = rq.get8(3);
    unsigned hour = rq.get8(4), minute = rq.get8(5), second = rq.get8(6);
    if (year < 2000 || year > 2136 || month < 1 || month > 12 || day < 1 || day > monthDays(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return sim::kStInvalidParameter;
    struct tm tm = {};
    tm.tm_year = static_cast<int>(year) - 1900;
    tm.tm_mon = static_cast<int>(month) - 1;
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    int64_t t = static_cast<int64_t>(timegm(&tm));
    if (!sim::firmwareKeeps(t)) return sim::kStInvalidParameter;
    sim::Json& c = rq.controller();
    simbbu::keepLearnTime(c);
    c["clockOffset"] = t - static_cast<int64_t>(rq.now());
    c.erase("clockUnset");
    simpr::releaseHeldSchedules(c, rq.now());
    sim::logEvent(rq.system(), c, sim::Event::kTimeEstablished);
    rq.markDirty();
    return sim::kStOk;
}

}  // namespace

SIM_DCMD(0x010E0301, getMfgData);
SIM_DCMD(0x010E0302, getBatteryMfgData);
SIM_DCMD(0x010B0100, getFirmwareKeys);
SIM_DCMD(0x01080101, getClock);
SIM_DCMD(0x01080102, setClock);
