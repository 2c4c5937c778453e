// Battery command processor.
#include "CpMgmt/CmdPro/AdBbuCp.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "parsers/AdpBbu.h"
#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "ctrl/DpParams.h"
#include "util/FwTime.h"
#include "util/FileIO.h"
#include "util/Logger.h"
#include "raid/RaidManager.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"
#include "util/Bytes.h"

namespace {

// Shows and changes the state of a controller's battery through firmware commands. The process
// method picks a handler from the parsed subcommand; the show handlers read zeroed records from
// the firmware and hand them to a matching print method. Handlers that change properties read the
// current record first, alter a few fields and send the whole record back, so that the other
// settings survive. The battery type from the status record decides which fields are shown and
// which changes are refused. The OEM id is the one value kept between calls, and it is tied to the
// controller it was read from.
CpRegistration<AdpBbuCp> adpBbuCpRegistration;

const char kLogSource[] = "CpMgmt/CmdPro/AdBbuCp";

// For this OEM id a time of zero is shown as N/A, both for the charge time and for the average
// time to full.
const uint32_t kOemWithoutChargeTime = 6;
// The last value printed as a number: 48 reads "48 hours", while 49 and above read "48 hours +".
const uint8_t kMaxChargeHours = 48;
const uint32_t kSecondsPerDay = 86400;
const uint32_t kSecondsPerWeek = 604800;
// Size of the line buffer including the NUL, so one read takes at most 255 characters.
const int kPropertiesLine = 256;

const char* yesNo(bool v) { return v ? "Yes" : "No"; }
bool bit(uint32_t word, int n) { return ((word >> n) & 1u) != 0; }

// Appends printf-style text to a zero-filled buffer, never past its end.
void appendf(char* text, size_t size, const char* format, ...) {
    // The bounded search stops at size even if the buffer holds no NUL, and the test below then
    // returns without writing.
    size_t used = strnlen(text, size);
    if (used + 1 >= size) return;
    va_list args;
    va_start(args, format);
    vsnprintf(text + used, size - used, format, args);
    va_end(args);
}

// Selects the types whose status is read through the gasGauge fields. Type 2 is left out because
// printBbuStatus gives BBU_TYPE_BBU its own branch with the charger fields.
bool gasGaugeType(uint8_t type) { return type == 1 || type == 3 || type == 4 || type == 5; }

// Days from 2000-01-01 to the civil date, and back.
bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The short names go with formatFwTime and the full names with printLearnSchedule. Both tables are
// indexed from 0 for January, as tm_mon is.
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Indexed by tm_wday, where 0 is Sunday.
const char* const kWeekDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// mktime of 2000-01-01 00:00:00 local time with the given daylight-saving flag.
const char* learnModeText(uint8_t mode, uint8_t transparentLearn) {
    // The transparentLearn flag matters in mode 0 alone, where it changes the word shown. Mode 1
    // and values above 2 fall through to "Disabled".
    if (mode == 2) return "Warn via Event";
    if (mode == 0) return transparentLearn ? "Transparent" : "Enabled";
    return "Disabled";
}

// Text of the trimmed range [begin, end).
void trim(char*& begin, char*& end) {
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
}

}  // namespace

// Indexed by the battery type of the status record, so the order of the entries must not change.
// printBbuStatus limits which types reach the table and takes the device name for the others.
const char* const batteryTypeNames[8] = {"No Battery", "Halbex",   "BBU",   "ZCR Legacy",
                                         "Torvix3",    "Halbex08", "QZV-C", "Unknown"};

// ---- free helpers -----------------------------------------------------------

void formatMinutes(uint16_t minutes, char* text, size_t size) {
    // The text is appended, so the caller must pass a zero-filled buffer. Parts that are zero are
    // left out: 1501 minutes give "1 Day, 1 Hour, 1 Min.", 120 give "2 Hour, " and 0 leaves the
    // text empty.
    if (minutes / 1440 != 0) appendf(text, size, "%d Day, ", minutes / 1440);
    unsigned int rest = minutes % 1440;
    if (rest / 60 != 0) appendf(text, size, "%d Hour, ", rest / 60);
    if (rest % 60 != 0) appendf(text, size, "%d Min.", rest % 60);
}

void formatFwTime(uint32_t seconds, char* text, size_t size) {
    // The count starts at 2000-01-01 00:00:00 and is split by plain calendar arithmetic, with no
    // time zone or daylight saving. printLearnSchedule differs in this, as it goes through
    // localtime_r.
    uint32_t days = seconds / kSecondsPerDay;
    int year = 2000;
    for (;;) {
        uint32_t length = isLeap(year) ? 366 : 365;
        // When the loop ends, days is the zero-based day within the year. For 5097600 seconds it
        // is 59 and the year stays 2000.
        if (days < length) break;
        days -= length;
        ++year;
    }
    static const uint8_t kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    // Stops at index 11, so what is left after November belongs to December without a test. Day 59
    // of 2000 loses 31 for January and 28 remains, which is below the 29 of a leap February,
    // giving "Feb 29 2000 00:00:00 ".
    for (; month < 11; ++month) {
        uint32_t length = kMonthDays[month] + (month == 1 && isLeap(year) ? 1 : 0);
        if (days < length) break;
        days -= length;
    }
    snprintf(text, size, "%s %u %04d %02u:%02u:%02u ", kShortMonths[month], days + 1, year, seconds / 3600 % 24,
             seconds / 60 % 60, seconds % 60);
}

