/*
 * Builds a report on one controller and sends it to a file or to the message output. process()
 * runs printSummary() and then closes the file, where a write failure shows up. printSummary()
 * prints the system section first, then collects controller, battery, drive, enclosure and
 * virtual-drive records in members shared with the print methods. From these it works out one
 * attention flag before any hardware is printed, because the controller section shows the flag
 * ahead of the parts it judges. The text goes out through put(), which serves both destinations,
 * and putf(), which serves the file alone.
 */
#include "CpMgmt/CmdPro/ShowSummaryCp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "raid/Adapter.h"
#include "ctrl/Controller.h"
#include "CpMgmt/CpController.h"
#include "util/CppStr.h"
#include "ctrl/DriverInfo.h"
#include "util/FileIO.h"
#include "CpMgmt/CmdPro/HelpVersionCp.h"
#include "util/NumText.h"
#include "raid/OzmData.h"
#include "raid/PhysicalDevice.h"
#include "ctrl/PlatformAccess.h"
#include "raid/RaidManager.h"
#include "raid/CachedRecords.h"
#include "raid/ReportRecords.h"
#include "parsers/ShowSummary.h"
#include "TokenIds.h"
#include "util/Bytes.h"
#include "raid/BbuRecords.h"
#include "ctrl/CtrlInfoRecord.h"
#include "raid/DriverRecords.h"
#include "raid/MfcDefaults.h"

#include "raid/LdRecords.h"
#include "raid/PdRecords.h"

namespace {
CpRegistration<ShowSummaryCp> showSummaryCpRegistration;
// The report file could not be opened, or not be written whole.
const char kFileFailed[] = "Failed to open the file\n";

// SAS connector list: eight 20-byte entries from 8, kind at +0, name at +4.
enum { CONNECTOR_ROOM = 8, CONNECTOR_ENTRY = 20, CONNECTOR_NAME = 16 };

// Kept parts of the System section's lines, so they fit their buffers.
enum { OS_TEXT_MAX = 178, DRIVER_TEXT_MAX = 81, CLI_VERSION_MAX = 24 };

// printBattery() indexes this table directly with the battery type, so it has to keep the type
// within 0 to 5 itself.
const char* const kBatteryTypeNames[] = {"No Battery", "Halbex", "BBU", "ZCR Legacy", "Torvix3", "Halbex08"};
const char* const kEnclosureTypeNames[] = {"Unknown", "SAFTE", "SES", "SGPIO"};
// Code 1 has an empty name, so it prints as empty brackets.
const char* const kConnectorKindNames[] = {"Unknown", "", "Internal", "External"};

// The battery status record over its bytes.

// An entry of a name table; codes beyond it have no text.
template <size_t N>
const char* tableName(const char* const (&table)[N], unsigned code) {
    // N is deduced from the array, so a table that gets another entry moves the limit by itself.
    // For the four enclosure types, code 4 gives the empty text.
    return code < N ? table[code] : "";
}

// `n` characters of inquiry data, each one that cannot be printed shown as a blank.
void inquiryText(const uint8_t* data, size_t n, char* out) {
    for (size_t i = 0; i < n; ++i) out[i] = data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : ' ';
    // The output needs room for n + 1 characters: 16 bytes of product id go into a char[17].
    out[n] = '\0';
}

// A text field up to its first NUL, never beyond its width.
void fieldText(const uint8_t* field, size_t width, char* out) {
    size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    // A field without a NUL is copied whole, so the output must hold width + 1 characters.
    memcpy(out, field, n);
    out[n] = '\0';
}

const char* driveStateName(uint16_t state, uint8_t flags) {
    switch (state) {
    case 0x00: return "Unconfigured Good";
    case 0x01: return "Unconfigured Bad";
    // The one state whose name depends on the flags: bit 0x04 makes the spare global.
    case 0x02: return (flags & 0x04) ? "Global HotSpare" : "Dedicated HotSpare";
    case 0x10: return "Offline";
    case 0x11: return "Failed";
    case 0x14: return "Rebuild";
    case 0x18: return "Online";
    case 0x20: return "Copyback";
    case 0x40: return "System";
    default: return "Unknown";
    }
}

// First set battery status bit, in the order the report names them; null when none is set.
const char* batteryStatusText(uint32_t bits) {
    // The position in the table is the bit number, so entries can be added at the end but not in
    // between.
    static const char* const kNames[] = {
        "Pack Missing",
        "Voltage Low",
        "Temperature High",
        "Charge Active",
        "Discharge Active",
        "Learn Cycle Requested",
        "Learn Cycle Active",
        "Learn Cycle Failed",
        "Learn Cycle Timeout",
        "i2c Errors Detected",
        "Replace Battery pack",
        "Remaining Capacity is Low",
        "Periodic Learn Required",
    };
    if (bits == 0) return "Healthy";
    // The lowest set bit wins: 0x06 has bits 1 and 2 set and gives "Voltage Low". There are 13
    // names, so a status of 0x2000 alone, bit 13, finds none and ends in null.
    for (unsigned bit = 0; bit < sizeof kNames / sizeof kNames[0]; ++bit)
        if (bits & (1u << bit)) return kNames[bit];
    return nullptr;
}

}  // namespace

