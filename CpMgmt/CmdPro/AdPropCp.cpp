// Adapter property processor: reads or changes one controller property through the
// cached properties record of the adapter and writes the record back once.
#include "CpMgmt/CmdPro/AdPropCp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "raid/AdapterDataOzm.h"
#include "parsers/AdpProp.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/Dcmd.h"
#include "raid/CachedRecords.h"
#include "ctrl/DpParams.h"
#include "raid/LdRecords.h"
#include "util/Logger.h"
#include "raid/RaidManager.h"
#include "raid/VirtualDisk.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/BbuRecords.h"
#include "raid/WriteBack.h"
#include "raid/MfcDefaults.h"

namespace {
// Shows or changes one adapter property, driven by the table kProperties, which maps a property id
// to its feature need, its get and set entries and its texts. process() fills a Run with the
// parsed values, the adapter and the controller information, checks the features, then hands over
// to getProperty() or setProperty(). A set loads the properties first, lets the entry change them
// and commits once at the end, so an entry that fails or refuses ends the command before the
// commit. Entries report through their status and through the refused, quiet and text fields of
// Run.
CpRegistration<AdpPropertyCp> adpPropertyCpRegistration;

const char kLogSource[] = "CpMgmt/CmdPro/AdPropCp";

// Size of the zeroed buffer that receives the battery status, passed as the transfer length too.
enum { BBU_STATUS_SIZE = 64 };

// Bit 0 is the lowest: bit(0x20, 5) is true.
bool bit(uint8_t byte, unsigned b) { return (byte >> b) & 1; }

// Words a value reads as in the property lines.
const char* ed(long v) { return v ? "Enabled" : "Disabled"; }
// For properties that store a "disabled" flag: 1 means the feature is off, so the words are
// swapped against ed().
const char* de(long v) { return v ? "Disabled" : "Enabled"; }
const char* enDis(long v) { return v ? "Enable" : "Disable"; }
// The swapped form of enDis(), for success texts of the same inverted flags.
const char* disEn(long v) { return v ? "Disable" : "Enable"; }
// Here 0 reads "Auto" and any other value means load balancing is off; the set text below differs
// just in its word form.
const char* loadBalanceShown(long v) { return v ? "Disabled" : "Auto"; }
const char* loadBalanceText(long v) { return v ? "Disable" : "Auto"; }

// Any value except 0 and 2 reads as 128MB, not only 1.
const char* coercionText(long v) { return v == 0 ? "Disabled" : v == 2 ? "1GB" : "128MB"; }

const char* alarmText(long v) {
    switch (v) {
    case 0: return "Disabled";
    case 1: return "Enabled";
    case 3: return "Missing";
    default: return "Unknown";
    }
}

// The alarm modes a set writes: 0 off, 1 on, 2 silenced.
const char* alarmSetText(long v) { return v == 2 ? "Silenced" : ed(v); }

const char* backplaneText(long v) {
    switch (v) {
    case 0: return "None";
    case 1: return "SGPIO";
    case 2: return "i2c SEP";
    case 3: return "SGPIO/i2c SEP";
    default: return "Unknown";
    }
}

// Codes 1 and 5 share a name, and the name of 6 depends on whether the controller tells "maximum"
// from "maximum without caching". An unlisted code gives an empty string, never null, so the
// result can go straight into a format.
const char* policyName(uint8_t code, bool maxWithoutCaching) {
    switch (code) {
    case 0: return "Controller defined";
    case 1:
    case 5: return "Automatic";
    case 2: return "Maximum";
    case 6: return maxWithoutCaching ? "Maximum without caching" : "Maximum";
    case 254: return "None";
    default: return "";
    }
}

// Prints a ready-made text; the command then ends with -1 and writes nothing.
int refuse(const char* text) {
    printMessage(kMsgText, text);
    return -1;
}
}  // namespace

// State of one command, passed by reference to every table entry. process() clears it and fills it
// before an entry runs, and deletes it at the end, so entries must not keep pointers into it.
struct AdpPropertyCp::Run {
    AdpPropertyCp* self;
    CpController* cp;
    Adapter* adapter;
    int adapterNo;
    uint16_t property;
    // The value as parsed; the entries narrow it to the type of their adapter operation.
    int32_t value;
    // The low byte of value: 300 becomes 44. Checks that must see larger numbers have to use value
    // instead.
    uint8_t val8;
    uint16_t val16;
    // Borrowed from the caller of process(), which does not delete it here; entries take second
    // values and tuning options from it.
    AdpPropertyPo* po;
    // Read once in process() before the feature checks; entries rely on it being filled.
    ControllerInfo info;
    bool refused;  // ended by a refusal text: no closing message
    bool quiet;    // a set that prints no success line
    // The success text of a set, printed by setProperty() after the commit; showPerfTuning uses it
    // as a line buffer.
    char text[100];
};

