// All-in-one log processor.
#include "CpMgmt/CmdPro/AlILogCp.h"

#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "TokenIds.h"

#include "raid/Adapter.h"
#include "parsers/AdpAlILog.h"
#include "raid/Array.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CtMessage.h"
#include "util/CtPrint.h"
#include "ctrl/DpParams.h"
#include "ctrl/DataProvider.h"
#include "raid/EventArgs.h"
#include "raid/OzmData.h"
#include "raid/PhysicalDevice.h"
#include "ctrl/PlatformAccess.h"
#include "raid/RaidManager.h"
#include "raid/ReportRecords.h"
#include "raid/VdIdOzm.h"
#include "raid/VirtualDisk.h"
#include "util/Bytes.h"
#include "ctrl/CtrlInfoRecord.h"
#include "ctrl/Dcmd.h"
#include "raid/BbuRecords.h"
#include "raid/LdRecords.h"
#include "raid/TermLog.h"
#include "raid/DriverRecords.h"


#ifndef TARNIX_OEM_PCI_VENDOR_ID
#define TARNIX_OEM_PCI_VENDOR_ID 0xFFFF  // no controller carries it unless the build sets it
#endif

namespace {
CpRegistration<AdpAlIInLogCp> adpAlILogCpRegistration;

// printLog compares this with the controller's PCI vendor id to choose which of the two banners
// opens the report.
const uint16_t kOemPciVendorId = TARNIX_OEM_PCI_VENDOR_ID;

const unsigned kLdInfoSize = 384;
const unsigned kTermBlock = 1024;
// The block opens with eight bytes that are not text. printTermLog relies on this figure to tell a
// full block from the last one.
const unsigned kTermText = kTermBlock - 8;  // 1,016 text bytes per block
// Bounds the buffer of one event request; a reply with fewer events than this also ends the
// history loop.
const unsigned kHistoryBatch = 32;

// The format attribute makes GCC and Clang check the arguments against the format string, which a
// plain variadic function would not get.
std::string textf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 1,024-byte buffer, so a result longer than 1,023 characters is cut. Longer
// output, such as the policy block of a logical drive, is put together by appending several
// results.
std::string textf(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

void say(const std::string& text) { printMessage(kMsgText, text.c_str()); }

// A fixed text field of the record, at most `width` bytes.
std::string field(const uint8_t* p, size_t width) {
    // Record fields need no terminator: the scan stops at the first zero byte or at `width`. An
    // eight-byte field holding "ABC" and zeros gives three characters, a completely filled one
    // gives eight.
    size_t n = 0;
    while (n < width && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The first line of a file that holds `key`, without its line end; false when none.
bool findLine(const char* path, const char* key, std::string* line) {
    // The key may stand anywhere in the line, and `line` is written on a match alone. A line
    // longer than 1,023 characters is read and searched in pieces.
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char buf[1024];
    bool found = false;
    while (fgets(buf, sizeof buf, f)) {
        if (strstr(buf, key)) {
            *line = buf;
            found = true;
            break;
        }
    }
    fclose(f);
    return found;
}

// Removes every trailing carriage return and newline, so "x\r\n" becomes "x". findLine hands back
// the text as fgets read it, so callers that want no line end pass it through here.
std::string chomp(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

CommandProcessor* AdpAlIInLogCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) AdpAlIInLogCp : nullptr;
}

ArrayList<unsigned short>* AdpAlIInLogCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_ADPALILOG}); }

// Zeroed records decode as empty text and zero numbers, so the print methods have defined bytes to
// work on before any request has filled the buffers.
AdpAlIInLogCp::AdpAlIInLogCp() : noDriverInfo(0) {
    memset(&controllerInfo, 0, sizeof controllerInfo);
    memset(driverPciInfo, 0, sizeof driverPciInfo);
    memset(driverVersionInfo, 0, sizeof driverVersionInfo);
    memset(bbuStatus, 0, sizeof bbuStatus);
    memset(bbuDesignInfo, 0, sizeof bbuDesignInfo);
}

// Collects the records that do not change during the report, then lets printLog write it. The
// controller information is the one read whose failure stops the command; driver and battery data
// are optional and shape what gets printed.
int AdpAlIInLogCp::process(CpController* cp, ParsedObject* record) {
    Controller* c = cp->getController();
    int adapter = adapterNumber(cp);
    if (!record) {
        printMessage(kMsgDynamicCast, adapter, "AdpAllInOneLogParsedObject *");
        return -1;
    }
    // Starts from "no driver data". The flag drops to 0 when platformReport gives an object and
    // both driver reads succeed, so a single failed read hides the driver lines and the slot
    // address alike.
    noDriverInfo = 1;
    // A build with its own driver reads the driver's version and PCI location.
    if (platformReport()) {
        noDriverInfo = 0;
        if (readDriverVersionRecord(c, driverVersionInfo) != 0) noDriverInfo = 1;
        if (readDriverPciInfo(c, driverPciInfo) != 0) noDriverInfo = 1;
    }
    // A failed battery read is not an error. Clearing the record again drops any partial reply,
    // and the zero battery type that results prints as "No Battery" and ends the controller
    // section there.
    if (sendDcmd(c, OPC_BBU_STATUS, bbuStatus, sizeof bbuStatus) != 0) memset(bbuStatus, 0, sizeof bbuStatus);
    int st = readControllerInfo(c, &controllerInfo);
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapter, "AdpAll information");
        return st;
    }
    // The status is ignored because this record supplies just the battery name, and that is needed
    // solely for types outside the built-in name table.
    sendDcmd(c, OPC_BBU_DESIGN, bbuDesignInfo, sizeof bbuDesignInfo);
    return printLog(cp, record->getAdapter());
}

