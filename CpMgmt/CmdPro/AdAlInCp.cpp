// Adapter information processor: reads the controller's records and prints the report.
#include "AdAlInCp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Adapter.h"
#include "AdapterDataOzm.h"
#include "AdpAllInfo.h"
#include "CachedRecords.h"
#include "Controller.h"
#include "CpController.h"
#include "DpParams.h"
#include "Logger.h"
#include "NumText.h"
#include "OzmData.h"
#include "RaidManager.h"
#include "TokenIds.h"

namespace {
CpRegistration<AdpAllInfoCp> adpAllInfoCpRegistration;

const char* const kSource = "AdAlInCp";
const char* const kStep = "AdpAll information";

const char* const kSixteenBlanks = "                ";

int readDcmd(Controller* controller, uint32_t opcode, void* buffer, uint32_t length) {
    memset(buffer, 0, length);
    DcmdOzmDpParams p(opcode, 0, 0, 0, buffer, 0, 0, 0);
    return controller->processCommand(&p);
}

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
void sectionTitle(MessageCode code) {
    text(kSixteenBlanks);
    printMessage(code);
    text(kSixteenBlanks);
    printMessage(kMsgUnderline);
}
void sectionTitle(const char* title) {
    text(kSixteenBlanks);
    text(title);
    text(kSixteenBlanks);
    printMessage(kMsgUnderline);
}


uint64_t rdU64(const uint8_t* p) { return (uint64_t)rdU32(p) | ((uint64_t)rdU32(p + 4) << 32); }
unsigned bit(const uint8_t* rec, unsigned offset, unsigned b) { return (rec[offset] >> b) & 1u; }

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
    unsigned long long kb = code - 1u < 63u ? 1ull << (code - 1u) : 0ull;
    formatKbSize(kb, buf);
    return buf;
}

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

const unsigned kImageEntries = 8;
const unsigned kImageEntrySize = 72;

struct Flag {
    const char* label;
    uint16_t offset;
    uint8_t bit;
};

const Flag kAdapterOps[] = {
    {"Rebuild Rate                    : ", 1504, 0}, {"CC Rate                         : ", 1504, 1},
    {"BGI Rate                        : ", 1504, 2}, {"Reconstruct Rate                : ", 1504, 3},
    {"Patrol Read Rate                : ", 1504, 4}, {"Alarm Control                   : ", 1504, 5},
    {"Cluster Support                 : ", 1504, 6}, {"BBU                             : ", 1504, 7},
    {"Spanning                        : ", 1505, 0}, {"Dedicated Hot Spare             : ", 1505, 1},
    {"Revertible Hot Spares           : ", 1505, 2}, {"Foreign Config Import           : ", 1505, 3},
    {"Self Diagnostic                 : ", 1505, 4}, {"Allow Mixed Redundancy on Array : ", 1505, 5},
    {"Global Hot Spares               : ", 1505, 6}, {"Deny SCSI Passthrough           : ", 1505, 7},
    {"Deny SMP Passthrough            : ", 1506, 0}, {"Deny STP Passthrough            : ", 1506, 1},
    {"Support Security                : ", 1507, 2}, {"Snapshot Enabled                : ", 1507, 6},
    {"Support the OCE without adding drives : ", 1507, 4},
};

const Flag kVdOps[] = {
    {"Read Policy          : ", 1508, 0}, {"Write Policy         : ", 1508, 1},
    {"IO Policy            : ", 1508, 2}, {"Access Policy        : ", 1508, 3},
    {"Disk Cache Policy    : ", 1508, 4}, {"Reconstruction       : ", 1508, 5},
    {"Deny Locate          : ", 1508, 6}, {"Deny CC              : ", 1508, 7},
    {"Allow Ctrl Encryption: ", 1509, 0}, {"Enable LDBBM         : ", 1509, 1},
    {"Support Breakmirror  : ", 1509, 6}, {"Power Savings        : ", 1509, 4},
};

