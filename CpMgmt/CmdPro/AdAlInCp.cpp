// Adapter information processor: reads the controller's records and prints the report.
#include "CpMgmt/CmdPro/AdAlInCp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "raid/Adapter.h"
#include "raid/AdapterDataOzm.h"
#include "parsers/AdpAllInfo.h"
#include "raid/CachedRecords.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "ctrl/DpParams.h"
#include "util/Logger.h"
#include "util/NumText.h"
#include "raid/OzmData.h"
#include "raid/RaidManager.h"
#include "ctrl/Dcmd.h"
#include "TokenIds.h"
#include "util/Bytes.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/MfcDefaults.h"
#include "raid/BbuRecords.h"

namespace {
// Gathers what a controller reports about itself and prints it as one long text report. The
// process method fills the member buffers through a series of controller reads, then
// printAdapterInfo runs the section printers, which issue no reads and only format those buffers.
// The defaults record and the controller information are required: if either read fails, process
// returns before the first report line. The other reads may fail and the report still comes out.
// Simple yes/no lines are driven by tables of byte offset and bit number.
CpRegistration<AdpAllInfoCp> adpAllInfoCpRegistration;

const char* const kSource = "AdAlInCp";
const char* const kStep = "AdpAll information";

const char* const kSixteenBlanks = "                ";

void text(const char* s) { printMessage(kMsgText, s); }
void newLine() { printMessage(kMsgNewline); }
void number(int n) { printMessage(kMsgNumber, n); }
const char* yesNo(unsigned v) { return v ? "Yes" : "No"; }
void yesNoLine(const char* label, unsigned v) {
    text(label);
    text(yesNo(v));
    newLine();
}
void numberLine(const char* label, int n, const char* unit = nullptr) {
    text(label);
    number(n);
    if (unit) text(unit);
    newLine();
}
void sectionTitle(MessageName code) {
    text(kSixteenBlanks);
    printMessage(code);
    text(kSixteenBlanks);
    printMessage(kMsgUnderline);
}
// The titles passed here end with a newline, so the second run of blanks starts the next line and
// indents the underline beneath the title.
void sectionTitle(const char* title) {
    text(kSixteenBlanks);
    text(title);
    text(kSixteenBlanks);
    printMessage(kMsgUnderline);
}

// Bit 0 is the least significant: bit(0x28, 3) shifts to 5 and masks to 1, while bit(0x28, 4)
// gives 0.
unsigned bit(uint8_t byte, unsigned b) { return (byte >> b) & 1u; }

// For fields that store a "disabled" flag, where zero means on; disabledIfZero is the mirror image
// for "enable" fields. Swapping the two inverts the reported state.
const char* enabledIfZero(uint8_t v) { return v == 0 ? "Enabled" : "Disabled"; }
const char* disabledIfZero(uint8_t v) { return v == 0 ? "Disabled" : "Enabled"; }

const char* backplaneText(uint8_t v) {
    switch (v) {
    case 1: return "i2c SEP";
    case 2: return "SGPIO";
    case 3: return "None";
    default: return "SGPIO/i2c SEP";
    }
}

// Strip size text of the limitations section: 512 bytes, else 2^(code-1) KB.
string stripText(uint8_t code) {
    if (code == 0) return "512Bytes";
    char buf[32];
    // Code 1 gives 1 KB and code 8 gives 128 KB. Codes of 64 and up yield 0, which keeps the shift
    // below the width of the type. Code 0 has to return earlier, since 0 - 1u wraps around.
    unsigned long long kb = code - 1u < 63u ? 1ull << (code - 1u) : 0ull;
    formatKbSize(kb, buf);
    return buf;
}

// Maps an image name to its report line. Only the first compare bytes are tested, so a tag matches
// as a prefix, and compare must not exceed the tag's length. The format goes to snprintf with one
// string argument and needs exactly one %s.
struct ImageTag {
    const char* tag;
    size_t compare;
    const char* format;
};
const ImageTag kImageTags[] = {
    {"APP", 3, "FW Version         : %s\n"},  {"BIOS", 4, "BIOS Version       : %s\n"},
    {"CTLR", 4, "Ctrl-R Version     : %s\n"}, {"CTLM", 4, "Ctrl-M Version     : %s\n"},
    {"BTBL", 4, "Boot Block Version : %s\n"}, {"MPT1", 4, "MPT Version        : %s\n"},
    {"BCON", 4, "Dovbios Version    : %s\n"}, {"PCLI", 4, "Preboot CLI Version: %s\n"},
    {"NVDT", 4, "NVDATA Version     : %s\n"}, {"BOOT", 4, "BOOT Version       : %s\n"},
};

// A yes/no line of a controller information bit.
struct Flag {
    const char* label;
    uint16_t offset;
    uint8_t bit;
};
// A row can name an exact byte, such as adapterOps[1]. The 16-bit cast requires that byte to lie
// within the first 64 KB of the record.
#define INFO_AT(field) uint16_t(offsetof(ControllerInfo, field))

// Rows print in table order, which need not be bit order: bit 6 of adapterOps[3] comes before bit
// 4. Each label brings its own padding and colon.
const Flag kAdapterOps[] = {
    {"Rebuild Rate                    : ", INFO_AT(adapterOps[0]), 0},
    {"CC Rate                         : ", INFO_AT(adapterOps[0]), 1},
    {"BGI Rate                        : ", INFO_AT(adapterOps[0]), 2},
    {"Reconstruct Rate                : ", INFO_AT(adapterOps[0]), 3},
    {"Patrol Read Rate                : ", INFO_AT(adapterOps[0]), 4},
    {"Alarm Control                   : ", INFO_AT(adapterOps[0]), 5},
    {"Cluster Support                 : ", INFO_AT(adapterOps[0]), 6},
    {"BBU                             : ", INFO_AT(adapterOps[0]), 7},
    {"Spanning                        : ", INFO_AT(adapterOps[1]), 0},
    {"Dedicated Hot Spare             : ", INFO_AT(adapterOps[1]), 1},
    {"Revertible Hot Spares           : ", INFO_AT(adapterOps[1]), 2},
    {"Foreign Config Import           : ", INFO_AT(adapterOps[1]), 3},
    {"Self Diagnostic                 : ", INFO_AT(adapterOps[1]), 4},
    {"Allow Mixed Redundancy on Array : ", INFO_AT(adapterOps[1]), 5},
    {"Global Hot Spares               : ", INFO_AT(adapterOps[1]), 6},
    {"Deny SCSI Passthrough           : ", INFO_AT(adapterOps[1]), 7},
    {"Deny SMP Passthrough            : ", INFO_AT(adapterOps[2]), 0},
    {"Deny STP Passthrough            : ", INFO_AT(adapterOps[2]), 1},
    {"Support Security                : ", INFO_AT(adapterOps[3]), 2},
    {"Snapshot Enabled                : ", INFO_AT(adapterOps[3]), 6},
    {"Support the OCE without adding drives : ", INFO_AT(adapterOps[3]), 4},
};

const Flag kVdOps[] = {
    {"Read Policy          : ", INFO_AT(vdOps[0]), 0}, {"Write Policy         : ", INFO_AT(vdOps[0]), 1},
    {"IO Policy            : ", INFO_AT(vdOps[0]), 2}, {"Access Policy        : ", INFO_AT(vdOps[0]), 3},
    {"Disk Cache Policy    : ", INFO_AT(vdOps[0]), 4}, {"Reconstruction       : ", INFO_AT(vdOps[0]), 5},
    {"Deny Locate          : ", INFO_AT(vdOps[0]), 6}, {"Deny CC              : ", INFO_AT(vdOps[0]), 7},
    {"Allow Ctrl Encryption: ", INFO_AT(vdOps[1]), 0}, {"Enable LDBBM         : ", INFO_AT(vdOps[1]), 1},
    {"Support Breakmirror  : ", INFO_AT(vdOps[1]), 6}, {"Power Savings        : ", INFO_AT(vdOps[1]), 4},
};

const Flag kPdOps[] = {
    {"Force Online                            : ", INFO_AT(pdOps[0]), 0},
    {"Force Offline                           : ", INFO_AT(pdOps[0]), 1},
    {"Force Rebuild                           : ", INFO_AT(pdOps[0]), 2},
    {"Deny Force Failed                       : ", INFO_AT(pdOps[0]), 3},
    {"Deny Force Good/Bad                     : ", INFO_AT(pdOps[0]), 4},
    {"Deny Missing Replace                    : ", INFO_AT(pdOps[0]), 5},
    {"Deny Clear                              : ", INFO_AT(pdOps[0]), 6},
    {"Deny Locate                             : ", INFO_AT(pdOps[0]), 7},
    {"Support Temperature                     : ", INFO_AT(pdOps[1]), 3},
    {"Disable Copyback                        : ", INFO_AT(properties.flags32), 0},
    {"Enable JBOD                             : ", INFO_AT(properties.flags33), 5},
    {"Enable Copyback on SMART                : ", INFO_AT(properties.flags32), 1},
    {"Enable Copyback to SSD on SMART Error   : ", INFO_AT(properties.flags32), 5},
    {"Enable SSD Patrol Read                  : ", INFO_AT(properties.flags32), 6},
    {"PR Correct Unconfigured Areas           : ", INFO_AT(properties.flags32), 2},
};

// Views the record as raw bytes and tests one bit per row: a row with bit 4 prints Yes when its
// byte has 0x10 set. Callers derive n from the table's size, so a new row needs no other change.
void flagLines(const ControllerInfo& info, const Flag* flags, size_t n) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&info);
    for (size_t i = 0; i < n; ++i) yesNoLine(flags[i].label, bit(bytes[flags[i].offset], flags[i].bit));
}

}  // namespace