// Returns the seconds from now to the next start of the given hour on the given weekday, or -1 if
// now lies in the first minute of that hour. Days are counted as 86400 seconds each, so a
// daylight-saving change in between is left to the caller.
long learnStartOffset(const struct tm& now, uint8_t day, uint8_t hour) {
    long d;
    if (now.tm_wday == day) {
        d = 0;
    } else if (now.tm_wday < day) {
        d = day - now.tm_wday;
    } else {
        // The weekday has passed, so the count runs into next week: from Wednesday (3) to Monday
        // (1) is 7 - 3 + 1 = 5 days.
        d = 7 - now.tm_wday + day;
    }
    // Distance from the present time of day to the full hour, negative if that hour has begun. At
    // 10:30:00 with hour 2 it is -8 * 3600 - 1800 = -30600; with the 5 days above the result is
    // 432000 - 30600 = 401400 seconds.
    long clock = (static_cast<long>(hour) - now.tm_hour) * 3600 - now.tm_min * 60L - now.tm_sec;
    if (d != 0) return d * static_cast<long>(kSecondsPerDay) + clock;
    // Same weekday with the hour still ahead: at 10:30:00 and hour 14 the result is 12600 seconds.
    if (now.tm_hour < hour) return clock;
    // Same weekday with the hour begun or over, so the start moves one week on: at 10:30:00 and
    // hour 10 it is 604800 - 1800 = 603000.
    if (now.tm_hour > hour || now.tm_min != 0) return static_cast<long>(kSecondsPerWeek) + clock;
    return -1;
}

// Applies "key = value" lines to the record the caller has filled. A bad value returns -1 at once
// and may leave earlier lines applied, so the record must not be sent then. The flag behind
// applied is set at the first known key and is not cleared here, so the caller must start it as
// false.
int readBbuPropertiesFile(FileHandle* file, BbuProperties* properties, const BbuPropertyLimits& limits, int adapter,
                          bool* applied) {
    FileIO* io = FileIO::getInstance();
    char line[kPropertiesLine];
    // A line longer than the buffer arrives in pieces; each piece is read as a line.
    while (io->gets(line, sizeof line, file) != nullptr) {
        char* begin = line;
        // The trimming moves this end back over the line break that gets leaves in the buffer.
        char* end = line + strnlen(line, sizeof line);
        trim(begin, end);
        while (begin < end && *begin == '=') ++begin;
        // Leading equals signs were skipped above, so the next one ends the key and a further one
        // ends the value. The line "autoLearnMode = 1 = x" gives the key "autoLearnMode" and the
        // value "1".
        char* keyEnd = begin;
        while (keyEnd < end && *keyEnd != '=') ++keyEnd;
        if (keyEnd == end) continue;  // no "=": no value
        // Taken before the key is trimmed, because trim moves keyEnd back and the position of the
        // equals sign is then lost.
        char* value = keyEnd + 1;
        char* valueEnd = value;
        while (valueEnd < end && *valueEnd != '=') ++valueEnd;
        char* key = begin;
        trim(key, keyEnd);
        trim(value, valueEnd);
        // Lines with an empty key or an empty value are skipped without an error. This also keeps
        // the NUL written at keyEnd clear of the value.
        if (key == keyEnd || value == valueEnd) continue;
        *keyEnd = '\0';
        *valueEnd = '\0';
        // Read like atoi: leading digits, optional sign, the rest ignored.
        int number = static_cast<int>(std::strtol(value, nullptr, 10));
        if (std::strcmp(key, "learnDelayInterval") == 0) {
            properties->learnDelayInterval = static_cast<uint8_t>(number);
        } else if (std::strcmp(key, "bbuMode") == 0) {
            // The mode is accepted for one battery type, and there only if the design record
            // reports support. On other batteries the key fails the whole file instead of being
            // skipped.
            if (!limits.bbuModeSupported || limits.batteryType != BBU_TYPE_HALBEX08) {
                printMessage(kMsgAdapterText, adapter, "Does not support BBU Mode.");
                return -1;
            }
            // The range is tested on the full number, before it is narrowed to 8 bits. Text
            // without digits reads as 0 and is refused here too.
            if (number < 1 || number > 255) {
                printMessage(kMsgText, "\nInvalid bbuMode mode \n");
                return -1;
            }
            properties->bbuMode = static_cast<uint8_t>(number);
        } else if (std::strcmp(key, "autoLearnMode") == 0) {
            uint8_t mode = static_cast<uint8_t>(number);
            // Mode 2, the warning by event, is refused when the battery uses transparent learn.
            if (mode > 2 || (mode == 2 && limits.transparentLearn)) {
                printMessage(kMsgAdapterText, adapter, "Set BBU Properties Failed.");
                printMessage(kMsgText, "\nInvalid AutoLearn mode \n");
                return -1;
            }
            properties->autoLearnMode = mode;
        } else {
            // Skips the flag below, so a file of unknown keys counts as one without a match.
            continue;
        }
        *applied = true;
    }
    return 0;
}

// ---- processor --------------------------------------------------------------

CommandProcessor* AdpBbuCp::create(unsigned short oemId) { return oemId == 0 ? new (std::nothrow) AdpBbuCp : nullptr; }

ArrayList<unsigned short>* AdpBbuCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPBBUCMD}); }

void AdpBbuCp::bindController(Controller* controller) {
    // Drops the remembered OEM id when the controller changes, so that one adapter's id is not
    // applied to another. The comparison is by pointer.
    if (controller != oemController_) {
        oemController_ = controller;
        oemKnown_ = false;
    }
}

int AdpBbuCp::sendToController(uint32_t opcode, void* buffer, CpController* cp) {
    return ::sendDcmd(cp->getController(), opcode, buffer);
}

void AdpBbuCp::reportFailure(int adapter, uint32_t opcode, int status, const char* text) {
    // The opcode and status go to the log, while the user sees the plain text alone.
    logFirmwareFailure(kLogSource, __LINE__, opcode, status);
    printMessage(kMsgAdapterText, adapter, text);
}