namespace {
typedef AdpPropertyCp::Run Run;

// What a property needs besides the properties record.
enum Needs : uint8_t {
    // Nothing is asked of the controller; both missingFeature() and supports() let the property
    // through.
    kNothing,
    // Controller features, looked at before anything else; a refusal text when missing.
    kLdPowerSaving,
    // Together with the need above, answered by missingFeature() from the feature bits in
    // Run::info, so no adapter call is made for it.
    kEmergencySpares,
    // Looked at when the entry runs (after the properties are loaded, for a set).
    kSpinDown,       // the adapter's answer; its line, then the failure line of a set
    kPi,             // likewise
    kSsdPatrolRead,  // a set only; its line, then the failure line
    kPerfTuning,     // a refusal text
};

// Declared ahead because Entry takes a row, while the row itself holds Entry pointers.
struct PropertyRow;
// Shows or changes the property; 0 or the failing status. A set entry fills run.text.
typedef int (*Entry)(Run& run, const PropertyRow& row);
// Prints the line `shown` with the adapter number and the value read.
typedef void (*Show)(MessageCode shown, int adapterNo, long value);
// Formats the success text of a set with the value written.
typedef void (*TextOf)(char* out, size_t size, const char* format, long value);

// One adapter property. The value width is the adapter operation's own: each entry
// reads or writes the value in the type its operation takes.
struct PropertyRow {
    // Must be unique in the table, since findProperty() returns the first match.
    uint16_t id;  // the property keyword's token, or the id a group of keywords shares
    Needs needs;
    // When null, getProperty() answers with the invalid option line and -1.
    Entry get;          // none: -AdpGetProp has nothing to show
    // May be 0 where the entry or its show function prints without using it.
    MessageCode shown;  // the line showing the value
    // Called by showValue after a successful read; null in rows whose get entry prints the line
    // itself.
    Show show;
    // When null, setProperty() answers with the invalid option line and the failure line.
    Entry set;         // none: -AdpSetProp has nothing to change
    // A printf format with one conversion that has to suit textOf: %d with textNumber, %ld with
    // textLong, %s with textWord. Null where the entry writes run.text itself or prints no success
    // line.
    const char* text;  // the success text of a set
    // Receives the value after narrowing, so the text names what was handed to the adapter and not
    // the number typed.
    TextOf textOf;
};

void asNumber(MessageCode shown, int adapterNo, long v) { printMessage(shown, adapterNo, (int)v); }

// The word function is a template argument, so each instance is an ordinary function that fits the
// Show pointer in the table.
template <const char* (*Word)(long)>
void asWord(MessageCode shown, int adapterNo, long v) {
    printMessage(shown, adapterNo, Word(v));
}

// Minutes after midnight, as hours and minutes.
void asHoursMinutes(MessageCode shown, int adapterNo, long v) {
    // 810 minutes are shown as 13 and 30.
    printMessage(shown, adapterNo, (int)v / 60, (int)v % 60);
}

// "label word" through the text line, then the new-line line.
void asLabelled(const char* label, long v) {
    // The message is made up here because these properties have no message code of their own; the
    // rows pass 0 for it.
    char line[100];
    snprintf(line, sizeof line, "%s %s", label, ed(v));
    printMessage(kMsgText, line);
    printMessage(kMsgNewline);
}

// The cast is needed because %d reads an int, while the value arrives as a long.
void textNumber(char* out, size_t size, const char* format, long v) { snprintf(out, size, format, (int)v); }
// Passes the long unchanged and therefore needs %ld in the row's text.
void textLong(char* out, size_t size, const char* format, long v) { snprintf(out, size, format, v); }

template <const char* (*Word)(long)>
void textWord(char* out, size_t size, const char* format, long v) {
    snprintf(out, size, format, Word(v));
}

// The value type of an adapter get operation.
template <class Op>
struct Getter;
// Matches an adapter operation that returns int and fills one value through a pointer, and takes T
// from its signature. The general template has no body, so an operation of another shape stops the
// build instead of reading the wrong width.
template <class T>
struct Getter<int (Adapter::*)(T*)> {
    typedef T Value;
};

// The value type of an adapter set operation, which takes it by value or through a pointer.
template <class Op>
struct Setter;
// Matches operations that take the value itself; T then decides how writeValue narrows the parsed
// number.
template <class T>
struct Setter<int (Adapter::*)(T)> {
    typedef T Value;
    static int call(Adapter* a, int (Adapter::*op)(T), T v) { return (a->*op)(v); }
};
// More specialised than the form above, so a const pointer parameter is matched here and Value is
// the type pointed to, not the pointer.
template <class T>
struct Setter<int (Adapter::*)(const T*)> {
    typedef T Value;
    // Points at this function's own parameter, so the address is valid just for the duration of
    // the call.
    static int call(Adapter* a, int (Adapter::*op)(const T*), T v) { return (a->*op)(&v); }
};

// The variable has the exact type the operation writes, so the call cannot write past it or leave
// upper bytes unset. It is widened to long for the show function, and nothing is shown when the
// read fails; getProperty() then prints the failure line.
template <auto Get>
int showValue(Run& run, const PropertyRow& row) {
    typename Getter<decltype(Get)>::Value v = 0;
    int st = (run.adapter->*Get)(&v);
    if (st == 0) row.show(row.shown, run.adapterNo, v);
    return st;
}

template <auto Set>
int writeValue(Run& run, const PropertyRow& row) {
    typedef Setter<decltype(Set)> Op;
    // Narrows without a check: in an 8-bit operation 300 would be written as 44. Limits therefore
    // have to be applied before this point, as writeMode and writeSpinDownTime do.
    typename Op::Value v = static_cast<typename Op::Value>(run.value);
    int st = Op::call(run.adapter, Set, v);
    // The text is made only after the adapter accepted the value; on failure run.text stays as it
    // was and the caller prints the failure line.
    if (st == 0) row.textOf(run.text, sizeof run.text, row.text, v);
    return st;
}

// A flag: any non-zero value switches it on.
template <auto Set>
int writeFlag(Run& run, const PropertyRow& row) {
    typedef Setter<decltype(Set)> Op;
    // Compares before narrowing: 256 becomes 1 here, whereas a cast to 8 bits would turn it into 0
    // and switch the flag off.
    typename Op::Value on = run.value != 0;
    int st = Op::call(run.adapter, Set, on);
    if (st == 0) row.textOf(run.text, sizeof run.text, row.text, on);
    return st;
}

// The mode of a group of keywords; the display modes above Last have nothing to write.
template <auto Set, int32_t Last>
int writeMode(Run& run, const PropertyRow& row) {
    // Tested on the full parsed value, before any narrowing. For the alarm, Last is 2, so 2 passes
    // and 3 is rejected; NCQ and auto enhanced import stop at 1. The result -1 is not marked as a
    // refusal, so setProperty() adds its failure line.
    if (run.value < 0 || run.value > Last) {
        printMessage(kMsgInvalidOption);
        return -1;
    }
    return writeValue<Set>(run, row);
}

// A property the controller does not have: shown as such, and a set changes nothing.
int notSupported(Run& run, const PropertyRow&) {
    printMessage(kMsgText, "Not Supported\n");
    // Matters for a set: the 0 returned lets setProperty() go on to the commit, and this flag
    // keeps it from printing a success line for a property that was not changed.
    run.quiet = true;
    return 0;
}

int showWriteBack(Run& run, const PropertyRow&) {
    // Any nonzero answer reads as "not possible", including a failed battery or progress query;
    // checkWriteBack() has its own lines for some of these, printed ahead of this one. The entry
    // returns 0 regardless, so no failure line follows.
    printMessage(run.self->checkWriteBack(run.cp) == 0 ? kMsgAdapterWriteBackPossible : kMsgAdapterWriteBackNot,
                 run.adapterNo);
    return 0;
}

// Spin-down time in minutes, from 30 to 1440.
int writeSpinDownTime(Run& run, const PropertyRow& row) {
    // The limits themselves are allowed: 30 and 1440 pass, 29 and 1441 do not. A rejected value
    // returns -1 without marking a refusal, so the failure line of the set is printed after the
    // text.
    if (run.val16 < 30) {
        printMessage(kMsgText, "SpinDown time value should be greater than 30 Minutes\n");
        return -1;
    }
    if (run.val16 > 1440) {
        printMessage(kMsgText, "SpinDown time value should be less than 1440 Minutes\n");
        return -1;
    }
    // The limits hold, so the common path can do the write and build the text.
    return writeValue<&Adapter::setSpinDownTime>(run, row);
}

int showDpm(Run& run, const PropertyRow& row) {
    uint8_t on = 0;
    // The operation has a second output, which is not wanted here; because of it the operation
    // does not fit Getter and needs this entry.
    int st = run.adapter->getDpmConfig(&on, nullptr);
    // This message takes the word first and the adapter number second, the reverse of the other
    // property lines, so asWord cannot be used for it.
    if (st == 0) printMessage(row.shown, ed(on), run.adapterNo);
    return st;
}

int writeDpm(Run& run, const PropertyRow& row) {
    // Takes two arguments and so does not fit Setter; the second is passed as 0.
    int st = run.adapter->controlDpm(run.val8, 0);
    if (st == 0) row.textOf(run.text, sizeof run.text, row.text, run.val8);
    return st;
}

int showPowerSavingPolicy(Run& run, const PropertyRow&) {
    uint8_t code = 0, withoutCaching = 0;
    // Both answers are needed before anything is printed, since code 6 has a different name
    // depending on the second one. The first failing status is returned and skips the rest.
    int st = run.adapter->getDefaultLdPowerSavingPolicy(&code);
    if (st == 0) st = run.adapter->isMaxPowerSavingWithoutCaching(&withoutCaching);
    if (st == 0) printMessage(kMsgAdapterDefaultPowerSavings, run.adapterNo, policyName(code, withoutCaching != 0));
    return st;
}

// Without "maximum without caching" the controller's code for "maximum" is 6.
int writePowerSavingPolicy(Run& run, const PropertyRow&) {
    // The same controller bit decides three things here: whether 6 is accepted, whether 2 is
    // translated, and which name the success text uses.
    bool withoutCaching = bit(run.info.vdOps[1], 5);
    uint8_t code = run.val8;
    if (!withoutCaching) {
        // Checked before the translation below; the other way round, a valid 2 would already have
        // become 6 and be refused.
        if (code == 6) {
            run.refused = true;
            return refuse("Invalid power savings level input.\n");
        }
        // A typed 2 is sent as 6, and policyName(6, false) still prints "Maximum".
        if (code == 2) code = 6;
    }
    int st = run.adapter->setDefaultLdPowerSavingPolicy(code);
    if (st == 0)
        snprintf(run.text, sizeof run.text, "Default LD power savings policy to %s", policyName(code, withoutCaching));
    return st;
}

// A daily window without power savings, when the manufacturing defaults allow one.
int schedulePowerSaving(Run& run, const PropertyRow&) {
    uint8_t mfc[MFG_DEFAULTS_SIZE];
    memset(mfc, 0, sizeof mfc);
    // The defaults are read afresh from the controller for each such command; nothing is changed
    // on the adapter until they have been checked.
    int st = run.self->sendDirectCommand(OPC_MFG_DEFAULTS_GET, mfc, sizeof mfc, run.cp);
    if (st != 0) {
        printMessage(kMsgText, "\nFailed to read MFC default data from adapter\n");
        logFirmwareFailure(kLogSource, __LINE__, OPC_MFG_DEFAULTS_GET, st);
        // Set because the text above already explains the end of the command; setProperty() then
        // returns without its failure line and without the commit.
        run.refused = true;
        return -1;
    }
    uint8_t powerSavings = recordAt<MfcDefaultsRecord>(mfc).disablePowerSavings;
    // 0xFF is tested separately because it also has bit 0x40 set and would otherwise pass. 0x40 is
    // accepted; 0x3F and 0xFF are refused.
    if (powerSavings == 0xFF || !(powerSavings & 0x40)) {
        run.refused = true;
        return refuse("Failed to schedule disable power savings on the adapter.\n");
    }
    // The interval comes from the first value and the time from the second. The time is set only
    // if the interval was accepted, and a failure in either ends the set before the commit.
    st = run.adapter->setPowerSavingDisabledInterval(run.val8);
    if (st == 0) st = run.adapter->setPowerSavingDisabledTime((uint16_t)run.po->getSecondValue());
    if (st == 0) snprintf(run.text, sizeof run.text, "Disable LD power saving schedule ");
    return st;
}

int showPerfMode(Run& run, const PropertyRow&) {
    // Uses the controller information read at the start of the command, so no adapter call is
    // made. The mask leaves just the mode bits; a mode other than 0 or 1 prints an empty text.
    switch (run.info.properties.perfMode & ControllerProperties::PERF_MODE_MASK) {
    case 0: printMessage(kMsgText, "Perf Tuned Mode : Best IOPS\n"); break;
    case 1: printMessage(kMsgText, "Perf Tuned Mode : Least Latency\n"); break;
    default: printMessage(kMsgText, ""); break;
    }
    return 0;
}

// The mode, then its optional tuning: latency for OEM 2, I/O ordering for the others.
int writePerfMode(Run& run, const PropertyRow&) {
    Adapter* a = run.adapter;
    uint8_t mode = run.val8;
    uint8_t flush = run.po->getMaxFlushLines();
    // 255 in this value or in the latency stands for "not given", as the tests below treat it.
    uint8_t orderIos = (uint8_t)run.po->getSecondValue();
    uint8_t latency = run.po->getMaxPdLatency();
    // Comes first since the mode can be set alone; a failure here leaves the tuning untouched.
    int st = a->setPerfMode(mode);
    if (st != 0) return st;
    snprintf(run.text, sizeof run.text, "Perf Mode :  %d", mode);
    // With neither tuning value given, the mode text already prepared is the whole result, and a
    // flush line count on its own is not used.
    if (orderIos == 255 && latency == 255) return 0;
    uint32_t oem = 0;
    st = a->getOemId(&oem);
    if (st != 0) return st;
    // Past the test above at least one value was given. If the latency is missing, it must have
    // been the I/O ordering, which OEM 2 does not take, so the text names that option. The next
    // test is the mirror case.
    if (oem == 2 && latency == 255) {
        run.refused = true;
        return refuse("numOrderIOs is an Invalid option\n");
    }
    if (oem != 2 && orderIos == 255) {
        run.refused = true;
        return refuse("maxPDLatency is an Invalid option\n");
    }
    if (oem == 2) {
        // The adapter takes the latency in steps of 25 ms, rounded down: 100 is sent as 4, and so
        // is 110. The text below repeats the number as typed.
        st = a->setPerfTunedMode(mode, flush, (uint8_t)(latency / 25));
        if (st == 0)
            snprintf(run.text, sizeof run.text,
                     "Perf Mode :  %d Max Flush Lines :  %d , Max PD I/O Latency(ms) : %d \n", mode, flush, latency);
    } else {
        // The same idea in steps of 10: 40 ordered I/Os are sent as 4, which showPerfTuning
        // multiplies back to 40.
        st = a->setPerfTunedMode(mode, flush, (uint8_t)(orderIos / 10));
        if (st == 0)
            snprintf(run.text, sizeof run.text, "Perf Mode :  %d Max Flush Lines :  %d , Number of Order IOs : %d \n",
                     mode, flush, orderIos);
    }
    return st;
}

// The tuning of both performance modes; the status is that of mode 1.
int showPerfTuning(Run& run, const PropertyRow&) {
    // The OEM id decides both the label and the unit of the second number, so it is read before
    // either mode.
    uint32_t oem = 0;
    int st = run.adapter->getOemId(&oem);
    if (st != 0) return st;
    for (uint8_t mode = 0; mode < 2; ++mode) {
        uint8_t flushLines = 255, units = 255;
        st = run.adapter->getPerfTunedMode(mode, &flushLines, &units);
        // A mode that cannot be read is skipped and the other one is still shown. Because st is
        // overwritten on each pass, a failure of mode 0 is not returned when mode 1 succeeds.
        if (st != 0) continue;
        if (oem == 2)
            snprintf(run.text, sizeof run.text, "Perf Tuned Mode : %d, %s = %d, %s = %d\n", mode, " Max Flush lines",
                     flushLines, " Max PD I/O Latency(ms)", units * 25);
        else
            snprintf(run.text, sizeof run.text, "Perf Tuned Mode : %d, %s = %d, %s = %d\n", mode, " Max Flush lines",
                     flushLines, " Number Order IOs ", units * 10);
        printMessage(kMsgText, run.text);
    }
    return st;
}

// Every property -AdpGetProp shows or -AdpSetProp changes, by property id. The parser's
// keyword table says which keywords name them and what values a set accepts.
const PropertyRow kProperties[] = {
    {TOKEN_ENBL_JBOD, kNothing, showValue<&Adapter::getJbodEnabled>, kMsgAdapterJbod, asWord<ed>,
     writeValue<&Adapter::setJbodEnabled>, "JBOD to %s", textWord<enDis>},
    {TOKEN_DSBL_CACHEBYPASS, kNothing, notSupported, 0, nullptr, notSupported, nullptr, nullptr},
    {TOKEN_REBUILDRATE, kNothing, showValue<&Adapter::getRebuildRate>, kMsgAdapterRebuildRate, asNumber,
     writeValue<&Adapter::setRebuildRate>, "rebuild rate to %d%%", textNumber},
    {TOKEN_PATROLREADRATE, kNothing, showValue<&Adapter::getPatrolReadRate>, kMsgAdapterPatrolReadRate, asNumber,
     writeValue<&Adapter::setPatrolReadRate>, "Patrol Read Rate to %d%%", textNumber},
    {TOKEN_BGIRATE, kNothing, showValue<&Adapter::getBgiRate>, kMsgAdapterBgiRate, asNumber,
     writeValue<&Adapter::setBgiRate>, "BGI Rate to %d%%", textNumber},
    {TOKEN_CCRATE, kNothing, showValue<&Adapter::getCcRate>, kMsgAdapterCheckConsistencyRate, asNumber,
     writeValue<&Adapter::setCcRate>, "Check consistency rate to %d%%", textNumber},
    {TOKEN_RECONRATE, kNothing, showValue<&Adapter::getReconstructionRate>, kMsgAdapterReconstructionRate, asNumber,
     writeValue<&Adapter::setReconstructionRate>, "Reconstruction Rate to %d%%", textNumber},
    {TOKEN_SPINUPDRVCNT, kNothing, showValue<&Adapter::getSpinupDriveCount>, kMsgAdapterSpinupDriveCount, asNumber,
     writeValue<&Adapter::setSpinupDriveCount>, "Spin up Drive Count to %d", textNumber},
    {TOKEN_SPINUPDELAY, kNothing, showValue<&Adapter::getSpinupDelay>, kMsgAdapterSpinupDriveDelay, asNumber,
     writeValue<&Adapter::setSpinupDelay>, "Spin up delay to %ld", textLong},
    {TOKEN_COERCIONMODE, kNothing, showValue<&Adapter::getCoercionMode>, kMsgAdapterCoercionMode, asWord<coercionText>,
     writeValue<&Adapter::setCoercionMode>, "Coercion Mode to %d", textNumber},
    {TOKEN_PREDFAILPOLLINT, kNothing, showValue<&Adapter::getPredictiveFailPollInterval>, kMsgAdapterPredictiveFailPoll,
     asNumber, writeValue<&Adapter::setPredictiveFailPollInterval>, "Predictive Fail Poll Interval to %d Seconds",
     textNumber},
    {TOKEN_CLUSTERENABLE, kNothing, showValue<&Adapter::getClusterEnabled>, kMsgAdapterCluster, asWord<ed>,
     writeValue<&Adapter::setClusterEnabled>, "cluster to %s", textWord<enDis>},
    {TOKEN_CACHEFLUSH, kNothing, showValue<&Adapter::getCacheFlushInterval>, kMsgAdapterCacheFlushInterval, asNumber,
     writeValue<&Adapter::setCacheFlushInterval>, "Cache Flash Interval to %ld", textLong},
    {ADP_PROP_ALARM, kNothing, showValue<&Adapter::getAlarmStatus>, kMsgAdapterAlarmStatus, asWord<alarmText>,
     writeMode<&Adapter::setAlarm, 2>, "alarm to %s", textWord<alarmSetText>},
    {TOKEN_BATWARNDISABLE, kNothing, showValue<&Adapter::getBatteryWarningDisabled>, kMsgAdapterBatteryWarning,
     asWord<de>, writeValue<&Adapter::setBatteryWarningDisabled>, "Battery Warning to %s", textWord<disEn>},
    {TOKEN_ECCBUCKETSIZE, kNothing, showValue<&Adapter::getEccBucketSize>, kMsgAdapterEccBucketSize, asNumber,
     writeValue<&Adapter::setEccBucketSize>, "Ecc Bucket size to %d", textNumber},
    {TOKEN_ECCBUCKETLEAKRATE, kNothing, showValue<&Adapter::getEccBucketLeakRate>, kMsgAdapterEccBucketLeak, asNumber,
     writeValue<&Adapter::setEccBucketLeakRate>, "Ecc Bucket leak rate to %dminutes", textNumber},
    {TOKEN_ECCBUCKETCOUNT, kNothing, showValue<&Adapter::getEccBucketCount>, kMsgAdapterEccBucketCount, asNumber,
     nullptr, nullptr, nullptr},
    {TOKEN_ABORTCCONERROR, kNothing, showValue<&Adapter::getAbortCcOnError>, kMsgAdapterAbortCcError, asNumber,
     writeValue<&Adapter::setAbortCcOnError>, "Abort CC On Error to %s", textWord<enDis>},
    {TOKEN_AUTODTBACKPLANEDISABLE, kNothing, showValue<&Adapter::getAutoDetectBackplaneDisabled>,
     kMsgAdapterAutodetectBackplaneDisabled, asWord<backplaneText>,
     writeValue<&Adapter::setAutoDetectBackplaneDisabled>, "AutoDetect Backplane Disabled to : %d", textNumber},
    {TOKEN_DISABLEONLINECTRLRESET, kNothing, showValue<&Adapter::getOnlineControllerResetDisabled>,
     kMsgAdapterOnlineControllerReset, asWord<de>, writeValue<&Adapter::setOnlineControllerResetDisabled>,
     "Online Controller Reset %s", textWord<de>},
    {TOKEN_ALLOWBOOTWITHPINNEDCACHE, kNothing, showValue<&Adapter::getBootWithPinnedCache>, kMsgAdapterBootPinnedCache,
     asWord<ed>, writeValue<&Adapter::setBootWithPinnedCache>, "Boot with Pinned Cache %s", textWord<ed>},
    {TOKEN_RSTRHOTSPAREONINSERT, kNothing, showValue<&Adapter::getRestoreHotSpareOnInsertion>,
     kMsgAdapterRestoreHotSpare, asWord<ed>, writeValue<&Adapter::setRestoreHotSpareOnInsertion>,
     "Restore Hot Spare on Insertion is %s", textWord<ed>},
    {TOKEN_SSD_SMART_CPYBKENABLE, kNothing, showValue<&Adapter::getSsdSmartCopybackEnabled>,
     kMsgAdapterCopybackSmartErrorSsd, asWord<ed>, writeValue<&Adapter::setSsdSmartCopybackEnabled>,
     "Copyback on SMART error for SSD device is %s", textWord<enDis>},
    {TOKEN_ENBLSPINDNUNCFGDRV, kSpinDown, showValue<&Adapter::getSpinDownUnconfiguredEnabled>,
     kMsgAdapterSpinDownUnconfigured, asWord<ed>, writeValue<&Adapter::setSpinDownUnconfiguredEnabled>,
     "%s Spin Down of Unconfigured Drives : ", textWord<enDis>},
    {TOKEN_MAINT_PD_FAIL_HIST_ENBL, kNothing, showValue<&Adapter::getMaintainPdFailHistory>, kMsgAdapterMaintainPdFail,
     asWord<ed>, writeValue<&Adapter::setMaintainPdFailHistory>, "Maintain PD Fail History is %s", textWord<enDis>},
    {TOKEN_PRCORRECTUNCFGDAREAS, kNothing, showValue<&Adapter::getPrCorrectUnconfiguredAreas>,
     kMsgAdapterPrCorrectUnconfigured, asWord<ed>, writeValue<&Adapter::setPrCorrectUnconfiguredAreas>,
     "PR Correct Unconfigured Areas to %s", textWord<enDis>},
    {TOKEN_DSBLSPINDNHOTSPARE, kSpinDown, showValue<&Adapter::getHotSpareSpinDownDisabled>, kMsgAdapterSpinDownHot,
     asWord<de>, writeValue<&Adapter::setHotSpareSpinDownDisabled>, "%s spin Down of Hot Spares : ", textWord<disEn>},
    {TOKEN_SPINDOWNTIME, kSpinDown, showValue<&Adapter::getSpinDownTime>, kMsgAdapterSpinDownTime, asNumber,
     writeSpinDownTime, "SpinDown time: %d minutes", textNumber},
    {TOKEN_EXPOSE_ENCL_DEV_ENBL, kNothing, showValue<&Adapter::getExposeEnclosureDevices>,
     kMsgAdapterExposeEnclosureDevices, asWord<ed>, writeValue<&Adapter::setExposeEnclosureDevices>,
     "Expose Enclosure Devices to %s", textWord<enDis>},
    {TOKEN_WBSUPPORT, kNothing, showWriteBack, 0, nullptr, nullptr, nullptr, nullptr},
    {TOKEN_DEFAULT_VIEW_SPACE, kNothing, showValue<&Adapter::getDefaultViewSpace>, kMsgAdapterDefaultViewSpace,
     asNumber, writeValue<&Adapter::setDefaultViewSpace>, "Default View Space to %d Percent", textNumber},
    {TOKEN_AUTO_SNAPSHOT_SPACE, kNothing, showValue<&Adapter::getAutoSnapshotSpace>, kMsgAdapterAutoSnapshotSpace,
     asNumber, writeValue<&Adapter::setAutoSnapshotSpace>, "Auto Snapshot Space to %d Percent", textNumber},
    {TOKEN_DEFAULT_SNAPSHOT_SPACE, kNothing, showValue<&Adapter::getDefaultSnapshotSpace>,
     kMsgAdapterDefaultSnapshotSpace, asNumber, writeValue<&Adapter::setDefaultSnapshotSpace>,
     "Default Snapshot Space to %d Percent", textNumber},
    {TOKEN_USE_DISK_ACTIVITY_FOR_LOCATE, kNothing, showValue<&Adapter::getUseDiskActivityForLocate>,
     kMsgAdapterUseDiskActivity, asWord<ed>, writeValue<&Adapter::setUseDiskActivityForLocate>,
     "Use Disk Activity For Locate to %s", textWord<ed>},
    {TOKEN_CPYBKENABLE, kNothing, showValue<&Adapter::getCopybackDisabled>, kMsgAdapterCopyback, asWord<de>,
     writeValue<&Adapter::setCopybackDisabled>, "CopyBack to %s", textWord<disEn>},
    {TOKEN_SMART_CPYBKENABLE, kNothing, showValue<&Adapter::getSmartCopybackEnabled>, kMsgAdapterCopybackSmartError,
     asWord<ed>, writeValue<&Adapter::setSmartCopybackEnabled>, "Copyback on SMART error is %s", textWord<enDis>},
    {TOKEN_LOADBALANCE, kNothing, showValue<&Adapter::getLoadBalanceMode>, kMsgAdapterLoadBalanceMode,
     asWord<loadBalanceShown>, writeValue<&Adapter::setLoadBalanceMode>, "Load Balance Mode to %s",
     textWord<loadBalanceText>},
    {TOKEN_USEFDEONLYENCRYPT, kNothing, showValue<&Adapter::getFdeOnlyEncryption>, kMsgAdapterFdeOnlyEncryption,
     asWord<ed>, writeValue<&Adapter::setFdeOnlyEncryption>, "Use FDE Only Encryption to %s", textWord<enDis>},
    {TOKEN_DEFAULTLDPSPOLICY, kLdPowerSaving, showPowerSavingPolicy, 0, nullptr, writePowerSavingPolicy, nullptr,
     nullptr},
    {TOKEN_DISABLELDPS, kLdPowerSaving, nullptr, 0, nullptr, schedulePowerSaving, nullptr, nullptr},
    {TOKEN_SPINUPENCDRVCNT, kLdPowerSaving, showValue<&Adapter::getSpinUpEncDriveCount>, kMsgAdapterSpinUpEnclosure,
     asNumber, writeValue<&Adapter::setSpinUpEncDriveCount>, "Spin up enclosure drive count to %d", textNumber},
    {TOKEN_SPINUPENCDELAY, kLdPowerSaving, showValue<&Adapter::getSpinUpEncDelay>, kMsgAdapterSpinUpEnclosureDelay,
     asNumber, writeValue<&Adapter::setSpinUpEncDelay>, "Spin up enclosure delay to %d", textNumber},
    {TOKEN_DISABLELDPSINTERVAL, kLdPowerSaving, showValue<&Adapter::getPowerSavingDisabledInterval>,
     kMsgAdapterPowerSavingsDisabled, asNumber, nullptr, nullptr, nullptr},
    {TOKEN_DISABLELDPSTIME, kLdPowerSaving, showValue<&Adapter::getPowerSavingDisabledTime>,
     kMsgAdapterPowerSavingsDisabledTime, asHoursMinutes, nullptr, nullptr, nullptr},
    {TOKEN_DPMENABLE, kNothing, showDpm, kMsgDpmAdapter, nullptr, writeDpm, "DPM is %s", textWord<ed>},
    {TOKEN_ENBL_E_GHSP, kEmergencySpares, showValue<&Adapter::getEmergencyGhspEnabled>, 0,
     [](MessageCode, int, long v) { asLabelled("Emergency Global HSP:", v); },
     writeFlag<&Adapter::setEmergencyGhspEnabled>, "Emergency GHSP : %s", textWord<ed>},
    {TOKEN_ENBL_E_UG, kEmergencySpares, showValue<&Adapter::getEmergencyUgSpareEnabled>, 0,
     [](MessageCode, int, long v) { asLabelled("Emergency UnConfigured Good HSP:", v); },
     writeFlag<&Adapter::setEmergencyUgSpareEnabled>, "Emergency Unconfigured Good Spare : %s", textWord<ed>},
    {TOKEN_ENBL_E_SMARTER, kEmergencySpares, showValue<&Adapter::getEmergencySmarterSpareEnabled>, 0,
     [](MessageCode, int, long v) { asLabelled("Emergency Spare For SMARTer:", v); },
     writeFlag<&Adapter::setEmergencySmarterSpareEnabled>, "Emergency Spare for SMARTER : %s", textWord<ed>},
    {TOKEN_PREVENTPIIMPORT, kNothing, showValue<&Adapter::getPreventPiImport>, kMsgAdapterPreventForeignPi, asWord<ed>,
     writeValue<&Adapter::setPreventPiImport>, "Prevent PI Import to %s", textWord<enDis>},
    {TOKEN_ENBLPI, kPi, showValue<&Adapter::getPiEnabled>, kMsgAdapterPi, asWord<ed>,
     writeValue<&Adapter::setPiEnabled>, "PI to %s", textWord<enDis>},
    {TOKEN_PERFMODE, kPerfTuning, showPerfMode, 0, nullptr, writePerfMode, nullptr, nullptr},
    {TOKEN_PERFMODEVALUES, kPerfTuning, showPerfTuning, 0, nullptr, nullptr, nullptr, nullptr},
    {TOKEN_SUPPORTSSDPATROLREAD, kSsdPatrolRead, showValue<&Adapter::getSsdPatrolReadEnabled>,
     kMsgAdapterPatrolReadSsdDevices, asWord<ed>, writeValue<&Adapter::setSsdPatrolReadEnabled>,
     "Patrol Read on SSD Devices is %s", textWord<enDis>},
    {TOKEN_FORCESGPIO, kNothing, showValue<&Adapter::getForceSgpio>, kMsgAdapterForcesgpio, asWord<ed>,
     writeValue<&Adapter::setForceSgpio>, "ForceSGPIO to %s", textWord<enDis>},
    {ADP_PROP_NCQ, kNothing, showValue<&Adapter::getNcqDisabled>, kMsgAdapterNcqStatus, asWord<de>,
     writeMode<&Adapter::setNcqDisabled, 1>, "NCQ to %s", textWord<de>},
    {ADP_PROP_AUTO_ENHANCED_IMPORT, kNothing, showValue<&Adapter::getAutoEnhancedImport>, kMsgAdapterAutoEnhancedImport,
     asWord<ed>, writeMode<&Adapter::setAutoEnhancedImport, 1>, "Auto Enhanced Import to %s", textWord<enDis>},
};

// Goes through the table in order and returns a pointer into it, which stays valid for the whole
// run of the program; null for an unknown id, which callers have to test.
const PropertyRow* findProperty(uint16_t id) {
    for (const PropertyRow& row : kProperties)
        if (row.id == id) return &row;
    return nullptr;
}

// The refusal text when the controller lacks a feature the property needs, else none.
const char* missingFeature(Needs needs, const ControllerInfo& info) {
    // Depends solely on the information record, so process() can call it before the adapter's
    // properties are loaded. Needs not named here give null and are left to supports().
    if (needs == kLdPowerSaving && !bit(info.vdOps[1], 4))
        return "Adapter does not support Power savings on logical drives.\n";
    if (needs == kEmergencySpares && !bit(info.features[1], 0)) return "Adapter does not support Emergency Spare.\n";
    return nullptr;
}

// Whether the adapter has what the property needs when its entry runs; when it has not,
// prints why. *st is the status of the question: 0 when the answer is merely no.
bool supports(Run& run, Needs needs, bool isSet, int* st) {
    // Stays 0, meaning no, unless the adapter fills it. The caller must set *st to 0 beforehand,
    // because the cases that ask the adapter nothing may leave it alone.
    uint8_t yes = 0;
    switch (needs) {
    case kSpinDown:
        *st = run.adapter->isSpinDownSupported(&yes);
        // A failed question prints nothing here; the nonzero status makes the caller print its
        // failure line.
        if (*st != 0) return false;
        if (!yes) printMessage(kMsgAdapterSpinDownUnconfiguredDrive, run.adapterNo);
        return yes != 0;
    case kPi:
        *st = run.adapter->isPiSupported(&yes);
        if (*st != 0) return false;
        if (!yes) printMessage(kMsgAdapterPiNotSupported, run.adapterNo);
        return yes != 0;
    case kSsdPatrolRead:
        // Showing the property is allowed without the feature bit; only a set is held back by it.
        if (!isSet || bit(run.info.features[1], 6)) return true;
        printMessage(kMsgAdapterOperationNotSupported, run.adapterNo);
        return false;
    case kPerfTuning:
        if (bit(run.info.features[1], 5)) return true;
        // Marks the text as the final word, so neither getProperty() nor setProperty() adds a
        // failure line.
        run.refused = true;
        *st = refuse("Fw Not Support Perf Tuning\n");
        return false;
    default: return true;
    }
}
}  // namespace