// Null has two causes: an oemId other than 0, or a failed allocation, since nothrow new returns
// null instead of throwing.
CommandProcessor* AdpAllInfoCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpAllInfoCp : nullptr;
}

ArrayList<unsigned short>* AdpAllInfoCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPALLINFO}); }

// Clears the record buffers so that a field no read has filled prints from zeros, not from
// leftover memory. The cluster and SAS values start at the same 1 and 0 that process falls back
// to.
AdpAllInfoCp::AdpAllInfoCp()
    : clock_(), clusterDisable_(1), sasDisable_(0), batteryMfgStatus(0), postDelay(DEFAULT_POST_DELAY) {
    memset(&info_, 0, sizeof info_);
    memset(mfcDefaults_, 0, sizeof mfcDefaults_);
    memset(mfgData_, 0, sizeof mfgData_);
    memset(batteryMfgData_, 0, sizeof batteryMfgData_);
    memset(keyList_, 0, sizeof keyList_);
}

// Walks zero-terminated strings that start at byte 4 and end at an empty string or at length. The
// first string containing the key decides the result: "delaySOD=15" gives 15. If no string
// contains it, the result is DEFAULT_POST_DELAY.
int AdpAllInfoCp::postDelayFromKeys(const uint8_t* list, uint32_t length) {
    uint32_t at = 4;
    while (at < length && list[at] != 0) {
        uint32_t end = at;
        while (end < length && list[end] != 0) ++end;
        const char* t = reinterpret_cast<const char*>(list + at);
        const char* stop = reinterpret_cast<const char*>(list + end);
        const char* key = nullptr;
        // Finds the key at any position in the string, not just at its start. The q + 8 bound
        // keeps memcmp inside the current string, so a match cannot straddle two entries.
        for (const char* q = t; q + 8 <= stop && !key; ++q)
            if (memcmp(q, "delaySOD", 8) == 0) key = q;
        if (key) {
            const char* v = key;
            while (v < stop && *v != '=') ++v;
            // A key without an equals sign counts as a delay of 0, not as a missing key, so the
            // default does not apply. A value without digits also ends up as 0.
            if (v == stop) return 0;
            while (v < stop && *v == '=') ++v;
            while (v < stop && (*v == ' ' || (*v >= '\t' && *v <= '\r'))) ++v;
            bool negative = false;
            if (v < stop && (*v == '+' || *v == '-')) negative = *v++ == '-';
            long long result = 0;
            while (v < stop && *v >= '0' && *v <= '9') {
                // Accumulation stops once the value passes the 32-bit maximum, so a long run of
                // digits cannot overflow result; the loop still steps over the remaining digits.
                if (result <= 0x7FFFFFFFLL) result = result * 10 + (*v - '0');
                ++v;
            }
            // Clamps to the int range: "5000000000" becomes 2147483647 and "-5000000000" becomes
            // -2147483648. The magnitude stays a positive long long until the return, so negating
            // 0x80000000 is well defined.
            if (result > 0x7FFFFFFFLL) result = negative ? 0x80000000LL : 0x7FFFFFFFLL;
            return static_cast<int>(negative ? -result : result);
        }
        at = end + 1;
    }
    return DEFAULT_POST_DELAY;
}