CommandProcessor* ShowSummaryCp::create(unsigned short oemId) {
    return oemId == 0 ? new (std::nothrow) ShowSummaryCp : nullptr;
}

ArrayList<unsigned short>* ShowSummaryCp::commandCodes() { return newArrayList<unsigned short>({TOKEN_SHOWSUMMARY}); }

// The null pointers matter to the destructor, which frees and closes what is set. The cleared
// records give defined values to the reads whose status is not checked later.
ShowSummaryCp::ShowSummaryCp()
    : controller_(nullptr), rm_(nullptr), adapter_(nullptr), adapterNumber_(0), batteryPresent_(false),
      needsAttention_(false), pdList_(nullptr), enclosures_(nullptr), ldList_(nullptr), outFile(nullptr) {
    memset(&controllerInfo, 0, sizeof controllerInfo);
    memset(driverPciInfo, 0, sizeof driverPciInfo);
    memset(bbuStatus, 0, sizeof bbuStatus);
    memset(driverVersionInfo, 0, sizeof driverVersionInfo);
    memset(mfcDefaults, 0, sizeof mfcDefaults);
    memset(bbuDesignInfo, 0, sizeof bbuDesignInfo);
    osLine[0] = '\0';
    driverLine[0] = '\0';
}

ShowSummaryCp::~ShowSummaryCp() {
    // Covers the returns of printSummary() that come before its own release. The pointer is null
    // afterwards, and deleting null does nothing.
    delete[] reinterpret_cast<uint8_t*>(enclosures_);
    // Only a file that process() did not close gets here, since process() sets the pointer to
    // null.
    if (outFile) FileIO::getInstance()->close(outFile);
}

int ShowSummaryCp::process(CpController* cp, ParsedObject* record) {
    int adapterNo = ::adapterNumber(cp);
    if (!record) {
        printMessage(kMsgDynamicCast, adapterNo, "ShowSummaryPo *");
        return -1;
    }
    int st = printSummary(cp, static_cast<ShowSummaryPo*>(record));
    // Whatever was written stays in the file; a file that could not be written
    // whole is not there, and the older one stays.
    if (outFile) {
        // put() and putf() do not check their writes, so the result of close() is the one place
        // where a file that was not written whole is noticed.
        bool written = FileIO::getInstance()->close(outFile) == 0;
        // Set to null so that the destructor does not close the file a second time.
        outFile = nullptr;
        if (!written) {
            printMessage(kMsgText, kFileFailed);
            // An earlier error is kept as the result; the failed close counts only when the report
            // itself went well.
            if (st == 0) st = -1;
        }
    }
    return st;
}

void ShowSummaryCp::put(const char* text) {
    // The text is passed as an argument and not as the format, so a percent sign in a drive or
    // product name is printed as it stands.
    if (outFile) FileIO::getInstance()->printf(outFile, "%s", text);
    else printMessage(kMsgText, text);
}