// Reads the whole status record for one byte. On failure the caller's value is left untouched, so
// a caller that carries on must supply its own default.
int AdpBbuCp::getBatteryType(CpController* cp, uint8_t* type) {
    BbuStatus status;
    std::memset(&status, 0, sizeof status);
    if (sendToController(OPC_BBU_STATUS, &status, cp) != 0) return -1;
    *type = status.batteryType;
    return 0;
}

// Returns the id from memory if it was read for this controller before. A missing manager or
// adapter is an error and is not remembered, so the next call tries again.
int AdpBbuCp::getOemId(CpController* cp, int adapter, uint32_t* out) {
    bindController(cp->getController());
    if (oemKnown_) {
        *out = oemId_;
        return 0;
    }
    // The dispatcher refreshed the model just before the processor runs.
    RaidManager* rm = raidManagerOf(cp, adapter);
    if (!rm) return -1;
    Adapter* a = nullptr;
    if (rm->getAdapter(&a) != 0 || a == nullptr) {
        printMessage(kMsgNoAdapter, adapter);
        return -1;
    }
    uint32_t id = 0;
    // An id that can't be read counts as 0 and is remembered as such, which selects the ordinary
    // display of times.
    if (a->getOemId(&id) != 0) id = 0;
    oemKnown_ = true;
    oemId_ = id;
    *out = id;
    return 0;
}

int AdpBbuCp::process(CpController* cp, ParsedObject* record) {
    AdpBbuPo* po = static_cast<AdpBbuPo*>(record);
    if (po == nullptr) {
        printMessage(kMsgDynamicCast, adapterNumber(cp), "AdpBbuPo *");
        return -1;
    }
    uint8_t type = 0;
    // The type is used by the combined display alone. If it can't be read, 0 lets that display go
    // on and try the capacity part as well.
    if (getBatteryType(cp, &type) != 0) type = 0;
    switch (po->getSubCommand()) {
    case BBU_SUB_STATUS: return showStatus(cp, po);
    case BBU_SUB_CAPACITY: return showCapacity(cp, po);
    case BBU_SUB_DESIGN: return showDesign(cp, po);
    case BBU_SUB_LEARN:
    case BBU_SUB_MFG_SLEEP:
    case BBU_SUB_MFG_SEAL: return runBatteryOperation(cp, po);
    case BBU_SUB_GET_PROPERTIES: return showProperties(cp, po);
    case BBU_SUB_SET_PROPERTIES: return setPropertiesFromFile(cp, po);
    case BBU_SUB_GG_EEPROM: return readEepromData(cp, po);
    case BBU_SUB_MODES: return showModes(cp, po);
    case BBU_SUB_SCHEDULE_LEARN: return scheduleLearn(cp, po);
    case BBU_SUB_ALL:
        // Each part prints its own failure; the display goes on.
        showStatus(cp, po);
        showChargeTime(cp);
        // This battery type has no capacity part in the combined display; the separate capacity
        // subcommand does not make that exception.
        if (type != BBU_TYPE_QZVC) showCapacity(cp, po);
        showDesign(cp, po);
        showProperties(cp, po);
        return 0;
    default: return -1;
    }
}

// ---- status -------------------------------------------------------------------

int AdpBbuCp::showStatus(CpController* cp, AdpBbuPo* po) {
    int adapter = adapterNumber(cp);
    BbuStatus status;
    std::memset(&status, 0, sizeof status);
    int st = sendToController(OPC_BBU_STATUS, &status, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_STATUS, st, "Get BBU Status Failed.");
        return -1;
    }
    // The design record is needed for the device name. Both records are read before anything is
    // printed, so a failure leaves no half display.
    BbuDesignInfo design;
    std::memset(&design, 0, sizeof design);
    st = sendToController(OPC_BBU_DESIGN, &design, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_DESIGN, st, "Get BBU Design Info Failed.");
        return -1;
    }
    printBbuStatus(po, status, design);
    return 0;
}