// Does the reads in sequence and prints only once the required records are in. Returns -1 without
// a parsed record, the read's own status when a required record fails, and otherwise the status
// combined from the clock and battery reads.
int AdpAllInfoCp::process(CpController* cp, ParsedObject* record) {
    appLog(kSource, __LINE__, ModPravik, LogDebug, kLogAdpAllInfoStarted);
    Controller* controller = cp->getController();
    int n = adapterNumber(cp);
    AdpAllInfoParsedObject* po = static_cast<AdpAllInfoParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, n, "AdpAllInfoParsedObject *");
        return -1;
    }

    // A failure here is announced but does not stop the report. Clearing the buffer discards
    // anything partly read, so printIdentity formats zeros instead.
    if (readDcmd(controller, OPC_MFG_DATA_GET, mfgData_, MFG_DATA_BYTES) != 0) {
        printMessage(kMsgOperationFailed, n, kStep);
        memset(mfgData_, 0, sizeof mfgData_);
    }

    // The status can be ignored: postDelayFromKeys stays within KEY_LIST_BYTES and returns the
    // default if the buffer still holds the constructor's zeros.
    readDcmd(controller, OPC_FW_KEYS_GET, keyList_, KEY_LIST_BYTES);
    postDelay = postDelayFromKeys(keyList_, KEY_LIST_BYTES);

    uint8_t oem[OEM_INFO_SIZE];
    // Without the OEM record the report shows Cluster Disable as Yes and SAS Disable as No, and no
    // message is printed here.
    if (readCachedRecord(controller, &AdapterDataOzm::loadOemInfo, &AdapterDataOzm::oemInfoRecord, OPC_OEM_INFO_GET,
                         oem, OEM_INFO_SIZE) != 0) {
        clusterDisable_ = 1;
        sasDisable_ = 0;
    } else {
        const size_t kClusterDisable = 1, kDisableSas = 2;  // bytes of the OEM information record
        clusterDisable_ = oem[kClusterDisable];
        sasDisable_ = oem[kDisableSas];
    }

    // Required, because the SAS address, the layout level and the whole default settings section
    // come from this record. A failure ends the command with the read's own status.
    int st = readDcmd(controller, OPC_MFG_DEFAULTS_GET, mfcDefaults_, MFC_DEFAULTS_BYTES);
    if (st != 0) {
        memset(mfcDefaults_, 0, sizeof mfcDefaults_);
        printMessage(kMsgOperationFailed, n, kStep);
        return st;
    }
    int layoutLevel = (int)mfcLayoutLevel(mfcDefaults_);

    st = readCachedControllerInfo(controller, &info_);
    if (st != 0) {
        printMessage(kMsgOperationFailed, n, kStep);
        return st;
    }

    int status = readDcmd(controller, OPC_CTRL_TIME_GET, &clock_, sizeof clock_);
    batteryMfgStatus = readDcmd(controller, OPC_BBU_MFG_DATA, batteryMfgData_, BATTERY_MFG_BYTES);
    // A successful battery read overrides a clock failure. The final status is nonzero only when
    // both reads fail, and is then the clock's code. batteryMfgStatus is kept because
    // printIdentity needs it to decide on the battery line.
    if (batteryMfgStatus == 0) status = 0;

    printAdapterInfo(po->getAdapter(), layoutLevel);
    return status;
}

// Expects process to have filled the members. The call order is the order of the sections in the
// report; none of the printers changes a member, so they do not depend on one another.
void AdpAllInfoCp::printAdapterInfo(int adapter, int layoutLevel) {
    printMessage(kMsgAdapterHeader, adapter);
    printMessage(kMsgRule);
    printIdentity();
    printPciAndHardware();
    printSettings();
    printCapabilities();
    printOperations();
    printDefaults(layoutLevel);
}