const Flag kPdOps[] = {
    {"Force Online                            : ", 1516, 0},
    {"Force Offline                           : ", 1516, 1},
    {"Force Rebuild                           : ", 1516, 2},
    {"Deny Force Failed                       : ", 1516, 3},
    {"Deny Force Good/Bad                     : ", 1516, 4},
    {"Deny Missing Replace                    : ", 1516, 5},
    {"Deny Clear                              : ", 1516, 6},
    {"Deny Locate                             : ", 1516, 7},
    {"Support Temperature                     : ", 1517, 3},
    {"Disable Copyback                        : ", 1568, 0},
    {"Enable JBOD                             : ", 1569, 5},
    {"Enable Copyback on SMART                : ", 1568, 1},
    {"Enable Copyback to SSD on SMART Error   : ", 1568, 5},
    {"Enable SSD Patrol Read                  : ", 1568, 6},
    {"PR Correct Unconfigured Areas           : ", 1568, 2},
};

void flagLines(const uint8_t* info, const Flag* flags, size_t n) {
    for (size_t i = 0; i < n; ++i) yesNoLine(flags[i].label, bit(info, flags[i].offset, flags[i].bit));
}

}  // namespace

CommandProcessor* AdpAllInfoCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpAllInfoCp : nullptr;
}

ArrayList<unsigned short>* AdpAllInfoCp::commandCodes() {
    return newArrayList<unsigned short>({TOKEN_ADPALLINFO});
}

AdpAllInfoCp::AdpAllInfoCp()
    : clock(), clusterDisable(1), sasDisable(0), batteryMfgStatus(0), postDelay(DEFAULT_POST_DELAY) {
    memset(info, 0, sizeof info);
    memset(mfcDefaults, 0, sizeof mfcDefaults);
    memset(mfgData, 0, sizeof mfgData);
    memset(batteryMfgData, 0, sizeof batteryMfgData);
    memset(keyList, 0, sizeof keyList);
}

int AdpAllInfoCp::postDelayFromKeys(const uint8_t* list, uint32_t length) {
    uint32_t at = 4;
    while (at < length && list[at] != 0) {
        uint32_t end = at;
        while (end < length && list[end] != 0) ++end;
        const char* t = reinterpret_cast<const char*>(list + at);
        const char* stop = reinterpret_cast<const char*>(list + end);
        const char* key = nullptr;
        for (const char* q = t; q + 8 <= stop && !key; ++q)
            if (memcmp(q, "delaySOD", 8) == 0) key = q;
        if (key) {
            const char* v = key;
            while (v < stop && *v != '=') ++v;
            if (v == stop) return 0;
            while (v < stop && *v == '=') ++v;
            while (v < stop && (*v == ' ' || (*v >= '\t' && *v <= '\r'))) ++v;
            bool negative = false;
            if (v < stop && (*v == '+' || *v == '-')) negative = *v++ == '-';
            long long result = 0;
            while (v < stop && *v >= '0' && *v <= '9') {
                if (result <= 0x7FFFFFFFLL) result = result * 10 + (*v - '0');
                ++v;
            }
            if (result > 0x7FFFFFFFLL) result = negative ? 0x80000000LL : 0x7FFFFFFFLL;
            return static_cast<int>(negative ? -result : result);
        }
        at = end + 1;
    }
    return DEFAULT_POST_DELAY;
}

int AdpAllInfoCp::readControllerInfo(Controller* controller) {
    return readCachedRecord(controller, &AdapterDataOzm::loadControllerInfo, &AdapterDataOzm::controllerInfo,
                            OPC_CTRL_INFO_GET, info, CTRL_INFO_BYTES);
}