// Writes the report from top to bottom. A failure in the device, logical-drive or event section
// returns at once, leaving out all later sections and the closing date. The terminal log returns
// nothing, so trouble there does not affect the result.
int AdpAlIInLogCp::printLog(CpController* cp, int adapter) {
    if (controllerInfo.pciVendorId == kOemPciVendorId)
        printString(
            "\n     Halvern(R) RAID Command Line Utilities Version "
            "     =========================================================================");
    else
        printString(
            "\n      SAS RAID Management Tool Command Line Utilities \n"
            "     ===================================================");
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);
    printMessage(kMsgAdapterHeader, adapter);

    printDateTime();
    // Chooses the source of the host lines: a platform object when the build supplies one,
    // otherwise the /proc and /sys readers below. The same pointer is used again for the processor
    // line.
    PlatformReport* host = platformReport();
    if (host) {
        host->printOperatingSystem();
        host->printPhysicalMemory();
        // These names come from the driver's version record, so they are printed only if both
        // driver reads in process succeeded.
        if (noDriverInfo == 0) {
            say("Operating Version:  ");
            const DriverVersionInfo& v = recordAt<DriverVersionInfo>(driverVersionInfo);
            say(field(v.osName, sizeof v.osName));
            say("  Ver:  ");
            say(field(v.osVersion, sizeof v.osVersion));
            printMessage(kMsgNewline);
            say("Driver Name:        ");
            say(field(v.driverName, sizeof v.driverName));
            printMessage(kMsgNewline);
            say("Driver version:     ");
            say(field(v.driverVersion, sizeof v.driverVersion));
        }
    } else {
        printOperatingSystem("Operating System:");
        printPhysicalMemory();
        printOperatingSystem("Operating Version:");
        printDriverInfo();
    }
    printMessage(kMsgNewline);
    if (host) host->printProcessor();
    else printProcessor();
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);

    printControllerSection();
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);

    // This section sends its own requests while printing, so a failure can leave its output partly
    // written before the status is returned.
    int st = printDeviceInformation(cp, adapter);
    if (st != 0) return st;
    printMessage(kMsgNewline);
    st = printLogicalDrives(cp, adapter);
    if (st != 0) return st;
    printMessage(kMsgNewline);
    st = printEventHistory(cp);
    if (st != 0) return st;
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);

    printTermLog(cp->getController(), adapter);

    printMessage(kMsgNewline);
    printMessage(kMsgNewline);
    printDateTime();
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);
    return 0;
}

// ---- host lines ----------------------------------------------------------------------

void AdpAlIInLogCp::printDateTime() {
    time_t now = time(nullptr);
    struct tm t;
    char text[64] = "";
    if (!localtime_r(&now, &t) || !asctime_r(&t, text)) text[0] = '\0';
    const char* half = t.tm_hour >= 12 ? "PM" : "AM";
    // asctime's text with the hour on a 12-hour clock.
    int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    // asctime text looks like "Sun Sep 16 13:03:52 1973", with the hour digits at positions 11 and
    // 12. Overwriting those two turns 13 into 01, and the suffix PM carries the rest. The length
    // test keeps the writes inside real text.
    if (strlen(text) >= 19) {
        char hh[4];
        snprintf(hh, sizeof hh, "%02d", hour12);
        text[11] = hh[0];
        text[12] = hh[1];
    }
    // Nineteen characters end right after the seconds, which drops the year and asctime's own
    // newline before the AM or PM suffix is added.
    say(textf("%-20s%.19s %s\n", "Date/Time:", text, half));
}

void AdpAlIInLogCp::printOperatingSystem(const char* label) {
    // If the file cannot be opened the whole line is left out, label included.
    FILE* f = fopen("/proc/version", "r");
    if (!f) return;
    char buf[256];
    memset(buf, 0, sizeof buf);
    // At most 255 bytes go into a zeroed 256-byte buffer, so the text stays terminated without
    // looking at the count.
    size_t n = fread(buf, 1, 255, f);
    (void)n;
    fclose(f);
    // Keeps what precedes the first parenthesis, for example "Linux version 5.4.0 " out of "Linux
    // version 5.4.0 (builder) ...".
    char* paren = strchr(buf, '(');
    if (paren) *paren = '\0';
    say(textf("%-20s%s\n", label, buf));
}

void AdpAlIInLogCp::printPhysicalMemory() {
    std::string line, value;
    if (findLine("/proc/meminfo", "MemTotal", &line)) {
        line = chomp(line);
        // Position 10 lies past "MemTotal:" and its first blank. Up to 15 characters are taken
        // from there and the leading blanks removed; a shorter line leaves the value empty, and
        // the label is still printed.
        if (line.size() > 10) value = line.substr(10, 15);
        size_t start = value.find_first_not_of(' ');
        value = start == std::string::npos ? std::string() : value.substr(start);
    }
    say(textf("%-20s%s\n", "Physical Memory:", value.c_str()));
}

void AdpAlIInLogCp::printDriverInfo() {
    // Without this version file nothing is printed, so a host that does not have the driver loaded
    // shows neither driver line.
    FILE* f = fopen("/sys/bus/pci/drivers/corvane_sas/version", "r");
    if (!f) return;
    char buf[256];
    memset(buf, 0, sizeof buf);
    if (!fgets(buf, 255, f)) buf[0] = '\0';
    fclose(f);
    std::string version = chomp(buf);
    if (version.size() > 254) version.resize(254);
    say("Driver Name:        ");
    say("corvane_sas");
    printMessage(kMsgNewline);
    say("Driver Version:     ");
    say(version);
}

void AdpAlIInLogCp::printProcessor() {
    std::string line, value;
    // Takes the first "model name" line, so a host with many processors is described by one. In
    // "model name", tab, colon, blank, the blank is position 12, and the trimming below removes
    // it.
    if (findLine("/proc/cpuinfo", "model name", &line) && line.size() > 12) {
        value = line.substr(12, 254);
        size_t start = value.find_first_not_of(' ');
        value = start == std::string::npos ? std::string() : value.substr(start);
    }
    say(textf("%-20s%s", "Processor:", value.c_str()));
}

// ---- controller section ----------------------------------------------------------------