// Writes to outFile without testing it, so each call has to stand in a branch taken when toFile()
// holds. For text that may go either way there is put().
void ShowSummaryCp::putf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut off, and the buffer still ends in a NUL.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    FileIO::getInstance()->printf(outFile, "%s", text);
}

void ShowSummaryCp::formatOperatingSystem() {
    // When the platform supplies a report, it fills osLine itself and none of the kernel text
    // handling below applies.
    if (PlatformReport* host = platformReport()) {
        host->formatOperatingSystem(osLine);
        return;
    }
    memset(osLine, 0, sizeof osLine);
    char text[256];
    // osLine is already cleared, and printSystem() leaves out an empty line, so an unreadable
    // version just drops the entry.
    if (!readKernelVersion(text, sizeof text)) return;
    // Keeps the part before the first parenthesis: "Linux version 5.4 (builder)" becomes "Linux
    // version 5.4 ".
    if (char* paren = strchr(text, '(')) *paren = '\0';
    // The label is padded to 20 characters, the text is cut at 178 and the newline adds one: at
    // most 199 characters before the NUL.
    snprintf(osLine, sizeof osLine, "%-20s%.*s\n", "\tOperating System:", static_cast<int>(OS_TEXT_MAX), text);
}

void ShowSummaryCp::formatDriverVersion() {
    memset(driverLine, 0, sizeof driverLine);
    char text[255];
    if (!readDriverVersionFile(text, sizeof text)) return;
    // The label takes 17 characters, the text at most 81 and the newline one, which makes 99
    // before the NUL.
    snprintf(driverLine, sizeof driverLine, "%s%.*s\n", "\tDriver Version: ", static_cast<int>(DRIVER_TEXT_MAX), text);
}

void ShowSummaryCp::printSystem() {
    // A build with its own driver shows the driver's version reply in place of the
    // driver's version file.
    PlatformReport* host = platformReport();
    // The record is requested only when there is a platform report. If that read fails, neither
    // branch below prints a driver line; the version file is not used as a fallback.
    bool driverRead = host && readDriverVersionRecord(controller_, driverVersionInfo) == 0;
    formatOperatingSystem();
    put("System\n");
    if (osLine[0]) put(osLine);
    if (!host) {
        formatDriverVersion();
        if (driverLine[0]) put(driverLine);
    } else if (driverRead) {
        // The fields are turned into strings with their widths given.
        const DriverVersionInfo& v = recordAt<DriverVersionInfo>(driverVersionInfo);
        string osName = recordText(v.osName, sizeof v.osName);
        string osVersion = recordText(v.osVersion, sizeof v.osVersion);
        string driverVersion = recordText(v.driverVersion, sizeof v.driverVersion);
        // The two forms differ in wording and spacing, for example "Driver Version" in the file
        // and "Driver version" on the screen, so joining them would change the output.
        if (toFile()) {
            putf("\tOperating Version:   %s ", osName.c_str());
            putf("\tVer:   %s \n", osVersion.c_str());
            putf("\tDriver Version:   %s \n", driverVersion.c_str());
        } else {
            put("\tOperating Version:  ");
            put(osName.c_str());
            put("  Ver:  ");
            put(osVersion.c_str());
            printMessage(kMsgNewline);
            put("\tDriver version:     ");
            put(driverVersion.c_str());
            printMessage(kMsgNewline);
        }
    }
    char* versionText = new (std::nothrow) char[30];
    // Stays empty if the allocation above fails; the CLI line is then printed without a number.
    char version[CLI_VERSION_MAX + 1] = "";
    if (versionText) {
        memset(versionText, 0, 30);
        AppVersionCp::copyCliVersion(versionText);
        // Takes the version up to the first blank, and no more than 24 characters: "8.07 abc"
        // gives "8.07". The array has one more place for the NUL.
        size_t n = 0;
        while (n < CLI_VERSION_MAX && versionText[n] != '\0' && versionText[n] != ' ') ++n;
        memcpy(version, versionText, n);
        version[n] = '\0';
        delete[] versionText;
    }
    if (toFile()) {
        putf("\tCLI Version: %s\n\n", version);
    } else {
        printMessage(kMsgText, "\tCLI Version: ");
        printMessage(kMsgText, version);
        printMessage(kMsgNewline);
    }
}