int AdpAllInfoCp::process(CpController* cp, ParsedObject* record) {
    appLog(kSource, __LINE__, ModPravik, LogDebug, 0x300);
    Controller* controller = cp->getController();
    int n = adapterNumber(cp);
    AdpAllInfoParsedObject* po = static_cast<AdpAllInfoParsedObject*>(record);
    if (!po) {
        printMessage(kMsgDynamicCast, n, "AdpAllInfoParsedObject *");
        return -1;
    }

    if (readDcmd(controller, OPC_MFG_DATA_GET, mfgData, MFG_DATA_BYTES) != 0) {
        printMessage(kMsgOperationFailed, n, kStep);
        memset(mfgData, 0, sizeof mfgData);
    }

    readDcmd(controller, OPC_FW_KEYS_GET, keyList, KEY_LIST_BYTES);
    postDelay = postDelayFromKeys(keyList, KEY_LIST_BYTES);

    uint8_t oem[OEM_INFO_SIZE];
    if (readCachedRecord(controller, &AdapterDataOzm::loadOemInfo, &AdapterDataOzm::oemInfoRecord,
                         OPC_OEM_INFO_GET, oem, OEM_INFO_SIZE) != 0) {
        clusterDisable = 1;
        sasDisable = 0;
    } else {
        clusterDisable = oem[1];
        sasDisable = oem[2];
    }

    int st = readDcmd(controller, OPC_MFG_DEFAULTS_GET, mfcDefaults, MFC_DEFAULTS_BYTES);
    if (st != 0) {
        memset(mfcDefaults, 0, sizeof mfcDefaults);
        printMessage(kMsgOperationFailed, n, kStep);
        return st;
    }
    int layoutLevel = mfcDefaults[62] == 0 ? 64 : mfcDefaults[62];

    st = readControllerInfo(controller);
    if (st != 0) {
        printMessage(kMsgOperationFailed, n, kStep);
        return st;
    }

    int status = readDcmd(controller, OPC_CTRL_TIME_GET, &clock, sizeof clock);
    batteryMfgStatus = readDcmd(controller, OPC_BBU_MFG_DATA, batteryMfgData, BATTERY_MFG_BYTES);
    if (batteryMfgStatus == 0) status = 0;

    printAdapterInfo(po->getAdapter(), layoutLevel);
    return status;
}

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
    sectionTitle(kMsgVersions);
    printMessage(kMsgProductNameSerialNo, recordText(info + 1344, 80).c_str(), recordText(mfgData + 2, 16).c_str());
    printMessage(kMsgFwPackageBuild, recordText(info + 1600, 96).c_str());
    newLine();

    sectionTitle(kMsgMfgData);
    uint16_t made = rdU16(mfgData);
    uint16_t reworked = rdU16(mfgData + 18);
    printMessage(kMsgMfgDate21, (made >> 5) & 0xF, made & 0x1F, made >> 9);
    printMessage(kMsgReworkDate22, (reworked >> 5) & 0xF, reworked & 0x1F, reworked >> 9);
    printMessage(kMsgRevisionNo, recordText(mfgData + 20, 8).c_str());
    bool fru = batteryMfgStatus == 0 && batteryMfgData[0] != 0;
    printMessage(kMsgBatteryFru24, fru ? recordText(batteryMfgData, 8).c_str() : "N/A");
    newLine();

    sectionTitle("Image Versions in Flash:\n");
    uint32_t images = rdU32(info + 180);
    if (images > kImageEntries) images = kImageEntries;
    for (uint32_t i = 0; i < images; ++i) {
        const uint8_t* entry = info + 184 + kImageEntrySize * i;
        for (const ImageTag& t : kImageTags) {
            if (memcmp(entry, t.tag, t.compare) != 0) continue;
            char line[71];
            snprintf(line, sizeof line, t.format, recordText(entry + 8, kImageEntrySize - 8).c_str());
            text(line);
            break;
        }
    }
    newLine();

    sectionTitle("Pending Images in Flash\n");
    uint32_t pending = rdU32(info + 760);
    if (pending > kImageEntries) pending = kImageEntries;
    if (pending == 0) text("None\n");
    for (uint32_t i = 0; i < pending; ++i) text(recordText(info + 764 + kImageEntrySize * i, 8).c_str());
    newLine();
}