void AdpAlIInLogCp::printControllerSection() {
    const ControllerInfo& ci = controllerInfo;
    std::string product = field(ci.productName, sizeof ci.productName);
    say("     RAID Controller ");
    say(product);
    say(" Information \n");
    say("     =======================================================\n\n");

    printMessage(kMsgPad20, "RAID Type:");
    // The product name read from the controller is the default; the sub-vendor values listed below
    // replace it with a fixed model name.
    std::string type = product;
    switch (ci.pciSubVendorId) {
    case 0x1001: type = "Halvern SR-4100"; break;
    case 0x1003: type = "Halvern SR-4300"; break;
    case 0x3500:
    case 0x3501:
    case 0x3504: type = "Halvern SR-5500"; break;
    default: break;
    }
    say(textf("%-25s", type.c_str()));
    // The location comes from the driver's PCI record, so it is left out when that record was not
    // read. The numbers are decimal here.
    if (noDriverInfo == 0)
        say(textf("%-20s%ld/%d", "Slot/Address:", (long)recordAt<DriverPciInfo>(driverPciInfo).bus,
                  (int)recordAt<DriverPciInfo>(driverPciInfo).device));

    printMessage(kMsgNewline);
    printMessage(kMsgPad20, "Host Intr:");
    uint8_t host = ci.hostInterface;
    // Several bits may be set, but one name is printed: the lowest set bit wins, so 3 shows as
    // PCIX.
    printMessage(kMsgPad25, (host & 1)   ? "PCIX"
                            : (host & 2) ? "PCIE"
                            : (host & 4) ? "iSCSI"
                            : (host & 8) ? "SAS-3G"
                                         : "UNKNOWN");
    printMessage(kMsgPad20, "Device Intr:");
    uint8_t dev = ci.deviceInterface;
    // The order of the tests is not the order of the bits. Bit value 2 is tried after 4 and 8, so
    // a value of 10 prints SATA-3G and a value of 18 prints SAS-3G. Reordering the tests would
    // change the output for mixed values.
    say((dev & 1)    ? "SPI"
        : (dev & 4)  ? "SATA-1-5G"
        : (dev & 8)  ? "SATA-3G"
        : (dev & 2)  ? "SAS-3G"
        : (dev & 16) ? "SAS-6G"
        : (dev & 32) ? "SAS-12G"
                     : "UNKNOWN");

    printMessage(kMsgNewline);
    printMessage(kMsgPad20, "Port Count:");
    printMessage(kMsgPad25, textf("%-25d", (int)ci.devicePortCount).c_str());
    printMessage(kMsgPad20, "Serial #");
    printMessage(kMsgLeft, field(ci.serialNumber, sizeof ci.serialNumber).c_str());

    // At most eight image components fit the record's component table.
    uint32_t images = ci.imageCount;
    if (images > ControllerInfo::IMAGES) images = ControllerInfo::IMAGES;
    // Two components share a row. With three images the rows are 0 and 1, then 2 alone, which is
    // why the second half is tested separately.
    for (uint32_t i = 0; i < images; i += 2) {
        const ImageComponent& a = ci.images[i];
        printMessage(kMsgNewline);
        printMessage(kMsgPad25, textf("%-4s %-15s%-25s", field(a.name, sizeof a.name).c_str(),
                                      "Version:", field(a.version, sizeof a.version).c_str())
                                    .c_str());
        if (i + 1 < images) {
            const ImageComponent& b = ci.images[i + 1];
            printMessage(kMsgPad25, textf("%-4s %-15s%s", field(b.name, sizeof b.name).c_str(),
                                          "Version:", field(b.version, sizeof b.version).c_str())
                                        .c_str());
        }
    }

    printMessage(kMsgNewline);
    printMessage(kMsgPad20, "NVRAM Size:");
    printMessage(kMsgPad25, textf("%d KB", (int)ci.nvramSize).c_str());

    uint8_t l0 = ci.raidLevels, l1 = ci.raidLayouts;
    std::string levels;
    // Puts a blank before each item except the first, so the list has no leading or trailing
    // separator.
    auto add = [&levels](const char* item) {
        if (!levels.empty()) levels += " ";
        levels += item;
    };
    if (l0 & 0x01) add("0");
    if (l0 & 0x02) add("1");
    if (l0 & 0x04) add("5");
    if (l0 & 0x08) add("1E");
    if (l0 & 0x10) add("6");
    // This bit works the other way round: "00" is listed when it is clear. So l0 = 0x05 gives "0 5
    // 00" with l1 = 0, and "0 5" with l1 = 0x02. "NONE" can appear only with this bit set.
    if (!(l1 & 0x02)) add("00");
    if (l0 & 0x20) add("10");
    if (l0 & 0x40) add("50");
    if (l0 & 0x80) add("60");
    if (l1 & 0x04) add("PRL 11");
    if (l1 & 0x08) add("PRL 11 with spanning");
    if (l1 & 0x01) add("SRL 3 supported");
    if (levels.empty()) levels = "NONE";
    printMessage(kMsgPad20, "RAID Level:");
    say(levels);

    printMessage(kMsgNewline);
    printMessage(kMsgPad20, "Cache Size:");
    printMessage(kMsgPad25, textf("%d MB", (int)ci.memorySize).c_str());
    printMessage(kMsgPad20, "Flash Size:");
    printMessage(kMsgPad20, textf("%d MB", (int)ci.flashSize).c_str());

    printMessage(kMsgNewline);
    printMessage(kMsgPad25, textf("%-20s%-25d", "RCV Error:", (int)ci.memoryCorrectableErrors).c_str());
    printMessage(kMsgPad20, textf("%-20s%d\n", "Un-RCV Error:", (int)ci.memoryUncorrectableErrors).c_str());
    printMessage(kMsgPad20, "Support Cluster:");
    printMessage(kMsgPad25, ci.clusterPermitted ? "Yes" : "No");
    printMessage(kMsgPad20, "Cluster Mode:");
    printMessage(kMsgPad20, ci.clusterActive ? "Active" : "Inactive");
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);

    const ControllerProperties& pr = ci.properties;
    say("Controller Properties\n");
    say("---------------------\n");
    const char* rates[] = {
        "Rebuild Rate                                  : ", "\nPatrol Read Rate                              : ",
        "\nBack Ground Initialization(BGI) Rate          : ", "\nConsistency Check(CC) Rate                    : ",
        "\nReconstruction Rate                           : "};
    // Paired with the labels above by index, so both arrays must be changed together. Every label
    // after the first opens with a newline that ends the previous value's line.
    const uint8_t rateValues[] = {pr.rebuildRate, pr.patrolReadRate, pr.bgiRate, pr.ccRate, pr.reconstructionRate};
    for (int i = 0; i < 5; ++i) {
        say(rates[i]);
        printMessage(kMsgNumber, (int)rateValues[i]);
    }
    say("\nMaximum # of drives to spin up at one time    : ");
    printMessage(kMsgNumber, (int)pr.spinupDriveCount);
    say("\n# of seconds to delay among spinup groups     : ");
    printMessage(kMsgNumber, (int)pr.spinupDelay);
    auto flag = [](uint8_t v) { return v ? "TRUE" : "FALSE"; };
    say("\nCluster Enable                                : ");
    say(flag(pr.clusterEnable));
    say("\nDrive capacity coercion mode                  : ");
    // Mode 0 is None and 2 is 1GB; every other value, not just 1, prints 128MB.
    say(pr.coercionMode == 0 ? "None" : pr.coercionMode == 2 ? "1GB" : "128MB");
    say("\nAlarm Enable                                  : ");
    say(flag(pr.alarmEnable));
    say("\nDisable AutoRebuild                           : ");
    say(flag(pr.autoRebuildDisabled));
    say("\nDisable Battery Warning                       : ");
    say(flag(pr.batteryWarningDisabled));
    say("\nRestore Hotspare on Insertion                 : ");
    say(pr.restoreHotSpareOnInsertion ? "YES" : "NO");
    say("\nExpose Enclosure Devices                      : ");
    say(pr.exposeEnclosureDevices ? "YES" : "NO");
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);

    static const char* const kBatteryNames[] = {"No Battery", "Halbex", "BBU", "ZCR Legacy", "Torvix3", "Halbex08"};
    const BbuStatus& bbu = recordAt<BbuStatus>(bbuStatus);
    const size_t kDesignName = offsetof(BbuDesignInfo, deviceName);  // the name runs to the record's end
    uint8_t batteryType = bbu.batteryType, detail = bbu.typeDetail;
    say("BBU Properties\n");
    say("--------------");
    say("\nBBU Battery Type:                             ");
    // The condition also guards the array index. Types 0 to 4 use the six-entry table directly and
    // type 5 does so when its detail byte is 0; anything else takes the name from the design
    // record, so the index stays within 0 to 5.
    if (batteryType <= 4 || (batteryType == 5 && detail == 0)) say(kBatteryNames[batteryType]);
    else say(field(bbuDesignInfo + kDesignName, sizeof(BbuDesignInfo) - kDesignName));
    // Without a battery the gauge values and the firmware status flags have nothing to describe,
    // so the section ends here.
    if (batteryType == 0) return;
    say("\nBBU Voltage:                                  ");
    say(textf("%d mV", (int)bbu.voltage));
    say("\nBBU Current:                                  ");
    say(textf("%d mA", (int)bbu.current));
    say("\nBBU Temperature:                              ");
    say(textf("%d C", (int)bbu.temperature));
    say("\nHALBEX Relative State Of Charge:                ");
    say(textf("%d ", (int)bbu.gasGauge.relativeStateOfCharge));
    say("\nHALBEX Charging Current:                        ");
    say(textf("%d mA", (int)bbu.gasGauge.chargingCurrent));
    say("\nHALBEX Absolute State Of Charge:                ");
    say(textf("%d", (int)bbu.gasGauge.absoluteStateOfCharge));
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);
    say("BBU Firmware Status\n");
    say("-------------------");
    uint32_t fw = bbu.fwStatus & 0xFFFFu;  // the low half
    say("\nvoltageLow:                                   ");
    printMessage(kMsgPad10, (fw & (1u << 1)) ? "Low" : "OK");
    say("\ntemperatureHigh                               ");
    printMessage(kMsgPad10, (fw & (1u << 2)) ? "High" : "OK");
    say("\nlearnCycleRequested:                          ");
    printMessage(kMsgPad10, (fw & (1u << 5)) ? "Yes" : "No");
    say("\nlearnCycleActive:                             ");
    printMessage(kMsgPad10, (fw & (1u << 6)) ? "Yes" : "No");
    say("\nlearnCycleFailed                              ");
    printMessage(kMsgPad10, (fw & (1u << 7)) ? "Failed" : "OK");
    say("\nlearnCycleTimeout:                            ");
    printMessage(kMsgPad10, (fw & (1u << 8)) ? "Yes" : "No");
}