void AdpAllInfoCp::printIdentity() {
    const ControllerInfo& ci = info_;
    sectionTitle(kMsgVersions);
    // The manufacturing data record: dates (bits 0-4 day, 5-8 month, 9-15 year), serial number, revision.
    enum { MFG_DATE = 0, MFG_SERIAL = 2, MFG_SERIAL_SIZE = 16, MFG_REWORK_DATE = 18, MFG_REVISION = 20 };
    // The strings returned by recordText are temporaries that live until the end of the full
    // statement. Using c_str() inside the call is valid; keeping the pointer for a later statement
    // would not be.
    printMessage(kMsgProductNameSerialNo, recordText(ci.productName, sizeof ci.productName).c_str(),
                 recordText(mfgData_ + MFG_SERIAL, MFG_SERIAL_SIZE).c_str());
    printMessage(kMsgFwPackageBuild, recordText(ci.packageVersion, sizeof ci.packageVersion).c_str());
    newLine();

    sectionTitle(kMsgMfgData);
    // For example, 0x18CF splits into month 6, day 15 and year 12. The year is the raw seven-bit
    // number, with nothing added to it here.
    uint16_t made = rdU16(mfgData_ + MFG_DATE);
    uint16_t reworked = rdU16(mfgData_ + MFG_REWORK_DATE);
    printMessage(kMsgMfgDataMfgDate, (made >> 5) & 0xF, made & 0x1F, made >> 9);
    printMessage(kMsgMfgDataReworkDate, (reworked >> 5) & 0xF, reworked & 0x1F, reworked >> 9);
    printMessage(kMsgRevisionNo, recordText(mfgData_ + MFG_REVISION, 8).c_str());
    const BatteryMfgData& battery = recordAt<BatteryMfgData>(batteryMfgData_);
    // A failed read and an empty first byte both lead to N/A. The text below is taken from the
    // start of the raw buffer, so batteryFru has to stay the first field of BatteryMfgData.
    bool fru = batteryMfgStatus == 0 && battery.batteryFru[0] != 0;
    printMessage(kMsgMfgDataBatteryFru, fru ? recordText(batteryMfgData_, sizeof battery.batteryFru).c_str() : "N/A");
    newLine();

    sectionTitle("Image Versions in Flash:\n");
    uint32_t images = ci.imageCount;
    // The count comes from the controller's record, so it is capped to the array size before it
    // drives the loop.
    if (images > ControllerInfo::IMAGES) images = ControllerInfo::IMAGES;
    for (uint32_t i = 0; i < images; ++i) {
        const ImageComponent& entry = ci.images[i];
        for (const ImageTag& t : kImageTags) {
            if (memcmp(entry.name, t.tag, t.compare) != 0) continue;
            // snprintf limits the line to 70 characters plus the terminating zero, so a long
            // version text is cut instead of overrunning the buffer.
            char line[71];
            // The version text runs to the end of the entry.
            string version = recordText(entry.version, sizeof entry - offsetof(ImageComponent, version));
            snprintf(line, sizeof line, t.format, version.c_str());
            text(line);
            break;
        }
    }
    newLine();

    sectionTitle("Pending Images in Flash\n");
    uint32_t pending = ci.pendingImageCount;
    if (pending > ControllerInfo::IMAGES) pending = ControllerInfo::IMAGES;
    if (pending == 0) text("None\n");
    for (uint32_t i = 0; i < pending; ++i) {
        const ImageComponent& entry = ci.pendingImages[i];
        text(recordText(entry.name, sizeof entry.name).c_str());
    }
    newLine();
}

// The length of this part varies by controller: the chip revision, the address lists, and the
// expander and temperature lines are left out when their first character, count or bit is zero.
void AdpAllInfoCp::printPciAndHardware() {
    const ControllerInfo& ci = info_;
    sectionTitle(kMsgPciInfo);
    printMessage(kMsgControllerIdVendorId, ci.controllerId, ci.pciVendorId, ci.pciDeviceId, ci.pciSubVendorId,
                 ci.pciSubDeviceId);
    static const char* const hostNames[] = {"PCIX", "PCIE", "iSCSI", "SAS-3G"};
    const char* host = "UNKNOWN";
    // The lowest set bit wins: 0x06 has bits 1 and 2 set and prints PCIE. With none of bits 0 to 3
    // set, the name stays UNKNOWN.
    for (unsigned b = 0; b < 4; ++b) {
        if (bit(ci.hostInterface, b)) {
            host = hostNames[b];
            break;
        }
    }
    printMessage(kMsgHostInterface, host);
    if (ci.chipRevision[0] != 0) {
        text("ChipRevision    : ");
        printMessage(kMsgChar, ci.chipRevision[0]);
        printMessage(kMsgChar, ci.chipRevision[1]);
        newLine();
        newLine();
    }
    text("Number of Frontend Port: ");
    number(ci.hostPortCount);
    newLine();
    if (ci.hostPortCount != 0) {
        text("Port  :  Address\n");
        unsigned ports = ci.hostPortCount < ControllerInfo::PORTS ? ci.hostPortCount : ControllerInfo::PORTS;
        for (unsigned i = 0; i < ports; ++i) {
            number(static_cast<int>(i));
            text("       ");
            printMessage(kMsgHex64, (unsigned long long)ci.hostPortAddress[i]);
            newLine();
        }
    }
    // Row order matters when several bits are set, because the first hit ends the loop. SAS-3G is
    // tested after both SATA entries, so 0x0A, with bits 1 and 3 set, prints SATA-3G.
    static const struct {
        unsigned bit;
        const char* name;
    } deviceNames[] = {{0, "SPI"}, {2, "SATA-1-5G"}, {3, "SATA-3G"}, {1, "SAS-3G"}, {4, "SAS-6G"}, {5, "SAS-12G"}};
    const char* device = "UNKNOWN";
    for (const auto& d : deviceNames) {
        if (bit(ci.deviceInterface, d.bit)) {
            device = d.name;
            break;
        }
    }
    printMessage(kMsgDeviceInterface, device);
    text("Number of Backend Port: ");
    number(ci.devicePortCount);
    newLine();
    if (ci.devicePortCount != 0) {
        text("Port  :  Address\n");
        // The addresses are spread over two arrays, hence the limit of twice PORTS. Numbering runs
        // on across them: port PORTS is entry 0 of devicePortAddress2.
        for (unsigned i = 0; i < ci.devicePortCount && i < 2 * ControllerInfo::PORTS; ++i) {
            number(static_cast<int>(i));
            text("       ");
            uint64_t address = i < ControllerInfo::PORTS ? ci.devicePortAddress[i]
                                                         : ci.devicePortAddress2[i - ControllerInfo::PORTS];
            printMessage(kMsgHex64, (unsigned long long)address);
            newLine();
        }
    }
    newLine();

    sectionTitle(kMsgHwConfiguration);
    // The address comes from the defaults record, not from info_ like the rest of this section.
    printMessage(kMsgSasAddress, (unsigned long long)recordAt<MfcDefaultsRecord>(mfcDefaults_).sasAddress);
    auto present = [](uint8_t byte, unsigned b) { return bit(byte, b) ? "Present" : "Absent"; };
    const uint8_t hw = ci.hwPresent, sensors = ci.sensorsPresent;
    // The arguments are positional: the memory size stands between bits 5 and 6 of hwPresent, and
    // the two sensor bits come last. Their order must match the message text.
    printMessage(kMsgBbuAlarmNvramSerial, present(hw, 0), present(hw, 1), present(hw, 2), present(hw, 3),
                 present(hw, 4), present(hw, 5), static_cast<int>(ci.memorySize), present(hw, 6), present(hw, 7),
                 present(sensors, 2), present(sensors, 3));
    // Bits just shown as Present or Absent also gate the detail lines: bit 7 of hw the expander
    // firmware, bits 2 and 3 of sensors the temperatures.
    if (bit(hw, 7)) {
        text("On board Expander FW version : ");
        text(recordText(ci.expanderFwVersion, sizeof ci.expanderFwVersion).c_str());
        newLine();
    }
    if (bit(sensors, 2)) {
        text("ROC temperature : ");
        number(ci.rocTemperature);
        text(" degree Celcius");
        newLine();
    }
    if (bit(sensors, 3)) {
        text("Controller temperature : ");
        number(ci.controllerTemperature);
        text(" degree Celcius");
        newLine();
    }
    newLine();
}