void AdpAllInfoCp::printPciAndHardware() {
    sectionTitle(kMsgPciInfo);
    printMessage(kMsgControllerIdVendorId, rdU16(info + 8), rdU16(info), rdU16(info + 2), rdU16(info + 4), rdU16(info + 6));
    static const char* const hostNames[] = {"PCIX", "PCIE", "iSCSI", "SAS-3G"};
    const char* host = "UNKNOWN";
    for (unsigned b = 0; b < 4; ++b) {
        if (bit(info, 32, b)) {
            host = hostNames[b];
            break;
        }
    }
    printMessage(kMsgHostInterface, host);
    if (info[10] != 0) {
        text("ChipRevision    : ");
        printMessage(kMsg37203, info[10]);
        printMessage(kMsg37203, info[11]);
        newLine();
        newLine();
    }
    text("Number of Frontend Port: ");
    number(info[39]);
    newLine();
    if (info[39] != 0) {
        text("Port  :  Address\n");
        unsigned ports = info[39] < 8 ? info[39] : 8;
        for (unsigned i = 0; i < ports; ++i) {
            number(static_cast<int>(i));
            text("       ");
            printMessage(kMsgHex64, (unsigned long long)rdU64(info + 40 + 8 * i));
            newLine();
        }
    }
    static const struct { unsigned bit; const char* name; } deviceNames[] = {
        {0, "SPI"}, {2, "SATA-1-5G"}, {3, "SATA-3G"}, {1, "SAS-3G"}, {4, "SAS-6G"}, {5, "SAS-12G"}};
    const char* device = "UNKNOWN";
    for (const auto& d : deviceNames) {
        if (bit(info, 104, d.bit)) {
            device = d.name;
            break;
        }
    }
    printMessage(kMsgDeviceInterface, device);
    text("Number of Backend Port: ");
    number(info[111]);
    newLine();
    if (info[111] != 0) {
        text("Port  :  Address\n");
        for (unsigned i = 0; i < info[111] && i < 16; ++i) {
            number(static_cast<int>(i));
            text("       ");
            const uint8_t* at = i < 8 ? info + 112 + 8 * i : info + 1696 + 8 * (i - 8);
            printMessage(kMsgHex64, (unsigned long long)rdU64(at));
            newLine();
        }
    }
    newLine();

    sectionTitle(kMsgHwConfiguration);
    printMessage(kMsgSasAddress, (unsigned long long)rdU64(mfcDefaults));
    auto present = [this](unsigned offset, unsigned b) { return bit(info, offset, b) ? "Present" : "Absent"; };
    printMessage(kMsgBbuAlarmNvramSerial, present(1456, 0), present(1456, 1), present(1456, 2), present(1456, 3),
                 present(1456, 4), present(1456, 5), static_cast<int>(rdU16(info + 1488)), present(1456, 6),
                 present(1456, 7), present(1457, 2), present(1457, 3));
    if (bit(info, 1456, 7)) {
        text("On board Expander FW version : ");
        text(recordText(info + 1940, 12).c_str());
        newLine();
    }
    if (bit(info, 1457, 2)) {
        text("ROC temperature : ");
        number(info[1993]);
        text(" degree Celcius");
        newLine();
    }
    if (bit(info, 1457, 3)) {
        text("Controller temperature : ");
        number(info[1994]);
        text(" degree Celcius");
        newLine();
    }
    newLine();
}