int ShowSummaryCp::printSummary(CpController* cp, ShowSummaryPo* record) {
    controller_ = cp->getController();
    // The number shown in this method's messages comes from the parsed record; process() uses the
    // one it gets from cp for its own.
    adapterNumber_ = record->getAdapter();
    if (record->isToFile() == 1) {
        // The name is kept in a local so that the characters passed to open() stay valid during
        // the call.
        string name = record->getFileName();
        // From here on the returns below may leave the file open, as process() closes it after any
        // result.
        outFile = FileIO::getInstance()->open(name.c_str(), "w");
        if (!outFile) {
            printMessage(kMsgText, kFileFailed);
            return -1;
        }
    }
    rm_ = RaidManager::getInstance(controller_);
    if (!rm_) {
        printMessage(kMsgNoRaidManager, adapterNumber_);
        return -1;
    }
    if (rm_->getAdapter(&adapter_) != 0 || !adapter_) {
        printMessage(kMsgNoAdapter, adapterNumber_);
        return -1;
    }
    // Printed before the controller information is read, so this section is already out when one
    // of the requests below fails.
    printSystem();

    int st = readCachedControllerInfo(controller_, &controllerInfo);
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapterNumber_, "AdpAll information");
        return st;
    }
    // The status is not checked. The constructor cleared the record, so if nothing is stored the
    // report shows bus 0 and device 0.
    readDriverPciInfo(controller_, driverPciInfo);
    st = copyMfgDefaults(controller_, mfcDefaults);
    if (st != 0) {
        printMessage(kMsgOperationFailed, adapterNumber_, "AdpAll information");
        return st;
    }

    batteryPresent_ = true;
    st = readBbuStatusRecord(controller_, bbuStatus);
    // A missing battery is not an error: the report goes on and leaves the battery section out.
    // Any other nonzero status ends it.
    if (st == BBU_STATUS_NO_BATTERY) {
        batteryPresent_ = false;
    } else if (st != 0) {
        printMessage(kMsgText, "Failed to get BBU Information\n");
        return st;
    } else {
        // Read only when a battery answered. printBattery() needs this record just for types that
        // its name table does not cover.
        readBbuDesignRecord(controller_, bbuDesignInfo);
    }

    // The drive list's reader bounds its count by the bytes it holds.
    OzmData* data = OzmData::getInstance(controller_);
    if (!data) return -1;
    st = data->getPdList(&pdList_);
    if (st != 0) return st;
    bool drivesHealthy = true;
    PdInfo info;
    // The drives are read here for their states and again in printDrives() for the details,
    // because the attention flag must be known before the controller section is printed.
    for (uint32_t i = 0; i < pdList_->count; ++i) {
        st = readPdInfoRecord(controller_, pdList_->entry(i)->deviceId, reinterpret_cast<uint8_t*>(&info));
        if (st != 0) return st;
        uint16_t state = info.fwState;
        // These are the states that driveStateName() calls "Unconfigured Bad", "Offline" and
        // "Failed". A rebuilding drive, 0x14, does not count as unhealthy here.
        if (state == 0x01 || state == 0x10 || state == 0x11) drivesHealthy = false;
    }

    uint8_t supported = 0;
    if (adapter_->isSasConnectorInfoSupported(&supported) != 0) {
        printMessage(kMsgNoAdapter, adapterNumber_);
        return -1;
    }
    if (supported) {
        uint8_t count = 0;
        if (adapter_->getSasConnectorCount(&count) != 0) {
            printMessage(kMsgNoAdapter, adapterNumber_);
            return -1;
        }
    }

    // The enclosure list's reader refuses a count beyond the list's 32 entries.
    st = data->getEnclosureList(&enclosures_);
    if (st != 0) {
        printMessage(kMsgNoList);
        return st;
    }
    bool enclosuresHealthy = true;
    for (uint32_t i = 0; i < enclosures_->count; ++i)
        if (enclosures_->entries[i].faulty != 0) enclosuresHealthy = false;

    // The virtual-drive list's reader refuses a count beyond its 64 entries.
    st = data->getLdList(&ldList_);
    if (st != 0) return st;
    bool vdsOptimal = true;
    // States 0 to 2 are the offline and degraded ones that printVirtualDrives() names; a single
    // such drive is enough to raise the flag.
    for (uint32_t i = 0; i < ldList_->count; ++i)
        if (ldList_->entries[i].state != 3) vdsOptimal = false;

    // Any set battery status bit counts, not just the errors: a status of 0x08, "Charge Active",
    // is enough for "Need Attention". The records used here must all have been read before this
    // point.
    needsAttention_ = controllerInfo.memoryUncorrectableErrors != 0 || recordAt<BbuStatus>(bbuStatus).fwStatus != 0 ||
                      !enclosuresHealthy || !vdsOptimal || !drivesHealthy;

    printController();
    if (batteryPresent_) printBattery();
    st = printEnclosures();
    // Freed before the status is tested, so that both outcomes release the list; the sections that
    // follow do not use it. Setting the pointer to null keeps the destructor from freeing it
    // again.
    delete[] reinterpret_cast<uint8_t*>(enclosures_);
    enclosures_ = nullptr;
    if (st != 0) return st;
    st = printDrives();
    if (st != 0) return st;
    return printVirtualDrives();
}