void AdpBbuCp::printBbuStatus(AdpBbuPo* po, const BbuStatus& status, const BbuDesignInfo& design) {
    int adapter = po->getAdapter();
    uint8_t type = status.batteryType;
    uint8_t detail = status.typeDetail;
    printMessage(kMsgStatusHeader, adapter);
    // Types up to 4 index the name table directly. BBU_TYPE_HALBEX08 uses it only with a type
    // detail of 0; with another detail, and for the remaining types, the name comes from the
    // design record.
    if (type <= 4 || (type == BBU_TYPE_HALBEX08 && detail == 0)) {
        printMessage(kMsgBatteryType, batteryTypeNames[type]);
    } else {
        // The device name runs to its NUL, at most to the end of the record.
        const char* name = reinterpret_cast<const char*>(&design) + offsetof(BbuDesignInfo, deviceName);
        // One byte more than the rest of the record, so a name that fills it without a NUL still
        // gets its terminator.
        char text[sizeof(BbuDesignInfo) - offsetof(BbuDesignInfo, deviceName) + 1];
        size_t n = strnlen(name, sizeof text - 1);
        std::memcpy(text, name, n);
        text[n] = '\0';
        printMessage(kMsgBatteryType, text);
    }
    // Without a battery the remaining fields have nothing to describe, so just the header and the
    // type are printed.
    if (type == BBU_TYPE_NONE) return;

    uint32_t fw = status.fwStatus;
    printMessage(kMsgElectrical, static_cast<int>(status.voltage), static_cast<int>(status.current),
                 static_cast<int>(status.temperature));
    if (gasGaugeType(type)) {
        // The whole status word is compared, not single bits, so a word that differs from these
        // three in one bit reads as operational. Types outside both branches get no state line.
        bool failed = fw == 0x00000C03 || fw == 0x00000C73 || fw == 0x00034A43;
        printMessage(kMsgText,
                     failed ? "Battery State     : Non Operational\n\n" : "Battery State     : Operational\n\n");
    } else if (type == BBU_TYPE_BBU) {
        printMessage(kMsgText, fw == 0x00000C01 ? "Battery State     : Non Operational\n\n"
                                                : "Battery State     : Operational\n\n");
    }
    // Bit 3 is tested first and wins if both are set: 0x18 reads "Charging", 0x10 "Discharging"
    // and 0 "None".
    const char* charging = bit(fw, 3) ? "Charging" : bit(fw, 4) ? "Discharging" : "None";
    char line[128];
    snprintf(line, sizeof line, "BBU Firmware Status:\n\n  Charging Status              : %s\n", charging);
    printMessage(kMsgText, line);
    // The catalogue text also carries the cache-offload line, bit 16.
    printMessage(kMsgFirmwareStatus, bit(fw, 1) ? "Low" : "OK", bit(fw, 2) ? "High" : "OK", yesNo(bit(fw, 5)),
                 yesNo(bit(fw, 6)), bit(fw, 7) ? "Failed" : "OK", yesNo(bit(fw, 8)), yesNo(bit(fw, 9)),
                 yesNo(bit(fw, 0)), yesNo(bit(fw, 10)), yesNo(bit(fw, 11)), yesNo(bit(fw, 12)), yesNo(bit(fw, 13)),
                 yesNo(bit(fw, 14)), yesNo(bit(fw, 15)), yesNo(bit(fw, 16)), yesNo(bit(fw, 17)));

    uint16_t gauge = status.gasGauge.gasGaugeStatus;
    // These batteries get the gauge word as raw hex. For BBU_TYPE_BBU the type detail decides:
    // nonzero prints the hex form here, zero the decoded flags below.
    if (type == BBU_TYPE_HALBEX08 || type == BBU_TYPE_QZVC || (type == BBU_TYPE_BBU && detail != 0)) {
        printMessage(kMsgText, "BBU GasGauge Status: 0x");
        printMessage(kMsgHex4, static_cast<unsigned int>(gauge));
        printMessage(kMsgNewline);
    }
    if (type == 1 || type == 3 || type == 4 || (type == BBU_TYPE_BBU && detail == 0)) {
        printMessage(kMsgGasGaugeStatus, yesNo(gauge & 0x0010), yesNo(gauge & 0x0020), yesNo(gauge & 0x0040),
                     yesNo(gauge & 0x0080), yesNo(gauge & 0x0100), yesNo(gauge & 0x0800), yesNo(gauge & 0x1000),
                     yesNo(gauge & 0x4000), yesNo(gauge & 0x8000));
    }
    // The battery type decides which detail fields of the status record are read, so a new type
    // needs its own branch here or it prints no values.
    if (gasGaugeType(type)) {
        const BbuGasGaugeDetails& g = status.gasGauge;
        printMessage(kMsgGasGaugeValues, g.relativeStateOfCharge, g.chargerSystemState, g.chargerSystemCtrl,
                     g.chargingCurrent, g.absoluteStateOfCharge, g.maxError);
    } else if (type == BBU_TYPE_BBU) {
        const BbuChargerDetails& b = status.charger;
        uint16_t charger = b.chargerStatus;
        const char* chargerText = charger == 0   ? "Off"
                                  : charger == 1 ? "Complete"
                                  : charger == 2 ? "In Progress"
                                                 : "Unknown";
        printMessage(kMsgBbuValues, b.relativeStateOfCharge, chargerText, b.remainingCapacity, b.fullChargeCapacity,
                     yesNo(b.stateOfHealthGood != 0));
    } else if (type == BBU_TYPE_QZVC) {
        const BbuModuleDetails& m = status.module;
        // The energy arrives as two parts, high part first: 1 and 44 give 1 * 256 + 44 = 300.
        printMessage(kMsgModuleValues, m.packEnergyHigh * 256 + m.packEnergyLow, m.capacitance,
                     m.remainingReserveSpace);
    }
}

int AdpBbuCp::showChargeTime(CpController* cp) {
    int adapter = adapterNumber(cp);
    uint32_t oem = 0;
    // The id is needed before the time can be printed, because a zero means N/A for one OEM and "0
    // hours" for the others.
    if (getOemId(cp, adapter, &oem) != 0) return -1;
    BbuStatus status;
    std::memset(&status, 0, sizeof status);
    int st = sendToController(OPC_BBU_STATUS, &status, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_STATUS, st, "Get BBU ChargeTime Failed.");
        return -1;
    }
    printMessage(kMsgNewline);
    char line[64];
    if (oem == kOemWithoutChargeTime && status.chargeTime == 0) {
        snprintf(line, sizeof line, "  Battery backup charge time : N/A");
    } else if (status.chargeTime > kMaxChargeHours) {
        snprintf(line, sizeof line, "  Battery backup charge time : 48 hours +");
    } else {
        snprintf(line, sizeof line, "  Battery backup charge time : %d hours", status.chargeTime);
    }
    printMessage(kMsgText, line);
    printMessage(kMsgNewline);
    return 0;
}

// ---- capacity and design ----------------------------------------------------------

int AdpBbuCp::showCapacity(CpController* cp, AdpBbuPo* po) {
    int adapter = adapterNumber(cp);
    BbuCapacityInfo capacity;
    std::memset(&capacity, 0, sizeof capacity);
    int st = sendToController(OPC_BBU_CAPACITY, &capacity, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_CAPACITY, st, "Get BBU Capacity Info Failed.");
        // Returns the firmware status itself, where most handlers here return -1.
        return st;
    }
    BbuStatus status;
    std::memset(&status, 0, sizeof status);
    st = sendToController(OPC_BBU_STATUS, &status, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_STATUS, st, "Get BBU Status Failed.");
        return st;
    }
    printCapacity(cp, po, capacity);
    // The status record was read for this test: BBU_TYPE_HALBEX08 does not get the error and alarm
    // lines.
    if (status.batteryType != BBU_TYPE_HALBEX08) {
        char line[50];
        snprintf(line, sizeof line, "%s = %d %%\n", "Max Error", capacity.maxError);
        printMessage(kMsgText, line);
        snprintf(line, sizeof line, "%s = %d mAh\n", "Remaining Capacity Alarm", capacity.remainingCapacityAlarm);
        printMessage(kMsgText, line);
        snprintf(line, sizeof line, "%s = %d Min\n", "Remining Time Alarm", capacity.remainingTimeAlarm);
        printMessage(kMsgText, line);
    }
    return 0;
}