// Shows the settings now in force, taken mostly from info_.properties, whereas printDefaults shows
// the stored defaults. The clock and the POST delay have members of their own.
void AdpAllInfoCp::printSettings() {
    const ControllerInfo& ci = info_;
    sectionTitle(kMsgSettings);
    static const uint8_t zero[sizeof(ControllerTime)] = {};
    char now[64];
    // A clock that is zero in every byte counts as not set. The constructor zeroes clock_, so a
    // failed read that writes nothing also ends up here.
    if (memcmp(&clock_, zero, sizeof zero) == 0) {
        snprintf(now, sizeof now, "Not Set");
    } else {
        snprintf(now, sizeof now, "%d:%d:%d %d/%d, %d", clock_.hour, clock_.minute, clock_.second, clock_.month,
                 clock_.day, clock_.year);
    }
    printMessage(kMsgCurrentTime, now);
    const ControllerProperties& p = ci.properties;
    printMessage(kMsgPredictiveFailPollInterval, p.predictiveFailPollInterval, p.interruptThrottleCount,
                 p.interruptThrottleTimeout, p.rebuildRate, p.patrolReadRate, p.bgiRate, p.ccRate);
    const char* coercion = p.coercionMode == 0 ? "Disabled" : p.coercionMode == 2 ? "1GB" : "128MB";
    // The auto rebuild and battery warning fields store "disabled" flags and go through
    // enabledIfZero; the cluster and alarm fields store "enable" flags and use disabledIfZero.
    printMessage(kMsgReconstructionRateCacheFlush, p.reconstructionRate, p.cacheFlushInterval, p.spinupDriveCount,
                 p.spinupDelay, coercion, disabledIfZero(p.clusterEnable), disabledIfZero(p.alarmEnable),
                 enabledIfZero(p.autoRebuildDisabled), enabledIfZero(p.batteryWarningDisabled));
    printMessage(kMsgEccBucketSizeEcc, p.eccBucketSize, p.eccBucketLeakRate,
                 disabledIfZero(p.restoreHotSpareOnInsertion), disabledIfZero(p.exposeEnclosureDevices),
                 disabledIfZero(p.maintainPdFailHistory), enabledIfZero(p.hostReorderingDisabled));
    printMessage(kMsgAutoDetectBackplaneEnabled, backplaneText(p.autoDetectBackplane));
    printMessage(kMsgLoadBalanceMode, p.loadBalanceMode == 0 ? "Auto" : "Disabled");
    const uint8_t security = ci.securityStatus[0];
    printMessage(kMsgUseFdeOnlySecurity, yesNo(bit(p.flags32, 3)), yesNo(bit(security, 1)), yesNo(bit(security, 2)),
                 yesNo(bit(security, 3)));
    text("Default LD PowerSave Policy      : ");
    switch (p.defaultLdPowerSavingPolicy) {
    case 1:
    case 5: text("Automatic"); break;
    case 2: text("Maximum with caching"); break;
    // Value 6 depends on a capability bit: the text mentions caching only when bit 5 of vdOps[1]
    // is set.
    case 6: text(bit(ci.vdOps[1], 5) ? "Maximum without caching" : "Maximum"); break;
    case 255: text("None"); break;
    default: text("Controller Defined"); break;
    }
    newLine();
    numberLine("Maximum number of direct attached drives to spin up in 1 min : ", ci.spinupDrivesPerMinute);
    yesNoLine("Auto Enhanced Import             : ", bit(p.flags33, 0));
    printMessage(kMsgAnyOfflineVdCache, yesNo(bit(security, 5)));
    printMessage(kMsgAllowBootPreservedCache, yesNo(bit(p.flags33, 3)));
    printMessage(kMsgDisableOnlineControllerReset, yesNo(bit(p.flags33, 2)));
    printMessage(kMsgUseDiskActivityLocate, yesNo(bit(p.flags33, 7)));
    text("POST delay\t\t\t : ");
    // This value was parsed from the key list or is its default. The Delay during POST line in
    // printDefaults comes from the defaults record, so the two can differ.
    number(postDelay);
    text("seconds");
    newLine();
    newLine();
}