void ShowSummaryCp::printController() {
    if (!toFile()) printMessage(kMsgText, "\n");
    put("Hardware\n");
    put("        Controller\n");
    // The adapter answers from the controller information read above: no further request.
    string name, package;
    // A failed read is replaced by an empty name, so nothing that was partly stored gets printed
    // and the report goes on.
    if (adapter_->getProductName(name) != 0) name = string();
    if (adapter_->getPackageVersion(package) != 0) package = string();
    int bus = static_cast<int>(recordAt<DriverPciInfo>(driverPciInfo).bus);
    int device = recordAt<DriverPciInfo>(driverPciInfo).device;
    unsigned long long sasAddress = recordAt<MfcDefaultsRecord>(mfcDefaults).sasAddress;
    if (toFile()) {
        putf("                 ProductName       : %s(Bus %d, Dev %d)\n", name.c_str(), bus, device);
        putf("                 SAS Address       : %llx\n", sasAddress);
        putf("                 FW Package Version: %.96s\n", package.c_str());
        put(needsAttention_ ? "                 Status            : Need Attention\n"
                            : "                 Status            : Optimal\n");
    } else {
        printMessage(kMsgProductName, name.c_str(), bus, device);
        printMessage(kMsgSummarySasAddress, sasAddress);
        printMessage(kMsgPackage, package.c_str());
        // The screen form leaves this line without a newline; the next section begins with one.
        put(needsAttention_ ? "                 Status            : Need Attention"
                            : "                 Status            : Optimal");
    }
}

void ShowSummaryCp::printBattery() {
    if (toFile()) {
        put("        BBU\n");
    } else {
        // Ends the controller's status line, which the screen form left open.
        put("\n");
        put("        BBU");
        put("\n");
    }
    uint8_t type = recordAt<BbuStatus>(bbuStatus).batteryType;
    const char* typeText;
    // The device name and the bytes after it, to the end of the record.
    const size_t nameAt = offsetof(BbuDesignInfo, deviceName);
    // The extra character is for the NUL: fieldText() is given one less than the array's size as
    // the width.
    char designText[REPORT_BBU_DESIGN_SIZE - nameAt + 1];
    // The table has a name for type 5, but it is used only when the detail is 0. Type 5 with
    // detail 2, or type 6, takes its name from the design record instead, and the index never
    // passes the table's end.
    if (type <= 4 || (type == 5 && recordAt<BbuStatus>(bbuStatus).typeDetail == 0)) {
        typeText = kBatteryTypeNames[type];
    } else {
        fieldText(bbuDesignInfo + nameAt, sizeof designText - 1, designText);
        typeText = designText;
    }
    put("                 BBU Type          : ");
    put(typeText);
    put("\n");
    const char* status = batteryStatusText(recordAt<BbuStatus>(bbuStatus).fwStatus);
    if (toFile()) {
        // A status whose set bits have no name gives null: the file then leaves the line out,
        // while the screen shows the label with nothing after it.
        if (status) putf("                 Status            : %s\n", status);
    } else {
        put("                 Status            : ");
        put(status ? status : "");
    }
}