void AdpBbuCp::printCapacity(CpController* cp, AdpBbuPo* po, const BbuCapacityInfo& capacity) {
    int adapter = po->getAdapter();
    uint32_t oem = 0;
    if (getOemId(cp, adapter, &oem) != 0) return;
    // Zero-filled because formatMinutes appends to what the buffer holds.
    char runTime[50] = {}, averageEmpty[50] = {}, toFull[50] = {};
    // 0xFFFF stands for no time available, not for 65535 minutes. The largest real value, 65534,
    // gives "45 Day, 12 Hour, 14 Min.", which fits the 50 bytes.
    if (capacity.runTimeToEmpty != 0xFFFF) {
        formatMinutes(capacity.runTimeToEmpty, runTime, sizeof runTime);
    } else {
        snprintf(runTime, sizeof runTime, "Battery is not being discharged. ");
    }
    if (capacity.averageTimeToEmpty != 0xFFFF) {
        formatMinutes(capacity.averageTimeToEmpty, averageEmpty, sizeof averageEmpty);
    } else {
        snprintf(averageEmpty, sizeof averageEmpty, "Battery is not being discharged. ");
    }
    // The 0xFFFF test comes first; then zero is N/A for the one OEM, while for others
    // formatMinutes leaves the text empty.
    if (capacity.averageTimeToFull == 0xFFFF) {
        snprintf(toFull, sizeof toFull, "Battery is not being charged. ");
    } else if (oem == kOemWithoutChargeTime && capacity.averageTimeToFull == 0) {
        snprintf(toFull, sizeof toFull, "N/A ");
    } else {
        formatMinutes(capacity.averageTimeToFull, toFull, sizeof toFull);
    }
    printMessage(kMsgCapacity, adapter, capacity.relativeStateOfCharge, capacity.absoluteStateOfCharge,
                 capacity.remainingCapacity, capacity.fullChargeCapacity, runTime, averageEmpty, toFull,
                 capacity.cycleCount);
}

int AdpBbuCp::showDesign(CpController* cp, AdpBbuPo* po) {
    int adapter = adapterNumber(cp);
    uint8_t type = 0;
    if (getBatteryType(cp, &type) != 0) {
        printMessage(kMsgAdapterText, adapter, "Get BBU Status Info Failed.");
        return -1;
    }
    BatteryMfgData mfg;
    std::memset(&mfg, 0, sizeof mfg);
    int st = sendToController(OPC_BBU_MFG_DATA, &mfg, cp);
    if (st != 0) {
        // Without the manufacturing record both FRU texts read N/A.
        logFirmwareFailure(kLogSource, __LINE__, OPC_BBU_MFG_DATA, st);
        // Cleared again in case the failed command left part of a record, since printDesign takes
        // a nonzero first byte as a text to show.
        std::memset(&mfg, 0, sizeof mfg);
    }
    BbuDesignInfo design;
    std::memset(&design, 0, sizeof design);
    st = sendToController(OPC_BBU_DESIGN, &design, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_DESIGN, st, "Get BBU Design Info Failed.");
        return -1;
    }
    printDesign(po, design, mfg, type);
    return 0;
}

void AdpBbuCp::printDesign(AdpBbuPo* po, const BbuDesignInfo& design, const BatteryMfgData& mfg, uint8_t type) {
    int adapter = po->getAdapter();
    uint32_t date = design.manufactureDate;
    // The date is packed, with the day in bits 0 to 4 and the month in bits 5 to 8. A low part of
    // 177, which is 5 * 32 + 17, is month 5, day 17.
    int day = static_cast<int>(date & 0x1F);
    int month = static_cast<int>((date >> 5) & 0x0F);
    int year = static_cast<int>((date >> 9) & 0xFFFF);
    char batteryFru[9] = "N/A", moduleFru[9] = "N/A";
    // The precision of 8 stops the read at the end of a field that has no NUL; the ninth byte of
    // the buffer takes the terminator.
    if (mfg.batteryFru[0] != '\0') snprintf(batteryFru, sizeof batteryFru, "%.8s", mfg.batteryFru);
    if (mfg.moduleFru[0] != '\0') snprintf(moduleFru, sizeof moduleFru, "%.8s", mfg.moduleFru);
    if (type == BBU_TYPE_QZVC) {
        printMessage(kMsgModuleDesign, adapter, month, day, year, design.designCapacity, design.designVoltage,
                     design.serialNumber, design.manufactureName, design.deviceName, design.deviceChemistry, batteryFru,
                     moduleFru);
    } else {
        printMessage(kMsgDesign, adapter, month, day, year, design.designCapacity, design.designVoltage,
                     design.specificationInfo, design.serialNumber, design.packStatConfiguration,
                     design.manufactureName, design.deviceName, design.deviceChemistry, batteryFru);
    }
    if (design.moduleVersion[0] != '\0') {
        char line[100] = {};
        snprintf(line, sizeof line, "Module Version = %.8s\n", design.moduleVersion);
        printMessage(kMsgText, line);
    }
    char lines[100] = {};
    snprintf(lines, sizeof lines, "%s = %d\n%s = %d\n", "  Transparent Learn", design.transparentLearn, "  App Data",
             design.appData);
    printMessage(kMsgText, lines);
}