void AdpAllInfoCp::printSettings() {
    sectionTitle(kMsgSettings);
    static const uint8_t zero[sizeof(ControllerTime)] = {};
    char now[64];
    if (memcmp(&clock, zero, sizeof zero) == 0) {
        snprintf(now, sizeof now, "Not Set");
    } else {
        snprintf(now, sizeof now, "%d:%d:%d %d/%d, %d", clock.hour, clock.minute, clock.second, clock.month,
                 clock.day, clock.year);
    }
    printMessage(kMsgCurrentTime, now);
    const uint8_t* p = info + 1536;  // copy of the controller properties record
    printMessage(kMsgPredictiveFailPollInterval, rdU16(p + 2), rdU16(p + 4), rdU16(p + 6), p[8], p[9], p[10], p[11]);
    const char* coercion = p[17] == 0 ? "Disabled" : p[17] == 2 ? "1GB" : "128MB";
    printMessage(kMsgReconstructionRateCacheFlush, p[12], p[13], p[14], p[15], coercion, disabledIfZero(p[16]), disabledIfZero(p[18]),
                 enabledIfZero(p[19]), enabledIfZero(p[20]));
    printMessage(kMsgEccBucketSizeEcc, p[21], rdU16(p + 22), disabledIfZero(p[24]), disabledIfZero(p[25]),
                 disabledIfZero(p[26]), enabledIfZero(p[27]));
    printMessage(kMsgAutoDetectBackplaneEnabled, backplaneText(p[30]));
    printMessage(kMsgLoadBalanceMode, p[29] == 0 ? "Auto" : "Disabled");
    printMessage(kMsgUseFdeOnlySecurity, yesNo(bit(info, 1568, 3)), yesNo(bit(info, 1528, 1)), yesNo(bit(info, 1528, 2)),
                 yesNo(bit(info, 1528, 3)));
    text("Default LD PowerSave Policy      : ");
    switch (info[1576]) {
    case 1:
    case 5: text("Automatic"); break;
    case 2: text("Maximum with caching"); break;
    case 6: text(bit(info, 1509, 5) ? "Maximum without caching" : "Maximum"); break;
    case 255: text("None"); break;
    default: text("Controller Defined"); break;
    }
    newLine();
    numberLine("Maximum number of direct attached drives to spin up in 1 min : ", info[1992]);
    yesNoLine("Auto Enhanced Import             : ", bit(info, 1569, 0));
    printMessage(kMsgAnyOfflineVdCache, yesNo(bit(info, 1528, 5)));
    printMessage(kMsgAllowBootPreservedCache, yesNo(bit(info, 1569, 3)));
    printMessage(kMsgDisableOnlineControllerReset, yesNo(bit(info, 1569, 2)));
    printMessage(kMsgUseDiskActivityLocate, yesNo(bit(info, 1569, 7)));
    text("POST delay\t\t\t : ");
    number(postDelay);
    text("seconds");
    newLine();
    newLine();
}

void AdpAllInfoCp::printCapabilities() {
    sectionTitle(kMsgCapabilities);
    struct Level {
        bool on;
        const char* first;
        const char* next;
    };
    const uint8_t l0 = info[1500], l1 = info[1501];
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
    for (const Level& l : levels) {
        if (l.on) raid += raid.length() == 0 ? l.first : l.next;
    }
    if (raid.length() == 0) raid = "NONE";
    const uint8_t d = info[1520];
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
    printMessage(kMsgEccBucketCount, rdU16(info + 1524));

    sectionTitle("Limitations\n");
    numberLine("Max Arms Per VD          : ", info[1340]);
    numberLine("Max Spans Per VD         : ", info[1341]);
    numberLine("Max Arrays               : ", info[1342]);
    numberLine("Max Number of VDs        : ", info[1343]);
    numberLine("Max Parallel Commands    : ", rdU16(info + 1464));
    numberLine("Max SGE Count            : ", rdU16(info + 1466));
    numberLine("Max Data Transfer Size   : ", static_cast<int>(rdU32(info + 1468)), "sectors ");
    numberLine("Max Strips PerIO         : ", rdU16(info + 1498));
    numberLine("Max LD per array         : ", info[1928]);
    text("Min Strip Size           : ");
    text(stripText(info[1512]).c_str());
    newLine();
    text("Max Strip Size           : ");
    text(stripText(info[1513]).c_str());
    newLine();
    uint16_t lumidexMax = rdU16(info + 1936), lumidexNow = rdU16(info + 1938);
    numberLine("Max Configurable Lumidex Size: ", lumidexMax, "GB");
    numberLine("Current Size of Lumidex      : ", lumidexNow < lumidexMax ? lumidexNow : lumidexMax, "GB");
    numberLine("Current Size of FW Cache       : ", rdU16(info + 1954), "MB");
    newLine();

    sectionTitle("Device Present\n");
    numberLine("Virtual Drives    : ", rdU16(info + 1472));
    numberLine("  Degraded        : ", rdU16(info + 1474));
    numberLine("  Offline         : ", rdU16(info + 1476));
    numberLine("Physical Devices  : ", rdU16(info + 1478));
    numberLine("  Disks           : ", rdU16(info + 1480));
    numberLine("  Critical Disks  : ", rdU16(info + 1482));
    numberLine("  Failed Disks    : ", rdU16(info + 1484));
    newLine();
}