int ShowSummaryCp::printEnclosures() {
    if (enclosures_->count != 0) put("\n        Enclosure\n");
    PdInfo info;
    for (uint32_t i = 0; i < enclosures_->count; ++i) {
        const EnclosureListEntry& entry = enclosures_->entries[i];
        uint16_t deviceId = entry.deviceId;
        // Enclosures that the RaidManager does not know as a device are left out of the section
        // without a message.
        if (!rm_->getPdByDeviceId(deviceId)) continue;
        int st = readPdInfoRecord(controller_, deviceId, reinterpret_cast<uint8_t*>(&info));
        if (st != 0) {
            // Goes to the message output even when the report is written to a file.
            printMessage(kMsgAdapterText, adapterNumber_, "Failed to get Inquiry data of the Enclosure\n");
            return st;
        }
        char product[17];
        // In standard SCSI inquiry data the product id is the 16 bytes from offset 16; the array
        // has one more for the NUL.
        inquiryText(info.inquiry + 16, 16, product);
        put("                 Product Id        : ");
        put(product);
        put("\n");
        const char* typeName = tableName(kEnclosureTypeNames, entry.kind);
        const char* status = entry.faulty != 0 ? "Faulty" : "OK";
        if (toFile()) {
            putf("                 Type              : %s\n", typeName);
            putf("                 Status            : %s\n\n", status);
        } else {
            put("                 Type              : ");
            put(typeName);
            put("\n");
            put("                 Status            : ");
            put(status);
            put("\n");
            put("\n");
        }
    }
    return 0;
}

// The connector part of a drive's line: from the drive's own connector information when it
// has some, else from the controller's connector list by the drive's connector index.
void ShowSummaryCp::printDriveConnector(PhysicalDevice* pd, const PdInfo& info, const uint8_t* connectors) {
    if (pd->hasConnectorInfo() == 1) {
        string* name = nullptr;
        uint8_t kind = 0, position = 0;
        if (pd->getConnectorName(&name) != 0) {
            // A failed call may still have set the pointer, so it is released before it is set to
            // null. The null then prints as an empty name.
            delete name;
            name = nullptr;
        }
        // A failed read falls back to code 0, which the table shows as "Unknown".
        if (pd->getConnectorType(&kind) != 0) kind = 0;
        if (pd->getEnclosurePosition(&position) != 0) position = 0;
        const char* kindName = tableName(kConnectorKindNames, kind);
        put(name ? name->c_str() : "");
        if (toFile()) {
            putf("<%s>", kindName);
            putf("<Encl Pos %d>", position);
        } else {
            put("<");
            put(kindName);
            put(">");
            put("<");
            put("Encl Pos ");
            // put() takes text only, so on the screen the number goes out through its own message.
            printMessage(kMsgNumber, static_cast<int>(position));
            put(">");
        }
        // The name belongs to this method once getConnectorName() has delivered it, so it is
        // released before the return.
        delete name;
        return;
    }
    // Without its own information the drive is looked up by its first port number, and the
    // connector list must have been filled by printDrives().
    unsigned index = info.portNumber[0];
    char name[CONNECTOR_NAME + 4] = "";
    const char* kindName = "";
    // An index of 8 or more lies outside the list and leaves both texts empty.
    if (index < CONNECTOR_ROOM) {
        // For index 3 the entry starts at 8 + 20 * 3 = 68, which puts the kind at byte 68 and the
        // name at byte 72.
        const uint8_t* entry = connectors + 8 + CONNECTOR_ENTRY * index;
        fieldText(entry + 4, CONNECTOR_NAME, name);
        kindName = tableName(kConnectorKindNames, entry[0]);
    }
    put(name);
    if (toFile()) {
        putf("<%s> ", kindName);
    } else {
        put("<");
        put(kindName);
        put(">");
    }
}