// ---- properties -------------------------------------------------------------

int AdpBbuCp::readPropertyRecords(CpController* cp, int adapter, BbuProperties* properties, BbuStatus* status,
                                  BbuDesignInfo* design) {
    // Reads properties, status and design in turn and stops at the first failure, which it reports
    // itself, so callers just return. The records are complete only if the result is 0.
    std::memset(properties, 0, sizeof *properties);
    int st = sendToController(OPC_BBU_PROPERTIES_GET, properties, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_PROPERTIES_GET, st, "Get BBU Properties Failed.");
        return -1;
    }
    std::memset(status, 0, sizeof *status);
    st = sendToController(OPC_BBU_STATUS, status, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_STATUS, st, "Get BBU Status Failed.");
        return -1;
    }
    std::memset(design, 0, sizeof *design);
    st = sendToController(OPC_BBU_DESIGN, design, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_DESIGN, st, "Get BBU Design Info Failed.");
        return -1;
    }
    return 0;
}

int AdpBbuCp::showProperties(CpController* cp, AdpBbuPo* po) {
    BbuProperties properties;
    BbuStatus status;
    BbuDesignInfo design;
    if (readPropertyRecords(cp, adapterNumber(cp), &properties, &status, &design) != 0) return -1;
    printProperties(po, properties, status.batteryType, design.transparentLearn, design.bbuModeSupported);
    return 0;
}

void AdpBbuCp::printProperties(AdpBbuPo* po, const BbuProperties& properties, uint8_t type, uint8_t transparentLearn,
                               uint8_t bbuModeSupported) {
    char nextLearn[32] = "None";
    // A next learn time has meaning in mode 0 alone; in the other modes the text stays "None".
    if (properties.autoLearnMode == 0) formatFwTime(properties.nextLearnTime, nextLearn, sizeof nextLearn);
    printMessage(kMsgProperties, po->getAdapter(),
                 static_cast<unsigned long>(properties.autoLearnPeriod / kSecondsPerDay), nextLearn,
                 properties.learnDelayInterval, learnModeText(properties.autoLearnMode, transparentLearn));
    if (type == BBU_TYPE_HALBEX08 && bbuModeSupported) {
        char line[32];
        snprintf(line, sizeof line, "  BBU Mode = %d\n", properties.bbuMode);
        printMessage(kMsgText, line);
    }
}

int AdpBbuCp::setPropertiesFromFile(CpController* cp, AdpBbuPo* po) {
    int adapter = adapterNumber(cp);
    BbuProperties properties;
    BbuStatus status;
    BbuDesignInfo design;
    // The file changes just the properties it names, so the current record has to be read first as
    // the base for what is sent.
    if (readPropertyRecords(cp, adapter, &properties, &status, &design) != 0) return -1;
    FileIO* io = FileIO::getInstance();
    string name = po->getFileName();
    FileHandle* file = io->open(name.c_str(), "r");
    if (file == nullptr) {
        printMessage(kMsgAdapterText, adapter, "Failed open file.");
        return -1;
    }
    // The file is open by now, so this refusal has to close it, as the normal path does after
    // reading.
    if (design.transparentLearn && status.batteryType == BBU_TYPE_QZVC) {
        io->close(file);
        printMessage(kMsgAdapterText, adapter, "Can not set bbu properties for QZVC Battery with Transparent Learn.");
        return -1;
    }
    BbuPropertyLimits limits = {status.batteryType, design.transparentLearn, design.bbuModeSupported};
    bool applied = false;
    int result = readBbuPropertiesFile(file, &properties, limits, adapter, &applied);
    io->close(file);
    // The reader has printed its own message. Leaving here discards a record that may be half
    // changed, so the controller keeps its old settings.
    if (result != 0) return -1;
    if (!applied) {
        printMessage(kMsgAdapterText, adapter, "No Property match found in File. Set BBU Properties Failed.");
        return -1;
    }
    int st = sendToController(OPC_BBU_PROPERTIES_SET, &properties, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_PROPERTIES_SET, st, "Set BBU Properties Failed.");
        return -1;
    }
    printMessage(kMsgAdapterText, adapter, "Set BBU Properties Succeeded.");
    return 0;
}

// ---- learn schedule -----------------------------------------------------------

int AdpBbuCp::getFirmwareTime(CpController* cp, uint32_t* seconds) {
    // Read into a local value first, so the caller's variable changes only on success.
    uint32_t value = 0;
    int st = sendToController(OPC_FW_TIME, &value, cp);
    if (st != 0) {
        reportFailure(adapterNumber(cp), OPC_FW_TIME, st, "Get FW Time Failed.");
        return st;
    }
    *seconds = value;
    return 0;
}