// ---- device section --------------------------------------------------------------------

namespace {

// Inquiry bytes [from, to] with every character that is not printable shown as a blank.
std::string printable(const uint8_t* inquiry, unsigned from, unsigned to) {
    // Both ends are included, so 8 to 15 gives eight characters. Blanks take the place of
    // unprintable bytes, which keeps the width fixed and the columns aligned.
    std::string s;
    for (unsigned i = from; i <= to; ++i) s += isprint(inquiry[i]) ? (char)inquiry[i] : ' ';
    return s;
}

void printSasAddresses(const PdInfo& pd) {
    // Addresses are printed in pairs, so an odd path count is rounded up: 1 prints slots 0 and 1,
    // and 3 prints all four. A count of 0 prints none.
    unsigned paths = pd.pathCount;
    // Four address slots: a pair that would reach past them stops at the last slot.
    for (unsigned i = 0; i < paths && i < 4; i += 2) {
        say(textf("\n%s %d%s0x%-23llx", "SAS Address", i, ":     ", (unsigned long long)pd.sasAddress[i]));
        if (i + 1 < 4)
            say(textf("%s %d%s0x%llx", "SAS Address", i + 1, ":       ", (unsigned long long)pd.sasAddress[i + 1]));
    }
}

// Progress is a fraction of 65,535, so 32,768 gives 50 and 65,535 gives 100, rounded down.
// Widening before the multiplication keeps the product, at most 6,553,500, in range.
unsigned percent(uint16_t progress) { return (unsigned)progress * 100u / 65535u; }

}  // namespace