int ShowSummaryCp::printDrives() {
    if (toFile()) {
        if (pdList_->count != 0) put("        PD \n");
    } else {
        if (pdList_->count != 0) put("        PD ");
        put("\n");
    }
    PdInfo info;
    uint8_t connectors[REPORT_SAS_CONNECTORS_SIZE];
    // The list is one answer for the whole controller, so it is requested at most once and only
    // when some drive needs it.
    bool connectorsRead = false;
    for (uint32_t i = 0; i < pdList_->count; ++i) {
        uint16_t deviceId = pdList_->entry(i)->deviceId;
        int st = readPdInfoRecord(controller_, deviceId, reinterpret_cast<uint8_t*>(&info));
        if (st != 0) return st;
        PhysicalDevice* pd = rm_->getPdByDeviceId(deviceId);
        if (!pd) return -1;
        // An entry that gives itself as its enclosure, such as device 12 in enclosure 12, is not
        // shown among the drives.
        if (info.enclosureId == deviceId) continue;

        put("                Connector          : ");
        // The buffer is not initialized, so this condition must match the one in
        // printDriveConnector(): each drive that takes the path through the list finds it filled.
        if (pd->hasConnectorInfo() != 1 && !connectorsRead) {
            st = copySasConnectorList(controller_, connectors);
            if (st != 0) return st;
            connectorsRead = true;
        }
        printDriveConnector(pd, info, connectors);
        int slot = info.slotNumber;
        if (toFile()) {
            putf(": Slot %d\n", slot);
        } else {
            put(":");
            put(" Slot ");
            printMessage(kMsgNumber, slot);
            put("\n");
        }

        char text[32];
        // The vendor id is the 8 bytes from offset 8 of the inquiry data, just ahead of the
        // product id.
        inquiryText(info.inquiry + 8, 8, text);
        put("                Vendor Id          : ");
        put(text);
        put("\n");
        inquiryText(info.inquiry + 16, 16, text);
        put("                Product Id         : ");
        put(text);
        put("\n");

        uint8_t flags = info.ddfFlags;
        put("                State              : ");
        // The foreign flag takes the place of the drive's state, which is not printed in that
        // case.
        if (flags & 0x10) {
            put("Foreign\n");
        } else {
            put(driveStateName(info.fwState, flags));
            put("\n");
        }

        put("                Disk Type          : ");
        // The interface is in the upper four bits: 0x21 gives 2 and is shown as SAS.
        switch (info.interfaceCode >> 4) {
        case 1: put("Parallel SCSI,"); break;
        case 2: put("SAS,"); break;
        case 3: put("SATA,"); break;
        case 4: put("FC,"); break;
        default: put("Unknown,"); break;
        }
        if (info.security & 0x01) put("FDE,");
        put(info.mediaType != 0 ? "Solid State Device" : "Hard Disk Device");
        put("\n");

        char size[32];
        // The size is in 512-byte sectors, so halving it gives KB: 2097152 sectors become 1048576
        // KB.
        formatKbSize(info.coercedSize >> 1, size);
        put("                Capacity           : ");
        put(size);
        put("\n");

        put("                Power State        : ");
        put(info.powerState == 0 ? "Active" : "Spun down");
        put("\n");

        PdProgress progress;
        memset(&progress, 0, sizeof progress);
        // Cleared again on failure, so that a partly filled record does not show an operation that
        // is not running.
        if (pd->getProgress(&progress) != 0) memset(&progress, 0, sizeof progress);
        const uint32_t running = progress.running;
        // Only one operation is shown, in this order of rank: with rebuild and patrol read both
        // running, the drive shows "Rebuild".
        const char* operation = (running & PD_OP_REBUILD)       ? "Rebuild"
                                : (running & PD_OP_CLEAR)       ? "Clear"
                                : (running & PD_OP_COPYBACK)    ? "Copyback"
                                : (running & PD_OP_PATROL_READ) ? "Patrol Read"
                                                                : nullptr;
        if (operation) {
            put("                Operation In Progress : ");
            put(operation);
            put("\n");
        }
        put("\n");
    }
    return 0;
}