// Gives a processor for OEM id 0 alone; null for other ids and when memory runs out.
CommandProcessor* AdpPropertyCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpPropertyCp : nullptr;
}

// Both commands arrive at the same process(), which tells them apart by the record's command
// token.
ArrayList<unsigned short>* AdpPropertyCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_SET_ADPPROPERTY, TOKEN_GET_ADPPROPERTY});
}

int AdpPropertyCp::sendDirectCommand(uint32_t opcode, void* buffer, uint32_t length, CpController* cp) {
    return sendDcmd(cp->getController(), opcode, buffer, length);
}

int AdpPropertyCp::process(CpController* cp, ParsedObject* record) {
    Run* run = new (std::nothrow) Run;
    if (!run) return -1;
    // Clears the flags and the text as well, so an entry that sets neither refused nor quiet gets
    // the normal closing line.
    memset(run, 0, sizeof *run);
    run->self = this;
    run->cp = cp;
    run->adapterNo = adapterNumber(cp);
    run->po = static_cast<AdpPropertyPo*>(record);
    int st = 0;
    bool isSet = false;
    // The loop runs once; it exists so that each break leads to the delete below, whatever step
    // ended the command. A plain return inside it would leak the Run.
    do {
        if (!run->po) {
            printMessage(kMsgDynamicCast, run->adapterNo, "AdpPropertyPo *");
            st = -1;
            break;
        }
        isSet = run->po->getCommandToken() == TOKEN_SET_ADPPROPERTY;
        run->property = run->po->getProperty();
        run->value = run->po->getValue();
        run->val8 = (uint8_t)run->value;
        // Cut to 16 bits for entries that check a range in that width, such as the spin-down time.
        run->val16 = (uint16_t)run->value;

        RaidManager* rm = nullptr;
        if (adapterWithoutRefresh(cp, &rm, &run->adapter) != 0) {
            st = -1;
            break;
        }

        // The feature bits decide what follows: a failed read ends the command.
        st = readCachedControllerInfo(cp->getController(), &run->info);
        if (st != 0) {
            // Printed here because neither getProperty() nor setProperty() is reached, and they
            // print the failure line otherwise.
            printMessage(isSet ? kMsgAdapterFailedSetAdapter : kMsgAdapterFailedGetAdapter, run->adapterNo);
            break;
        }

        const PropertyRow* row = findProperty(run->property);
        // An unknown id is let through with no missing feature, so that the invalid option line
        // comes from getProperty() or setProperty() in one way for both commands.
        if (const char* missing = row ? missingFeature(row->needs, run->info) : nullptr) {
            st = refuse(missing);
            break;
        }

        st = isSet ? setProperty(*run) : getProperty(*run);
    } while (false);
    delete run;
    return st;
}