void AdpAllInfoCp::printCapabilities() {
    const ControllerInfo& ci = info_;
    sectionTitle(kMsgCapabilities);
    struct Level {
        bool on;
        // Used while the list is still empty; next, with its leading comma, is used after that.
        const char* first;
        const char* next;
    };
    const uint8_t l0 = ci.raidLevels, l1 = ci.raidLayouts;
    // Row order is print order. RAID00 is the one inverted test: it is listed when bit 0x02 of
    // raidLayouts is clear. Bits 0x04 and 0x08 each feed two rows, a PRL 11 one and an RLQ0 one.
    const Level levels[] = {
        {(l0 & 0x01) != 0, "RAID0", "RAID0"},
        {(l0 & 0x02) != 0, "RAID1", ", RAID1"},
        {(l0 & 0x04) != 0, "RAID5", ", RAID5"},
        {(l0 & 0x08) != 0, "RAID1E", ", RAID1E"},
        {(l0 & 0x10) != 0, "RAID6", ", RAID6"},
        {(l1 & 0x02) == 0, "RAID00", ", RAID00"},
        {(l0 & 0x20) != 0, "RAID10", ", RAID10"},
        {(l0 & 0x40) != 0, "RAID50", ", RAID50"},
        {(l0 & 0x80) != 0, "RAID60", ", RAID60"},
        {(l1 & 0x04) != 0, "PRL 11", ", PRL 11"},
        {(l1 & 0x08) != 0, "PRL 11 with spanning", ", PRL 11 with spanning"},
        {(l1 & 0x01) != 0, "SRL 3 supported", ", SRL 3 supported"},
        {(l1 & 0x04) != 0, "RLQ0 DDF layout with no span supported", ", PRL11-RLQ0 DDF layout with no span"},
        {(l1 & 0x08) != 0, "RLQ0 DDF layout with span supported", ", PRL11-RLQ0 DDF layout with span"},
    };
    string raid;
    // For example, raidLevels 0x07 with raidLayouts 0x02 gives "RAID0, RAID1, RAID5"; with
    // raidLayouts 0 the list would also end in RAID00.
    for (const Level& l : levels) {
        if (l.on) raid += raid.length() == 0 ? l.first : l.next;
    }
    if (raid.length() == 0) raid = "NONE";
    // One byte serves two texts: bits 0 and 1 name the drive types, bits 2 to 6 the allowed mixes.
    // 0x07 yields "SAS, SATA" and Mix in Enclosure Allowed.
    const uint8_t d = ci.pdMix[0];
    string drives;
    if (d & 0x01) drives = "SAS";
    if (d & 0x02) drives += drives.length() == 0 ? "SATA" : ", SATA";
    if (drives.length() == 0) drives = "NONE";
    printMessage(kMsgRaidLevelSupportedSupported, raid.c_str(), drives.c_str());
    string mixing;
    if (d & 0x04) mixing += "\nMix in Enclosure Allowed";
    if (d & 0x08) mixing += "\nMix of SAS/SATA of HDD type in VD Allowed";
    if (d & 0x20) mixing += "\nMix of SAS/SATA of SSD type in VD Allowed";
    if (d & 0x40) mixing += "\nMix of SSD/HDD in VD Allowed";
    if (d & 0x10) mixing += "\nSATA in Cluster Allowed";
    if (mixing.length() == 0) mixing = "NONE";
    text("Allowed Mixing:\n");
    text(mixing.c_str());
    newLine();
    newLine();

    sectionTitle(kMsgStatus);
    printMessage(kMsgEccBucketCount, ci.eccBucketCount);

    sectionTitle("Limitations\n");
    numberLine("Max Arms Per VD          : ", ci.maxArms);
    numberLine("Max Spans Per VD         : ", ci.maxSpans);
    numberLine("Max Arrays               : ", ci.maxArrays);
    numberLine("Max Number of VDs        : ", ci.maxLds);
    numberLine("Max Parallel Commands    : ", ci.maxParallelCommands);
    numberLine("Max SGE Count            : ", ci.maxSgeCount);
    numberLine("Max Data Transfer Size   : ", static_cast<int>(ci.maxDataTransferSize), "sectors ");
    numberLine("Max Strips PerIO         : ", ci.maxStripsPerIo);
    numberLine("Max LD per array         : ", ci.maxLdsPerArray);
    text("Min Strip Size           : ");
    text(stripText(ci.minStripSize).c_str());
    newLine();
    text("Max Strip Size           : ");
    text(stripText(ci.maxStripSize).c_str());
    newLine();
    uint16_t lumidexMax = ci.maxSscdSize, lumidexNow = ci.sscdSize;
    numberLine("Max Configurable Lumidex Size: ", lumidexMax, "GB");
    // The current size is capped at the configurable maximum: 600 against a maximum of 512 shows
    // as 512GB.
    numberLine("Current Size of Lumidex      : ", lumidexNow < lumidexMax ? lumidexNow : lumidexMax, "GB");
    numberLine("Current Size of FW Cache       : ", ci.fwCacheSize, "MB");
    newLine();

    sectionTitle("Device Present\n");
    numberLine("Virtual Drives    : ", ci.vdCount);
    numberLine("  Degraded        : ", ci.vdDegraded);
    numberLine("  Offline         : ", ci.vdOffline);
    numberLine("Physical Devices  : ", ci.pdCount);
    numberLine("  Disks           : ", ci.diskCount);
    numberLine("  Critical Disks  : ", ci.diskCritical);
    numberLine("  Failed Disks    : ", ci.diskFailed);
    newLine();
}