int AdpBbuCp::scheduleLearn(CpController* cp, AdpBbuPo* po) {
    int adapter = adapterNumber(cp);
    BbuProperties properties;
    // The record read here is the base of the later write: disable changes the mode, start changes
    // the mode and the time, and the rest goes back as it came.
    std::memset(&properties, 0, sizeof properties);
    int st = sendToController(OPC_BBU_PROPERTIES_GET, &properties, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_PROPERTIES_GET, st, "Get BBU Properties Failed.");
        return -1;
    }
    // The dispatcher refreshed the model just before the processor runs.
    RaidManager* rm = nullptr;
    Adapter* a = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &a) != 0) return -1;
    // An unsupported adapter returns 1, apart from the -1 of a failure, and the schedule can't be
    // displayed on it either.
    if (!a->isRealTimeSchedulingSupported()) {
        printMessage(kMsgNoRealTime, adapter);
        return 1;
    }
    BbuDesignInfo design;
    std::memset(&design, 0, sizeof design);
    st = sendToController(OPC_BBU_DESIGN, &design, cp);
    if (st != 0) {
        reportFailure(adapter, OPC_BBU_DESIGN, st, "Get BBU Design Info Failed.");
        return -1;
    }
    uint8_t type = 0;
    if (getBatteryType(cp, &type) != 0) type = 0;
    uint8_t option = po->getScheduleOption();
    // Displaying the schedule stays allowed for this battery. An unreadable type was set to 0
    // above and so does not trigger the refusal.
    if (design.transparentLearn && type == BBU_TYPE_QZVC && option != BBU_SCHEDULE_INFO) {
        printMessage(kMsgAdapterText, adapter,
                     "Can not set bbu Schedule Learn for QZVC Battery with Transparent Learn.");
        return -1;
    }
    // Stays empty for a start request, so the result line then begins with the blank of the
    // appended text. For disable it reads "Disable: Battery Learn Scheduling Operation
    // Successful."
    char text[128] = {};
    if (option == BBU_SCHEDULE_DISABLE) {
        // Mode 1 is the one shown as "Disabled". The stored learn time is left as it is, and
        // printLearnSchedule prints "None" for it.
        properties.autoLearnMode = 1;
        snprintf(text, sizeof text, "Disable:");
    } else if (option == BBU_SCHEDULE_INFO) {
        // Returns before the write below, so a display changes nothing on the controller.
        return printLearnSchedule(properties, design);
    } else if (option == BBU_SCHEDULE_START) {
        time_t base = firmwareEpoch(0);
        uint32_t fwTime = 0;
        st = getFirmwareTime(cp, &fwTime);
        if (st != 0) return st;
        // The controller counts seconds from its own epoch. Adding the base gives a host time, and
        // taking the base off the target later turns the start back into controller time.
        time_t now = base + static_cast<time_t>(fwTime);
        struct tm local;
        if (localtime_r(&now, &local) == nullptr) return -1;
        // The offset is worked out from the controller's clock, not from the host's, as the
        // controller is the one that starts the learn cycle.
        long offset = learnStartOffset(local, po->learnDay, po->getLearnStart()[BBU_LEARN_START_HOUR]);
        if (offset < 0) {
            // The controller's clock already stands in the requested hour.
            printMessage(kMsgAdapterText, adapter,
                         "Battery Learn Scheduling Operation Failed: the start is the current hour.");
            return -1;
        }
        time_t target = now + offset;
        struct tm check;
        // The daylight-saving state is looked up for the target, not for now, because the start
        // can be up to a week away, across a change.
        if (localtime_r(&target, &check) != nullptr && check.tm_isdst > 0) target += dstOffset();
        // Near the end of the controller's clock the start may lie past what its 32 bits hold,
        // which would wrap to a start long past: refused, as a start time past it is.
        const long long start = static_cast<long long>(target - base);
        // The cast keeps the low 32 bits, so a start that does not fit comes back different:
        // 4294967300 becomes 4. A negative start fails the same test.
        if (start != static_cast<long long>(static_cast<uint32_t>(start))) {
            printMessage(kMsgAdapterText, adapter,
                         "Battery Learn Scheduling Operation Failed: the start is past the controller's time.");
            return -1;
        }
        properties.nextLearnTime = static_cast<uint32_t>(start);
        // Mode 0 is needed along with the time, since the displays show a learn time in that mode
        // alone.
        properties.autoLearnMode = 0;
    } else {
        return -1;
    }
    st = sendToController(OPC_BBU_PROPERTIES_SET, &properties, cp);
    if (st != 0) {
        logFirmwareFailure(kLogSource, __LINE__, OPC_BBU_PROPERTIES_SET, st);
        appendf(text, sizeof text, " %s", "Battery Learn Scheduling Operation Failed.");
        printMessage(kMsgAdapterText, adapter, text);
        return st;
    }
    appendf(text, sizeof text, " %s", "Battery Learn Scheduling Operation Successful.");
    printMessage(kMsgAdapterText, adapter, text);
    if (option == BBU_SCHEDULE_START) {
        // The record is read again, so the schedule printed is the one the controller now holds
        // and not the one that was sent.
        std::memset(&properties, 0, sizeof properties);
        st = sendToController(OPC_BBU_PROPERTIES_GET, &properties, cp);
        if (st != 0) {
            reportFailure(adapter, OPC_BBU_PROPERTIES_GET, st, "Get BBU Properties Failed.");
            return -1;
        }
        printLearnSchedule(properties, design);
    }
    return 0;
}