int AdpPropertyCp::getProperty(Run& run) {
    const PropertyRow* row = findProperty(run.property);
    int st = 0;
    // Covers an unknown id as well as a row that can be set but not shown, such as the power
    // saving schedule.
    if (!row || !row->get) {
        printMessage(kMsgInvalidOption);
        st = -1;
    } else if (supports(run, row->needs, false, &st)) {
        st = row->get(run, *row);
    }
    // When supports() says no without a failing status, st is still 0: its own line has been
    // printed, no failure line follows and the command returns 0.
    if (run.refused) return st;
    if (st != 0) printMessage(kMsgAdapterFailedGetAdapter, run.adapterNo);
    return st;
}

int AdpPropertyCp::setProperty(Run& run) {
    Adapter* a = run.adapter;
    // Has to come before the entry, which changes the loaded properties, and before the commit
    // that writes them back. If loading fails, its status is returned and no entry runs.
    int st = a->loadProperties();
    if (st != 0) return st;
    const PropertyRow* row = findProperty(run.property);
    if (!row || !row->set) {
        printMessage(kMsgInvalidOption);
        st = -1;
    } else if (!supports(run, row->needs, true, &st)) {
        // supports() reports a plain "no" as 0; for a set that must not look like success or reach
        // the commit, so it becomes -1.
        if (st == 0) st = -1;
    } else {
        st = row->set(run, *row);
    }
    // A refusal has printed its reason, so the command ends here with neither the failure line nor
    // a commit.
    if (run.refused) return st;
    if (st != 0) {
        printMessage(kMsgAdapterFailedSetAdapter, run.adapterNo);
        return st;
    }
    // Reached only with a status of 0 from the entry. The commit's own status is not passed on; a
    // failure is returned as -1.
    if (a->commitProperties() != 0) {
        printMessage(kMsgAdapterFailedSetAdapter, run.adapterNo);
        return -1;
    }
    // Printed after the commit, so the text prepared by the entry appears only once the change has
    // been written.
    if (!run.quiet) printMessage(kMsgAdapterSetSuccess, run.adapterNo, run.text);
    return 0;
}