// Reads the drive list twice, first a 32-byte head to learn the count and then the whole list, and
// asks for the details of one drive after another. The list is owned here and freed on every way
// out after its allocation.
int AdpAlIInLogCp::printDeviceInformation(CpController* cp, int adapter) {
    Controller* c = cp->getController();
    uint8_t head[32];
    memset(head, 0, sizeof head);
    int st = sendDcmd(c, OPC_PD_LIST, head, sizeof head);
    if (st != 0) return st;
    // The walk takes at most a 16-bit count of entries.
    uint32_t count = reinterpret_cast<PdListRecord*>(head)->count;
    if (count > 0xFFFF) count = 0xFFFF;
    // Eight header bytes plus 24 for each drive: ten drives need 248 bytes. With the count capped
    // at 65,535 the largest size is 1,572,848, so the 32-bit product cannot wrap.
    uint32_t bytes = count * 24u + 8u;
    uint8_t* list = new (std::nothrow) uint8_t[bytes];
    if (!list) return -1;
    memset(list, 0, bytes);
    st = sendDcmd(c, OPC_PD_LIST, list, bytes);
    if (st != 0) {
        delete[] list;
        return st;
    }
    PdListRecord* drives = reinterpret_cast<PdListRecord*>(list);
    uint32_t entries = drives->count;
    // The count comes from the second reply and may have grown since the first. The buffer was
    // sized for the earlier number, so the walk must not go beyond it.
    if (entries > count) entries = count;
    say("\n                              Device Information");
    say("\n                              ==================");
    printMessage(kMsgNewline);
    uint8_t pd[512];
    for (uint32_t i = 0; i < entries; ++i) {
        uint16_t id = drives->entry(i)->deviceId;
        // The buffer is reused, so it is cleared to keep one drive's bytes from showing up under
        // the next.
        memset(pd, 0, sizeof pd);
        st = sendDcmd(c, OPC_PD_INFO, pd, sizeof pd, id);
        // One drive whose details cannot be read ends the whole report, since printLog returns on
        // this status.
        if (st != 0) {
            delete[] list;
            return st;
        }
        const PdInfo& info = recordAt<PdInfo>(pd);
        const uint8_t* inq = info.inquiry;
        say("\nDevice Name:       ");
        // These ranges follow the standard SCSI INQUIRY layout: bytes 8 to 15 hold the vendor, 16
        // to 31 the product, 32 to 35 the revision, and vendor-specific data starts at 36.
        printMessage(kMsgPad25, printable(inq, 8, 15).c_str());
        say("Product Id:          ");
        say(printable(inq, 16, 31));
        say("\nRev:               ");
        printMessage(kMsgPad25, printable(inq, 32, 35).c_str());
        say("Vendor Specific:     ");
        say(printable(inq, 36, 55));
        uint8_t type = info.scsiDeviceType;
        // SCSI device type 0 is a disk. Other devices get the short listing, while error counts,
        // firmware state, sizes and progress are printed for disks.
        if (type != 0) {
            say(textf("%-s%-25d", "\nDevice ID:         ", (int)info.deviceId));
            say(textf("%s%d\n", "Sequence Number:     ", (int)info.sequenceNumber));
            say(textf("%s%-25d", "Enclosure's ID:    ", (int)info.enclosureId));
            say(textf("%s%d", "Enclosure index:     ", (int)info.enclosureIndex));
            say("\nDevice Type:       ");
            printMessage(kMsgPad25, type == 1    ? "TAPE"
                                    : type == 3  ? "PROCESSOR"
                                    : type == 5  ? "CDROM"
                                    : type == 13 ? "SES ENCLOSURE"
                                                 : "UNKNOWN");
            say(textf("%s%d\n", "Path Count:          ", (int)info.pathCount));
            printSasAddresses(info);
        } else {
            say("\nDevice Type:       ");
            printMessage(kMsgPad25, "DISK");
            say("Device ID:           ");
            printMessage(kMsgNumber, (int)info.deviceId);
            printSasAddresses(info);
            say(textf("%-s%-25d", "\nMedia Error:       ", (int)info.mediaErrorCount));
            say(textf("%-s%d", "Other Error:         ", (int)info.otherErrorCount));
            say(textf("%-s%-25d", "\nPredictiveFail:    ", (int)info.predictiveFailureCount));
            const char* state;
            switch (info.fwState) {
            case 0x00:
                // The power state is looked at for this one firmware state; for the others it does
                // not affect the text.
                state = info.powerState == 0 ? "Unconfigured(good), Spun Up" : "Unconfigured(good), Spun down";
                break;
            case 0x01: state = "Unconfigured(bad)"; break;
            case 0x02: state = "Hotspare"; break;
            case 0x10: state = "Offline"; break;
            case 0x11: state = "Failed"; break;
            case 0x14: state = "Rebuild"; break;
            case 0x18: state = "Online"; break;
            case 0x20: state = "Copyback"; break;
            default: state = "Unknown"; break;
            }
            say("Firmware State:      ");
            say(state);
            say("\nSpeed:             ");
            uint8_t speed = info.deviceSpeed;
            printMessage(kMsgPad25, speed == 1   ? "1.5Gb/s"
                                    : speed == 2 ? "3.0Gb/s"
                                    : speed == 3 ? "6.0Gb/s"
                                    : speed == 4 ? "12.0Gb/s"
                                                 : "Unknown");
            // The interface code is in the upper four bits: 0x20 gives 2, shown as SAS.
            uint8_t iface = info.interfaceCode >> 4;
            say("DDF State:           ");
            say(iface == 1   ? "Parallel SCSI"
                : iface == 2 ? "SAS"
                : iface == 3 ? "SATA"
                : iface == 4 ? "FC"
                             : "Unknown");
            // The returned status is dropped on purpose of the flow here: a drive that refuses the
            // request gets dashes, and its remaining lines are still printed.
            printDefectCounts(c, adapter, (uint16_t)(info.deviceId & 0xFF));
            say("\nRaw size:          ");
            // Sizes count 512-byte blocks, and 2,048 of them make a megabyte, hence the shift by
            // 11: 2,097,152 blocks print as 1024 MB.
            printMessage(kMsgPad25, textf("%lld MB", (long long)(info.rawSize >> 11)).c_str());
            say("Non-coerced size:    ");
            say(textf("%lld MB", (long long)(info.nonCoercedSize >> 11)));
            say("\nCoerced size:      ");
            printMessage(kMsgPad25, textf("%lld MB", (long long)(info.coercedSize >> 11)).c_str());
            say("Enclosure index:     ");
            printMessage(kMsgNumber, (int)info.enclosureIndex);
            say(textf("\n%s%-25d", "Path Count:        ", (int)info.pathCount));
            say("Slot Number          ");
            printMessage(kMsgNumber, (int)info.slotNumber);
            uint8_t ops = info.runningOps;
            // Bits 0 to 2 each stand for one running operation, and the bit number also indexes
            // the names and the progress entries. Several may run at once, so each set bit prints
            // its own line.
            if (ops & 0x07) {
                say(textf("\n%-35s :", "Drive Progress Information"));
                const char* names[] = {"Rebuild in progress", "Patrol Read in progress", "Clear in progress"};
                for (int b = 0; b < 3; ++b) {
                    if (!(ops & (1 << b))) continue;
                    const ProgressEntry& prog = info.progress[b];
                    say(textf("%-35s : Progress = %d; Elapsed Seconds = %d\n", names[b], (int)percent(prog.progress),
                              (int)prog.elapsed));
                }
            }
        }
        printMessage(kMsgNewline);
        printMessage(kMsgNewline);
    }
    delete[] list;
    return 0;
}