int ShowSummaryCp::printVirtualDrives() {
    if (toFile()) {
        if (ldList_->count != 0) {
            put("Storage\n\n");
            put("       Virtual Drives\n");
        }
    } else {
        if (ldList_->count != 0) {
            put("Storage\n\n");
            put("       Virtual Drives");
        }
        // The newline closes the heading, and on the screen it is printed even when there are no
        // virtual drives.
        put("\n");
    }
    uint8_t snapshot = 0;
    // If the question fails, snapshots count as not supported and the snapshot line is left out
    // for every drive.
    if (adapter_->isSnapshotSupported(&snapshot) != 0) snapshot = 0;
    LdInfo info;
    for (uint32_t i = 0; i < ldList_->count; ++i) {
        int st = readLdInfoRecord(controller_, ldList_->entries[i].targetId, reinterpret_cast<uint8_t*>(&info));
        if (st != 0) return st;
        char size[32];
        // Halved for the same reason as the drive size: sectors of 512 bytes into KB.
        formatKbSize(info.size >> 1, size);
        // One longer than the field, so a name that fills it completely still gets its NUL.
        char name[sizeof info.properties.name + 1];
        fieldText(reinterpret_cast<const uint8_t*>(info.properties.name), sizeof info.properties.name, name);
        int target = info.properties.targetId;
        if (toFile()) {
            putf("                Virtual drive      : Target Id %d,VD name %s\n", target, name);
            putf("                Size               : %s\n", size);
        } else {
            put("                Virtual drive      : Target Id ");
            printMessage(kMsgNumber, target);
            put(",VD name ");
            put(name);
            put("\n");
            put("                Size               : ");
            put(size);
            put("\n");
        }

        static const char* const kStates[] = {"Offline", "Partially Degraded", "Degraded"};
        uint8_t state = info.parameters.state;
        put("                State              : ");
        // The table covers 0 to 2; the test keeps the index inside it and shows any higher state
        // as "Optimal".
        put(state < 3 ? kStates[state] : "Optimal");
        put("\n");

        uint32_t running = info.running;
        // Only the lowest four bits have a name in the table, so other running operations do not
        // bring up this line.
        if (running & 0x0F) {
            static const char* const kOps[] = {"Consistency Check", "Background Initialization", "Initialization",
                                               "Reconstruction"};
            put("                Operation In Progress : ");
            // Several operations can run at once, so all four bits are tried. In the file each
            // name ends its own line; on the screen the one newline follows the loop.
            for (int bit = 0; bit < 4; ++bit) {
                if (!(running & (1u << bit))) continue;
                put(kOps[bit]);
                if (toFile()) put("\n");
            }
            if (!toFile()) put("\n");
        }

        put("                RAID Level         : ");
        if (info.parameters.isSscd) {
            put(toFile() ? "Lumidex\n" : "Lumidex \n");
        } else {
            // Level 17 is shown as 1; the other levels keep their number.
            int level = info.parameters.primaryRaidLevel == 17 ? 1 : info.parameters.primaryRaidLevel;
            bool spanned = info.parameters.spanDepth > 1;
            // A spanned drive shows its level followed by a 0: level 5 over two spans prints "5"
            // here and "0" below, which reads as 50. With a span depth of 1 only the level itself
            // is printed.
            if (spanned) {
                char digits[12];
                uintToDecimal(static_cast<unsigned>(level), digits);
                put(digits);
            }
            int shown = spanned ? 0 : level;
            if (toFile()) {
                putf("%d\n", shown);
            } else {
                printMessage(kMsgNumber, shown);
                put("\n");
            }
        }

        if (snapshot) {
            const char* enabled = info.parameters.snapshotsEnabled ? "Enabled" : "Disabled";
            put("                Snapshot State     : ");
            put(enabled);
            put("\n");
        }
        put("\n");
    }
    return 0;
}