// Plain capability bits go through the flag tables; lines that appear only when another bit is set
// are written out by hand.
void AdpAllInfoCp::printOperations() {
    const ControllerInfo& ci = info_;
    sectionTitle("Supported Adapter Operations\n");
    flagLines(info_, kAdapterOps, sizeof kAdapterOps / sizeof kAdapterOps[0]);
    const uint8_t features = ci.features[0];
    yesNoLine("Support PI                      : ", bit(features, 0));
    if (bit(features, 0)) {
        yesNoLine("Support LDPI Type1                      : ", bit(features, 1));
        yesNoLine("Support LDPI Type2                      : ", bit(features, 2));
        yesNoLine("Support LDPI Type3                      : ", bit(features, 3));
    }
    yesNoLine("Support Shield State            : ", bit(features, 5));
    yesNoLine("Block SSD Write Disk Cache Change: ", bit(features, 6));
    newLine();

    sectionTitle("Supported VD Operations\n");
    flagLines(info_, kVdOps, sizeof kVdOps / sizeof kVdOps[0]);
    newLine();

    sectionTitle("Supported PD Operations\n");
    flagLines(info_, kPdOps, sizeof kPdOps / sizeof kPdOps[0]);
    // Bit 0 of pdOps[1] decides whether these four lines appear at all. The first three values
    // come from the properties, the last from another bit of pdOps[1].
    if (bit(ci.pdOps[1], 0)) {
        yesNoLine("Enable Spin Down of UnConfigured Drives : ", bit(ci.properties.flags32, 7));
        yesNoLine("Disable Spin Down of hot spares         : ", bit(ci.properties.flags33, 4));
        numberLine("Spin Down time                          : ", ci.properties.spinDownTime);
        yesNoLine("T10 Power State                         : ", bit(ci.pdOps[1], 2));
    }

    sectionTitle("Error Counters\n");
    numberLine("Memory Correctable Errors   : ", ci.memoryCorrectableErrors);
    numberLine("Memory Uncorrectable Errors : ", ci.memoryUncorrectableErrors);
    newLine();

    sectionTitle("Cluster Information\n");
    yesNoLine("Cluster Permitted     : ", ci.clusterPermitted);
    yesNoLine("Cluster Active        : ", ci.clusterActive);
    newLine();
}