void AdpAllInfoCp::printOperations() {
    sectionTitle("Supported Adapter Operations\n");
    flagLines(info, kAdapterOps, sizeof kAdapterOps / sizeof kAdapterOps[0]);
    yesNoLine("Support PI                      : ", bit(info, 1956, 0));
    if (bit(info, 1956, 0)) {
        yesNoLine("Support LDPI Type1                      : ", bit(info, 1956, 1));
        yesNoLine("Support LDPI Type2                      : ", bit(info, 1956, 2));
        yesNoLine("Support LDPI Type3                      : ", bit(info, 1956, 3));
    }
    yesNoLine("Support Shield State            : ", bit(info, 1956, 5));
    yesNoLine("Block SSD Write Disk Cache Change: ", bit(info, 1956, 6));
    newLine();

    sectionTitle("Supported VD Operations\n");
    flagLines(info, kVdOps, sizeof kVdOps / sizeof kVdOps[0]);
    newLine();

    sectionTitle("Supported PD Operations\n");
    flagLines(info, kPdOps, sizeof kPdOps / sizeof kPdOps[0]);
    if (bit(info, 1517, 0)) {
        yesNoLine("Enable Spin Down of UnConfigured Drives : ", bit(info, 1568, 7));
        yesNoLine("Disable Spin Down of hot spares         : ", bit(info, 1569, 4));
        numberLine("Spin Down time                          : ", rdU16(info + 1574));
        yesNoLine("T10 Power State                         : ", bit(info, 1517, 2));
    }

    sectionTitle("Error Counters\n");
    numberLine("Memory Correctable Errors   : ", rdU16(info + 1492));
    numberLine("Memory Uncorrectable Errors : ", rdU16(info + 1494));
    newLine();

    sectionTitle("Cluster Information\n");
    yesNoLine("Cluster Permitted     : ", info[1496]);
    yesNoLine("Cluster Active        : ", info[1497]);
    newLine();
}