// Returns 0 when write-back is possible and -1 otherwise, failed queries included. The battery is
// judged first by itself, then again together with the progress of each virtual disk; the first
// obstacle ends the check and its reason is printed.
int AdpPropertyCp::checkWriteBack(CpController* cp) {
    int adapterNo = adapterNumber(cp);
    RaidManager* rm = nullptr;
    Adapter* adapter = nullptr;
    if (adapterWithoutRefresh(cp, &rm, &adapter) != 0) return -1;
    uint8_t bbu[BBU_STATUS_SIZE];
    memset(bbu, 0, sizeof bbu);
    int st = sendDirectCommand(OPC_BBU_STATUS, bbu, sizeof bbu, cp);
    if (st != 0) {
        logFirmwareFailure(kLogSource, __LINE__, OPC_BBU_STATUS, st);
        printMessage(kMsgAdapterText, adapterNo, "Get BBU Status Failed.");
        return -1;
    }
    const BbuStatus& battery = recordAt<BbuStatus>(bbu);
    MessageCode why;
    // A null progress asks about the battery alone, which settles the matter before the virtual
    // disks are fetched.
    if (!writeBackPossible(battery, nullptr, &why)) {
        printMessage(why);
        return -1;
    }
    ArrayList<VirtualDisk*>* vds = nullptr;
    if (rm->getVds(&vds) != 0) return -1;
    // A null or empty list leaves the battery's answer standing, and the result is 0.
    for (unsigned i = 0; vds && i < vds->count(); ++i) {
        LdProgress progress;
        // Cleared on each pass so that nothing from the previous disk can influence the next one.
        memset(&progress, 0, sizeof progress);
        // A disk whose progress cannot be read counts as an obstacle, though no reason is printed
        // for it here.
        if (vds->get((unsigned char)i)->getProgress(&progress) != 0) return -1;
        if (!writeBackPossible(battery, &progress, &why)) {
            printMessage(why);
            return -1;
        }
    }
    return 0;
}