// Reads mfcDefaults_ as one record. Because process returns early when that record cannot be read,
// no field here is checked for presence; only values used as table indexes are range-checked.
void AdpAllInfoCp::printDefaults(int layoutLevel) {
    const MfcDefaultsRecord& m = recordAt<MfcDefaultsRecord>(mfcDefaults_);
    sectionTitle("Default Settings\n");
    auto value = [](const char* label, const char* v) {
        text(label);
        text(v);
        newLine();
    };
    // Holds the longest strip size text: 2^63 has 19 digits, and "kB" and the terminating zero
    // bring it to 22 bytes.
    char buf[25];
    numberLine("Phy Polarity                     : ", m.phyPolarity);
    numberLine("Phy PolaritySplit                : ", m.phyPolaritySplit);
    numberLine("Background Rate                  : ", m.backgroundRate);
    if (m.stripeSize == 0) {
        snprintf(buf, sizeof buf, "512Bytes");
    } else {
        // Code 7 gives 64kB. A code above 64 prints 0kB, because shifting this type by 64 or more
        // bits is undefined.
        snprintf(buf, sizeof buf, "%llukB", m.stripeSize - 1u < 64u ? 1ull << (m.stripeSize - 1u) : 0ull);
    }
    value("Strip Size                       : ", buf);
    text("Flush Time                       : ");
    number(m.flushTime);
    text("seconds\n");
    value("Write Policy                     : ", m.writeBack == 2 ? "Adaptive" : m.writeBack == 0 ? "WT" : "WB");
    value("Read Policy                      : ", m.readAhead == 2 ? "Adaptive" : m.readAhead == 0 ? "None" : "RA");
    value("Cache When BBU Bad               : ", m.cacheWhenBbuBad == 0 ? "Disabled" : "Enabled");
    yesNoLine("Cached IO                        : ", m.cachedIo);
    value("SMART Mode                       : ", m.smartMode == 2   ? "Mode 2"
                                                 : m.smartMode == 0 ? "Mode 6"
                                                                    : "Disabled");
    value("Alarm Disable                    : ", m.alarmDisable == 0 ? "Yes" : "No");
    value("Coercion Mode                    : ", m.coercion == 2 ? "1GB" : m.coercion == 0 ? "None" : "128MB");
    value("ZCR Config                       : ", m.zcrConfig == 0 ? "Unknown" : m.zcrConfig == 1 ? "RADIOS" : "IDSEL");
    yesNoLine("Dirty LED Shows Drive Activity   : ", m.dirtyLedShowsDriveActivity);
    yesNoLine("BIOS Continue on Error           : ", m.biosContinueOnError);
    static const char* const spinDown[] = {"None", "Internal Only", "External Only", "Internal & External"};
    // The range test has to come before the lookup, as the table covers 0 to 3 only; larger values
    // read as None, like 0.
    value("Spin Down Mode                   : ", m.spinDownMode <= 3 ? spinDown[m.spinDownMode] : "None");
    value("Allowed Device Type              : ", m.allowedDeviceTypes == 2   ? "SATA Only"
                                                 : m.allowedDeviceTypes == 0 ? "SAS/SATA Mix"
                                                                             : "SAS Only");
    yesNoLine("Allow Mix in Enclosure           : ", m.allowMixInEnclosure);
    yesNoLine("Allow HDD SAS/SATA Mix in VD     : ", m.allowMixInLd);
    yesNoLine("Allow SSD SAS/SATA Mix in VD     : ", m.allowSsdMixInLd);
    yesNoLine("Allow HDD/SSD Mix in VD          : ", m.allowMixSsdHddInLd);
    yesNoLine("Allow SATA in Cluster            : ", m.allowSataInCluster);
    numberLine("Max Chained Enclosures           : ", m.maxChainedEnclosures);
    yesNoLine("Disable Ctrl-R                   : ", m.disableCtrlR);
    yesNoLine("Enable Dovbios                   : ", m.enableDovbios);
    yesNoLine("Direct PD Mapping                : ", m.directPdMapping);
    yesNoLine("BIOS Enumerate VDs               : ", m.biosEnumerateLds);
    yesNoLine("Restore Hot Spare on Insertion   : ", m.restoreHotSpareOnInsertion);
    yesNoLine("Expose Enclosure Devices         : ", m.exposeEnclosureDevices);
    yesNoLine("Maintain PD Fail History         : ", m.maintainPdFailHistory);
    yesNoLine("Disable Puncturing               : ", m.disablePuncturing);
    yesNoLine("Zero Based Enclosure Enumeration : ", m.zeroBasedEnclEnumeration);
    // The field stores "disabled" while the label says "Enabled", so the test is inverted and 0
    // prints Yes.
    value("PreBoot CLI Enabled              : ", m.disableBootCli == 0 ? "Yes" : "No");
    yesNoLine("LED Show Drive Activity          : ", m.driveActivityLed);
    // This value and the SAS one come from the OEM record or its fallback in process, not from the
    // defaults record.
    yesNoLine("Cluster Disable                  : ", clusterDisable_);
    yesNoLine("SAS Disable                      : ", sasDisable_);
    value("Auto Detect BackPlane Enable     : ", backplaneText(m.disableAutoDetectBackplane));
    yesNoLine("Use FDE Only                     : ", m.useFdeOnly);
    yesNoLine("Enable Led Header                : ", m.enableLedHeaders);
    numberLine("Delay during POST                : ", m.delayPost);
    yesNoLine("EnableCrashDump                  : ", m.enableCrashDump);
    yesNoLine("Disable Online Controller Reset  : ", m.disableOnlineCtrlReset);
    yesNoLine("EnableLDBBM                      : ", m.enableLdBbm);
    static const char* const uncertified[] = {"Block", "Allow", "Warn & allow"};
    value("Un-Certified Hard Disk Drives    : ",
          m.allowUncertifiedHdds <= 2 ? uncertified[m.allowUncertifiedHdds] : "Not Defined");
    yesNoLine("Treat Single span R1E as R10     : ", m.treatR1eAsR10);
    value("Max LD per array                 : ", m.maxLdsPerArray == 0   ? "16"
                                                 : m.maxLdsPerArray == 1 ? "64"
                                                                         : "Not Defined");
    text("Power Saving option              : ");
    // The whole-byte values 0 and 255 are tested before the bits; 255 would otherwise print all
    // seven option lines.
    if (m.disablePowerSavings == 0) {
        text("All power saving options are enabled");
        newLine();
    } else if (m.disablePowerSavings == 255) {
        text("All power saving options are disabled");
        newLine();
    } else {
        static const char* const options[] = {
            "Don't spin down unconfigured drives",
            "Don't spin down Hot spares",
            "Don't Auto spin down Configured Drives",
            "Power settings apply to all drives - individual PD/LD power settings cannot be set",
            "Max power savings option is  not allowed for LDs. Only T10 power conditions are to be used.",
            "Cached writes are not used for spun down VDs",
            "Can schedule disable power savings at controller level",
        };
        // Each set bit prints one line: 0x05 has bits 0 and 2 set and prints the unconfigured
        // drives and configured drives lines.
        for (unsigned b = 0; b < 7; ++b) {
            if (!bit(m.disablePowerSavings, b)) continue;
            text(options[b]);
            newLine();
        }
    }
    numberLine("Default spin down time in minutes: ", m.spinDownTime);
    yesNoLine("Enable JBOD                      : ", m.enableJbod);
    // At a layout level of 64 or below flags64 is not interpreted, and these five lines are left
    // out.
    if (layoutLevel > 64) {
        yesNoLine("TTY Log In Flash                 : ", bit(m.flags64, 0));
        yesNoLine("Auto Enhanced Import             : ", bit(m.flags64, 1));
        // A two-bit field of which only zero or nonzero is shown: flags64 of 0x08 gives 2 and
        // prints Yes.
        yesNoLine("BreakMirror RAID Support         : ", (m.flags64 >> 2) & 3u);
        yesNoLine("Disable Join Mirror              : ", bit(m.flags64, 4));
        yesNoLine("Enable Shield State              : ", bit(m.flags64, 7));
    }
    // Zero is shown as 60 seconds, not as no delay; other values print as they are, so 30 gives
    // "30s".
    if (m.cmeDetectTime == 0) {
        snprintf(buf, sizeof buf, "60s");
    } else {
        snprintf(buf, sizeof buf, "%ds", m.cmeDetectTime);
    }
    value("Time taken to detect CME         : ", buf);
}