void AdpAllInfoCp::printDefaults(int layoutLevel) {
    const uint8_t* m = mfcDefaults;
    sectionTitle("Default Settings\n");
    auto value = [](const char* label, const char* v) {
        text(label);
        text(v);
        newLine();
    };
    char buf[25];
    numberLine("Phy Polarity                     : ", m[8]);
    numberLine("Phy PolaritySplit                : ", m[30]);
    numberLine("Background Rate                  : ", m[9]);
    if (m[10] == 0) {
        snprintf(buf, sizeof buf, "512Bytes");
    } else {
        snprintf(buf, sizeof buf, "%llukB", m[10] - 1u < 64u ? 1ull << (m[10] - 1u) : 0ull);
    }
    value("Strip Size                       : ", buf);
    text("Flush Time                       : ");
    number(m[11]);
    text("seconds\n");
    value("Write Policy                     : ", m[12] == 2 ? "Adaptive" : m[12] == 0 ? "WT" : "WB");
    value("Read Policy                      : ", m[13] == 2 ? "Adaptive" : m[13] == 0 ? "None" : "RA");
    value("Cache When BBU Bad               : ", m[14] == 0 ? "Disabled" : "Enabled");
    yesNoLine("Cached IO                        : ", m[15]);
    value("SMART Mode                       : ", m[16] == 2 ? "Mode 2" : m[16] == 0 ? "Mode 6" : "Disabled");
    value("Alarm Disable                    : ", m[17] == 0 ? "Yes" : "No");
    value("Coercion Mode                    : ", m[18] == 2 ? "1GB" : m[18] == 0 ? "None" : "128MB");
    value("ZCR Config                       : ", m[19] == 0 ? "Unknown" : m[19] == 1 ? "RADIOS" : "IDSEL");
    yesNoLine("Dirty LED Shows Drive Activity   : ", m[20]);
    yesNoLine("BIOS Continue on Error           : ", m[21]);
    static const char* const spinDown[] = {"None", "Internal Only", "External Only", "Internal & External"};
    value("Spin Down Mode                   : ", m[22] <= 3 ? spinDown[m[22]] : "None");
    value("Allowed Device Type              : ", m[23] == 2 ? "SATA Only" : m[23] == 0 ? "SAS/SATA Mix" : "SAS Only");
    yesNoLine("Allow Mix in Enclosure           : ", m[24]);
    yesNoLine("Allow HDD SAS/SATA Mix in VD     : ", m[25]);
    yesNoLine("Allow SSD SAS/SATA Mix in VD     : ", m[44]);
    yesNoLine("Allow HDD/SSD Mix in VD          : ", m[45]);
    yesNoLine("Allow SATA in Cluster            : ", m[26]);
    numberLine("Max Chained Enclosures           : ", m[27]);
    yesNoLine("Disable Ctrl-R                   : ", m[28]);
    yesNoLine("Enable Dovbios                   : ", m[29]);
    yesNoLine("Direct PD Mapping                : ", m[31]);
    yesNoLine("BIOS Enumerate VDs               : ", m[32]);
    yesNoLine("Restore Hot Spare on Insertion   : ", m[33]);
    yesNoLine("Expose Enclosure Devices         : ", m[34]);
    yesNoLine("Maintain PD Fail History         : ", m[35]);
    yesNoLine("Disable Puncturing               : ", m[36]);
    yesNoLine("Zero Based Enclosure Enumeration : ", m[37]);
    value("PreBoot CLI Enabled              : ", m[38] == 0 ? "Yes" : "No");
    yesNoLine("LED Show Drive Activity          : ", m[40]);
    yesNoLine("Cluster Disable                  : ", clusterDisable);
    yesNoLine("SAS Disable                      : ", sasDisable);
    value("Auto Detect BackPlane Enable     : ", backplaneText(m[41]));
    yesNoLine("Use FDE Only                     : ", m[42]);
    yesNoLine("Enable Led Header                : ", m[43]);
    numberLine("Delay during POST                : ", m[46]);
    yesNoLine("EnableCrashDump                  : ", m[47]);
    yesNoLine("Disable Online Controller Reset  : ", m[54]);
    yesNoLine("EnableLDBBM                      : ", m[48]);
    static const char* const uncertified[] = {"Block", "Allow", "Warn & allow"};
    value("Un-Certified Hard Disk Drives    : ", m[49] <= 2 ? uncertified[m[49]] : "Not Defined");
    yesNoLine("Treat Single span R1E as R10     : ", m[50]);
    value("Max LD per array                 : ", m[51] == 0 ? "16" : m[51] == 1 ? "64" : "Not Defined");
    text("Power Saving option              : ");
    if (m[55] == 0) {
        text("All power saving options are enabled");
        newLine();
    } else if (m[55] == 255) {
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
        for (unsigned b = 0; b < 7; ++b) {
            if (!bit(m, 55, b)) continue;
            text(options[b]);
            newLine();
        }
    }
    numberLine("Default spin down time in minutes: ", rdU16(m + 56));
    yesNoLine("Enable JBOD                      : ", m[63]);
    if (layoutLevel > 64) {
        yesNoLine("TTY Log In Flash                 : ", bit(m, 64, 0));
        yesNoLine("Auto Enhanced Import             : ", bit(m, 64, 1));
        yesNoLine("BreakMirror RAID Support         : ", (m[64] >> 2) & 3u);
        yesNoLine("Disable Join Mirror              : ", bit(m, 64, 4));
        yesNoLine("Enable Shield State              : ", bit(m, 64, 7));
    }
    if (m[68] == 0) {
        snprintf(buf, sizeof buf, "60s");
    } else {
        snprintf(buf, sizeof buf, "%ds", m[68]);
    }
    value("Time taken to detect CME         : ", buf);
}