// Asks the drive itself for the lengths of its two defect lists and turns them into counts. The
// grown list is requested after the primary one has succeeded, and the result is the status of the
// last request made.
int AdpAlIInLogCp::printDefectCounts(Controller* controller, int adapter, uint16_t target) {
    // The SCSI request below needs this provider, so without it the method stops before building
    // any command.
    if (!getOzmDataProvider(255)) {
        printMessage(kMsgNoOzm, adapter);
        return -1;
    }
    auto readLength = [&](uint8_t format, uint32_t* entries) {
        // Opcode 0x37 is SCSI READ DEFECT DATA(10). Byte 2 selects the list and its format, and
        // bytes 7 and 8 ask for four bytes: the reply's header is enough, because it carries the
        // length of the list.
        uint8_t cdb[10] = {0x37, 0x00, format, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
        uint8_t data[512];
        uint8_t sense[32];
        memset(data, 0, sizeof data);
        memset(sense, 0, sizeof sense);
        DcdbOzmDpParams p(OZM_FRAME_PD_SCSI, target, 0, sizeof cdb, cdb, sizeof data, data, DIR_FROM_CTRL, sizeof sense,
                          sense, 0, 0);
        int st = controller->processCommand(&p);
        // Header bytes 2 and 3 hold the list length, high byte first, and a descriptor takes eight
        // bytes: 0x01, 0x40 is 320 bytes, or 40 defects. On failure `entries` is left untouched.
        if (st == 0) *entries = (uint32_t)((data[2] << 8) | data[3]) / 8;
        return st;
    };
    uint32_t primary = 0, grown = 0;
    // In byte 2 the bit 0x10 requests the primary list and 0x08 the grown one; the low three bits,
    // 5 in both calls, select the physical-sector format with its eight-byte descriptors.
    int st = readLength(0x15, &primary);
    if (st != 0) {
        // One line of dashes covers both lists, as the grown list is not requested after this
        // failure.
        say(textf("\n%-19s%-25s%-21s---", "Primary Defect:", "---", "Grown Defect:"));
        return st;
    }
    say(textf("\n%-19s%-25d", "Primary Defect:", (int)primary));
    st = readLength(0x0D, &grown);
    if (st != 0) say(textf("%-21s---", "Grown Defect:"));
    else say(textf("%-21s%-25d", "Grown Defect:", (int)grown));
    return st;
}

// ---- virtual-drive section ---------------------------------------------------------------

namespace {

const char* readPolicy(uint8_t bits, bool current) {
    // Both bits together mean adaptive, so this test has to come before the test of 0x04 alone.
    // 0x08 without 0x04 counts as no read ahead.
    if ((bits & 0x0C) == 0x0C) return "Adaptive Read Ahead";
    if (bits & 0x04) return "Read Ahead";
    return current ? "No Read Ahead " : "No Read Ahead";
}

// Both bits are required: 0x20 or 0x40 alone still prints Direct IO.
const char* ioPolicy(uint8_t bits) { return (bits & 0x60) == 0x60 ? "Cached IO" : "Direct IO"; }

}  // namespace

void AdpAlIInLogCp::printRedundantSpace(const LdInfo& ld) {
    uint64_t size = ld.size;
    uint64_t depth = ld.parameters.spanDepth, drives = ld.parameters.drivesPerSpan;
    uint64_t r = 0;
    // Works out the blocks spent on redundancy from the usable size. At level 5, dividing by
    // drives minus one gives one drive's share: 6,291,456 blocks on one span of four drives give
    // 2,097,152, printed as 1024. Level 6 counts two such shares.
    switch (ld.parameters.primaryRaidLevel) {
    case 1:
    case 17: r = depth * size; break;
    // The drive-count test here and at level 6 prevents a division by zero, or an unsigned wrap,
    // when the record holds too few drives; the result is then 0.
    case 5: r = drives > 1 ? (size / (drives - 1)) * depth : 0; break;
    case 6: r = drives > 2 ? (size / (drives - 2)) * depth * 2 : 0; break;
    default: r = 0; break;
    }
    say(textf("\n%s %u\n", "Total Redudent space(MB)       :", (unsigned)(uint32_t)(r >> 11)));
}

int AdpAlIInLogCp::printLogicalDrives(CpController* cp, int) {
    Controller* c = cp->getController();
    uint8_t list[1032];
    memset(list, 0, sizeof list);
    int st = sendDcmd(c, OPC_LD_LIST, list, sizeof list);
    if (st != 0) return st;
    say("\n\n# of Logical Drives :");
    const LdListRecord& vds = recordAt<LdListRecord>(list);
    uint32_t count = vds.count;
    // The count is printed as reported, before the cap below, so it can be larger than the number
    // of drives listed after it.
    printMessage(kMsgNumber, (int)(count & 0xFFFF));
    printMessage(kMsgNewline);
    if (count > 64) count = 64;  // the entries the list holds
    uint8_t ld[kLdInfoSize];
    for (uint32_t i = 0; i < count; ++i) {
        const LdListEntry& e = vds.entries[i];
        say("\nLogical Drive# ");
        printMessage(kMsgNumber, (int)i);
        say("\n================");
        say("\n        Target ID            : ");
        printMessage(kMsgNumber, (int)e.targetId);
        say("\n        Sequence Number      : ");
        printMessage(kMsgNumber, (int)e.sequence);
        say(textf("\n        Size                 : %lld MB", (long long)(e.size >> 11)));
        memset(ld, 0, sizeof ld);
        // Details are requested by target id, not by the position in the list, because target ids
        // need not be consecutive.
        st = sendDcmd(c, OPC_LD_INFO, ld, sizeof ld, e.targetId);
        if (st != 0) return st;
        say("\n\nDetail Logical Drive Information");
        say("\n--------------------------------");
        printMessage(kMsgNewline);
        say("\nTarget ID                      : ");
        const LdInfo& info = recordAt<LdInfo>(ld);
        const LdProperties& props = info.properties;
        const LdParameters& params = info.parameters;
        printMessage(kMsgNumber, (int)props.targetId);
        say("\nSequence Number                : ");
        printMessage(kMsgNumber, (int)(props.sequence & 0xFF));
        say("\nLogical Drive name             : ");
        say(field(reinterpret_cast<const uint8_t*>(props.name), sizeof props.name));
        printRedundantSpace(info);

        // The default and current bytes share one bit layout, so the same helpers and masks decode
        // both.
        uint8_t def = props.defaultCachePolicy, cur = props.currentCachePolicy;
        std::string p;
        p += textf("\nDefault Read Policy            : %s", readPolicy(def, false));
        // Bits 0x01 and 0x10 together are the special case and are tested first; the plain
        // write-back test would otherwise catch it, since 0x01 is set in both.
        p += textf("\nDefault Write Policy           : %s", (def & 0x11) == 0x11 ? "Write caching ok if bad BBU"
                                                            : (def & 1)          ? "WriteBack "
                                                                                 : "Write through");
        p += textf("\nDefault Cache Policy           : %s", ioPolicy(def));
        p += textf("\nCurrent Read Policy            : %s", readPolicy(cur, true));
        p += textf("\nCurrent Write Policy           : %s", (cur & 0x11) == 0x11 ? "Write caching ok if bad BBU\n"
                                                            : (cur & 1)          ? "Write Back"
                                                                                 : "Write through");
        p += textf("\nCurrent Cache Policy           : %s", ioPolicy(cur));
        p += textf("\nPD Cache Policy                : %s", props.diskCachePolicy == 0   ? "UNCHANGED"
                                                            : props.diskCachePolicy == 1 ? "ENABLED"
                                                                                         : "DISABLED");
        p += textf("\nAccess Policy                  : %s", props.accessPolicy == 3   ? "Blocked"
                                                            : props.accessPolicy == 2 ? "Read Only"
                                                                                      : "Read/Write");
        say(p);

        std::string g;
        g += textf("\nBackground Initialization      : %s", props.bgiDisabled ? "Disabled" : "Enabled");
        g += textf("\nPrimary RAID Level             : %d", (int)params.primaryRaidLevel);
        g += textf("\nRAID Level Qualifier           : %d", (int)params.raidQualifier);
        g += textf("\nSecondary RAID Level           : %d", (int)params.secondaryRaidLevel);
        unsigned code = params.stripSize;
        // The code is a power of two in 512-byte blocks, halved to give kilobytes: code 7 is 128
        // blocks, or 64K. Codes of 32 and above print 0, because shifting a 32-bit value that far
        // is undefined.
        g += textf("\nStrip Size per DDF            : %d (%dK)", (int)code, code < 32 ? (int)((1u << code) / 2) : 0);
        g += textf("\n# of drivers per span          : %d", (int)params.drivesPerSpan);
        g += textf("\n# of spans                     : %d", (int)params.spanDepth);
        if (params.preservedCache) g += "\nPreserved Cache Data\t\t   : Yes";
        uint8_t init = params.initState;
        g += "\nInit Progress State            : ";
        g += init == 0   ? "No init in progress"
             : init == 1 ? "Quick init in progress"
             : init == 2 ? "Full init in progress"
                         : textf("Unknown Init State : %d", init);
        uint8_t state = params.state;
        g += "\nState                          : ";
        g += state == 0   ? "OFFLINE"
             : state == 1 ? "PARTIALLY DEGRADED"
             : state == 2 ? "DEGRADED"
             : state == 3 ? "OPTIMAL"
                          : textf("Undefined; val = 0x%X\n", state);
        uint8_t cons = params.consistent;
        g += "\nConsistentcy                   : ";
        g += cons == 0   ? "Not Consistent or Not Applicable"
             : cons == 1 ? "Consistent"
                         : textf("Unknown State : %d", cons);
        say(g);

        // The span table ends where the size field begins: at most eight spans.
        unsigned spans = params.spanDepth < LdInfo::SPANS ? params.spanDepth : LdInfo::SPANS;
        for (unsigned s = 0; s < spans; ++s) {
            const SpanRecord& sp = info.spans[s];
            say(textf("\nSpan# %u                        :", s) +
                textf("\n Start Block     : %lldMB", (long long)(sp.startBlock >> 11)) +
                textf("\n # blocks        : %lldMB", (long long)(sp.blockCount >> 11)) +
                textf("\n Array Index     : %d", (int)sp.arrayRef));
        }
        say(textf("\n\nTotal size of the logical drive: %lldMB", (long long)(info.size >> 11)));
        uint32_t ops = info.running;
        // Bits 0 to 3 report running operations. The order of the formats and of the progress
        // pointers below must match the bit order, since one index serves all three.
        if (ops & 0x0F) {
            say("Progress Information\n");
            const char* names[] = {"\tCheck Consistency in progress : Progress = %d; Elapsed Secs = %d\n",
                                   "\tBackground Initialization in progress : Progress = %d; Elapsed Secs = %d\n",
                                   "\tForeground Initialization in progress : Progress = %d; Elapsed Secs = %d\n",
                                   "\tReconstruction in progress : Progress = %d; Elapsed Secs = %d\n"};
            const ProgressEntry* progress[] = {&info.cc, &info.bgi, &info.fgi, &info.reconstruction};
            for (int b = 0; b < 4; ++b) {
                if (!(ops & (1u << b))) continue;
                const ProgressEntry& prog = *progress[b];
                char line[160];
                snprintf(line, sizeof line, names[b], (int)percent(prog.progress), (int)prog.elapsed);
                say(line);
            }
        }
        say(textf("\n%-30s: %d\n", "Logical Drive owner's Device ID", (int)info.ownerDeviceId));
        // Uses the target id from the detail record, and a failure ends the section along with all
        // remaining drives.
        st = printVdPhysicalDevices(cp, props.targetId);
        if (st != 0) return st;
        printMessage(kMsgNewline);
        printMessage(kMsgNewline);
    }
    return 0;
}

// Finds the drives behind one virtual disk by walking disk groups, their arrays and the virtual
// disks on each array. The matching array's physical devices are what gets printed. Finding no
// match is not an error and returns 0 with nothing printed.
int AdpAlIInLogCp::printVdPhysicalDevices(CpController* cp, uint16_t targetId) {
    RaidManager* rm = RaidManager::getInstance(cp->getController());
    // Refreshed on every call, so the walk sees the current configuration, at the cost of one
    // refresh for each logical drive in the report.
    if (!rm || rm->refresh() != 0) return -1;
    ArrayList<DiskGroup*>* groups = nullptr;
    int st = rm->getDiskGroups(&groups);
    if (st != 0) {
        printMessage(kMsgNoDiskGroups);
        return st;
    }
    for (unsigned g = 0; groups && g < groups->count(); ++g) {
        ArrayList<Array*>* arrays = nullptr;
        st = groups->get((unsigned char)g)->getArrays(&arrays);
        if (st != 0) {
            printMessage(kMsgFailedToGet, "Array List");
            return st;
        }
        for (unsigned a = 0; arrays && a < arrays->count(); ++a) {
            Array* array = arrays->get((unsigned char)a);
            if (!array) {
                printMessage(kMsgFailedToGet, "Array");
                return -1;
            }
            ArrayList<VirtualDisk*>* vds = nullptr;
            st = array->getVds(&vds);
            if (st != 0) {
                printMessage(kMsgFailedToGet, "VD");
                return st;
            }
            for (unsigned v = 0; vds && v < vds->count(); ++v) {
                VdIdOzm* id = dynamic_cast<VdIdOzm*>(vds->get((unsigned char)v)->getId());
                // An id of another type gives null from the dynamic_cast and is passed over, just
                // like a different target.
                if (!id || id->getTargetId() != targetId) continue;
                ArrayList<PhysicalDevice*>* pds = nullptr;
                st = array->getPds(&pds);
                if (st != 0) {
                    printMessage(kMsgFailedToGet, "PD");
                    return st;
                }
                unsigned n = pds ? pds->count() : 0;
                say("Number of Physical Devices  : ");
                printMessage(kMsgNumber, (int)n);
                printMessage(kMsgNewline);
                for (unsigned j = 0; j < n; ++j) {
                    uint16_t deviceId = 0;
                    pds->get((unsigned char)j)->getDeviceId(&deviceId);
                    if (j % 16 != 0) printMessage(kMsgNewline);
                    say("Device IDs:     ");
                    printMessage(kMsgNumber, (int)deviceId);
                }
                // Leaves just the loop over this array's virtual disks. The other arrays are still
                // searched, so a virtual disk spread over two arrays prints two blocks of device
                // ids.
                break;
            }
        }
    }
    return 0;
}

// ---- event history -------------------------------------------------------------------------

bool isLeapYear(unsigned year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

// Turns an event stamp into text. Ordinary stamps count seconds from the start of 2000; those from
// 0xFF000000 up carry seconds since boot in their low 24 bits and print as days:hours:minutes, so
// 0xFF000E10, one hour, gives "0:1:0 ".
void formatEventTime(uint32_t stamp, char* text, unsigned size) {
    bool bootRelative = stamp >= 0xFF000000u;
    uint32_t seconds = bootRelative ? (stamp & 0xFFFFFF) : stamp;
    uint32_t days = seconds / 86400, rest = seconds % 86400;
    unsigned hours = rest / 3600, minutes = rest % 3600 / 60, secs = rest % 60;
    if (bootRelative) {
        snprintf(text, size, "%d:%d:%d ", (int)days, hours, minutes);
        return;
    }
    static const unsigned kMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned year = 2000;
    // Takes off whole years until the remaining days fit in the current one, so afterwards `days`
    // is a zero-based day of that year.
    while (days >= (isLeapYear(year) ? 366u : 365u)) {
        days -= isLeapYear(year) ? 366 : 365;
        ++year;
    }
    unsigned month = 0;
    // Stamp 5,184,000 is day 60 of 2000. January leaves 29, and February, 29 days long in that
    // leap year, leaves 0 in month index 2, printed as "00-03-01,00:00:00 ". The bound of 11 keeps
    // the index inside the table.
    while (month < 11) {
        unsigned len = kMonth[month] + (month == 1 && isLeapYear(year) ? 1 : 0);
        if (days < len) break;
        days -= len;
        ++month;
    }
    snprintf(text, size, "%02d-%02d-%02d,%02d:%02d:%02d ", (int)(year - 2000), (int)month + 1, (int)days + 1, hours,
             minutes, secs);
}

// Prints the log's sequence numbers and then its events from oldest to newest, in batches of up to
// 32. Each batch has its own buffer, which is freed before the loop goes on or ends.
int AdpAlIInLogCp::printEventHistory(CpController* cp) {
    RaidManager* rm = nullptr;
    Adapter* ad = nullptr;
    if (refreshedAdapter(cp, &rm, &ad) != 0) return -1;
    EventLogInfo* info = nullptr;
    int st = ad->getEventLogInfo(&info);
    if (st != 0) return st;
    const uint32_t seqs[] = {info->newestSeq, info->oldestSeq, info->clearSeq, info->shutdownSeq, info->rebootSeq};
    const char* labels[] = {"Sequence # of newest event in the log", "Sequence # of oldest event in the log",
                            "Sequence # of last log clear", "Sequence # of last clean shutdown",
                            "Sequence # of this session boot"};
    say("                            NVRAM Event History");
    say("\n                           ===================");
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);
    say("EVENT SEQUENCE INFORMATION");
    say("\n--------------------------");
    for (int i = 0; i < 5; ++i) say(textf("\n%-40s : %ld", labels[i], (long)seqs[i]));
    printMessage(kMsgNewline);
    say("EVENT DETAILS");
    say("\n------------\n");

    // Both ends of the range count: oldest 10 and newest 12 make three events to read, starting at
    // 10.
    uint32_t start = info->oldestSeq;
    // An empty log (newest below oldest) has nothing to read.
    uint32_t remaining = info->newestSeq >= info->oldestSeq ? info->newestSeq - info->oldestSeq + 1 : 0;
    const uint32_t filter = eventClassLocale(0xFFFF, 0);
    st = 0;
    while (remaining > 0) {
        uint32_t batch = remaining <= kHistoryBatch ? remaining : kHistoryBatch;
        uint32_t bytes = eventListBytes(batch);
        uint8_t* buf = new (std::nothrow) uint8_t[bytes];
        if (!buf) return -1;
        memset(buf, 0, bytes);
        st = ad->getEvents(start, buf, bytes, filter);
        // Events already printed stay in the report; the status is returned after the loop, and
        // printLog then stops.
        if (st != 0) {
            delete[] buf;
            break;
        }
        uint32_t got = rdU32(buf);
        // The buffer holds `batch` records, so a larger count in the reply must not drive the loop
        // past its end.
        if (got > batch) got = batch;
        // Just the first record's sequence number is read. Later lines count up from it, so the
        // numbers shown take the batch to be consecutive.
        uint32_t first = got ? rdU32(buf + EVENT_LIST_HEADER) : 0;
        for (uint32_t i = 0; i < got; ++i) {
            const EventRecord& ev = eventAt(buf, i);
            std::string line = textf("%d: ", (int)(first + i));
            char when[100];
            formatEventTime(ev.timeStamp, when, sizeof when);
            line += when;
            int8_t cls = ev.eventClass;
            switch (cls) {
            case 0: line += "Info:"; break;
            case 1: line += "WARNING:"; break;
            case 2: line += "CRITICAL:"; break;
            case 3: line += "FATAL:"; break;
            case 4: line += "DEAD:"; break;
            // The class is signed, so a byte of 0xFF arrives here as -1. Casting through uint8_t
            // prints it as FF rather than as a sign-extended FFFFFFFF.
            default: line += textf("UNDEF- %-2X:", (unsigned)(uint8_t)cls); break;
            }
            // The description holds at most 127 characters; the sense area holds 64 bytes.
            std::string description = field(reinterpret_cast<const uint8_t*>(ev.description),
                                            sizeof ev.description - 1);
            if (ev.argType == 1) {
                size_t at = description.find("Sense:");
                // Keeps the description up to one character past "Sense:" and lets the record's
                // own sense bytes follow in hexadecimal. "Sense: 5/24" is cut to "Sense: ", and
                // the bytes are appended as pairs of digits.
                if (at != std::string::npos && at + 7 <= description.size()) description.resize(at + 7);
                line += description;
                const EventArgCdbSense& args = eventArgs<EventArgCdbSense>(ev);
                unsigned senseLength = args.senseLength < sizeof args.sense ? args.senseLength : sizeof args.sense;
                for (unsigned k = 0; k < senseLength; ++k) line += textf("%.2X ", (unsigned)args.sense[k]);
                line += "\n";
            } else {
                line += description + "\n";
            }
            say(line);
        }
        delete[] buf;
        // A short batch marks the end of the log: 70 events arrive as 32, 32 and 6. An empty reply
        // also stops here, which matters because `start` would not advance and the same request
        // would repeat.
        if (got < kHistoryBatch) break;
        remaining -= got;
        start += got;
    }
    return st;
}

// ---- terminal log ----------------------------------------------------------------------------

void AdpAlIInLogCp::printTermLog(Controller* c, int adapter) {
    say("                              Online History");
    say("\n                            ===============");
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);
    printMessage(kMsgNewline);
    printMessage(kMsgTermLogHeader, adapter);
    printMessage(kMsgNewline);
    // The request asks for 1,024 bytes, so the four extra ones stay zero and text that fills the
    // block is still followed by a terminator.
    uint8_t* buf = new (std::nothrow) uint8_t[kTermBlock + 4];
    if (!buf) return;
    uint32_t offset = 0;
    for (;;) {
        // Clearing before each request keeps text of the previous block from trailing behind a
        // shorter one.
        memset(buf, 0, kTermBlock + 4);
        if (sendDcmd(c, OPC_TERM_LOG_READ, buf, kTermBlock, offset) != 0) {
            printMessage(kMsgTermLogError);
            break;
        }
        say(termLogText(buf));
        uint32_t count = recordAt<TermLogHeader>(buf).count;
        // A block with less than 1,016 text bytes is the last. It is printed before this test, so
        // the tail of the log is not lost.
        if (count < kTermText) break;
        // A block carries at most 1,016 bytes: a larger count, or an offset that would wrap,
        // is past the log's end.
        if (count > kTermText || offset > 0xFFFFFFFFu - count) break;
        // Offsets count text bytes and leave out the block's header: after a full block the next
        // read starts at 1,016, not 1,024.
        offset += count;
    }
    delete[] buf;
}