int AdpBbuCp::printLearnSchedule(const BbuProperties& properties, const BbuDesignInfo& design) {
    char text[256] = {};
    appendf(text, sizeof text, "%s\n\n", "Battery Learn Scheduling Information:");
    appendf(text, sizeof text, "%s %s\n",
            "Auto Learn Mode: ", learnModeText(properties.autoLearnMode, design.transparentLearn));
    if (properties.autoLearnMode != 0) {
        appendf(text, sizeof text, "%s %s\n", "Schedule Time:", "None");
    } else {
        time_t base = firmwareEpoch(0);
        time_t t = base + static_cast<time_t>(properties.nextLearnTime);
        struct tm local;
        if (localtime_r(&t, &local) != nullptr && local.tm_isdst > 0) {
            // Takes off the daylight-saving offset that scheduleLearn adds when it stores a start.
            // The time is then converted afresh below, because local still holds the unshifted
            // one.
            t = base + static_cast<time_t>(properties.nextLearnTime) - dstOffset();
        }
        // If the conversion fails, the line with the schedule time is left out and the rest is
        // still printed.
        if (localtime_r(&t, &local) != nullptr) {
            appendf(text, sizeof text, "%s %s, %s %d, %d at %.2d:%.2d:%.2d \n",
                    "Schedule Time:", kWeekDays[local.tm_wday], kMonths[local.tm_mon], local.tm_mday,
                    local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
        }
    }
    // Whole weeks, rounded down: 2592000 seconds, or 30 days, show as 4 weeks.
    appendf(text, sizeof text, "%s %d Weeks\n",
            "Interval :", static_cast<uint8_t>(properties.autoLearnPeriod / kSecondsPerWeek));
    printMessage(kMsgText, text);
    return 0;
}

// ---- operations ---------------------------------------------------------------

int AdpBbuCp::runBatteryOperation(CpController* cp, AdpBbuPo* po) {
    // The three operations differ just in opcode and name, so one more needs a case here and a
    // label in process.
    uint32_t opcode;
    const char* name;
    switch (po->getSubCommand()) {
    case BBU_SUB_LEARN:
        opcode = OPC_BBU_LEARN;
        name = "BBU Learn";
        break;
    case BBU_SUB_MFG_SLEEP:
        opcode = OPC_BBU_MFG_SLEEP;
        name = "BBU MFG Sleep";
        break;
    case BBU_SUB_MFG_SEAL:
        opcode = OPC_BBU_MFG_SEAL;
        name = "BBU MFG SEAL";
        break;
    default: return -1;
    }
    int adapter = adapterNumber(cp);
    char text[64];
    // The command carries no data in either direction, hence the null buffer; its status is the
    // whole result.
    int st = sendToController(opcode, nullptr, cp);
    if (st != 0) {
        logFirmwareFailure(kLogSource, __LINE__, opcode, st);
        snprintf(text, sizeof text, "%s Failed", name);
        printMessage(kMsgAdapterText, adapter, text);
        return -1;
    }
    snprintf(text, sizeof text, "%s Succeeded.", name);
    printMessage(kMsgAdapterText, adapter, text);
    return 0;
}

int AdpBbuCp::readEepromData(CpController* cp, AdpBbuPo* po) {
    uint8_t reply[9] = {};
    // The mailbox carries the fixed word 1, then the offset cut to its low 16 bits, then the byte
    // count.
    uint32_t mailbox[3] = {1, po->getEepromOffset() & 0xFFFFu, po->getEepromByteCount()};
    DcmdOptions options;
    options.ownRules = true;
    int st = ::sendDcmd(cp->getController(), OPC_BBU_GG_EEPROM, reply, sizeof reply, mailbox[0], mailbox[1], mailbox[2],
                        options);
    printMessage(kMsgAdapterHeader, adapterNumber(cp));
    printMessage(kMsgText, "Data Received (in decimal) = ");
    // The 16-bit value takes bytes 7 and 8, the last two of the nine-byte reply.
    const size_t kEepromValue = 7;  // the reply ends with the 16-bit value read
    printMessage(kMsgNumber, static_cast<int>(rdU16(reply + kEepromValue)));
    printMessage(kMsgNewline);
    return st;
}

int AdpBbuCp::showModes(CpController* cp, AdpBbuPo* po) {
    int adapter = adapterNumber(cp);
    // Room for the 4-byte count and one 8-byte entry. This first read serves to learn the count,
    // which sizes the buffer of the second.
    uint8_t first[12] = {};
    int st = sendToController(OPC_BBU_MODES, first, cp);
    // Shared by both reads. Status 2 is told to the user as missing information rather than as a
    // failure, yet it is still returned as nonzero.
    auto report = [&](int status) {
        reportFailure(adapter, OPC_BBU_MODES, status,
                      status == 2 ? "BBU Mode Information not available." : "Get BBU Modes Failed.");
        return status;
    };
    if (st != 0) return report(st);
    uint32_t count = rdU32(first);  // the entry count
    // Computed in 64 bits so that a large count can't wrap: 3 entries need 28 bytes, while
    // 0x20000000 entries need 4294967300, which is over the limit and takes the allocation failure
    // path.
    uint64_t length = 4 + 8 * static_cast<uint64_t>(count);
    // The data length of a firmware command is 32 bits wide.
    uint8_t* modes = length <= 0xFFFFFFFFu ? new (std::nothrow) uint8_t[length] : nullptr;
    if (modes == nullptr) {
        printMessage(kMsgText, "Failed to allocate memory\n");
        return -1;
    }
    // The length is passed explicitly because it depends on the count.
    st = readDcmd(cp->getController(), OPC_BBU_MODES, modes, static_cast<uint32_t>(length));
    if (st != 0) {
        // The buffer belongs to this method and has to be freed on this path as well as after
        // printing.
        delete[] modes;
        return report(st);
    }
    printModes(po, modes, count);
    delete[] modes;
    return 0;
}

void AdpBbuCp::printModes(AdpBbuPo* po, const uint8_t* modes, uint32_t allocatedEntries) {
    printMessage(kMsgText, "Adapter-ID :");
    printMessage(kMsgAdapterHeader, po->getAdapter());
    // This is the count of the second reply, which may differ from the one the buffer was sized
    // for.
    uint32_t count = rdU32(modes);  // the entry count
    if (count == 0) {
        printMessage(kMsgText, "No BBU Modes supported\n");
        return;
    }
    printMessage(kMsgText,
                 "\nBbuMode-ID Retention-Time(Hrs) Service-Life(Yrs) Temperature(Dg-Centi) TransparentLearn\n");
    // Keeps the loop inside the buffer: if the second reply says 5 but 3 entries were allocated, 3
    // rows are printed.
    if (count > allocatedEntries) count = allocatedEntries;
    for (uint32_t k = 0; k < count; ++k) {
        const BbuModeEntry& e = bbuModes(modes)[k];
        printMessage(kMsgModeRow, static_cast<unsigned int>(e.modeId), static_cast<unsigned int>(e.retentionTime),
                     static_cast<unsigned int>(e.serviceLife), static_cast<unsigned int>(e.temperature),
                     static_cast<unsigned int>(e.flags & 1));
    }
}
